// The tables of the direction and the scale phase.

#include "api/version.h"
#include "core/asolver/relations/direction/direction_tests.h"
#include "core/asolver/relations/scale/scale_tests.h"
#include "core/asolver/relations/tables/phase_tables.h"
#include "core/asolver/relations/tables/table_classes.h"

namespace mendrix {

using enum RelationResult;
using namespace tables;

namespace {

// Picks, from the classes of a moving surface and of the one to three surfaces it relates to, the
// test that answers for direction or for scale, and runs it. Each table classes its surfaces,
// builds a runner around the phase's tests, the moving surface and the caller's `move`, then
// switches on the moving class first and the related ones second. Where a test takes the moving
// surface second, its result is inverted so that `move` still applies to that surface. The plain
// tables need a rule for the whole set; the node forms can fall back on part of it, and there the
// order of the branches is the choice.
constexpr MX_CLASS_t kPlane = MX_CLASS_plane, kCyl = MX_CLASS_cyl, kCone = MX_CLASS_cone,
                     kSphere = MX_CLASS_sphere, kTorus = MX_CLASS_torus;

// From here, and at 0, a cone between two planes is related; see AxisRuleForConeInPlanes.
bool RelatesConeToTwoPlanes(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }
// The releases in which a cone between two planes took the rule of the tori.
bool AxisRuleForConeInPlanes(int version) {
  // The window is half open and compares directly, not through IsVersionAtLeast, so a version of
  // 0, which passes the gate above, stays outside it. Releases 32.0.7 and 33.0.3 are in; 33.0.4 is
  // out again.
  return version >= Release(32, 0, 7) && version < Release(33, 0, 4);
}
// From here a torus between two planes is related.
bool RelatesTorusToTwoPlanes(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
// From here a torus beside a plane and a cylinder is first related to the plane.
bool TorusTriesPlaneFirst(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// From here the non-node scale tables scale about the centre of the moving surface's faces.
bool ScalesAboutFaces(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

using DirectionRunner = PhaseRunner<MX_VECTOR_t>;
using ScaleRunner = PhaseRunner<MX_VECTOR_t>;

// The runner writes into the caller's `move`, so it serves one table call and must not outlive
// that reference.
DirectionRunner Directions(const RelationContext& context, MX_SURF_t moving, RigidTransform& move) {
  return {context.directionTests, moving, move, context.Centre()};
}

// The rules for one related surface, which the node form shares.
RelationResult DirectionToOne(const DirectionRunner& run, const Classed& s) {
  // Each test is written for one order of its two classes. A cylinder moving against a plane runs
  // the plane-cylinder test with the plane first; the correction found there is the plane's, and
  // Inverted turns it into the cylinder's. Inverted is given the related surface alone because the
  // runner already holds the moving one.
  const MX_SURF_t m = s.moving, r = s.related[0];
  const MX_CLASS_t related = s.classes[0];
  switch (s.movingClass) {
    case kPlane:
      if (related == kPlane) return run(DirectionRelationPlanePlane, m, r);
      if (related == kCyl) return run(DirectionRelationPlaneCyl, m, r);
      if (related == kCone) return run(DirectionRelationPlaneCone, m, r);
      if (related == kTorus) return run(DirectionRelationPlaneTorus, m, r);
      return kNoTest;
    case kCyl:
      if (related == kPlane) return run.Inverted(DirectionRelationPlaneCyl, r);
      if (related == kCyl) return run(DirectionRelationCylCyl, m, r);
      if (related == kCone) return run.Inverted(DirectionRelationConeCyl, r);
      if (related == kTorus) return run(DirectionRelationCylTorus, m, r);
      return kNoTest;
    case kCone:
      if (related == kPlane) return run.Inverted(DirectionRelationPlaneCone, r);
      if (related == kCyl) return run(DirectionRelationConeCyl, m, r);
      if (related == kCone) return run(DirectionRelationConeCone, m, r);
      if (related == kTorus) return run(DirectionRelationConeTorus, m, r);
      return kNoTest;
    case kTorus:
      if (related == kPlane) return run.Inverted(DirectionRelationPlaneTorus, r);
      if (related == kCyl) return run.Inverted(DirectionRelationCylTorus, r);
      if (related == kCone) return run.Inverted(DirectionRelationConeTorus, r);
      if (related == kTorus) return run(DirectionRelationTorusTorus, m, r);
      return kNoTest;
    // A moving sphere ends here, as a sphere has no direction to line up; a related sphere gets
    // the same answer from the end of each case above.
    default: return kNoTest;
  }
}

}  // namespace

// A surface that cannot be classed ends the call as kUnrelated before a test has run.
RelationResult DirectionRelationTable(const RelationContext& context, MX_SURF_t moving,
                                      MX_SURF_t related, RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {related}, s)) return kUnrelated;
  return DirectionToOne(Directions(context, moving, move), s);
}

// The result of Classify is not looked at: a surface of no class matches no branch of
// DirectionToOne, so the answer is kNoTest where the plain table says kUnrelated.
RelationResult DirectionRelationNodeTable(const RelationContext& context, MX_SURF_t moving,
                                          MX_SURF_t related, RigidTransform& move) {
  Classed s;
  Classify(moving, {related}, s);
  return DirectionToOne(Directions(context, moving, move), s);
}

// Needs a rule for the pair as a whole. A cylinder beside a plane and a torus gives kNoTest here,
// while the node form goes on with the torus alone.
RelationResult DirectionRelationTableTwo(const RelationContext& context, MX_SURF_t moving,
                                         MX_SURF_t first, MX_SURF_t second, RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {first, second}, s)) return kUnrelated;
  const DirectionRunner run = Directions(context, moving, move);
  const int version = context.directionTests.version;
  switch (s.movingClass) {
    case kPlane:
      if (s.Are(0, 1, kCyl, kCyl)) return run(DirectionRelationPlaneCylCyl, moving, first, second);
      return kNoTest;
    case kCyl:
      if (s.Are(0, 1, kPlane, kPlane))
        return run(DirectionRelationCylPlanePlane, moving, first, second);
      // Two cylinders, and two tori below, go to their tests second before first, unlike the
      // planes above. The node form passes its two cylinders in the same swapped order, so a
      // change here has to be weighed there too.
      if (s.Are(0, 1, kCyl, kCyl)) return run(DirectionRelationCylCylCyl, moving, second, first);
      if (s.Are(0, 1, kTorus, kTorus))
        return run(DirectionRelationCylTorusTorus, moving, second, first);
      return kNoTest;
    case kCone: {
      if (!s.Are(0, 1, kPlane, kPlane) || !RelatesConeToTwoPlanes(version)) return kNoTest;
      // Inside the window both tests run and the answer of the axis test is the one returned. Both
      // write to the same `move`, so the test whose result is returned has to run last.
      const RelationResult result = run(DirectionRelationConePlanePlane, moving, first, second);
      if (!AxisRuleForConeInPlanes(version)) return result;
      return run(DirectionRelationAxisPlanePlane, moving, first, second);
    }
    case kTorus:
      if (s.Are(0, 1, kPlane, kPlane) && RelatesTorusToTwoPlanes(version))
        return run(DirectionRelationAxisPlanePlane, moving, first, second);
      return kNoTest;
    default: return kNoTest;
  }
}

