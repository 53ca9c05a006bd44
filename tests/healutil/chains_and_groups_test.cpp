// Chains of edges, regions of bodies, and groups of faces.
#include <algorithm>

#include <vormel/standin_bodies.h>

#include "core/healutil/chains/edge_chain_order.h"
#include "core/healutil/chains/edge_chain_sides.h"
#include "core/healutil/regions/face_grouping.h"
#include "core/healutil/regions/region_graph.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::UnorderedElementsAreArray;
using ChainsAndGroups = OperationTest;

// Gives 0 when the edge has no fin of that sense.
MX_FIN_t FinWithSense(MX_EDGE_t edge, bool positive) {
  for (const MX_FIN_t fin : Fins(edge))
    if (IsPositive(fin) == positive) return fin;
  return 0;
}

// Gives the first shared edge in the order of the first face, or 0 when the faces do not touch.
MX_EDGE_t CommonEdge(MX_FACE_t first, MX_FACE_t second) {
  for (const MX_EDGE_t edge : Edges(first))
    if (std::ranges::count(Edges(second), edge) > 0) return edge;
  return 0;
}

// Edges from vertex to vertex of a wire along x; vertex i is at x = i.
MX_BODY_t WireOf(const std::vector<std::pair<int, int>>& edges) {
  // Vertex i is placed at x = 0.01 * i, with the odd ones 0.001 off the axis, so vertex 3 is at
  // (0.03, 0.001, 0). There are six of them, so the pairs may use 0 to 5 only.
  BodyTables tables;
  for (int i = 0; i < 6; ++i) tables.AddVertex({0.01 * i, 0.001 * (i % 2), 0});
  for (const auto& [from, to] : edges) tables.Between(from, to);
  return tables.Build(MX_BODY_type_wire);
}

TEST_F(ChainsAndGroups, EdgesAreOrderedThroughTheirVertices) {
  const Tags edges = Edges(WireOf({{0, 1}, {1, 2}, {2, 3}, {3, 4}}));
  // Either end of the chain could come first. The first edge is listed before the last one here,
  // so the chain starts there.
  std::vector<int> shuffled{edges[2], edges[0], edges[3], edges[1]};
  ASSERT_TRUE(OrderEdgesIntoChain(shuffled));
  EXPECT_THAT(shuffled, ElementsAre(edges[0], edges[1], edges[2], edges[3]));

  // From the end whose edge came first in the list.
  std::vector<int> fromTheOtherEnd{edges[3], edges[1], edges[2], edges[0]};
  ASSERT_TRUE(OrderEdgesIntoChain(fromTheOtherEnd));
  EXPECT_THAT(fromTheOtherEnd, ElementsAre(edges[3], edges[2], edges[1], edges[0]));

  // A tag whose entity has been deleted is dropped from the list, and the live edges are still
  // ordered.
  const MX_CURVE_t gone = NewLine({0, 0, 0}, {1, 0, 0});
  ASSERT_OK(MX_ENTITY_delete(1, &gone));
  std::vector<int> withDead{edges[1], gone, edges[0]};
  ASSERT_TRUE(OrderEdgesIntoChain(withDead));
  EXPECT_THAT(withDead, ElementsAre(edges[1], edges[0]));
}

TEST_F(ChainsAndGroups, BranchesAndRingsAreNoChain) {
  // Three edges meet at vertex 1 of the tee, and the four edges of a block's face close up without
  // an end to start from. Both are refused, and the list keeps its order.
  const Tags tee = Edges(WireOf({{0, 1}, {1, 2}, {1, 3}}));
  const Tags ring = Edges(Faces(Block())[0]);
  for (const Tags& edges : {tee, ring}) {
    std::vector<int> list = edges;
    EXPECT_FALSE(OrderEdgesIntoChain(list));
    EXPECT_EQ(list, edges);
  }
}

