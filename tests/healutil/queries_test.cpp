// Lengths, topology queries and the questions asked at a point.
#include "kernel/curve/queries.h"

#include <array>
#include <numbers>

#include <vormel/bspline.h>
#include <vormel/faults.h>
#include <vormel/mesh.h>

#include "api/trace.h"
#include "core/healutil/queries/carrier_length.h"
#include "core/healutil/queries/edge_deviation.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/queries/face_set_sphere.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/healutil/queries/point_queries.h"
#include "core/healutil/queries/point_set.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/queries/surface_same_data.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "kernel/common/memory.h"
#include "kernel/face/checks.h"
#include "kernel/values/parameters.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using Queries = OperationTest;

constexpr double kPi = std::numbers::pi;
constexpr MX_VECTOR_t kOrigin{}, kUp{0, 0, 1};

// An open edge on a circle of radius 0.1 about the z axis, from half a radian before the seam to
// half a radian after it.
MX_EDGE_t EdgeThroughSeam(MX_CURVE_t& circle) {
  // The wire is first made straight between two points of the circle, and its line is then
  // exchanged for the circle. The vertices already lie on the new curve, one half a radian below
  // the top of its range and one half a radian above the bottom.
  circle = NewCircle(kOrigin, kUp, 0.1);
  const MX_INTERVAL_t range = CurveInterval(circle);
  const MX_BODY_t wire =
      Wire({CurvePoint(circle, range.high - 0.5), CurvePoint(circle, range.low + 0.5)});
  const MX_EDGE_t edge = Edges(wire)[0];
  // The line must be taken off before the circle can be attached in its place.
  EXPECT_OK(MX_TOPOL_detach_geom(edge));
  EXPECT_OK(MX_EDGE_attach_curves(1, &edge, &circle));
  return edge;
}

TEST_F(Queries, PolylineLengthsCoverAClosedEdgeAndATolerantFin) {
  double length = 0;
  const MX_EDGE_t ring = Edges(CylinderBody(0.02))[0];
  ASSERT_TRUE(EdgePolylineLength(ring, length, 201));
  // Chords fall short of the arc. With some two hundred of them on a radius of 0.02 the shortfall
  // is about 5e-6, so the tolerance is tight enough to notice a polyline that does not close.
  EXPECT_NEAR(length, 2 * kPi * 0.02, 1e-5);

  const MX_EDGE_t edge = Edges(Block())[0];
  MakeTolerant(edge, 1e-5);
  for (const MX_FIN_t fin : Fins(edge)) {
    ASSERT_TRUE(FinPolylineLength(fin, length, 5));
    EXPECT_NEAR(length, 0.1, 1e-9);
  }
  EXPECT_FALSE(EdgePolylineLength(edge, length, 1));
}

TEST_F(Queries, EdgeLengthsFallBackOnWhatCanBeMeasured) {
  const MX_BODY_t block = Block(0.1, 0.2, 0.3);
  const MX_EDGE_t upright = EdgeAt(block, {0, 0, 0.15});
  EXPECT_NEAR(AskEdgeLength(upright, false), 0.3, 1e-12);
  // An interval too short for the kernel is the one error answered by another way of measuring, so
  // the length still comes out. The general failure below gives the value for an unmeasured length
  // instead.
  Fail("MX_CURVE_find_length", MX_ERROR_interval_too_short);
  EXPECT_NEAR(AskEdgeLength(upright, false), 0.3, 1e-12);
  Fail("MX_CURVE_find_length", MX_ERROR_failed);
  EXPECT_EQ(AskEdgeLength(upright, false), ToMXApi::Curve::kUnmeasuredLength);

  ASSERT_OK(TinyFeatureEdgeAttrib(upright).SetLength(0.25));
  EXPECT_EQ(AskEdgeLength(upright, false), 0.25);
  // The three calls are those of the plain query and of the two that were made to fail. The stored
  // length is returned without asking the kernel, even though it differs from the true 0.3.
  EXPECT_EQ(CallCount("MX_CURVE_find_length"), 3);

  double perimeter = 0;
  const MX_FACE_t front = FaceAt(block, {0.05, 0, 0.15});
  // Only the first measured edge fails, and the perimeter still reports success. The front face
  // has sides of 0.1, 0.1, 0.3 and 0.3; one of the short ones is lost, and the upright counts with
  // its stored 0.25.
  Fail("MX_CURVE_find_length", MX_ERROR_failed);
  ASSERT_OK(FacePerimeter(front, perimeter));
  EXPECT_NEAR(perimeter, 0.25 + 0.3 + 0.1, 1e-12);  // the first edge asked is left out

  double length = 0;
  const MX_EDGE_t tolerant = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(tolerant, 1e-5);
  // A fin of a tolerant edge is measured along its own curve, and one of an exact edge, as in the
  // next query, along the curve of the edge.
  ASSERT_OK(AskFinLength(Fins(tolerant)[0], length));
  EXPECT_NEAR(length, 0.1, 1e-12);
  ASSERT_OK(AskFinLength(Fins(EdgeAt(block, {0.1, 0, 0.15}))[0], length));
  EXPECT_NEAR(length, 0.3, 1e-12);

  const MX_EDGE_t ring = Edges(CylinderBody(0.02))[0];
  EXPECT_NEAR(AskEdgeLength(ring, false), 2 * kPi * 0.02, 1e-12);
}

