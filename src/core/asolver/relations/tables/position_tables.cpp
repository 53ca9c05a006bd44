// The tables of the position phase.

#include "api/version.h"
#include "core/asolver/relations/position/position_tests.h"
#include "core/asolver/relations/tables/phase_tables.h"
#include "core/asolver/relations/tables/table_classes.h"

namespace mendrix {

using enum RelationResult;
using namespace tables;

namespace {

// Chooses and runs the test that places a moving surface against one, two or three others, by
// their classes. The surfaces are classed first, then a switch on the moving class leads to the
// rules, several of which sit in helpers that the plain and the node tables share. The helpers
// return an empty result when no pair fits, which a plain table turns into kNoTest and a node
// table may follow with simpler rules. Tests want their surfaces in a fixed order of classes, so
// branches reorder them or invert the result to keep `move` that of the moving surface.
constexpr MX_CLASS_t kPlane = MX_CLASS_plane, kCyl = MX_CLASS_cyl, kCone = MX_CLASS_cone,
                     kSphere = MX_CLASS_sphere, kTorus = MX_CLASS_torus;

// From here a sphere against a torus, and a torus against a cone, have position rules.
bool RelatesSphereAndConeToTorus(int version) {
  return IsVersionAtLeast(version, Release(16, 1, 0));
}
// From here a torus beside a plane and a torus is related.
bool RelatesTorusBesidePlaneAndTorus(int version) {
  return IsVersionAtLeast(version, Release(16, 0, 0));
}
// From here a sphere given a torus before a cylinder is related to both.
bool RelatesSphereToTorusThenCyl(int version) {
  return IsVersionAtLeast(version, Release(27, 0, 0));
}
// From here a torus between two planes is related.
bool RelatesTorusToTwoPlanes(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }

// The form does not make one side uniformly stricter. In PositionToOne the node form lacks some
// rules that the plain one has, while in SphereToTwo it has a rule at each version that the plain
// one gets from 27.0 on.
enum class Form { kTable, kNode };

using Runner = PhaseRunner<>;

RelationResult PositionToOne(const Runner& run, const Classed& s, Form form) {
  const MX_SURF_t m = s.moving, r = s.related[0];
  const MX_CLASS_t related = s.classes[0];
  // `gated` marks the rules that belong to the plain table alone. `later` counts in combination
  // with it, so the version has no effect on the node form here.
  const bool gated = form == Form::kTable;
  const bool later = RelatesSphereAndConeToTorus(run.Tests().version);
  switch (s.movingClass) {
    case kPlane:
      if (related == kPlane) return run(PositionRelationPlanePlane, m, r);
      if (related == kCyl) return run(PositionRelationPlaneCyl, m, r);
      if (related == kCone) return run(PositionRelationPlaneCone, m, r);
      if (related == kTorus) return run(PositionRelationPlaneTorus, m, r);
      return kNoTest;
    // Cylinders and cones have a rule against all five classes; the ones whose test names the
    // other class first run inverted.
    case kCyl:
      if (related == kPlane) return run.Inverted(PositionRelationPlaneCyl, r);
      if (related == kCyl) return run(PositionRelationCylCyl, m, r);
      if (related == kCone) return run.Inverted(PositionRelationConeCyl, r);
      if (related == kSphere) return run.Inverted(PositionRelationSphereCyl, r);
      if (related == kTorus) return run(PositionRelationCylTorus, m, r);
      return kNoTest;
    case kCone:
      if (related == kPlane) return run.Inverted(PositionRelationPlaneCone, r);
      if (related == kCyl) return run(PositionRelationConeCyl, m, r);
      if (related == kCone) return run(PositionRelationConeCone, m, r);
      if (related == kSphere) return run.Inverted(PositionRelationSphereCone, r);
      if (related == kTorus) return run(PositionRelationConeTorus, m, r);
      return kNoTest;
    case kSphere:
      if (related == kCyl) return run(PositionRelationSphereCyl, m, r);
      if (related == kCone) return run(PositionRelationSphereCone, m, r);
      // In the node form a sphere is not placed against a torus, though a torus is placed against
      // a sphere below in both forms and at each version.
      if (related == kTorus && gated && later) return run(PositionRelationSphereTorus, m, r);
      return kNoTest;
    case kTorus:
      if (related == kPlane) return run.Inverted(PositionRelationPlaneTorus, r);
      // A torus against a cylinder needs the plain form, and against a cone the later version as
      // well. In the node form both fall to kNoTest.
      if (related == kCyl && gated) return run.Inverted(PositionRelationCylTorus, r);
      if (related == kCone && gated && later) return run.Inverted(PositionRelationConeTorus, r);
      if (related == kSphere) return run.Inverted(PositionRelationSphereTorus, r);
      if (related == kTorus) return run(PositionRelationTorusTorus, m, r);
      return kNoTest;
    default: return kNoTest;
  }
}

// The pairs of a cone or cylinder against two surfaces: two planes, a plane and one of its kind,
// two of its kind.
std::optional<RelationResult> AxialToTwo(const Runner& run, const Classed& s, MX_CLASS_t kind,
                                         PositionTestTwo* planes, PositionTestTwo* planeAndKind,
                                         PositionTestTwo* kinds) {
  // `kind` has to be the class that the last two tests are written for, and the moving surface's
  // own class: both callers pass kCyl with cylinder tests or kCone with cone tests. A mix such as
  // a cylinder and a cone fits nothing and gives the empty result.
  if (s.Are(0, 1, kPlane, kPlane)) return run(planes, s.moving, s.related[0], s.related[1]);
  if (const auto pair = s.Pair(kPlane, kind))
    return run(planeAndKind, s.moving, pair->first, pair->second);
  if (s.Are(0, 1, kind, kind)) return run(kinds, s.moving, s.related[0], s.related[1]);
  return std::nullopt;
}

// Both orders of a cylinder and a torus are matched apart because one of them depends on the
// version. Other mixes, such as a cone and a torus, give the empty result.
std::optional<RelationResult> SphereToTwo(const Runner& run, const Classed& s, Form form) {
  const MX_SURF_t m = s.moving, a = s.related[0], b = s.related[1];
  if (s.Are(0, 1, kCyl, kCyl)) return run(PositionRelationSphereCylCyl, m, a, b);
  if (s.Are(0, 1, kCyl, kTorus)) return run(PositionRelationSphereCylTorus, m, a, b);
  if (s.Are(0, 1, kTorus, kCyl)) {
    // The test wants the cylinder first, hence `b` before `a`. In the plain form at 26.0 a torus
    // then a cylinder gives kNoTest, while the same two given the other way round are related.
    if (form == Form::kNode || RelatesSphereToTorusThenCyl(run.Tests().version))
      return run(PositionRelationSphereCylTorus, m, b, a);
    return kNoTest;
  }
  if (s.Are(0, 1, kTorus, kTorus)) return run(PositionRelationSphereTorusTorus, m, a, b);
  return std::nullopt;
}

// The torus's pairs that both forms share.
std::optional<RelationResult> TorusToTwo(const Runner& run, const Classed& s) {
  const MX_SURF_t m = s.moving, a = s.related[0], b = s.related[1];
  const auto pair = [&](MX_CLASS_t x, MX_CLASS_t y) { return s.Pair(x, y); };
  // No two branches fit the same pair of classes, so their order is free. Pairs of a plane with a
  // plane, a sphere or a torus are absent, because the callers treat them differently and check
  // them beforehand; a cone with a cylinder has no rule and gives the empty result.
  if (const auto p = pair(kCone, kPlane))
    return run(PositionRelationTorusConePlane, m, p->first, p->second);
  if (s.Are(0, 1, kCone, kCone)) return run(PositionRelationTorusConeCone, m, a, b);
  if (const auto p = pair(kCone, kSphere))
    return run(PositionRelationTorusConeSphere, m, p->first, p->second);
  if (const auto p = pair(kCone, kTorus))
    return run(PositionRelationTorusConeTorus, m, p->first, p->second);
  if (const auto p = pair(kCyl, kPlane))
    return run(PositionRelationTorusCylPlane, m, p->first, p->second);
  if (s.Are(0, 1, kCyl, kCyl)) return run(PositionRelationTorusCylCyl, m, a, b);
  if (const auto p = pair(kCyl, kSphere))
    return run(PositionRelationTorusCylSphere, m, p->first, p->second);
  if (const auto p = pair(kCyl, kTorus))
    return run(PositionRelationTorusCylTorus, m, p->first, p->second);
  if (s.Are(0, 1, kSphere, kSphere)) return run(PositionRelationTorusSphereSphere, m, a, b);
  if (const auto p = pair(kSphere, kTorus))
    return run(PositionRelationTorusSphereTorus, m, p->first, p->second);
  if (s.Are(0, 1, kTorus, kTorus)) return run(PositionRelationTorusTorusTorus, m, a, b);
  return std::nullopt;
}

}  // namespace

// A surface that cannot be classed gives kUnrelated before any rule is looked up.
RelationResult PositionRelationTable(const RelationContext& context, MX_SURF_t moving,
                                     MX_SURF_t related, RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {related}, s)) return kUnrelated;
  return PositionToOne({context.positionTests, moving, move}, s, Form::kTable);
}