TEST_F(ChainsAndGroups, EdgesAreOrderedAlongTheirLoop) {
  const MX_FACE_t bottom = Faces(Block())[0];
  const MX_LOOP_t loop = Loops(bottom)[0];
  std::vector<int> inLoopOrder;
  for (const MX_FIN_t fin : Fins(loop)) inLoopOrder.push_back(EdgeOf(fin));

  // A complete loop has no end, so the order starts where the loop's own fins start.
  std::vector<int> whole{inLoopOrder[2], inLoopOrder[0], inLoopOrder[3], inLoopOrder[1]};
  ASSERT_TRUE(OrderEdgesAlongLoop(whole));
  EXPECT_EQ(whole, inLoopOrder);

  // A part of the loop follows the loop's direction, even though the list names the later edge
  // first.
  std::vector<int> run{inLoopOrder[2], inLoopOrder[1]};
  ASSERT_TRUE(OrderEdgesAlongLoop(run));
  EXPECT_THAT(run, ElementsAre(inLoopOrder[1], inLoopOrder[2]));

  // The first and third of the four edges do not touch. Two separate runs are refused and the list
  // is left alone.
  std::vector<int> twoRuns{inLoopOrder[0], inLoopOrder[2]};
  EXPECT_FALSE(OrderEdgesAlongLoop(twoRuns));
  EXPECT_THAT(twoRuns, ElementsAre(inLoopOrder[0], inLoopOrder[2]));
}

TEST_F(ChainsAndGroups, ChainSensesFollowTheSharedVertices) {
  // The chain passes vertices 1, 2, 3 and 4, but the middle edge was made from 3 to 2, so it alone
  // runs against the chain.
  const Tags edges = Edges(WireOf({{1, 2}, {3, 2}, {3, 4}}));
  std::vector<bool> senses;
  ASSERT_TRUE(EdgeChainSenses(edges, senses));
  EXPECT_THAT(senses, ElementsAre(true, false, true));
  // With the first edge left out, the shared vertex 3 alone settles both senses. The vector still
  // holds three values from the last call and must come back with two.
  ASSERT_TRUE(EdgeChainSenses({edges[1], edges[2]}, senses));
  EXPECT_THAT(senses, ElementsAre(false, true));
  // These edges end at vertices 1, 2 and 3, 4, so nothing joins them.
  EXPECT_FALSE(EdgeChainSenses({edges[0], edges[2]}, senses));

  std::vector<int> inner;
  ASSERT_TRUE(CollectSharedChainVertices(edges, inner));
  EXPECT_EQ(inner.size(), 2u);
  // Only vertices between two edges are collected, in chain order: vertex 2, where the first edge
  // ends, then vertex 3, where the reversed second edge starts.
  EXPECT_THAT(inner, ElementsAre(EndsOf(edges[0])[1], EndsOf(edges[1])[0]));
}

TEST_F(ChainsAndGroups, FacesLieOnEitherSideOfAChain) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(Faces(block)[0])[0];
  std::vector<int> first, second;
  ASSERT_TRUE(CollectFacesBesideEdgeChain({edge}, first, second));
  // For a single edge, the face on its positive fin goes to the first list and the one on its
  // negative fin to the second.
  EXPECT_THAT(first, ElementsAre(FaceOf(FinWithSense(edge, true))));
  EXPECT_THAT(second, ElementsAre(FaceOf(FinWithSense(edge, false))));

  // Round the bottom of the block from the front to the back: the bottom, once for each edge, on
  // one side and the faces that the chain passes on the other; round the inner vertices there is
  // nothing left to grow into.
  const Tags faces = Faces(block);
  const MX_EDGE_t front = CommonEdge(faces[0], faces[2]), left = CommonEdge(faces[0], faces[4]);
  const MX_EDGE_t back = CommonEdge(faces[0], faces[3]);
  ASSERT_TRUE(CollectFacesBesideEdgeChain({front, left, back}, first, second));
  // Which list gets the bottom depends on how the edges happen to run, so both outcomes are
  // allowed. The faces within a list must follow the chain: front, left, back.
  const bool bottomFirst = first.front() == faces[0];
  EXPECT_THAT(bottomFirst ? first : second, ElementsAre(faces[0], faces[0], faces[0]));
  EXPECT_THAT(bottomFirst ? second : first, ElementsAre(faces[2], faces[4], faces[3]));

  // The front and back edges share no vertex, so without the left one they are no chain.
  EXPECT_FALSE(CollectFacesBesideEdgeChain({front, back}, first, second));
}

