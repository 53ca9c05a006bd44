// Merging blend chains into blend faces: the refresh of a chain, the kernel's face change, the
// check of the edges round the chain, and the order in which chains are grouped.
#include <map>
#include <set>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/blends.h>
#include <vormel/errors.h>

#include "core/optimise/optimise_context.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using testing::ElementsAre;
using testing::IsEmpty;
using BlendChainMerge = OperationTest;

constexpr double kRadius = 0.02;
constexpr double kTolerance = 1e-5;

// The fillet of a filleted block as one chain, with its under-faces found.
OptimiseContext FilletChain(MX_BODY_t body, bool refined) {
  OptimiseContext context(0);
  context.refinedMerge = refined;
  context.tolerance = kTolerance;
  context.edgeTolerance = kTolerance;
  // The only cylindrical faces of the block are its fillet, so the class is enough to pick out the
  // chain.
  const Tags fillets = FacesOfClass(body, MX_CLASS_cyl);
  BlendChain chain({fillets.begin(), fillets.end()}, kRadius, MX_BLEND_CONVEXITY_convex, kTolerance,
                   0);
  chain.SetEdgeTolerance(kTolerance);
  // The under-faces are found before the chain is added, because the tests read them from the
  // context's own list. EXPECT is used since ASSERT cannot stand in a function that returns a
  // value.
  EXPECT_TRUE(chain.FindUnderFaces(0.0, 0.0));
  context.AddBlendChain(chain);
  return context;
}

TEST_F(BlendChainMerge, MakesTheChainFacesBlendsAndKeepsTheSolid) {
  for (const bool refined : {false, true}) {
    SCOPED_TRACE(refined ? "refined" : "plain");
    const MX_BODY_t body = FilletedBlock();
    const double volume = Volume(body);
    OptimiseContext context = FilletChain(body, refined);
    const int fillet = context.blendChains[0].faces.at(0);
    std::set<int> changed, kept;
    ASSERT_TRUE(context.MergeChain(0, changed, kept));
    // The fillet appears in both sets under its old tag: the face itself stays and only its
    // surface is exchanged.
    EXPECT_THAT(kept, ElementsAre(fillet));
    EXPECT_THAT(changed, ElementsAre(fillet));
    // Either class is accepted, as a rolling ball along a straight edge sweeps a plain cylinder.
    EXPECT_THAT(ClassOf(SurfOf(fillet)), testing::AnyOf(MX_CLASS_cyl, MX_CLASS_blendsf));
    EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
    EXPECT_THAT(Faults(body), IsEmpty());
  }
}

TEST_F(BlendChainMerge, AGroupChangesInOneKernelCall) {
  const MX_BODY_t body = FilletedBlock();
  OptimiseContext context = FilletChain(body, true);
  // The chain is built before the count is read, so that calls made while building it cannot blur
  // the difference.
  const int before = CallCount("MX_FACE_change");
  std::set<int> changed, kept;
  ASSERT_TRUE(context.MergeChainGroup({0}, changed, kept));
  EXPECT_EQ(CallCount("MX_FACE_change") - before, 1);
  EXPECT_EQ(kept.size(), 1u);
  EXPECT_THAT(Faults(body), IsEmpty());
}

TEST_F(BlendChainMerge, AFailedChangeLeavesTheModelAndTheOutputsEmpty) {
  for (const bool refined : {false, true}) {
    SCOPED_TRACE(refined ? "refined" : "plain");
    const MX_BODY_t body = FilletedBlock();
    OptimiseContext context = FilletChain(body, refined);
    const std::uint64_t before = DigestOf(body);
    // The failure has to recur: if it struck only once, a second attempt at the change could
    // succeed and hide the case.
    Fail("MX_FACE_change", MX_ERROR_change_not_made, {.times = kAlways});
    // Both sets start with an entry, so finding them empty shows that a failed merge clears its
    // outputs.
    std::set<int> changed{1}, kept{1};
    EXPECT_FALSE(context.MergeChain(0, changed, kept));
    ClearFailures();
    EXPECT_THAT(changed, IsEmpty());
    EXPECT_THAT(kept, IsEmpty());
    EXPECT_EQ(DigestOf(body), before);
  }
}

