// The wrappers of curves and surfaces that have rules of their own.
#include <array>
#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include <vormel/attach.h>

#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/polyline.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/closest_point.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/edits.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/intersection.h"
#include "kernel/surf/isoparams.h"
#include "kernel/surf/sheets.h"
#include "kernel/throwing/geometry.h"
#include "kernel/values/vector.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using GeometryWrappers = OperationTest;

constexpr double kPi = std::numbers::pi;
constexpr MX_VECTOR_t kOrigin{}, kX{1, 0, 0}, kY{0, 1, 0}, kZ{0, 0, 1};
constexpr MX_PLACEMENT_t kUpright{kOrigin, kZ, kX};

TEST_F(GeometryWrappers, FindsTheOtherHalvesOfConesAndTori) {
  // With radius 2 and a half angle of 45 degrees the apex lies 2 below the origin, at z = -2. The
  // point expected on the other half is 1 further down, at z = -3, where the radius is 1.
  const MX_CONE_form_t cone{kUpright, 2.0, kPi / 4};
  MX_SURF_t other = 0;
  ASSERT_OK(Common::ReverseConeAtApex(0, other, &cone));
  EXPECT_LT(Distance(MXCall::SurfEval(other, {0, 1}), {1, 0, -3}), 1e-12);
  // So slender that its apex lies about 1e12 away, which counts as having none.
  const MX_CONE_form_t slender{kUpright, 1.0, 1e-12};
  EXPECT_EQ(Common::ReverseConeAtApex(0, other, &slender), MX_ERROR_no_solution);

  // With radii 10 and 2 the tube stays clear of the axis, so there is no other half to change to.
  EXPECT_EQ(Common::ReplaceTorus(NewTorus(kOrigin, kZ, 10, 2), other), MX_ERROR_unsuitable_entity);
  // The minor radius 5 exceeds the major 3, so the torus meets its axis, at z = 4 and -4, since 5
  // squared less 3 squared is 16.
  ASSERT_OK(Common::ReplaceTorus(NewTorus(kOrigin, kZ, 3, 5), other));
  int count = 0;
  std::array<MX_VECTOR_t, 2> poles{};
  std::array<MX_UV_t, 2> uvs{};
  ASSERT_OK(Common::FindTorusSingularPoints(other, count, &poles, &uvs));
  EXPECT_EQ(count, 2);
  EXPECT_LT(Distance(poles[1], 4 * kZ), 1e-12);
  EXPECT_LT(Distance(MXCall::SurfEval(other, uvs[0]), poles[0]), 1e-12);
}

TEST_F(GeometryWrappers, RescalesWeightsOnlyIfTheyFit) {
  MX_CURVE_t arc = 0, scaled = 0;
  ASSERT_OK(Common::MakeBCurveFromCurve(NewCircle(kOrigin, kZ, 1), {0, kPi}, arc));
  // The arc itself comes back, not a copy, so a caller that deletes its input must first compare
  // the tags.
  ASSERT_OK(Common::RescaleBCurveWeights(arc, {0.1, 0.2}, scaled));
  EXPECT_EQ(scaled, arc);
  // One factor for all weights keeps their ratios, and this range allows a ratio of only 1.005.
  // The weights of an arc differ by more, so there is no curve, though the code is good.
  ASSERT_OK(Common::RescaleBCurveWeights(arc, {2, 2.01}, scaled));
  EXPECT_EQ(scaled, 0);
  ASSERT_OK(Common::RescaleBCurveWeights(arc, {2, 10}, scaled));
  Common::ScopedBCurveForm form;
  ASSERT_OK(Common::AskBCurve(scaled, form));
  // The weight is the last coordinate of a vertex, so this index is the weight of the first one.
  EXPECT_GE(form.vertices[form.dimension - 1], 2.0);
  // Scaling all weights alike leaves the curve where it was, parameters included.
  EXPECT_LT(Distance(MXCall::CurveEval(scaled, 1), MXCall::CurveEval(arc, 1)), 1e-12);
}

