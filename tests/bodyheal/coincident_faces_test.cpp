// What a pair of clashing faces is, the groups of coincident faces, duplicate shells, and the
// patches that are moved away from their partners.
#include <map>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>

#include "core/bodyheal/remove_body_errors/coincidence_caches.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/sort/keys.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using mendrix::CoincidenceCaches;
using mendrix::RemoveBodyErrors;
using mendrix::WeightedGraph;
using testing::IsEmpty;

class CoincidentFaces : public OperationTest {
 protected:
  RemoveBodyErrors Remover(MX_BODY_t body) {
    return RemoveBodyErrors(body, &options_, nullptr, nullptr, mendrix::kCurrentBehaviour,
                            &tracks_);
  }
  int Classify(RemoveBodyErrors& remover, MX_FACE_t a, MX_FACE_t b, MX_VECTOR_t point,
               bool& result) {
    int kind = -1;
    result = remover.ClassifyCoincidentPair(a, b, point, caches_.chordTrees,
                                            caches_.edgePairFractions, kind);
    return kind;
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracks_;
  CoincidenceCaches caches_;
};

std::set<int> AsSet(const Tags& tags) { return {tags.begin(), tags.end()}; }

TEST_F(CoincidentFaces, ClassifiesAPairByItsShellsAndWhereThePointLies) {
  const MX_BODY_t hollow = HollowBlock();
  RemoveBodyErrors remover = Remover(hollow);
  bool result = false;
  // The outer and the inner faces belong to different shells.
  const MX_FACE_t outer = FaceAt(hollow, {0.05, 0.05, 0.1});
  const MX_FACE_t inner = FaceAt(hollow, {0.05, 0.05, 0.08});
  EXPECT_EQ(Classify(remover, outer, inner, {0.05, 0.05, 0.09}, result), 1);
  EXPECT_TRUE(result);
  // A point on one face only.
  const MX_FACE_t side = FaceAt(hollow, {0.05, 0, 0.05});
  EXPECT_EQ(Classify(remover, outer, side, {0.05, 0.05, 0.1}, result), 0);
  EXPECT_FALSE(result);
  // On the edge the two share: a clash like any other.
  EXPECT_EQ(Classify(remover, outer, side, {0.05, 0, 0.1}, result), 4);
  EXPECT_TRUE(result);

  // Two squares of a sheet side by side meet the point at a corner of their free boundaries,
  // whose edges there run apart rather than along each other.
  const MX_BODY_t sheet =
      Polyhedron({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}},
                 {{0, 1, 2, 3}, {1, 4, 5, 2}}, MX_BODY_type_sheet);
  RemoveBodyErrors onSheet = Remover(sheet);
  EXPECT_EQ(Classify(onSheet, Faces(sheet)[0], Faces(sheet)[1], {1, 0, 0}, result), 4);
  EXPECT_TRUE(result);
}

TEST_F(CoincidentFaces, GroupsTheComponentsOfTheFaceGraphWithTheirColoursAndKeys) {
  const MX_BODY_t block = Block();
  RemoveBodyErrors remover = Remover(block);
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  const MX_FACE_t front = FaceAt(block, {0.05, 0, 0.05});
  const MX_FACE_t back = FaceAt(block, {0.05, 0.1, 0.05});
  WeightedGraph graph(0);
  for (const auto& [a, b] : {std::pair{top, bottom}, std::pair{front, back}}) {
    graph.AddEdgeAndNodes(a, b);
    graph.AddEdgeAndNodes(b, a);
  }
  std::vector<mendrix::CoincidentGroup> groups;
  std::vector<std::set<std::uint64_t>> keys;
  ASSERT_TRUE(remover.GroupCoincidentFaces(graph, groups, keys));
  // Each class of one touches both classes of the other, so the two stay apart.
  ASSERT_EQ(groups.size(), 2u);
  for (std::size_t g = 0; g < 2; ++g) {
    EXPECT_EQ(groups[g].size(), 2u);
    EXPECT_EQ(keys[g].size(), 1u);
  }
  const std::uint64_t topBottom = mendrix::UnorderedPairKey(top, bottom, mendrix::IdCoding::kRaw);
  EXPECT_TRUE(keys[0].contains(topBottom) || keys[1].contains(topBottom));

  // Top with front, and back with bottom: each class of one shares an edge with exactly one class
  // of the other, so the two become one group of two classes.
  const MX_FACE_t left = FaceAt(block, {0, 0.05, 0.05});
  WeightedGraph matching(0);
  for (const auto& [a, b] : {std::pair{top, front}, std::pair{back, bottom}}) {
    matching.AddEdgeAndNodes(a, b);
    matching.AddEdgeAndNodes(b, a);
  }
  ASSERT_TRUE(remover.GroupCoincidentFaces(matching, groups, keys));
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0].size(), 2u);
  EXPECT_EQ(groups[0][0].size(), 2u);
  EXPECT_EQ(groups[0][1].size(), 2u);
  EXPECT_EQ(keys[0].size(), 2u);
  // A class that touches two classes of the other keeps the groups apart.
  matching.AddEdgeAndNodes(front, left);
  matching.AddEdgeAndNodes(left, front);
  ASSERT_TRUE(remover.GroupCoincidentFaces(matching, groups, keys));
  EXPECT_EQ(groups.size(), 2u);

  WeightedGraph empty(0);
  ASSERT_TRUE(remover.GroupCoincidentFaces(empty, groups, keys));
  EXPECT_THAT(groups, IsEmpty());
}

