// The steps of output preparation on their own: options of older layouts, representation
// constraints and fin curves moved into their surface's base period.
#include <cmath>
#include <numbers>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/errors.h>
#include <vormel/sheets.h>

#include "core/preprocess/output_preprocess.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/preprocess/split/periodic_face_splitter.h"
#include "core/preprocess/steps/loop_constraints.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/spcurve.h"
#include "kernel/edge/geometry.h"
#include "kernel/face/repair.h"
#include "kernel/fin/geometry.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using testing::IsEmpty;
using PreprocessSteps = OperationTest;

constexpr double kTwoPi = 2 * std::numbers::pi;

// The first options layout, as a caller of that time passed it.
struct Layout1 {
  // The version comes first so that a reader can tell which layout it has been given before it
  // touches anything further on. The order and types of the members after it are the layout under
  // test, so moving one changes what the test means.
  int o_t_version = 1;
  MX_LOGICAL_t remove_small_edges = MX_LOGICAL_true;
  double min_length = 2e-6;
  MX_LOGICAL_t split_ring_edges = MX_LOGICAL_false;
  MX_LOGICAL_t split_periodic_faces = MX_LOGICAL_false;
  const MND_BODY_simplify_geom_o_t* simplify_spline_geometry = nullptr;
  const MND_GEOM_convert_to_bspline_o_t* spline_conversion = nullptr;
};

// The third, which brought the singular edges and the representation constraints.
struct Layout3 {
  int o_t_version = 3;
  MX_LOGICAL_t remove_small_edges = MX_LOGICAL_false;
  // This differs from singular_tolerance below, so a reader that takes one double from the other's
  // offset gives a wrong number instead of passing by luck.
  double min_length = 1e-6;
  MX_LOGICAL_t split_ring_edges = MX_LOGICAL_true;
  MX_LOGICAL_t split_singular_edges = MX_LOGICAL_true;
  double singular_tolerance = 3e-6;
  // The two singular members stand between this one and split_ring_edges, whereas in the first
  // layout it follows split_ring_edges directly. Reading it at the first layout's offset would
  // pick up something else.
  MX_LOGICAL_t split_periodic_faces = MX_LOGICAL_false;
  const void* simplify_spline_geometry = nullptr;
  const void* spline_conversion = nullptr;
  const void* ensure_continuity = nullptr;
  const void* representation_constraints = nullptr;
};

// The result points at a record that may be shorter than the type it claims to be. Nothing past
// the version may be read through it until the version has been looked at, and the layout object
// has to outlive the pointer.
template <class Layout>
const MND_BODY_output_preprocess_o_t* AsOptions(const Layout& layout) {
  return reinterpret_cast<const MND_BODY_output_preprocess_o_t*>(&layout);
}

TEST_F(PreprocessSteps, ReadsOlderLayoutsFromTheirOwnOffsets) {
  const MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  Layout1 first;
  first.spline_conversion = &conversion;
  VHL_BodyOutputPreprocess fromFirst(Caller::kLibrary);
  // The options go in under the first layout and come out in the current one. The expectations
  // below cover both halves: members the caller had keep the caller's values, and members the
  // first layout lacks get defaults.
  ASSERT_TRUE(CopyOutputPreprocessOptions(fromFirst, AsOptions(first)));
  const MND_BODY_output_preprocess_o_t& one = *fromFirst.CopiedOptions();
  // The copy carries the current version, not the caller's 1, so later steps have one layout to
  // deal with.
  EXPECT_EQ(one.o_t_version, 15);
  EXPECT_EQ(one.mnd_version, 0);
  EXPECT_EQ(one.remove_small_edges, MX_LOGICAL_true);
  EXPECT_EQ(one.min_length, 2e-6);
  EXPECT_EQ(one.split_ring_edges, MX_LOGICAL_false);
  EXPECT_EQ(one.split_periodic_faces, MX_LOGICAL_false);
  // The first layout has no member for either split method, so these two values can come only from
  // the conversion.
  EXPECT_EQ(one.split_ring_edge_method, MND_periodic_split_type_seam_and_half);
  EXPECT_EQ(one.split_periodic_face_method, MND_periodic_split_type_seam_and_half);
  ASSERT_NE(one.spline_conversion, nullptr);
  EXPECT_NE(one.spline_conversion, &conversion);  // a copy of its own
  EXPECT_EQ(one.imprint_frames, MND_FRAME_imprint_no);

  Layout3 third;
  VHL_BodyOutputPreprocess fromThird(Caller::kLibrary);
  ASSERT_TRUE(CopyOutputPreprocessOptions(fromThird, AsOptions(third)));
  EXPECT_EQ(fromThird.CopiedOptions()->split_singular_edges, MX_LOGICAL_true);
  EXPECT_EQ(fromThird.CopiedOptions()->singular_tolerance, 3e-6);
  EXPECT_EQ(fromThird.CopiedOptions()->split_periodic_faces, MX_LOGICAL_false);
}

