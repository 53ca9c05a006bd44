// Checking, measuring, sampling and faceting faces.
#include <algorithm>
#include <cmath>

#include <vormel/facet.h>

#include "kernel/codes.h"
#include "kernel/face/blends.h"
#include "kernel/face/boundary_data.h"
#include "kernel/face/checks.h"
#include "kernel/face/coincidence.h"
#include "kernel/face/facets.h"
#include "kernel/face/measures.h"
#include "kernel/face/mesh_content.h"
#include "kernel/face/repair.h"
#include "kernel/face/sampling.h"
#include "kernel/face/sharp_corners.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix::ToMXApi::Face {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using Points = std::vector<MX_VECTOR_t>;
using FaceChecks = OperationTest;
using FaceMeasures = OperationTest;
using FaceBoundary = OperationTest;
using FaceFacets = OperationTest;

MX_FACE_t Square(MX_VECTOR_t corner = {}) { return Faces(RectangleSheet(0.1, 0.1, corner))[0]; }

// Two sides of the square's loop are made to cross, which gives a face with one certain fault for
// the tests below.
MX_FACE_t BowTie() {
  const MX_FACE_t face = Square();
  CrossLoop(Loops(face)[0]);
  return face;
}

double Between(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

TEST_F(FaceChecks, BowTieGivesACrossingWithItsTwoFins) {
  bool found = true;
  FaultRecord fault;
  // `found` starts as true, so a false must have been written. The token reads `MX_FAULT_corrupt`
  // even though there is no fault, so callers have to go by `found` and not by the token.
  ASSERT_OK(FindFault13804(Square(), found, &fault));
  EXPECT_FALSE(found);
  EXPECT_EQ(fault.token, MX_FAULT_corrupt);

  const MX_FACE_t face = BowTie();
  ASSERT_OK(FindFault13804(face, found, &fault));
  ASSERT_TRUE(found);
  EXPECT_EQ(fault.token, 13804);
  const Tags fins = Fins(face);
  // In a loop of four, fins 1 and 3 lie opposite each other. The order in which the fault names
  // them is left open.
  EXPECT_THAT((Tags{fault.entity1, fault.entity2}), UnorderedElementsAre(fins[1], fins[3]));

  bool clean = true;  // the fins do not follow each other, so there is no corner to repair
  EXPECT_OK(CheckAndRepairFinLoops(face, clean));
  EXPECT_FALSE(clean);
}

TEST_F(FaceChecks, OnlyACrossingAtASharpCornerIsRepairedAndCheckedAgain) {
  // The number of checks tells whether a repair took place: two mean that the face was checked,
  // repaired and checked again, one that the crossing was left alone.
  for (const auto& [bulge, checks] : {std::pair{0.002, 2}, {0.01, 1}}) {
    // A thin triangle, 0.003 high over a base of 0.1, with an angle of less than two degrees at
    // the origin. The base is then replaced by a curve that swings by `bulge` to both sides and so
    // crosses the long side.
    const MX_FACE_t face = Faces(PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.003, 0}}))[0];
    const MX_EDGE_t base = EdgeAt(BodyOf(face), {0.05, -0.01, 0});
    const MX_CURVE_t wavy =
        NewBCurve({{0, 0, 0}, {0.03, bulge, 0}, {0.06, -bulge, 0}, {0.1, 0, 0}});
    RemoveGeometry(base);
    ASSERT_OK(MX_EDGE_attach_curves(1, &base, &wavy));
    ASSERT_THAT(FaultTokens(face), ::testing::Contains(MX_FAULT_boundary_crosses));
    // Read after the assertion above, so that checks made there are not counted.
    const int before = CallCount("MX_FACE_check");
    bool clean = false;
    EXPECT_OK(CheckAndRepairFinLoops(face, clean));
    EXPECT_EQ(CallCount("MX_FACE_check") - before, checks);
    // `clean` has to agree with a fresh look at the face, whether or not the crossing could be
    // repaired.
    EXPECT_EQ(clean, Faults(face).empty());
  }
}

