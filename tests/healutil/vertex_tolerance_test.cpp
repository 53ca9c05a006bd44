// Repairing vertices after their edges have changed, on ordinary and on mesh geometry.
#include "core/healutil/precision/vertex_tolerance.h"

#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>
#include <vormel/facet.h>
#include <vormel/memory.h>
#include <vormel/standin_bodies.h>

#include "core/healutil/precision/polyline_vertex_repair.h"
#include "kernel/common/entity.h"
#include "kernel/edge/category.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using VertexTolerance = OperationTest;

// Block() has a corner here, so the point serves both to look a vertex up and as the place a
// repaired one has to come back to.
constexpr MX_VECTOR_t kOrigin{0, 0, 0};

// Once faceted, the straight edges carry polylines of two points, which BentPolyline relies on.
MX_BODY_t FacetedBlock() { return Faceted(Block(), 1e-3); }

TEST_F(VertexTolerance, OnlyAVertexWithItsGeometryIsRepaired) {
  const MX_BODY_t block = Block();
  const auto before = Digest();
  // An edge, a face and the body itself are each turned down, and the digest taken beforehand
  // shows that a refusal alters nothing in the kernel.
  for (const MX_ENTITY_t other : {Edges(block)[0], Faces(block)[0], block})
    EXPECT_FALSE(RepairEdgeTolerance(other, 1e-5, false, true, false));
  EXPECT_FALSE(RepairEdgeToleranceByCategory(Vertices(block)[0], 1e-5));
  EXPECT_EQ(Digest(), before);
}

TEST_F(VertexTolerance, ADisplacedVertexIsRepairedByOptimisingOrRecentring) {
  // Each pass builds its own block, since the repair changes the body it is given.
  for (const bool recentre : {false, true}) {
    SCOPED_TRACE(recentre ? "re-centred" : "optimised");
    const MX_BODY_t block = Block();
    const MX_VERTEX_t corner = VertexAt(block, kOrigin);
    DisplaceVertex(corner, {2e-6, 0, 2e-6});
    EXPECT_TRUE(RepairEdgeTolerance(corner, 1e-5, recentre, true, false));
    EXPECT_THAT(block, ChecksClean());
    // The displacement is sqrt(2e-6² + 2e-6²), about 2.83e-6, so this bound only asks that the
    // repair carry the vertex no further off than that, give or take. That the vertex and its
    // edges agree again is what ChecksClean requires.
    EXPECT_LE(Distance(Position(corner), kOrigin), 3e-6);
  }
}

TEST_F(VertexTolerance, AMeshVertexIsMovedToWhereItsPolylinesEnd) {
  const MX_BODY_t block = FacetedBlock();
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  MX_VECTOR_t target{};
  std::vector<int> edges, polylines;
  // While the vertex is still in place its polylines all end on it, so the list of edges comes
  // back empty. An edge appears there when its polyline misses the vertex, as the bent one does in
  // a later test.
  ASSERT_TRUE(CollectPolylineEndsAtVertex(corner, target, edges, polylines));
  EXPECT_TRUE(edges.empty());

  DisplaceVertex(corner, {1e-6, 0, 0});
  // A precision of 2e-6 covers the displacement of 1e-6, so the vertex starts out too loose as
  // well as out of place. The repair has to put both right: 5e-9 is also what a later test expects
  // of a vertex that needed no repair.
  ASSERT_OK(MX_STANDIN_force_precision(corner, 2e-6));
  EXPECT_TRUE(RepairEdgeTolerance(corner, 1e-5, false, true, false));
  EXPECT_LT(Distance(Position(corner), kOrigin), 1e-12);
  EXPECT_EQ(Precision(corner), 5e-9);
  EXPECT_THAT(block, ChecksClean());
}