TEST_F(PreprocessSteps, ASubRecordOfAnUnknownLayoutCountsOnlyFromLayoutSix) {
  MND_GEOM_convert_to_bspline_o_t conversion = MND_GEOM_convert_to_bspline_o_defaults;
  // The sub-record has a version of its own, separate from that of the options that point at it.
  conversion.o_t_version = 4;
  Layout1 first;
  first.spline_conversion = &conversion;
  VHL_BodyOutputPreprocess older(Caller::kLibrary);
  ASSERT_TRUE(CopyOutputPreprocessOptions(older, AsOptions(first)));
  // With the first layout the copy succeeds and the sub-record is dropped, so the caller gets a
  // null pointer here and no error. With the current layout, below, the same sub-record makes the
  // whole copy fail.
  EXPECT_EQ(older.CopiedOptions()->spline_conversion, nullptr);
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  options.spline_conversion = &conversion;
  VHL_BodyOutputPreprocess newer(Caller::kLibrary);
  EXPECT_FALSE(CopyOutputPreprocessOptions(newer, &options));
  EXPECT_FALSE(CopyOutputPreprocessOptions(newer, nullptr));
}

TEST_F(PreprocessSteps, BringsDegreesWithinBoundsAndClampsKnots) {
  const MX_BODY_t body = AsSplines(Block());
  MND_GEOM_rep_constraints_o_t constraints = MND_GEOM_rep_constraints_o_defaults;
  constraints.degree_bounded = MX_LOGICAL_true;
  // The bounds are the lowest and the highest degree allowed. The checks below look at the lower
  // one: a surface of degree 1 by 1, for instance, has to be raised to at least 3 by 3.
  constraints.degree_bounds[0] = 3;
  constraints.degree_bounds[1] = 5;
  constraints.impose_clamping = MX_LOGICAL_true;
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  options.representation_constraints = &constraints;
  VHL_PreProcessOperations steps(body, &options, 0);
  ASSERT_TRUE(steps.ApplyRepresentationConstraints());
  for (const MX_FACE_t face : Faces(body)) {
    const MX_SURF_t surf = SurfOf(face);
    ASSERT_EQ(ClassOf(surf), MX_CLASS_bsurf);
    int du = 0, dv = 0;
    ASSERT_EQ(ToMXApi::Common::AskBSurfDegrees(surf, du, dv), MX_ERROR_none);
    EXPECT_GE(du, 3);
    EXPECT_GE(dv, 3);
    bool inU = false, inV = false;
    ASSERT_EQ(ToMXApi::Common::IsBSurfClamped(surf, inU, inV), MX_ERROR_none);
    // Clamping is demanded in both directions; one clamped direction is not enough.
    EXPECT_TRUE(inU && inV);
  }
  for (const MX_EDGE_t edge : Edges(body)) {
    MX_CURVE_t curve = 0;
    bool sense = true;
    ASSERT_EQ(ToMXApi::Edge::AskCurveNominalOrCurve(edge, curve, sense), MX_ERROR_none);
    // An edge may carry a curve of another class, which has no degree to bound, so it is passed
    // over.
    if (ClassOf(curve) != MX_CLASS_bcurve) continue;
    int degree = 0;
    ASSERT_EQ(ToMXApi::Common::AskBCurveDegree(curve, degree), MX_ERROR_none);
    EXPECT_GE(degree, 3);
  }
  // Degrees and knots change on faces and edges that share boundaries, so the body is checked as a
  // whole once both have been looked at.
  EXPECT_THAT(Faults(body), IsEmpty());
}

