// What the small-entity operations hand to their callers: the records of the finds and the entries
// of a removal, with the statuses that what still exists gives them, and nothing at all when the
// kernel has no memory to give.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/small_entities.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "core/narrow/region/narrow_region.h"
#include "core/smallent/operations/narrow_feature_finds.h"
#include "core/smallent/operations/output_blocks.h"
#include "core/smallent/operations/remove_small_entity.h"
#include "core/smallent/operations/small_entity_finds.h"
#include "core/smallent/operations/topol_find.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Feeds hand-built results to the functions that turn them into the C structures of the interface,
// and checks the values, the codes and the memory that come out. The inputs mix tags of a live
// block with tags of a deleted one, since existence decides several outcomes. Each output is
// released by its own function, often twice to show that the first call cleared it. Where an array
// of records was made, the records are released first and the array is then freed by itself.
constexpr int kRemoved = MND_small_entity_status_removed;
constexpr int kKept = MND_small_entity_status_kept;
constexpr int kNotRecognised = MND_small_entity_status_not_recognised;

class OperationResults : public KernelTest {
 protected:
  // A block whose faces and edges are live, and the tags of a block deleted again.
  OperationResults() : block(Block()), gone(Block()) {
    // The tags must be collected while the body is alive; after the delete they are only numbers
    // that name no entity.
    goneFaces = Faces(gone);
    goneEdges = Edges(gone);
    // A constructor cannot use the ASSERT macros, which return from the function they stand in.
    EXPECT_OK(MX_ENTITY_delete(1, &gone));
  }

  MX_BODY_t block;
  MX_BODY_t gone;
  Tags goneFaces;
  Tags goneEdges;
};

// Fills only the two sides and the width. The tip and tail lists stay empty, which the record test
// and the allocation counts below rely on.
NarrowRegion Gash(const std::vector<int>& inward, const std::vector<int>& outward, double width) {
  NarrowRegion region(kCurrentBehaviour);
  region.sideA = inward;
  region.sideB = outward;
  region.width = width;
  return region;
}

TEST_F(OperationResults, GashRecordsHoldEachListInAnArrayOfItsOwnAndNoneForAnEmptyList) {
  const Tags edges = Edges(block);
  MND_BODY_gashes_r_t* records = nullptr;
  // One edge on the inward side and two on the outward, so that swapped sides or a shared count
  // would show.
  ASSERT_OK(MakeGashRecords({Gash({edges[0]}, {edges[1], edges[2]}, 1e-5)}, records));
  MND_BODY_gashes_r_t& gash = records[0];
  EXPECT_EQ(gash.n_tip_edges, 0);
  EXPECT_EQ(gash.tip_edges, nullptr);
  EXPECT_EQ(gash.n_tail_edges, 0);
  EXPECT_EQ(gash.tail_edges, nullptr);
  EXPECT_THAT(std::vector<int>(gash.edges_on_inward_side, gash.edges_on_inward_side + 1),
              ElementsAre(edges[0]));
  ASSERT_EQ(gash.n_edges_on_outward_side, 2);
  EXPECT_EQ(gash.edges_on_outward_side[1], edges[2]);
  EXPECT_DOUBLE_EQ(gash.width, 1e-5);

  // Releasing frees the lists and zeroes the record, so the second call has nothing left to free
  // and still succeeds. The array that holds the record is not released with it and has to be
  // freed last.
  EXPECT_OK(MND_BODY_gashes_r_f(&gash));
  EXPECT_EQ(gash.n_edges_on_inward_side, 0);
  EXPECT_EQ(gash.edges_on_outward_side, nullptr);
  EXPECT_EQ(gash.width, 0.0);
  EXPECT_OK(MND_BODY_gashes_r_f(&gash));
  EXPECT_OK(MX_MEMORY_free(records));
}