// The six faces of a box, facing out of it or, for a cavity, into it.
void AddBox(BodyTables& tables, MX_VECTOR_t low, double side, int shell, bool cavity) {
  // Corners 0 to 3 go round the low z side and 4 to 7 lie above them in the same order. The face
  // lists below count on this.
  std::vector<int> v;
  for (const double z : {low.z, low.z + side})
    for (const auto& [x, y] : {std::pair{low.x, low.y},
                               {low.x + side, low.y},
                               {low.x + side, low.y + side},
                               {low.x, low.y + side}})
      v.push_back(tables.AddVertex({x, y, z}));
  for (std::vector<int> face : std::vector<std::vector<int>>{
           {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}}) {
    // Reversing the corners turns the face's normal round, so that it points into the box.
    if (cavity) std::ranges::reverse(face);
    // The lists name corners of this box, while the tables number the vertices of all boxes
    // together: corner 0 of a second box is vertex 8.
    for (int& corner : face) corner = v[corner];
    tables.AddPolygon(face, shell);
  }
}

// However late in a layer an adjacency query fails, the graph is refused.
TEST_F(ChainsAndGroups, ARegionGraphWithAFailedQueryIsRefused) {
  BodyTables tables;
  const int outer = tables.AddShell();
  AddBox(tables, {0, 0, 0}, 0.1, outer, false);
  // The cavities span 0.01 to 0.03 and 0.06 to 0.08 on each axis, clear of each other and of the
  // outer walls. That gives four regions, and three links: outside to solid, and solid to each
  // cavity.
  AddBox(tables, {0.01, 0.01, 0.01}, 0.02, tables.AddShell(outer), true);
  AddBox(tables, {0.06, 0.06, 0.06}, 0.02, tables.AddShell(outer), true);
  const MX_BODY_t body = tables.Build(MX_BODY_type_solid);
  ASSERT_THAT(body, ChecksClean());
  ASSERT_EQ(Regions(body).size(), 4u);
  WeightedGraph graph(kCurrentBehaviour);
  ASSERT_TRUE(BuildRegionGraph(body, graph));
  EXPECT_EQ(graph.EdgeCount(), 3);
  // The outside, the solid, then the two cavities in one layer: the first cavity's query.
  Fail("MX_REGION_ask_regions_adjacent", MX_ERROR_failed, {.after = 2});
  EXPECT_FALSE(BuildRegionGraph(body, graph));
}

TEST_F(ChainsAndGroups, RegionsAreLayeredOutwards) {
  const MX_BODY_t hollow = HollowBlock();
  const Tags regions = Regions(hollow);
  ASSERT_EQ(regions.size(), 3u);
  WeightedGraph graph(kCurrentBehaviour);
  ASSERT_TRUE(BuildRegionGraph(hollow, graph));
  EXPECT_EQ(graph.NodeCount(), 3);
  EXPECT_EQ(graph.EdgeCount(), 2);
  // Links lead only to the next layer, from the outside through the solid to the void. The way
  // back is not recorded, hence two links for three regions.
  EXPECT_THAT(graph.SuccessorSet(regions[0]), ElementsAre(regions[1]));
  EXPECT_THAT(graph.SuccessorSet(regions[1]), ElementsAre(regions[2]));

  // However late in the walk an adjacency query fails, the graph is refused.
  for (const int after : {0, 1}) {
    Fail("MX_REGION_ask_regions_adjacent", MX_ERROR_failed, {.after = after});
    EXPECT_FALSE(BuildRegionGraph(hollow, graph));
    // Each round must meet only its own failure, on the first query and then on the second.
    ClearFailures();
  }
}

TEST_F(ChainsAndGroups, AClosedSheetBecomesASolid) {
  const MX_BODY_t solid = Block();
  const auto before = Digest();
  MX_BODY_t body = solid;
  // A body that is solid already counts as a success and is not touched.
  EXPECT_TRUE(MakeSheetRegionsSolid(body));
  EXPECT_EQ(Digest(), before);

  const MX_BODY_t sheet = Block();
  // Makes a closed shell that only claims to be a sheet: the type is forced first, then every
  // region is marked as not solid.
  ASSERT_OK(MX_STANDIN_force_type(sheet, MX_BODY_type_sheet));
  for (const MX_REGION_t region : Regions(sheet))
    ASSERT_OK(MX_STANDIN_force_solidity(region, false));
  body = sheet;
  ASSERT_TRUE(MakeSheetRegionsSolid(body));
  EXPECT_EQ(TypeOf(sheet), MX_BODY_type_solid);
  // The default block measures 0.1 each way, so its volume is 0.001.
  EXPECT_NEAR(Volume(sheet), 1e-3, 1e-12);
  EXPECT_THAT(sheet, ChecksClean());

  body = HollowBlock();
  ASSERT_OK(MX_STANDIN_force_type(body, MX_BODY_type_sheet));
  EXPECT_FALSE(MakeSheetRegionsSolid(body));
}

