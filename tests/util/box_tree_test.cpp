#include "core/util/boxtree/box_tree.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <utility>

#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/chord_and_facet_trees.h"
#include "core/util/boxtree/large_page_allocator.h"
#include "core/util/boxtree/placement.h"
#include "support/library/box_samples.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Pairs = std::vector<std::pair<int, int>>;

constexpr int kPlainVolumeVersion = 340000;

// A box that extends along its first `rank` axes only, and lies in their span.
MX_BOX_t RandomBox(Random& random, int rank) {
  MX_VECTOR_t low{};
  MX_VECTOR_t high{};
  for (int axis = 0; axis < rank; ++axis) {
    Coordinate(low, axis) = random.Real(0, 1);
    Coordinate(high, axis) = Coordinate(low, axis) + random.Real(0, 0.1 * rank);
  }
  return BoxFromCorners(low, high);
}

void ExpectBalancedAndTight(const BoxTree& tree, const BoxTree::Node& node) {
  if (node.IsLeaf()) return;
  ASSERT_GE(node.count, 2U);
  for (std::size_t slot = 0; slot < node.count; ++slot) {
    const BoxTree::Node& child = tree.Child(node, slot);
    ASSERT_EQ(child.level, node.level - 1);
    MX_BOX_t bounds = child.Box(0);
    for (std::size_t inner = 1; inner < child.count; ++inner) UniteBoxes(bounds, child.Box(inner));
    ASSERT_EQ(Distance(MinCorner(bounds), MinCorner(node.Box(slot))), 0);
    ASSERT_EQ(Distance(MaxCorner(bounds), MaxCorner(node.Box(slot))), 0);
    ExpectBalancedAndTight(tree, child);
  }
}

std::size_t NodeCount(const BoxTree& tree, const BoxTree::Node& node) {
  std::size_t count = 1;
  for (std::size_t slot = 0; !node.IsLeaf() && slot < node.count; ++slot) {
    count += NodeCount(tree, tree.Child(node, slot));
  }
  return count;
}

// The order of a walk that works a stack of nodes: the leaves last first, each in slot order.
Ids LeavesLastFirst(const BoxTree& tree) {
  std::vector<Ids> leaves;
  tree.ClusterItems(0, leaves);
  Ids ids;
  for (auto leaf = leaves.rbegin(); leaf != leaves.rend(); ++leaf) {
    ids.insert(ids.end(), leaf->begin(), leaf->end());
  }
  return ids;
}

// Overlaps come in depth-first order, which is also that of CollectItemIds; items in the distance
// band in that of a stack.
void ExpectQueriesMatch(const BoxTree& tree, const std::map<int, MX_BOX_t>& items,
                        const MX_BOX_t& query) {
  Ids depthFirst;
  tree.CollectItemIds(depthFirst);
  Ids sorted = depthFirst;
  std::sort(sorted.begin(), sorted.end());
  Ids stored;
  for (const auto& item : items) stored.push_back(item.first);
  ASSERT_EQ(sorted, stored);

  Ids overlapping;
  for (const int id : depthFirst) {
    if (BoxesOverlap(items.at(id), GrownBox(query, 0.01))) overlapping.push_back(id);
  }
  Ids inBand;
  for (const int id : LeavesLastFirst(tree)) {
    if (MinDistanceSquaredBoxBox(items.at(id), query) < 0.36 &&
        MaxDistanceSquaredBoxBox(items.at(id), query) > 0.16) {
      inBand.push_back(id);
    }
  }
  Ids found;
  tree.FindOverlapsOfBox(query, found, 0.01);
  ASSERT_EQ(found, overlapping);
  tree.FindItemsInDistanceBandOfBox(query, found, 0.5, 0.1);
  ASSERT_EQ(found, inBand);
}