TEST_F(BlendChainMerge, ChainsWithoutQualifyingFacesReachNoKernelCall) {
  const MX_BODY_t block = Block();
  const Tags faces = Faces(block);
  OptimiseContext context(0);
  context.AddBlendChain(BlendChain(0));  // no faces at all: nothing to do
  BlendChain crowded({faces[0]}, kRadius, MX_BLEND_CONVEXITY_convex, kTolerance, 0);
  // The fillet of the filleted block lies on two faces; with four under it, this face does not
  // qualify for the change.
  crowded.underFaces[faces[0]] = {faces[1], faces[2], faces[3], faces[4]};
  context.AddBlendChain(crowded);
  const int calls = CallCount("MX_FACE_change");
  std::set<int> changed, kept;
  // Both groups end before the kernel is called, but with different answers: a chain without faces
  // has nothing to do and succeeds, while a chain whose only face does not qualify fails.
  EXPECT_TRUE(context.ChangeChainGroupFaces({0}, changed, kept, nullptr, nullptr, true));
  EXPECT_FALSE(context.ChangeChainGroupFaces({1}, changed, kept, nullptr, nullptr, true));
  EXPECT_EQ(CallCount("MX_FACE_change"), calls);
}

TEST_F(BlendChainMerge, RefreshDropsWhatVanishedAndFailsWithTheBlendIdentification) {
  const MX_BODY_t body = FilletedBlock();
  OptimiseContext context = FilletChain(body, false);
  BlendChain& chain = context.blendChains[0];
  const int fillet = chain.faces.at(0);
  const int deadTag = 999999;
  chain.faces.push_back(deadTag);
  // The dead tag goes into the groups but is looked for in underFaces below, so the test also
  // catches a refresh that fills that set from groups it has not cleaned.
  chain.underFaceGroups[fillet].front().push_back(deadTag);
  ASSERT_TRUE(chain.Refresh());
  EXPECT_THAT(chain.faces, ElementsAre(fillet));
  EXPECT_FALSE(chain.underFaces[fillet].contains(deadTag));
  EXPECT_EQ(chain.underFaces[fillet].size(), 2u);

  // Without the kernel's identification of blends the refresh must fail, and the flag of the
  // fillet reads false instead of claiming a blend.
  Fail("MX_FACE_identify_blends", MX_ERROR_internal_failure);
  EXPECT_FALSE(chain.Refresh());
  ClearFailures();
  EXPECT_THAT(chain.faceFlags, ElementsAre(std::pair(fillet, false)));
}

TEST_F(BlendChainMerge, ChainsLyingOnEachOtherAreGroupedTogether) {
  const MX_BODY_t block = Block();
  const Tags f = Faces(block);
  // The under-faces are written in by hand, so plain faces of a block can stand for chains that
  // lie on each other in whatever way a case needs.
  const auto chainOn = [&](int face, std::set<int> under) {
    BlendChain chain({face}, kRadius, MX_BLEND_CONVEXITY_convex, kTolerance, 0);
    chain.underFaces[face] = std::move(under);
    return chain;
  };
  for (const int version : {0, 140000}) {
    SCOPED_TRACE(version);
    OptimiseContext apart(version), mutual(version);
    apart.AddBlendChain(chainOn(f[0], {f[2]}));
    apart.AddBlendChain(chainOn(f[1], {f[3]}));
    // Chain 0 lies on the face of chain 1 and chain 1 on that of chain 0, so neither can be put
    // before the other and both must share a group. The chains in apart have four different faces
    // and stay separate.
    mutual.AddBlendChain(chainOn(f[0], {f[1]}));
    mutual.AddBlendChain(chainOn(f[1], {f[0]}));
    std::vector<ChainGroup> groups;
    ASSERT_TRUE(version == 0 ? apart.GroupChains(groups) : apart.GroupChainsLegacy(groups));
    EXPECT_EQ(groups.size(), 2u);
    if (version == 0) {
      ASSERT_TRUE(mutual.GroupChains(groups));
      ASSERT_EQ(groups.size(), 1u);
      // Compared as a set, because the order of chains within a group is left open.
      EXPECT_THAT(std::set<int>(groups[0].begin(), groups[0].end()), ElementsAre(0, 1));
    }
  }
  OptimiseContext none(0);
  // Starts with a leftover group, which must be gone afterwards even though there are no chains to
  // sort.
  std::vector<ChainGroup> groups{{0}};
  EXPECT_TRUE(none.GroupChains(groups));
  EXPECT_THAT(groups, IsEmpty());
}