TEST_F(OperationResults, SpikeRecordsAreReleasedOnceAndThenLeftAlone) {
  const Tags edges = Edges(block);
  MND_BODY_spikes_r_t* records = nullptr;
  // Edges and widths are parallel lists, matched by index. The second spike has a width but no
  // edges, to exercise an empty record.
  ASSERT_OK(MakeSpikeRecords({{edges[3], edges[4]}, {}}, {1e-5, 2e-5}, records));
  EXPECT_EQ(records[0].n_edges, 2);
  EXPECT_EQ(records[0].edges[1], edges[4]);
  EXPECT_DOUBLE_EQ(records[1].width, 2e-5);
  EXPECT_EQ(records[1].n_edges, 0);
  for (int i : {0, 1}) {
    EXPECT_OK(MND_BODY_spikes_r_f(&records[i]));
    EXPECT_EQ(records[i].n_edges, 0);
    EXPECT_EQ(records[i].edges, nullptr);
    EXPECT_EQ(records[i].width, i == 0 ? 0.0 : 2e-5);  // an empty record is left alone
  }
  // The first record was cleared in the loop, so this repeats the release on null pointers.
  EXPECT_OK(MND_BODY_spikes_r_f(&records[0]));
  EXPECT_OK(MX_MEMORY_free(records));
}

// Fails each allocation of `make` in turn: each failure must give the memory error and leave the
// output `empty`. Returns how many allocations the whole output took, once `release` has freed it.
template <class Make, class Empty, class Release>
int AllocationsOf(Make make, Empty empty, Release release) {
  // Round n lets n allocations through and fails the next one. If the output takes five, rounds 0
  // to 4 fail, round 5 runs to its end, and 5 is returned.
  for (int after = 0;; ++after) {
    SCOPED_TRACE(after);
    Fail("MX_MEMORY_alloc", MX_ERROR_out_of_memory, {.after = after});
    const int code = make();
    // Disarms the failure and tells whether it struck. Zero means that the call needed no more
    // than the allocations let through, so the output is whole and ends the search.
    if (ClearFailures() == 0) {
      EXPECT_OK(code);
      release();
      return after;
    }
    // Nothing is released on this path: whatever was allocated before the failure must already
    // have been given back by the call itself.
    EXPECT_EQ(code, MX_ERROR_out_of_memory);
    EXPECT_TRUE(empty());
  }
}