TEST_F(GeometryWrappers, SnapsAndJoinsParameterLines) {
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kZ, 1);
  // Lines that nearly make one whole turn, 0.02 short or 0.02 over and in either direction, are
  // snapped to close exactly. At 0.8 of a turn the gap is real and stays.
  for (const auto& [turns, closes] : {std::pair(0.98, true), {-1.02, true}, {0.8, false}}) {
    std::vector<MX_CURVE_t> made;
    ASSERT_OK(Common::CreateBCurveOnSurf(cylinder, {0, 0}, {turns * 2 * kPi, 0}, made, true));
    EXPECT_EQ(Distance(MXCall::CurveEval(made.at(0), 0), MXCall::CurveEval(made[0], 1)) < 1e-12,
              closes)
        << turns;
  }

  const std::array pieces{NewSpCurve(cylinder, {{0, 0}, {1, 0}}),
                          NewSpCurve(cylinder, {{1, 0}, {1, 1}})};
  const int bcurves = EntityCount(MX_CLASS_bcurve);
  MX_CURVE_t joined = 0;
  // In this order the first piece ends at (1, 1) and the next starts at (0, 0). The pieces are not
  // sorted, so the caller has to pass them head to tail.
  EXPECT_EQ(Common::JoinSPCurves(std::array{pieces[1], pieces[0]}, joined),
            MX_ERROR_unsuitable_entity);
  ASSERT_OK(Common::JoinSPCurves(pieces, joined));
  // Only the curve under the joined result is added; helpers made on the way are gone.
  EXPECT_EQ(EntityCount(MX_CLASS_bcurve), bcurves + 1);
  double length = 0;
  ASSERT_OK(Curve::FindLength(joined, MXCall::CurveAskInterval(joined), length));
  // One radian round a cylinder of radius 1, then 1 along it.
  EXPECT_NEAR(length, 2.0, 1e-8);
}

TEST_F(GeometryWrappers, CutsPolylinesEitherWayRound) {
  MX_PLINE_t open = 0, closed = 0, part = 0;
  ASSERT_OK(Common::CreatePline({kOrigin, kX, kY, kZ}, open));
  ASSERT_OK(Common::CreatePline({kOrigin, kX, kY, kZ, kOrigin}, closed));
  // Going forward from the last point of an open polyline would mean stepping past its end.
  EXPECT_EQ(Common::SubPline(open, kZ, kX, true, part), MX_ERROR_unsuitable_entity);
  // From kZ to kX the closed polyline runs through the origin going forward and through kY going
  // back. The open one can only go back.
  for (const auto& [polyline, forward, via] :
       {std::tuple(closed, true, kOrigin), {closed, false, kY}, {open, false, kY}}) {
    ASSERT_OK(Common::SubPline(polyline, kZ, kX, forward, part));
    std::vector<MX_VECTOR_t> positions;
    ASSERT_OK(Common::AskPlinePositions(part, positions));
    ASSERT_EQ(positions.size(), 3u);
    // The points are passed through unchanged, so the distances have to be exactly zero.
    EXPECT_EQ(Distance(positions[0], kZ) + Distance(positions[1], via), 0.0);
  }
}

TEST_F(GeometryWrappers, MeasuresUnboundedCurvesFromRelease32) {
  const MX_CURVE_t line = NewLine(kOrigin, kX);
  double length = 0;
  ASSERT_OK(Curve::FindLength(line, MXCall::CurveAskInterval(line), length));
  // An unbounded line gets a finite length under the current behaviour, whereas the older one set
  // below refuses the same call.
  EXPECT_EQ(length, 1e4);
  UseBehaviour(320100);
  EXPECT_EQ(Curve::FindLength(line, MXCall::CurveAskInterval(line), length),
            MX_ERROR_parameter_out_of_range);
}