TEST_F(BlendChainMerge, LargerChainsComeFirst) {
  // The small face measures 1e-4 and the large one 0.04. The small chain is added first, so the
  // order 1, 0 can only come from sorting by size; the older version keeps the order of adding.
  const MX_BODY_t small = Block(0.01, 0.01, 0.01);
  const MX_BODY_t large = Block(0.2, 0.2, 0.2, {1, 0, 0});
  OptimiseContext context(0);
  context.AddBlendChain(
      BlendChain({Faces(small)[0]}, kRadius, MX_BLEND_CONVEXITY_convex, kTolerance, 0));
  context.AddBlendChain(
      BlendChain({Faces(large)[0]}, kRadius, MX_BLEND_CONVEXITY_convex, kTolerance, 0));
  std::vector<ChainGroup> groups;
  ASSERT_TRUE(context.GroupChains(groups));
  EXPECT_THAT(groups, ElementsAre(ElementsAre(1), ElementsAre(0)));
  OptimiseContext older(360000);
  older.blendChains = context.blendChains;
  ASSERT_TRUE(older.GroupChains(groups));
  EXPECT_THAT(groups, ElementsAre(ElementsAre(0), ElementsAre(1)));
}

TEST_F(BlendChainMerge, FindsTheEdgesThatMovedOrVanished) {
  const MX_BODY_t block = Block();
  const Tags edges = Edges(block);
  OptimiseContext context(0);
  context.edgeTolerance = kTolerance;
  const auto samplesOf = [&](MX_EDGE_t edge, MX_VECTOR_t shift) {
    EdgeSamples samples;
    const std::array<MX_VERTEX_t, 2> ends = EndsOf(edge);
    for (const MX_VERTEX_t vertex : ends) samples.points.push_back(Position(vertex) + shift);
    // Two points make one chord, and on the straight edge of a block the curve does not leave it.
    samples.chordDeviations = {0.0};
    return samples;
  };
  const int deadTag = 999999;
  // The three entries are an edge in place, one sampled 1e-3 away, which is a hundred times the
  // edge tolerance, and a tag that names no entity. The samples of the last are unshifted, so only
  // its absence can make it count.
  std::map<int, EdgeSamples> sampled{{edges[0], samplesOf(edges[0], {0, 0, 0})},
                                     {edges[1], samplesOf(edges[1], {0, 0, 1e-3})},
                                     {deadTag, samplesOf(edges[2], {0, 0, 0})}};
  std::set<int> deviating;
  ASSERT_TRUE(context.FindDeviatingEdges(0, sampled, deviating));
  EXPECT_THAT(deviating, ElementsAre(edges[1], deadTag));
  context.version = 150000;  // a vanished edge counted for nothing then
  // The same set is passed again without being emptied, so the dead tag can only be missing if the
  // call clears its output first.
  ASSERT_TRUE(context.FindDeviatingEdges(0, sampled, deviating));
  EXPECT_THAT(deviating, ElementsAre(edges[1]));
}

TEST_F(BlendChainMerge, RetriesWithWhatTheKernelNamed) {
  const MX_BODY_t block = Block();
  const Tags faces = Faces(block), edges = Edges(block), vertices = Vertices(block);
  const std::vector<int> firstEdges = Edges(faces[0]);
  const std::set<int> watched(firstEdges.begin(), firstEdges.end());
  const std::vector<TrackRecord> records = {
      {{vertices[0], edges[0]}, {MX_CLASS_vertex, MX_CLASS_edge}, TrackType(23873), {}},
      {{edges[1]}, {MX_CLASS_edge}, TrackType(23874), {}},
      {{faces[0]}, {MX_CLASS_face}, TrackType(23880), {}},
      {{edges[2]}, {MX_CLASS_edge}, TrackType::kDeleted, {}}};
  OptimiseContext context(0);
  std::set<int> retry;
  // The named vertex and edges[1] are taken although they are not watched, whereas edges[0] and
  // the deleted edges[2] are expected only if they are watched. The face is not taken itself, but
  // its edges, which are the watched ones, are.
  ASSERT_TRUE(context.CollectRetryEntities(records, watched, retry));
  std::set<int> expected = watched;
  expected.insert({vertices[0], edges[1]});
  EXPECT_EQ(retry, expected);
}

}  // namespace
}  // namespace mendrix
