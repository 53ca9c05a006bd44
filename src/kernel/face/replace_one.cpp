/*
 * Replaces the surface of one face, judges the outcome and tries at most one remedy. Run sets a
 * mark, makes a ReplaceAttempt and rolls back what may not stand; FixUp then picks between iso
 * curves, a permissive attempt and an attempt without bad curves. Each remedy edits the shared
 * options and goes back through ReplaceSurfsWithCheck with no remedies allowed, so the recursion
 * ends one level down. The first attempt stays alive meanwhile, and its destructor restores the
 * edge and vertex data at the end.
 */
#include "kernel/face/replace_one.h"

#include <algorithm>
#include <optional>

#include "api/scoped_mark.h"
#include "api/versioned_setting.h"
#include "kernel/codes.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/face/checks.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_attempt.h"
#include "kernel/face/sharp_corners.h"
#include "kernel/face/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/scoped_geom.h"
#include "kernel/select.h"
#include "kernel/surf/classes.h"

namespace mendrix::ToMXApi::Face {

namespace {

bool RebuildsEdgesOfFaultySplines(int version) {
  return IsVersionAtLeast(version, Release(32, 0, 0));
}

bool LooksForBadCurves() {
  const VersionedFlag flag(true, {{false, Release(13, 0, 0)}, {true, Release(13, 1, 0)}});
  return flag.Select().value;
}

bool CoversFaultySpline(MX_FACE_t face, MX_SURF_t surf, MX_CLASS_t surfClass) {
  int faultCount = 0;
  // One fault is enough to decide, so no more are asked for.
  return (surfClass == MX_CLASS_bsurf || surfClass == MX_CLASS_offset) && Passes(IsUVBox, face) &&
         Geom::Check(surf, faultCount, /*maxFaults=*/1) == MX_ERROR_none && faultCount > 0;
}

bool IsFaceWithOnlyCrossings(MX_ENTITY_t entity) {
  std::vector<FaultRecord> faults;
  // A face on which no fault is found passes as well, since all_of holds for an empty list.
  return Passes(IsFace, entity) && CheckFaultsByVersion(entity, faults) == MX_ERROR_none &&
         std::ranges::all_of(faults, [](const FaultRecord& fault) {
           return fault.token == MX_FAULT_boundary_crosses;
         });
}

// The first entry that gives this edge a degenerate curve, or one that cannot be checked.
std::optional<std::size_t> FindBadCurve(const EdgeList& list, MX_ENTITY_t edge) {
  if (!Passes(Edge::IsEdge, edge)) return std::nullopt;
  for (std::size_t i = 0; i < list.edges.size(); ++i) {
    if (list.edges[i] != edge || list.curves[i] == MX_ENTITY_null) continue;
    if (bool degenerate = false;
        Geom::HasDegeneracy(list.curves[i], degenerate) != MX_ERROR_none || degenerate)
      return i;
  }
  return std::nullopt;
}

class SingleReplacement {
 public:
  SingleReplacement(MX_FACE_t face, const NewSurf& given, double tolerance,
                    MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules)
      : face_(face), given_(given), tolerance_(tolerance), options_(options), rules_(rules) {}

  int Run(ReplaceRemedies remedies) {
    ScopedMark mark;
    // The replacement takes spans of the kernel's logical type, so the sense needs a variable of
    // that type to point to.
    const MX_LOGICAL_t sense = given_.sense;
    const ReplaceAttempt attempt({{&face_, 1}, {&given_.surf, 1}, {&sense, 1}}, tolerance_,
                                 options_, rules_);
    attempt.FollowSmoothEdges(rules_);
    if (!KeptSmoothEdges(rules_)) {
      // Lost smoothness is final: the change is undone and no remedy is tried, even if the kernel
      // reported success.
      mark.RollBack();
      return attempt.KernelCode() != MX_ERROR_none ? attempt.KernelCode() : kGoalNotReached;
    }

    int code = Judge(attempt, remedies.excuseCrossings);
    // Remembered because code may change below. With acceptFaultyFaces, a faulty result stays in
    // the model while FixUp works on it.
    const bool attemptStands = ResultStands(code, rules_);
    if (!attemptStands) mark.RollBack();
    if (code != MX_ERROR_none && remedies.fixUp) {
      code = FixUp(code, attempt);
      // The accepted first attempt was not rolled back above, so it has to go now if the remedy
      // ended in a code that does not stand.
      if (attemptStands && !ResultStands(code, rules_)) mark.RollBack();
    }
    if (code != MX_ERROR_none) return code;
    // If the first attempt was rolled back, its records describe nothing in the model; the
    // successful remedy has recorded its own in the nested Run.
    if (attemptStands) attempt.RecordTracking();
    RecordReplacedFaces({&face_, 1});
    return MX_ERROR_none;
  }

 private:
  int Judge(const ReplaceAttempt& attempt, bool excuseCrossings) const {
    const int verdict = attempt.Verdict();
    // Faulty faces that the caller accepts are reported as such, without trying to repair the
    // loops.
    if (verdict != kFaultyFaces || rules_.acceptFaultyFaces) return verdict;
    const bool isGoodEnough =
        Passes(CheckAndRepairFinLoops, face_) ||
        (excuseCrossings && std::ranges::all_of(attempt.Blamed(), IsFaceWithOnlyCrossings));
    return isGoodEnough ? MX_ERROR_none : kGoalNotReached;
  }

