// MND_GEOM_heal, through the shared library alone: healed geometry is always new, sound geometry
// comes back as a copy, and what the heal changed is split at the corners that remain.
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/derived_geom.h>
#include <vormel/entity.h>
#include <vormel/geom_defects.h>
#include <vormel/memory.h>
#include <vormel/standin_bodies.h>

#include "support/builders.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace {

using namespace support;

// Runs the kernel's own checker and counts the fault records it hands back, so 0 means that the
// checker found nothing. EXPECT_OK does not stop the function: if the check itself fails, the test
// is marked as failed and a count is still returned.
int FaultCount(MX_GEOM_t geom) {
  const MX_GEOM_check_o_t options{3, 20, MX_CHECK_geometry_normal, MX_CHECK_scope_default,
                                  MX_CHECK_detail_fine};
  int count = 0;
  MX_FAULT_record_t* faults = nullptr;
  EXPECT_OK(MX_GEOM_check(geom, &options, &count, &faults));
  return static_cast<int>(Take(count, faults).size());
}

// Starts from 0 so that a failed query, which EXPECT_OK records without returning early, still
// gives a defined value to compare.
MX_CLASS_t ClassOf(MX_ENTITY_t entity) {
  MX_CLASS_t entityClass = 0;
  EXPECT_OK(MX_ENTITY_ask_class(entity, &entityClass));
  return entityClass;
}