TEST_F(PreprocessSteps, RetriesAnEdgeInTheWayTwiceThenReportsIt) {
  const MX_BODY_t body = Block();
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  VHL_PreProcessOperations steps(body, &options, 0);
  const MX_EDGE_t edge = Edges(body).front();
  // The second argument of EnsurePspaceLoops limits the work to these edges; the null passed
  // further down takes in the whole body.
  const std::set<int> one{edge};
  std::set<int> failed;
  // The counter runs on through the test, so the number of calls is taken as a difference.
  const int before = CallCount("MX_EDGE_set_precision_2");
  Fail("MX_EDGE_set_precision_2", MX_ERROR_short_edges_in_the_way, {.times = kAlways});
  // The step still returns true. An edge that could not be treated is reported through the set, so
  // a caller that looks at the return value alone would miss it.
  ASSERT_TRUE(steps.EnsurePspaceLoops(failed, &one, 0.0));
  ClearFailures();
  EXPECT_EQ(failed, one);
  // One first attempt and two retries make three calls.
  EXPECT_EQ(CallCount("MX_EDGE_set_precision_2") - before, 3);

  failed.clear();
  ASSERT_TRUE(steps.EnsurePspaceLoops(failed, nullptr, 0.0));
  EXPECT_THAT(failed, IsEmpty());
  // The precision passed in was 0.0, yet each edge ends up with a real one of its own.
  for (const MX_EDGE_t e : Edges(body)) EXPECT_GT(Precision(e), 5e-9);
  const int settled = CallCount("MX_EDGE_set_precision_2");
  ASSERT_TRUE(steps.EnsurePspaceLoops(failed, nullptr, 0.0));  // all tolerant now
  // An edge that is already tolerant is not set again, so running the step twice costs no further
  // kernel calls.
  EXPECT_EQ(CallCount("MX_EDGE_set_precision_2"), settled);
  EXPECT_THAT(Faults(body), IsEmpty());
}

// An edge too short for the precision is in the way: it goes when its vertices merge, and when
// they cannot it is still there and is reported.
TEST_F(PreprocessSteps, ReportsAnEdgeInTheWayWhoseVerticesCannotMerge) {
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  for (const bool mergeFails : {false, true}) {
    const MX_BODY_t body = Block();
    // At 5e-7 the edge is shorter than the precision of 1e-6 asked for below, which is what puts
    // it in the way.
    const MX_EDGE_t tiny = AddShortEdge(Edges(body).front(), 5e-7);
    VHL_PreProcessOperations steps(body, &options, 0);
    std::set<int> failed;
    if (mergeFails)
      Fail("MX_EDGE_euler_merge_vertices", MX_ERROR_unsuitable_entity, {.times = kAlways});
    ASSERT_TRUE(steps.EnsurePspaceLoops(failed, nullptr, 1e-6));
    ClearFailures();
    // The edge has two possible ends: merged away and not reported, or still present and reported.
    // A deleted edge left in the set would be a dead tag for whoever reads it.
    EXPECT_EQ(Exists(tiny), mergeFails);
    EXPECT_EQ(failed.contains(tiny), mergeFails);
  }
}

// The ratio of the speeds along v and along u over the face's surface.
MX_INTERVAL_t SpeedRatios(MX_FACE_t face) {
  MX_UVBOX_t box{};
  EXPECT_EQ(ToMXApi::Surf::AskUVBox(SurfOf(face), box), MX_ERROR_none);
  MX_INTERVAL_t u{}, v{}, ratio{};
  EXPECT_EQ(ToMXApi::Surf::EvalDerivativeScales(SurfOf(face), 20, 20, box, u, v, &ratio),
            MX_ERROR_none);
  return ratio;
}

