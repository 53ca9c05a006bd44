/*
 * Checks operations on splines, conversion to B-form, fitting of functions and extension, in each
 * case against the geometry that the operation started from. Where the result must keep its
 * parameters, points of equal parameter are compared; where it may run at another speed, the
 * closest point on the original is taken instead. The curves and surfaces come from the samples,
 * whose fixed seeds make each run the same.
 */
#include <gtest/gtest.h>

#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/defects/data_faults.h"
#include "geometry/derived_curves.h"
#include "geometry/extension.h"
#include "geometry/function_fit.h"
#include "geometry/sampling.h"
#include "geometry/spline_algebra.h"
#include "standin/geometry/samples.h"

namespace standin {
namespace {

using samples::Random;

// The greatest distance between points of equal parameter.
double Gap(const Curve& first, const Curve& second, Interval interval) {
  double gap = 0;
  for (double t : EvenParams(interval, 499)) {
    const double distance = Distance(first.Point(t), second.Point(t));
    // A distance that is not a number would be lost in std::max, which would hand back the old
    // gap; as infinity it stays to the end and fails every bound.
    gap = std::isfinite(distance) ? std::max(gap, distance) : kInfinity;
  }
  return gap;
}

TEST(SplineAlgebra, ChangesOfRepresentationKeepTheCurve) {
  Random random(6);
  // As 7 and 4 have no common factor, 28 rounds pair each degree from 1 to 7 once with each mix of
  // rational or not and clamped or not.
  for (int round = 0; round < 28; ++round) {
    SCOPED_TRACE(round);
    const BCurvePtr curve = random.Curve(1 + round % 7, round % 2, round % 4 < 2);
    const Spline& spline = curve->form.spline;
    const Interval range = curve->Range(), part{range.At(0.21), range.At(0.77)};
    const auto gap = [&](Spline changed) {
      // The comparison covers the range of the changed spline, so a segment is measured only over
      // its own part.
      const Interval interval = changed.basis.Range();
      return Gap(*MakeBCurve(std::move(changed), curve->form.rational), *curve, interval);
    };
    // A knot next to an old one is the hard case for stability.
    const double nearKnot = spline.basis.Breaks()[2] + 1e-11;
    const Spline refined = WithKnots(spline, {part.low, nearKnot});
    EXPECT_LT(gap(refined), 1e-14);
    EXPECT_LT(gap(Segment(spline, part)), 1e-14);
    EXPECT_LT(gap(AsBezierChain(spline)), 1e-14);
    EXPECT_LT(gap(WithDegree(refined, spline.basis.degree + 3)), 1e-14);
    // The two halves meet at the same parameter, so the joined curve must agree with the old one
    // without any shift.
    EXPECT_LT(gap(Concatenated(Segment(spline, {range.low, part.low}),
                               Segment(spline, {part.low, range.high}))),
              1e-14);

    // The knot at part.low was only just inserted, so it can go again without changing the curve.
    // A knot that the random curve was built with cannot, and the removal must then give nothing.
    const std::optional<Spline> restored = WithoutKnot(refined, part.low, 1e-13);
    ASSERT_TRUE(restored);
    EXPECT_LT(gap(*restored), 1e-13);
    EXPECT_FALSE(WithoutKnot(spline, spline.basis.Breaks()[2], 1e-9));

    // The other spline has its own degree and knots. Both must end on one basis, and the first
    // must still give the old curve at equal parameters.
    Spline pair[] = {spline, random.Curve(2, curve->form.rational)->form.spline};
    MakeCompatible(pair);
    EXPECT_EQ(pair[0].basis, pair[1].basis);
    EXPECT_LT(gap(pair[0]), 1e-14);
  }
}

TEST(SplineAlgebra, PeriodicCurvesAreCutAcrossTheSeamAndUnclamped) {
  const BCurvePtr curve = samples::PeriodicCurve();
  // The period is 4 with a seam at 1 and 5: the first interval crosses the seam at 5, the second
  // is a whole period that starts off the seam, and the third is the next turn from seam to seam.
  for (Interval interval : {Interval{4.2, 6.9}, Interval{-2.3, 1.7}, Interval{5, 9}}) {
    const BCurvePtr segment = Segment(*curve, interval);
    EXPECT_EQ(segment->Range(), interval);
    EXPECT_LT(Gap(*segment, *curve, interval), 1e-14);
    // A clamped cubic with single inner knots has two vertices more than breaks, its ends
    // included: from 4.2 to 6.9 the inner knots are 5, 5.5 and 6.5, which makes 5 breaks and 7
    // vertices.
    EXPECT_EQ(segment->form.VertexCount(), 2 + std::ssize(segment->Breaks(interval)));
  }
  const Spline again = Unclamped(Clamped(curve->form.spline), 1e-13);
  ASSERT_EQ(again.basis, curve->form.spline.basis);
  EXPECT_LT(CoefficientDistance(again, curve->form.spline, 3), 1e-14);
}

TEST(BForm, CurvesOfEveryClassConvertWithinTolerance) {
  for (const auto& [name, curve, interval] : samples::Curves()) {
    SCOPED_TRACE(name);
    const CurveBForm plain = ToBForm(*curve, interval);
    EXPECT_EQ(plain.exact, name != "SP-curve");
    EXPECT_EQ(plain.curve->Range(), interval);
    for (double t : EvenParams(interval, 37)) {
      // Points are matched by distance and not by parameter, since a rational circle does not run
      // at the speed of the angle.
      EXPECT_LE(ClosestPoint(*curve, plain.curve->Point(t)).distance, plain.exact ? 1e-13 : 1e-9);
    }

    // A polynomial cubic cannot be a circle, and a C2 curve must round off the corners of the
    // polyline, so here the conversion has to approximate within the tolerance.
    const CurveBForm smooth = ToBForm(*curve, interval,
                                      {.tolerance = 1e-6,
                                       .polynomial = true,
                                       .sameParameter = true,
                                       .continuity = Continuity::kC2,
                                       .degree = 3});
    EXPECT_LE(smooth.deviation, 1e-6);
    EXPECT_LE(Gap(*smooth.curve, *curve, interval), 1e-6);
    EXPECT_EQ(smooth.curve->form.Degree(), 3);
    EXPECT_FALSE(smooth.curve->form.rational);
    EXPECT_TRUE(FindDiscontinuities(*smooth.curve, interval, Continuity::kC2).empty());
  }
}

TEST(BForm, SurfacesOfEveryClassConvertWithinTolerance) {
  Random random(7);
  for (const auto& [name, surface, box] : samples::Surfaces()) {
    SCOPED_TRACE(name);
    const SurfaceBForm plain = ToBForm(*surface, box, {.tolerance = 1e-8});
    const SurfaceBForm fitted =
        ToBForm(*surface, box, {.tolerance = 1e-5, .polynomial = true, .sameParameter = true});
    // The names are compared whole, so "offset sphere" still counts among the exact ones.
    EXPECT_EQ(plain.exact, name != "offset" && name != "blend");
    EXPECT_LE(plain.deviation, 1e-8);
    EXPECT_LE(fitted.deviation, 1e-5);
    for (const BSurfacePtr& result : {plain.surface, fitted.surface}) {
      EXPECT_EQ(result->Range(), box);
      for (ParamDir dir : kParamDirs) {
        EXPECT_EQ(result->Param(dir).periodic, surface->Param(dir).periodic);
        EXPECT_EQ(result->Param(dir).IsCollapsedAt(box[dir].low),
                  surface->Param(dir).IsCollapsedAt(box[dir].low));
      }
    }
    for (int sample = 0; sample < 100; ++sample) {
      const Uv uv = random.Inside(box);
      const SurfacePoint foot = ClosestPoint(*surface, plain.surface->Point(uv));
      ASSERT_LE(foot.distance, plain.exact ? 1e-12 : 1e-8);
      // A cosine above 0.999 allows about 2.5 degrees between the normals, and it also fails a
      // surface whose normal points to the other side.
      ASSERT_GT(Dot(surface->Normal(foot.uv), plain.surface->Normal(uv)), 0.999);
      ASSERT_LE(Distance(fitted.surface->Point(uv), surface->Point(uv)), 1e-5);
    }
  }
}

TEST(FunctionFit, ReportsWhatItCouldNotDo) {
  const auto jump = [](double t) { return Vec3{t, t < 0.3 ? 0 : 1e-3, 0}; };
  // A continuous curve misses one side of a jump of 1e-3 by at least 5e-4, so an honest error is
  // above 1e-4.
  EXPECT_GT(FitCurve(jump, {{0, 1}}, 1e-6).error, 1e-4);
  const auto pole = [](double t) { return Vec3{t, 1 / (t - 0.5), 0}; };
  EXPECT_EQ(FitCurve(pole, {{0, 1}}, 1e-6).error, kInfinity);

  // Over a short range the refinement at a jump that it cannot mend stops before its knots come
  // so close that the spline would count as faulty.
  const auto step = [](double t) { return Vec3{t, t > 0 ? 0 : 1e-3, 0}; };
  // Only t = 0 itself lies on the other side of this jump, at the very end of the range.
  const CurveFit stepFit = FitCurve(step, {{0, 1e-3}}, 1e-6);
  EXPECT_GT(stepFit.error, 1e-6);
  EXPECT_TRUE(FindCloseKnots(*stepFit.curve).empty());

  const auto bent = [](double t) { return Vec3{t, std::abs(t - 0.3), 0}; };
  const CurveFit fit = FitCurve(bent, {.breaks = {0, 1}, .corners = {0.3}}, 1e-12);
  EXPECT_LE(fit.error, 1e-12);
  // Two cubic pieces that share the vertex at the corner have 4 + 4 - 1 = 7; further cuts would
  // show as more.
  EXPECT_EQ(fit.curve->form.VertexCount(), 7);
}

TEST(Extension, KeepsTheOldPartAndJoinsItSmoothly) {
  const BCurvePtr curve = Random(8).Curve(4, false, false);
  const Interval old = curve->Range();
  for (double reach : {0.05, 3.0}) {
    const BCurvePtr smooth = Extended(*curve, old.Grown(reach), ExtensionShape::kSmooth);
    const BCurvePtr linear = Extended(*curve, old.Grown(reach), ExtensionShape::kLinear);
    EXPECT_LT(std::max(Gap(*smooth, *curve, old), Gap(*linear, *curve, old)), 1e-13);
    for (double end : {old.low, old.high}) {
      // The curve has to pass its old end with two continuous derivatives, whether the extension
      // is short or far longer than a knot span.
      EXPECT_TRUE(IsContinuousAt(*smooth, end, Continuity::kC2));
      const double step = end == old.low ? -reach : reach;
      // The linear extension must follow the end's tangent at the curve's own speed, so the point
      // a step beyond is the end point plus that step times the first derivative.
      EXPECT_LT(
          Distance(linear->Point(end + step), curve->Point(end) + step * curve->Eval(end, 1).d1),
          1e-13);
    }
  }
}

}  // namespace
}  // namespace standin