TEST_F(GeometryWrappers, RangesWithinIntervalsAndLeavesNothingBehind) {
  const MX_CURVE_t xAxis = NewLine(kOrigin, kX);
  const MX_CURVE_t above = NewLine(kZ, kZ + kY);
  double param = 0;
  MX_VECTOR_t closest{};
  // On the whole line the closest point would be at 5, so the upper end of the interval is the
  // answer.
  ASSERT_OK(Curve::RangeToPosition(xAxis, {1, 2}, {5, 1, 0}, param, closest));
  EXPECT_NEAR(param, 2.0, 1e-12);
  MX_RANGE_pair_record_t nearest{};
  // The first interval is given from high to low and has to work all the same. The closest points
  // are (2, 0, 0) and (0, -2, 1), at a distance of sqrt(4 + 4 + 1) = 3.
  MXCall::CurveRangeOnIntervals(xAxis, {3, 2}, above, {-4, -2}, nearest);
  EXPECT_NEAR(nearest.distance, 3.0, 1e-12);
  EXPECT_NEAR(nearest.ends[1].parameters[0], -2.0, 1e-12);
  EXPECT_EQ(EntityCount(MX_CLASS_point), 0);
  EXPECT_EQ(EntityCount(MX_CLASS_line), 2);
  // An interval without length is refused by an exception, and the count after it shows that no
  // copy was left.
  EXPECT_THROW(MXCall::CurveMakeTrimmedCopy(xAxis, {1, 1}), mnd_unexpected);
  EXPECT_EQ(EntityCount(MX_CLASS_line), 2);
}

TEST_F(GeometryWrappers, MeasuresAcrossAWireBodyThatGoesEvenWhenItsDeletionFails) {
  const MX_CURVE_t xAxis = NewLine(kOrigin, kX);
  const auto before = Digest();
  MX_RANGE_record_t nearest{};
  ASSERT_OK(Curve::MakeWireBodyClosest(xAxis, {1, 2}, {5, 1, 0}, nearest));
  EXPECT_NEAR(nearest.end.parameters[0], 2.0, 1e-12);
  // From (2, 0, 0) to (5, 1, 0), that is sqrt(9 + 1).
  EXPECT_NEAR(nearest.distance, std::sqrt(10.0), 1e-12);
  EXPECT_EQ(Digest(), before);

  // Here the refused deletion is reported to the caller, but the digest must still match: the wire
  // body may not outlive the call.
  Fail("MX_ENTITY_delete", MX_ERROR_failed);
  EXPECT_EQ(Curve::MakeWireBodyClosest(xAxis, {1, 2}, {5, 1, 0}, nearest), MX_ERROR_failed);
  EXPECT_EQ(Digest(), before);
}

TEST_F(GeometryWrappers, ThinsTheKnotsOfARadiusSearchFromRelease37) {
  std::vector<MX_VECTOR_t> parabola;
  // The poles lie on y = x * x from x = -1.01 to 1.01.
  for (int step = -101; step <= 101; ++step)
    parabola.push_back({0.01 * step, 1e-4 * step * step, 0});
  const MX_CURVE_t curve = NewBCurve(parabola);
  double param = 0;
  // The curvature of y = x * x is greatest at its vertex, where it is 2, so the radius there is
  // 0.5. By symmetry the vertex sits at the middle parameter.
  EXPECT_NEAR(MXCall::BCurveFindMinRadius(curve, {0.1, 0.9}, &param), 0.5, 1e-6);
  EXPECT_NEAR(param, 0.5, 1e-3);
  EXPECT_EQ(CallCount("MX_CURVE_find_min_radius"), 80);
  // Under this earlier behaviour the same search takes 160 calls instead of 80. The count runs on,
  // so the two are added.
  UseBehaviour(370006);
  MXCall::BCurveFindMinRadius(curve, {0.1, 0.9});
  EXPECT_EQ(CallCount("MX_CURVE_find_min_radius"), 80 + 160);
  // The interval lies outside the curve, and the huge value stands for no radius found.
  EXPECT_EQ(MXCall::BCurveFindMinRadius(curve, {2, 3}), kHugeValue);
}

