// The relation graph of property ids, the dominant ids in it, and the exact representatives and
// cover groups drawn from it, on directions held by an evaluator alone.

#include "core/asolver/grouping/property_graph.h"

#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "core/asolver/grouping/dominant_ids.h"
#include "core/asolver/grouping/property_groups.h"
#include "core/asolver/grouping/property_ids.h"
#include "core/asolver/properties/property_directory.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"

namespace mendrix {
namespace {

using Groups = std::map<int, std::set<int>>;

// Directions with ids 1, 2, ... in a directory, with the angular tolerance 1e-4.
class PropertyGraphTest : public ::testing::Test {
 protected:
  // The member saved_ is initialised before the body runs, so it holds the tolerances from before
  // the test, which the destructor restores.
  PropertyGraphTest() : saved_(ThreadRelationTolerances()) { SetASolverTolerances(1e-4, 0); }
  ~PropertyGraphTest() override { ThreadRelationTolerances() = saved_; }

  // Ids are given in the order of the list, so the tests can name the first direction 1, the
  // second 2 and so on.
  void Directions(const std::vector<MX_VECTOR_t>& directions) {
    for (const MX_VECTOR_t& direction : directions) {
      int id = 0;
      evaluator.AddDirection(direction, id);
      ids.push_back(id);
    }
    // The directory is filled from the evaluator, so this comes after the last direction has been
    // added.
    directory.Insert(evaluator);
  }

  // Takes the ids, categories and weights that the test has set, and leaves its results in graph,
  // mergedInto, counts and exactGroups. It also reorders ids.
  void Build(int version) {
    BuildPropertyGraph(version, ids, category, evaluator, directory, 1e-4, weights, graph,
                       mergedInto, counts, exactGroups, true);
  }

  NormalEvaluator evaluator{0};
  NormalPropertyDirectory directory{0};
  std::vector<int> ids;
  // An id without a category is a free one. mergedInto leads from an absorbed id to the one that
  // absorbed it, and counts gives the number of exact partners of an id.
  std::map<int, int> category, mergedInto, counts;
  std::map<int, double> weights;
  // Sets of ids with equal values that were kept apart instead of being merged.
  std::vector<std::set<int>> exactGroups;
  WeightedGraph graph{0, {.edges = false, .nodes = true}};

