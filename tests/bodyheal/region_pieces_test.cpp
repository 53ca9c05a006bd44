// The older rebuild of bodies whose shells and regions do not describe their material: pieces cut
// or copied out of the body, and one body made of them again.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/faults.h>

#include "api/entity_tracker.h"
#include "api/group_manager.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using mendrix::RemoveBodyErrors;

// Builds small solids and sheets, runs one of the remover's region rebuilds or a single step of
// one, and checks the bodies that come out. Each test gets its remover from the fixture, which
// hands it the addresses of its own options and track list, so those must outlive the remover.
// Where a rebuild is expected to give up, a digest taken before the call shows that the body is
// unchanged, and a count of bodies shows that no temporary pieces are left. The last test makes
// the kernel calls fail one at a time to check the same for each failure.
class RegionPieces : public OperationTest {
 protected:
  // The default release selects the older rebuild. Tests that run a whole rebuild at that release
  // also pass it to UseBehaviour, while the nesting tests ask for kCurrentBehaviour here.
  RemoveBodyErrors Remover(MX_BODY_t body, int version = mendrix::Release(13, 1, 0)) {
    return RemoveBodyErrors(body, &options_, nullptr, nullptr, version, &tracks_);
  }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;
  std::vector<MX_TOPOL_track_r_t> tracks_;
};

// Two unit cubes apart, whose twelve faces make one shell.
MX_BODY_t TwoCubesInOneShell() {
  Polygon corners;
  std::vector<std::vector<int>> faces;
  for (const double x : {0.0, 2.0}) {
    // Taken before the eight corners are added, so it is 0 for the first cube and 8 for the
    // second, where the face {0, 3, 2, 1} becomes {8, 11, 10, 9}.
    const int base = static_cast<int>(corners.size());
    for (const MX_VECTOR_t& c : std::vector<MX_VECTOR_t>{{0, 0, 0},
                                                         {1, 0, 0},
                                                         {1, 1, 0},
                                                         {0, 1, 0},
                                                         {0, 0, 1},
                                                         {1, 0, 1},
                                                         {1, 1, 1},
                                                         {0, 1, 1}}) {
      // The second cube spans x from 2 to 3, which leaves a gap of 1 after the first.
      corners.push_back({c.x + x, c.y, c.z});
    }
    // Each loop runs counterclockwise seen from outside the cube, so that the normals point
    // outwards: 0, 3, 2, 1 on the bottom turns about -z.
    for (const std::vector<int>& face : std::vector<std::vector<int>>{
             {0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}}) {
      std::vector<int> shifted;
      for (const int index : face) shifted.push_back(base + index);
      faces.push_back(shifted);
    }
  }
  return Polyhedron(corners, faces);
}

TEST_F(RegionPieces, CopiesEachConnectedSetOfFacesIntoASheet) {
  const MX_BODY_t body = TwoCubesInOneShell();
  const auto before = DigestOf(body);
  RemoveBodyErrors remover = Remover(body);
  // The stray 99 shows that the call drops what the list held: with it kept, the size could not be
  // 2 for two cubes.
  std::vector<int> pieces{99};
  ASSERT_TRUE(remover.MakeComponentSheetBodies(body, pieces));
  ASSERT_EQ(pieces.size(), 2u);
  for (const MX_BODY_t piece : pieces) {
    EXPECT_EQ(Faces(piece).size(), 6u);
    EXPECT_EQ(TypeOf(piece), MX_BODY_type_sheet);
  }
  std::vector<int> outer;
  ASSERT_TRUE(remover.FindOuterFaceComponent(body, outer));
  // Both cubes have six faces, so this shows that one whole component came back, whichever it is.
  EXPECT_EQ(outer.size(), 6u);
  EXPECT_EQ(DigestOf(body), before);
}