TEST(BoxTree, AgreesWithBruteForceWhileFilledAndEmptied) {
  Random random;
  for (const int version : {0, kPlainVolumeVersion}) {
    for (int rank = 0; rank <= 3; ++rank) {
      SCOPED_TRACE(testing::Message() << "version " << version << ", rank " << rank);
      BoxTree tree(version);
      std::map<int, MX_BOX_t> items;
      for (int step = 0; step < 900 || !items.empty(); ++step) {
        const int id = random.Below(300);
        const MX_BOX_t box = RandomBox(random, rank);
        if (step < 900 && step % 3 != 0) {
          ASSERT_EQ(tree.Insert(id, box), items.emplace(id, box).second);
        } else {
          ASSERT_EQ(tree.Remove(id), items.erase(id) > 0);
        }
        if (step % 10 != 0) continue;
        ExpectBalancedAndTight(tree, tree.Root());
        ASSERT_NO_FATAL_FAILURE(ExpectQueriesMatch(tree, items, box));
      }
      EXPECT_TRUE(tree.Root().IsLeaf());
      EXPECT_EQ(tree.Root().count, 0U);
    }
  }
}

TEST(BoxTree, QueryReachingMostOfALargeTreeGivesItsItemsDepthFirst) {
  Random random;
  BoxTree tree(0);
  for (int id = 0; id < 3000; ++id) tree.Insert(id, RandomBox(random, 3));
  Ids all;
  Ids found;
  tree.CollectItemIds(all);
  tree.FindOverlapsOfBox({0, 0, 0, 1, 1, 1}, found, 0.5);
  EXPECT_EQ(found, all);
}

// A digest of lists of ids, each in its order.
class ListsDigest {
 public:
  void Add(const Ids& ids) {
    Mix(static_cast<std::uint64_t>(ids.size()));
    for (const int id : ids) Mix(static_cast<std::uint32_t>(id));
  }
  std::uint64_t Value() const { return value_; }

 private:
  void Mix(std::uint64_t word) { value_ = (value_ ^ word) * 0x100000001b3U; }
  std::uint64_t value_ = 0xcbf29ce484222325U;
};

// The shape of a tree, and with it the order of every query's items, follows from its rules and
// the order of its changes alone; how the nodes are kept must not alter it. The digests are those
// of every item's overlaps in trees of the timed kinds of boxes, and of the queries of a tree
// filled and emptied at random, under both rules.
TEST(BoxTree, QueriesKeepTheirOrderFromTheRulesAlone) {
  for (const auto& [boxes, digest] :
       {std::pair{ScatteredBoxes(10000), std::uint64_t{0xb5bd14377643d06e}},
        std::pair{FacetBoxes(10000), std::uint64_t{0x577823f2843fac5d}}}) {
    BoxTree tree(0);
    for (std::size_t id = 0; id < boxes.size(); ++id) tree.Insert(static_cast<int>(id), boxes[id]);
    ListsDigest lists;
    Ids found;
    for (std::size_t id = 0; id < boxes.size(); ++id) {
      tree.FindOverlapsOfItem(static_cast<int>(id), found, 0.0);
      lists.Add(found);
    }
    EXPECT_EQ(lists.Value(), digest);
  }

  for (const auto& [version, digest] :
       {std::pair{0, std::uint64_t{0xbb91ec8ee51c1f05}},
        std::pair{kPlainVolumeVersion, std::uint64_t{0x31d878ca522bb9e9}}}) {
    SCOPED_TRACE(version);
    Random random;
    ListsDigest lists;
    for (int rank = 0; rank <= 3; ++rank) {
      BoxTree tree(version);
      Ids found;
      for (int step = 0; step < 3000; ++step) {
        const MX_BOX_t box = RandomBox(random, rank);
        if (step % 3 != 0) {
          tree.Insert(random.Below(1000), box);
        } else {
          tree.Remove(random.Below(1000));
        }
        if (step % 10 != 0) continue;
        tree.FindOverlapsOfBox(box, found, 0.01);
        lists.Add(found);
        tree.FindItemsInDistanceBandOfBox(box, found, 0.5, 0.1);
        lists.Add(found);
      }
      tree.CollectItemIds(found);
      lists.Add(found);
    }
    EXPECT_EQ(lists.Value(), digest);
  }
}