TEST_F(FaceChecks, AMeshIsSearchedForDefectsInPlaceOfItsCheck) {
  const MX_BODY_t body = SplineSheet();
  const MX_FACE_t face = Faces(body)[0];
  const MX_MESH_find_defects_o_t meshOptions{.o_t_version = 3, .find_slits = 1};
  MX_FACE_check_o_t options = DefaultCheckOptions();
  std::vector<FaultRecord> faults;
  // The face has an ordinary surface here, so the mesh check within the normal check stays on.
  ASSERT_OK(CheckMeshFaults(face, meshOptions, options, faults));
  EXPECT_EQ(options.mesh, MX_CHECK_mesh_on);

  // From here on the face carries a mesh. The search for defects takes over, and the same
  // `options` must be switched to off, or the mesh would be examined twice.
  Faceted(body, 1e-3);
  Tags mixedEdges;
  EXPECT_EQ(ClassifyMeshContent(face, mixedEdges), MeshContent::kMeshSurf);
  ASSERT_OK(FixMeshDefectsProtected(face, 1e-6));
  ASSERT_OK(CheckMeshFaults(face, meshOptions, options, faults));
  EXPECT_EQ(options.mesh, MX_CHECK_mesh_off);
  EXPECT_THAT(faults, SizeIs(0));
}

TEST_F(FaceChecks, EachSelectionSeesOnlyItsOwnFaults) {
  const MX_FACE_t reversed = Square();
  // A loop that runs the wrong way is a fault of loops and not of contacts, so the first count
  // must see it and the second must not. `contacts` starts at 1 to show that the zero is written.
  ReverseLoop(Loops(reversed)[0]);
  int loops = 0, contacts = 1, all = 0;
  ASSERT_OK(CountFaults(reversed, loops));
  ASSERT_OK(CountFaultsByVersion2(reversed, contacts));
  ASSERT_OK(CountFaultsByVersion(reversed, all, /*thorough=*/false));
  EXPECT_GT(loops, 0);
  EXPECT_EQ(contacts, 0);
  // The count without a selection includes the loop faults and possibly others that follow from
  // them.
  EXPECT_GE(all, loops);
}

TEST_F(FaceChecks, CountsStopAtTheFirstFaultyFaceUnlessAllAreWanted) {
  // The first face has no fault and the other two are built alike. If a bow tie has n faults, the
  // short count stops at n and the full one gives 2n.
  const Tags faces{Square(), BowTie(), BowTie()};
  int first = 0, all = 0;
  ASSERT_OK(CountFaultsOfFaces(faces, first, /*all=*/false));
  ASSERT_OK(CountFaultsOfFaces(faces, all, /*all=*/true));
  EXPECT_GT(first, 0);
  EXPECT_EQ(all, 2 * first);
}

TEST_F(FaceChecks, NeighboursFaultsAndFailuresCount) {
  const MX_BODY_t block = Block();
  const Tags bottom{Faces(block)[0]};
  int count = 0;
  // The first check passes and the second fails. Neither face has a fault, so the count of 1
  // stands for the failed check itself: a face that cannot be checked counts as faulty.
  Fail("MX_FACE_check", MX_ERROR_failed, {.after = 1});
  EXPECT_EQ(CountFaultsWithAdjacent(bottom, count, /*all=*/false), MX_ERROR_failed);
  EXPECT_EQ(count, 1);

  // The corner that moves is at the top, so the bottom stays sound but the side faces that meet
  // there do not. Counting the bottom alone gives 0, and its neighbours bring the faults in.
  DisplaceVertex(VertexAt(block, {0, 0, 0.1}), {0.01, 0.01, 0.01});
  ASSERT_OK(CountFaultsOfFaces(bottom, count, /*all=*/true));
  EXPECT_EQ(count, 0);
  ASSERT_OK(CountFaultsWithAdjacent(bottom, count, /*all=*/false));
  EXPECT_GT(count, 0);
}

