// Knitting edges, and the edits that move, merge and bridge vertices.
#include <gmock/gmock.h>

#include "core/healutil/merging/knitting.h"
#include "core/healutil/vertices/vertex_gap_bridge.h"
#include "kernel/vertex/precision.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::SizeIs;
using VertexEdits = OperationTest;

TEST_F(VertexEdits, KnittingNeedsATwinOrAFaceOfTwoEdges) {
  const MX_BODY_t sheet = RectangleSheet();
  const auto before = Digest();
  EXPECT_TRUE(KnitEdgesAtVertex(Edges(sheet)[0], 1e-5, true));
  EXPECT_FALSE(MergeFaceEdges(Faces(sheet)[0], 1e-5, true));
  EXPECT_EQ(Digest(), before);
  // The two sides of a crack share a vertex and their face, which a knit of a pair refuses.
  const MX_BODY_t cracked = PolygonSheet(
      {{0.5, 0, 0}, {0.5, 0.5, 0}, {0.5 + 1e-6, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}});
  const auto cracks = Digest();
  EXPECT_FALSE(KnitEdgePair(Edges(cracked)[0], Edges(cracked)[1], 1e-5, true));
  EXPECT_EQ(Digest(), cracks);
}

// A corner of a square sheet whose second side has been moved off the corner by `gap` along x,
// held together by the precisions of its vertices.
struct GappedCorner {
  explicit GappedCorner(double gap) {
    const Tags sides = Edges(sheet);
    ShiftCurve(sides[1], {gap, 0, 0});
    for (const MX_VERTEX_t vertex : Vertices(sides[1]))
      EXPECT_OK(ToMXApi::Vertex::SetPrecision(vertex, 2 * gap));
  }
  MX_BODY_t sheet = RectangleSheet();
  MX_VERTEX_t corner = VertexAt(sheet, {0.1, 0, 0});
};

TEST_F(VertexEdits, AGapInsideAVertexIsBridgedByANewEdge) {
  const GappedCorner gapped(5e-5);
  ASSERT_TRUE(BridgeVertexGap(gapped.corner, 1e-6, kCurrentBehaviour));
  EXPECT_THAT(Edges(gapped.sheet), SizeIs(5));
  EXPECT_LE(Precision(gapped.corner), 1e-6);
  EXPECT_THAT(gapped.sheet, ChecksClean());
}

TEST_F(VertexEdits, AGapIsNotBridgedUnlessTheVertexHidesIt) {
  const GappedCorner gapped(5e-5);
  const MX_VERTEX_t blockCorner = Vertices(Block())[0];
  const auto before = Digest();
  // The precision is below twenty tolerances; three edges; a failed fit.
  EXPECT_FALSE(BridgeVertexGap(gapped.corner, 1e-5, kCurrentBehaviour));
  EXPECT_FALSE(BridgeVertexGap(blockCorner, 1e-7, kCurrentBehaviour));
  Fail("MX_EDGE_euler_split", MX_ERROR_failed);
  EXPECT_FALSE(BridgeVertexGap(gapped.corner, 1e-6, kCurrentBehaviour));
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