// Growing one element at a time takes the array from ordinary to large-page memory and back when
// cleared; each move keeps the contents, and each block goes back the way it came.
TEST(LargePageAllocator, MovesArraysAcrossTheLargePageSize) {
  using Allocator = LargePageAllocator<int>;
  constexpr int kCount = 3 * static_cast<int>(Allocator::kLargePage / sizeof(int));
  std::vector<int, Allocator> values;
  for (int i = 0; i < kCount; ++i) values.push_back(i);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(values.data()) % Allocator::kLargePage, 0U);
  for (int i = 0; i < kCount; i += 4099) ASSERT_EQ(values[static_cast<std::size_t>(i)], i);
  values.resize(10);
  values.shrink_to_fit();
  EXPECT_EQ(values.back(), 9);
  EXPECT_THROW(Allocator{}.allocate(SIZE_MAX / 2), std::bad_array_new_length);
  EXPECT_THROW(Allocator{}.allocate(SIZE_MAX / 64), std::bad_alloc);
  // Counts whose sizes, rounded up to whole large pages, would wrap round to a small mapping.
  constexpr std::size_t kLargest = (SIZE_MAX - 2 * Allocator::kLargePage) / sizeof(int);
  for (const std::size_t count : {kLargest, kLargest + 1, SIZE_MAX / sizeof(int)}) {
    EXPECT_THROW(Allocator{}.allocate(count), std::bad_alloc) << count;
  }
}

// Enough items that the tree's nodes no longer fit on one large page.
TEST(BoxTree, LargeTreeAgreesWithBruteForce) {
  Random random;
  BoxTree tree(0);
  std::map<int, MX_BOX_t> items;
  for (int id = 0; id < 40000; ++id) {
    const MX_BOX_t box = RandomBox(random, 3);
    tree.Insert(id, box);
    items.emplace(id, box);
  }
  ASSERT_GT(NodeCount(tree, tree.Root()) * sizeof(BoxTree::Node),
            LargePageAllocator<BoxTree::Node>::kLargePage);
  Ids depthFirst;
  tree.CollectItemIds(depthFirst);
  // A copy has nodes of its own, which outlive the original's, and a move hands them on whole.
  BoxTree copy = tree;
  tree.Clear();
  const BoxTree moved = std::move(copy);
  for (int id = 0; id < 40000; id += 7919) {
    Ids expected;
    for (const int other : depthFirst) {
      if (other != id && BoxesOverlap(items.at(other), items.at(id))) expected.push_back(other);
    }
    Ids found;
    ASSERT_TRUE(moved.FindOverlapsOfItem(id, found, 0.0));
    EXPECT_EQ(found, expected);
    EXPECT_FALSE(tree.FindOverlapsOfItem(id, found, 0.0));
  }
  Ids found;
  EXPECT_TRUE(tree.Insert(1, items.at(1)));
  tree.FindOverlapsOfBox(items.at(1), found, 0.0);
  EXPECT_THAT(found, ElementsAre(1));
}

TEST(BoxTree, ClustersFlatBoxesCompactlyOnlyUnderTheCurrentRules) {
  const auto lengthOfLeaves = [](int version) {
    Random random;
    BoxTree tree(version);
    for (int id = 0; id < 200; ++id) tree.Insert(id, RandomBox(random, 1));
    std::vector<Ids> groups;
    EXPECT_TRUE(tree.ClusterItems(0, groups));
    Ids all;
    Ids grouped;
    double length = 0;
    for (const Ids& group : groups) {
      MX_BOX_t bounds{};
      MX_BOX_t box{};
      tree.AskItemBox(group.front(), bounds);
      for (const int id : group) {
        tree.AskItemBox(id, box);
        UniteBoxes(bounds, box);
        grouped.push_back(id);
      }
      length += SegmentLength(bounds) * static_cast<double>(group.size());
    }
    tree.CollectItemIds(all);
    EXPECT_EQ(grouped, all);
    EXPECT_TRUE(tree.ClusterItems(99, groups));
    EXPECT_EQ(groups.size(), tree.Root().count);
    return length;
  };
  EXPECT_EQ(lengthOfLeaves(350005), lengthOfLeaves(0));
  EXPECT_LT(lengthOfLeaves(350005), lengthOfLeaves(350004));
}