TEST_F(Queries, CarrierLengthsFollowTheEdgeAcrossTheSeam) {
  MX_CURVE_t circle = 0;
  const MX_EDGE_t edge = EdgeThroughSeam(circle);
  const MX_INTERVAL_t range = CurveInterval(circle);
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  bool sense = false, periodic = false;
  double length = 0;
  ASSERT_TRUE(EdgeVertexIntervalLength(edge, curve, interval, sense, periodic, length));
  EXPECT_EQ(curve, circle);
  EXPECT_TRUE(sense);
  EXPECT_TRUE(periodic);
  // The interval is kept ascending by running past the end of the period, from half a radian
  // before the seam to half a radian after it. Taking both vertex parameters as they lie in the
  // range would give the long way round.
  EXPECT_NEAR(interval.low, range.high - 0.5, 1e-9);
  EXPECT_NEAR(interval.high, range.high + 0.5, 1e-9);
  // One radian on a radius of 0.1. The next query measures the whole circle instead, about 0.628,
  // whatever part of it the edge covers.
  EXPECT_NEAR(length, 0.1, 1e-9);

  ASSERT_TRUE(AskEdgeCurveLength(edge, curve, interval, sense, periodic, length));
  EXPECT_NEAR(length, 2 * kPi * 0.1, 1e-9);

  // A tolerant edge has no curve of its own: the gaps answer with none, the length fails.
  const MX_EDGE_t tolerant = Edges(Block())[0];
  MakeTolerant(tolerant, 1e-5);
  EXPECT_TRUE(EdgeVertexGapsToCurve(tolerant, curve, interval, sense, periodic, length));
  EXPECT_EQ(curve, 0);
  EXPECT_FALSE(EdgeVertexIntervalLength(tolerant, curve, interval, sense, periodic, length));
  EXPECT_FALSE(AskEdgeCurveLength(tolerant, curve, interval, sense, periodic, length));
  // Going through the function type shows that the query on fins can be used wherever one on edges
  // is expected.
  const CarrierQuery finQuery = AskFinCurveLength;
  ASSERT_TRUE(finQuery(Fins(tolerant)[0], curve, interval, sense, periodic, length));
  EXPECT_EQ(curve, CurveOf(Fins(tolerant)[0]));
  EXPECT_NEAR(length, 0.1, 1e-9);
}

