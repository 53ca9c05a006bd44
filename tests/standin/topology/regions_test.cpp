// Rebuilding shells and regions from connection and containment.
#include "topology/regions.h"

#include <gmock/gmock.h>

#include "capi/call.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/measures.h"
#include "topology/edit.h"

namespace standin {
namespace {

using support::Block;
using ::testing::ElementsAre;
using ::testing::Pair;

// Helpers that take and return tags, so that the tests can mix kernel code with the support
// functions. A test typically heaps bodies together, rebuilds, and then reads the layout.
class RegionRebuild : public support::KernelTest {
 protected:
  template <class Work>
  static void InKernel(Work work) {
    // The work returns nothing; its answers leave through captured references, which keep their
    // initial values if it fails before setting them.
    EXPECT_OK(Call("test", work));
  }

  // Puts all the others into the outside of the first.
  static Tag Heap(const std::vector<Tag>& bodies) {
    InKernel([&] {
      // The first body's tag stands for the whole heap. Nested parts are not sorted here; that is
      // left to the rebuild.
      for (std::size_t i = 1; i < bodies.size(); ++i) AbsorbBody(Body(bodies[0]), Body(bodies[i]));
    });
    return bodies[0];
  }

  static bool Rebuild(Tag body, Solidity solidity = Solidity::kByType) {
    bool changed = false;
    InKernel([&] { changed = RebuildRegions(Body(body), solidity); });
    return changed;
  }

  // For each region, whether it is solid and how many shells it has.
  static std::vector<std::pair<bool, int>> Layout(Tag body) {
    std::vector<std::pair<bool, int>> layout;
    InKernel([&] {
      for (Region region : Body(body).Regions()) {
        layout.emplace_back(region.IsSolid(), region.Shells().size());
      }
    });
    return layout;
  }

  static MX_BODY_type_t Fitting(Tag body) {
    MX_BODY_type_t type = 0;
    InKernel([&] { type = FittingType(Body(body)); });
    return type;
  }
};

// Neither the returned flag nor the digest may show a change.
TEST_F(RegionRebuild, LeavesSoundBodiesUntouched) {
  for (const Tag body : {support::HollowBlock(), support::DrilledPlate(2), support::TorusBody(),
                         support::ConeBody(), support::OpenBox(), support::Wire({{}, {1, 0, 0}})}) {
    const auto before = support::DigestOf(body);
    EXPECT_FALSE(Rebuild(body));
    EXPECT_EQ(support::DigestOf(body), before);
    EXPECT_EQ(Fitting(body), support::TypeOf(body));
  }
}

TEST_F(RegionRebuild, NestedSolidsAlternateAndTheirFacesTurnOutwards) {
  const Tag apart = Block(1, 1, 1, {9, 0, 0});
  support::TurnInsideOut(apart);
  const Tag body =
      Heap({Block(5, 5, 5), Block(1, 1, 1, {2, 2, 2}), Block(3, 3, 3, {1, 1, 1}), apart});
  EXPECT_TRUE(Rebuild(body));
  // The cubes of side 5, 3 and 1 nest, so solid, void and solid alternate inwards. The outside
  // touches the largest cube and the one apart, hence its two shells. The middle cube must turn
  // into a cavity, which gives 125 - 27 + 1 + 1 = 100.
  EXPECT_THAT(Layout(body), ElementsAre(Pair(false, 2), Pair(true, 2), Pair(true, 1),
                                        Pair(false, 2), Pair(true, 1)));
  EXPECT_NEAR(support::Volume(body), 125 - 27 + 1 + 1, 1e-9);
  // A second rebuild finds nothing left to do.
  EXPECT_FALSE(Rebuild(body));
}

TEST_F(RegionRebuild, LooseWiresAndSheetsGoToTheRegionThatHoldsThem) {
  const Tag body =
      Heap({Block(3, 3, 3), support::Wire({{1, 1, 1}, {2, 1, 1}}),
            support::RectangleSheet(1, 1, {1, 1, 2}), support::Wire({{5, 0, 0}, {6, 0, 0}})});
  Rebuild(body, Solidity::kInherited);
  // The solid region has the block's wall, the inner wire and the sheet as its shells; the outside
  // has the block's wall and the far wire.
  EXPECT_THAT(Layout(body), ElementsAre(Pair(false, 2), Pair(true, 3)));
  EXPECT_EQ(Fitting(body), MX_BODY_type_general);
}

TEST_F(RegionRebuild, InnerWallDividesASpaceInTwo) {
  // Two pyramids on one triangle, which is listed between their other faces.
  const Tag body = support::Polyhedron(
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}},
      {{0, 1, 3}, {1, 0, 4}, {2, 1, 4}, {0, 1, 2}, {1, 2, 3}, {2, 0, 3}, {0, 2, 4}},
      MX_BODY_type_general);
  std::vector<std::size_t> sideCounts;
  for (const Tag shell : support::Shells(body)) sideCounts.push_back(support::Faces(shell).size());
  // Each of the seven triangles counts once for each of its sides, 14 in all: six face the
  // outside, and each pyramid has three of its own and the shared one.
  EXPECT_THAT(sideCounts, ElementsAre(6, 4, 4));
  EXPECT_EQ(support::Regions(body).size(), 3u);
}

TEST_F(RegionRebuild, OpeningASolidMergesItsRegionIntoTheOutside) {
  const Tag body = Block();
  // The outside's tag is taken before the face goes, to show that this region survives and the
  // solid one is merged into it.
  const Tag outside = support::Regions(body)[0];
  InKernel([&] { KillFaceAndBoundary(Body(body).Faces()[0]); });
  Rebuild(body);
  EXPECT_THAT(support::Regions(body), ElementsAre(outside));
  // The five faces left join both their sides round the opening, so they form a single shell.
  EXPECT_THAT(Layout(body), ElementsAre(Pair(false, 1)));
  EXPECT_EQ(Fitting(body), MX_BODY_type_sheet);
}

}  // namespace
}  // namespace standin