double Distance(MX_VECTOR_t a, MX_VECTOR_t b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

// A cubic B-curve made of straight spans that meet at points where it turns by the given angles,
// each span of length 1 and the turns in the xy plane.
MX_CURVE_t CornerCurve(const std::vector<double>& turns) {
  BCurveData data;
  // A clamped cubic needs its first knot four times. Each span end then adds three equal knots,
  // and the last one is repeated once more after the loop. Three turns give 4 spans, 13 vertices
  // and 4 + 12 + 1 = 17 knots, which is vertices + degree + 1. An interior knot of multiplicity
  // three makes the curve pass through the vertex there and leaves it free to turn.
  std::vector<double> knots = {0, 0, 0, 0};
  MX_VECTOR_t at{0, 0, 0};
  double heading = 0.0;
  data.vertices.push_back(at);
  for (size_t span = 0; span <= turns.size(); ++span) {
    const MX_VECTOR_t step{std::cos(heading), std::sin(heading), 0.0};
    // Control points at thirds of a straight span make the cubic run along it at constant speed.
    // As each span has length 1 and a knot range of 1, corner k lies at parameter k, which the
    // tests use to find the corners.
    for (const double share : {1.0 / 3, 2.0 / 3, 1.0}) {
      data.vertices.push_back({at.x + share * step.x, at.y + share * step.y, 0.0});
    }
    // Moved only after all three shares are placed, since each is measured from the start of the
    // span.
    at = data.vertices.back();
    const double end = static_cast<double>(span + 1);
    knots.insert(knots.end(), {end, end, end});
    // The last span has no turn after it, and reading one would run past the end of the vector.
    if (span < turns.size()) heading += turns[span];
  }
  knots.push_back(knots.back());
  data.knots = knots;
  return NewBCurveOf(data);
}

// A bicubic patch over [0, n] x [0, m] whose rows follow a cornered profile in u and in v, with
// the given turns.
MX_SURF_t CreasedSurf(const std::vector<double>& uTurns, const std::vector<double>& vTurns) {
  // Same walk as in CornerCurve, but in the xz plane: x is the distance along the sheet and z its
  // height.
  const auto profile = [](const std::vector<double>& turns) {
    std::vector<MX_VECTOR_t> points{{0, 0, 0}};
    double heading = 0.0;
    for (size_t span = 0; span <= turns.size(); ++span) {
      // Taken by value, because push_back below may reallocate the vector and leave a reference
      // dangling.
      const MX_VECTOR_t start = points.back();
      for (const double share : {1.0 / 3, 2.0 / 3, 1.0}) {
        points.push_back(
            {start.x + share * std::cos(heading), 0.0, start.z + share * std::sin(heading)});
      }
      if (span < turns.size()) heading += turns[span];
    }
    return points;
  };
  // Takes the number of corners, which is one less than the number of spans, and builds the same
  // clamped knots with triple interior values as CornerCurve.
  const auto knots = [](size_t corners) {
    std::vector<double> values = {0, 0, 0, 0};
    for (size_t span = 1; span <= corners + 1; ++span) {
      const double end = static_cast<double>(span);
      values.insert(values.end(), {end, end, end});
    }
    values.push_back(values.back());
    return values;
  };
  const std::vector<MX_VECTOR_t> u = profile(uTurns);
  const std::vector<MX_VECTOR_t> v = profile(vTurns);
  BSurfData data;
  // The patch is the sum of the two profiles: the v profile's x becomes y and the heights add up.
  // A turn in one direction is thus a crease across the whole width of the other. With two turns
  // in u and one in v this gives 10 rows of 7 vertices, matching 14 and 11 knots.
  for (const MX_VECTOR_t& a : u) {
    std::vector<MX_VECTOR_t> row;
    for (const MX_VECTOR_t& b : v) row.push_back({a.x, b.x, a.z + b.z});
    data.vertices.push_back(row);
  }
  data.uKnots = knots(uTurns.size());
  data.vKnots = knots(vTurns.size());
  return NewBSurfOf(data);
}

class GeomHeal : public KernelTest {
 protected:
  // An empty list is not enough to tell a failure from a heal that succeeded with no geometry, so
  // code has to be looked at as well.
  struct Result {
    int code = -1;
    std::vector<MX_GEOM_t> geoms;
  };

  // Calls the heal with the current options_, so a test changes those first. Besides collecting
  // the result, it checks the output contract on each call: both outputs untouched on failure, and
  // a null array when the count is 0.
  Result Heal(MX_GEOM_t geom) {
    Result result;
    int count = -7;
    // A recognisable address that is only compared and not read through. A null start value could
    // not show whether a failing call had written null.
    MX_GEOM_t* geoms = reinterpret_cast<MX_GEOM_t*>(&sentinel_);
    result.code = MND_GEOM_heal(geom, &options_, &count, &geoms);
    if (result.code != MND_ERROR_no_errors) {
      // A failure writes neither output.
      EXPECT_EQ(count, -7);
      EXPECT_EQ(geoms, reinterpret_cast<MX_GEOM_t*>(&sentinel_));
      return result;
    }
    if (count == 0) {
      EXPECT_EQ(geoms, nullptr);
    }
    result.geoms = Take(count, geoms);
    return result;
  }

  // GoogleTest builds a new fixture for each test, so changes made to the options last until the
  // end of one test only.
  MND_GEOM_heal_o_t options_ = MND_GEOM_heal_o_defaults;
  int sentinel_ = 0;
};

TEST_F(GeomHeal, SoundCurvesComeBackAsCopiesAndOthersAreRefused) {
  const MX_CURVE_t bcurve = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 1}});
  const Result copy = Heal(bcurve);
  ASSERT_EQ(copy.code, MND_ERROR_no_errors);
  ASSERT_EQ(copy.geoms.size(), 1u);
  EXPECT_NE(copy.geoms[0], bcurve);
  EXPECT_EQ(ClassOf(copy.geoms[0]), MX_CLASS_bcurve);
  EXPECT_EQ(FaultCount(copy.geoms[0]), 0);
  EXPECT_LT(GreatestGap(copy.geoms[0], bcurve), 1e-12);

  EXPECT_EQ(Heal(NewLine({0, 0, 0}, {1, 0, 0})).code, MND_ERROR_wrong_entity);
  // A sound offset is not changed by any step.
  const MX_SURF_t offset = NewOffset(NewBSurface({{{0, 0, 0}, {0, 1, 0.2}, {0, 2, 0}},
                                                  {{1, 0, 0.1}, {1, 1, 0.3}, {1, 2, 0.1}},
                                                  {{2, 0, 0}, {2, 1, 0.2}, {2, 2, 0}}}),
                                     0.01);
  // A sound B-curve succeeds with a copy, whereas an unchanged offset surface is reported as a
  // failure of the heal.
  EXPECT_EQ(Heal(offset).code, MND_ERROR_geom_heal_failure);
  options_.o_t_version = 4;
  EXPECT_EQ(Heal(bcurve).code, MND_ERROR_bad_value);
  int count = 0;
  MX_GEOM_t* geoms = nullptr;
  EXPECT_EQ(MND_GEOM_heal(bcurve, nullptr, &count, &geoms), MND_ERROR_bad_value);
  EXPECT_EQ(MND_GEOM_heal(bcurve, &options_, nullptr, &geoms), MND_ERROR_bad_value);
  EXPECT_EQ(MND_GEOM_heal(bcurve, &options_, &count, nullptr), MND_ERROR_bad_value);
  // Restores an accepted version, so that the NaN tolerance is what remains to be refused.
  options_ = MND_GEOM_heal_o_defaults;
  options_.tolerance = std::nan("");
  EXPECT_EQ(Heal(bcurve).code, MND_ERROR_bad_value);
}