TEST_F(GeometryWrappers, ARadiusSearchKeepsTheBestSoFarWhenASpanFails) {
  std::vector<MX_VECTOR_t> parabola;
  for (int step = -101; step <= 101; ++step)
    parabola.push_back({0.01 * step, 1e-4 * step * step, 0});
  const MX_CURVE_t curve = NewBCurve(parabola);
  // Lets 79 searches through and fails the 80th, which is the last one for this curve and
  // interval. The vertex was passed long before, so its radius has been found.
  Fail("MX_CURVE_find_min_radius", MX_ERROR_failed, {.after = 79});
  EXPECT_NEAR(MXCall::BCurveFindMinRadius(curve, {0.1, 0.9}), 0.5, 1e-6);
  // Now the very first search fails. Later ones would have found 0.5, so the huge value shows that
  // the search stops at a failure and does not skip the span.
  Fail("MX_CURVE_find_min_radius", MX_ERROR_failed);
  EXPECT_EQ(MXCall::BCurveFindMinRadius(curve, {0.1, 0.9}), kHugeValue);
}

TEST_F(GeometryWrappers, AnalyticDerivativeScalesMatchAFineGrid) {
  const MX_SPHERE_form_t sphere{kUpright, 2.0};
  const MX_CONE_form_t cone{kUpright, 1.0, 0.5};
  // For these tori the u derivative has length 3 + cos v, which is 2 at pi and 4 at 2 pi. The v
  // ranges hold the first of these, the second and then both, so the extremes lie inside the box,
  // where looking at its corners alone would miss them.
  const std::pair<MX_SURF_t, MX_UVBOX_t> cases[] = {
      {Get(MX_SPHERE_create, &sphere), {0, -0.5, 1, kPi / 2}},
      {Get(MX_CONE_create, &cone), {0, -1, 1, 2}},
      {NewTorus(kOrigin, kZ, 3, 1), {0, 2, 1, 4}},
      {NewTorus(kOrigin, kZ, 3, 1), {0, 5, 1, 7}},
      {NewTorus(kOrigin, kZ, 3, 1), {0, 1, 1, 6.5}}};
  for (const auto& [surf, box] : cases) {
    MX_INTERVAL_t u{}, v{}, sampledU{}, sampledV{};
    ASSERT_OK(Surf::AskDerivativeScales(surf, box, u, v));
    // With 500 steps over at most 5.5 radians a sample comes within 0.0055 of an extreme. The
    // cosine is then off by about 1.5e-5, well within the 1e-4 allowed.
    ASSERT_OK(Surf::EvalDerivativeScales(surf, 1, 500, box, sampledU, sampledV));
    EXPECT_NEAR(u.low, sampledU.low, 1e-4);
    EXPECT_NEAR(u.high, sampledU.high, 1e-4);
    EXPECT_NEAR(v.high, sampledV.high, 1e-4);
  }
}

TEST_F(GeometryWrappers, WorksAcrossSeams) {
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 3, 1);
  std::vector<MX_UV_t> uvs;
  ASSERT_OK(Surf::ParameterisePositions(torus, {{4, -0.1, 0.1}, {4, 0.1, 0.1}}, uvs, true));
  // The points lie about 0.025 radians on either side of the seam. Taken one by one, their u
  // values would differ by almost a whole turn.
  EXPECT_NEAR(uvs.at(1).u - uvs[0].u, 0.05, 1e-3);

  MX_SURF_t moved = 0;
  // The flag chooses u when true and v when false, and this torus takes a new seam only in u.
  EXPECT_EQ(Surf::MoveSeam(torus, MX_CLASS_torus, false, 1, moved),
            MX_ERROR_parameter_out_of_range);
  ASSERT_OK(Surf::MoveSeam(torus, MX_CLASS_torus, true, 1, moved));
  // The new surface starts in u where the old one had 1, and v is unchanged.
  EXPECT_LT(Distance(MXCall::SurfEval(moved, {0, 0}), MXCall::SurfEval(torus, {1, 0})), 1e-12);

  MX_CURVE_t uSeam = 0, vSeam = 0;
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  // One of the two seam curves cannot be made, so the other must not be left behind either.
  Fail("MX_SURF_make_curve_v_isoparam", MX_ERROR_failed);
  EXPECT_EQ(Surf::MakeSeamIsoparams(torus, plane, uSeam, vSeam), MX_ERROR_failed);
  EXPECT_EQ(EntityCount(MX_CLASS_circle), 0);
  ASSERT_OK(Surf::MakeSeamIsoparams(torus, plane, uSeam, vSeam));
  EXPECT_EQ(EntityCount(MX_CLASS_circle), 2);
  // This torus meets its axis, and its low v side shrinks to a point. That is no error, but the
  // tag, which held a curve until now, has to be cleared.
  ASSERT_OK(Surf::MakeBoundIsoparam(NewTorus(kOrigin, kZ, 3, 5), Surf::Side::kVLow, vSeam));
  EXPECT_EQ(vSeam, 0);
}

