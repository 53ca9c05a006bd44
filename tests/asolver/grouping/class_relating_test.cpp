// Relating the surfaces of one class: the value trees and the candidates that they give.

#include "core/asolver/grouping/class_relating.h"

#include <gtest/gtest.h>

#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using ClassRelating = support::KernelTest;

TEST_F(ClassRelating, CandidatesAgreeInEveryTreeWhicheverWayTheyFace) {
  const std::vector<int> planes{
      support::NewPlane({0, 0, 0}, {0, 0, 1}), support::NewPlane({0.3, 0, 2e-8}, {0, 0, -1}),
      support::NewPlane({0, 0.2, 0}, {0, 1e-3, 1}), support::NewPlane({0, 0, 1e-3}, {0, 0, 1}),
      support::NewPlane({0, 0, 1e-8}, {0, 0, 1})};
  ClassValueTrees trees(0);
  ASSERT_TRUE(FillPlaneBoxTrees(planes, trees.trees[0], trees.trees[1], 1e-6));
  trees.Query(1, 1e-7);
  trees.Query(0, 1e-6);
  std::set<int> candidates;
  ASSERT_TRUE(FindCandidatesInBoxTrees(planes[0], trees.count, trees.order.data(),
                                       trees.tolerances.data(), candidates));
  // The tilted plane is near in position but not in direction, the raised one the reverse.
  EXPECT_EQ(candidates, (std::set<int>{planes[1], planes[4]}));

  trees.trees[0].Remove(planes[4]);
  ASSERT_TRUE(FindCandidatesInBoxTrees(planes[0], trees.count, trees.order.data(),
                                       trees.tolerances.data(), candidates));
  EXPECT_EQ(candidates, (std::set<int>{planes[1]}));
  EXPECT_FALSE(FillPlaneBoxTrees({}, trees.trees[0], trees.trees[1], 1e-6));
}

}  // namespace
}  // namespace mendrix
