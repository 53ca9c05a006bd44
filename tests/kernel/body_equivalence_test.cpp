// Bodies that match, contain or clash with each other.
#include <gmock/gmock.h>

#include "kernel/body/containment.h"
#include "kernel/body/equivalence.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using BodyEquivalence = OperationTest;

// Matches bodies whose first vertices lie at most 0.015 apart.
class NearMatcher : public Topol::Matcher {
  // One vertex stands for the whole body, which is enough here because the cubes compared differ
  // only by a shift along x.
  bool Match(MX_TOPOL_t first, MX_TOPOL_t second) override {
    return Distance(Position(Vertices(first)[0]), Position(Vertices(second)[0])) <= 0.015;
  }
};

MX_BODY_t CubeAt(double x) { return Block(0.1, 0.1, 0.1, {x, 0, 0}); }

TEST_F(BodyEquivalence, AChainOfMatchesIsOneGroup) {
  // Neighbours are 0.01 apart and match, but the first and third are 0.02 apart and do not, so
  // they share a group only through the middle cube. The cube at 0.06 is 0.04 from its nearest
  // neighbour and stays single.
  const Tags bodies{CubeAt(0), CubeAt(0.01), CubeAt(0.02), CubeAt(0.06)};
  NearMatcher matcher;
  std::vector<int> singles;
  std::vector<std::vector<int>> groups;
  // The linking cube bodies[1] comes after the two it joins, so groups already begun have to
  // merge. bodies[3] is listed twice yet must appear once in singles.
  ASSERT_OK(Body::GroupEquivalent({bodies[3], bodies[2], bodies[0], bodies[1], bodies[3]}, matcher,
                                  singles, groups));
  EXPECT_THAT(groups, ElementsAre(UnorderedElementsAre(bodies[0], bodies[1], bodies[2])));
  EXPECT_THAT(singles, ElementsAre(bodies[3]));
}

TEST_F(BodyEquivalence, EveryFaceNeedsAPartnerInTheOtherBody) {
  const auto coincide = [](MX_BODY_t first, MX_BODY_t second) {
    bool coincident = false;
    EXPECT_OK(Body::FacesCoincidentWithin(first, second, 1e-6, coincident));
    return coincident;
  };
  const MX_BODY_t cube = Block();
  EXPECT_TRUE(coincide(cube, CopyOf(cube)));
  EXPECT_TRUE(coincide(RectangleSheet(), RectangleSheet(0.1, 0.1, {0, 0, 1e-7})));
  // A body is not its own partner: the same tag given twice yields false, while a copy in the same
  // place yields true.
  EXPECT_FALSE(coincide(cube, cube));
  EXPECT_FALSE(coincide(cube, Block(0.1, 0.1, 0.2)));
  EXPECT_FALSE(coincide(cube, OpenBox()));
}

TEST_F(BodyEquivalence, SortsToolsByHowTheyClash) {
  const MX_BODY_t small = Block(0.02, 0.02, 0.02, {0.04, 0.04, 0.04});
  const MX_BODY_t large = Block(1, 1, 1, {-0.5, -0.5, -0.5});
  const MX_BODY_t crossing = Block(0.1, 0.1, 0.1, {0.05, 0.05, 0.05});
  Body::ToolsByClash clashes;
  // The tools span 0.04 to 0.06, -0.5 to 0.5 and 0.05 to 0.15 on each axis. The cube at x = 5
  // touches nothing and must appear in none of the three lists.
  ASSERT_OK(Body::Clash(Block(), {CubeAt(5), small, large, crossing}, clashes));
  EXPECT_THAT(clashes.inside, ElementsAre(small));
  EXPECT_THAT(clashes.enclosing, ElementsAre(large));
  EXPECT_THAT(clashes.overlapping, ElementsAre(crossing));
}

}  // namespace
}  // namespace mendrix::ToMXApi