// In place of the straight polyline of an edge or fin, one of four points whose end at the vertex
// is shifted, running the same way as the edge or fin.
MX_CURVE_t BentPolyline(MX_TOPOL_t edgeOrFin, MX_VERTEX_t vertex, MX_VECTOR_t shift) {
  MX_PLINE_form_t form{};
  EXPECT_OK(MX_PLINE_ask(CurveOf(edgeOrFin), &form));
  std::vector<MX_VECTOR_t> points(form.positions, form.positions + form.n_positions);
  // The points have been copied, so the kernel's array goes back now. It has to go before
  // form.positions is pointed at the vector's own storage, which the kernel must not be asked to
  // free.
  EXPECT_OK(MX_MEMORY_free(form.positions));
  EXPECT_EQ(points.size(), 2u);
  // The vertex must still be where the polyline ends. Were it displaced first, neither end would
  // match and the front point would be taken for the near one.
  const bool endsHere = Distance(points.back(), Position(vertex)) < 1e-12;
  const MX_VECTOR_t far = endsHere ? points.front() : points.back();
  const MX_VECTOR_t near = endsHere ? points.back() : points.front();
  // With the vertex at the origin, the far end at (0.1, 0, 0) and a shift of (0, 3e-6, 0), the
  // points are (0.1, 0, 0), (0.075, 0, 0), (0.025, 0, 0) and (0, 3e-6, 0). The inner two stay on
  // the old line, so the last segment alone is bent.
  points = {far, far + 0.25 * (near - far), far + 0.75 * (near - far), near + shift};
  // The list has been built to finish at the vertex. An edge or fin that starts there needs it
  // turned round, whichever way the old polyline ran.
  if (EndsOf(edgeOrFin)[0] == vertex) std::ranges::reverse(points);
  form.n_positions = static_cast<int>(points.size());
  form.positions = points.data();
  MX_CURVE_t bent = 0;
  EXPECT_OK(MX_PLINE_create(&form, &bent));
  return bent;
}

void BendPolylineEnd(MX_EDGE_t edge, MX_VERTEX_t vertex, MX_VECTOR_t shift) {
  // The bent curve is made before the old one is removed, because BentPolyline reads the points of
  // the curve the edge still has.
  const MX_CURVE_t bent = BentPolyline(edge, vertex, shift);
  RemoveGeometry(edge);
  ASSERT_OK(MX_EDGE_attach_curves(1, &edge, &bent));
}

TEST_F(VertexTolerance, APolylineThatMissesTheVertexIsRebuiltFromTheMesh) {
  const MX_BODY_t block = FacetedBlock();
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  const MX_EDGE_t edge = Edges(corner)[0];
  BendPolylineEnd(edge, corner, {0, 0, 3e-6});
  // Shows that a shift of 3e-6 really is a fault to the checker; without this the clean check
  // after the repair would prove nothing.
  ASSERT_THAT(block, ::testing::Not(ChecksClean()));
  MX_VECTOR_t target{};
  std::vector<int> edges, polylines;
  ASSERT_TRUE(CollectPolylineEndsAtVertex(corner, target, edges, polylines));
  EXPECT_THAT(edges, ::testing::ElementsAre(edge));

  EXPECT_TRUE(RepairVertexPolylineEdges(corner, true));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_LT(Distance(Position(corner), kOrigin), 1e-12);
}

TEST_F(VertexTolerance, AVertexBetweenMeshAndOrdinaryFacesTakesTheSpreadOfItsFinCurves) {
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = Faces(block)[0];
  Faceted(bottom, 1e-6);
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  // With just the bottom face turned into a mesh, the corner lies between both kinds of geometry.
  // The test means something only for this category, so it is asserted before going on.
  ASSERT_EQ(ToMXApi::Edge::CategoriseGeom(corner), GeomCategory::kMixed);
  DisplaceVertex(corner, {2e-6, 0, 0});
  const double spread = Precision(corner);
  const auto before = Digest();
  // Half the vertex's present precision is too small a limit to repair within, and the refusal has
  // to leave the body as it was. The larger limit below then succeeds on the same vertex.
  EXPECT_FALSE(RepairEdgeTolerance(corner, spread / 2, false, true, false));
  EXPECT_EQ(Digest(), before);

  EXPECT_TRUE(RepairEdgeTolerance(corner, 1e-4, false, true, false));
  EXPECT_LT(Distance(Position(corner), kOrigin), 1e-12);
  EXPECT_LE(Precision(corner), spread);
  EXPECT_THAT(block, ChecksClean());
}