TEST_F(GeomHeal, ReadsTheFirstLayoutAsItsOwnStructure) {
  // Holds the five fields of version 1 and nothing more. The call has to go by o_t_version before
  // it reads a field this layout lacks, such as mnd_version, or it would read outside this object.
  struct {
    int o_t_version = 1;
    double tolerance = 1e-6;
    MX_LOGICAL_t remove_self_intersections = MX_LOGICAL_true;
    MX_LOGICAL_t remove_discontinuity = MX_LOGICAL_true;
    double angular_tolerance = 0.1;
  } first;
  const MX_CURVE_t bcurve = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 1}});
  int count = 0;
  MX_GEOM_t* geoms = nullptr;
  ASSERT_OK(
      MND_GEOM_heal(bcurve, reinterpret_cast<const MND_GEOM_heal_o_t*>(&first), &count, &geoms));
  EXPECT_EQ(Take(count, geoms).size(), 1u);
}

TEST_F(GeomHeal, SplitsAHealedCurveAtItsSharpCornersOnly) {
  // The slight corner is smoothed, and the healed curve is split at the other two.
  const MX_CURVE_t curve = CornerCurve({0.5, 0.05, 0.5});
  const Result split = Heal(curve);
  ASSERT_EQ(split.code, MND_ERROR_no_errors);
  ASSERT_EQ(split.geoms.size(), 3u);
  // Corners of the original curve at parameters 1 and 3. The slight turn of 0.05 is at 2, so the
  // expected pieces cover spans 1, 2 to 3, and 4.
  const std::vector<MX_VECTOR_t> corners = {CurvePoint(curve, 1.0), CurvePoint(curve, 3.0)};
  for (size_t i = 0; i < split.geoms.size(); ++i) {
    const MX_CURVE_t piece = split.geoms[i];
    EXPECT_EQ(ClassOf(piece), MX_CLASS_bcurve);
    EXPECT_EQ(FaultCount(piece), 0);
    const MX_INTERVAL_t interval = CurveInterval(piece);
    if (i > 0) {
      EXPECT_LT(Distance(CurvePoint(piece, interval.low), corners[i - 1]), 1e-6) << i;
      // Neighbouring pieces must meet each other more closely than they must match the original
      // corner, since healing may shift the curve a little but the split must not open a gap.
      EXPECT_LT(Distance(CurvePoint(split.geoms[i - 1], CurveInterval(split.geoms[i - 1]).high),
                         CurvePoint(piece, interval.low)),
                1e-9)
          << i;
    }
  }
  // With discontinuities left alone the curve is not changed, and so comes back whole.
  options_.remove_discontinuity = MX_LOGICAL_false;
  EXPECT_EQ(Heal(curve).geoms.size(), 1u);
}

TEST_F(GeomHeal, SplitsAHealedSurfaceIntoPatchesInUThenVOrder) {
  // The turns in u lie at 1 and 2, and the one in v at 1. The turn of 3e-5 causes no split, which
  // leaves two halves in each direction and four patches.
  const MX_SURF_t surf = CreasedSurf({0.5, 3e-5}, {0.5});
  const Result split = Heal(surf);
  ASSERT_EQ(split.code, MND_ERROR_no_errors);
  ASSERT_EQ(split.geoms.size(), 4u);
  const MX_UVBOX_t whole = SurfBox(surf);
  const double uCrease = 1.0, vCrease = 1.0;
  // One parameter point per expected patch, in the expected order: v runs fastest, so index 1 is
  // low u with high v. The same values are used on the patch and on the whole surface, so the
  // pieces must keep the original parameters.
  const MX_UV_t inside[] = {{0.5, 0.5}, {0.5, 1.5}, {2.0, 0.5}, {2.0, 1.5}};
  for (size_t i = 0; i < 4; ++i) {
    const MX_SURF_t patch = split.geoms[i];
    EXPECT_EQ(ClassOf(patch), MX_CLASS_bsurf);
    EXPECT_EQ(FaultCount(patch), 0);
    const MX_UVBOX_t box = SurfBox(patch);
    const bool uLow = i < 2, vLow = i % 2 == 0;
    // A low patch must end at the crease and a high one must begin there.
    EXPECT_NEAR(uLow ? box.umax : box.umin, uCrease, 1e-9) << i;
    EXPECT_NEAR(vLow ? box.vmax : box.vmin, vCrease, 1e-9) << i;
    EXPECT_NEAR(uLow ? box.umin : box.umax, uLow ? whole.umin : whole.umax, 1e-9) << i;
    EXPECT_LT(Distance(SurfPoint(patch, inside[i]), SurfPoint(surf, inside[i])), 1e-3) << i;
  }
}

