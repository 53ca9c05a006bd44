// The heap of the coincident-face removals: the cheapest keys leave first, near ties together.
#include <cstdint>
#include <vector>

#include <gmock/gmock.h>

#include "core/bodyheal/remove_body_errors/coincidence_caches.h"

namespace mendrix {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

TEST(PairKeyMinHeap, PopsTheCheapestKeysWithTheirNearTiesAndThenTheRest) {
  PairKeyMinHeap heap;
  for (const auto& [cost, key] : std::vector<std::pair<double, std::uint64_t>>{
           {3.0, 30}, {1.0, 10}, {1000.5, 99}, {1.0 + 1e-16, 11}, {2.0, 20}}) {
    heap.Push(cost, key);
  }
  std::vector<std::uint64_t> keys;
  ASSERT_TRUE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_THAT(keys, UnorderedElementsAre(10u, 11u));
  ASSERT_TRUE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(20u));
  ASSERT_TRUE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(30u));
  ASSERT_TRUE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(99u));
  EXPECT_FALSE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_TRUE(keys.empty());
}

TEST(PairKeyMinHeap, GivesNearTiesInAscendingKeyOrderWhateverTheirCosts) {
  // Costs a hair apart, the larger keys the cheaper: they leave the heap largest first.
  PairKeyMinHeap heap;
  heap.Push(2.0, 7);
  heap.Push(1.0 + 6e-16, 12);
  heap.Push(1.0, 40);
  heap.Push(1.0 + 3e-16, 25);
  std::vector<std::uint64_t> keys;
  ASSERT_TRUE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(12u, 25u, 40u));
  ASSERT_TRUE(PopPairHeapWithin(heap, keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(7u));
}

}  // namespace
}  // namespace mendrix
