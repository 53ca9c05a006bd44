// The wrappers that edit vertices and groups, measure distances and delete unused geometry.

#include <cmath>

#include <gmock/gmock.h>

#include <vormel/group.h>

#include "kernel/edge/imprint.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range_many.h"
#include "kernel/group/members.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/precision.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"

namespace mendrix::ToMXApi {

namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::SizeIs;

// A block with edges of 0.1 and its corner at the origin, where three edges meet. `corner` is
// looked up in `block` and so has to follow it.
class OnABlock : public OperationTest {
 protected:
  const MX_BODY_t block = Block();
  const MX_VERTEX_t corner = VertexAt(block, {0, 0, 0});
};

TEST_F(OnABlock, FailedMoveLeavesTheVertexItsPoint) {
  // Taken before both moves. A point left over from the failed attempt, or the old point after the
  // successful one, would show in the comparison at the end.
  const int points = EntityCount(MX_CLASS_point);
  // Makes the step fail that gives the vertex its new point; the vertex must then still have the
  // old one.
  Fail("MX_VERTEX_attach_points", MX_ERROR_failed);
  EXPECT_EQ(Vertex::MoveTo(corner, {1, 2, 3}), MX_ERROR_failed);
  EXPECT_EQ(Position(corner).z, 0);
  EXPECT_OK(Vertex::MoveTo(corner, {1, 2, 3}));
  EXPECT_EQ(Position(corner).z, 3);
  EXPECT_EQ(EntityCount(MX_CLASS_point), points);
}

TEST_F(OnABlock, VertexWithANeighbourWithoutPointIsNotOptimised) {
  EXPECT_OK(Vertex::CheckGeometry(corner, true));
  EXPECT_EQ(Vertex::OptimiseAndSetPrecision(Edges(block)[0]), MX_ERROR_wrong_class);
  // The neighbour at the far end of one edge loses its point. The corner's own geometry is intact,
  // but it cannot be optimised without the neighbour's position.
  RemoveGeometry(VertexAt(block, {0.1, 0, 0}));
  EXPECT_EQ(Vertex::OptimisePrecision(corner, 1e-5), MX_ERROR_missing_geometry);
}

TEST_F(OnABlock, ShrinksAVertexToWhatItsEdgesNeed) {
  // The vertex is now off its edges by about 1e-6, so a precision of 1e-3 is far more than needed,
  // but it cannot shrink to nothing. The bound of 1e-5 leaves room for how the gap is measured.
  DisplaceVertex(corner, {1e-6, 0, 0});
  ASSERT_OK(Vertex::SetPrecision(corner, 1e-3));
  bool reduced = false;
  ASSERT_OK(Vertex::OptimiseAndSetPrecision(corner, {}, &reduced));
  EXPECT_TRUE(reduced);
  EXPECT_LT(Precision(corner), 1e-5);
}

TEST_F(OnABlock, PrecisionThatFitsOnlyAfterTheMoveIsAccepted) {
  const MX_EDGE_t shortEdge = AddShortEdge(EdgeAt(block, {0.05, 0, 0}), 1e-4);
  const MX_VERTEX_t vertex = EndsOf(shortEdge)[0];
  const std::uint64_t before = Digest();
  std::vector<int> blocking;
  // Where the vertex stands, a precision of 1e-3 would swallow the edge of length 1e-4. The call
  // names that edge and, as the digest shows, leaves the model as it was.
  EXPECT_EQ(Vertex::SetPrecisionAndMove(vertex, Position(vertex), 1e-3, &blocking),
            MX_ERROR_bad_tolerance);
  EXPECT_THAT(blocking, ElementsAre(shortEdge));
  EXPECT_EQ(Digest(), before);

  // The same precision is accepted with the new position, so it has to be judged where the vertex
  // will be and not where it was.
  EXPECT_OK(Vertex::SetPrecisionAndMove(vertex, {0.05, 0, 0}, 1e-3));
  EXPECT_EQ(Precision(vertex), 1e-3);
  EXPECT_EQ(Position(vertex).x, 0.05);
}

TEST_F(OnABlock, TellsAVertexJoiningJustTwoOpenEdgesOrOneClosedOne) {
  bool result = true;
  ASSERT_OK(Vertex::TestFinsTypesAtVertex(corner, result));
  EXPECT_FALSE(result);  // three edges
  const MX_EDGE_t piece = AddShortEdge(EdgeAt(block, {0.05, 0, 0}), 1e-3);
  ASSERT_OK(Vertex::TestFinsTypesAtVertex(EndsOf(piece)[0], result));
  EXPECT_TRUE(result);

  // A closed edge is met twice; the second meeting is not asked about.
  const MX_BODY_t rod = CylinderBody(0.02, 0.05);
  MX_VERTEX_t seamEnd = MX_ENTITY_null;
  MX_EDGE_t same = MX_ENTITY_null;
  // A rod's circular edge has no vertex of its own. Imprinting a point gives it one, at which the
  // edge both starts and ends, so the vertex lists two edges.
  ASSERT_OK(Edge::ImprintPoint(EdgeAt(rod, {0.02, 0, 0}), {0.02, 0, 0}, seamEnd, same));
  ASSERT_THAT(Edges(seamEnd), SizeIs(2));
  // One question about the type is allowed and a second would fail. Success below proves that the
  // second meeting was not asked about.
  Fail("MX_EDGE_ask_type", MX_ERROR_failed, {.after = 1});
  result = true;
  EXPECT_OK(Vertex::TestFinsTypesAtVertex(seamEnd, result));
  EXPECT_FALSE(result);
  // The prepared failure was not used up, so it is removed and cannot strike a later call.
  ClearFailures();
}

TEST_F(OnABlock, GroupChangeRefusedForAttributesIsRetriedButNotForEver) {
  const Tags faces = Faces(block);
  MX_GROUP_t group = MX_ENTITY_null;
  ASSERT_OK(Group::CreateFromEntities(faces[0], group));

  // One by one, the member in the middle of the list fails and the last succeeds.
  Fail("MX_GROUP_add_entities", MX_ERROR_group_has_attribs);
  // faces[0] is already a member, so it is the one that fails when the faces are added singly. The
  // other two go in, which makes three members, and the error must survive the success of the
  // last.
  const int added[] = {faces[1], faces[0], faces[2]};
  EXPECT_NE(Group::AddEntities(group, 3, added), MX_ERROR_none);
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, group), SizeIs(3));

  // Every attempt is refused now, including the retry. The call has to give up and return the code
  // instead of trying again without end.
  Fail("MX_GROUP_merge_entities", MX_ERROR_group_has_attribs, {.times = kAlways});
  EXPECT_EQ(Group::MergeEntitiesVector(group, faces), MX_ERROR_group_has_attribs);
  ClearFailures();
}

