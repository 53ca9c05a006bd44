// Lists that take each entity once.
#include "topology/distinct.h"

#include <gtest/gtest.h>

namespace standin {
namespace {

// Long lists are indexed, and the index grows: each tag must still come once, where it first came,
// and a tag never added must not be found, whatever the list's length.
TEST(Distinct, KeepsTheFirstArrivalOfEachTagAtEveryLength) {
  for (const int count : {5, 31, 32, 33, 64, 65, 1000}) {
    Distinct<Tag> list;
    std::vector<Tag> expected;
    for (int i = 0; i < count; ++i) {
      const Tag tag = 7 * i + 3;
      EXPECT_TRUE(list.Add(tag));
      expected.push_back(tag);
      EXPECT_FALSE(list.Add(tag));
      EXPECT_FALSE(list.Add(expected[i / 2]));
      EXPECT_FALSE(list.Add(0));
    }
    EXPECT_EQ(list.Items(), expected) << count;
    for (int i = 0; i < count; ++i) {
      EXPECT_TRUE(list.Contains(7 * i + 3));
      EXPECT_FALSE(list.Contains(7 * i + 4));
    }
    EXPECT_FALSE(list.Contains(0));
    EXPECT_EQ(list.Take(), expected);
  }
}

}  // namespace
}  // namespace standin