TEST_F(GeometryWrappers, LeavesNoCurvesWhereAProjectionSplits) {
  const MX_SURF_t cylinder = NewSeamedCylinder(0.02);
  // A circle round it across its seam, which splits its projection in two.
  const MX_CIRCLE_form_t round{{kOrigin, kZ, kX}, 0.02};
  const MX_CURVE_t circle = Get(MX_CIRCLE_create, &round);
  const MX_INTERVAL_t overSeam{-1, 2};

  std::vector<MX_SPCURVE_t> pieces;
  ASSERT_OK(Curve::MakeSPCurvesTolerant(circle, overSeam, cylinder, 1e-6, pieces));
  EXPECT_EQ(pieces.size(), 2u);
  // Taken with the two pieces still there, so the calls below are measured by what they add.
  const int spcurves = EntityCount(MX_CLASS_spcurve);

  MX_CURVE_t made = 0;
  EXPECT_EQ(Curve::ProjectChecked(circle, overSeam, cylinder, false, made), MX_ERROR_not_one_curve);
  EXPECT_EQ(made, 0);
  const MX_CURVE_project_o_t options{.o_t_version = 6,
                                     .reach = MX_PROJECT_reach_unlimited,
                                     .action = MX_PROJECT_action_make_curves};
  // The plain projection reports success even here, so a caller has to look at the tag.
  // ProjectChecked turns the same result into an error.
  ASSERT_OK(Curve::Project(circle, overSeam, cylinder, options, made));
  EXPECT_EQ(made, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_spcurve), spcurves);

  MX_SPCURVE_t spcurve = 0;
  EXPECT_EQ(Curve::MakeSPCurvesOnSurf(circle, 1e-6, cylinder, spcurve, &overSeam),
            MX_ERROR_unsuitable_entity);
  EXPECT_EQ(Curve::MakeSPCurves(circle, overSeam, cylinder, true, 1e-6, spcurve), kGoalNotReached);
  EXPECT_EQ(spcurve, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_spcurve), spcurves);

  // Starts after parameter 0, so the projection stays in one piece.
  const MX_INTERVAL_t besideSeam{0.2, 1.2};
  ASSERT_OK(Curve::ProjectChecked(circle, besideSeam, cylinder, false, made));
  ASSERT_OK(Curve::MakeSPCurves2(circle, besideSeam, cylinder, false, 1e-6, spcurve));
  // One curve from each of the two calls.
  EXPECT_EQ(EntityCount(MX_CLASS_spcurve), spcurves + 2);
  // The curve starts where the circle's interval ends, so with the flag false MakeSPCurves2 gives
  // it running backwards.
  EXPECT_LT(Distance(MXCall::CurveEval(spcurve, MXCall::CurveAskInterval(spcurve).low),
                     MXCall::CurveEval(circle, besideSeam.high)),
            1e-6);
}