// Goes on when Classify fails: a surface of no class fits no branch and ends as kNoTest.
RelationResult PositionRelationNodeTable(const RelationContext& context, MX_SURF_t moving,
                                         MX_SURF_t related, RigidTransform& move) {
  Classed s;
  Classify(moving, {related}, s);
  return PositionToOne({context.positionTests, moving, move}, s, Form::kNode);
}

// Takes a rule for both surfaces together or answers kNoTest; it does not fall back on one of
// them. A moving plane has no rule here.
RelationResult PositionRelationTableTwo(const RelationContext& context, MX_SURF_t moving,
                                        MX_SURF_t first, MX_SURF_t second, RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {first, second}, s)) return kUnrelated;
  const Runner run{context.positionTests, moving, move};
  const int version = context.positionTests.version;
  switch (s.movingClass) {
    case kCyl:
      return AxialToTwo(run, s, kCyl, PositionRelationCylPlanePlane, PositionRelationCylPlaneCyl,
                        PositionRelationCylCylCyl)
          .value_or(kNoTest);
    case kCone:
      return AxialToTwo(run, s, kCone, PositionRelationConePlanePlane,
                        PositionRelationConePlaneCone, PositionRelationConeConeCone)
          .value_or(kNoTest);
    case kSphere: return SphereToTwo(run, s, Form::kTable).value_or(kNoTest);
    case kTorus:
      // The two pairs with a plane that depend on the version stay out of TorusToTwo, since the
      // node form settles the same pairs with a single surface and no gate.
      if (const auto p = s.Pair(kPlane, kTorus)) {
        if (!RelatesTorusBesidePlaneAndTorus(version)) return kNoTest;
        return run(PositionRelationTorusPlaneTorus, moving, p->first, p->second);
      }
      if (s.Are(0, 1, kPlane, kPlane)) {
        if (!RelatesTorusToTwoPlanes(version)) return kNoTest;
        // The planes go in reverse order, second before first.
        return run(PositionRelationTorusPlanePlane, moving, second, first);
      }
      return TorusToTwo(run, s).value_or(kNoTest);
    default: return kNoTest;
  }
}