TEST_F(PreprocessSteps, RebalancesAStretchedSurfaceAlongAFailedEdge) {
  const MX_BODY_t body = AsSplines(Block());
  const MX_FACE_t face = Faces(body).front();
  MX_UVBOX_t box{};
  ASSERT_EQ(ToMXApi::Surf::AskUVBox(SurfOf(face), box), MX_ERROR_none);
  ToMXApi::Face::Reparameterisation stretch;
  // The u range becomes 1000 times as long over the same geometry, so the speed along u falls to a
  // thousandth and the ratio of v to u rises a thousandfold. A ratio of 1 would become 1000.
  stretch.uRange = MX_INTERVAL_t{0.0, 1000.0 * (box.umax - box.umin)};
  stretch.vRange = MX_INTERVAL_t{0.0, box.vmax - box.vmin};
  stretch.toRanges = true;
  ASSERT_EQ(ToMXApi::Face::ReparameteriseSurf(face, nullptr, stretch), MX_ERROR_none);
  // This confirms that the surface really is out of balance; otherwise the final limits could hold
  // without any work done.
  ASSERT_GT(SpeedRatios(face).high, 100.0);
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  VHL_PreProcessOperations steps(body, &options, 0);
  const MX_EDGE_t edge = Edges(face).front();
  std::set<int> failed{edge};
  // The step goes from the failed edges to their faces and takes an edge out of the set once its
  // face has been balanced.
  steps.ReparameteriseFaces(failed, 1e-6);
  EXPECT_THAT(failed, IsEmpty());
  const MX_INTERVAL_t ratios = SpeedRatios(face);
  // The limits are reciprocal, so neither direction may run more than 100 times as fast as the
  // other.
  EXPECT_GT(ratios.low, 0.01);
  EXPECT_LT(ratios.high, 100.0);
  EXPECT_THAT(Faults(body), IsEmpty());
}

// A face whose surface does not move along v at an edge cannot be balanced there: its
// parameter ranges would come out endless or empty, so it is left as it is.
TEST_F(PreprocessSteps, LeavesASurfaceThatStallsAlongAFailedEdge) {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  // The first two points of each row coincide. The derivative across the row at that end is
  // proportional to their difference, so it is zero all along the side y = 0.
  for (const double x : {0.0, 0.05, 0.1}) rows.push_back({{x, 0, 0}, {x, 0, 0}, {x, 0.1, 0}});
  MX_BODY_t sheet = 0;
  ASSERT_EQ(MX_SURF_make_sheet_body(NewBSurface(rows), {0.0, 0.0, 1.0, 1.0}, &sheet), 0);
  const std::uint64_t before = DigestOf(sheet);
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  VHL_PreProcessOperations steps(sheet, &options, 0);
  // The point is the middle of the side y = 0, which picks out the stalled edge.
  const std::set<int> stalled{EdgeAt(sheet, {0.05, 0, 0})};
  std::set<int> failed = stalled;
  const int calls = CallCount("MX_FACE_reparameterise_surf");
  steps.ReparameteriseFaces(failed, 1e-6);
  // The case is recognised before the kernel is asked to do anything, so there is no failed call
  // to undo. The edge then stays in the set as still failed.
  EXPECT_EQ(CallCount("MX_FACE_reparameterise_surf"), calls);
  EXPECT_EQ(DigestOf(sheet), before);
  EXPECT_EQ(failed, stalled);
}