TEST_F(GeometryWrappers, MakesAllFourBoundaryCurvesOrNone) {
  const MX_SURF_t torus = NewTorus(kOrigin, kZ, 3, 1);
  std::array<MX_CURVE_t, 4> curves{};
  // The second of the curves at constant u fails, when at least one curve has been made already.
  Fail("MX_SURF_make_curve_u_isoparam", MX_ERROR_failed, {.after = 1});
  EXPECT_EQ(Surf::MakeBoundaryIsoparams(torus, curves), MX_ERROR_failed);
  EXPECT_EQ(curves, (std::array<MX_CURVE_t, 4>{}));
  EXPECT_EQ(EntityCount(MX_CLASS_circle), 0);

  ASSERT_OK(Surf::MakeBoundaryIsoparams(torus, curves));
  const MX_UVBOX_t box = SurfBox(torus);
  // One position on each side, in the order in which the curves come: low u, low v, high u, high
  // v.
  const std::array<MX_UV_t, 4> onSides{
      {{box.umin, 1}, {1, box.vmin}, {box.umax, 1}, {1, box.vmax}}};
  for (std::size_t side = 0; side < curves.size(); ++side) {
    SCOPED_TRACE(side);
    double param = 0;
    MX_VECTOR_t closest{};
    const MX_VECTOR_t position = MXCall::SurfEval(torus, onSides[side]);
    // A curve in the wrong place of the array would miss its position here.
    ASSERT_OK(Curve::RangeVector(curves[side], position, param, closest));
    EXPECT_LT(Distance(closest, position), 1e-9);
  }
}

TEST_F(GeometryWrappers, MakesNoCurveAtACollapsedSideOfABox) {
  const MX_SPHERE_form_t ball{kUpright, 1.0};
  const MX_SURF_t sphere = Get(MX_SPHERE_create, &ball);
  // On a unit sphere the circle this far above the pole has about the same number as its radius.
  // One of 1e-3 is a curve, while 5e-12 counts as a point and gives no curve and no error.
  for (const auto& [aboveThePole, makesOne] : {std::pair(1e-3, true), {5e-12, false}}) {
    SCOPED_TRACE(aboveThePole);
    MX_CURVE_t curve = 0;
    ASSERT_OK(Surf::MakeBoxSideIsoparam(sphere, {0, -kPi / 2 + aboveThePole, 1, 0},
                                        Surf::Side::kVLow, curve));
    EXPECT_EQ(curve != 0, makesOne);
  }
}

TEST_F(GeometryWrappers, TrimsASheetOnlyByAClosedLoop) {
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);
  // Makes new curves for each attempt, so the second does not depend on what became of those given
  // to the first.
  const auto triangle = [&] {
    return std::vector{NewSpCurve(plane, {{0, 0}, {1, 0}}), NewSpCurve(plane, {{1, 0}, {0, 1}}),
                       NewSpCurve(plane, {{0, 1}, {0, 0}})};
  };
  const std::vector<MX_INTERVAL_t> intervals(3, {0, 1});
  MX_BODY_t body = 0;
  std::vector<MX_CURVE_t> open = triangle();
  // Without the side from (0, 1) back to (0, 0) the loop stays open.
  open.pop_back();
  EXPECT_EQ(Surf::MakeSheetTrimmed(plane, 1e-6, open, intervals, body), kGoalNotReached);
  EXPECT_EQ(body, 0);
  EXPECT_EQ(EntityCount(MX_CLASS_body), 0);
  ASSERT_OK(Surf::MakeSheetTrimmed(plane, 1e-6, triangle(), intervals, body));
  EXPECT_EQ(Faces(body).size(), 1u);
}