void BendFinPolylineEnd(MX_FIN_t fin, MX_VERTEX_t vertex, MX_VECTOR_t shift) {
  const MX_CURVE_t bent = BentPolyline(fin, vertex, shift);
  // The interval is taken from the bent curve itself, so the fin uses the whole of it.
  const MX_INTERVAL_t interval = CurveInterval(bent);
  ASSERT_OK(MX_TOPOL_detach_geom(fin));
  ASSERT_OK(MX_FIN_attach_curves(1, &fin, &bent, &interval));
}

TEST_F(VertexTolerance, AFinPolylineThatMissesTheVertexIsRebuiltFromTheMesh) {
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = Faces(block)[0];
  Faceted(bottom, 1e-6);
  const MX_VERTEX_t corner = VertexAt(block, kOrigin);
  // The edge through (0.05, 0, 0) ends at the origin, and its fin on the bottom face is the one on
  // the mesh side.
  const MX_FIN_t fin = FinOf(EdgeAt(block, {0.05, 0, 0}), bottom);
  BendFinPolylineEnd(fin, corner, {0, 3e-6, 0});
  MX_VECTOR_t target{};
  double radius = 0;
  std::vector<int> fins, polylines;
  ASSERT_TRUE(CollectPolylineFinEndsAtVertex(corner, true, target, radius, fins, polylines));
  EXPECT_THAT(fins, ::testing::ElementsAre(fin));

  EXPECT_TRUE(RepairPolylineEdgeTolerance(corner, 1e-4, true, true, true));
  EXPECT_EQ(ClassOf(CurveOf(fin)), MX_CLASS_pline);
  EXPECT_LT(Distance(Position(corner), kOrigin), 1e-12);
  MX_PLINE_form_t form{};
  ASSERT_OK(MX_PLINE_ask(CurveOf(fin), &form));
  const MX_VECTOR_t first = form.positions[0], last = form.positions[form.n_positions - 1];
  ASSERT_OK(MX_MEMORY_free(form.positions));
  // The corner may be at either end of the fin, depending on which way it runs, so the nearer end
  // of the polyline is the one measured.
  EXPECT_LT(std::min(Distance(first, kOrigin), Distance(last, kOrigin)), 1e-12);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexTolerance, AVertexWithoutPolylineFinsStaysWhereItIs) {
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, {0.1, 0.1, 0.1});
  const MX_VECTOR_t where = Position(corner);
  for (const bool useRadius : {true, false}) {
    SCOPED_TRACE(useRadius ? "radius" : "move");
    // Having nothing to repair counts as success in both modes. The position is compared exactly,
    // so even a rewrite that differed by rounding would show.
    EXPECT_TRUE(RepairPolylineEdgeTolerance(corner, 1e-5, false, useRadius, true));
    EXPECT_EQ(Distance(Position(corner), where), 0.0);
    EXPECT_EQ(Precision(corner), 5e-9);
  }
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(VertexTolerance, AShortEdgeAtAnEndOfTheEdgeIsCollapsed) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  const MX_EDGE_t tiny = AddShortEdge(edge, 5e-6);
  // Two vertices of precision 3e-6 reach 6e-6 between them, more than the 5e-6 length of the edge
  // that joins them.
  for (const MX_VERTEX_t vertex : Vertices(tiny))
    ASSERT_OK(MX_STANDIN_force_precision(vertex, 3e-6));
  EXPECT_TRUE(RepairEdgeEndTolerances(edge, 1e-5, false, false));
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  // The collapse brings the rectangle back to the four edges it had before the short one was
  // added.
  EXPECT_EQ(Edges(sheet).size(), 4u);
  EXPECT_THAT(sheet, ChecksClean());

  const MX_BODY_t cylinder = CylinderBody();
  EXPECT_FALSE(RepairEdgeEndTolerances(Edges(cylinder)[0], 1e-5, false, false));
}

}  // namespace
}  // namespace mendrix
