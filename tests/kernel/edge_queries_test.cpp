// The topology and the curves round an edge.
#include <gmock/gmock.h>

#include <vormel/euler.h>

#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/loops.h"
#include "kernel/edge/neighbours.h"
#include "kernel/edge/vertices.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using EdgeQueries = OperationTest;

// A square sheet with a slit that runs from its first corner into the face.
MX_EDGE_t MakeSlit() {
  // The loop visits corner 0 twice, going out to corner 4 at the centre and back again. Both
  // passes use one edge, so that edge has two fins in the same loop. It is the last edge of the
  // sheet, hence `back()`.
  BodyTables tables;
  for (const MX_VECTOR_t corner :
       Polygon{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0.5, 0}})
    tables.AddVertex(corner);
  tables.AddLoopThrough(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})), {0, 1, 2, 3, 0, 4});
  return Edges(tables.Build(MX_BODY_type_sheet)).back();
}

TEST_F(EdgeQueries, TellsSlitsFromFreeBoundariesAndOrdinaryEdges) {
  // One row for each kind of edge, with the answers expected of it. The slit counts one loop
  // although it has two fins, because both lie in the same loop.
  struct Case {
    const char* name;
    MX_EDGE_t edge;
    bool oneFaceOnBothSides;
    int loops;
    int twoFacesCode;
    // On a slit the raw query finds two fins on the face and cannot choose, so it reports
    // `MX_ERROR_no_unique_answer`.
    int finOnFaceCode;
  };
  for (const Case& c :
       {Case{"slit", MakeSlit(), true, 1, 0, MX_ERROR_no_unique_answer},
        Case{"free", Edges(RectangleSheet())[0], false, 1, MX_ERROR_unsuitable_entity, 0},
        Case{"ordinary", Edges(Block())[0], false, 2, 0, 0}}) {
    SCOPED_TRACE(c.name);
    bool laminar = false;
    EXPECT_OK(Edge::IsLaminar(c.edge, laminar));
    // `IsLaminar` is true for the slit and false for the free boundary: it asks whether one face
    // lies on both sides, not whether a side is open.
    EXPECT_EQ(laminar, c.oneFaceOnBothSides);
    int loops = 0;
    EXPECT_OK(Edge::CountLoops(c.edge, loops));
    EXPECT_EQ(loops, c.loops);
    int first = 0, second = 0;
    EXPECT_EQ(Edge::AskTwoFaces(c.edge, first, second), c.twoFacesCode);
    EXPECT_EQ(Edge::AskFinOnFaceRaw(c.edge, Faces(c.edge)[0], first), c.finOnFaceCode);

    bool positive = false;
    // This query resolves what the raw one could not. On a slit it gives both fins, the positive
    // one first; on other edges `second` is 0 and `positive` is the sense of the fin found.
    EXPECT_OK(Edge::AskFinOnFaceWithSense(c.edge, Faces(c.edge)[0], first, second, positive));
    EXPECT_EQ(positive, IsPositive(first));
    EXPECT_EQ(second != 0, c.oneFaceOnBothSides);
    EXPECT_TRUE(second == 0 || positive);
  }
}