TEST_F(Queries, FinIntervalsAscendOnAnyCurve) {
  const MX_EDGE_t edge = Edges(Block())[0];
  const auto [start, end] = EndsOf(edge);
  // The line starts at the end vertex, so along it that vertex has parameter 0 and the start
  // vertex 0.1. For a fin that runs from start to end the two must be swapped to give an ascending
  // interval.
  const MX_CURVE_t backwards = NewLine(Position(end), Position(start));
  MX_INTERVAL_t interval{};
  for (const MX_FIN_t fin : Fins(edge)) {
    // This query answers with a code, where 0 is success, while the next one answers with true.
    // Exchanging the two checks would turn their meaning round.
    ASSERT_EQ(AskFinInterval(fin, backwards, interval), 0);
    EXPECT_NEAR(interval.low, 0, 1e-12);
    EXPECT_NEAR(interval.high, 0.1, 1e-12);
    ASSERT_TRUE(AskFinOrEdgeInterval(fin, interval));
    EXPECT_NEAR(IntervalLength(interval), 0.1, 1e-12);
  }
  MakeTolerant(edge, 1e-5);
  ASSERT_TRUE(AskFinOrEdgeInterval(Fins(edge)[0], interval));
  // The interval is in the parameter of the curve, so its length is 1 although the edge is 0.1
  // long. It must not be used as a distance.
  EXPECT_EQ(IntervalLength(interval), 1.0);  // that of its SP-curve

  const MX_EDGE_t ring = Edges(CylinderBody(0.02))[0];
  ASSERT_EQ(AskFinInterval(Fins(ring)[0], CurveOf(ring), interval), 0);
  // A ring has no vertices to limit it, so the fin takes the whole range of its curve.
  EXPECT_NEAR(IntervalLength(interval), IntervalLength(CurveInterval(CurveOf(ring))), 1e-12);
}

TEST_F(Queries, EdgesFindTheirCommonVertexAndTheFaceAcross) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t bottomFront = EdgeAt(block, {0.05, 0, 0}),
                  bottomLeft = EdgeAt(block, {0, 0.05, 0});
  const MX_EDGE_t topBack = EdgeAt(block, {0.05, 0.1, 0.1});
  MX_VERTEX_t vertex = 0;
  ASSERT_TRUE(FindCommonVertex(bottomFront, bottomLeft, vertex));
  EXPECT_EQ(vertex, VertexAt(block, kOrigin));
  EXPECT_FALSE(FindCommonVertex(bottomFront, topBack, vertex));
  // A failed search clears the vertex found by the one before, so a caller that ignores the result
  // does not go on with a stale vertex.
  EXPECT_EQ(vertex, 0);
  double angle = 0;
  ASSERT_TRUE(EdgeChordAngleAtVertex(bottomFront, bottomLeft, angle));
  EXPECT_NEAR(angle, kPi / 2, 1e-12);
  EXPECT_FALSE(EdgeChordAngleAtVertex(bottomFront, topBack, angle));

  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0}), front = FaceAt(block, {0.05, 0, 0.05});
  MX_FACE_t other = 0;
  EXPECT_EQ(OtherFaceOfEdge(bottom, bottomFront, other), 0);
  EXPECT_EQ(other, front);
  // The same code covers two cases: an edge that does not belong to the given face, as here, and
  // an edge of a sheet that has only one face.
  EXPECT_EQ(OtherFaceOfEdge(bottom, topBack, other), kNotBetweenTwoFaces);
  const MX_BODY_t sheet = RectangleSheet();
  EXPECT_EQ(OtherFaceOfEdge(Faces(sheet)[0], Edges(sheet)[0], other), kNotBetweenTwoFaces);
}

bool RunsWithCurve(MX_EDGE_t edge) {
  MX_CURVE_t curve = 0;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  EXPECT_OK(MX_EDGE_ask_oriented_curve(edge, &curve, &sense));
  return sense;
}

TEST_F(Queries, EdgesWithinDistanceOfEachOther) {
  const MX_EDGE_t lower = Edges(RectangleSheet())[0];
  // The sheets are 1e-6 apart, between the two distances asked for, so one answer must be yes and
  // the other no.
  const MX_EDGE_t upper = Edges(Translate(RectangleSheet(), {0, 0, 1e-6}))[0];
  EXPECT_TRUE(EdgesWithinDistance(lower, upper, 1e-5));
  EXPECT_FALSE(EdgesWithinDistance(lower, upper, 1e-7));
  const MX_EDGE_t shorter = Edges(RectangleSheet(0.05, 0.1))[0];
  EXPECT_TRUE(EdgesWithinDistance(lower, shorter, 1e-5));
}

