// Relating the surfaces of one class: the value trees and the candidates that they give.

#include "core/asolver/grouping/class_relating.h"

#include <gtest/gtest.h>

#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using ClassRelating = support::KernelTest;

// Planes 1 and 4 lie 2e-8 and 1e-8 from plane 0, inside both query tolerances. The tilt of plane 2
// and the height of plane 3 are 1e-3, far outside both. Plane 1 faces down and still has to be
// found.
TEST_F(ClassRelating, CandidatesAgreeInEveryTreeWhicheverWayTheyFace) {
  const std::vector<int> planes{
      support::NewPlane({0, 0, 0}, {0, 0, 1}), support::NewPlane({0.3, 0, 2e-8}, {0, 0, -1}),
      support::NewPlane({0, 0.2, 0}, {0, 1e-3, 1}), support::NewPlane({0, 0, 1e-3}, {0, 0, 1}),
      support::NewPlane({0, 0, 1e-8}, {0, 0, 1})};
  ClassValueTrees trees(0);
  ASSERT_TRUE(FillPlaneBoxTrees(planes, trees.trees[0], trees.trees[1], 1e-6));
  // The queries set the count, order and tolerances that FindCandidatesInBoxTrees is given, so
  // they have to come before the search.
  trees.Query(1, 1e-7);
  trees.Query(0, 1e-6);
  std::set<int> candidates;
  ASSERT_TRUE(FindCandidatesInBoxTrees(planes[0], trees.count, trees.order.data(),
                                       trees.tolerances.data(), candidates));
  // The tilted plane is near in position but not in direction, the raised one the reverse.
  EXPECT_EQ(candidates, (std::set<int>{planes[1], planes[4]}));

  // Plane 4 leaves only one of the two trees. It still has to vanish from the result, because a
  // candidate must be found in both.
  trees.trees[0].Remove(planes[4]);
  ASSERT_TRUE(FindCandidatesInBoxTrees(planes[0], trees.count, trees.order.data(),
                                       trees.tolerances.data(), candidates));
  // The set still held planes 1 and 4 from the first search; the call replaces its content instead
  // of adding to it.
  EXPECT_EQ(candidates, (std::set<int>{planes[1]}));
  // With no planes there is nothing to fill the trees with, which is reported by false.
  EXPECT_FALSE(FillPlaneBoxTrees({}, trees.trees[0], trees.trees[1], 1e-6));
}

// The edges of a graph as (from, to) pairs.
std::set<std::pair<int, int>> EdgesOf(const WeightedGraph& graph) {
  std::set<std::pair<int, int>> edges;
  for (const int node : graph.Nodes()) {
    // Each pair keeps its direction, so a relation that holds both ways gives two pairs. A node
    // without successors leaves no trace here.
    for (const int to : graph.SuccessorSet(node)) edges.insert({node, to});
  }
  return edges;
}

// Relates the same planes either pair by pair or through value trees, so that a test can compare
// the two outcomes.
class ClassRelatingModes : public support::KernelTest {
 protected:
  // The tolerances belong to the thread and outlive the test. They are copied before the body
  // changes them, and the destructor puts them back.
  ClassRelatingModes() : saved_(ThreadRelationTolerances()) { SetASolverTolerances(1e-6, 1.0); }
  ~ClassRelatingModes() override { ThreadRelationTolerances() = saved_; }

  // The graph and merges of one mode.
  struct Outcome {
    std::set<std::pair<int, int>> edges;
    // The key is the surface that was merged away, the value the one that stands for it.
    std::map<int, int> mergedInto;
    // Keys from OppositePairKey, for the pairs whose normals point opposite ways.
    std::set<std::uint64_t> opposite;
  };

