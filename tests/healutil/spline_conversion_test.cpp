// Converting curves and surfaces to B-splines under representation constraints.
#include <numbers>
#include <string>

#include <vormel/bspline.h>

#include "core/healutil/queries/geom_queries.h"
#include "core/healutil/queries/surface_same_data.h"
#include "core/healutil/replacement/curve_spline_conversion.h"
#include "core/healutil/replacement/rep_constraints.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/util/spline/bcurves.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using SplineConversion = OperationTest;
namespace Common = ToMXApi::Common;

// kTilted lies off all three axes and is not of unit length (about 1.063), so it serves as a
// direction and not as a measured step.
constexpr double kPi = std::numbers::pi;
constexpr MX_VECTOR_t kOrigin{}, kUp{0, 0, 1}, kTilted{0.3, -0.2, 1};

// For a curve only degree is filled and vDegree stays 0. For a surface degree is the u degree.
struct Form {
  int degree = 0;
  int vDegree = 0;
  bool rational = false;
};

// Whatever is not a B-curve is asked as a B-surface, so callers should check the class first. The
// queries use EXPECT, so a failed one is reported and the default field values are still returned.
Form FormOf(MX_GEOM_t geom) {
  Form form;
  if (ClassOf(geom) == MX_CLASS_bcurve) {
    EXPECT_OK(Common::AskBCurveDegree(geom, form.degree));
    EXPECT_OK(Common::IsBCurveRational(geom, form.rational));
  } else {
    EXPECT_OK(Common::AskBSurfDegrees(geom, form.degree, form.vDegree));
    form.rational = IsRationalBGeom(geom);
  }
  return form;
}

// The interval is in the curve's own parameters, so 0 to 2 * kPi on a circle is one full turn.
struct CurveCase {
  std::string name;
  MX_CURVE_t curve;
  MX_INTERVAL_t interval;
};

// Each call builds new curves, so tags from two calls must not be compared. Between them the cases
// cover a closed circle, partial arcs and intervals that begin below zero.
std::vector<CurveCase> AnalyticCurves() {
  return {{"line", NewLine({0.1, 0.2, 0}, kTilted), {-0.05, 0.1}},
          {"arc", NewCircle({0, 0, 0.1}, kTilted, 0.03), {0.5, 4.0}},
          {"circle", NewCircle(kOrigin, kUp, 0.02), {0, 2 * kPi}},
          {"ellipse", NewEllipse({0.1, 0, 0}, kTilted, 0.05, 0.02), {-1.0, 2.0}}};
}

TEST_F(SplineConversion, EachAnalyticCurveMeetsItsConstraintsAndTolerance) {
  for (const auto& [name, curve, interval] : AnalyticCurves()) {
    // The one flag drives both demands, cubic and polynomial. A circle has no exact polynomial
    // form, so the strict pass may report exact as false and is then held to the tolerance of 1e-6
    // only.
    for (const bool strict : {false, true}) {
      SCOPED_TRACE(name + (strict ? " cubic and polynomial" : ""));
      MX_CURVE_t spline = 0;
      bool exact = false;
      ASSERT_TRUE(SplineConvertCurveGeometry(curve, interval, strict, strict, 1e-6, spline, exact));
      ASSERT_EQ(ClassOf(spline), MX_CLASS_bcurve);
      const Form form = FormOf(spline);
      if (strict) {
        EXPECT_EQ(form.degree, 3);
        EXPECT_FALSE(form.rational);
      }
      EXPECT_TRUE(exact || strict);  // with weights where it needs them
      // The result's own claim picks the bound: a spline reported as exact has to lie within 1e-8,
      // any other within the tolerance that was asked for.
      EXPECT_LE(GreatestGap(spline, curve), exact ? 1e-8 : 1e-6);
      // The spline is evaluated at the low end of its own interval, as its parameters need not
      // equal those requested. Only the points must agree, which a conversion running the other
      // way along an open curve would fail.
      EXPECT_LT(
          Distance(CurvePoint(spline, CurveInterval(spline).low), CurvePoint(curve, interval.low)),
          1e-6);
    }
  }
}

