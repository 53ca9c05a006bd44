// Splitting the faces that lie under another chain's faces off into chains of their own.

#include <gmock/gmock.h>

#include <vormel/blends.h>

#include "core/optimise/optimise_context.h"
#include "support/builders.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using ::testing::ElementsAre;

using ChainSplitting = support::KernelTest;

// Chain c of faces a and b, lying on faces u and w; chain s of faces u and x. The faces are a
// block's, which is all the split needs of them.
struct TwoChains {
  TwoChains() {
    const support::Tags faces = support::Faces(support::Block());
    a = faces[0], b = faces[1], u = faces[2], w = faces[3], x = faces[4];
    BlendChain c({a, b}, 0.01, MX_BLEND_CONVEXITY_convex, 1e-5, 0);
    c.edgeTolerance = 1e-5;
    c.underFaces = {{a, {u}}, {b, {w}}};
    BlendChain s({u, x}, 0.02, MX_BLEND_CONVEXITY_concave, 1e-5, 0);
    s.underFaces = {{u, {}}, {x, {}}};
    context.blendChains = {c, s};
  }
  OptimiseContext context{0};
  ChainGroup group{0, 1};
  int a, b, u, w, x;
};

TEST_F(ChainSplitting, SplitsOffTheFaceUnderTheOtherChain) {
  TwoChains chains;
  ASSERT_TRUE(chains.context.SeparateUnderlyingFaces(0, 1, chains.group));
  ASSERT_EQ(chains.context.blendChains.size(), 3u);
  EXPECT_THAT(chains.group, ElementsAre(0, 1, 2));
  const BlendChain& split = chains.context.blendChains[2];
  EXPECT_THAT(split.faces, ElementsAre(chains.u));
  EXPECT_THAT(chains.context.blendChains[1].faces, ElementsAre(chains.x));
  // It keeps what the chain it came from was.
  EXPECT_EQ(split.radius, 0.02);
  EXPECT_EQ(split.kind, MX_BLEND_CONVEXITY_concave);
  EXPECT_EQ(split.tolerance, 1e-5);
  EXPECT_TRUE(split.underFaces.contains(chains.u));
  // Nothing of a chain with itself, or of a chain that does not exist.
  EXPECT_FALSE(chains.context.SeparateUnderlyingFaces(0, 0, chains.group));
  EXPECT_FALSE(chains.context.SeparateUnderlyingFaces(0, 7, chains.group));
}

TEST_F(ChainSplitting, LeavesMutualOverlapsToTheOlderVariant) {
  TwoChains chains;
  // The face under c itself lies under a face of c: the current variant leaves it.
  chains.context.blendChains[1].underFaces[chains.u] = {chains.a};
  ChainGroup group = chains.group;
  EXPECT_FALSE(chains.context.SeparateUnderlyingFaces(0, 1, group));
  EXPECT_EQ(chains.context.blendChains.size(), 2u);
  EXPECT_TRUE(chains.context.SeparateUnderlyingFacesLegacy(0, 1, group));
  EXPECT_EQ(chains.context.blendChains.size(), 3u);
}

TEST_F(ChainSplitting, SplitsTheFacesOverALoneFaceOffTheUpperChain) {
  TwoChains chains;
  BlendChain& s = chains.context.blendChains[1];
  s.faces = {chains.u};
  s.underFaces = {{chains.u, {}}};
  ASSERT_TRUE(chains.context.SeparateUnderlyingFaces(0, 1, chains.group));
  ASSERT_EQ(chains.context.blendChains.size(), 3u);
  EXPECT_THAT(chains.context.blendChains[2].faces, ElementsAre(chains.a));
  EXPECT_THAT(chains.context.blendChains[0].faces, ElementsAre(chains.b));
  EXPECT_EQ(chains.context.blendChains[2].edgeTolerance, 1e-5);
}

TEST_F(ChainSplitting, KeepsAGroupWhoseChainsDoNotOverlap) {
  TwoChains chains;
  chains.context.blendChains[0].underFaces = {{chains.a, {chains.w}}, {chains.b, {chains.w}}};
  std::vector<ChainGroup> groups;
  bool changed = true;
  ASSERT_TRUE(chains.context.SplitChainGroup(chains.group, groups, changed));
  EXPECT_FALSE(changed);
  EXPECT_THAT(groups, ElementsAre(ElementsAre(0, 1)));
}

}  // namespace
}  // namespace mendrix