// Keeps repeated faces, so that a comparison with the input also shows a face that landed in two
// groups.
std::vector<int> Flattened(const FaceGroups& groups) {
  std::vector<int> all;
  for (const auto& group : groups) all.insert(all.end(), group.begin(), group.end());
  return all;
}

TEST_F(ChainsAndGroups, FacesArePartitionedIntoConnectedGroups) {
  FaceGroups groups;
  const Tags block = Faces(Block());
  // Six faces are within the limit of 10 and stay one group in the order given. For release 25.0.0
  // only the content of the group is checked, not its order.
  ASSERT_TRUE(PartitionFacesIntoGroups(block, 10, groups, kCurrentBehaviour));
  EXPECT_THAT(groups, ElementsAre(block));
  ASSERT_TRUE(PartitionFacesIntoGroups(block, 10, groups, Release(25, 0, 0)));
  EXPECT_THAT(groups, ElementsAre(UnorderedElementsAreArray(block)));

  // The two shells of a hollow block are the two groups.
  const Tags hollow = Faces(HollowBlock());
  // Twelve faces exceed the limit of 6, and the split has to fall between the shells. Each group
  // is then grouped again by adjacency to show that it is connected.
  ASSERT_TRUE(PartitionFacesIntoGroups(hollow, 6, groups, kCurrentBehaviour));
  ASSERT_EQ(groups.size(), 2u);
  for (const auto& group : groups) {
    EXPECT_EQ(group.size(), 6u);
    FaceGroups components;
    ASSERT_TRUE(GroupFacesByAdjacency(group, kCurrentBehaviour, components, true, true));
    EXPECT_EQ(components.size(), 1u);
  }

  // A plate of 22 faces is cut by where its faces lie.
  const Tags plate = Faces(DrilledPlate(16));
  ASSERT_TRUE(PartitionFacesIntoGroups(plate, 10, groups, kCurrentBehaviour));
  // With at most 10 faces to a group, 22 faces need at least three. The check below makes sure
  // that none is lost or repeated.
  EXPECT_GT(groups.size(), 2u);
  for (const auto& group : groups) EXPECT_LE(group.size(), 10u);
  EXPECT_THAT(Flattened(groups), UnorderedElementsAreArray(plate));
}

TEST_F(ChainsAndGroups, ComponentsByIndexKeepTheInputOrder) {
  const Tags faces = Faces(HollowBlock());
  std::vector<int> reversed(faces.rbegin(), faces.rend());
  FaceGroups components;
  ASSERT_TRUE(GroupFacesByAdjacency(reversed, kCurrentBehaviour, components, true, true));
  ASSERT_EQ(components.size(), 2u);
  // The first component is the one that holds the first face of the input, and its six faces keep
  // the reversed order.
  EXPECT_THAT(components[0], ElementsAreArray(reversed.begin(), reversed.begin() + 6));
}

TEST_F(ChainsAndGroups, LargerBoxesComeFirstThenNearerOnes) {
  const MX_BODY_t big = Block(0.2, 0.2, 0.2, {1, 0, 0});
  const MX_BODY_t small = Block(0.1, 0.1, 0.1);
  const MX_BODY_t far = Block(0.1, 0.1, 0.1, {3, 0, 0});
  // Listed in the reverse of the expected order. The big block comes first although the small one
  // is nearer the origin; the two equal blocks are then told apart by where they lie.
  std::vector<int> items{far, small, big};
  std::map<int, double> keys;
  ASSERT_TRUE(GroupByBoxGrid(items, &keys));
  EXPECT_THAT(items, ElementsAre(big, small, far));
  EXPECT_LT(keys[big], keys[small]);

  std::vector<int> surfs{SurfOf(Faces(small)[0]), SurfOf(Faces(big)[0])};
  std::map<int, double> negated;
  ASSERT_TRUE(GroupSurfacesByBoxGrid(surfs, nullptr, &negated));
  EXPECT_EQ(surfs[0], SurfOf(Faces(big)[0]));
  // These values run the other way from the keys above: the surface with the larger box has the
  // greater one, yet it still comes first in the list.
  EXPECT_GT(negated[surfs[0]], negated[surfs[1]]);
}

}  // namespace
}  // namespace mendrix