TEST_F(Queries, TheSphereOfAFaceSetHoldsItsTolerances) {
  const MX_BODY_t sheet = RectangleSheet(0.1, 0.2);
  const MX_EDGE_t edge = Edges(sheet)[0];
  MakeTolerant(edge, 1e-3);
  MX_VECTOR_t centre{};
  double radius = 0;
  ASSERT_TRUE(FacesEnclosingSphere(Faces(sheet), centre, radius));
  EXPECT_LT(Distance(centre, {0.05, 0.1, 0}), 1e-3);
  // A vertex counts as a ball of its own tolerance, so the sphere has to reach past the point by
  // that much. The small allowance is for rounding.
  for (const MX_VERTEX_t vertex : Vertices(sheet))
    EXPECT_GE(radius, Distance(centre, Position(vertex)) + Precision(vertex) - 1e-12);
  EXPECT_GE(radius, Distance(centre, PositionAlong(edge, 0.5)) + 1e-3 - 1e-12);
  // A corner is about 0.112 from the centre. The upper bound stops a sphere that is merely large
  // enough from passing.
  EXPECT_LT(radius, Distance(centre, kOrigin) + 2e-3);
  EXPECT_FALSE(FacesEnclosingSphere({}, centre, radius));
}

TEST_F(Queries, PointsAtFractionsRunInTheEdgesDirection) {
  const MX_BODY_t wire = Wire({kOrigin, {0.1, 0.2, 0}});
  ASSERT_OK(MX_BODY_reverse_orientation(wire));
  const MX_EDGE_t edge = Edges(wire)[0];
  // Reversing the wire must really have turned the edge against its curve. Otherwise points taken
  // along the curve and points taken along the edge would agree, and the checks below would show
  // nothing.
  ASSERT_FALSE(RunsWithCurve(edge));
  const auto [start, end] = EndsOf(edge);
  const std::array<double, 3> fractions{0, 0.5, 1};
  std::array<MX_VECTOR_t, 3> points{};
  ASSERT_TRUE(EvalEdgeAtFractionChecked(edge, fractions, points));
  EXPECT_LT(Distance(points[0], Position(start)), 1e-12);
  EXPECT_LT(Distance(points[1], Midpoint(Position(start), Position(end))), 1e-12);
  EXPECT_LT(Distance(points[2], Position(end)), 1e-12);
}

TEST_F(Queries, CurvesAndFinsOfAnEdge) {
  std::vector<MX_FIN_t> fins;
  std::vector<MX_CURVE_t> curves;
  std::vector<MX_INTERVAL_t> intervals;
  const MX_EDGE_t exact = Edges(Block())[0];
  ASSERT_TRUE(CollectFinCurves(exact, fins, curves, intervals, false));
  EXPECT_TRUE(fins.empty());
  // With the flag set, fins without a curve of their own are listed too, each with 0 in place of
  // the curve, so a caller has to test for 0 before using an entry.
  ASSERT_TRUE(CollectFinCurves(exact, fins, curves, intervals, true));
  EXPECT_EQ(fins, Fins(exact));
  EXPECT_EQ(curves, (std::vector<MX_CURVE_t>{0, 0}));

  const MX_EDGE_t tolerant = Edges(Block())[0];
  MakeTolerant(tolerant, 1e-5);
  ASSERT_TRUE(CollectFinCurves(tolerant, fins, curves, intervals, false));
  ASSERT_EQ(curves.size(), 2u);
  EXPECT_EQ(curves[1], CurveOf(fins[1]));
  EXPECT_EQ(intervals[1].high - intervals[1].low, 1.0);
  // Starts at a value that is not the answer, so the check shows that 0 was written. Having no
  // curve is a valid answer here, and the returned code is still that of success.
  MX_CURVE_t nominal = 1;
  EXPECT_EQ(AskEdgeNominalCurve(tolerant, nominal), 0);
  EXPECT_EQ(nominal, 0);
}