TEST_F(GeomHeal, ReplacesADegenerateSurfaceThatNoStepOfItsHealChanges) {
  // A gently curved patch, quintic in u, with an inner row moved onto its neighbour. The points at
  // the degeneracy already coincide, so no step of the heal changes it when crossings are left
  // alone; the surface still goes on to be replaced, here by its conversion to a cubic one.
  BSurfData data;
  for (int i = 0; i < 6; ++i) {
    data.vertices.emplace_back();
    for (int j = 0; j < 5; ++j) {
      data.vertices.back().push_back({0.01 * i, 0.01 * j, 0.002 * std::sin(i + 0.5 * j)});
    }
  }
  data.vertices[3] = data.vertices[2];
  // Six rows of degree 5 need the 12 knots below, a single span in u. The five columns with 9
  // knots make v cubic, with one interior knot at 0.5.
  data.uDegree = 5;
  data.uKnots = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1};
  data.vKnots = {0, 0, 0, 0, 0.5, 1, 1, 1, 1};
  const MX_SURF_t surf = NewBSurfOf(data);
  // Makes sure that the repeated row really counts as a fault. Otherwise the test could pass on
  // the plain copying of sound geometry.
  ASSERT_GT(FaultCount(surf), 0);
  options_.remove_self_intersections = false;
  const Result healed = Heal(surf);
  ASSERT_EQ(healed.code, MND_ERROR_no_errors);
  ASSERT_EQ(healed.geoms.size(), 1u);
  EXPECT_NE(healed.geoms[0], surf);
  EXPECT_EQ(FaultCount(healed.geoms[0]), 0);
  EXPECT_LT(Distance(SurfPoint(healed.geoms[0], {0.5, 0.5}), SurfPoint(surf, {0.5, 0.5})), 1e-6);
}

TEST_F(GeomHeal, CopiesASoundSPCurve) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  const MX_CURVE_t spcurve = NewSpCurve(plane, {{0, 0}, {0.3, 0.1}, {0.6, -0.1}, {1, 0}});
  const Result copy = Heal(spcurve);
  ASSERT_EQ(copy.code, MND_ERROR_no_errors);
  ASSERT_EQ(copy.geoms.size(), 1u);
  EXPECT_NE(copy.geoms[0], spcurve);
  EXPECT_EQ(ClassOf(copy.geoms[0]), MX_CLASS_spcurve);
  EXPECT_LT(GreatestGap(copy.geoms[0], spcurve), 1e-12);
}

TEST_F(GeomHeal, RebuildsASweptSurfaceOnItsHealedProfileFromItsRelease) {
  const MX_CURVE_t profile = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 0}});
  const MX_SURF_t swept = NewSwept(profile, {0, 0, 1});
  const Result rebuilt = Heal(swept);
  ASSERT_EQ(rebuilt.code, MND_ERROR_no_errors);
  ASSERT_EQ(rebuilt.geoms.size(), 1u);
  ASSERT_EQ(ClassOf(rebuilt.geoms[0]), MX_CLASS_swept);
  MX_SWEPT_form_t form{};
  ASSERT_OK(MX_SWEPT_ask(rebuilt.geoms[0], &form));
  // The rebuilt surface must rest on a profile curve of its own, not share the one it was given.
  EXPECT_NE(form.profile, profile);
  EXPECT_LT(GreatestGap(profile, form.profile), 0.8e-6);
  EXPECT_NEAR(form.direction.z, 1.0, 1e-12);

  // Under this older version the same call succeeds but returns nothing, which also takes Heal
  // through its check for a null array.
  options_.mnd_version = 350000;
  const Result old = Heal(swept);
  EXPECT_EQ(old.code, MND_ERROR_no_errors);
  EXPECT_TRUE(old.geoms.empty());
}

TEST_F(GeomHeal, RefusesOnlyTheGeometryOfACompoundBody) {
  const MX_BODY_t compound = Block(1, 1, 1);
  // Sets the configuration directly on an ordinary block, so that its edge curves belong to a
  // compound body without one having to be built.
  ASSERT_OK(MX_STANDIN_force_config(compound, MX_BODY_config_compound));
  for (const MX_EDGE_t edge : Edges(compound)) {
    EXPECT_EQ(Heal(CurveOf(edge)).code, MND_ERROR_compound_body);
  }
  // The B-curve of an edge of an ordinary body is healed into a copy of its own.
  const MX_BODY_t sheet = SplineSheet();
  const MX_CURVE_t side = CurveOf(Edges(sheet)[0]);
  ASSERT_EQ(ClassOf(side), MX_CLASS_bcurve);
  const Result healed = Heal(side);
  ASSERT_EQ(healed.code, MND_ERROR_no_errors);
  ASSERT_EQ(healed.geoms.size(), 1u);
  EXPECT_NE(healed.geoms[0], side);
}

}  // namespace