TEST_F(CoincidentFaces, DeletesTwoShellsOfTheGroupOnlyWhenTheyAreSmallBesideTheBody) {
  // The faces of a cavity in two classes: together they make up the cavity's two shells.
  for (const double wall : {0.0495, 0.02}) {
    SCOPED_TRACE(wall);
    const MX_BODY_t hollow = HollowBlock(0.1, wall);
    std::vector<int> inner;
    for (const MX_FACE_t face : Faces(hollow)) {
      const MX_BOX_t box = BoxOf(face);
      if (box.xmin > 1e-9 && box.xmax < 0.1 - 1e-9 && box.ymin > 1e-9 && box.ymax < 0.1 - 1e-9 &&
          box.zmin > 1e-9 && box.zmax < 0.1 - 1e-9) {
        inner.push_back(face);
      }
    }
    ASSERT_EQ(inner.size(), 6u);
    mendrix::TopolBoxCache boxes;
    boxes[0] = BoxOf(hollow);
    mendrix::DeleteCoincidentShells(
        {{inner.begin(), inner.begin() + 3}, {inner.begin() + 3, inner.end()}}, boxes);
    const bool small = wall > 0.04;
    EXPECT_EQ(Faces(hollow).size(), small ? 6u : 12u);
    EXPECT_THAT(hollow, ChecksClean());
  }
}

TEST_F(CoincidentFaces, ChainsCoincidentEdgesAndFindsTheFacesBesideThem) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  std::vector<std::vector<int>> chains;
  std::vector<mendrix::ChainSides> sides;
  // Three of the top's four edges, end to end.
  const Tags topEdges = Edges(top);
  const std::set<int> three(topEdges.begin(), topEdges.begin() + 3);
  ASSERT_TRUE(mendrix::ChainCoincidentEdges(three, 0, chains, sides));
  ASSERT_EQ(chains.size(), 1u);
  EXPECT_EQ(AsSet(chains[0]), three);
  ASSERT_EQ(sides.size(), 1u);
  EXPECT_FALSE(sides[0].first.empty() && sides[0].second.empty());

  const MX_EDGE_t one = Edges(top)[0];
  ASSERT_TRUE(mendrix::ChainCoincidentEdges({one}, 0, chains, sides));
  EXPECT_EQ(chains, (std::vector<std::vector<int>>{{one}}));
  // Ring edges have no vertices to chain them by.
  const MX_BODY_t cylinder = CylinderBody();
  ASSERT_TRUE(mendrix::ChainCoincidentEdges(AsSet(Edges(cylinder)), 0, chains, sides));
  EXPECT_THAT(chains, IsEmpty());
}

TEST_F(CoincidentFaces, GrowsAPatchAcrossSmoothEdgesAndFallsBackWhenItRunsFarBeyondItsBounds) {
  const MX_BODY_t filleted = FilletedBlock();
  CoincidenceCaches caches;
  mendrix::TopolBoxCache boxes;
  boxes[0] = BoxOf(filleted);
  // The fillet meets two sides smoothly, and nothing else.
  const MX_FACE_t fillet = Faces(filleted).back();
  const std::set<int> patch{fillet, FaceAt(filleted, {0.1, 0.05, 0.05}),
                            FaceAt(filleted, {0.05, 0.1, 0.05})};
  std::set<int> grown;
  EXPECT_TRUE(
      mendrix::GrowSmoothFaceSet({fillet}, patch, grown, caches.facetTrees, caches.areas, boxes));
  EXPECT_EQ(grown, patch);
  // Allowed the fillet alone, the smooth patch is more than five times its area and spans the
  // body: only the fillet is taken.
  EXPECT_FALSE(mendrix::GrowSmoothFaceSet({fillet}, {fillet}, grown, caches.facetTrees,
                                          caches.areas, boxes));
  EXPECT_EQ(grown, std::set<int>{fillet});
}