// The rules here need all three surfaces. Their tests take the moving surface first, so they are
// called directly, with no inversion.
RelationResult PositionRelationTableThree(const RelationContext& context, MX_SURF_t moving,
                                          MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                          RigidTransform& move) {
  Classed s;
  if (!Classify(moving, {first, second, third}, s)) return kUnrelated;
  const RelationTestSet& tests = context.positionTests;
  switch (s.movingClass) {
    case kCyl:
      // The order matters for a cylinder: plane, torus, torus is related, but the same surfaces
      // given as torus, plane, torus give kNoTest.
      if (s.Are(0, 1, kPlane, kTorus) && s.classes[2] == kTorus)
        return PositionRelationCylPlaneTorusTorus(tests, moving, first, second, third, move);
      return kNoTest;
    case kTorus: {
      // Finds the first plane; an index of 3 means there is none, and the bound is checked before
      // the class is read. For a cylinder, a plane and a torus the index is 1 and the others are
      // cylinder and torus.
      int planeIndex = 0;
      while (planeIndex < 3 && s.classes[planeIndex] != kPlane) ++planeIndex;
      if (planeIndex == 3) return kNoTest;
      const MX_SURF_t plane = s.related[planeIndex];
      // The two others, in the order given.
      MX_SURF_t others[2]{};
      MX_CLASS_t otherClasses[2]{};
      // Leaving out one index of three fills exactly two places. A second plane lands among the
      // others and then matches no branch below.
      for (int i = 0, n = 0; i < 3; ++i) {
        if (i == planeIndex) continue;
        others[n] = s.related[i];
        otherClasses[n++] = s.classes[i];
      }
      if (otherClasses[0] == kCyl && otherClasses[1] == kCyl)
        return PositionRelationTorusPlaneCylCyl(tests, moving, plane, others[0], others[1], move);
      if (otherClasses[0] == kCyl && otherClasses[1] == kTorus)
        return PositionRelationTorusPlaneCylTorus(tests, moving, plane, others[0], others[1], move);
      // The test wants the cylinder before the torus, so these two are swapped. Two tori beside
      // the plane have no rule.
      if (otherClasses[0] == kTorus && otherClasses[1] == kCyl)
        return PositionRelationTorusPlaneCylTorus(tests, moving, plane, others[1], others[0], move);
      return kNoTest;
    }
    default: return kNoTest;
  }
}