 private:
  RelationTolerances saved_;
};

// The two near directions are 5e-5 and 1e-5 rad from kUp, both within the tolerance of 1e-4.
constexpr MX_VECTOR_t kUp{0, 0, 1}, kNearUp{0, 5e-5, 1}, kVeryNearUp{0, 1e-5, 1};

TEST_F(PropertyGraphTest, TheHeavierOfTwoEqualIdsAbsorbsTheOtherFromRelease37) {
  Directions({kNearUp, kUp, kUp});
  weights = {{1, 1.0}, {2, 1.0}, {3, 2.0}};
  Build(0);
  EXPECT_EQ(ids.front(), 3) << "visited heaviest first";
  EXPECT_EQ(mergedInto, (std::map<int, int>{{2, 3}}));
  EXPECT_FALSE(graph.HasNode(2));
  // Id 1 is 5e-5 rad from id 3, near but not equal, so each can take the other's value.
  EXPECT_TRUE(graph.HasEdge(3, 1) && graph.HasEdge(1, 3));
  // The node's weight counts ids, 3 itself and the absorbed 2. It is not the 2.0 from the weights,
  // which only set the order of visiting.
  EXPECT_EQ(graph.NodeWeightOrDefault(3), 2.0);
  EXPECT_TRUE(exactGroups.empty());
}

TEST_F(PropertyGraphTest, EqualIdsOfOtherCategoriesOrOfEarlierReleasesFormExactGroups) {
  for (const int version : {0, 360000}) {
    SCOPED_TRACE(version);
    PropertyGraphTest::SetUp();
    ids.clear();
    // Makes the ids start at 1 again, as the weights and categories below expect.
    evaluator.Reset();
    graph.Clear();
    exactGroups.clear();
    counts.clear();
    Directions({kUp, kUp, kNearUp});
    weights = {{1, 2.0}, {2, 1.0}, {3, 1.0}};
    // Two different reasons keep equal ids apart. In the first round id 2 is fixed and id 1 free;
    // in the second both are free, but the release is one that does not merge.
    category = version == 0 ? std::map<int, int>{{2, kPropertyFixed}} : std::map<int, int>{};
    Build(version);
    EXPECT_TRUE(mergedInto.empty());
    ASSERT_EQ(exactGroups.size(), 1u);
    EXPECT_EQ(exactGroups[0], (std::set<int>{1, 2}));
    EXPECT_EQ(counts, (std::map<int, int>{{1, 1}, {2, 1}}));
    // A fixed id never takes a value.
    EXPECT_TRUE(graph.HasEdge(2, 3));
    // An edge leads from the id that gives its value to the one that takes it. Id 2 is fixed only
    // in the first round, so only there is the edge into it missing.
    EXPECT_EQ(graph.HasEdge(3, 2), version != 0);
  }
}

TEST_F(PropertyGraphTest, GuardedIdsTakeOnlyVeryNearValuesAndSeedsWeighMore) {
  Directions({kUp, kNearUp, kVeryNearUp});
  weights = {{1, 3.0}, {2, 2.0}, {3, 1.0}};
  category = {{2, kPropertyGuarded}, {3, kPropertyGuarded}};
  Build(0);
  EXPECT_TRUE(graph.HasEdge(2, 1));
  // Id 2 is 5e-5 rad away, too far for a guarded id to take the value, though it may still give
  // its own. Id 3, at 1e-5 rad, relates both ways.
  EXPECT_FALSE(graph.HasEdge(1, 2));
  EXPECT_TRUE(graph.HasEdge(1, 3) && graph.HasEdge(3, 1));

  // Nodes and edges of the last build would otherwise remain and take part in the checks that
  // follow.
  graph.Clear();
  category = {{1, kPropertySeed}};
  Build(380001);
  // The seed's node has 100 on top of its usual 1. Release 380000, built below, does not add it
  // yet.
  EXPECT_EQ(graph.NodeWeightOrDefault(1), 101.0);
  // A seed keeps its value: id 2 is near enough, but no edge leads into id 1.
  EXPECT_FALSE(graph.HasEdge(2, 1));
  graph.Clear();
  Build(380000);
  EXPECT_EQ(graph.NodeWeightOrDefault(1), 1.0);
}

TEST_F(PropertyGraphTest, APairFoundWithinTwiceTheToleranceButFartherThanItGetsNoEdge) {
  Directions({kUp, {0, 1.5e-4, 1}});
  weights = {{1, 1.0}, {2, 1.0}};
  std::vector<int> found;
  directory.FindNear(1, 2e-4, found);
  EXPECT_EQ(found, (std::vector<int>{2}));
  Build(0);
  // At 1.5e-4 rad the pair is inside the search distance of 2e-4 and outside the tolerance of
  // 1e-4. Nodes come into the graph only with an edge, so it stays empty.
  EXPECT_EQ(graph.NodeCount(), 0);
}

TEST(ExactGroups, JoiningTwoGroupsMovesTheSmallerAndFreesItsSlotForTheNext) {
  std::map<int, int> counts, slot;
  std::set<int> freeSlots;
  std::vector<std::set<int>> groups;
  // The first three pairs give {1, 2} in slot 0 and {3, 4, 5} in slot 1. The pair {2, 4} joins
  // them: the smaller group moves to slot 1 and slot 0 becomes free. The pair {6, 7} then takes
  // slot 0, which is why it stands first in the result.
  for (const auto& [a, b] : {std::pair{1, 2}, {3, 4}, {4, 5}, {2, 4}, {6, 7}}) {
    JoinExactGroup(a, b, counts, slot, freeSlots, groups);
  }
  EXPECT_EQ(groups, (std::vector<std::set<int>>{{6, 7}, {1, 2, 3, 4, 5}}));
  // One for each pair that names 4: with 3, with 5 and with 2.
  EXPECT_EQ(counts[4], 3);
  EXPECT_TRUE(freeSlots.empty());
}

TEST_F(PropertyGraphTest, ScoresCountExactlyPerpendicularPartnersAndLeaveTheSearchAsItWas) {
  std::vector<MX_VECTOR_t> directions{kUp};
  // Twelve horizontal directions, 10 degrees apart, from 0 to 110. All are perpendicular to kUp.
  // Id 2, at 0 degrees, has two such partners: kUp and the direction at 90 degrees.
  for (int k = 0; k < 12; ++k) {
    const double angle = k * 10.0 * std::numbers::pi / 180;
    directions.push_back({std::cos(angle), std::sin(angle), 0});
  }
  Directions(directions);
  std::map<int, int> scores;
  ASSERT_TRUE(ScorePerpendicularIds(0, ids, evaluator, directory, 1e-4, mergedInto, scores));
  // Twelve partners give trunc(0.3 sqrt(12)) = 1; two give 0.
  EXPECT_EQ(scores[1], 1);
  EXPECT_EQ(scores[2], 0);
  // Scoring looks for right angles with the same evaluator and directory that the graph uses for
  // parallel directions. Both have to be back in their usual state, or a later search would look
  // for the wrong angle.
  EXPECT_EQ(evaluator.TargetAngle(), 0.0);
  EXPECT_TRUE(directory.ParallelMode());
}

TEST(DominantIds, AnIdDominatesWhenItCarriesMoreThanHalfOfItsComponent) {
  WeightedGraph graph(0, {.edges = false, .nodes = true});
  graph.AddEdgeAndNodes(1, 2);
  const std::map<int, double> weights{{1, 1.0}, {2, 1.0}};
  std::set<int> dominant;
  // Id 1 reaches id 2 and so carries the whole weight of 2. Id 2 reaches nothing and carries 1 of
  // 2, which is exactly a half.
  ChooseDominantIds(0, graph, {}, weights, {1, 2}, dominant);
  EXPECT_EQ(dominant, (std::set<int>{1}));
  ChooseDominantIds(0, graph, {}, weights, {2}, dominant);
  // The set held id 1 from the call before, so the choice also empties it when no id qualifies.
  EXPECT_TRUE(dominant.empty()) << "a half is not enough";

  // Equal scores: the seed wins over a heavier id.
  WeightedGraph three(0, {.edges = false, .nodes = true});
  three.AddEdgeAndNodes(1, 3);
  three.AddEdgeAndNodes(2, 3);
  const NormalEvaluator evaluator(0);
  // Ids 1 and 2 both lead to 3 and no scores are given, so they are level. The category of id 2
  // counts before the weight of 5 for id 1.
  ChooseDominantDirections(0, three, {}, {1, 2}, {{1, 5.0}, {2, 1.0}, {3, 1.0}}, {}, evaluator,
                           dominant, {{2, kPropertySeed}});
  EXPECT_EQ(dominant, (std::set<int>{2}));
}

TEST(DominantIds, TheLegacyFormTakesAnIdOfALargeExactGroupAtOnce) {
  WeightedGraph graph(280100, {.edges = false, .nodes = true});
  for (const int to : {2, 3, 4}) graph.AddEdgeAndNodes(1, to);
  std::set<int> dominant;
  // Id 2 has no successors in the graph and is chosen for its exact group of four alone, ahead of
  // id 1 with three successors.
  ChooseDominantIdsLegacy(280100, graph, {{2, 5, 6, 7}}, {1, 2, 3, 4}, dominant);
  EXPECT_EQ(dominant, (std::set<int>{2}));
  // With a smaller exact group the id with most successors wins.
  ChooseDominantIdsLegacy(280100, graph, {{2, 5}}, {1, 2, 3, 4}, dominant);
  EXPECT_EQ(dominant, (std::set<int>{1}));

  NormalEvaluator evaluator(0);
  int id = 0;
  for (const MX_VECTOR_t& direction : {MX_VECTOR_t{1, 0, 0}, {0.6, 0.8, 0}, {0, 1, 0}}) {
    evaluator.AddDirection(direction, id);
  }
  std::set<int> picks;
  // Ids 2 and 3 are tied, and id 1 is the direction to compare with. Id 3 is at a right angle to
  // it, while id 2 has a dot product of 0.6 with it, so id 3 is picked.
  BreakTiesByPerpendicularity(0, evaluator, {{2, 3}}, {1}, picks);
  EXPECT_EQ(picks, (std::set<int>{3}));
}

TEST_F(PropertyGraphTest, RepresentativesTakeTheirExactPartnersByWeight) {
  std::vector<MX_VECTOR_t> directions;
  // The directions at the other places only fill up the numbering, so that the three equal ones
  // get the ids 4, 7 and 9.
  for (int k = 1; k <= 9; ++k) {
    directions.push_back(k == 4 || k == 7 || k == 9 ? kUp : MX_VECTOR_t{1, 0.1 * k, 0});
  }
  Directions(directions);
  graph.AddEdgeAndNodes(4, 7);
  graph.SetNodeWeight(7, 2.0);
  Groups representatives;
  std::map<int, int> partnerCounts;
  ChooseExactRepresentatives(0, {}, {{4, 7, 9}}, partnerCounts, graph, evaluator, representatives);
  EXPECT_EQ(representatives, (Groups{{4, {9}}, {7, {}}}));

  partnerCounts = {{4, 2}, {7, 2}, {9, 2}};
  // All three have two partners. The lowest id represents and takes the other two, although id 7
  // has the greater node weight.
  ChooseExactRepresentatives(360000, {}, {{4, 7, 9}}, partnerCounts, graph, evaluator,
                             representatives);
  EXPECT_EQ(representatives, (Groups{{4, {7, 9}}}));

  // A dominant id represents first; its partners, covered, still become representatives of none
  // in the greedy pass, and so leave its partner set.
  ChooseExactRepresentatives(0, {9}, {{4, 7, 9}}, partnerCounts, graph, evaluator, representatives);
  EXPECT_EQ(representatives, (Groups{{4, {}}, {7, {}}, {9, {}}}));
}

TEST(PropertyGroups, CategoriesDecideWhichPartnersFollowTheirRepresentative) {
  // Each call builds the same graph again, since collapsing removes nodes from it. It returns the
  // graph for checks on weights and edges. Id 2 has no category and is therefore free, and id 4 is
  // not in the graph at all.
  const auto collapse = [](int version, int representativeCategory, Groups& snapSets) {
    WeightedGraph graph(version, {.edges = false, .nodes = true});
    for (const int id : {1, 2, 3}) graph.AddEdgeAndNodes(9, id);
    graph.AddEdgeAndNodes(8, 2);
    const std::map<int, int> category{
        {1, representativeCategory}, {3, kPropertyGuarded}, {4, kPropertyFixed}};
    EXPECT_TRUE(CollapseExactGroups(version, {{1, {2, 3, 4}}}, category, graph, snapSets));
    EXPECT_FALSE(graph.HasNode(2) || graph.HasNode(3));
    return graph;
  };
  Groups snapSets;
  collapse(0, kPropertyFixed, snapSets);
  // A fixed representative takes along all its partners, even the fixed id 4.
  EXPECT_EQ(snapSets[1], (std::set<int>{1, 2, 3, 4}));
  const WeightedGraph guarded = collapse(0, kPropertyGuarded, snapSets);
  EXPECT_EQ(snapSets[1], (std::set<int>{1, 2, 3}));
  // One for the representative and one each for ids 2 and 3, which follow it. The fixed id 4 does
  // not follow a guarded representative and adds nothing.
  EXPECT_EQ(guarded.NodeWeightOrDefault(1), 3.0);
  EXPECT_FALSE(guarded.HasEdge(8, 1)) << "the free partner's incoming edges are cut";
  collapse(0, kPropertySeed, snapSets);
  // A seed snaps alone: none of its partners follows it.
  EXPECT_EQ(snapSets[1], (std::set<int>{1}));
  const WeightedGraph early = collapse(360000, kPropertyFree, snapSets);
  EXPECT_EQ(snapSets[1], (std::set<int>{1, 2}));
  // This release counts all three partners, 1 + 3, although only the free id 2 follows.
  EXPECT_EQ(early.NodeWeightOrDefault(1), 4.0);
}

TEST(PropertyGroups, SizesAddNothingWithoutAPositiveWeightAndMergedSeedsKeepAGroup) {
  WeightedGraph graph(0, {.edges = false, .nodes = true});
  graph.AddEdgeAndNodes(1, 2);
  graph.AddEdgeAndNodes(3, 2);
  // With 2.0 against 1.0, id 3 and not id 1 gets id 2, which both of them lead to.
  graph.SetNodeWeight(3, 2.0);
  std::map<int, double> weights{{1, -1e-7}, {2, -2e-7}};
  Groups groups;
  ASSERT_TRUE(FormPropertyGroups(0, graph, weights, {{5, 4}}, {{5, kPropertySeed}}, groups, true));
  EXPECT_EQ(graph.NodeWeightOrDefault(1), 1.0);
  // Id 3 was not among the weights; the call enters it with zero.
  EXPECT_EQ(weights.at(3), 0.0);
  // Id 5 was merged into 4 but is a seed, so it keeps a group of its own, without members.
  EXPECT_EQ(groups, (Groups{{3, {2}}, {5, {}}}));

  weights = {{1, 8.0}, {2, 1.0}, {3, 0.0}};
  graph.SetNodeWeight(3, 1.0);
  ASSERT_TRUE(FormPropertyGroups(0, graph, weights, {}, {}, groups, true));
  // With positive weights the size counts: id 1 has the largest, 8, and gets 0.25 on top of its
  // 1.0. Id 3 is back at 1.0 with a size of zero, so id 2 now goes to id 1.
  EXPECT_EQ(graph.NodeWeightOrDefault(1), 1.25);
  EXPECT_EQ(groups, (Groups{{1, {2}}}));
}

}  // namespace
}  // namespace mendrix