TEST_F(CoincidentFaces, OffsetsAPatchOnlyWhenItClearsMoreThanHalfItsPairs) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  const MX_FACE_t front = FaceAt(block, {0.05, 0, 0.05});
  const MX_FACE_t right = FaceAt(block, {0.1, 0.05, 0.05});
  WeightedGraph pairs(0);
  for (const auto& [a, b] : {std::pair{top, bottom}, std::pair{front, right}}) {
    pairs.AddEdgeAndNodes(a, b);
    pairs.AddEdgeAndNodes(b, a);
  }
  RemoveBodyErrors remover = Remover(block);
  mendrix::FaceCheckStateCache states;
  std::set<int> done;
  std::set<std::uint64_t> resolved;
  const auto before = DigestOf(block);
  // A face that may not move, and a face beside a faulty one, are left.
  EXPECT_FALSE(remover.OffsetCoincidentFaceSet({top}, done, states, pairs, resolved, {top}, 1e-5));
  const MX_BODY_t damaged = Block();
  RemoveGeometry(FaceAt(damaged, {0.05, 0, 0.05}));
  RemoveBodyErrors onDamaged = Remover(damaged);
  EXPECT_FALSE(onDamaged.OffsetCoincidentFaceSet({FaceAt(damaged, {0.05, 0.05, 0.1})}, done, states,
                                                 pairs, resolved, {}, 1e-5));
  EXPECT_EQ(DigestOf(block), before);

  // The top's one pair stays, but the pair of faces beside it checks clean.
  ASSERT_TRUE(remover.OffsetCoincidentFaceSet({top}, done, states, pairs, resolved, {}, 1e-5));
  EXPECT_EQ(done, std::set<int>{top});
  EXPECT_EQ(resolved, std::set<std::uint64_t>{
                          mendrix::UnorderedPairKey(front, right, mendrix::IdCoding::kRaw)});
  EXPECT_NEAR(Volume(block), 0.1 * 0.1 * (0.1 - 1e-5), 1e-12);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace

// A small block standing on a large one: the small one's bottom lies on the large one's top. Each
// face is a candidate, weighed by its area, and the cheaper goes first: the small bottom is moved
// up into its block, which clears the pair of two of its sides that the graph also holds.
TEST_F(CoincidentFaces, ResolvesAGroupByItsCheapestFaceSetFirst) {
  const MX_BODY_t large = Block();
  const MX_BODY_t small = Block(0.05, 0.05, 0.05, {0, 0, 0.1});
  const MX_FACE_t top = FaceAt(large, {0.05, 0.05, 0.1});
  const MX_FACE_t bottom = FaceAt(small, {0.025, 0.025, 0.1});
  const MX_FACE_t front = FaceAt(small, {0.025, 0, 0.125});
  const MX_FACE_t left = FaceAt(small, {0, 0.025, 0.125});
  ASSERT_NE(bottom, top);
  WeightedGraph graph(0);
  for (const auto& [a, b] : {std::pair{top, bottom}, std::pair{front, left}}) {
    graph.AddEdgeAndNodes(a, b);
    graph.AddEdgeAndNodes(b, a);
  }
  const std::uint64_t key = mendrix::UnorderedPairKey(top, bottom, mendrix::IdCoding::kRaw);
  std::set<std::uint64_t> groupKeys{key};
  const std::map<std::uint64_t, MX_VECTOR_t> points{{key, {0.025, 0.025, 0.1}}};
  mendrix::TopolBoxCache boxes;
  boxes[0] = BoxOf(large);
  std::set<int> changed;
  int outcome = -1;
  RemoveBodyErrors remover = Remover(large);
  ASSERT_TRUE(remover.ResolveCoincidentFaces(graph, {{top}, {bottom}}, points, groupKeys,
                                             graph.Nodes(), caches_, boxes, changed, {}, {},
                                             outcome));
  EXPECT_EQ(changed, std::set<int>{bottom});
  EXPECT_NEAR(Volume(small), 0.05 * 0.05 * (0.05 - 1e-5), 1e-13);
  EXPECT_NEAR(Volume(large), 1e-3, 1e-13);
  EXPECT_THAT(small, ChecksClean());
}