RelationResult PositionRelationNodeTableTwo(const RelationContext& context, MX_SURF_t moving,
                                            MX_SURF_t first, MX_SURF_t second,
                                            RigidTransform& move) {
  Classed s;
  Classify(moving, {first, second}, s);
  const Runner run{context.positionTests, moving, move};
  switch (s.movingClass) {
    case kPlane:
      // A plane is placed against one of two like surfaces, the first. One cone or cylinder
      // without its like does not place it: a cone and a cylinder give kNoTest.
      if (s.Are(0, 1, kCone, kCone)) return run(PositionRelationPlaneCone, moving, first);
      if (s.Are(0, 1, kCyl, kCyl)) return run(PositionRelationPlaneCyl, moving, first);
      // The second surface is looked at before the first, so of two tori the second is used.
      if (s.classes[1] == kTorus) return run(PositionRelationPlaneTorus, moving, second);
      if (s.classes[0] == kTorus) return run(PositionRelationPlaneTorus, moving, first);
      return kNoTest;
    case kCyl:
      if (const auto shared = AxialToTwo(run, s, kCyl, PositionRelationCylPlanePlane,
                                         PositionRelationCylPlaneCyl, PositionRelationCylCylCyl))
        return *shared;
      // Reached when the pair has no joint rule, for example a plane and a torus: the cylinder is
      // then placed against the torus and the plane is ignored. A torus goes before a sphere.
      if (const MX_SURF_t torus = s.First(kTorus))
        return run(PositionRelationCylTorus, moving, torus);
      if (const MX_SURF_t sphere = s.First(kSphere))
        return run.Inverted(PositionRelationSphereCyl, sphere);
      return kNoTest;
    case kCone:
      if (const auto shared =
              AxialToTwo(run, s, kCone, PositionRelationConePlanePlane,
                         PositionRelationConePlaneCone, PositionRelationConeConeCone))
        return *shared;
      if (const MX_SURF_t torus = s.First(kTorus))
        return run(PositionRelationConeTorus, moving, torus);
      if (const MX_SURF_t sphere = s.First(kSphere))
        return run.Inverted(PositionRelationSphereCone, sphere);
      return kNoTest;
    case kSphere: return SphereToTwo(run, s, Form::kNode).value_or(kNoTest);
    case kTorus:
      // Where a plane is in play, one surface decides: the first of two planes, or the sphere or
      // torus beside the plane. These checks come first because TorusToTwo has no rule for such
      // pairs.
      if (s.Are(0, 1, kPlane, kPlane)) return run.Inverted(PositionRelationPlaneTorus, first);
      if (const auto p = s.Pair(kPlane, kSphere))
        return run.Inverted(PositionRelationSphereTorus, p->second);
      if (const auto p = s.Pair(kPlane, kTorus))
        return run(PositionRelationTorusTorus, moving, p->second);
      return TorusToTwo(run, s).value_or(kNoTest);
    default: return kNoTest;
  }
}

