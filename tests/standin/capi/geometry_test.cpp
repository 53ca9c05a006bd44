/*
 * Calls the kernel's geometry functions on small curves and surfaces and holds the answers to
 * values that can be worked out by hand, such as bounds, lengths, distances, knots and error
 * codes. Every test builds its own geometry through the support helpers, so none relies on another
 * having run. Where a call edits in place, the value to compare with is taken beforehand or the
 * same shape is made anew afterwards. Arrays that the kernel hands out are passed to Take, or
 * freed by hand when they come inside a form.
 */
#include "support/geometry.h"

#include <cmath>
#include <numbers>

#include <gmock/gmock.h>

#include <vormel/analytic.h>
#include <vormel/bform.h>
#include <vormel/bspline.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>
#include <vormel/memory.h>
#include <vormel/range.h>
#include <vormel/surface.h>
#include <vormel/transform.h>

#include "support/kernel_test.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;
using std::numbers::pi;
using testing::ElementsAre;

constexpr MX_VECTOR_t kOrigin{0, 0, 0}, kUp{0, 0, 1};

class GeometryCalls : public KernelTest {};

// Five rows of four points, so u has an interior knot at 0.5 while v is a single piece; the knot
// removal test counts on that knot. The sine keeps the surface from being flat, so that knot
// carries shape and cannot be dropped.
MX_SURF_t NewDome() {
  std::vector<std::vector<MX_VECTOR_t>> rows(5);
  for (int i = 0; i < 5; ++i) {
    for (int j = 0; j < 4; ++j)
      rows[i].push_back({0.02 * i, 0.03 * j, 0.01 * std::sin(i + 0.7 * j)});
  }
  return NewBSurface(rows);
}

double CurveLength(MX_CURVE_t curve) {
  double length = 0;
  EXPECT_OK(MX_CURVE_find_length(curve, CurveInterval(curve), &length, nullptr));
  return length;
}

TEST_F(GeometryCalls, ParameterRecordsTellBoundsAndPeriodicity) {
  const auto tokens = [](MX_SURF_t surf, int direction) {
    MX_PARAM_RANGE_t params[2];
    EXPECT_OK(MX_SURF_ask_params(surf, params));
    return std::vector{params[direction].low_bound, params[direction].high_bound,
                       params[direction].periodicity};
  };
  EXPECT_THAT(tokens(NewPlane(kOrigin, kUp), 0),
              ElementsAre(MX_BOUND_infinite, MX_BOUND_infinite, MX_PERIODICITY_none));
  // The cone has radius 0 at its base point, so v begins at the apex, where the surface shrinks to
  // a point, and runs on without end.
  EXPECT_THAT(tokens(NewCone(kOrigin, kUp, 0, 0.3), 1),
              ElementsAre(MX_BOUND_collapsed, MX_BOUND_infinite, MX_PERIODICITY_none));
  const MX_SURF_t ball = AsSpline(NewSphere(kOrigin, 0.02));
  EXPECT_THAT(tokens(ball, 0),
              ElementsAre(MX_BOUND_joined, MX_BOUND_joined, MX_PERIODICITY_periodic));
  EXPECT_THAT(tokens(ball, 1),
              ElementsAre(MX_BOUND_collapsed, MX_BOUND_collapsed, MX_PERIODICITY_none));

  // The curve leaves the origin along x and comes back to it along y. Its ends meet at a corner,
  // so the swept surface has joined bounds in u and yet is not periodic.
  const MX_CURVE_t drop = NewBCurve({kOrigin, {0.1, 0, 0}, {0, 0.1, 0}, kOrigin});
  EXPECT_THAT(tokens(NewSwept(drop, kUp), 0),
              ElementsAre(MX_BOUND_joined, MX_BOUND_joined, MX_PERIODICITY_none));
}