TEST_F(SplineConversion, CurvesAreConvertedTogetherUnderOneDemand) {
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  for (const auto& [name, curve, interval] : AnalyticCurves()) {
    curves.push_back(curve);
    intervals.push_back(interval);
  }
  // A corner, which a smooth B-curve must round off.
  curves.push_back(NewPolyline({kOrigin, {0.1, 0, 0}, {0.1, 0.1, 0}}));
  intervals.push_back(CurveInterval(curves.back()));
  std::vector<MX_CURVE_t> results;
  std::vector<bool> exact;
  // One set of demands holds for the whole batch, so even the line, which could stay at degree 1,
  // has to come back as a cubic.
  const CurveConversionDemands smooth{
      .cubic = true, .hasContinuity = true, .continuity = MX_CONTINUITY_c1};
  ASSERT_TRUE(SplineConvertCurves(curves, intervals, results, exact, 1e-6, true, smooth));
  ASSERT_EQ(results.size(), curves.size());
  for (std::size_t i = 0; i < curves.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_EQ(ClassOf(results[i]), MX_CLASS_bcurve);
    EXPECT_EQ(FormOf(results[i]).degree, 3);
    // The exact flags run parallel to the curves: the rounded polyline may be approximate while
    // its neighbours are still held to 1e-8.
    EXPECT_LE(GreatestGap(results[i], curves[i]), exact[i] ? 1e-8 : 1e-6);
  }
}

TEST_F(SplineConversion, AFailedSecondAttemptLeavesNoCurves) {
  // The crossing polyline's conversion intersects itself, so it is tried again.
  const std::vector<MX_CURVE_t> curves = {
      NewLine(kOrigin, {0.1, 0, 0}),
      NewPolyline({kOrigin, {0.1, 0.1, 0}, {0.1, 0, 0}, {0, 0.1, 0}})};
  const std::vector<MX_INTERVAL_t> intervals = {{0, 1}, CurveInterval(curves[1])};
  const std::uint64_t before = Digest();
  // The first call is let through and the next one fails, so the failure lands on the second
  // attempt. The count of 1 below proves that this attempt was really made.
  Fail("MX_CURVE_make_bcurve_array", MX_ERROR_failed, {.after = 1});
  std::vector<MX_CURVE_t> results;
  std::vector<bool> exact;
  EXPECT_FALSE(SplineConvertCurves(curves, intervals, results, exact, 1e-6, true));
  EXPECT_EQ(ClearFailures(), 1);
  // The results keep one slot for each input, set to null, so a caller can still index them after
  // a failure.
  EXPECT_EQ(results, std::vector<MX_CURVE_t>(curves.size(), MX_ENTITY_null));
  // An unchanged digest means that the curves made by the successful first attempt are gone as
  // well.
  EXPECT_EQ(Digest(), before);
}

TEST_F(SplineConversion, JoinedAndLiftedBCurves) {
  const MX_CURVE_t first = NewLine(kOrigin, {1, 0, 0}), second = NewCircle(kOrigin, kUp, 0.1);
  // The pieces meet end to end: the line runs from the origin to (0.1, 0, 0), where the arc
  // begins, and the quarter turn ends at (0, 0.1, 0).
  const MX_CURVE_t joined = CreateJoinedBCurve({first, second}, {{0, 0.1}, {0, kPi / 2}});
  ASSERT_EQ(ClassOf(joined), MX_CLASS_bcurve);
  EXPECT_EQ(FormOf(joined).degree, 1);
  const MX_INTERVAL_t range = CurveInterval(joined);
  EXPECT_LT(Distance(CurvePoint(joined, range.low), kOrigin), 1e-12);
  EXPECT_LT(Distance(CurvePoint(joined, range.high), {0, 0.1, 0}), 1e-12);
  // The join has degree 1, so the arc becomes a straight piece through (0.05, 0.05, 0). The true
  // arc would pass through about (0.0707, 0.0707, 0) there.
  EXPECT_LT(DistanceTo(joined, {0.05, 0.05, 0}), 1e-12);  // the chord of the arc
  const int before = EntityCount(MX_CLASS_bcurve);
  // The interval from 0 to 0 has no length. One empty piece fails the whole join, and the entity
  // count shows that no partial B-curve stays behind.
  EXPECT_EQ(CreateJoinedBCurve({first, second}, {{0.1, 0.2}, {0, 0}}), 0);  // no second piece
  EXPECT_EQ(EntityCount(MX_CLASS_bcurve), before);

  // The start value of 1 shows that the call itself writes the null. For a curve already in 3D the
  // answer is true with no new curve, so callers must test the tag as well as the return value.
  MX_CURVE_t lifted = 1;
  EXPECT_TRUE(LiftBCurveTo3D(joined, lifted));
  EXPECT_EQ(lifted, 0);
  const MX_CURVE_t inPlane = CreateLinearBCurve2D(0, 0, 1, 2);
  ASSERT_TRUE(LiftBCurveTo3D(inPlane, lifted));
  EXPECT_LT(Distance(CurvePoint(lifted, 1), {1, 2, 0}), 1e-12);
}