// A new box goes to the entry that grows least, else to the smaller, else to the earlier; just
// above the leaves, to the one whose growth overlaps its siblings least, though under the earlier
// rules there any entry that grows less, or failing that is smaller, than the best so far still
// replaces it. Flat boxes weigh only under the current rules.
TEST(BoxTree, ChoosesTheSubtreeThatTheRulesName) {
  struct Case {
    const char* name;
    int level;
    std::array<MX_BOX_t, 2> entries;
    MX_BOX_t box;
    std::size_t slot;
    std::size_t plainSlot;
  };
  const MX_BOX_t unit{0, 0, 0, 1, 1, 1};
  const MX_BOX_t inside{0.4, 0.4, 0.4, 0.6, 0.6, 0.6};
  const MX_BOX_t sliver{0.9, 0, 0, 1.1, 0.1, 0.01};
  const MX_BOX_t corner{1.1, 1.1, 0, 1.2, 1.2, 1};
  const MX_BOX_t overhead{0, 0, 2, 0.1, 0.1, 2.1};
  const MX_BOX_t wideSheet{0, 2, 0, 3, 3, 0};
  const MX_BOX_t sheet{0, 0, 0, 1, 1, 0};
  for (const Case& c : {
           Case{"a full tie keeps the earlier", 2, {unit, unit}, inside, 0, 0},
           Case{"without growth the smaller", 2, {GrownBox(unit, 1), unit}, inside, 1, 1},
           Case{"the least growth", 2, {unit, sliver}, corner, 1, 1},
           Case{"above the leaves the least overlap growth", 1, {unit, sliver}, corner, 0, 1},
           Case{"above the leaves even the smaller", 1, {unit, overhead}, corner, 0, 1},
           Case{"flat boxes", 2, {wideSheet, sheet}, {0.5, 1.2, 0, 0.6, 1.3, 0}, 1, 0},
       }) {
    SCOPED_TRACE(c.name);
    BoxTree::Node node{.count = 2, .level = static_cast<std::uint8_t>(c.level)};
    for (std::size_t slot = 0; slot < c.entries.size(); ++slot) node.SetBox(slot, c.entries[slot]);
    EXPECT_EQ(ChooseSubtree(node, c.box, 0), c.slot);
    EXPECT_EQ(ChooseSubtree(node, c.box, kPlainVolumeVersion), c.plainSlot);
  }
}

// Six boxes in a row split the same way at every place, so the first candidate stands: the lowest
// box alone against the rest, in the order of their low sides.
TEST(BoxTree, SplitKeepsTheFirstOfEqualCandidates) {
  std::array<MX_BOX_t, kOverfullCount> boxes{};
  const std::array<double, kOverfullCount> starts{4, 0, 10, 2, 8, 6};
  for (std::size_t i = 0; i < kOverfullCount; ++i) {
    boxes[i] = {starts[i], 0, 0, starts[i] + 1, 1, 1};
  }
  for (const int version : {0, kPlainVolumeVersion}) {
    SCOPED_TRACE(version);
    const NodeSplit split = ChooseSplit(boxes, /*isLeaf=*/true, version);
    EXPECT_EQ(split.firstCount, 1U);
    EXPECT_THAT(split.order, ElementsAre(1, 3, 0, 5, 4, 2));
  }
}

TEST(BoxTree, ItemQueriesLeaveTheItemOutAndBadItemsAreRefused) {
  BoxTree tree(0);
  tree.Insert(1, {0, 0, 0, 0, 0, 0});
  tree.Insert(2, {0, 0, 0, 0, 0, 0});
  tree.Insert(3, {1e-14, 0, 0, 1e-14, 0, 0});
  EXPECT_FALSE(tree.Insert(NoItemId, {}));
  EXPECT_FALSE(tree.Insert(4, {0, 0, 0, 1, NAN, 1}));

  Ids ids;
  std::set<int> set{9};
  EXPECT_TRUE(tree.FindOverlapsOfItem(1, ids, 0));
  EXPECT_THAT(ids, ElementsAre(2));
  EXPECT_TRUE(tree.FindOverlapsOfItemSet(1, set, 1e-13));
  EXPECT_THAT(set, ElementsAre(2, 3));
  EXPECT_TRUE(tree.FindItemsInDistanceBandOfItem(1, ids, 0, 1e-6));
  EXPECT_THAT(ids, ElementsAre(2, 3));
  EXPECT_FALSE(tree.FindOverlapsOfItem(4, ids, 1));
}