// The smallest u of the control points of the SP-curve's parameter-space curve, unweighted.
double LeastU(MX_CURVE_t spcurve) {
  MX_SPCURVE_form_t spform{};
  EXPECT_EQ(ToMXApi::Common::AskSPCurve(spcurve, spform), MX_ERROR_none);
  ToMXApi::Common::ScopedBCurveForm form;
  EXPECT_EQ(ToMXApi::Common::AskBCurve(spform.bcurve, form), MX_ERROR_none);
  double least = INFINITY;
  for (int i = 0; i < form.n_vertices; ++i) {
    const double* vertex = form.vertices + i * form.dimension;
    // A rational curve stores its coordinates multiplied by the weight, with the weight last. For
    // u = 6.383 and weight 0.5 the stored value is 3.19, and dividing gives 6.383 back.
    least = std::min(least, vertex[0] / (form.is_rational ? vertex[form.dimension - 1] : 1.0));
  }
  return least;
}

// The same curve with every weight `w`.
MX_CURVE_t Rational(MX_CURVE_t spcurve, double w) {
  MX_SPCURVE_form_t spform{};
  EXPECT_EQ(ToMXApi::Common::AskSPCurve(spcurve, spform), MX_ERROR_none);
  ToMXApi::Common::ScopedBCurveForm form;
  EXPECT_EQ(ToMXApi::Common::AskBCurve(spform.bcurve, form), MX_ERROR_none);
  std::vector<double> weighted;
  for (int i = 0; i < form.n_vertices; ++i) {
    // The source has to be a plain curve of two coordinates per point, since the points are read
    // in steps of two. A common weight cancels on evaluation, so the result traces the same curve.
    weighted.insert(weighted.end(), {w * form.vertices[2 * i], w * form.vertices[2 * i + 1], w});
  }
  // Degree and knots carry over unchanged; the three members set below describe the new points.
  MX_BCURVE_form_t rational = form;
  rational.dimension = 3;
  rational.is_rational = MX_LOGICAL_true;
  rational.vertices = weighted.data();
  MX_BCURVE_t bcurve = 0;
  EXPECT_EQ(ToMXApi::Common::CreateBCurve(rational, bcurve), MX_ERROR_none);
  MX_SPCURVE_t result = 0;
  EXPECT_EQ(ToMXApi::Common::CreateSPCurveOn(spform.surf, bcurve, result, false), MX_ERROR_none);
  return result;
}

TEST_F(PreprocessSteps, MovesFinCurvesIntoTheBasePeriodByWholePeriods) {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02);
  // The least u is one period and 0.1, so moving back by one whole period has to give 0.1. With
  // weight 2 the stored value is about 12.77, which would look like two periods.
  const MX_CURVE_t outside = NewSpCurve(cylinder, {{kTwoPi + 0.1, 0.0}, {kTwoPi + 0.5, 0.01}});
  const MX_CURVE_t inside = NewSpCurve(cylinder, {{0.1, 0.0}, {0.5, 0.01}});
  const std::array<MX_VECTOR_t, 2> ends{};
  const std::array<double, 2> precisions{};
  // Weights below 1 would bring the stored coordinates of the curve outside into the period.
  for (const MX_CURVE_t curve : {outside, Rational(outside, 2.0), Rational(outside, 0.5)}) {
    MX_CURVE_t shifted = 0;
    ASSERT_TRUE(LoopConstraintRecord::ShiftSPCurveIntoBox(
        curve, {0.0, 1.0}, false, ends, precisions, kTwoPi, 0.0, 0.0, 0.0, shifted));
    ASSERT_NE(shifted, 0);
    EXPECT_NEAR(LeastU(shifted), 0.1, 1e-9);
  }
  // It starts at 1 so that the 0 expected below must have been written by the call. A curve
  // already in the period succeeds with no new curve, and the caller keeps the old one.
  MX_CURVE_t unmoved = 1;
  ASSERT_TRUE(LoopConstraintRecord::ShiftSPCurveIntoBox(inside, {0.0, 1.0}, false, ends, precisions,
                                                        kTwoPi, 0.0, 0.0, 0.0, unmoved));
  EXPECT_EQ(unmoved, 0);
}