// Nothing is handed over, nothing leaks (the fixture counts the blocks), and the allocation's
// code comes back.
TEST_F(OperationResults, AFailedAllocationHandsNothingOverAndKeepsNothing) {
  const Tags edges = Edges(block);
  // The tip and tail lists are empty and take no memory, so the count is 1 + 2 * 2 = 5.
  const std::vector<NarrowRegion> gashes{Gash({edges[0]}, {edges[1]}, 1e-5),
                                         Gash({edges[2]}, {edges[3]}, 1e-5)};
  MND_BODY_gashes_r_t* gashRecords = nullptr;
  // The array of records and two sides of each gash.
  EXPECT_EQ(AllocationsOf([&] { return MakeGashRecords(gashes, gashRecords); },
                          [&] { return gashRecords == nullptr; },
                          [&] {
                            // The pointers to the lists live inside the array, so the records have
                            // to be released before it is freed.
                            for (int i : {0, 1}) EXPECT_OK(MND_BODY_gashes_r_f(&gashRecords[i]));
                            EXPECT_OK(MX_MEMORY_free(gashRecords));
                          }),
            5);

  SmallEntityResults found;
  // One sliver and one chain make two entries. The chain's two edges share one array, so the count
  // is 4 + 2 = 6.
  found.sliverFaces = {Faces(block)[0]};
  found.sliverWidths = {1e-5};
  found.sliverStatuses = {kRemoved};
  found.chainEdges = {{edges[5], edges[6]}};
  found.chainLengths = {2e-5};
  found.chainStatuses = {kKept};
  // The rounds reuse this variable, so each failed one must leave it as empty as it starts here.
  MND_BODY_remove_small_entity_r_t removed{};
  // Four arrays and the topologies of two entries.
  EXPECT_EQ(AllocationsOf([&] { return MakeRemoveResults(found, kCurrentBehaviour, removed); },
                          [&] {
                            // Looks at the count and every array, because a failure in a late
                            // allocation must not leave the earlier arrays behind in the output.
                            return removed.n_small_entities == 0 &&
                                   removed.entity_type == nullptr &&
                                   removed.small_entity_topols == nullptr &&
                                   removed.size == nullptr && removed.status == nullptr;
                          },
                          [&] { EXPECT_OK(MND_BODY_remove_small_entity_r_f(&removed)); }),
            6);

  MND_BODY_edge_chain_r_t* chains = nullptr;
  // The array of records and two arrays of each chain.
  EXPECT_EQ(AllocationsOf(
                [&] {
                  return MakeEdgeChainRecords({{edges[0], edges[1]}, {edges[2]}}, chains);
                },
                [&] { return chains == nullptr; },
                [&] {
                  // Lengths are kept for each edge, not for the chain: this is the second edge of
                  // the first chain, 0.1 long like the block's side.
                  EXPECT_NEAR(chains[0].length[1], 0.1, 1e-12);
                  for (int i : {0, 1}) EXPECT_OK(MND_BODY_edge_chain_r_f(&chains[i]));
                  EXPECT_OK(MX_MEMORY_free(chains));
                }),
            5);

  // The sliver has edges in both its side lists, since one with an empty side gets no arrays and
  // would lower the count. Here it is 1 + 2 * 3 = 7.
  std::vector<SmallFeatureRecord> records{
      {.type = kSliverFeature, .list2 = {edges[0]}, .list3 = {edges[1]}},
      {.type = kEdgeChainFeature, .list2 = {edges[2]}}};
  MND_TOPOL_find_small_ents_r_t features{};
  // The features and three arrays of each.
  EXPECT_EQ(AllocationsOf([&] { return MakeSmallFeatureResults(records, features); },
                          [&] {
                            return features.n_small_features == 0 &&
                                   features.small_features == nullptr &&
                                   features.feature_cluster == nullptr;
                          },
                          [&] { EXPECT_OK(MND_TOPOL_find_small_ents_r_f(&features)); }),
            7);

  MX_FACE_t* faces = nullptr;
  double* values = nullptr;
  EXPECT_EQ(AllocationsOf([&] { return MakeFaceArrays({Faces(block)[0]}, {1.0}, faces, values); },
                          [&] { return faces == nullptr && values == nullptr; },
                          [&] {
                            // These are two plain arrays with no record around them, so each is
                            // freed directly.
                            EXPECT_OK(MX_MEMORY_free(faces));
                            EXPECT_OK(MX_MEMORY_free(values));
                          }),
            2);
}

TEST_F(OperationResults, TheRemoverStatesBecomeTokens) {
  EXPECT_EQ(StatusToken(SmallEntityStatus::kRemoved), kRemoved);
  EXPECT_EQ(StatusToken(SmallEntityStatus::kFound), kKept);
  EXPECT_EQ(StatusToken(SmallEntityStatus::kNotFound), kNotRecognised);
  // The cast makes a state other than the three above. It is reported as kept, not refused.
  EXPECT_EQ(StatusToken(static_cast<SmallEntityStatus>(7)), kKept);
}

