// The work around a bad edge: what its curve is, the vertices next to a new curve, and a vertex put
// back where its edges' curves meet.
#include "core/asolver/edges/bad_edge_preparation.h"

#include <set>
#include <vector>

#include <gtest/gtest.h>

#include <vormel/attach.h>
#include <vormel/euler.h>

#include "kernel/surf/intersection.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;

class BadEdgePreparation : public OperationTest {
 protected:
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_EDGE_t top = EdgeAt(block, {0.5, 0, 1});
  const MX_VERTEX_t corner = VertexAt(block, {0, 0, 1});
};

TEST_F(BadEdgePreparation, SaysWhetherTheCurveIsElementaryOrOffTheFaces) {
  bool elementary = false, offFaces = true;
  PrepareBadEdge(top, elementary, offFaces);
  EXPECT_TRUE(elementary);
  EXPECT_FALSE(offFaces);

  // An intersection curve of two cylinders that are not the edge's faces' surfaces.
  const MX_SURF_t first = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.3);
  const MX_SURF_t second = NewCylinder({0, 0, 0}, {1, 0, 0}, 0.2);
  std::vector<MX_CURVE_t> crossing;
  ASSERT_OK(ToMXApi::Surf::IntersectSurfsVector(first, second, crossing));
  ASSERT_FALSE(crossing.empty());
  ASSERT_EQ(ClassOf(crossing[0]), MX_CLASS_icurve);
  RemoveGeometry(top);
  ASSERT_OK(MX_EDGE_attach_curves(1, &top, &crossing[0]));
  PrepareBadEdge(top, elementary, offFaces);
  EXPECT_FALSE(elementary);
  EXPECT_TRUE(offFaces);

  // The same curve between faces on its own two surfaces.
  const Tags faces = Faces(top);
  const MX_SURF_t surfs[] = {second, first};
  for (int i = 0; i < 2; ++i) {
    RemoveGeometry(faces[i]);
    const MX_LOGICAL_t sense = MX_LOGICAL_true;
    ASSERT_OK(MX_FACE_attach_surfs(1, &faces[i], &surfs[i], &sense));
  }
  PrepareBadEdge(top, elementary, offFaces);
  EXPECT_FALSE(offFaces);
}

TEST_F(BadEdgePreparation, PutsAVertexBackWhereItsEdgesCurvesMeet) {
  for (const MX_VERTEX_t vertex : {corner, VertexAt(RectangleSheet(1, 1, {3, 0, 0}), {3, 0, 0})}) {
    const MX_VECTOR_t meeting = Position(vertex);
    const double precision = Precision(vertex);
    DisplaceVertex(vertex, {1e-9, 2e-9, 0});
    ASSERT_OK(ResetBadEdgeVertexPrecision(0, vertex));
    EXPECT_LT(DistanceTo(vertex, meeting), 1e-12);
    EXPECT_EQ(Precision(vertex), precision);
  }
  const MX_VERTEX_t end = Vertices(Wire({{0, 0, 5}, {1, 0, 5}}))[0];
  EXPECT_EQ(ResetBadEdgeVertexPrecision(0, end), 1);
}

TEST_F(BadEdgePreparation, GrowsTheNeighbouringVerticesOverANewCurvesCrossings) {
  // The new curve crosses the edge along the top's left side 1e-7 from the corner.
  const MX_CURVE_t near = NewLine({0, 1e-7, 1}, {1, -1e-7, 1});
  std::set<int> grown;
  ASSERT_TRUE(ResetBadEdgeFinPrecision(0, top, near, 1e-6, grown));
  EXPECT_EQ(grown, std::set<int>{corner});
  EXPECT_GT(Precision(corner), 5e-8);
  EXPECT_LT(Precision(corner), 1e-7);
}

TEST_F(BadEdgePreparation, RollsBackWhenACrossingLiesBeyondWhatAVertexMayGrowTo) {
  ASSERT_OK(MX_STANDIN_force_precision(corner, 1e-6));
  const auto before = Digest();
  // 0.01 from a vertex of precision 1e-6: more than a thousand times its precision.
  const MX_CURVE_t far = NewLine({0, 0.01, 1}, {1, 0.03, 1});
  const auto withCurve = Digest();
  std::set<int> grown;
  EXPECT_FALSE(ResetBadEdgeFinPrecision(0, top, far, 0.01, grown));
  EXPECT_EQ(Precision(corner), 1e-6);
  EXPECT_EQ(Digest(), withCurve);
  EXPECT_NE(before, withCurve);
}

TEST_F(BadEdgePreparation, RecordsNothingOfAnEdgeThatStillExists) {
  std::vector<RemovedEdgeRecord> removed;
  const auto ends = EndsOf(top);
  EXPECT_OK(RecordRemovedEdge(top, {ends[0], ends[1]}, Faces(top), removed));
  EXPECT_TRUE(removed.empty());
}

}  // namespace
}  // namespace mendrix
