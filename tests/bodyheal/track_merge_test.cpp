// The tracking that a clean hands back: the kernel results of its repairs merged into one, and
// nothing left allocated when the kernel has no memory for it.
#include <vector>

#include <gmock/gmock.h>

#include <vormel/memory.h>
#include <vormel/tracking.h>

#include "core/bodyheal/operations/body_clean.h"
#include "support/kernel_test.h"

namespace {

using ::testing::ElementsAre;
using namespace support;

// Results are built by hand in memory from MX_MEMORY_alloc, merged by MergeTrackResults, and
// judged by their contents and by AllocationCount. KernelCopy makes each array an allocation of
// its own, and Result assembles these into a complete tracking result. Both tests take the count
// before they build anything, so the inputs have to be given up as well, whether the merge
// succeeds or fails.
template <class T>
T* KernelCopy(std::vector<T> values) {
  void* memory = nullptr;
  EXPECT_OK(MX_MEMORY_alloc(values.size() * sizeof(T), &memory));
  std::copy(values.begin(), values.end(), static_cast<T*>(memory));
  return static_cast<T*>(memory);
}

// A result built as a kernel result is laid out: one record per original, each with a product.
MX_TOPOL_track_r_t Result(const std::vector<int>& originals) {
  std::vector<MX_TOPOL_track_record_r_t> records;
  for (const int original : originals) {
    // Original 1 gives product 101, so a record whose arrays were mixed up with another's would
    // show.
    records.push_back({.track = MX_TRACK_derived,
                       .n_original_topols = 1,
                       .original_topols = KernelCopy<MX_TOPOL_t>({original}),
                       .original_classes = KernelCopy<MX_CLASS_t>({MX_CLASS_edge}),
                       .n_product_topols = 1,
                       .product_topols = KernelCopy<MX_TOPOL_t>({original + 100})});
  }
  std::vector<int> internal(originals.size(), 7);
  // Each array is a separate copy, so each can be freed on its own. Result({2, 3}) makes ten
  // allocations: three for each record, one for the records and three for the internal arrays.
  return {static_cast<int>(originals.size()), KernelCopy(records), KernelCopy(internal),
          KernelCopy(internal), KernelCopy(internal)};
}

class TrackMerge : public KernelTest {};

TEST_F(TrackMerge, CopiesEveryRecordInOrderAndFreesTheResults) {
  const int allocations = AllocationCount();
  std::vector<MX_TOPOL_track_r_t> results{Result({1}), Result({2, 3})};
  MX_TOPOL_track_r_t merged{};
  ASSERT_OK(mendrix::MergeTrackResults(results, merged));
  EXPECT_TRUE(results.empty());
  ASSERT_EQ(merged.n_track_records, 3);
  std::vector<int> originals, products;
  for (int index = 0; index < merged.n_track_records; ++index) {
    originals.push_back(merged.track_records[index].original_topols[0]);
    products.push_back(merged.track_records[index].product_topols[0]);
  }
  EXPECT_THAT(originals, ElementsAre(1, 2, 3));
  EXPECT_THAT(products, ElementsAre(101, 102, 103));
  // The merged result is freed before the count is compared, so anything still allocated was left
  // behind by the merge.
  ASSERT_OK(MX_TOPOL_track_r_f(&merged));
  EXPECT_EQ(AllocationCount(), allocations);
}

TEST_F(TrackMerge, LeavesNothingAllocatedWithoutMemory) {
  for (const int granted : {0, 1, 5}) {
    SCOPED_TRACE(granted);
    const int allocations = AllocationCount();
    std::vector<MX_TOPOL_track_r_t> results{Result({1}), Result({2, 3})};
    // Set only after the results are built, since KernelCopy allocates through the same function
    // and would fail as well.
    Fail("MX_MEMORY_alloc", MX_ERROR_failed, {.after = granted});
    MX_TOPOL_track_r_t merged{};
    EXPECT_EQ(mendrix::MergeTrackResults(results, merged), MND_ERROR_insufficient_memory);
    // Needed before the next round, whose results again need working allocations.
    ClearFailures();
    EXPECT_EQ(merged.n_track_records, 0);
    EXPECT_EQ(merged.track_records, nullptr);
    EXPECT_EQ(merged.internal_origs, nullptr);
    EXPECT_EQ(merged.internal_classes, nullptr);
    EXPECT_EQ(merged.internal_prods, nullptr);
    EXPECT_EQ(AllocationCount(), allocations);
  }
}

}  // namespace