TEST_F(Queries, FacesThatReachTheSidesOfTheirSurfaceBox) {
  const MX_BODY_t sheet = SplineSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  EXPECT_TRUE(FaceTouchesSurfBoxEdges(face, true, false));
  EXPECT_TRUE(FaceTouchesSurfBoxEdges(face, false, true));
  // With neither flag set there is no side to reach, so even a face that fills its surface box
  // gives false.
  EXPECT_FALSE(FaceTouchesSurfBoxEdges(face, false, false));
  const MX_UVBOX_t box = SurfBox(SurfOf(face));
  for (const MX_EDGE_t edge : Edges(sheet)) {
    int side = 0;
    double parameter = 0;
    MX_FIN_t fin = 0;
    ASSERT_TRUE(FindEdgeFinOnUVBoxSide(edge, 1e-6, side, parameter, fin));
    EXPECT_EQ(fin, Fins(edge)[0]);
    // The side serves as an index: 1 and 2 are the low and high u, 3 and 4 the low and high v. The
    // first entry only fills the place of 0, and at() throws for a side beyond the table.
    const std::array<double, 5> constants{0, box.umin, box.umax, box.vmin, box.vmax};
    EXPECT_NEAR(parameter, constants.at(side), 1e-9);
  }

  const MX_BODY_t plate = PolygonSheet({{0.02, 0.02, 0}, {0.08, 0.02, 0}, {0.05, 0.08, 0}});
  const MX_FACE_t onSpline = Faces(plate)[0];
  // The triangle takes over the surface of the spline sheet but keeps its own boundary, which lies
  // well inside. It shows that the extent of the face counts and not that of its surface.
  ASSERT_OK(MX_TOPOL_detach_geom(onSpline));
  const MX_SURF_t surf = SurfOf(face);
  const MX_LOGICAL_t sense = MX_LOGICAL_true;
  ASSERT_OK(MX_FACE_attach_surfs(1, &onSpline, &surf, &sense));
  EXPECT_FALSE(FaceTouchesSurfBoxEdges(onSpline, true, true));
}

TEST_F(Queries, GeometryFaultsAndOffsets) {
  EXPECT_EQ(CountGeomFaults(NewCircle(kOrigin, kUp, 0.1)), 0);
  const MX_CURVE_t folded = NewBCurve({{0, 0, 0}, {0.2, 0.1, 0}, {-0.1, 0.1, 0}, {0.1, 0, 0}});
  EXPECT_GT(CountGeomFaults(folded), 0);
  Fail("MX_GEOM_check", MX_ERROR_failed);
  // The count is negative when the check itself fails, so that this cannot be mistaken for 0, a
  // geometry without faults.
  EXPECT_EQ(CountGeomFaults(folded), -1);

  const MX_SURF_t plane = NewPlane(kOrigin, kUp);
  MX_SURF_t base = 0;
  ASSERT_TRUE(AskOffsetUnderlyingSurf(NewOffset(plane, 0.01), base));
  EXPECT_EQ(base, plane);
  EXPECT_FALSE(AskOffsetUnderlyingSurf(plane, base));
  EXPECT_EQ(base, plane);
}

TEST_F(Queries, NormalsAndTangentsAtAPoint) {
  const MX_BODY_t block = Block();
  MX_VECTOR_t normal{};
  for (const auto& [where, outward] : {std::pair{MX_VECTOR_t{0.05, 0.05, 0}, MX_VECTOR_t{0, 0, -1}},
                                       std::pair{MX_VECTOR_t{0.05, 0.05, 0.1}, kUp}}) {
    // The point lies 0.01 outside the block, so it must first be brought onto the face. The normal
    // points out of the block at the bottom as well as at the top.
    ASSERT_TRUE(FaceNormalNearPoint(FaceAt(block, where), where + 0.01 * outward, normal));
    EXPECT_LT(Distance(normal, outward), 1e-12);
  }

  const MX_SURF_t plane = NewPlane(kOrigin, {0, 0, -1});
  // The point is above the plane while the normal points down, so the result follows the direction
  // of the surface and not the side on which the point lies.
  ASSERT_OK(SurfNormalAtProjection(plane, {0.3, 0.2, 0.001}, normal));
  EXPECT_LT(Distance(normal, {0, 0, -1}), 1e-12);

  const MX_CURVE_t corner = NewPolyline({kOrigin, {0.1, 0, 0}, {0.1, 0.1, 0}});
  MX_VECTOR_t before{}, after{};
  // At the kink the curve has two tangents. The flag false takes the one arriving, along x, and
  // true the one leaving, along y. Neither need have unit length, so both are normalised before
  // they are compared.
  EvalCurveTangentAtPoint(corner, {0.1, 0, 0}, false, before);
  EvalCurveTangentAtPoint(corner, {0.1, 0, 0}, true, after);
  EXPECT_LT(Distance(UnitVector(before), {1, 0, 0}), 1e-9);
  EXPECT_LT(Distance(UnitVector(after), {0, 1, 0}), 1e-9);
}