TEST_F(FaceChecks, AClashSurvivesAFailureOfEitherOrder) {
  const MX_FACE_t flat = Square();
  // The upright sheet passes through the flat one along y = 0.05, well inside both, so there is
  // one clash to find.
  const MX_FACE_t upright = Faces(PolygonSheet(
      {{0.02, 0.05, -0.01}, {0.08, 0.05, -0.01}, {0.08, 0.05, 0.01}, {0.02, 0.05, 0.01}}))[0];
  int count = 0;
  // The pair is checked in both orders, and one of the two is made to fail in turn. The other
  // still finds the clash, so the failure is dropped and the count is 1.
  for (const int after : {0, 1}) {
    Fail("MX_FACE_check_pair", MX_ERROR_failed, {.after = after});
    EXPECT_OK(CheckPair(flat, upright, count, /*bothWays=*/true));
    EXPECT_EQ(count, 1);
  }
  Fail("MX_FACE_check_pair", MX_ERROR_failed);
  // With a single order there is no second result to fall back on, so the failure is returned and
  // the count is 0.
  EXPECT_EQ(CheckPair(flat, upright, count, /*bothWays=*/false), MX_ERROR_failed);
  EXPECT_EQ(count, 0);
}

TEST_F(FaceMeasures, SizeAndContainment) {
  const MX_FACE_t face = Faces(RectangleSheet(0.2, 0.1))[0];
  double area = 0, perimeter = 0;
  MX_VECTOR_t centre{};
  Points moments;
  // For a rectangle of 0.2 by 0.1 the area is 0.02, the centre {0.1, 0.05} and the perimeter 0.6.
  ASSERT_OK(EvalMassPropsVector(face, area, perimeter, centre, moments, 0.99));
  EXPECT_NEAR(area, 0.02, 1e-9);
  EXPECT_LT(Between(centre, {0.1, 0.05, 0}), 1e-9);
  ASSERT_THAT(moments, SizeIs(3));
  // For a flat figure in the plane z = 0, the moment about z is the sum of the moments about x and
  // y.
  EXPECT_NEAR(moments[2].z, moments[0].x + moments[1].y, 1e-12);
  // Cleared, so that the value checked next must come from `EvalArea`, which also has to accept
  // that no area is wanted.
  perimeter = 0;
  ASSERT_OK(EvalArea(face, nullptr, &perimeter, 0.99));
  EXPECT_NEAR(perimeter, 0.6, 1e-9);

  Tags holders;
  // The points lie inside the face, on its first edge and outside it. The answers keep that order,
  // with 0 for the point that nothing holds.
  ASSERT_OK(ContainsVectorsVector(face, {centre, {0.1, 0, 0}, {0.3, 0, 0}}, holders, false));
  EXPECT_THAT(holders, ElementsAre(face, Edges(face)[0], 0));
  Tags mixedEdges;
  EXPECT_EQ(ClassifyMeshContent(face, mixedEdges), MeshContent::kNone);
}

TEST_F(FaceMeasures, ParameterBoxes) {
  bool covers = false;
  ASSERT_OK(IsUVBox(Faces(SplineSheet())[0], covers));
  EXPECT_TRUE(covers);
  const MX_FACE_t face = Square();
  ASSERT_OK(IsUVBox(face, covers));
  EXPECT_FALSE(covers);

  // The sliver lies on the surface of the face, so their parameters can be put into one box.
  const Tags parts{face, AddSliver(Fins(face)[0], 0.03)};
  MX_UVBOX_t box{};
  // The second square belongs to another sheet with a surface of its own, and parameters of
  // different surfaces cannot share a box.
  EXPECT_EQ(FindUVBoxOfFaces({face, Square()}, box), kGoalNotReached);
  // The first face succeeds and the second fails. The box must come back empty rather than
  // covering the first face alone.
  Fail("MX_FACE_find_uvbox", MX_ERROR_failed, {.after = 1});
  EXPECT_EQ(FindUVBoxOfFaces(parts, box), MX_ERROR_failed);
  EXPECT_EQ(box.umax - box.umin, 0);
  ASSERT_OK(FindUVBoxOfFaces(parts, box));
  EXPECT_NEAR(box.umax - box.umin, 0.1, 1e-6);
  EXPECT_NEAR(box.vmax - box.vmin, 0.1, 1e-6);
}