TEST_F(GeometryCalls, BCurvesAreClosedAsTheirDataClaim) {
  const auto periodicity = [](MX_CURVE_t curve) {
    return Get<MX_PARAM_RANGE_t>(MX_CURVE_ask_param, curve).periodicity;
  };
  // Whether the flag is true or not: the check tells which is wrong.
  const auto flaggedClosed = [](MX_CURVE_t curve) {
    MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
    EXPECT_OK(MX_BCURVE_ask(curve, &form));
    form.is_closed = MX_LOGICAL_true;
    MX_BCURVE_t closed = 0;
    EXPECT_OK(MX_BCURVE_create(&form, &closed));
    // The arrays came from MX_BCURVE_ask and are still read by MX_BCURVE_create through the form,
    // so they can be released only after it. The casts give pointers of different types one common
    // type for the list.
    for (void* array : {static_cast<void*>(form.vertices), static_cast<void*>(form.knots),
                        static_cast<void*>(form.multiplicities)})
      EXPECT_OK(MX_MEMORY_free(array));
    return closed;
  };
  const MX_CURVE_t drop = NewBCurve({kOrigin, {0.1, 0, 0}, {0, 0.1, 0}, kOrigin});
  // The hook ends 0.01 away from its start. Flagged as closed it still has to report closed with a
  // joined low bound, whereas the drop, whose ends do meet, reports none until it is flagged: the
  // answer follows the flag and not the shape.
  const MX_CURVE_t hook = NewBCurve({kOrigin, {0.1, 0, 0}, {0, 0.1, 0}, {0.01, 0, 0}});
  EXPECT_EQ(periodicity(drop), MX_PERIODICITY_none);
  EXPECT_EQ(periodicity(flaggedClosed(drop)), MX_PERIODICITY_closed);
  const MX_PARAM_RANGE_t hookParam = Get<MX_PARAM_RANGE_t>(MX_CURVE_ask_param, flaggedClosed(hook));
  EXPECT_EQ(hookParam.periodicity, MX_PERIODICITY_closed);
  EXPECT_EQ(hookParam.low_bound, MX_BOUND_joined);
  EXPECT_EQ(periodicity(hook), MX_PERIODICITY_none);
}

TEST_F(GeometryCalls, DependentsAreSharedCopiedAndDeletedByTheirRole) {
  const MX_SURF_t plane = NewPlane(kOrigin, kUp);
  const MX_CURVE_t spCurve = NewSpCurve(plane, {{0, 0}, {1, 1}});
  const MX_CURVE_t uvCurve = Get<MX_SPCURVE_form_t>(MX_SPCURVE_ask, spCurve).bcurve;
  const MX_CURVE_t trimmed = NewTrimmed(spCurve, {0.2, 0.6});
  // The chain is trimmed curve, then its basis on the surface, then the plane and the uv curve.
  // Whatever has an owner refuses deletion, so both the basis and the plane are in use here.
  EXPECT_THAT(Ask(MX_GEOM_ask_dependents, spCurve), ElementsAre(plane, uvCurve));
  EXPECT_THAT(Ask(MX_GEOM_ask_geom_owners, spCurve), ElementsAre(trimmed));
  EXPECT_EQ(MX_ENTITY_delete(1, &spCurve), MX_ERROR_geometry_in_use);
  EXPECT_EQ(MX_GEOM_delete_single(plane), MX_ERROR_geometry_in_use);

  const MX_GEOM_copy_o_t options = MX_GEOM_copy_o_defaults;
  MX_CURVE_t copy = 0;
  ASSERT_OK(MX_GEOM_copy(1, &trimmed, &options, &copy, nullptr));
  const MX_CURVE_t copiedBasis = Get<MX_TRCURVE_form_t>(MX_TRCURVE_ask, copy).basis;
  // Copying the trimmed curve makes a second basis but shares the plane, which therefore has two
  // owners from here on.
  EXPECT_THAT(Ask(MX_GEOM_ask_geom_owners, plane), ElementsAre(spCurve, copiedBasis));

  // MX_ENTITY_delete takes the dependents left without an owner along with the curve, while
  // MX_GEOM_delete_single removes just the one it is given. The plane outlives the first because
  // the copied basis still uses it, and that basis outlives the second.
  ASSERT_OK(MX_ENTITY_delete(1, &trimmed));
  EXPECT_FALSE(Exists(spCurve) || Exists(uvCurve));
  ASSERT_OK(MX_GEOM_delete_single(copy));
  EXPECT_TRUE(Exists(plane) && Exists(copiedBasis));
}