TEST(AlignedBox, DistancesAndTolerantIntersection) {
  MX_BOX_t box{0, 0, 0, 1, 4, 4};
  EXPECT_EQ(SignedDistancePointBox(box, {4, 8, 2}), 5);
  EXPECT_EQ(SignedDistancePointBox(box, {0.75, 2, 2}), -0.25);
  EXPECT_EQ(SignedDistancePointBox(GrownBox({}, 2000), kOrigin), -1000);
  EXPECT_EQ(MaxDistancePointBox(box, {0, 2, 2}), 3);

  const MX_BOX_t beside{1 + 1e-9, 1, 1, 2, 9, 2};
  EXPECT_FALSE(IntersectBoxesWithTolerance(box, beside, 1e-10));
  EXPECT_EQ(box.xmin, 0);
  EXPECT_TRUE(IntersectBoxesWithTolerance(box, beside, 1e-8));
  EXPECT_THAT(MinCorner(box), IsAt({1 + 5e-10, 1, 1}));
  EXPECT_THAT(MaxCorner(box), IsAt({1 + 5e-10, 4, 2}));
}

ChordBoxTree RandomChords(Random& random, int count, double tolerance) {
  Points ends;
  for (int i = 0; i < count; ++i) {
    const MX_BOX_t chord = random.Segment(0.4);
    ends.insert(ends.end(), {MinCorner(chord), MaxCorner(chord)});
  }
  ChordBoxTree tree(0, tolerance);
  tree.SetChords(ends, /*polyline=*/false);
  EXPECT_TRUE(tree.Build());
  return tree;
}

Pairs SortedPairs(const Ids& first, const Ids& second) {
  Pairs pairs;
  for (std::size_t i = 0; i < first.size(); ++i) pairs.emplace_back(first[i], second.at(i));
  std::sort(pairs.begin(), pairs.end());
  return pairs;
}

TEST(TreeSearches, ClashesAgreeWithBruteForceForTreesOfAnyHeights) {
  Random random;
  const ChordBoxTree middling = RandomChords(random, 40, 0.05);
  FacetBoxTree facets(0, 0.05);
  for (int corner = 0; corner < 90; ++corner) {
    facets.vertices.push_back(random.Point());
    facets.corners.push_back(89 - corner);
  }
  ASSERT_TRUE(facets.Build());

  for (const int count : {0, 3, 300}) {
    const ChordBoxTree chords = RandomChords(random, count, 0.1);
    Pairs nearChords;
    Pairs nearFacets;
    for (int i = 0; i < count; ++i) {
      for (int j = 0; j < 40; ++j) {
        if (SegmentSegmentDistance(chords.Chord(i), middling.Chord(j)) < 0.35)
          nearChords.emplace_back(i, j);
      }
      for (int j = 0; j < 90; j += 3) {
        if (SegmentFacetDistance(chords.Chord(i), facets.Facet(j)) < 0.35)
          nearFacets.emplace_back(i, j);
      }
    }
    Ids first{-1};
    Ids second{-1};
    EXPECT_TRUE(ClashChordTrees(chords, middling, first, second, 0.2));
    EXPECT_EQ(SortedPairs(first, second), nearChords);
    EXPECT_TRUE(ClashChordFacetTrees(chords, facets, first, second, 0.2));
    EXPECT_EQ(SortedPairs(first, second), nearFacets);
  }
}