RelationResult DirectionRelationNodeTableTwo(const RelationContext& context, MX_SURF_t moving,
                                             MX_SURF_t first, MX_SURF_t second,
                                             RigidTransform& move) {
  Classed s;
  Classify(moving, {first, second}, s);
  const DirectionRunner run = Directions(context, moving, move);
  switch (s.movingClass) {
    case kPlane:
      if (s.Are(0, 1, kCyl, kCyl)) return run(DirectionRelationPlaneCylCyl, moving, first, second);
      // From here one surface decides and the other is not tested: a torus before a cone before a
      // cylinder. A plane beside a cylinder and a torus is turned to suit the torus, whichever was
      // given first.
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationPlaneTorus, moving, t);
      if (const MX_SURF_t k = s.First(kCone)) return run(DirectionRelationPlaneCone, moving, k);
      if (const MX_SURF_t y = s.First(kCyl)) return run(DirectionRelationPlaneCyl, moving, y);
      return kNoTest;
    case kCyl:
      if (s.Are(0, 1, kPlane, kPlane))
        return run(DirectionRelationCylPlanePlane, moving, first, second);
      if (s.Are(0, 1, kCyl, kCyl)) return run(DirectionRelationCylCylCyl, moving, second, first);
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationCylTorus, moving, t);
      if (const MX_SURF_t p = s.First(kPlane)) return run.Inverted(DirectionRelationPlaneCyl, p);
      return kNoTest;
    case kCone:
      // The pair comes back as plane then cone, the order that the test's name calls for. A cone
      // beside two planes has no pair rule in this form and is set against the first plane alone.
      if (const auto pair = s.Pair(kPlane, kCone))
        return run(DirectionRelationConePlaneCone, moving, pair->first, pair->second);
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationConeTorus, moving, t);
      if (const MX_SURF_t p = s.First(kPlane)) return run.Inverted(DirectionRelationPlaneCone, p);
      return kNoTest;
    case kTorus: {
      if (const auto pair = s.Pair(kPlane, kCyl)) {
        // Both tests here take the torus second, so they run uninverted and a single inversion at
        // the end serves either. The cylinder is tried when the plane test was skipped, found no
        // rule or gave kUnrelated; after kExact or kCorrectable from the plane it is left out.
        // Before 16.1 the result is still kNoTest at that point, so the cylinder decides alone.
        RelationResult result = kNoTest;
        if (TorusTriesPlaneFirst(context.directionTests.version))
          result = run(DirectionRelationPlaneTorus, pair->first, moving);
        if (result == kNoTest || result == kUnrelated)
          result = run(DirectionRelationCylTorus, pair->second, moving);
        return relation_steps::Inverted(result, move);
      }
      // The torus comes first and the plane last, so a torus beside a plane and a cone follows the
      // cone.
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationTorusTorus, moving, t);
      if (const MX_SURF_t k = s.First(kCone)) return run.Inverted(DirectionRelationConeTorus, k);
      if (const MX_SURF_t y = s.First(kCyl)) return run.Inverted(DirectionRelationCylTorus, y);
      if (const MX_SURF_t p = s.First(kPlane)) return run.Inverted(DirectionRelationPlaneTorus, p);
      return kNoTest;
    }
    default: return kNoTest;
  }
}

