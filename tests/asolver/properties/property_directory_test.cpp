// Finding near directions, perpendicular directions, radii and axis lines in a box tree.

#include "core/asolver/properties/property_directory.h"

#include <gtest/gtest.h>

#include "core/asolver/properties/property_evaluator.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using PropertyDirectoryTest = support::KernelTest;

TEST_F(PropertyDirectoryTest, FindsParallelOrPerpendicularDirections) {
  NormalEvaluator evaluator(0);
  int x = 0, minusX = 0, y = 0;
  evaluator.AddDirection({1, 0, 0}, x);
  evaluator.AddDirection({-1, 0, 0}, minusX);
  evaluator.AddDirection({0, 1, 0}, y);
  NormalPropertyDirectory directory(0);
  ASSERT_TRUE(directory.Insert(evaluator));
  std::vector<int> found;
  // The item asked about is left out of its own result, and opposite directions count as parallel,
  // so x finds just minusX.
  ASSERT_TRUE(directory.FindNear(x, 1e-6, found));
  EXPECT_EQ(found, std::vector<int>{minusX});
  directory.SetParallelMode(false);
  ASSERT_TRUE(directory.FindNear(x, 1e-6, found));
  EXPECT_EQ(found, std::vector<int>{y});
  // A free direction has no item to leave out, so z returns the three stored ones, each
  // perpendicular to it.
  directory.FindNearDirection({0, 0, 1}, 1e-6, found);
  EXPECT_EQ(found, (std::vector<int>{x, minusX, y}));
  directory.SetParallelMode(true);
  // An unknown id fails and also empties the list filled by the query before.
  EXPECT_FALSE(directory.FindNear(7, 1e-6, found));
  EXPECT_TRUE(found.empty());

  // An item that is there already: nothing is inserted, not even the opposite box.
  EXPECT_FALSE(directory.InsertDirection(y, {0, 0, 1}, true, 5e-9));
  // In parallel mode this query would hit an opposite box left behind by the refused insert.
  directory.FindNearDirection({0, 0, -1}, 1e-6, found);
  EXPECT_TRUE(found.empty());
  ASSERT_TRUE(directory.Remove({minusX}));
  directory.FindNear(x, 1e-6, found);
  EXPECT_TRUE(found.empty());
}

TEST_F(PropertyDirectoryTest, TurnsFoundItemsIntoIds) {
  std::vector<int> items{5, -5, -7, 2};
  // A negative item yields the same id as its positive twin. Version 360000 keeps the order of
  // first appearance, while version 0 sorts the ids.
  NormalPropertyDirectory(360000).Filter(items);
  EXPECT_EQ(items, (std::vector<int>{5, 7, 2}));
  items = {5, -5, -7, 2};
  NormalPropertyDirectory(0).Filter(items);
  EXPECT_EQ(items, (std::vector<int>{2, 5, 7}));
  items = {41, 17, 46, 23};
  AxesPropertyDirectory(0).Filter(items);
  // The results match item / 8 rounded down: 41 and 46 give 5, 17 and 23 give 2.
  EXPECT_EQ(items, (std::vector<int>{2, 5}));
  PropertyDirectory radii(0);
  EXPECT_FALSE(radii.Remove({1}));
}

TEST_F(PropertyDirectoryTest, FindsNearRadii) {
  ScaleEvaluator evaluator(0);
  // No surfaces: the tree holds only what the directory is given.
  PropertyDirectory directory(0);
  // Each radius is a box 1e-8 wide in x. The second lies 5e-5 from the first, inside the 1e-4
  // asked for, and the third 0.1 away.
  directory.Tree().Insert(1, {2.0 - 5e-9, 0, 0, 2.0 + 5e-9, 1, 1});
  directory.Tree().Insert(2, {2.00005 - 5e-9, 0, 0, 2.00005 + 5e-9, 1, 1});
  directory.Tree().Insert(3, {2.1 - 5e-9, 0, 0, 2.1 + 5e-9, 1, 1});
  std::vector<int> found;
  ASSERT_TRUE(directory.FindNear(1, 1e-4, found));
  EXPECT_EQ(found, std::vector<int>{2});
  // Insert empties the tree first.
  ASSERT_TRUE(directory.Insert(evaluator));
  EXPECT_FALSE(directory.FindNear(1, 1e-4, found));
}

}  // namespace
}  // namespace mendrix