TEST_F(Queries, ProjectionRefusesBSurfacesThatAreClosedButNotPeriodic) {
  double distance = 0;
  MX_VECTOR_t nearest{};
  ASSERT_OK(ProjectPointOnGeom({0.3, 0.2, 0.5}, NewPlane(kOrigin, kUp), distance, &nearest));
  EXPECT_NEAR(distance, 0.5, 1e-12);
  EXPECT_LT(Distance(nearest, {0.3, 0.2, 0}), 1e-12);

  // The last point repeats the first, so the rows built from it close up in u without the surface
  // being periodic.
  const std::vector<MX_VECTOR_t> ring{
      {0.1, 0, 0}, {0, 0.1, 0}, {-0.1, 0, 0}, {0, -0.1, 0}, {0.1, 0, 0}};
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (const MX_VECTOR_t& point : ring) rows.push_back({point, point + MX_VECTOR_t{0, 0, 0.1}});
  BSurfData closed = BSurfDataOf(NewBSurface(rows));
  closed.uClosed = true;
  const MX_SURF_t tube = NewBSurfOf(closed);
  EXPECT_EQ(ProjectPointOnGeom(kOrigin, tube, distance), kClosedBSurfNotProjected);
  // The refusal also resets the distance, which still held 0.5 from the plane before it.
  EXPECT_EQ(distance, 0.0);
}

TEST_F(Queries, SmoothEdgesAndSensesForTheSimplifier) {
  const MX_BODY_t block = FilletedBlock();
  const MX_FACE_t fillet = Faces(block).back();
  std::vector<int> edges;
  ASSERT_TRUE(CollectSmoothFaceEdges(fillet, 0.01, edges));
  EXPECT_EQ(edges.size(), 2u);
  // This face has no smooth edge, which is reported as false, and the list is emptied of the two
  // edges found before.
  EXPECT_FALSE(CollectSmoothFaceEdges(Faces(block)[0], 0.01, edges));
  EXPECT_TRUE(edges.empty());
  // The two edges lie between the fillet and its neighbours, so both are met from two faces of the
  // set. The count shows that an edge is listed only once.
  ASSERT_TRUE(CollectSmoothFaceEdgesSet(Faces(block), 0.01, edges));
  EXPECT_EQ(edges.size(), 2u);

  EXPECT_TRUE(
      ListHasEntityOfClass({SurfOf(fillet), SurfOf(Faces(AsSplines(block))[0])}, MX_CLASS_bsurf));
  EXPECT_FALSE(ListHasEntityOfClass({SurfOf(fillet)}, MX_CLASS_bsurf));
  EXPECT_FALSE(ListHasEntityOfClass({}, MX_CLASS_bsurf));

  const MX_CURVE_t line = NewLine(kOrigin, {1, 0, 0});
  bool sameWay = false;
  ASSERT_TRUE(CurvesRunSameWay(line, {0, 0.1}, NewBCurve({kOrigin, {0.1, 0, 0}}), sameWay, 20));
  EXPECT_TRUE(sameWay);
  ASSERT_TRUE(CurvesRunSameWay(line, {0, 0.1}, NewBCurve({{0.1, 0, 0}, kOrigin}), sameWay, 20));
  EXPECT_FALSE(sameWay);
  // Set to true beforehand, so that the last check can tell an untouched result from one set to
  // false. Lines at right angles run neither the same way nor the opposite one, and the query
  // fails.
  sameWay = true;
  EXPECT_FALSE(CurvesRunSameWay(line, {0, 0.1}, NewLine(kOrigin, {0, 1, 0}), sameWay, 20));
  EXPECT_TRUE(sameWay);
}