// The clash search works a stack too: against one box that covers them all, the items of a tall
// tree come out in its order, whichever side the tall tree is on. Two leaves pair their items with
// the first tree's outermost.
TEST(TreeSearches, ClashGivesPairsInTheOrderOfItsStack) {
  BoxTree first(0);
  BoxTree second(0);
  for (const int id : {1, 2}) first.Insert(id, {});
  for (const int id : {3, 4}) second.Insert(id, {});
  Ids firstIds;
  Ids secondIds;
  EXPECT_TRUE(TreeTreeClash(first, second, firstIds, secondIds, 0.1, nullptr));
  EXPECT_THAT(firstIds, ElementsAre(1, 1, 2, 2));
  EXPECT_THAT(secondIds, ElementsAre(3, 4, 3, 4));

  Random random;
  BoxTree tall(0);
  for (int id = 0; id < 200; ++id) tall.Insert(id, RandomBox(random, 3));
  ASSERT_GE(tall.Root().level, 2);
  BoxTree cover(0);
  cover.Insert(7, GrownBox({}, 2));

  const Ids expected = LeavesLastFirst(tall);
  Ids tallIds;
  Ids coverIds;
  EXPECT_TRUE(TreeTreeClash(tall, cover, tallIds, coverIds, 0, nullptr));
  EXPECT_EQ(tallIds, expected);
  EXPECT_EQ(coverIds, Ids(expected.size(), 7));
  tallIds.clear();
  coverIds.clear();
  EXPECT_TRUE(TreeTreeClash(cover, tall, coverIds, tallIds, 0, nullptr));
  EXPECT_EQ(tallIds, expected);
}

TEST(TreeSearches, CollapsedFacetClashesOnlyWithChordsThatPassIt) {
  ChordBoxTree chords(0);
  chords.SetChords(Points{kX, kY, -kY}, /*polyline=*/true);
  FacetBoxTree facets(0);
  facets.vertices = {{0.01, 0.01, 0}};
  facets.corners = {0, 0, 0};
  ASSERT_TRUE(chords.Build() && facets.Build());
  Ids chordIds;
  Ids facetIds;
  EXPECT_TRUE(ClashChordFacetTrees(chords, facets, chordIds, facetIds, 0.1));
  EXPECT_THAT(chordIds, ElementsAre(1));
}

TEST(TreeSearches, ClosestAgreesWithBruteForce) {
  Random random;
  const ChordBoxTree chords = RandomChords(random, 300, 0.03);
  for (int round = 0; round < 50; ++round) {
    const MX_VECTOR_t point = random.Point(1.6);
    std::map<double, int> byDistance;
    for (int id = 0; id < 300; ++id) byDistance[PointSegmentDistance(point, chords.Chord(id))] = id;
    const double limit = std::min(byDistance.begin()->first, 0.4) + 0.05;
    Ids expected;
    for (const auto& [distance, id] : byDistance) {
      if (distance < limit) expected.push_back(id);
    }
    Ids found;
    double distance = 0;
    ASSERT_TRUE(FindClosestChord(chords, point, found, distance, 0.4, 0.02));
    EXPECT_EQ(found, expected);
    EXPECT_EQ(distance, expected.empty() ? 0.4 : byDistance.begin()->first);
  }
}

TEST(TreeSearches, WorkOnBareBoxesAndStopWhenTheEvaluatorDoes) {
  BoxTree tree(0);
  tree.Insert(1, GrownBox({}, 1));
  tree.Insert(2, GrownBox({}, 2));
  tree.Insert(3, {9, 9, 9, 10, 10, 10});
  Ids ids;
  double distance = 0;
  EXPECT_TRUE(TreeClosest(tree, kOrigin, ids, distance, 100, 0, nullptr));
  EXPECT_THAT(ids, ElementsAre(2, 1));
  EXPECT_EQ(distance, -2);

  struct Refuser : VHL_TreeClosestEval, VHL_TreeTreeClashEval {
    bool Evaluate(int, double&, double&) override { return false; }
    bool Evaluate(int, int, double, bool&) override { return false; }
  } refuser;
  EXPECT_FALSE(TreeClosest(tree, kOrigin, ids, distance, 100, 0, &refuser));
  EXPECT_THAT(ids, IsEmpty());
  EXPECT_FALSE(TreeTreeClash(tree, tree, ids, ids, 0.1, &refuser));
}

}  // namespace
}  // namespace mendrix