RelationResult DirectionRelationNodeTableThree(const RelationContext& context, MX_SURF_t moving,
                                               MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                               RigidTransform& move) {
  Classed s;
  Classify(moving, {first, second, third}, s);
  const DirectionRunner run = Directions(context, moving, move);
  // The order in which pairs are tried, which settles ties. For a plane beside a cylinder, a cone
  // and a cylinder, {0, 1} fails and {0, 2} matches, so the first and third surfaces go to the
  // test; with three cylinders it would be the first two.
  const std::initializer_list<std::pair<int, int>> pairs = {{0, 1}, {0, 2}, {1, 2}};
  switch (s.movingClass) {
    case kPlane:
      if (const auto pair = s.FirstPair(kCyl, kCyl, pairs))
        return run(DirectionRelationPlaneCylCyl, moving, pair->first, pair->second);
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationPlaneTorus, moving, t);
      if (const MX_SURF_t k = s.First(kCone)) return run(DirectionRelationPlaneCone, moving, k);
      if (const MX_SURF_t y = s.First(kCyl)) return run(DirectionRelationPlaneCyl, moving, y);
      return kNoTest;
    case kCyl:
      if (const auto pair = s.FirstPair(kPlane, kPlane, pairs))
        return run(DirectionRelationCylPlanePlane, moving, pair->first, pair->second);
      // Related cylinders are not consulted in this form, even two of them: a cylinder beside
      // three cylinders gets kNoTest.
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationCylTorus, moving, t);
      if (const MX_SURF_t p = s.First(kPlane)) return run.Inverted(DirectionRelationPlaneCyl, p);
      return kNoTest;
    case kCone:
      // The plane and cone rule of the two-surface form has no counterpart here; a cone beside a
      // plane and a cone is set against the plane alone unless there is a torus.
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationConeTorus, moving, t);
      if (const MX_SURF_t p = s.First(kPlane)) return run.Inverted(DirectionRelationPlaneCone, p);
      return kNoTest;
    case kTorus:
      // There is no trial of the plane first as in the two-surface form: a plane counts once
      // torus, cone and cylinder are all absent, at each version.
      if (const MX_SURF_t t = s.First(kTorus)) return run(DirectionRelationTorusTorus, moving, t);
      if (const MX_SURF_t k = s.First(kCone)) return run.Inverted(DirectionRelationConeTorus, k);
      if (const MX_SURF_t y = s.First(kCyl)) return run.Inverted(DirectionRelationCylTorus, y);
      if (const MX_SURF_t p = s.First(kPlane)) return run.Inverted(DirectionRelationPlaneTorus, p);
      return kNoTest;
    default: return kNoTest;
  }
}

