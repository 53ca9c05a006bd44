// MND_BODY_find_gashes through the shared library alone: the V between two faces of a sheet is
// one gash with a side on each face, and a crack inside one face, a gash too wide for its length,
// or seeds far from it give none.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace {

using namespace support;

class GashFind : public KernelTest {
 protected:
  int Find(MX_BODY_t body, MND_BODY_find_gashes_o_t options) {
    if (gashes != nullptr) Release();
    return MND_BODY_find_gashes(body, &options, &count, &gashes);
  }
  void Release() {
    for (int i = 0; i < count; ++i) EXPECT_OK(MND_BODY_gashes_r_f(&gashes[i]));
    EXPECT_OK(MX_MEMORY_free(gashes));
    gashes = nullptr;
    count = 0;
  }
  ~GashFind() override { Release(); }

  MND_BODY_find_gashes_o_t options = [] {
    MND_BODY_find_gashes_o_t made = MND_BODY_find_gashes_o_defaults;
    made.gash_width_bound = 1e-4;
    made.gash_aspect_bound = 0.1;
    return made;
  }();
  int count = 0;
  MND_BODY_gashes_r_t* gashes = nullptr;
};

TEST_F(GashFind, FindsTheVBetweenTwoFacesAndLeavesTheSheetAsItWas) {
  const GashedSquare sheet(1e-5);
  const std::uint64_t before = DigestOf(sheet.body);
  ASSERT_OK(Find(sheet.body, options));
  ASSERT_EQ(count, 1);
  const MND_BODY_gashes_r_t& gash = gashes[0];
  EXPECT_EQ(gash.n_tip_edges, 0);
  EXPECT_EQ(gash.tip_edges, nullptr);
  EXPECT_EQ(gash.n_tail_edges, 0);
  EXPECT_EQ(gash.tail_edges, nullptr);
  ASSERT_EQ(gash.n_edges_on_inward_side, 1);
  ASSERT_EQ(gash.n_edges_on_outward_side, 1);
  EXPECT_THAT((std::vector<int>{gash.edges_on_inward_side[0], gash.edges_on_outward_side[0]}),
              ::testing::UnorderedElementsAre(sheet.inward, sheet.outward));
  EXPECT_NEAR(gash.width, 1e-5, 1e-7);
  EXPECT_EQ(DigestOf(sheet.body), before);

  // Seeds that the caller names without their array ask for none: the whole sheet is searched.
  options.n_seed_edges = 3;
  ASSERT_OK(Find(sheet.body, options));
  EXPECT_EQ(count, 1);
}

TEST_F(GashFind, FindsNoneInsideOneFaceTooWideOrAwayFromItsSeeds) {
  const CrackedSheet crack(1e-5);
  ASSERT_OK(Find(crack.body, options));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(gashes, nullptr);

  const GashedSquare sheet(1e-5);
  MND_BODY_find_gashes_o_t steep = options;
  steep.gash_aspect_bound = 1e-5;
  ASSERT_OK(Find(sheet.body, steep));
  EXPECT_EQ(count, 0);

  MND_BODY_find_gashes_o_t narrow = options;
  narrow.gash_width_bound = 0.0;  // used as 1e-8
  ASSERT_OK(Find(sheet.body, narrow));
  EXPECT_EQ(count, 0);

  MND_BODY_find_gashes_o_t seeded = options;
  const MX_EDGE_t far = EdgeAt(sheet.body, {0.0, 0.05, 0});
  seeded.n_seed_edges = 1;
  seeded.seed_edges = &far;
  ASSERT_OK(Find(sheet.body, seeded));
  EXPECT_EQ(count, 0);
}

}  // namespace