TEST_F(GeometryCalls, EditsInPlaceReachOwnersAndAreRolledBack) {
  const MX_SURF_t dome = NewDome(), offset = NewOffset(dome, 0.002);
  const MX_VECTOR_t before = SurfPoint(offset, {0.3, 0.9});
  const std::uint64_t digest = Digest();
  const Mark mark;
  MX_SURF_extend_o_t options = MX_SURF_extend_o_defaults;
  options.u_low = options.v_high = 0.1;
  EXPECT_EQ(Get(MX_SURF_extend, offset, &options), MX_SURF_EXTENDED_fully);
  // Only the offset was passed to the extension, yet the dome beneath it has grown, since the
  // offset takes its extent from the dome. The point compared below lies in the old range, which
  // must keep its shape.
  EXPECT_EQ(SurfBox(dome).umin, -0.1);
  EXPECT_EQ(SurfBox(offset).vmax, 1.1);
  EXPECT_LT(Distance(SurfPoint(offset, {0.3, 0.9}), before), 1e-14);
  mark.RollBack();
  EXPECT_EQ(SurfBox(offset).vmax, 1);
  EXPECT_EQ(Digest(), digest);
}

TEST_F(GeometryCalls, ScalingMovesAnSpCurveWithItsSurface) {
  const MX_CURVE_t helix = NewSpCurve(NewCylinder(kOrigin, kUp, 0.02), {{0, 0}, {5, 0.03}});
  // The rows turn by 90 degrees about z and shift x by 0.1, and the last entry, 0.5, divides the
  // result, which doubles it: (x, y, z) goes to 2 * (0.1 - y, x, z). The cylinder grows as well,
  // so the uv curve has to be adapted for the helix to stay on it at the same parameter.
  const MX_TRANSF_form_t form{{{0, -1, 0, 0.1}, {1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 0.5}}};
  const MX_TRANSF_t transf = Get(MX_TRANSF_create, &form);
  const MX_VECTOR_t point = CurvePoint(helix, 0.4);
  const MX_VECTOR_t expected{2 * (0.1 - point.y), 2 * point.x, 2 * point.z};
  const MX_GEOM_transform_2_o_t options = MX_GEOM_transform_2_o_defaults;
  MX_CURVE_t moved = 0;
  ASSERT_OK(MX_GEOM_transform_2(1, &helix, transf, &options, &moved, nullptr));
  EXPECT_LT(Distance(CurvePoint(moved, 0.4), expected), 1e-15);
  EXPECT_EQ(Distance(CurvePoint(helix, 0.4), point), 0);

  const MX_TRANSF_form_t mirror{{{-1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
  EXPECT_EQ(MX_TRANSF_create(&mirror, &moved), MX_ERROR_not_supported);
}

TEST_F(GeometryCalls, CorruptSplinesAreStoredAndNeverCrashAQuery) {
  // The counts agree, as 5 vertices and degree 2 need 8 knots, but the contents do not hold up:
  // two knots 1e-11 apart, a weight of 0 at the start, a negative weight and a periodic flag on
  // clamped ends. At parameter 0 only the first vertex counts, so the denominator is 0 and
  // evaluation there is refused.
  const BCurveData data{.degree = 2,
                        .vertices = {kOrigin, {1, 1, 0}, {2, 0, 0}, {3, 1, 0}, {4, 0, 0}},
                        .knots = {0, 0, 0, 0.5, 0.5 + 1e-11, 1, 1, 1},
                        .weights = {0, 1, -2, 1, 1},
                        .periodic = true};
  const MX_CURVE_t curve = NewBCurveOf(data);
  const BCurveData stored = DataOf(curve);
  EXPECT_EQ(stored.knots, data.knots);
  EXPECT_EQ(stored.weights, data.weights);
  EXPECT_TRUE(stored.periodic && !stored.closed);

  MX_VECTOR_t position;
  EXPECT_EQ(MX_CURVE_eval(curve, 0, 0, &position), MX_ERROR_parameter_out_of_range);
  EXPECT_EQ(MX_CURVE_eval(curve, NAN, 0, &position), MX_ERROR_parameter_out_of_range);
  EXPECT_NEAR(Get<double>(MX_CURVE_parameterise_vector, curve, CurvePoint(curve, 0.9)), 0.9, 1e-9);
  EXPECT_OK(MX_BCURVE_add_knot(curve, 0.25));
  MX_CURVE_t converted = 0;
  EXPECT_NE(MX_CURVE_make_bcurve(curve, {0, 1}, true, true, 1e-6, &converted, nullptr), 0);
}

TEST_F(GeometryCalls, LengthsAndPolylinesFollowTheirContracts) {
  const MX_CURVE_t line = NewLine(kOrigin, {1, 2, 2});
  double length = 0;
  EXPECT_EQ(MX_CURVE_find_length(line, CurveInterval(line), &length, nullptr),
            MX_ERROR_parameter_out_of_range);
  EXPECT_EQ(MX_CURVE_find_length(line, {1, 0}, &length, nullptr), MX_ERROR_bad_interval);
  EXPECT_EQ(MX_CURVE_find_length(line, {0, 5e-9}, &length, nullptr), MX_ERROR_interval_too_short);
  EXPECT_NEAR(CurveLength(AsSpline(NewCircle(kOrigin, kUp, 0.02))), 0.04 * pi, 1e-13);

  for (int chords : {1, 3, 7, 10}) {
    int count = 0;
    // A range of 0.3 with chords of at most 0.3 / n must give n chords and n + 1 points. In
    // doubles 0.4 - 0.1 comes out a little above 0.3, so plain rounding up would cut one chord too
    // many, two instead of one for n = 1.
    ASSERT_OK(MX_CURVE_output_vectors(line, {0.1, 0.4}, false, 1e-5, 0.2, 0.3 / chords, &count,
                                      nullptr, nullptr));
    EXPECT_EQ(count, chords + 1);
  }
  // Nor is it cut into chords out to the range that it reports, however coarse they may be.
  int count = 0;
  MX_VECTOR_t* positions = nullptr;
  for (const double chord : {1e-8, 0.0}) {
    EXPECT_EQ(MX_CURVE_output_vectors(line, CurveInterval(line), false, 0, 0, chord, &count,
                                      &positions, nullptr),
              MX_ERROR_parameter_out_of_range);
  }
  // The refused calls must have left the output pointer alone.
  EXPECT_EQ(positions, nullptr);
}

TEST_F(GeometryCalls, RangesObeyBoundsExtentsAndArgumentOrder) {
  const MX_CURVE_t circle = NewCircle(kOrigin, kUp, 1);
  const MX_POINT_t point = NewPoint(2 * CurvePoint(circle, 1));
  MX_GEOM_range_o_t options{.o_t_version = 3};
  // The closest point of the whole circle is at parameter 1, outside this window. The window
  // passes 2 pi, and its end at 6.5, which is angle 0.217, is nearer than its start at 5. The
  // answer has to be given as 6.5, within the window, and not reduced to 0.217.
  options.extents[0] = {true, MX_RANGE_extent_interval, {5, 6.5}};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  MX_RANGE_pair_record_t record;
  ASSERT_OK(MX_GEOM_range(circle, point, &options, &result, &record));
  EXPECT_EQ(result, MX_RANGE_found);
  EXPECT_EQ(record.ends[0].parameters[0], 6.5);
  EXPECT_EQ(record.ends[1].entity, point);

  // The distances to the circle are 0.1, 0.5 and about 5.1, one on each side of the limits 0.2 and
  // 1 and one between them.
  const MX_VECTOR_t positions[] = {{1.1, 0, 0}, {0, 1.5, 0}, {0, 0, 5}};
  const MX_GEOM_range_vector_many_o_t bounded{.o_t_version = 1,
                                              .limits = {.upper = {true, 1}, .lower = {true, 0.2}}};
  MX_RANGE_result_t results[3];
  MX_RANGE_record_t records[3];
  ASSERT_OK(MX_GEOM_range_vector_many(circle, 3, positions, &bounded, results, records));
  EXPECT_THAT(results, ElementsAre(MX_RANGE_under_lower, MX_RANGE_found, MX_RANGE_over_upper));
}

// A line through the middle of a circle meets it twice, and a guess on either curve picks the
// crossing near it.
TEST_F(GeometryCalls, RangesBetweenCurvesThatMeetTwiceTakeTheMeetingNearTheGuess) {
  const MX_CURVE_t circle = NewCircle(kOrigin, kUp, 1);
  const MX_CURVE_t line = NewLine({0, 0, 0}, {1, 0, 0});
  struct Case {
    int guessed;  // which of the two curves
    double param;
  };
  for (const Case& c : {Case{0, 0.9}, Case{0, -0.9}, Case{1, 0.1}, Case{1, pi + 0.1}}) {
    SCOPED_TRACE(testing::Message() << "curve " << c.guessed << " at " << c.param);
    MX_GEOM_range_o_t options{.o_t_version = 3};
    options.guesses[c.guessed] = {MX_RANGE_guess_parameters, {c.param, 0}};
    // The sign of x at the guess decides which crossing is wanted. A guess at pi + 0.1 on the
    // circle lies at x of about -0.995, so both ends of the record must be at x = -1.
    const MX_VECTOR_t near =
        c.guessed == 0 ? MX_VECTOR_t{c.param, 0, 0} : CurvePoint(circle, c.param);
    MX_RANGE_result_t result = MX_RANGE_not_found;
    MX_RANGE_pair_record_t record;
    ASSERT_OK(MX_GEOM_range(line, circle, &options, &result, &record));
    EXPECT_EQ(result, MX_RANGE_found);
    EXPECT_NEAR(record.distance, 0, 1e-12);
    EXPECT_NEAR(record.ends[0].position.x, near.x > 0 ? 1 : -1, 1e-12);
    EXPECT_NEAR(record.ends[1].position.x, near.x > 0 ? 1 : -1, 1e-12);
  }
}

TEST_F(GeometryCalls, JoiningKeepsShapesAndCornersAndExtendingAddsTheLength) {
  const MX_CURVE_t arc = CurveAsSpline(NewCircle(kOrigin, kUp, 0.02), {0, 2});
  // The arc is 0.02 * 2 = 0.04 long and the straight piece from its end to the centre 0.02,
  // together 0.06. They meet at a right angle at parameter 2, which must be reported both as the
  // join and as the only corner.
  const MX_CURVE_t parts[] = {arc, NewBCurve({CurvePoint(arc, 2), kOrigin})};
  MX_CURVE_t joined = 0;
  int count = 0;
  double* params = nullptr;
  ASSERT_OK(MX_BCURVE_join(2, parts, nullptr, &joined, &count, &params));
  EXPECT_THAT(Take(count, params), ElementsAre(2));
  ASSERT_OK(MX_BCURVE_find_g1_discontinuity(joined, &count, &params));
  EXPECT_THAT(Take(count, params), ElementsAre(2));
  EXPECT_NEAR(CurveLength(joined), 0.06, 1e-13);

  MX_BCURVE_extend_o_t options = MX_BCURVE_extend_o_defaults;
  // The fraction refers to the length before either extension: 0.04 + 0.005 + 0.1 * 0.04 = 0.049.
  // Since the arc itself has been moved on at both ends, it no longer meets the straight piece,
  // and a second join has to fail.
  options.start = {MX_EXTENSION_SHAPE_smooth, MX_BCURVE_EXTEND_by_length, 0.005};
  options.end = {MX_EXTENSION_SHAPE_smooth, MX_BCURVE_EXTEND_by_fraction, 0.1};
  EXPECT_EQ(Get(MX_BCURVE_extend, arc, &options), MX_BCURVE_EXTENDED_fully);
  EXPECT_NEAR(CurveLength(arc), 0.049, 1e-11);
  EXPECT_LT(GreatestGap(arc, NewCircle(kOrigin, kUp, 0.02)), 1e-14);
  EXPECT_EQ(MX_BCURVE_join(2, parts, nullptr, &joined, &count, &params),
            MX_ERROR_curves_do_not_meet);
}

TEST_F(GeometryCalls, KnotEditsKeepAPeriodicCurveWrapping) {
  const MX_CURVE_t circle = NewCircle(kOrigin, kUp, 0.02);
  const MX_CURVE_t curve = AsSpline(circle, SplineKind::kPolynomial);
  // The parameter 6.25 is just short of 2 pi, and the new knot at 0.01 just past the start, so
  // both edits act around the seam. Evaluating a full period lower, at about -0.033, then has to
  // give the same point.
  const MX_VECTOR_t before = CurvePoint(curve, 6.25);
  ASSERT_OK(MX_BCURVE_add_knot(curve, 0.01));
  ASSERT_OK(MX_BCURVE_raise_degree(curve, 1, nullptr));
  const BCurveData data = DataOf(curve);
  EXPECT_TRUE(data.periodic);
  // The last four vertices must repeat the first four exactly, as this overlap is what makes the
  // curve wrap: k = 0 is held against the fourth from the end.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(Distance(data.vertices[k], data.vertices.end()[k - 4]), 0);
  EXPECT_LT(Distance(CurvePoint(curve, 6.25 - 2 * pi), before), 1e-13);
}

TEST_F(GeometryCalls, OnlyNeedlessKnotsAreRemoved) {
  const MX_SURF_t dome = NewDome();
  ASSERT_OK(MX_BSURF_add_u_knot(dome, 0.2));
  // After the insertion the u knots are 0, 0.2, 0.5 and 1, so the indices name 0.2 and 0.5, and
  // the zeros ask for nothing to be left of either. Only 0.2 can go within the tolerance.
  const int indices[] = {1, 2}, left[] = {0, 0};
  const MX_BSURF_remove_knots_o_t options{1, true, 1e-6, 2, indices, left};
  int count = 0;
  double* knots = nullptr;
  ASSERT_OK(MX_BSURF_remove_knots(dome, MX_DIRECTION_u, &options, &count, &knots, nullptr));
  EXPECT_THAT(Take(count, knots), ElementsAre(0, 0.5, 1));
  EXPECT_LT(GreatestGap(dome, NewDome()), 1e-13);
}

TEST_F(GeometryCalls, SpinningARangeTakesItsWholeStretchBetweenAxisCrossings) {
  const MX_CURVE_t circle = NewCircle({0.01, 0, 0}, {0, 1, 0}, 0.02);
  // The circle reaches from x = -0.01 to 0.03, so it crosses the z axis 2 pi / 3 to either side of
  // its farthest point. The short range around that point merely chooses the stretch, which is
  // spun whole, over 4 pi / 3.
  const double far = Get<double>(MX_CURVE_parameterise_vector, circle, MX_VECTOR_t{0.03, 0, 0});
  const MX_CURVE_spin_2_o_t options{1, false, true, {far - 0.1, far + 0.2}};
  const MX_SURF_t apple = Get(MX_CURVE_spin_2, circle, MX_AXIS_t{kOrigin, kUp}, &options);
  EXPECT_NEAR(SurfBox(apple).umax - SurfBox(apple).umin, 4 * pi / 3, 1e-9);
  EXPECT_TRUE(Get<MX_LOGICAL_t>(MX_GEOM_is_coincident, apple, NewTorus(kOrigin, kUp, 0.01, 0.02)));
}

TEST_F(GeometryCalls, IsoparameterCurvesAreRecognisedUpToAPole) {
  const MX_SURF_t sphere = NewSphere(kOrigin, 0.02);
  const auto statusOf = [&](MX_CURVE_t curve, MX_INTERVAL_t interval) {
    MX_ISOPARAM_t status = 0;
    EXPECT_OK(MX_CURVE_is_isoparam(curve, interval, sphere, nullptr, &status, nullptr, nullptr,
                                   nullptr, nullptr));
    return status;
  };
  // The meridian is asked about from pole to pole and the circle of latitude over a range that
  // passes 2 pi, and both still count. The last circle is an equator tilted by 1e-3, which strays
  // by up to about 2e-5, too far to be taken for one.
  EXPECT_EQ(statusOf(Get(MX_SURF_make_curve_u_isoparam, sphere, 1.0), {-pi / 2, pi / 2}),
            MX_ISOPARAM_yes);
  EXPECT_EQ(statusOf(Get(MX_SURF_make_curve_v_isoparam, sphere, 0.5), {5, 8}), MX_ISOPARAM_yes);
  EXPECT_EQ(statusOf(NewCircle(kOrigin, {0, 1e-3, 1}, 0.02), {0, 1}), MX_ISOPARAM_no);
}

}  // namespace
}  // namespace support