TEST_F(FaceMeasures, CoincidenceTellsTheSense) {
  // The square faces up and lies 1e-6 above the bottom of the block, which faces down. They
  // coincide within 1e-5 with opposite senses, but not within 1e-7.
  const MX_FACE_t up = Square({0, 0, 1e-6}), down = Faces(Block())[0];
  bool coincident = false, opposite = false;
  ASSERT_OK(IsCoincident(up, down, 1e-5, coincident, &opposite));
  EXPECT_TRUE(coincident && opposite);
  ASSERT_OK(IsCoincident(up, Square(), 1e-5, coincident, &opposite));
  EXPECT_TRUE(coincident && !opposite);
  ASSERT_OK(IsCoincidentWithin(up, down, 1e-7, /*differentBodies=*/true, coincident));
  EXPECT_FALSE(coincident);
  // A face is not coincident with itself, so callers need not filter out equal tags.
  ASSERT_OK(IsCoincident(up, up, 1e-5, coincident));
  EXPECT_FALSE(coincident);
}

TEST_F(FaceMeasures, AFilletAndTheFacesUnderIt) {
  const MX_BODY_t body = FilletedBlock();
  const MX_FACE_t fillet = Faces(body).back();
  std::vector<Tags> chains;
  std::vector<double> radii;
  ASSERT_OK(IdentifyBlendsChains({fillet}, MX_BLEND_REQUEST_chains_through, 1e-6, chains, &radii,
                                 nullptr, MX_BLEND_SURFS_ordinary));
  EXPECT_THAT(chains, ElementsAre(Tags{fillet}));
  EXPECT_THAT(radii, ElementsAre(::testing::DoubleNear(0.02, 1e-9)));
  // The set starts out holding the fillet, which must not be in the result: the answer is just the
  // two planes that the fillet joins.
  std::set<int> unders{fillet};
  ASSERT_OK(FindBlendUndersSet(fillet, 1e-6, unders));
  EXPECT_THAT(unders, UnorderedElementsAre(FaceAt(body, {0.1, 0.03, 0.05}),
                                           FaceAt(body, {0.03, 0.1, 0.05})));
}

TEST_F(FaceBoundary, SamplesMeasureTheDistanceToAnotherFace) {
  const MX_FACE_t face = Square();
  // A tolerant edge has its curves on the fins, so sampling has to go through those as well.
  MakeTolerant(Edges(face)[0], 1e-5);
  Points points;
  SampleBoundary(face, 10, points);
  // Each edge is divided into 11 steps, and the four give 44 points. Points 0 and 9 are nine steps
  // apart, 0.1 * 9 / 11 or about 0.082.
  ASSERT_THAT(points, SizeIs(44));
  EXPECT_NEAR(Between(points[0], points[9]), 0.1 * 9 / 11, 1e-9);

  double mean = 0;
  ASSERT_OK(SampleDeviation(face, Square({0, 0, 0.003}), mean));
  EXPECT_NEAR(mean, 0.003, 1e-9);
  points.clear();
  // A face compared with itself yields an error and not a mean of 0.
  EXPECT_EQ(SampleDeviation(face, face, mean, &points), MX_ERROR_no_distance_obtained);
}