TEST_F(SplineConversion, ConstraintsClampBoundDegreesAndRescaleWeights) {
  RepConstraintRecord constraints;
  // Null options stand for the defaults, while the conversion mode comes from the last argument.
  CopyRepConstraintOptions(constraints, nullptr, 1);
  EXPECT_EQ(constraints.tolerance, 1e-6);
  EXPECT_EQ(constraints.highestDegree, 32);
  EXPECT_EQ(constraints.lowestWeight, -1000.0);
  EXPECT_FALSE(constraints.degreeBounded);
  EXPECT_EQ(constraints.conversionMode, 1);

  MND_GEOM_rep_constraints_o_t options = MND_GEOM_rep_constraints_o_defaults;
  options.impose_clamping = options.degree_bounded = MX_LOGICAL_true;
  // Index 1 is the upper bound: 3 excludes the quintic below, and 5 later admits it.
  options.degree_bounds[1] = 3;
  CopyRepConstraintOptions(constraints, &options, 0);

  std::vector<MX_VECTOR_t> vertices;
  for (int i = 0; i < 8; ++i) vertices.push_back({0.01 * i, 0.01 * (i % 3), 0.002 * i * i});
  // Eight vertices at degree 5 need 8 + 5 + 1 = 14 knots. Both end knots occur six times, so the
  // curve is already clamped and only the degree bound is broken.
  const MX_CURVE_t quintic = NewBCurveOf(
      {.degree = 5, .vertices = vertices, .knots = {0, 0, 0, 0, 0, 0, 1, 2, 3, 3, 3, 3, 3, 3}});
  EXPECT_FALSE(IsWithinDegreeBounds(constraints, quintic));
  const MX_CURVE_t cubic = ApplyRepresentationConstraints(constraints, quintic);
  // Lowering the degree makes a new curve and leaves the old one alive, so the caller then has two
  // entities to look after.
  ASSERT_NE(cubic, quintic);
  EXPECT_TRUE(Exists(quintic));
  EXPECT_EQ(FormOf(cubic).degree, 3);
  EXPECT_TRUE(IsWithinDegreeBounds(constraints, cubic));
  EXPECT_LE(GreatestGap(cubic, quintic), 1e-6);
  options.degree_bounds[1] = 5;
  CopyRepConstraintOptions(constraints, &options, 0);
  // With the bound at 5 nothing has to change and the same tag comes back, so a returned tag is
  // not always a new entity.
  EXPECT_EQ(ApplyDegreeBounds(constraints, quintic), quintic);

  // Twelve single knots for eight cubic vertices leave both ends unclamped, as an end knot would
  // have to occur four times.
  const MX_CURVE_t unclamped = NewBCurveOf(
      {.degree = 3, .vertices = vertices, .knots = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}});
  bool clamped = true;
  ASSERT_OK(Common::IsBCurveClamped(unclamped, clamped));
  ASSERT_FALSE(clamped);
  // Clamping, unlike the change of degree, alters the curve in place: the tag is the same, yet the
  // second query finds it clamped. A caller that needs the unclamped form must copy it beforehand.
  EXPECT_EQ(ApplyRepresentationConstraints(constraints, unclamped), unclamped);
  ASSERT_OK(Common::IsBCurveClamped(unclamped, clamped));
  EXPECT_TRUE(clamped);

  // A quarter cylinder carries weights below 1; a polynomial surface has none to bound.
  options = MND_GEOM_rep_constraints_o_defaults;
  options.weights_bounded = MX_LOGICAL_true;
  options.weights_bounds[0] = 0.9;
  CopyRepConstraintOptions(constraints, &options, 0);
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kUp, 0.05);
  const MX_SURF_t rational = SurfAsSpline(cylinder, {0, 0, kPi / 2, 0.1});
  // Multiplying all weights by one factor leaves the shape as it was. A standard quadratic quarter
  // arc has weights 1, 0.707, 1, which a factor of 1.414 turns into 1.414, 1, 1.414, all above
  // 0.9.
  const MX_SURF_t rescaled = ApplyRepresentationConstraints(constraints, rational);
  ASSERT_NE(rescaled, rational);
  bool within = false;
  ASSERT_OK(Common::AreBSurfWeightsWithin(rescaled, {0.9, 1000.0}, within));
  EXPECT_TRUE(within);
  EXPECT_LE(GreatestGap(rescaled, cylinder), 1e-8);
  const MX_SURF_t polynomial = AsSpline(cylinder, SplineKind::kPolynomial);
  EXPECT_EQ(ApplyRepresentationConstraints(constraints, polynomial), polynomial);
}