RelationResult PositionRelationNodeTableThree(const RelationContext& context, MX_SURF_t moving,
                                              MX_SURF_t first, MX_SURF_t second, MX_SURF_t third,
                                              RigidTransform& move) {
  Classed s;
  Classify(moving, {first, second, third}, s);
  const Runner run{context.positionTests, moving, move};
  // The order of trial where several pairs of one class fit: three planes yield the first two, and
  // the last two are taken when the first surface is of another class.
  const std::initializer_list<std::pair<int, int>> threePairs = {{0, 1}, {0, 2}, {1, 2}};
  // The steps that a moving cylinder and a moving cone share, from the most specific rule to the
  // least: two planes, a plane with one of the kind, two of the kind, then a torus and at last a
  // sphere. The caller supplies the tests for its kind.
  const auto axial = [&](MX_CLASS_t kind, PositionTestTwo* planes, PositionTestTwo* planeAndKind,
                         PositionTestTwo* kinds, PositionTest* withTorus,
                         PositionTest* sphereFirst) -> RelationResult {
    if (const auto p = s.FirstPair(kPlane, kPlane, threePairs))
      return run(planes, moving, p->first, p->second);
    // A plane with one of its kind: each plane with the next surface of that kind round.
    for (const auto& [plane, other, next] :
         {std::array{0, 1, 2}, std::array{1, 2, 0}, std::array{2, 0, 1}}) {
      // At most one plane is left at this point, as two would have matched above, so one row at
      // most gets past this check. For a cylinder, a plane and a cylinder that is the row {1, 2,
      // 0}: the plane is paired with the third surface and not with the first.
      if (s.classes[plane] != kPlane) continue;
      if (s.classes[other] == kind)
        return run(planeAndKind, moving, s.related[plane], s.related[other]);
      if (s.classes[next] == kind)
        return run(planeAndKind, moving, s.related[plane], s.related[next]);
    }
    if (const auto p = s.FirstPair(kind, kind, threePairs))
      return run(kinds, moving, p->first, p->second);
    // The last torus is taken, where the two-surface form takes the first.
    if (const MX_SURF_t torus = s.Last(kTorus)) return run(withTorus, moving, torus);
    if (const MX_SURF_t sphere = s.First(kSphere)) return run.Inverted(sphereFirst, sphere);
    return kNoTest;
  };
  switch (s.movingClass) {
    case kPlane:
      // The first surface is used when another of its class follows, otherwise the second when the
      // third is like it, so a matching pair is represented by its earlier member. For a cylinder
      // and two cones that is the second surface.
      if (s.classes[0] == kCone && (s.classes[1] == kCone || s.classes[2] == kCone))
        return run(PositionRelationPlaneCone, moving, first);
      if (s.classes[0] == kCyl && (s.classes[1] == kCyl || s.classes[2] == kCyl))
        return run(PositionRelationPlaneCyl, moving, first);
      if (s.Are(1, 2, kCone, kCone)) return run(PositionRelationPlaneCone, moving, second);
      if (s.Are(1, 2, kCyl, kCyl)) return run(PositionRelationPlaneCyl, moving, second);
      // Tori come after the pairs: a plane beside a cone, a torus and a cone is placed against the
      // first cone.
      if (const MX_SURF_t torus = s.Last(kTorus))
        return run(PositionRelationPlaneTorus, moving, torus);
      return kNoTest;
    case kCyl:
      return axial(kCyl, PositionRelationCylPlanePlane, PositionRelationCylPlaneCyl,
                   PositionRelationCylCylCyl, PositionRelationCylTorus, PositionRelationSphereCyl);
    case kCone:
      return axial(kCone, PositionRelationConePlanePlane, PositionRelationConePlaneCone,
                   PositionRelationConeConeCone, PositionRelationConeTorus,
                   PositionRelationSphereCone);
    case kSphere:
      if (const auto p = s.FirstPair(kCyl, kCyl, threePairs))
        return run(PositionRelationSphereCylCyl, moving, p->first, p->second);
      // Picks the same pair that `threePairs` would: if the first surface is a torus and has no
      // partner, the other two cannot both be tori. A cylinder with a torus has no rule here,
      // though it has one with two surfaces.
      if (const auto p = s.classes[0] == kTorus ? s.FirstPair(kTorus, kTorus, {{0, 1}, {0, 2}})
                                                : s.FirstPair(kTorus, kTorus, {{1, 2}}))
        return run(PositionRelationSphereTorusTorus, moving, p->first, p->second);
      return kNoTest;
    case kTorus: {
      const auto either = [&](MX_CLASS_t x, MX_CLASS_t y,
                              std::initializer_list<std::pair<int, int>> pairs) {
        return s.FirstPair(x, y, pairs);
      };
      // The last two of three tori win. When the tori are the first and second surfaces, they are
      // passed in reverse, second before first.
      if (const auto p = either(kTorus, kTorus, {{1, 2}, {0, 2}, {1, 0}}))
        return run(PositionRelationTorusTorusTorus, moving, p->first, p->second);
      // Both orders of each pair are listed because the classes asked for differ, and the sphere
      // may stand before or after the torus. At most one torus is left by now; beside two spheres
      // it is paired with the earlier one.
      const std::initializer_list<std::pair<int, int>> sixPairs = {{0, 1}, {1, 0}, {2, 0},
                                                                   {0, 2}, {2, 1}, {1, 2}};
      if (const auto p = either(kSphere, kTorus, sixPairs))
        return run(PositionRelationTorusSphereTorus, moving, p->first, p->second);
      // A cylinder or cone with a torus, then with a sphere, then with a plane.
      const auto axialWith = [&](MX_CLASS_t other, std::initializer_list<std::pair<int, int>> pairs,
                                 PositionTestTwo* cylTest,
                                 PositionTestTwo* coneTest) -> std::optional<RelationResult> {
        // The pairs are tried in turn, with `j` the surface of class `other` and `i` the cylinder
        // or cone. The position therefore decides between a cylinder and a cone, not the class.
        for (const auto& [i, j] : pairs) {
          if (s.classes[j] != other) continue;
          if (s.classes[i] == kCyl) return run(cylTest, moving, s.related[i], s.related[j]);
          if (s.classes[i] == kCone) return run(coneTest, moving, s.related[i], s.related[j]);
        }
        return std::nullopt;
      };
      // A torus found here has no sphere and no second torus beside it. For a cone, a cylinder and
      // a torus the pair {0, 2} matches first, so the cone is used.
      if (const auto r = axialWith(kTorus, {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {1, 2}, {2, 1}},
                                   PositionRelationTorusCylTorus, PositionRelationTorusConeTorus))
        return *r;
      // The last pair is reversed: a plane followed by two cylinders hands over the third surface
      // before the second.
      const std::initializer_list<std::pair<int, int>> kindPairs = {{0, 1}, {0, 2}, {2, 1}};
      if (const auto p = either(kCyl, kCyl, kindPairs))
        return run(PositionRelationTorusCylCyl, moving, p->first, p->second);
      if (const auto p = either(kCone, kCone, kindPairs))
        return run(PositionRelationTorusConeCone, moving, p->first, p->second);
      // Two cylinders or two cones have already been taken above, so a sphere beside them does not
      // count. Here one cylinder or cone is joined with the sphere.
      if (const auto r = axialWith(kSphere, {{0, 1}, {1, 0}, {0, 2}, {2, 0}, {2, 1}, {1, 2}},
                                   PositionRelationTorusCylSphere, PositionRelationTorusConeSphere))
        return *r;
      // Spheres that get this far have no cylinder, cone or torus beside them. Two spheres behind
      // another surface are passed third before second; otherwise the first sphere leads.
      if (const auto p = s.classes[0] != kSphere ? either(kSphere, kSphere, {{2, 1}})
                                                 : either(kSphere, kSphere, {{0, 1}, {0, 2}}))
        return run(PositionRelationTorusSphereSphere, moving, p->first, p->second);
      // This list tries {1, 2} before {0, 2}, unlike the two lists above. For a cylinder, a cone
      // and a plane the cone is therefore used, whereas with a torus or a sphere in place of the
      // plane it would be the cylinder.
      if (const auto r = axialWith(kPlane, {{0, 1}, {1, 2}, {0, 2}, {1, 0}, {2, 0}, {2, 1}},
                                   PositionRelationTorusCylPlane, PositionRelationTorusConePlane))
        return *r;
      // What is left is a lone sphere or a lone torus with no cylinder or cone to join it. The two
      // cannot both be present, so the order of these checks is free. Three planes reach the end
      // and give kNoTest.
      if (const MX_SURF_t sphere = s.First(kSphere))
        return run.Inverted(PositionRelationSphereTorus, sphere);
      if (const MX_SURF_t torus = s.First(kTorus))
        return run(PositionRelationTorusTorus, moving, torus);
      return kNoTest;
    }
    default: return kNoTest;
  }
}

}  // namespace mendrix