namespace {

// Tells ScaleToOne whether a moving cylinder may be scaled to another cylinder; the other pairs of
// classes are treated alike in both forms.
enum class ScaleForm { kTable, kNode };

RelationResult ScaleToOne(const ScaleRunner& run, const Classed& s, const MX_VECTOR_t& centre,
                          ScaleForm form) {
  // Planes and cones take no part in this table, moving or related, and two spheres have no rule
  // either. The centre arrives both in the runner and as `centre`, which the direct call below
  // uses, so callers must pass the same value twice.
  const MX_SURF_t m = s.moving, r = s.related[0];
  const MX_CLASS_t related = s.classes[0];
  switch (s.movingClass) {
    case kCyl:
      if (related == kCyl) {
        if (form == ScaleForm::kTable) return run(ScaleRelationCylCyl, m, r);
        // Cylinders of nodes are never scaled to each other, nor fail this phase.
        RigidTransform ignored;
        // The test is called directly because the runner would write to the caller's `move`. A
        // kUnrelated becomes kNoTest, so that differing radii do not end the phase.
        const RelationResult result = ScaleRelationCylCyl(run.Tests(), m, r, centre, ignored);
        return result == kUnrelated ? kNoTest : result;
      }
      if (related == kSphere) return run.Inverted(ScaleRelationSphereCyl, r);
      if (related == kTorus) return run(ScaleRelationCylTorus, m, r);
      return kNoTest;
    case kSphere:
      if (related == kCyl) return run(ScaleRelationSphereCyl, m, r);
      if (related == kTorus) return run(ScaleRelationSphereTorus, m, r);
      return kNoTest;
    case kTorus:
      if (related == kCyl) return run.Inverted(ScaleRelationCylTorus, r);
      if (related == kSphere) return run.Inverted(ScaleRelationSphereTorus, r);
      if (related == kTorus) return run(ScaleRelationTorusTorus, m, r);
      return kNoTest;
    default: return kNoTest;
  }
}

// The rules for two related surfaces that the node form shares; nullopt when none matches.
std::optional<RelationResult> ScaleToTwo(const ScaleRunner& run, const Classed& s) {
  // With two surfaces a pair of classes fits at most one branch, so the order of the branches does
  // not matter here. An empty result lets the node form try its single rules, whereas the answer
  // of a test that ran is final, kUnrelated included.
  const MX_SURF_t m = s.moving;
  switch (s.movingClass) {
    case kCyl:
      if (s.Are(0, 1, kPlane, kPlane))
        return run(ScaleRelationCylPlanePlane, m, s.related[0], s.related[1]);
      if (const auto pair = s.Pair(kPlane, kCyl))
        return run(ScaleRelationCylPlaneCyl, m, pair->first, pair->second);
      if (s.Are(0, 1, kCyl, kCyl))
        return run(ScaleRelationCylCylCyl, m, s.related[0], s.related[1]);
      return std::nullopt;
    case kSphere:
      if (s.Are(0, 1, kTorus, kTorus))
        return run(ScaleRelationSphereTorusTorus, m, s.related[0], s.related[1]);
      return std::nullopt;
    case kTorus:
      // The pair is asked for in the order of the test's name, cone then plane, and below cylinder
      // then plane.
      if (const auto pair = s.Pair(kCone, kPlane))
        return run(ScaleRelationTorusConePlane, m, pair->first, pair->second);
      if (const auto pair = s.Pair(kCyl, kPlane))
        return run(ScaleRelationTorusCylPlane, m, pair->first, pair->second);
      return std::nullopt;
    default: return std::nullopt;
  }
}

// Before the gate the centre is the zero vector. The difference shows off the origin: a cylinder
// of radius 2 about an axis through (10, 0, 0), scaled by 1.5 to radius 3, has its axis moved to
// (15, 0, 0) when scaled about the origin, but keeps it when scaled about a point on that axis.
MX_VECTOR_t TableScaleCentre(const RelationContext& context) {
  return ScalesAboutFaces(context.scaleTests.version) ? context.Centre() : MX_VECTOR_t{};
}

}  // namespace

RelationResult ScaleRelationTable(const RelationContext& context, MX_SURF_t moving,
                                  MX_SURF_t related, RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {related}, s)) return kUnrelated;
  const MX_VECTOR_t centre = TableScaleCentre(context);
  return ScaleToOne({context.scaleTests, moving, move, centre}, s, centre, ScaleForm::kTable);
}

