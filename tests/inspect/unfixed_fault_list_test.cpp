// The thread's list of unfixed faults: one entry per fault, in the order added, with erasures by
// entity that keep the others in order and leave the index true to the list.
#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include "core/inspect/unfixed_faults.h"

namespace mendrix {
namespace {

FaultRecord Fault(int token, int entity1, int entity2, MX_VECTOR_t point = {1, 2, 3}) {
  return {token, entity1, entity2, point};
}

std::vector<int> Tokens(const UnfixedFaultList& list) {
  std::vector<int> tokens;
  for (const UnfixedFault& unfixed : list) tokens.push_back(unfixed.fault.token);
  return tokens;
}

TEST(UnfixedFaultList, KeepsOneEntryPerFaultWhateverItsFlagAndData) {
  UnfixedFaultList list;
  EXPECT_TRUE(list.Add({false, Fault(1, 10, 11), 0}));
  EXPECT_FALSE(list.Add({true, Fault(1, 10, 11), 7}));
  // Coordinates are compared as numbers: -0 is 0, and a point that is no number is never equal.
  EXPECT_TRUE(list.Add({false, Fault(2, 10, 0, {0, 0, 0}), 0}));
  EXPECT_FALSE(list.Add({false, Fault(2, 10, 0, {-0.0, 0, 0}), 0}));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  EXPECT_TRUE(list.Add({false, Fault(3, 12, 0, {nan, 0, 0}), 0}));
  EXPECT_TRUE(list.Add({false, Fault(3, 12, 0, {nan, 0, 0}), 0}));
  EXPECT_TRUE(list.Add({false, Fault(1, 10, 11, {1, 2, 4}), 0}));
  EXPECT_THAT(Tokens(list), ::testing::ElementsAre(1, 2, 3, 3, 1));
}

TEST(UnfixedFaultList, ErasesTheFaultsOfAnEntityAndTakesThemAgainAfterwards) {
  UnfixedFaultList list;
  list.Add({false, Fault(1, 10, 11), 0});
  list.Add({false, Fault(2, 12, 0), 0});
  list.Add({false, Fault(3, 13, 10), 0});
  list.Add({false, Fault(4, 14, 0), 0});
  list.EraseNaming(10);
  EXPECT_THAT(Tokens(list), ::testing::ElementsAre(2, 4));
  list.EraseNaming(10);
  EXPECT_TRUE(list.Add({false, Fault(1, 10, 11), 0}));
  list.erase(list.begin());
  EXPECT_TRUE(list.Add({false, Fault(2, 12, 0), 0}));
  EXPECT_THAT(Tokens(list), ::testing::ElementsAre(4, 1, 2));
  list.clear();
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(list.Add({false, Fault(4, 14, 0), 0}));
}

}  // namespace
}  // namespace mendrix