  Outcome Relate(const std::vector<int>& planes, bool byTrees, const std::set<int>& fixed = {}) {
    // A new graph for each call keeps the edges of one mode out of the other's outcome.
    WeightedGraph graph(0, {.edges = false, .nodes = true});
    Outcome outcome;
    if (!byTrees) {
      // A non-fatal check, since the fatal ones can only be used in functions that return void.
      EXPECT_TRUE(RelateSurfacePairs(0, planes, fixed, false, graph, outcome.opposite,
                                     outcome.mergedInto, MX_CLASS_plane, nullptr));
    } else {
      ClassValueTrees trees(0);
      // The trees are filled with 1.2e-6, somewhat more than the 1e-6 set in the constructor, so
      // that a pair right at the tolerance is still offered as a candidate.
      EXPECT_TRUE(FillPlaneBoxTrees(planes, trees.trees[0], trees.trees[1], 1.2e-6));
      trees.Query(1, 1e-6);
      trees.Query(0, 1.2e-6);
      EXPECT_TRUE(RelateSurfacesByBoxTrees(0, planes, fixed, false, graph, outcome.opposite,
                                           outcome.mergedInto, MX_CLASS_plane, trees.count,
                                           trees.order.data(), trees.tolerances.data(), nullptr));
    }
    outcome.edges = EdgesOf(graph);
    return outcome;
  }

 private:
  RelationTolerances saved_;
};

TEST_F(ClassRelatingModes, PairsAndValueTreesGiveTheSameGraphForNearlyCoplanarPlanes) {
  // Sixty planes within a few tolerances of z = 0, none exactly equal to another.
  unsigned state = 12345;
  // A small generator with a fixed start, so the planes are the same in every run. The unsigned
  // product wraps around by definition. Sixteen bits of the state become a value from 0 to 1
  // inclusive: the first call gives 56342 / 65535, about 0.86.
  const auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return static_cast<double>((state >> 8) & 0xFFFF) / 65535.0;
  };
  std::vector<int> planes;
  for (int i = 0; i < 60; ++i) {
    // The heights spread over 1.5e-6 against a tolerance of 1e-6, so some pairs relate and others
    // do not.
    const MX_VECTOR_t location{0.1 * next() - 0.05, 0.1 * next() - 0.05, 1.5e-6 * next()};
    // Every seventh plane, beginning with the first, faces down: nine of the sixty. They provide
    // the opposite pairs that are required below.
    const MX_VECTOR_t normal{1.2e-6 * next() - 6e-7, 1.2e-6 * next() - 6e-7, i % 7 ? 1.0 : -1.0};
    planes.push_back(support::NewPlane(location, normal));
  }
  const Outcome byPairs = Relate(planes, false), byTrees = Relate(planes, true);
  EXPECT_GT(byPairs.edges.size(), 60u);
  // Sixty nodes can have 60 * 59 directed edges. Staying below that shows that some pairs were
  // refused, so equal graphs are not just two complete ones.
  EXPECT_LT(byPairs.edges.size(), 60u * 59u);
  EXPECT_EQ(byTrees.edges, byPairs.edges);
  EXPECT_EQ(byTrees.opposite, byPairs.opposite);
  EXPECT_FALSE(byPairs.opposite.empty());
  EXPECT_TRUE(byPairs.mergedInto.empty() && byTrees.mergedInto.empty());
}

TEST_F(ClassRelatingModes, ExactPairsMergeAndFixedSurfacesTakeNoOtherGeometry) {
  const int a = support::NewPlane({0, 0, 0}, {0, 0, 1});
  const int b = support::NewPlane({0.02, 0, 0}, {0, 0, -1});
  const int c = support::NewPlane({0.01, 0, 5e-7}, {0, 0, 1});
  for (const bool byTrees : {false, true}) {
    SCOPED_TRACE(byTrees);
    const Outcome merged = Relate({a, b, c}, byTrees);
    EXPECT_EQ(merged.mergedInto, (std::map<int, int>{{b, a}}));
    EXPECT_TRUE(merged.opposite.contains(OppositePairKey(a, b)));
    // b is merged into a and has no edges of its own, although it also lies within the tolerance
    // of c.
    EXPECT_EQ(merged.edges, (std::set<std::pair<int, int>>{{a, c}, {c, a}}));

    // A fixed plane covers its free partner but is never covered by it.
    const Outcome held = Relate({a, c}, byTrees, {a});
    EXPECT_EQ(held.edges, (std::set<std::pair<int, int>>{{a, c}}));
    // When both planes are fixed, neither may take the other's geometry, so no edge is left in
    // either direction.
    EXPECT_TRUE(Relate({a, c}, byTrees, {a, c}).edges.empty());
  }
}

}  // namespace
}  // namespace mendrix
