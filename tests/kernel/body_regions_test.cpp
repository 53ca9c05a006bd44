// Regions, shells, manifold pieces and the checks that judge them.
#include <gmock/gmock.h>

#include "api/track_record.h"
#include "kernel/body/checks.h"
#include "kernel/body/manifold.h"
#include "kernel/body/regions.h"
#include "kernel/codes.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix::ToMXApi {
namespace {

using namespace support;
using namespace ::testing;

using BodyRegions = OperationTest;

// Gives one flag per region in the order the kernel lists them, so a test can compare the whole
// pattern at once.
std::vector<bool> Solidity(MX_BODY_t body) {
  std::vector<bool> solid;
  for (const MX_REGION_t region : Regions(body))
    solid.push_back(Get<MX_LOGICAL_t>(MX_REGION_is_solid, region));
  return solid;
}

TEST_F(BodyRegions, AlternatesVoidAndSolidFromTheOutside) {
  const MX_BODY_t hollow = HollowBlock();
  ASSERT_OK(Body::FixRegionOrientation(hollow, {}));
  // No region is solid at this point, so the next call has to work out which one holds material.
  EXPECT_THAT(Solidity(hollow), Each(false));

  bool changed = false;
  ASSERT_OK(Body::FixRegionSolidVoid(hollow, changed, true));
  EXPECT_TRUE(changed);
  // Going inwards: the outside is void, the wall is solid and the cavity is void again.
  EXPECT_THAT(Solidity(hollow), ElementsAre(false, true, false));
  EXPECT_EQ(FaultCount(hollow), 0);

  // An open box encloses no volume, so there is nothing to make solid and the flag goes back to
  // false.
  EXPECT_OK(Body::FixRegionSolidVoid(OpenBox(), changed, true));
  EXPECT_FALSE(changed);
}

TEST_F(BodyRegions, TurnsAnInsideOutSolidBack) {
  const MX_BODY_t block = Block();
  TurnInsideOut(block);
  bool flag = false;
  EXPECT_OK(Body::HasFault13801(block, flag));
  EXPECT_TRUE(flag);
  // The flag is reused to receive whether anything changed; the test of the repair is the fault
  // count that follows.
  EXPECT_OK(Body::FixRegionSolidVoid(block, flag, true));
  EXPECT_EQ(FaultCount(block), 0);
}

TEST_F(BodyRegions, CombinesAndDisjoinsLumps) {
  const MX_BODY_t body = Block();
  // The second block starts at x = 1, well clear of the first, so the outer region ends up with
  // two separate shells.
  ASSERT_OK(Body::CombineRegions(body, Block(0.1, 0.1, 0.1, {1, 0, 0})));
  bool several = false;
  EXPECT_OK(Body::FirstRegionHasSeveralShells(body, several));
  EXPECT_TRUE(several);

  std::vector<int> lumps;
  ASSERT_OK(Body::Disjoin(body, lumps));
  // One of the two lumps keeps the original tag, so references to the body stay valid after it is
  // taken apart.
  EXPECT_THAT(lumps, AllOf(SizeIs(2), Contains(body)));
}

TEST_F(BodyRegions, RefusesToDisjoinRegionsThatMeetTwiceUntilTheShellsAreRepaired) {
  const MX_BODY_t hollow = HollowBlock();
  const Tags regions = Regions(hollow);
  // Moves the cavity's shell into the outside region. The solid wall then meets that one region
  // through both its inner and its outer shell, which is what Disjoin refuses.
  ASSERT_OK(MX_STANDIN_force_region(Shells(regions[2])[0], regions[0]));
  std::vector<int> lumps;
  EXPECT_EQ(Body::Disjoin(hollow, lumps), MX_ERROR_multiply_joined_regions);

  std::vector<TrackRecord> records;
  ASSERT_OK(Body::RepairShells(hollow, &records));
  EXPECT_THAT(records, Not(IsEmpty()));
  bool joinedTwice = true;
  EXPECT_EQ(Body::HasMultiplyJoinedRegions(hollow, joinedTwice), 0);
  EXPECT_EQ(FaultCount(hollow), 0);
}

TEST_F(BodyRegions, ExchangesTopologyUnderTheOldTagDespiteABareFace) {
  const MX_BODY_t body = OpenBox();
  // The exchange has to cope with a face that has no surface, so one is stripped before anything
  // else happens.
  RemoveGeometry(Faces(body)[0]);
  const MX_BODY_t replacement = RectangleSheet(1, 1, {0, 0, 2});
  const Tags newFaces = Faces(replacement);

  const auto before = Digest();
  // The injected failure strikes a single time. The first exchange must hand back its code and
  // leave the digest as it was; the same call then succeeds on the unchanged bodies.
  Fail("MX_BODY_make_manifold_bodies", MX_ERROR_failed);
  EXPECT_EQ(Body::MakeManifold(body, replacement), MX_ERROR_failed);
  EXPECT_EQ(Digest(), before);

  ASSERT_OK(Body::MakeManifold(body, replacement));
  // The body keeps its tag but now owns the very faces of the replacement, whose own tag is gone.
  EXPECT_EQ(Faces(body), newFaces);
  EXPECT_FALSE(Exists(replacement));
  EXPECT_EQ(FaultCount(body), 0);
}

// Two triangles that meet only at a corner are a sound sheet, but split into manifold pieces and
// put back into one body they are two shells that touch there, which clash: the exchange is
// undone. A sheet that is manifold already takes the body's place.
TEST_F(BodyRegions, KeepsTheOldTopologyWherePiecesPutBackWouldClash) {
  const Polygon corners{{0, 0, 0}, {1, -0.2, 0}, {1, 0.2, 0}, {-1, 0.2, 0}, {-1, -0.2, 0}};
  const MX_BODY_t bowTie = Polyhedron(corners, {{0, 1, 2}, {0, 3, 4}}, MX_BODY_type_sheet);
  ASSERT_EQ(FaultCount(bowTie), 0);
  const MX_BODY_t body = RectangleSheet(1, 1, {0, 0, 2});
  // Taken once both sheets exist, so that any trace left by the refused exchange shows up as a
  // difference.
  const auto before = Digest();
  EXPECT_EQ(Body::MakeManifold(body, bowTie), kGoalNotReached);
  EXPECT_EQ(FaultCount(body), 0);
  EXPECT_EQ(Digest(), before);

  // A single triangle has no corner shared between pieces, so the same target body accepts it.
  const MX_BODY_t triangle = Polyhedron(corners, {{0, 1, 2}}, MX_BODY_type_sheet);
  ASSERT_OK(Body::MakeManifold(body, triangle));
  EXPECT_THAT(Faces(body), SizeIs(1));
  EXPECT_EQ(FaultCount(body), 0);
}

TEST_F(BodyRegions, DeletesAShellOnceHoweverManyOfItsFacesAreListed) {
  const MX_BODY_t hollow = HollowBlock();
  // Both faces lie on the same shell. Deleting that shell removes them together, so the second
  // entry must not lead to another deletion; the list comes back empty and the six faces of the
  // other shell remain.
  std::vector<int> faces{Faces(hollow)[10], Faces(hollow)[11]};
  ASSERT_OK(Body::DeleteFacesByShell(hollow, faces));
  EXPECT_THAT(faces, IsEmpty());
  EXPECT_THAT(Faces(hollow), SizeIs(6));
}

TEST_F(BodyRegions, NarrowedChecksSeeOnlyTheirOwnFaults) {
  const MX_BODY_t bowTie = RectangleSheet();
  // Makes two opposite sides of the rectangle cross, which is why the fault below names fins 1 and
  // 3. The order of the two is left open.
  CrossLoop(Loops(bowTie)[0]);
  std::vector<FaultRecord> faults;
  ASSERT_OK(Body::CheckFaultsByVersion2(bowTie, faults));
  ASSERT_THAT(faults, SizeIs(1));
  EXPECT_EQ(faults[0].token, MX_FAULT_boundary_crosses);
  EXPECT_THAT((Tags{faults[0].entity1, faults[0].entity2}),
              UnorderedElementsAre(Fins(bowTie)[1], Fins(bowTie)[3]));

  bool unacceptable = true;
  // The same sheet passes here although it has a crossing boundary, because this form of the check
  // does not look for that fault. The flag starts as true, so false must have been written by the
  // call.
  EXPECT_OK(Body::CheckByVersion(bowTie, unacceptable, kCurrentBehaviour, true));
  EXPECT_FALSE(unacceptable);
}

TEST_F(BodyRegions, ANonManifoldOrUncheckableSheetIsUnacceptable) {
  // Three faces meet at the edge between corners 0 and 1, which a sheet body may not have. Both
  // the current behaviour and that of release 32 have to reject it.
  const Polygon corners{{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, -1, 0}};
  const MX_BODY_t fan = Polyhedron(corners, {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}}, MX_BODY_type_sheet);
  bool unacceptable = false;
  for (const int version : {kCurrentBehaviour, Release(32, 0, 0)}) {
    EXPECT_OK(Body::CheckByVersion(fan, unacceptable, version, false));
    EXPECT_TRUE(unacceptable);
  }
  // If the check itself cannot run, its code is returned and the body counts as unacceptable, not
  // as sound.
  Fail("MX_BODY_check", MX_ERROR_failed);
  EXPECT_EQ(Body::CheckByVersion(Block(), unacceptable, kCurrentBehaviour, false), MX_ERROR_failed);
  EXPECT_TRUE(unacceptable);
}

}  // namespace
}  // namespace mendrix::ToMXApi