// The entries come in the order slivers, small faces, gashes, spikes, chains, and what no longer
// exists counts as removed.
TEST_F(OperationResults, EntriesAreOrderedByKindAndJudgedByWhatStillExists) {
  const Tags faces = Faces(block);
  const Tags edges = Edges(block);
  SmallEntityResults found;
  found.sliverFaces = {faces[0], goneFaces[0]};
  found.sliverWidths = {1e-5, 2e-5};
  // These lists hold the tokens of the interface, not the remover's states, so no StatusToken
  // conversion comes between them and the result.
  found.sliverStatuses = {kNotRecognised, kNotRecognised};
  found.smallFaces = {faces[1]};
  found.smallFaceSizes = {3e-11};
  found.smallFaceStatuses = {kKept};
  found.gashRegions = {Gash({edges[0]}, {edges[1]}, 4e-5)};
  found.gashStatuses = {kKept};
  // The first spike has lost both its edges and the second never had one. Neither has anything
  // left that exists, so both are expected as removed although they are given as kept.
  found.spikeEdges = {{goneEdges[0], goneEdges[1]}, {}};
  found.spikeWidths = {5e-5, 6e-5};
  found.spikeStatuses = {kKept, kKept};
  found.chainEdges = {{goneEdges[2]}, {edges[2]}, {edges[3]}};
  found.chainLengths = {1e-6, 2e-6, 3e-6};
  found.chainStatuses = {kKept, kKept, kNotRecognised};

  struct Case {
    int version;
    std::vector<int> statuses;
  };
  // The releases differ in two ways. The gash, whose edges are both alive, stays kept under the
  // current behaviour but counts as removed under 26.0.0 and 15.0.0. The live sliver and the last
  // chain, given as not recognised, come out as kept under 15.0.0.
  for (const auto& [version, statuses] :
       {Case{kCurrentBehaviour,
             {kNotRecognised, kRemoved, kKept, kKept, kRemoved, kRemoved, kRemoved, kKept,
              kNotRecognised}},
        Case{Release(26, 0, 0),
             {kNotRecognised, kRemoved, kKept, kRemoved, kRemoved, kRemoved, kRemoved, kKept,
              kNotRecognised}},
        Case{Release(15, 0, 0),
             {kKept, kRemoved, kKept, kRemoved, kRemoved, kRemoved, kRemoved, kKept, kKept}}}) {
    SCOPED_TRACE(version);
    MND_BODY_remove_small_entity_r_t results{};
    ASSERT_OK(MakeRemoveResults(found, version, results));
    const int n = results.n_small_entities;
    // 2 slivers, 1 small face, 1 gash, 2 spikes and 3 chains.
    ASSERT_EQ(n, 9);
    // The codes come in runs of 2, 1, 1, 2 and 3, the lengths of the input lists in their fixed
    // order.
    EXPECT_THAT(std::vector<int>(results.entity_type, results.entity_type + n),
                ElementsAre(1003, 1003, 1002, 1007, 1004, 1004, 1001, 1001, 1001));
    EXPECT_THAT(std::vector<int>(results.status, results.status + n), ElementsAreArray(statuses));
    // Widths and lengths pass through unchanged, but the small face's 3e-11 is reported as 0.0.
    EXPECT_THAT(std::vector<double>(results.size, results.size + n),
                ElementsAre(1e-5, 2e-5, 0.0, 4e-5, 5e-5, 6e-5, 1e-6, 2e-6, 3e-6));
    const MND_small_entity_topols_r_t& sliver = results.small_entity_topols[0];
    ASSERT_EQ(sliver.n_topols, 1);
    EXPECT_EQ(sliver.topols[0], faces[0]);
    // The gash was not removed, so nothing stands in its place.
    EXPECT_EQ(results.small_entity_topols[3].n_topols, 0);
    EXPECT_EQ(results.small_entity_topols[3].topols, nullptr);
    // Both edges of the first spike are deleted and still listed: here existence decides the
    // status, not the contents of the list.
    EXPECT_EQ(results.small_entity_topols[4].n_topols, 2);
    EXPECT_OK(MND_BODY_remove_small_entity_r_f(&results));
    EXPECT_EQ(results.n_small_entities, 0);
    EXPECT_EQ(results.status, nullptr);
    EXPECT_OK(MND_BODY_remove_small_entity_r_f(&results));
  }
}