  // The code of a further attempt, or `code` if none is worth making.
  int FixUp(int code, const ReplaceAttempt& failed) {
    BoxSides sides;
    // The first remedy that applies decides the outcome, even if it fails. Unless the first
    // attempt stands, it has been undone by now, so these queries see the face on its old surface.
    if (CanReplaceSurf(code, failed.Result(), face_, given_.surf, BehaviourInEffect(), sides)) {
      std::vector<int> edges;
      return AskEdgesVector(face_, edges) == MX_ERROR_none ? RetryWithIsoCurves(edges, sides)
                                                           : code;
    }
    if (rules_.retryLeniently && failed.MayRetryLeniently()) return RetryPermissively();
    if (RetriesPermissively() && HasBadReplacementCurves(code, failed.Result(), options_))
      return RetryWithoutBadCurves(failed.Blamed());
    return code;
  }

  int RetryWithIsoCurves(const std::vector<int>& edges, BoxSides sides) {
    EdgeList list;
    // Owns the curves until Retry has returned; the list holds just their tags.
    std::vector<ScopedGeomTag> made;
    for (const MX_EDGE_t edge : edges) {
      double precision = 0.0;
      Edge::AskPrecision(edge, precision);
      made.emplace_back(
          MakeIsoCurveAlongEdge(face_, edge, given_.surf, given_.box, given_.sense, sides));
      list.Add(edge, made.back().Get(), std::max(tolerance_, precision));
    }
    // The options keep their edges, of which there may be more than the face has now.
    MX_EDGE_data_t& data = options_.edge_data;
    // Curves and tolerances pair up with the options' own edge array by position, so they must be
    // at least as long. If that has 6 edges and the face now has 4, two null entries are added.
    while (std::ssize(list.edges) < data.n_edges)
      list.Add(MX_ENTITY_null, MX_ENTITY_null, tolerance_);
    // These point into local vectors, which is enough for Retry. The outer attempt's destructor
    // then puts the former edge data back.
    data.curves = list.curves.data();
    data.tolerances = list.tolerances.data();
    data.use = MX_EDGE_CURVES_hints;
    return Retry({.acceptFaultyFaces = rules_.acceptFaultyFaces,
                  .extendSmallSurfs = rules_.extendSmallSurfs,
                  .noGroups = rules_.noGroups});
  }

  int RetryWithoutBadCurves(std::span<const MX_ENTITY_t> blamed) {
    EdgeList list = EdgeList::Of(options_.edge_data);
    bool clearedAll = true;
    for (const MX_EDGE_t edge : blamed) {
      const std::optional<std::size_t> entry = FindBadCurve(list, edge);
      if (entry) list.curves[*entry] = MX_ENTITY_null;
      // An edge blamed twice may find its only curve already cleared the second time. That counts
      // as not cleared, and the list keeps its former use instead of becoming hints.
      clearedAll = clearedAll && entry;
    }
    options_.edge_data = list.Data(clearedAll ? MX_EDGE_CURVES_hints : options_.edge_data.use);
    return RetryPermissively();
  }

  int RetryPermissively() {
    // This outlasts the call, as ReplaceAttempt restores edge and vertex data but not the
    // strictness.
    options_.strictness = MX_REPLACE_permissive;
    return Retry({.acceptFaultyFaces = rules_.acceptFaultyFaces, .noGroups = true});
  }

  int Retry(const ReplaceRules& rules) {
    return ReplaceSurfsWithCheck(face_, given_, tolerance_, options_, rules, {});
  }

  const MX_FACE_t face_;
  const NewSurf given_;
  const double tolerance_;
  MX_FACE_replace_surfs_3_o_t& options_;
  const ReplaceRules& rules_;
};

}  // namespace

int ReplaceSurfsWithCheck(MX_FACE_t face, const NewSurf& given, double tolerance,
                          MX_FACE_replace_surfs_3_o_t& options, const ReplaceRules& rules,
                          ReplaceRemedies remedies) {
  return SingleReplacement(face, given, tolerance, options, rules).Run(remedies);
}

bool CanReplaceSurf(int code, const MX_TOPOL_local_r_t& result, MX_FACE_t face, MX_SURF_t newSurf,
                    int version, BoxSides& sides) {
  // For kFaultyFaces the last test below is cut short before CheckEdgeOnFace, so these sides are
  // the answer.
  sides = {.u = false, .v = true};
  MX_SURF_t oldSurf = MX_ENTITY_null;
  MX_CLASS_t oldClass = MX_CLASS_none;
  if (!Passes(Surf::IsClass4006, newSurf) ||
      AskSurfAndClass(face, oldSurf, oldClass) != MX_ERROR_none)
    return false;
  const bool edgesRunAlongSides =
      oldClass == MX_CLASS_blendsf ||
      (RebuildsEdgesOfFaultySplines(version) && CoversFaultySpline(face, oldSurf, oldClass));
  return edgesRunAlongSides && (code == kFaultyFaces || CheckEdgeOnFace(face, result, sides));
}

bool HasBadReplacementCurves(int code, const MX_TOPOL_local_r_t& result,
                             const MX_FACE_replace_surfs_3_o_t& options) {
  if (code > 0 || !LooksForBadCurves() || result.status != MX_LOCAL_unusable_curve) return false;
  const EdgeList list = EdgeList::Of(options.edge_data);
  const std::span blamed(result.entities, result.n_entities);
  // The explicit test for an empty list is needed because all_of would hold for it, and there
  // would be no curve to clear.
  return !blamed.empty() && std::ranges::all_of(blamed, [&](MX_ENTITY_t entity) {
    return FindBadCurve(list, entity).has_value();
  });
}

}  // namespace mendrix::ToMXApi::Face
