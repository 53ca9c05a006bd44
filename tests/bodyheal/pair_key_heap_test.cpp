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
  ASSERT_TRUE(heap.PopWithin(keys, 1e-15));
  EXPECT_THAT(keys, UnorderedElementsAre(10u, 11u));
  ASSERT_TRUE(heap.PopWithin(keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(20u));
  ASSERT_TRUE(heap.PopWithin(keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(30u));
  ASSERT_TRUE(heap.PopWithin(keys, 1e-15));
  EXPECT_THAT(keys, ElementsAre(99u));
  EXPECT_FALSE(heap.PopWithin(keys, 1e-15));
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace mendrix