TEST_F(FaceBoundary, ACurveThatCannotBeSampledHasNoDistance) {
  const MX_FACE_t face = Square();
  const MX_CURVE_t rising = NewLine({0.05, 0.05, 0}, {0.05, 0.05, 1});
  double largest = 0;
  // The line rises at right angles from the middle of the square, so the largest distance is at
  // the end of the interval, 0.02.
  ASSERT_OK(MaxCurveDistanceToFace(face, rising, {0, 0.02}, largest));
  EXPECT_NEAR(largest, 0.02, 1e-9);
  ASSERT_OK(MX_ENTITY_delete(1, &rising));
  // An odd value that no measurement would give shows that the output is left alone on failure.
  largest = 7;
  EXPECT_EQ(MaxCurveDistanceToFace(face, rising, {0, 0.02}, largest),
            MX_ERROR_no_distance_obtained);
  EXPECT_EQ(largest, 7);
}

TEST_F(FaceBoundary, GathersPrecisionsAndCurves) {
  const MX_FACE_t face = Faces(Block())[1];
  const Tags own = Edges(face);
  MakeTolerant(own[0], 1e-5);
  Tags edges, curves, vertices;
  std::vector<double> precisions;
  // The face is passed twice, yet each edge is listed once. The 1e-6 stands in for the precision
  // of exact edges; the tolerant one reports its own 1e-5.
  ASSERT_OK(AskEdgeCurveData({face, face}, 1e-6, /*wantCurves=*/true, edges, curves, precisions));
  EXPECT_EQ(edges, own);
  EXPECT_THAT(precisions, ElementsAre(1e-5, 1e-6, 1e-6, 1e-6));
  EXPECT_EQ(curves[1], CurveOf(own[1]));

  Points positions;
  precisions.clear();
  ASSERT_OK(AskVertexPositionsAndPrecisions(face, 1e-6, vertices, positions, precisions));
  const double loose = Precision(EndsOf(own[0])[0]);
  // Both ends of the tolerant edge became tolerant with it. The other two vertices are exact and
  // give 0, not the 1e-6 passed in.
  EXPECT_THAT(precisions, UnorderedElementsAre(loose, loose, 0, 0));
  double largest = 0;
  ASSERT_OK(AskMaxVertexPrecision(face, largest));
  EXPECT_EQ(largest, loose);
}

TEST_F(FaceBoundary, IsoCurvesRunWithTheirEdges) {
  const MX_FACE_t face = Faces(SplineSheet())[0];
  const MX_SURF_t surf = SurfOf(face);
  Tags edges = Edges(face);
  int alongU = 0;
  for (const MX_EDGE_t edge : edges) {
    // With both directions allowed, each of the four edges gets a curve. It has to start where the
    // edge starts, so curves along sides that run against the parameter must be turned round.
    const MX_CURVE_t curve =
        MakeIsoCurveAlongEdge(face, edge, surf, SurfBox(surf), true, {.u = true, .v = true});
    ASSERT_NE(curve, 0);
    const auto [start, end] = CurveInterval(curve);
    EXPECT_LT(Between(CurvePoint(curve, start), PositionAlong(edge, 0)), 1e-9);
    EXPECT_LT(Between(CurvePoint(curve, end), PositionAlong(edge, 1)), 1e-9);
    // With u alone allowed, the two edges that run the other way give no curve, so the count ends
    // at 2.
    alongU += MakeIsoCurveAlongEdge(face, edge, surf, SurfBox(surf), true, {.u = true}) != 0;
  }
  EXPECT_EQ(alongU, 2);

  MX_TOPOL_local_r_t blamed{};
  blamed.status = MX_LOCAL_no_edge_curve;
  blamed.n_entities = 1;
  // The report borrows the storage of `edges`, so the list must neither be resized nor go out of
  // scope while `blamed` is in use. It names the first edge alone.
  blamed.entities = edges.data();
  BoxSides sides;
  EXPECT_TRUE(CheckEdgeOnFace(face, blamed, sides));
  // An edge of the sheet lies on a side of one direction, so exactly one of the two flags is set.
  // For a face that does not own the edge the check says no.
  EXPECT_NE(sides.u, sides.v);
  EXPECT_FALSE(CheckEdgeOnFace(Square(), blamed, sides));
}