TEST_F(RegionPieces, GivesUpRatherThanCutAwayASolidThatLiesApart) {
  UseBehaviour(mendrix::Release(13, 1, 0));
  const MX_BODY_t body = TwoCubesInOneShell();
  const auto before = DigestOf(body);
  const int bodies = EntityCount(MX_CLASS_body);
  RemoveBodyErrors remover = Remover(body);
  // Neither cube holds the other, so there is no nesting to subtract by, and the rebuild must
  // return false and keep its body.
  EXPECT_FALSE(remover.RebuildRegionsByOrientation());
  EXPECT_EQ(remover.body, body);
  EXPECT_EQ(DigestOf(body), before);
  // The sheet copies made on the way are gone again.
  EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);

  MX_BODY_t result = 0;
  // The same refusal from the step itself, with two blocks set apart; result keeps the 0 it came
  // in with.
  EXPECT_FALSE(remover.NestSolidsAndSubtract({Block(), Block(0.1, 0.1, 0.1, {1, 0, 0})}, result));
  EXPECT_EQ(result, 0);
}

TEST_F(RegionPieces, CutsTheInnerSolidOutOfTheOneThatHoldsIt) {
  const MX_BODY_t inner = Block(0.02, 0.02, 0.02, {0.04, 0.04, 0.04});
  const MX_BODY_t outer = Block();
  RemoveBodyErrors remover = Remover(outer);
  MX_BODY_t result = 0;
  // The outer one comes second, and still becomes the target.
  ASSERT_TRUE(remover.NestSolidsAndSubtract({inner, outer}, result));
  EXPECT_EQ(result, outer);
  // The outer block has 0.1 cubed, 1e-3, and the inner 0.02 cubed, 8e-6, so 9.92e-4 must remain.
  EXPECT_NEAR(Volume(result), 1e-3 - 8e-6, 1e-12);
  EXPECT_THAT(result, ChecksClean());
}

TEST_F(RegionPieces, UnitesSheetsAndAdoptsTheResult) {
  const MX_BODY_t body = Block();
  const MX_BODY_t sheet = RectangleSheet();
  RemoveBodyErrors remover = Remover(body);
  // The groups and the tracker are made for the block, the body that the remover starts with,
  // before the sheet takes its place.
  mendrix::MND_GroupManager groups(body, MX_CLASS_group);
  mendrix::MND_Tracker tracker(remover.behaviourVersion, body, MX_CLASS_group);
  // One body: no tools, and the body is adopted as it is.
  ASSERT_TRUE(remover.UniteRebuiltBodies({sheet}, groups, tracker));
  EXPECT_EQ(remover.body, sheet);
  EXPECT_FALSE(remover.UniteRebuiltBodies({}, groups, tracker));
}

TEST_F(RegionPieces, SplitsTheOtherFaceSetsOfABodyIntoSolidsInPlace) {
  const MX_BODY_t body = TwoCubesInOneShell();
  RemoveBodyErrors remover = Remover(body);
  std::vector<int> pieces;
  ASSERT_TRUE(remover.SplitFaceComponentsToSolids(body, pieces));
  ASSERT_EQ(pieces.size(), 2u);
  // Unlike the sheet copies of MakeComponentSheetBodies, this cuts the body itself: it stays as
  // the first piece with one cube's faces, and the other cube becomes a new body.
  EXPECT_EQ(pieces[0], body);
  for (const MX_BODY_t piece : pieces) EXPECT_EQ(Faces(piece).size(), 6u);
}

// Sheet pieces that cannot be sewn for want of a mark are not left behind as bodies of their own.
TEST_F(RegionPieces, DeletesTheSheetPiecesWhenTheyCannotBeSewn) {
  UseBehaviour(mendrix::Release(13, 1, 0));
  // Two separate squares in one sheet body, 0.2 apart in x.
  const MX_BODY_t body = Polyhedron({{0, 0, 0},
                                     {0.1, 0, 0},
                                     {0.1, 0.1, 0},
                                     {0, 0.1, 0},
                                     {0.3, 0, 0},
                                     {0.4, 0, 0},
                                     {0.4, 0.1, 0},
                                     {0.3, 0.1, 0}},
                                    {{0, 1, 2, 3}, {4, 5, 6, 7}}, MX_BODY_type_sheet);
  const auto before = DigestOf(body);
  const int bodies = EntityCount(MX_CLASS_body);
  RemoveBodyErrors remover = Remover(body);
  Fail("MX_PARTITION_make_pmark", MX_ERROR_wrong_class);
  EXPECT_FALSE(remover.RebuildRegionsByDisjoin());
  // A count of one shows that the rebuild reached the failing call, so its refusal has the cause
  // meant here.
  EXPECT_EQ(ClearFailures(), 1);
  EXPECT_EQ(remover.body, body);
  EXPECT_EQ(DigestOf(body), before);
  EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
}

}  // namespace