// The box lists low u, low v, high u, high v: the cylinder's runs from 0 to 2 * kPi in u and from
// -0.02 to 0.05 in v.
struct SurfCase {
  std::string name;
  MX_SURF_t surf;
  MX_UVBOX_t box;
};

// The sphere's box stops at 1.2 either way in v, short of the poles at about 1.571, where the
// surface is degenerate. As with the curves, each call builds new entities.
std::vector<SurfCase> AnalyticSurfaces() {
  return {{"plane", NewPlane({0.1, 0, 0}, kTilted), {-0.05, -0.05, 0.05, 0.05}},
          {"cylinder", NewCylinder(kOrigin, kTilted, 0.03), {0, -0.02, 2 * kPi, 0.05}},
          {"cone", NewCone(kOrigin, kUp, 0.03, 0.3), {0.5, 0, 3.0, 0.05}},
          {"sphere", NewSphere({0, 0.1, 0}, 0.04), {0, -1.2, 2 * kPi, 1.2}},
          {"torus", NewTorus(kOrigin, kTilted, 0.05, 0.01), {0, 0, 2 * kPi, 2 * kPi}},
          {"offset", NewOffset(NewCylinder(kOrigin, kUp, 0.03), 0.005), {0, 0, kPi, 0.05}}};
}

TEST_F(SplineConversion, EachAnalyticSurfaceMeetsItsConstraintsAndTolerance) {
  for (const auto& [name, surf, box] : AnalyticSurfaces()) {
    SCOPED_TRACE(name);
    MX_SURF_t spline = 0;
    ASSERT_TRUE(SplineConvertSurfaceGeometry(surf, box, true, true, 1e-5, spline));
    const Form form = FormOf(spline);
    EXPECT_EQ(form.degree, 3);
    EXPECT_EQ(form.vDegree, 3);
    EXPECT_FALSE(form.rational);
    EXPECT_LE(GreatestGap(spline, surf), 1e-5);

    // No degree or weight limits are set here, so the two modes are compared on tolerance and
    // extent alone.
    for (const int mode : {0, kAlternateTokensConversionMode}) {
      RepConstraintRecord constraints;
      CopyRepConstraintOptions(constraints, nullptr, mode);
      MX_SURF_t boxed = 0;
      ASSERT_TRUE(SplineConvertSurfaceGeometryInBox(surf, box, 1e-5, constraints, boxed));
      EXPECT_LE(GreatestGap(boxed, surf), 1e-5);
      const MX_UVBOX_t made = SurfBox(boxed);
      // The gap alone would not show a surface that ends in the wrong place, so the high corners
      // are compared too, as points because the two parameter ranges may differ.
      EXPECT_LT(
          Distance(SurfPoint(boxed, {made.umax, made.vmax}), SurfPoint(surf, {box.umax, box.vmax})),
          1e-5);
    }
  }
}

TEST_F(SplineConversion, AnOffsetThatFoldsOverIsNotConverted) {
  const MX_SURF_t bump = SurfOf(Faces(SplineSheet(0.1, 0.03))[0]);
  const RepConstraintRecord constraints;
  for (const double distance : {0.05, -0.05}) {
    SCOPED_TRACE(distance);
    const MX_SURF_t offset = NewOffset(bump, distance);
    // This guards the premise: the test means something only if the offset really has faults at
    // this distance.
    ASSERT_GT(CountGeomFaults(offset), 0);
    const int before = EntityCount(MX_CLASS_bsurf);
    // Starting from 1 shows that a failure resets the result to null. The count of B-surfaces then
    // shows that no half-made spline is left.
    MX_SURF_t spline = 1;
    EXPECT_FALSE(
        SplineConvertSurfaceGeometryInBox(offset, SurfBox(offset), 1e-5, constraints, spline));
    EXPECT_EQ(spline, 0);
    EXPECT_EQ(EntityCount(MX_CLASS_bsurf), before);
  }
  // The same bump offset by only 0.002 does convert, so the refusal above comes from the folding
  // and not from offsets as such.
  const MX_SURF_t mild = NewOffset(bump, 0.002);
  MX_SURF_t spline = 0;
  ASSERT_TRUE(SplineConvertSurfaceGeometryInBox(mild, SurfBox(mild), 1e-5, constraints, spline));
  EXPECT_LE(GreatestGap(spline, mild), 1e-5);
}