TEST_F(FaceFacets, InteriorPointsComeWithTheirParameters) {
  const MX_FACE_t face = Faces(SplineSheet())[0];
  Points points;
  std::vector<double> us, vs;
  ASSERT_OK(FacetWithTolerance(face, 1e-3, points, us, vs));
  ASSERT_GT(points.size(), 50u);
  ASSERT_EQ(us.size(), points.size());
  // Each point must agree with its own parameters, and none may lie on the border of the 0.1 by
  // 0.1 sheet.
  for (std::size_t i = 0; i < points.size(); ++i) {
    ASSERT_LT(Between(SurfPoint(SurfOf(face), {us[i], vs[i]}), points[i]), 1e-7);
    ASSERT_GT(std::min({points[i].x, points[i].y, 0.1 - points[i].x, 0.1 - points[i].y}), 1e-6);
  }

  // The older behaviour gives fewer points for the same tolerance, so results depend on the
  // version in force.
  UseBehaviour(Release(26, 0, 0));
  Points fewer;
  ASSERT_OK(FacetWithTolerance(face, 1e-3, fewer, us, vs));
  EXPECT_LT(fewer.size(), points.size());
}

TEST_F(FaceFacets, AppendedBoundaryIndicesFollowTheEarlierPoints) {
  Points points;
  std::set<int> boundary;
  // Without a limit on the size of the facets a flat square needs no more than its four corners,
  // so the indices 0 to 3 are taken.
  ASSERT_OK(FacetInUVBox(Square(), 1e-4, 1e-4, points, &boundary, 0));
  ASSERT_THAT(points, SizeIs(4));
  // `kKeep` appends to both lists. The new boundary indices must start from 4, or they would point
  // at the first square.
  ASSERT_OK(FacetInUVBox(Square({0, 0, 1}), 1e-4, 1e-4, points, &boundary, 0.2, Existing::kKeep));
  EXPECT_GT(points.size(), 20u);
  for (int i = 0; i < std::ssize(points); ++i) {
    const auto [x, y, z] = points[i];
    // Both squares cover the same x and y, so one test of the distance to the border serves old
    // and new points alike.
    EXPECT_EQ(boundary.contains(i), std::min({x, y, 0.1 - x, 0.1 - y}) < 1e-9) << i;
  }
}

TEST_F(FaceFacets, TrianglesCoverTheFace) {
  Points points;
  Tags corners;
  ASSERT_OK(FacetMeshOrSurf(Square(), 1e-4, points, corners, 0.3));
  // The corners come in threes, each an index into `points`; `at` throws if one is out of range.
  ASSERT_EQ(corners.size() % 3, 0u);
  double area = 0;
  for (std::size_t i = 0; i < corners.size(); i += 3) {
    const auto a = points.at(corners[i]), b = points.at(corners[i + 1]),
               c = points.at(corners[i + 2]);
    // The area is signed: a triangle wound the other way would be subtracted. The sum reaches 0.01
    // when the triangles cover the square and are wound alike.
    area += ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
  }
  EXPECT_NEAR(area, 0.01, 1e-12);
}

TEST_F(FaceFacets, FittedSurfacesFollowTheFace) {
  const MX_FACE_t face = Faces(SplineSheet())[0];
  MX_BSURF_t throughFacets = 0, overBox = 0;
  ASSERT_OK(FitBSurfToFacets(face, 1e-3, throughFacets, kCurrentBehaviour));
  ASSERT_OK(CreateFittedBSurf(face, 1e-5, 0.1, overBox));
  for (const MX_UV_t uv : {MX_UV_t{0.3, 0.3}, {0.5, 0.7}, {0.8, 0.4}}) {
    // Each surface is held to the tolerance it was asked for, 1e-3 through the facets and 1e-5
    // over the box, at points away from the border.
    EXPECT_LT(DistanceTo(throughFacets, SurfPoint(SurfOf(face), uv)), 1e-3);
    EXPECT_LT(DistanceTo(overBox, SurfPoint(SurfOf(face), uv)), 1e-5);
  }
}

}  // namespace
}  // namespace mendrix::ToMXApi::Face