TEST_F(OnABlock, DeletesOnlyGeometryThatNothingUses) {
  const MX_SURF_t used = SurfOf(Faces(block)[0]);
  const MX_SURF_t orphan = NewPlane({0, 0, 0}, {0, 0, 1});
  // The orphan is listed twice: the first call deletes it, and the second meets a dead tag and
  // must still succeed.
  for (const MX_GEOM_t geom : {used, orphan, orphan, CurveOf(Edges(block)[0])})
    EXPECT_OK(Geom::DeleteIfUnused(geom));
  EXPECT_TRUE(Exists(used));
  EXPECT_FALSE(Exists(orphan));
  EXPECT_EQ(EntityCount(MX_CLASS_line), 12);
}

TEST_F(OnABlock, MeasuresManyPositionsAgainstABound) {
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  const std::vector<MX_VECTOR_t> positions{{1, 0, 1e-4}, {0, 1, -3e-4}};
  // The distances are 1e-4 and 3e-4, so the largest is 3e-4 and the mean 2e-4. A bound of 0 or
  // 1e-9 counts as none. With 2e-4 the second position is out of bounds and the largest becomes
  // 1000.0, while the mean still covers both.
  for (const auto& [bound, expected] :
       {std::pair{0.0, 3e-4}, {1e-9, 3e-4}, {1e-3, 3e-4}, {2e-4, 1000.0}}) {
    double largest = -1, mean = -1;
    ASSERT_OK(Geom::RangeVectorMany(plane, positions, largest, &mean, nullptr, bound));
    EXPECT_DOUBLE_EQ(largest, expected);
    EXPECT_DOUBLE_EQ(mean, 2e-4);
  }
  std::vector<MX_UV_t> parameters;
  ASSERT_OK(Geom::RangeVectorManyWithin(plane, positions, parameters, 2e-4));
  // Only the first position lies within 2e-4, so parameters are not matched to positions by index.
  EXPECT_THAT(parameters, SizeIs(1));
}

TEST_F(OnABlock, RangeToAPositionLeavesNoPointBehind) {
  const std::uint64_t before = Digest();
  double distance = 0;
  MX_VECTOR_t closest{};
  // The top face ends at x = 0.1 and z = 0.1, so the offsets are 0.03 and 0.04 and the distance is
  // 0.05, measured to the face's edge.
  ASSERT_OK(Topol::RangeToPosition(Faces(block)[1], {0.13, 0.05, 0.14}, distance, &closest));
  EXPECT_NEAR(distance, 0.05, 1e-9);
  EXPECT_NEAR(closest.x, 0.1, 1e-9);
  EXPECT_EQ(Topol::RangeToPosition(MX_ENTITY_null, {}, distance), MX_ERROR_no_range);
  // The nearest corner of the block is about 1.56 away, beyond the bound of 0.5. The distance is
  // then set to 1000.0, so it must not be read as a measurement.
  EXPECT_EQ(Topol::RangeArrayVectorWithin(Faces(block), {1, 1, 1}, distance, 0.5),
            MX_ERROR_no_range);
  EXPECT_EQ(distance, 1000.0);
  EXPECT_EQ(Digest(), before);
}

}  // namespace

}  // namespace mendrix::ToMXApi
