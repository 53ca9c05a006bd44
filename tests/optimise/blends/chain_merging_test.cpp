// Merging the blend chains found at two tolerances into groups of one radius and one kind.

#include "core/optimise/blends/chain_merging.h"

#include <gmock/gmock.h>

#include <vormel/blends.h>

#include "api/version.h"

namespace mendrix {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

constexpr int kConvex = MX_BLEND_CONVEXITY_convex;
constexpr int kConcave = MX_BLEND_CONVEXITY_concave;
constexpr int kUnset = MX_BLEND_CONVEXITY_unset;

// Each face a chain of its own at the tight tolerance, with the given radius, and all of them one
// loose chain, so that they come out as one group.
BlendChainList TightFaces(const std::vector<double>& radii) {
  BlendChainList list;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    list.chains.push_back({static_cast<int>(10 + i)});
    list.radii.push_back(radii[i]);
    list.kinds.push_back(kConvex);
  }
  return list;
}

BlendChainList OneLooseChain(std::size_t n) {
  BlendChainList list;
  list.chains.emplace_back();
  for (std::size_t i = 0; i < n; ++i) list.chains.back().push_back(static_cast<int>(10 + i));
  list.radii = {99.0};
  list.kinds = {kConvex};
  return list;
}

TEST(ChainMerging, MovesTheMeanRadiusToAFaceRadiusNearIt) {
  const struct {
    std::vector<double> radii;
    double current;  // from 32.0
  } cases[] = {
      {{2.0, 2.0, 3.0}, 2.0},      // t is 1/3
      {{2.0, 3.0}, 2.5},           // t is 1/2: the mean stands
      {{2.0, 3.0, 3.0}, 3.0},      // t is 2/3
      {{1.5, 1.5}, 1.5},           // one radius
      {{1500.0, 1500.0}, 1500.0},  // no radius above 1000 is an upper bound
      {{900.0, 1100.0}, 1000.0},
  };
  for (const auto& [radii, current] : cases) {
    SCOPED_TRACE(radii.size());
    double mean = 0.0;
    for (const double r : radii) mean += r / static_cast<double>(radii.size());
    BlendChainList merged;
    ASSERT_TRUE(MergeBlendChains(0, TightFaces(radii), OneLooseChain(radii.size()), merged));
    ASSERT_EQ(merged.chains.size(), 1u);
    EXPECT_DOUBLE_EQ(merged.radii[0], current);
    ASSERT_TRUE(MergeBlendChains(Release(31, 9, 0), TightFaces(radii), OneLooseChain(radii.size()),
                                 merged));
    EXPECT_DOUBLE_EQ(merged.radii[0], mean);
  }
}

TEST(ChainMerging, GroupsTheTightChainsThatLooseOnesBridge) {
  // Tight chains {1, 2} and {5}; loose {2, 3, 5} bridges them, {8, 9} touches no tight chain, and
  // the tight chain {20} stands alone.
  const BlendChainList tight{{{1, 2}, {5}, {20}}, {0.01, 0.01, 0.03}, {kUnset, kConcave, kConvex}};
  const BlendChainList loose{{{2, 3, 5}, {8, 9}}, {0.01, 0.02}, {kConvex, kConvex}};
  BlendChainList merged;
  ASSERT_TRUE(MergeBlendChains(0, tight, loose, merged));
  ASSERT_EQ(merged.chains.size(), 2u);
  EXPECT_THAT(merged.chains[0], UnorderedElementsAre(1, 2, 3, 5));
  EXPECT_THAT(merged.chains[1], ElementsAre(20));
  EXPECT_EQ(merged.kinds[1], kConvex);
  EXPECT_DOUBLE_EQ(merged.radii[1], 0.03);
  // The group's kind is that of its first face of a particular kind.
  EXPECT_NE(merged.kinds[0], kUnset);

  // Before 15.1 every loose chain takes part; a lone small face outside the tight chains does not.
  const BlendChainList withSmall{
      {{2, 3, 5}, {8, 9}, {30}}, {0.01, 0.02, 1e-4}, {kConvex, kConvex, kConvex}};
  ASSERT_TRUE(MergeBlendChainsV2(Release(15, 0, 0), tight, withSmall, merged, 1e-4));
  std::vector<std::vector<int>> groups = merged.chains;
  for (std::vector<int>& group : groups) std::ranges::sort(group);
  EXPECT_THAT(groups,
              UnorderedElementsAre(ElementsAre(1, 2, 3, 5), ElementsAre(8, 9), ElementsAre(20)));
}

TEST(ChainMerging, OldestKeepsTheLooseChainsWithTheTightRadii) {
  const BlendChainList tight{{{1}}, {0.02}, {kConvex}};
  const BlendChainList loose{{{1, 2}}, {0.04}, {kConcave}};
  BlendChainList merged;
  ASSERT_TRUE(MergeBlendChainsV1(tight, loose, merged));
  ASSERT_EQ(merged.chains.size(), 1u);
  EXPECT_THAT(merged.chains[0], ElementsAre(1, 2));
  EXPECT_EQ(merged.kinds[0], kConcave);
  EXPECT_DOUBLE_EQ(merged.radii[0], 0.03);
}

}  // namespace
}  // namespace mendrix
