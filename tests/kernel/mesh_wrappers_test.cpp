// Reading meshes: counts, walks over facets and vertices, and snapping to mesh vertices.
#include <algorithm>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/facet.h>
#include <vormel/mesh.h>

#include "kernel/common/mesh.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using ::testing::SizeIs;

// Turns a rectangular sheet into facets, so that the surface of its face is a mesh, and records
// the two counts that the tests measure the walks against.
class MeshWrappers : public OperationTest {
 protected:
  // The work is done in the body because the mesh exists only after the conversion. By then the
  // initialisers below have run, so `sheet` is already a valid body although it is declared
  // further down.
  MeshWrappers() {
    const MX_TOPOL_make_facet_topol_o_t options{.o_t_version = 1};
    int unconverted = -1;
    EXPECT_OK(MX_TOPOL_make_facet_topol(1, &sheet, 1e-4, &options, nullptr, nullptr, &unconverted,
                                        nullptr));
    mesh = SurfOf(Faces(sheet).at(0));
    EXPECT_OK(Common::AskMeshFacetCount(mesh, facets));
    EXPECT_OK(Common::AskMeshVertexCount(mesh, vertices));
  }

  MX_BODY_t sheet = RectangleSheet(0.2, 0.1);
  MX_MESH_t mesh = 0;
  int facets = 0;
  int vertices = 0;
};

// Computed positions carry rounding, so they are compared by distance and not for equality.
bool Contains(const std::vector<MX_VECTOR_t>& positions, const MX_VECTOR_t& position) {
  return std::ranges::any_of(positions,
                             [&](const MX_VECTOR_t& at) { return Distance(at, position) < 1e-12; });
}

TEST_F(MeshWrappers, WalksEveryFacetAndVertex) {
  // One triangle cannot cover a rectangle, so fewer than two facets would mean that the conversion
  // did not do its work.
  ASSERT_GE(facets, 2);
  double area = 0;
  ASSERT_OK(Common::FindMeshArea(mesh, area));
  EXPECT_NEAR(area, 0.02, 1e-12);

  // The made-up position survives the first call, which keeps what it finds, and accounts for the
  // extra entry. The second call clears by default, so the count falls back to the number of
  // facets.
  std::vector<MX_VECTOR_t> found{{9, 9, 9}};
  ASSERT_OK(Common::AskMeshFacetCentroids(mesh, found, Existing::kKeep));
  EXPECT_THAT(found, SizeIs(facets + 1));
  ASSERT_OK(Common::AskMeshFacetCentroids(mesh, found));
  EXPECT_THAT(found, SizeIs(facets));
  ASSERT_OK(Common::AskMeshVertexPositions(mesh, found));
  EXPECT_THAT(found, SizeIs(vertices));
  EXPECT_TRUE(Contains(found, {0.2, 0.1, 0}));
}

TEST_F(MeshWrappers, GivesEachEdgeOnceAndTheBoundaryOnlyIfAsked) {
  // The mesh of a rectangle is a disc, so it has vertices + facets - 1 edges, and every facet side
  // that is not on the boundary is an inner edge met from both sides.
  const int edges = vertices + facets - 1;
  // Counting sides gives 3 * facets = 2 * inner + boundary, and edges = inner + boundary;
  // subtracting leaves inner. With 4 vertices and 2 facets there are 5 edges, and 6 - 5 = 1 of
  // them is the diagonal.
  const int inner = 3 * facets - edges;
  std::vector<MX_VECTOR_t> all, between;
  ASSERT_OK(Common::AskMeshEdgeMidpoints(mesh, all, /*withBoundary=*/true));
  ASSERT_OK(Common::AskMeshEdgeMidpoints(mesh, between, /*withBoundary=*/false));
  EXPECT_THAT(all, SizeIs(edges));
  EXPECT_THAT(between, SizeIs(inner));
  for (const MX_VECTOR_t& midpoint : between) EXPECT_TRUE(Contains(all, midpoint));
  // The middle of the long side at y = 0 is on the boundary, so it must be missing from the second
  // list.
  EXPECT_TRUE(Contains(all, {0.1, 0, 0}));
  EXPECT_FALSE(Contains(between, {0.1, 0, 0}));

  // Earlier releases look at one edge at each vertex.
  UseBehaviour(Release(37, 1, 8));
  std::vector<MX_VECTOR_t> early;
  ASSERT_OK(Common::AskMeshEdgeMidpoints(mesh, early, /*withBoundary=*/true));
  // One edge at each vertex gives at most as many midpoints as there are vertices, so this list
  // may be incomplete; what it does hold must still be real edges.
  EXPECT_LE(early.size(), static_cast<std::size_t>(vertices));
  EXPECT_FALSE(early.empty());
  for (const MX_VECTOR_t& midpoint : early) EXPECT_TRUE(Contains(all, midpoint));
}

TEST_F(MeshWrappers, SnapsToTheNearestVertexOfEachPositionWithinTheBound) {
  const std::vector<MX_VECTOR_t> positions{
      {0.199, 0.099, 1e-3}, {0.19, 0.01, 0.5}, {0.001, 0.002, 0}, {0.002, 0.001, 0}};
  std::vector<MX_VECTOR_t> snapped;
  // With a bound of 0.01 the second position is dropped, as it lies 0.5 above the sheet. The last
  // two both snap to the origin and, with the flag false, both stay: 4 - 1 = 3 results.
  ASSERT_OK(Common::SnapPositionsToMeshVertices(mesh, positions, snapped, 0.01, false));
  ASSERT_THAT(snapped, SizeIs(3));
  EXPECT_LT(Distance(snapped[0], {0.2, 0.1, 0}), 1e-12);
  EXPECT_LT(Distance(snapped[1], {0, 0, 0}), 1e-12);
  EXPECT_LT(Distance(snapped[2], {0, 0, 0}), 1e-12);

  // A bound of 0.0 means no bound, so the far position now snaps to {0.2, 0, 0}. The flag merges
  // the two hits on the origin, which gives 3 again, for a different reason and in the order of
  // the input.
  ASSERT_OK(Common::SnapPositionsToMeshVertices(mesh, positions, snapped, 0.0, true));
  ASSERT_THAT(snapped, SizeIs(3));
  EXPECT_LT(Distance(snapped[1], {0.2, 0, 0}), 1e-12);
  EXPECT_LT(Distance(snapped[2], {0, 0, 0}), 1e-12);
}

}  // namespace
}  // namespace mendrix::ToMXApi
