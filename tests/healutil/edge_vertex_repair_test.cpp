// Repairing an edge with the vertices round it, and setting the precisions of a face's edges.
#include "core/healutil/precision/edge_vertex_repair.h"

#include <set>

#include <gmock/gmock.h>

#include <vormel/standin_bodies.h>

#include "core/healutil/precision/face_edge_precisions.h"
#include "core/healutil/precision/vertex_tolerance_repair.h"
#include "kernel/common/entity.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using EdgeVertexRepair = OperationTest;

constexpr MX_VECTOR_t kOrigin{0, 0, 0};

TEST_F(EdgeVertexRepair, AVertexOffItsCurvesGetsThePrecisionThatCoversThem) {
  // Both the current behaviour and an older one must give the same result, each on a fresh block
  // because the repair changes the body.
  for (const int version : {kCurrentBehaviour, 150000}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t block = Block();
    const MX_VERTEX_t corner = VertexAt(block, kOrigin);
    // The vertex moves by about 1.4e-6, well under the limit of 1e-5. The precision set must cover
    // that gap and still stay below the limit.
    DisplaceVertex(corner, {1e-6, 1e-6, 0});
    ASSERT_THAT(block, ::testing::Not(ChecksClean()));
    EXPECT_TRUE(RepairVertexTolerance(corner, 1e-5, true));
    EXPECT_LT(Precision(corner), 1e-5);
    EXPECT_THAT(block, ChecksClean());
  }
}

TEST_F(EdgeVertexRepair, AnEdgeOffItsFaceIsRepairedWithItsVertices) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  // The edge lies along the x axis, where the planes y = 0 and z = 0 meet, so this shift takes its
  // curve off both faces by 1e-5 each.
  ShiftCurve(edge, {0, 1e-5, 1e-5});
  // The position is read before the repair because the repair may move the vertex, though by no
  // more than the tolerance.
  const MX_VECTOR_t start = Position(Vertices(edge)[0]);
  EXPECT_EQ(RepairEdgeAndVertexPrecision(edge, true, 1e-4), 0);
  EXPECT_THAT(block, ChecksClean());
  EXPECT_LE(Distance(Position(Vertices(edge)[0]), start), 1e-4);
  EXPECT_LE(Precision(edge), 1e-4);
}

TEST_F(EdgeVertexRepair, TheExactEdgesOfAFaceTakeTheTolerance) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const MX_EDGE_t loose = Edges(face)[0];
  MakeTolerant(loose, 1e-4);
  // An empty set of edges is not the same as no set: with it the call succeeds and changes
  // nothing, while the later call without a set reaches the face's exact edges.
  const std::set<int> none;
  const auto before = Digest();
  EXPECT_TRUE(SetFaceEdgePrecisions(face, 1e-5, true, true, &none));
  EXPECT_EQ(Digest(), before);

  EXPECT_TRUE(SetFaceEdgePrecisions(face, 1e-5, true, true));
  for (const MX_EDGE_t edge : Edges(face)) {
    if (edge == loose) {
      // An edge that is already looser than the requested 1e-5 keeps its 1e-4 and is not
      // tightened.
      EXPECT_EQ(Precision(edge), 1e-4);
    } else {
      EXPECT_EQ(Precision(edge), 1e-5);
    }
  }
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(EdgeVertexRepair, AShortEdgeInTheWayOfThePrecisionIsCollapsedFirst) {
  const MX_BODY_t sheet = RectangleSheet();
  // The edge is 5e-6 long, shorter than the precision of 1e-5 that is to be set on it.
  const MX_EDGE_t tiny = AddShortEdge(Edges(sheet)[0], 5e-6);
  // The last argument decides whether short edges may be collapsed. Without that the call fails,
  // and the same call succeeds once it is allowed.
  EXPECT_FALSE(SetFaceEdgePrecisions(Faces(sheet)[0], 1e-5, true, false));
  EXPECT_TRUE(SetFaceEdgePrecisions(Faces(sheet)[0], 1e-5, true, true));
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  for (const MX_EDGE_t edge : Edges(sheet)) EXPECT_EQ(Precision(edge), 1e-5);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(EdgeVertexRepair, EdgesThatTheKernelNamesAreCollapsed) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t tiny = AddShortEdge(Edges(sheet)[0], 5e-6);
  EXPECT_TRUE(RemoveSmallFacesAtEdges({tiny}, 1e-5));
  // The short edge had made five edges of the rectangle's four, so four means that it was merged
  // away.
  EXPECT_EQ(Edges(sheet).size(), 4u);
  EXPECT_THAT(sheet, ChecksClean());

  // A ring edge has no ends to merge.
  const MX_BODY_t cylinder = CylinderBody();
  const auto before = Digest();
  // The refusal must come without a trace, hence the digests taken before and after it.
  EXPECT_FALSE(RemoveSmallFacesAtEdges({Edges(cylinder)[0]}, 1e-5));
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