TEST_F(GeometryWrappers, BoxesTheFacesOfASurfaceWithinOnePeriod) {
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kZ, 1);
  MX_BODY_t first = 0, second = 0;
  // The two boxes together cover u from 0 to 7 and v from 0 to 2.
  ASSERT_OK(Surf::MakeSheetBodyInBox(cylinder, {0, 0, 4, 1}, first));
  ASSERT_OK(Surf::MakeSheetBodyInBox(cylinder, {3, 0.5, 7, 2}, second));
  // The second sheet is made on a copy; put it on the cylinder itself.
  const MX_FACE_t secondFace = Faces(second).at(0);
  const MX_LOGICAL_t forward = true;
  // The face has to let go of its own surface before it can take the cylinder.
  ASSERT_OK(MX_TOPOL_detach_geom(secondFace));
  ASSERT_OK(MX_FACE_attach_surfs(1, &secondFace, &cylinder, &forward));

  MX_UVBOX_t box{};
  int count = 0;
  ASSERT_OK(Surf::AskFacesUVBox(cylinder, box, count));
  EXPECT_EQ(count, 2);
  // A width of 7 would be more than a turn, so the range in u is cut to one period, about 6.283.
  EXPECT_NEAR(box.umax - box.umin, 2 * kPi, 1e-12);
  EXPECT_NEAR(box.vmin, 0, 1e-9);
  EXPECT_NEAR(box.vmax, 2, 1e-9);

  const std::set<int> onlySecond{secondFace};
  ASSERT_OK(Surf::AskFacesUVBox(cylinder, box, count, &onlySecond));
  EXPECT_EQ(count, 1);
  // With the set given, only the second face counts, and its own range from 3 to 7 is kept.
  EXPECT_NEAR(box.umax - box.umin, 4, 1e-9);
}

TEST_F(GeometryWrappers, IntersectsSurfacesAndLeavesNothingAfterAFailure) {
  const MX_SPHERE_form_t ball{kUpright, 1.0};
  const MX_SURF_t sphere = Get(MX_SPHERE_create, &ball);
  const MX_SURF_t plane = NewPlane(kOrigin, kZ);

  // Starts with a tag that is not a result, to show that the old contents are dropped.
  std::vector<MX_CURVE_t> curves{7};
  std::vector<MX_BRANCH_t> kinds;
  ASSERT_OK(Surf::IntersectSurfGuarded(sphere, plane, nullptr, nullptr, curves, kinds));
  // A second call into the same vectors tells the two apart: curves is replaced and holds one
  // circle, while kinds grows to two entries.
  ASSERT_OK(Surf::IntersectSurfGuarded(sphere, plane, nullptr, nullptr, curves, kinds));
  EXPECT_EQ(curves.size(), 1u);
  EXPECT_EQ(kinds.size(), 2u);
  EXPECT_EQ(ClassOf(curves[0]), MX_CLASS_circle);

  // Includes the circles of both calls above, which the failing call must leave alone although it
  // empties the vector that held one of them.
  const int circles = EntityCount(MX_CLASS_circle);
  Fail("MX_SURF_intersect_surf", MX_ERROR_failed);
  EXPECT_EQ(Surf::IntersectSurfsVector(sphere, plane, curves), MX_ERROR_failed);
  EXPECT_TRUE(curves.empty());
  EXPECT_EQ(EntityCount(MX_CLASS_circle), circles);

  const MX_CURVE_t axis = NewLine(kOrigin, kZ);
  std::vector<MX_VECTOR_t> positions;
  std::vector<MX_UV_t> uvs;
  std::vector<double> params;
  std::vector<MX_MEETING_t> meetings;
  // All four vectors are added to and not cleared, so two calls with two hits each give four
  // entries. A caller that reuses them must clear them first.
  for (int call = 0; call < 2; ++call) {
    ASSERT_OK(Surf::IntersectCurve(sphere, axis, {-2, 2}, positions, uvs, params, meetings));
  }
  ASSERT_EQ(params.size(), 4u);
  EXPECT_EQ(uvs.size(), 4u);
  // The line pierces the unit sphere at -1 and 1, and the order of the hits is left open.
  EXPECT_NEAR(std::abs(params[0]), 1.0, 1e-9);
  // The first hit of the second call sits behind the two of the first call and repeats its first.
  EXPECT_NEAR(params[0], params[2], 1e-12);
}

}  // namespace
}  // namespace mendrix::ToMXApi