// A sliver region keeps its four lists, a chain its edges; what the search made and the rollback
// took away is left out.
TEST_F(OperationResults, FeaturesKeepTheSubTopologiesThatStillExist) {
  const Tags edges = Edges(block);
  // Dead tags are placed alone in a list, after a live tag and before one, so the filter has to
  // work at each position.
  std::vector<SmallFeatureRecord> records{
      {.type = kSliverFeature,
       .topology = Faces(block)[0],
       .scale = 1e-5,
       .tolerance = 1e-5,
       .list1 = {goneEdges[0]},
       .list2 = {edges[0], goneEdges[1]},
       .list3 = {edges[1]},
       .list4 = {edges[2]}},
      {.type = kEdgeChainFeature, .topology = block, .list2 = {goneEdges[2], edges[3]}},
      {.type = kSmallFaceFeature, .topology = Faces(block)[1], .scale = 2e-5, .tolerance = 2e-5},
      {.type = kShortNarrowFaceFeature,
       .topology = Faces(block)[2],
       .scale = 1e-5,
       .tolerance = 3e-3},
      {.type = kSliverFeature, .topology = Faces(block)[3], .list2 = {edges[4]}},
      {.type = 9, .topology = Faces(block)[4]}};
  MND_TOPOL_find_small_ents_r_t results{};
  ASSERT_OK(MakeSmallFeatureResults(records, results));
  ASSERT_EQ(results.n_small_features, 6);
  EXPECT_EQ(results.feature_cluster, nullptr);
  const MND_small_feature_r_t* features = results.small_features;
  std::vector<int> types;
  for (int i = 0; i < 6; ++i) types.push_back(features[i].feature_type);
  // The short narrow face has a code of its own, 1009, while the last record's type, 9, comes out
  // as 1002, the same as the small face.
  EXPECT_THAT(types, ElementsAre(1003, 1001, 1002, 1009, 1003, 1002));

  const MND_small_feature_r_t& sliver = features[0];
  ASSERT_EQ(sliver.n_sub_topol_arrays, 4);
  // The first list held only a deleted edge and the second one live and one deleted, which leaves
  // 0 and 1. The four arrays stay in place even when one is empty, so an index keeps its meaning.
  EXPECT_THAT(std::vector<int>(sliver.n_sub_topols, sliver.n_sub_topols + 4),
              ElementsAre(0, 1, 1, 1));
  EXPECT_EQ(sliver.sub_topol_array[0], nullptr);
  EXPECT_EQ(sliver.sub_topol_array[1][0], edges[0]);
  EXPECT_EQ(sliver.sub_topol_array[3][0], edges[2]);
  // The lists lie in one shared block. The first is empty and takes no room, so the second begins
  // where the block does.
  EXPECT_EQ(sliver.sub_topol_array[1], sliver.sub_topol_block);
  const MND_small_feature_r_t& chain = features[1];
  // A chain has only its edges to list, hence a single array, with the deleted edge dropped and
  // the live one moved to the front.
  ASSERT_EQ(chain.n_sub_topol_arrays, 1);
  EXPECT_EQ(chain.topol, block);
  EXPECT_EQ(chain.n_sub_topols[0], 1);
  EXPECT_EQ(chain.sub_topol_array[0][0], edges[3]);
  // This record's scale is 1e-5, so a tolerance filled from the scale would show here.
  EXPECT_DOUBLE_EQ(features[3].tolerance, 3e-3);
  // A sliver with an empty side, and every other kind, has no arrays.
  for (int i : {2, 3, 4, 5}) {
    EXPECT_EQ(features[i].n_sub_topol_arrays, 0);
    EXPECT_EQ(features[i].sub_topol_block, nullptr);
  }
  EXPECT_OK(MND_TOPOL_find_small_ents_r_f(&results));
  EXPECT_EQ(results.n_small_features, 0);
  EXPECT_EQ(results.small_features, nullptr);
  // The first release left a zero count and null pointers, so repeating it must succeed without
  // freeing anything again.
  EXPECT_OK(MND_TOPOL_find_small_ents_r_f(&results));
}

}  // namespace
}  // namespace mendrix