namespace {

using RegionNesting = RegionPieces;

TEST_F(RegionNesting, RebuildsTheRegionsOfSolidsFromTheNestingOfTheirShells) {
  const struct {
    const char* name;
    // A plain function pointer without parameters: Block takes arguments, so it needs a lambda
    // around it, and such a lambda can capture nothing.
    MX_BODY_t (*make)();
    double volume;
    std::size_t faces;
  } cases[] = {
      {"two cubes in one shell", TwoCubesInOneShell, 2.0, 12},
      {"a block with a cavity", [] { return HollowBlock(); }, 1e-3 - 0.06 * 0.06 * 0.06, 12},
      {"a block", [] { return Block(); }, 1e-3, 6},
  };
  for (const auto& [name, make, volume, faces] : cases) {
    SCOPED_TRACE(name);
    const MX_BODY_t body = make();
    options_.clean_copy = MND_ENTITY_copy_input_yes;
    RemoveBodyErrors remover = Remover(body, mendrix::kCurrentBehaviour);
    ASSERT_TRUE(remover.RepairRegionsByGraph());
    // The emptied body checks clean, so the sheets go back into its own tag.
    EXPECT_EQ(remover.body, body);
    EXPECT_THAT(remover.body, ChecksClean());
    EXPECT_EQ(TypeOf(remover.body), MX_BODY_type_solid);
    // The cavity takes 2.16e-4 of the block's 1e-3, far more than the allowance of 1e-9, so a
    // cavity that was filled in would show.
    EXPECT_NEAR(Volume(remover.body), volume, 1e-9);
    EXPECT_EQ(Faces(remover.body).size(), faces);
  }
}

// Whichever kernel call fails, a rebuild that does not succeed leaves the body as it was, under
// its own tag.
TEST_F(RegionNesting, ARebuildThatFailsAnywhereLeavesTheBodyAsItWas) {
  options_.clean_copy = MND_ENTITY_copy_input_yes;
  const int before = CallCount();
  {
    RemoveBodyErrors remover = Remover(TwoCubesInOneShell(), mendrix::kCurrentBehaviour);
    ASSERT_TRUE(remover.RepairRegionsByGraph());
  }
  // The count also spans the building of the body, so n goes at least as far as the calls that one
  // rebuild makes.
  const int calls = CallCount() - before;
  ASSERT_GT(calls, 0);
  int failed = 0;
  for (int n = 1; n <= calls; ++n) {
    // Each turn needs a fresh body, since a rebuild that succeeds changes the one it was given.
    const MX_BODY_t body = TwoCubesInOneShell();
    const auto digest = DigestOf(body);
    RemoveBodyErrors remover = Remover(body, mendrix::kCurrentBehaviour);
    // Set only once the body, its digest and the remover exist, so that the count starts with the
    // rebuild.
    FailNthCall(n, MX_ERROR_wrong_class);
    const bool rebuilt = remover.RepairRegionsByGraph();
    // Cleared before the checks, whose own kernel calls could otherwise meet a failure that the
    // rebuild did not reach.
    ClearFailures();
    // A rebuild may succeed in spite of the failure, or end before call n; the promise tested here
    // covers only those that return false.
    if (rebuilt) continue;
    ++failed;
    SCOPED_TRACE(testing::Message() << "call " << n);
    EXPECT_EQ(remover.body, body);
    EXPECT_EQ(DigestOf(body), digest);
  }
  // Without one failed rebuild the loop would have checked nothing.
  EXPECT_GT(failed, 0);
}

}  // namespace
