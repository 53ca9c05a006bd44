/*
 * Runs a surface through the direction, scale and position phases in turn and gathers the
 * corrections into one move. Each public entry builds, for each phase, a list of steps that bind a
 * relation table to the related surfaces; RunPhases takes the first accepted step, moves a working
 * copy by its correction and hands that copy to the next phase. The order matters, since a later
 * phase reads the surface as already turned and moved. The relate forms fall back from several
 * related surfaces to fewer, while the node forms ask one table per phase.
 */
#include "core/asolver/relations/dispatch.h"

#include <functional>
#include <initializer_list>

#include "api/version.h"
#include "core/asolver/relations/tables/phase_tables.h"
#include "kernel/scoped_geom.h"

namespace mendrix {

using enum RelationResult;

namespace {

// From here a surface is related to its first three of more surfaces, and no longer to the second
// and third of three together in the direction and scale phases.
bool RelatesToFirstThree(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

using TableOne = RelationResult(const RelationContext&, MX_SURF_t, MX_SURF_t, RigidTransform&);
using TableTwo = RelationResult(const RelationContext&, MX_SURF_t, MX_SURF_t, MX_SURF_t,
                                RigidTransform&);
using TableThree = RelationResult(const RelationContext&, MX_SURF_t, MX_SURF_t, MX_SURF_t,
                                  MX_SURF_t, RigidTransform&);

// The tables of one phase; a phase without a table for three surfaces has none.
struct Phase {
  TableOne* one;
  TableTwo* two;
  // Null in kDirection and kScale, so RelateToThree checks it before use. The node phases all set
  // it, and RelateNodeToThree calls it unchecked.
  TableThree* three;
};

constexpr Phase kDirection{DirectionRelationTable, DirectionRelationTableTwo, nullptr};
constexpr Phase kScale{ScaleRelationTable, ScaleRelationTableTwo, nullptr};
constexpr Phase kPosition{PositionRelationTable, PositionRelationTableTwo,
                          PositionRelationTableThree};
constexpr Phase kNodeDirection{DirectionRelationNodeTable, DirectionRelationNodeTableTwo,
                               DirectionRelationNodeTableThree};
constexpr Phase kNodeScale{ScaleRelationNodeTable, ScaleRelationNodeTableTwo,
                           ScaleRelationNodeTableThree};
constexpr Phase kNodePosition{PositionRelationNodeTable, PositionRelationNodeTableTwo,
                              PositionRelationNodeTableThree};

// One way of asking a phase: the working surface and a transform to fill.
using Step = std::function<RelationResult(MX_SURF_t, RigidTransform&)>;

bool Accepted(RelationResult result) { return result == kExact || result == kCorrectable; }

// Runs the steps until one is accepted; the last one's result stands whatever it is.
RelationResult FirstAccepted(const std::vector<Step>& steps, MX_SURF_t working,
                             RigidTransform& phaseMove) {
  // An empty list of steps would give kNoTest, which RunPhases lets pass.
  RelationResult result = kNoTest;
  for (const Step& step : steps) {
    // A fresh transform for each step, so that whatever a rejected step wrote never reaches
    // `phaseMove`.
    RigidTransform stepMove;
    result = step(working, stepMove);
    if (Accepted(result)) {
      phaseMove = stepMove;
      return result;
    }
  }
  // No step was accepted here. With kUnrelated followed by kNoTest the phase gives kNoTest and the
  // run goes on; with the two the other way round it gives kUnrelated and the run ends.
  return result;
}

enum class Form { kRelate, kNode };

// The three phases in turn, each on the surface as the earlier corrections left it.
template <class StepsOfPhase>
RelationResult RunPhases(const RelationContext& context, Form form, StepsOfPhase stepsOf,
                         RigidTransform& move) {
  // The node form keeps what the caller left in `move`, and the corrections are composed onto it.
  if (form == Form::kRelate) move.Reset();
  MX_SURF_t working = context.surface;
  // Holds the latest moved copy. It is declared outside the loop because `working` still refers to
  // that copy in the next phase.
  ScopedEntity movedCopy;
  RelationResult result = kNoTest;
  for (int phase = 0; phase < 3; ++phase) {
    const bool last = phase == 2;
    RigidTransform phaseMove;
    const RelationResult found = FirstAccepted(stepsOf(phase), working, phaseMove);
    // `move` may already hold the corrections of earlier phases at this point, so it means nothing
    // to the caller after kUnrelated.
    if (found == kUnrelated) return kUnrelated;
    if (found == kCorrectable) {
      // The last phase of a relate operation needs no moved copy.
      if (form == Form::kNode || !last) {
        MX_SURF_t moved = MX_ENTITY_null;
        // Done before movedCopy.Reset, because `working` may be the copy that movedCopy still
        // holds. In the node form this runs after the last phase too, so a correction that the
        // kernel cannot apply makes the result kUnrelated.
        if (!phaseMove.TransformSurface(working, moved)) return kUnrelated;
        movedCopy.Reset(moved);
        working = moved;
      }
      // The new correction goes after those already in `move`, as it was found on the surface that
      // they had moved.
      move = phaseMove.Compose(move);
      // Once set, kCorrectable stays: exact, correctable, exact gives kCorrectable. A phase
      // without a test changes nothing, and kNoTest comes back only if all three phases had none.
      result = kCorrectable;
    } else if (found == kExact && result != kCorrectable) {
      result = kExact;
    }
  }
  return result;
}

// The index is not checked; it must be 0, 1 or 2, the range of the loop in RunPhases.
const Phase& RelatePhase(int phase) {
  static constexpr const Phase* phases[] = {&kDirection, &kScale, &kPosition};
  return *phases[phase];
}
const Phase& NodePhase(int phase) {
  static constexpr const Phase* phases[] = {&kNodeDirection, &kNodeScale, &kNodePosition};
  return *phases[phase];
}

// The step keeps a reference to the context but copies the table pointer and the surface tag. It
// must not outlive the context, which holds here because RunPhases uses up each list within its
// phase.
Step One(const RelationContext& context, TableOne* table, MX_SURF_t related) {
  return [&context, table, related](MX_SURF_t working, RigidTransform& phaseMove) {
    return table(context, working, related, phaseMove);
  };
}
Step Two(const RelationContext& context, TableTwo* table, MX_SURF_t first, MX_SURF_t second) {
  return [&context, table, first, second](MX_SURF_t working, RigidTransform& phaseMove) {
    return table(context, working, first, second, phaseMove);
  };
}
Step Three(const RelationContext& context, TableThree* table, MX_SURF_t first, MX_SURF_t second,
           MX_SURF_t third) {
  return [&context, table, first, second, third](MX_SURF_t working, RigidTransform& phaseMove) {
    return table(context, working, first, second, third, phaseMove);
  };
}

}  // namespace

RelationResult RelateToOne(const RelationContext& context, RigidTransform& move) {
  const MX_SURF_t first = context.related.at(0);
  return RunPhases(
      context, Form::kRelate,
      [&](int phase) { return std::vector{One(context, RelatePhase(phase).one, first)}; }, move);
}

RelationResult RelateToTwo(const RelationContext& context, RigidTransform& move) {
  const MX_SURF_t first = context.related.at(0), second = context.related.at(1);
  return RunPhases(
      context, Form::kRelate,
      [&](int phase) {
        const Phase& tables = RelatePhase(phase);
        // The pair is asked first, as its correction can satisfy both surfaces. If it is not
        // accepted, the first surface alone is tried and then the second, so an accepted result
        // may rest on one of them.
        return std::vector{Two(context, tables.two, first, second), One(context, tables.one, first),
                           One(context, tables.one, second)};
      },
      move);
}

RelationResult RelateToThree(const RelationContext& context, RigidTransform& move) {
  const MX_SURF_t first = context.related.at(0), second = context.related.at(1),
                  third = context.related.at(2);
  return RunPhases(
      context, Form::kRelate,
      [&](int phase) {
        const Phase& tables = RelatePhase(phase);
        std::vector<Step> steps;
        // Steps run from the most related surfaces to the fewest. In the direction phase, which
        // has no table for three, that makes three pairs and three single surfaces before 16.0.0,
        // six steps, and five from then on.
        if (tables.three) steps.push_back(Three(context, tables.three, first, second, third));
        steps.push_back(Two(context, tables.two, first, second));
        steps.push_back(Two(context, tables.two, first, third));
        if (!RelatesToFirstThree(context.version))
          steps.push_back(Two(context, tables.two, second, third));
        for (const MX_SURF_t related : {first, second, third})
          steps.push_back(One(context, tables.one, related));
        return steps;
      },
      move);
}

RelationResult RelateNodeToOne(const RelationContext& context, RigidTransform& move) {
  const MX_SURF_t first = context.related.at(0);
  return RunPhases(
      context, Form::kNode,
      [&](int phase) { return std::vector{One(context, NodePhase(phase).one, first)}; }, move);
}

RelationResult RelateNodeToTwo(const RelationContext& context, RigidTransform& move) {
  const MX_SURF_t first = context.related.at(0), second = context.related.at(1);
  return RunPhases(
      context, Form::kNode,
      [&](int phase) { return std::vector{Two(context, NodePhase(phase).two, first, second)}; },
      move);
}

RelationResult RelateNodeToThree(const RelationContext& context, RigidTransform& move) {
  const MX_SURF_t first = context.related.at(0), second = context.related.at(1),
                  third = context.related.at(2);
  return RunPhases(
      context, Form::kNode,
      [&](int phase) {
        return std::vector{Three(context, NodePhase(phase).three, first, second, third)};
      },
      move);
}

RelationResult SolveRelation(const RelationContext& context, RigidTransform& move) {
  switch (context.count) {
    case 1: return RelateToOne(context, move);
    case 2: return RelateToTwo(context, move);
    case 3: return RelateToThree(context, move);
    default:
      // A count of 5 is handled as the first three from 16.0.0 and is kUnrelated before. A count
      // of zero is kUnrelated in every version, and `move` is then left untouched.
      if (context.count > 3 && RelatesToFirstThree(context.version))
        return RelateToThree(context, move);
      return kUnrelated;
  }
}

RelationResult SolveNodeRelation(const RelationContext& context, RigidTransform& move) {
  switch (context.count) {
    case 1: return RelateNodeToOne(context, move);
    case 2: return RelateNodeToTwo(context, move);
    case 3: return RelateNodeToThree(context, move);
    // More than three related surfaces are refused whatever the version, unlike in SolveRelation.
    default: return kUnrelated;
  }
}

}  // namespace mendrix