TEST_F(Queries, APointSetIsHeldByABallThatLeansToItsOutliers) {
  MX_VECTOR_t centre{};
  double radius = 0;
  ASSERT_TRUE(PointSetCentroidAxis(std::vector<MX_VECTOR_t>{{0.1, 0.2, 0.3}}, centre, radius));
  // A single point gets a small radius in place of 0, so the ball is never empty of extent.
  EXPECT_EQ(radius, 1e-8);
  EXPECT_LT(Distance(centre, {0.1, 0.2, 0.3}), 1e-15);
  ASSERT_TRUE(PointSetCentroidAxis(std::vector<MX_VECTOR_t>{kOrigin, {2, 0, 0}}, centre, radius));
  EXPECT_LT(Distance(centre, {1, 0, 0}), 1e-15);
  EXPECT_NEAR(radius, 1, 1e-15);
  // Three points at one end and one at the other: the centre lies nearer the middle than the mean.
  const std::vector<MX_VECTOR_t> lopsided{kOrigin, kOrigin, kOrigin, {4, 0, 0}};
  ASSERT_TRUE(PointSetCentroidAxis(lopsided, centre, radius));
  // The mean of the points is x = 1, and a ball round it would need a radius of 3 to reach the
  // last one. Halfway between the ends, at x = 2, a radius of 2 is enough.
  EXPECT_NEAR(centre.x, 2, 1e-12);
  EXPECT_NEAR(radius, 2, 1e-12);
  EXPECT_FALSE(PointSetCentroidAxis({}, centre, radius));
}

TEST_F(Queries, SurfacesHaveTheSameDataOnlyWhenBuiltFromTheSameNumbers) {
  // Two values this close to zero count as equal despite their different signs, since a purely
  // relative comparison would part them. Near 1 a difference of 1e-14 is already too much.
  EXPECT_TRUE(ValuesEqualRelative(1e-16, -3e-16));
  EXPECT_FALSE(ValuesEqualRelative(1.0, 1.00000000000001));
  const MX_SURF_t cylinder = NewCylinder(kOrigin, kUp, 0.02);
  EXPECT_TRUE(SurfsHaveSameData(cylinder, cylinder));
  EXPECT_FALSE(SurfsHaveSameData(0, 0));
  // The two offsets stand on different cylinders with the same numbers, so the comparison has to
  // go down to the underlying surfaces and cannot stop at their tags.
  EXPECT_TRUE(SurfsHaveSameData(NewOffset(cylinder, 0.01),
                                NewOffset(NewCylinder(kOrigin, kUp, 0.02), 0.01)));
  EXPECT_FALSE(SurfsHaveSameData(NewOffset(cylinder, 0.01), NewOffset(cylinder, 0.02)));
  EXPECT_FALSE(SurfsHaveSameData(cylinder, NewCylinder(kOrigin, kUp, 0.02 * (1 + 1e-14))));
  const std::vector<std::vector<MX_VECTOR_t>> rows{{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}};
  EXPECT_TRUE(SurfsHaveSameData(NewBSurface(rows), NewBSurface(rows)));
  // Both surfaces are flat and lie in z = 0, yet they differ in class. What is compared is the
  // data and not the shape.
  EXPECT_FALSE(SurfsHaveSameData(NewBSurface(rows), NewPlane(kOrigin, kUp)));
}

TEST_F(Queries, MeshDefectsAreReportedAsFaceFaults) {
  MX_FAULT_t fault = 0;
  ASSERT_TRUE(ToMXApi::Face::TranslateSplitToken(MX_MESH_defect_non_manifold, fault));
  EXPECT_EQ(fault, MX_FAULT_mesh_2);
  ASSERT_TRUE(ToMXApi::Face::TranslateSplitToken(MX_MESH_defect_foldover, fault));
  EXPECT_EQ(fault, MX_FAULT_mesh_other);
  // A token that is no defect is refused and the fault from the call before stays in place, so the
  // result has to be tested before the fault is used.
  EXPECT_FALSE(
      ToMXApi::Face::TranslateSplitToken(MX_MESH_defect_foldover + 2, fault));  // no defect
  EXPECT_EQ(fault, MX_FAULT_mesh_other);
}

}  // namespace
}  // namespace mendrix