TEST_F(SplineConversion, BatchesKeepTheOrderOfTheirSurfaces) {
  std::vector<int> surfs;
  std::vector<MX_UVBOX_t> boxes;
  std::vector<RepConstraintRecord> constraints;
  int mode = 0;
  for (const auto& [name, surf, box] : AnalyticSurfaces()) {
    surfs.push_back(surf);
    boxes.push_back(box);
    // The modes cycle through 0, 1, 2, so surfaces of one mode are not neighbours in the list:
    // plane and sphere share mode 0, cone and offset mode 2. Results gathered by mode must still
    // return to their input positions.
    constraints.push_back({.conversionMode = mode++ % 3});
  }
  surfs.push_back(SurfAsSpline(NewCylinder(kOrigin, kUp, 0.02), {0, 0, 1, 0.1}));
  boxes.push_back({0, 0, 1, 0.1});
  constraints.push_back({.conversionMode = kAlternateTokensConversionMode});
  // This replaces the cylinder's mode. Its slot stays 0 although the batch as a whole succeeds, so
  // callers have to check each result.
  constraints[1].conversionMode = 7;  // of no group

  std::vector<int> results;
  ASSERT_TRUE(SplineConvertBodySurfaces(surfs, boxes, 1e-5, constraints, results));
  ASSERT_EQ(results.size(), surfs.size());
  for (std::size_t i = 0; i < surfs.size(); ++i) {
    SCOPED_TRACE(i);
    if (i == 1) {
      EXPECT_EQ(results[i], 0);
      continue;
    }
    ASSERT_EQ(ClassOf(results[i]), MX_CLASS_bsurf);
    EXPECT_LE(GreatestGap(results[i], surfs[i]), 1e-5);
  }
}

TEST_F(SplineConversion, SurfaceUtilities) {
  const MX_SURF_t plane = NewPlane(kOrigin, kTilted);
  MX_SURF_t fixed = 1;
  bool usable = false;
  // A plane needs no repair: usable is true and fixed becomes null, which means that the given
  // surface is to be kept.
  ASSERT_TRUE(FixSurfSelfIntersections(plane, fixed, 1e-6, usable));
  EXPECT_TRUE(usable);
  EXPECT_EQ(fixed, 0);

  MX_SURF_t copy = 0;
  for (const auto& [name, surf, box] : AnalyticSurfaces()) {
    SCOPED_TRACE(name);
    // The cone is the one kind in the list that is refused; the others give a new tag with equal
    // data.
    if (name == "cone") {
      EXPECT_FALSE(RecreateSurface(surf, copy));
      continue;
    }
    ASSERT_TRUE(RecreateSurface(surf, copy));
    EXPECT_NE(copy, surf);
    EXPECT_TRUE(SurfsHaveSameData(copy, surf));
  }

  const MX_SURF_t patch = NewBSurface({{{0, 0, 0}, {0, 0.1, 0}}, {{0.1, 0, 0}, {0.1, 0.1, 0.01}}});
  // The patch is extended in place, so its box is read again from the same tag.
  ASSERT_TRUE(ExtendSurfaceSides(patch));
  const MX_UVBOX_t extended = SurfBox(patch);
  EXPECT_NEAR(extended.umax - extended.umin, 1.2, 1e-9);
  const auto before = Digest();
  Fail("MX_SURF_extend", MX_ERROR_failed);
  EXPECT_FALSE(ExtendSurfaceSides(patch));
  EXPECT_EQ(Digest(), before);
  const MX_SURF_t sphere = NewSphere(kOrigin, 0.1);
  const MX_UVBOX_t whole = SurfBox(sphere);
  ASSERT_TRUE(ExtendSurfaceSides(sphere));  // which has no open side
  EXPECT_EQ(SurfBox(sphere).vmax, whole.vmax);
}

}  // namespace
}  // namespace mendrix