// A fin that runs against its curve and uses only part of it keeps that part when the curve is
// moved into the base period.
TEST_F(PreprocessSteps, ConfinesAReversedFinCurveOverTheStretchItUsed) {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02);
  const double a = kTwoPi + 0.5, b = kTwoPi + 1.5, h = 0.03;
  // A period on; the top runs the other way from its loop, and on past the corner.
  std::vector<MX_CURVE_t> curves{
      NewSpCurve(cylinder, {{a, 0}, {b, 0}}), NewSpCurve(cylinder, {{b, 0}, {b, h}}),
      NewSpCurve(cylinder, {{a, h}, {b + 0.5, h}}), NewSpCurve(cylinder, {{a, h}, {a, 0}})};
  // The top curve spans 1.5 in u, from a to b + 0.5, while the face needs 1.0 of it. Its interval
  // therefore stops at 1 / 1.5, where u is a + 1.0 = b.
  std::vector<MX_INTERVAL_t> intervals{{0, 1}, {0, 1}, {0, 1 / 1.5}, {0, 1}};
  std::vector<int> loops(4, 0), sets(4, 0);
  // The record holds plain pointers into the four vectors, so none of them may grow or go away
  // before the sheet is made.
  const MX_SURF_trim_data_t data{4, curves.data(), intervals.data(), loops.data(), sets.data()};
  MX_BODY_t sheet = 0;
  MX_SHEET_t status = 0;
  ASSERT_EQ(MX_SURF_make_sheet_trimmed(cylinder, data, 1e-6, nullptr, &sheet, &status), 0);
  ASSERT_EQ(status, MX_SHEET_valid);
  const MX_FACE_t face = Faces(sheet)[0];
  int reversed = 0;
  for (const MX_FIN_t fin : Fins(face)) {
    MX_CURVE_t curve = 0;
    MX_INTERVAL_t interval{};
    bool sense = true;
    ASSERT_EQ(ToMXApi::Fin::AskOrientedGeometry(fin, curve, interval, sense), 0);
    reversed += sense ? 0 : 1;
  }
  // Exactly the top fin has to run against its curve. Without this check the sheet could come out
  // with no reversed fin and the rest would prove nothing.
  ASSERT_EQ(reversed, 1);
  LoopConstraintRecord record(kCurrentBehaviour, face, 0, 1, 0.0);
  ASSERT_EQ(record.Apply(), 0);
  for (const MX_FIN_t fin : Fins(face)) {
    SCOPED_TRACE(fin);
    const std::array<MX_VERTEX_t, 2> ends = EndsOf(fin);
    // Each fin must still start and end at its own vertices. Had the top fin gone over to its
    // whole curve, one end would lie 0.5 too far round, which is about 0.01 on a radius of 0.02.
    EXPECT_LT(Distance(PositionAlong(fin, 0.0), Position(ends[0])), 1e-9);
    EXPECT_LT(Distance(PositionAlong(fin, 1.0), Position(ends[1])), 1e-9);
    // The vertices alone would not show a move, since a whole period leads back to the same points
    // in space; the parameters do.
    EXPECT_LT(LeastU(CurveOf(fin)), kTwoPi);
  }
  EXPECT_THAT(sheet, ChecksClean());
}

// Moved with a seam, a fin curve lands in the period by its real coordinates, whatever its
// weights.
TEST_F(PreprocessSteps, ShiftsAFinCurveWithTheSeamIntoThePeriod) {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02);
  const MX_CURVE_t plain = NewSpCurve(cylinder, {{0.1, 0.0}, {0.5, 0.01}});
  PeriodicFaceSplitter splitter(0, kCurrentBehaviour, 0.0);
  for (const MX_CURVE_t curve : {plain, Rational(plain, 2.0)}) {
    MX_CURVE_t moved = 0;
    ASSERT_TRUE(
        splitter.MakeShiftedSPCurve(curve, cylinder, 4.0, true, {0.0, kTwoPi}, false, moved));
    // The expected value is 0.1 + 4.0. With weight 2 the stored u is 0.2, so the shift has to be
    // scaled as well: (0.2 + 8.0) / 2 is 4.1, while adding a bare 4.0 would give 2.1.
    EXPECT_NEAR(LeastU(moved), 4.1, 1e-9);
  }
}

}  // namespace
}  // namespace mendrix
