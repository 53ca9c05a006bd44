// Exchanging an edge's curve and its fins' curves together.
#include "core/healutil/replacement/edge_and_fin_curves.h"

#include <vormel/attach.h>
#include <vormel/surface.h>

#include "api/version.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using EdgeAndFinCurves = OperationTest;

// New SP-curves for the fins of a tolerant edge between planar faces, in the edge's fin order.
FinCurves RemadeFinCurves(MX_EDGE_t edge) {
  // The two lists run in step, so place i of both belongs to the edge's i-th fin. The callers rely
  // on this when they compare made.curves[0] with the curve of Fins(edge)[0].
  FinCurves made;
  for (const MX_FIN_t fin : Fins(edge)) {
    const MX_SURF_t surf = SurfOf(FaceOf(fin));
    // Each fin's own surface gives the parameters, so the same two vertices have different pairs
    // on the two faces. On a plane a straight line between two parameter points is straight in
    // space too, so two points are enough.
    std::vector<MX_UV_t> ends;
    for (const MX_VERTEX_t vertex : EndsOf(fin))
      ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(vertex)));
    made.curves.push_back(NewSpCurve(surf, ends));
    made.intervals.push_back({0, 1});
  }
  return made;
}

TEST_F(EdgeAndFinCurves, FinCurvesAreExchangedTogether) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  // The fins' own curves are read next, so the edge has to be made tolerant first.
  MakeTolerant(edge, 1e-5);
  const std::vector<MX_CURVE_t> old = {CurveOf(Fins(edge)[0]), CurveOf(Fins(edge)[1])};
  const FinCurves made = RemadeFinCurves(edge);
  // The 0 gives no new edge curve, so only the fins' curves are exchanged.
  ASSERT_OK(ReattachEdgeAndFinCurves(edge, 0, made, 1e-5, true, false));
  EXPECT_EQ(CurveOf(Fins(edge)[0]), made.curves[0]);
  EXPECT_EQ(CurveOf(Fins(edge)[1]), made.curves[1]);
  // The replaced curves are deleted, not just detached, so a caller must not use their tags
  // afterwards.
  EXPECT_FALSE(Exists(old[0]));
  EXPECT_FALSE(Exists(old[1]));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgeAndFinCurves, AFailureLeavesTheEdgeAsItWas) {
  for (const int version : {kCurrentBehaviour, Release(32, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t block = Block();
    const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
    MakeTolerant(edge, 1e-5);
    const std::vector<MX_CURVE_t> old = {CurveOf(Fins(edge)[0]), CurveOf(Fins(edge)[1])};
    const FinCurves made = RemadeFinCurves(edge);
    // Set only once the edge is tolerant and the new curves are made, so that the failure falls in
    // the exchange and not in the preparation.
    Fail("MX_FIN_attach_curves", MX_ERROR_failed, {.after = 1});
    EXPECT_EQ(ReattachEdgeAndFinCurves(edge, 0, made, 1e-5, true, false), MX_ERROR_failed);
    // The tags are compared, so the very curves that were there must come back, not copies of
    // them.
    EXPECT_EQ(CurveOf(Fins(edge)[0]), old[0]);
    EXPECT_EQ(CurveOf(Fins(edge)[1]), old[1]);
    EXPECT_THAT(block, ChecksClean());
  }
}

TEST_F(EdgeAndFinCurves, AFinWithoutACurveKeepsItsPlaceInTheLists) {
  // Before 33.1 such a fin counts as a failure, but the later fins must not move up.
  const int version = Release(32, 0, 0);
  UseBehaviour(version);
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const std::vector<MX_FIN_t> fins = Fins(edge);
  const MX_CURVE_t second = CurveOf(fins[1]);
  // The first fin is the one emptied, because only a gap before another curve can show whether
  // later entries move up.
  ASSERT_OK(MX_TOPOL_detach_geom(fins[0]));
  MX_CURVE_t edgeCurve = 0;
  FinCurves old;
  EXPECT_OK(DetachEdgeAndFinCurves(edge, edgeCurve, old, version, false));
  // The 0 holds the first fin's place. A list of {second} alone would hand the second fin's curve
  // to the first fin when the lists are put back.
  EXPECT_EQ(old.curves, (std::vector<MX_CURVE_t>{0, second}));
  ASSERT_EQ(old.intervals.size(), 2u);

  // Putting them back gives the second fin its own curve, and the first none.
  ASSERT_OK(AttachEdgeAndFinCurves(edge, 0, old, version, false, true));
  EXPECT_EQ(CurveOf(fins[0]), 0);
  EXPECT_EQ(CurveOf(fins[1]), second);
}

TEST_F(EdgeAndFinCurves, AnEdgeCurveAloneIsGivenOnlyWhereTheVerticesReachIt) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const auto [start, end] = EndsOf(edge);
  // The curve starts 1e-3 from the start vertex, a thousand times the 1e-6 allowed below.
  const MX_CURVE_t off = NewBCurve({Position(start) + MX_VECTOR_t{0, 0, 1e-3}, Position(end)});
  // Taken after the curve is made, so that the new curve itself does not count as a change.
  const auto before = Digest();
  EXPECT_EQ(ReattachEdgeAndFinCurves(edge, off, {}, 1e-6, true, false), kVertexNotOnNewCurve);
  EXPECT_EQ(Digest(), before);

  const MX_CURVE_t old = CurveOf(edge);
  const MX_CURVE_t spline = NewBCurve({Position(start), Position(end)});
  ASSERT_OK(ReattachEdgeAndFinCurves(edge, spline, {}, 1e-6, true, false));
  EXPECT_EQ(CurveOf(edge), spline);
  EXPECT_FALSE(Exists(old));
  EXPECT_THAT(block, ChecksClean());

  // Without the check the kernel attaches what it is given.
  const MX_BODY_t wire = Wire({{0, 0, 0}, {0.1, 0, 0}});
  // Both ends lie 1e-4 from the wire's vertices, a hundred times the 1e-6 passed, so the check
  // would have refused this curve.
  const MX_CURVE_t elsewhere = NewBCurve({{0, 1e-4, 0}, {0.1, 1e-4, 0}});
  ASSERT_OK(ReattachEdgeAndFinCurves(Edges(wire)[0], elsewhere, {}, 1e-6, false, true));
  EXPECT_EQ(CurveOf(Edges(wire)[0]), elsewhere);
}

TEST_F(EdgeAndFinCurves, PolylineFinsGiveWayToANominalCurve) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const auto before = Digest();
  EXPECT_FALSE(AttachNominalEdgeCurve(edge, kCurrentBehaviour));  // no polylines
  EXPECT_EQ(Digest(), before);

  const MX_FIN_t fin = Fins(edge)[0];
  const auto [start, end] = EndsOf(fin);
  // The fin gives up its present curve before the polyline is attached in its place.
  ASSERT_OK(MX_TOPOL_detach_geom(fin));
  const MX_CURVE_t polyline =
      NewPolyline({Position(start), Midpoint(Position(start), Position(end)), Position(end)});
  // The polyline is attached over its whole interval, so that it reaches from one end of the fin
  // to the other.
  const MX_INTERVAL_t whole = CurveInterval(polyline);
  ASSERT_OK(MX_FIN_attach_curves(1, &fin, &polyline, &whole));
  // Read after the polyline is on, since the exchange must leave the edge's precision exactly as
  // it finds it.
  const double precision = Precision(edge);
  ASSERT_TRUE(AttachNominalEdgeCurve(edge, kCurrentBehaviour));
  EXPECT_NE(Get(MX_EDGE_ask_curve_nmnl, edge), 0);
  EXPECT_NE(ClassOf(CurveOf(fin)), MX_CLASS_pline);  // the kernel makes one from the nominal curve
  EXPECT_EQ(Precision(edge), precision);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace
}  // namespace mendrix