TEST_F(EdgeQueries, FindsWhatEdgesHaveInCommon) {
  const MX_BODY_t block = Block(1, 1, 1);
  // `front` and `left` meet at the origin and both bound the bottom. `opposite` runs along the far
  // top side and shares no face with `front`.
  const MX_EDGE_t front = EdgeAt(block, {0.5, 0, 0});
  const MX_EDGE_t left = EdgeAt(block, {0, 0.5, 0});
  const MX_EDGE_t opposite = EdgeAt(block, {0.5, 1, 1});
  const MX_FACE_t bottom = Faces(block)[0];

  std::vector<int> found;
  EXPECT_OK(Edge::AskCommonFaces({front, left}, found));
  EXPECT_THAT(found, ElementsAre(bottom));
  EXPECT_OK(Edge::AskCommonLoops({front, left}, found));
  EXPECT_EQ(found, Loops(bottom));
  EXPECT_OK(Edge::AskCommonVertices(front, left, found));
  EXPECT_THAT(found, ElementsAre(VertexAt(block, {0, 0, 0})));
  // One pair without a common face empties the answer, though `front` and `left` do share the
  // bottom. `found` still holds the vertex of the last query, so the old content must go too.
  EXPECT_OK(Edge::AskCommonFaces({front, opposite, left}, found));
  EXPECT_THAT(found, IsEmpty());

  // Three corners have seven edges between them, two of which are the given ones.
  EXPECT_OK(Edge::AskVertexNeighbourEdgesOfEdges({front, left}, found));
  EXPECT_THAT(found, AllOf(SizeIs(5), Not(Contains(front)), Not(Contains(left))));
  std::vector<MX_LOGICAL_t> senses;
  EXPECT_OK(Edge::AskVertexNeighbourEdgesSenses(front, found, senses));
  ASSERT_THAT(found, SizeIs(4));
  for (std::size_t i = 0; i < found.size(); ++i) {
    // A sense of 0 picks the start of the neighbour and 1 its end; that is the vertex where it
    // touches `front`. Each of the two ends of `front` has two other edges, hence four in all.
    EXPECT_THAT(Vertices(front), Contains(EndsOf(found[i])[senses[i]]));
  }
}

// Two splits turn one edge into three pieces between the same two faces. The search starts from
// the middle piece, so it has to extend the run in both directions.
TEST_F(EdgeQueries, FollowsARunOfEdgesBetweenTheSameLoops) {
  const MX_EDGE_t first = Edges(Block())[0];
  MX_EDGE_t second = 0, third = 0;
  ASSERT_OK(MX_EDGE_euler_split(first, true, nullptr, &second));
  ASSERT_OK(MX_EDGE_euler_split(second, true, nullptr, &third));
  std::vector<int> chain;
  EXPECT_OK(Edge::AskChainOfSameLoops(second, chain));
  // The run follows the first fin of the edge asked about, so a negative fin gives the pieces in
  // reverse.
  EXPECT_EQ(chain, IsPositive(Fins(second)[0]) ? (Tags{first, second, third})
                                               : (Tags{third, second, first}));

  // Where the whole loop qualifies, the walk must not go round twice.
  const MX_BODY_t sheet = RectangleSheet();
  EXPECT_OK(Edge::AskChainOfSameLoops(Edges(sheet)[0], chain));
  EXPECT_THAT(chain, UnorderedElementsAreArray(Edges(sheet)));
}

TEST_F(EdgeQueries, FallsBackOnTheFinCurvesOfATolerantEdge) {
  // A tolerant edge has no curve of its own; each fin carries one instead. The first fin with a
  // curve answers for the edge.
  const MX_EDGE_t edge = Edges(Block())[0];
  MakeTolerant(edge, 1e-6);
  const Tags fins = Fins(edge);

  MX_CURVE_t curve = 0;
  bool sense = false, reversedSense = false;
  EXPECT_OK(Edge::AskOrientedCurve(edge, curve, &sense));
  EXPECT_EQ(curve, CurveOf(fins[0]));
  // The fin's curve does not turn with the edge, so the sense has to flip to keep describing the
  // edge's direction.
  ASSERT_OK(MX_EDGE_reverse(edge));
  EXPECT_OK(Edge::AskOrientedCurve(edge, curve, &reversedSense));
  EXPECT_NE(sense, reversedSense);

  bool bare = true;
  // With the first fin stripped, the second must answer. Not until both are stripped does the edge
  // count as bare.
  RemoveGeometry(fins[0]);
  EXPECT_OK(Edge::AskAnyCurve(edge, curve));
  EXPECT_EQ(curve, CurveOf(fins[1]));
  EXPECT_OK(Edge::HasNoCurve(edge, bare));
  EXPECT_FALSE(bare);
  RemoveGeometry(fins[1]);
  EXPECT_OK(Edge::HasNoCurve(edge, bare));
  EXPECT_TRUE(bare);
}

}  // namespace
}  // namespace mendrix::ToMXApi