RelationResult ScaleRelationNodeTable(const RelationContext& context, MX_SURF_t moving,
                                      MX_SURF_t related, RigidTransform& move) {
  Classed s;
  Classify(moving, {related}, s);
  // The node forms scale about the zero vector whatever the version, so TableScaleCentre has no
  // say in them.
  return ScaleToOne({context.scaleTests, moving, move, {}}, s, {}, ScaleForm::kNode);
}

RelationResult ScaleRelationTableTwo(const RelationContext& context, MX_SURF_t moving,
                                     MX_SURF_t first, MX_SURF_t second, RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {first, second}, s)) return kUnrelated;
  // A pair without a rule of its own becomes kNoTest here; no single surface of it is tried.
  return ScaleToTwo({context.scaleTests, moving, move, TableScaleCentre(context)}, s)
      .value_or(kNoTest);
}

RelationResult ScaleRelationNodeTableTwo(const RelationContext& context, MX_SURF_t moving,
                                         MX_SURF_t first, MX_SURF_t second, RigidTransform& move) {
  Classed s;
  Classify(moving, {first, second}, s);
  const ScaleRunner run{context.scaleTests, moving, move, {}};
  // The shared pairs go first, so a cylinder between two planes is fitted to both. Past this point
  // one surface decides and the other is ignored.
  if (const auto shared = ScaleToTwo(run, s)) return *shared;
  switch (s.movingClass) {
    case kCyl:
      // A sphere goes before a torus. A lone related cylinder is not tried, so a cylinder beside a
      // cylinder and a cone gets kNoTest.
      if (const MX_SURF_t sphere = s.First(kSphere))
        return run.Inverted(ScaleRelationSphereCyl, sphere);
      if (const MX_SURF_t torus = s.First(kTorus)) return run(ScaleRelationCylTorus, moving, torus);
      return kNoTest;
    case kSphere:
      if (const MX_SURF_t cylinder = s.First(kCyl))
        return run(ScaleRelationSphereCyl, moving, cylinder);
      if (const MX_SURF_t torus = s.First(kTorus))
        return run(ScaleRelationSphereTorus, moving, torus);
      return kNoTest;
    case kTorus:
      // For a torus the order is cylinder, sphere, torus, so beside a torus and a cylinder it is
      // fitted to the cylinder.
      if (const MX_SURF_t cylinder = s.First(kCyl))
        return run.Inverted(ScaleRelationCylTorus, cylinder);
      if (const MX_SURF_t sphere = s.First(kSphere))
        return run.Inverted(ScaleRelationSphereTorus, sphere);
      if (const MX_SURF_t torus = s.First(kTorus))
        return run(ScaleRelationTorusTorus, moving, torus);
      return kNoTest;
    default: return kNoTest;
  }
}

RelationResult ScaleRelationNodeTableThree(const RelationContext& context, MX_SURF_t moving,
                                           MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                           RigidTransform& move) {
  Classed s;
  Classify(moving, {first, second, third}, s);
  // ScaleToTwo is not consulted for three surfaces, so pairs such as two planes around a cylinder
  // do not count here.
  const ScaleRunner run{context.scaleTests, moving, move, {}};
  switch (s.movingClass) {
    case kCyl:
      if (const MX_SURF_t sphere = s.First(kSphere))
        return run.Inverted(ScaleRelationSphereCyl, sphere);
      // Takes the last torus where the two-surface form takes the first. Beside a torus, a plane
      // and a torus, the cylinder is tested against the third surface.
      if (const MX_SURF_t torus = s.Last(kTorus)) return run(ScaleRelationCylTorus, moving, torus);
      return kNoTest;
    case kSphere:
      // The last pair is reversed: beside a cylinder and two tori, the third surface goes to the
      // test before the second. A pair of tori goes before a cylinder, and one torus without a
      // cylinder gives kNoTest.
      if (const auto pair = s.FirstPair(kTorus, kTorus, {{0, 1}, {0, 2}, {2, 1}}))
        return run(ScaleRelationSphereTorusTorus, moving, pair->first, pair->second);
      if (const MX_SURF_t cylinder = s.First(kCyl))
        return run(ScaleRelationSphereCyl, moving, cylinder);
      return kNoTest;
    case kTorus:
      // A related sphere is passed over in this form, unlike the one with two surfaces.
      if (const MX_SURF_t cylinder = s.First(kCyl))
        return run.Inverted(ScaleRelationCylTorus, cylinder);
      if (const MX_SURF_t torus = s.First(kTorus))
        return run(ScaleRelationTorusTorus, moving, torus);
      return kNoTest;
    default: return kNoTest;
  }
}

}  // namespace mendrix
