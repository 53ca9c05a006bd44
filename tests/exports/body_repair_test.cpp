// MND_BODY_clean, MND_BODY_clean_sheet, MND_BODY_heal_and_sew and MND_BODY_fault_list_r_f on
// damaged bodies: what comes back checks clean, and what was not to be touched is as it was.
#include <array>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/body.h>
#include <vormel/faults.h>
#include <vormel/memory.h>
#include <vormel/regions.h>
#include <vormel/standin.h>
#include <vormel/standin_bodies.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::Not;

// Makes small bodies, damages them where the test needs it, asserts that the intended fault is
// present, runs a repair and then judges the result by its faults, volume, area or face count. The
// fixture holds the options and the last return code: a solid test sets the options, calls Clean
// and looks at `code` before it uses the body. The sheet and fault-list tests call their exports
// directly with options of their own. Digests, body counts and allocation counts taken beforehand
// show that a refused or failed call left nothing behind.
class BodyRepair : public KernelTest {
 protected:
  // The cleaned body, or 0 when the call failed.
  MX_BODY_t Clean(MX_BODY_t body) {
    MX_BODY_t cleaned = MX_ENTITY_null;
    MX_TOPOL_track_r_t tracking{};
    // The code goes into the member, so a test can assert a particular failure after Clean has
    // reduced the outcome to 0.
    code = MND_BODY_clean(body, &options, &cleaned, &tracking);
    // Freed before the code is looked at, so a failed clean gives up its tracking too. The
    // structure starts zeroed for the case that the call fills in nothing.
    EXPECT_OK(MX_TOPOL_track_r_f(&tracking));
    return code == MND_ERROR_no_errors ? cleaned : MX_ENTITY_null;
  }

  // Changes last through the loop of a test, so a loop that varies a field must set it on every
  // pass. The next test has a new fixture and starts from the defaults.
  MND_BODY_clean_o_t options = MND_BODY_clean_o_defaults;
  // Not a success code, so a test that reads it before any call to Clean fails.
  int code = -1;
};

TEST_F(BodyRepair, TurnsAnInsideOutSolidRightWayOutOnACopyOrInPlace) {
  for (const int mode : {MND_ENTITY_copy_input_yes, MND_ENTITY_copy_input_no}) {
    SCOPED_TRACE(mode);
    // A new cube for each mode, because the in-place pass changes the one it is given.
    const MX_BODY_t cube = Block(1, 1, 1);
    TurnInsideOut(cube);
    // Without this the checks below could pass on a cube that was never damaged.
    ASSERT_THAT(FaultTokens(cube), Contains(MX_FAULT_inside_out));
    // Taken after the damage: on a copy, the input must stay inside out, not merely stay a cube.
    const auto before = DigestOf(cube);
    options.clean_copy = mode;
    const MX_BODY_t cleaned = Clean(cube);
    ASSERT_OK(code);
    EXPECT_THAT(Faults(cleaned), IsEmpty());
    EXPECT_NEAR(Volume(cleaned), 1.0, 1e-9);
    if (mode == MND_ENTITY_copy_input_yes) {
      EXPECT_NE(cleaned, cube);
      EXPECT_EQ(DigestOf(cube), before);
    } else {
      EXPECT_EQ(cleaned, cube);
    }
  }
}

TEST_F(BodyRepair, LeavesSoundSolidsAsTheyWere) {
  for (const auto& [name, solid] :
       {std::pair{"cylinder", CylinderBody()}, std::pair{"cone", ConeBody(0.02, 0.01)},
        std::pair{"torus", TorusBody()}, std::pair{"spline cylinder", AsSplines(CylinderBody())},
        std::pair{"filleted block", FilletedBlock()}}) {
    SCOPED_TRACE(name);
    // Measured before the clean, so the reference is that of the untouched body even if the clean
    // works on the body itself.
    const double volume = Volume(solid);
    const std::size_t faces = Faces(solid).size();
    const MX_BODY_t cleaned = Clean(solid);
    ASSERT_OK(code);
    EXPECT_THAT(Faults(cleaned), IsEmpty());
    // The bound is relative because the solids can be small: at a volume of 1e-6, a fixed 1e-9
    // would let a change of one part in a thousand pass.
    EXPECT_NEAR(Volume(cleaned), volume, 1e-9 * volume);
    EXPECT_EQ(Faces(cleaned).size(), faces);
  }
}

// Two corners of a triangular prism's side swapped: the repair of the crossing fins cuts off a
// spike that it then cannot remove, which gives up the whole clean. The caller gets a code of the
// library's own, and the body as it was given, on a copy or in place.
TEST_F(BodyRepair, GivesUpARepairThatFailsPastUndoingWithALibraryCode) {
  for (const auto& [version, mode] :
       {std::pair{0, MND_ENTITY_copy_input_yes}, std::pair{0, MND_ENTITY_copy_input_no},
        std::pair{340000, MND_ENTITY_copy_input_no}}) {
    SCOPED_TRACE(testing::Message() << version << " " << mode);
    const MX_BODY_t prism = Prism({{0, 0, 0}, {0.1, 0, 0}, {0.05, 0.08, 0}}, 0.03);
    // A side has four corners, so swapping two makes its boundary cross itself; in a triangular
    // end the same swap would only reverse the loop. The index counts on the order in which the
    // loops are listed.
    CrossLoop(Loops(prism)[2]);
    ASSERT_THAT(FaultTokens(prism), Contains(MX_FAULT_boundary_crosses));
    const auto before = DigestOf(prism);
    // Shows up a working copy that the abandoned clean leaves in the session.
    const int bodies = EntityCount(MX_CLASS_body);
    options.mnd_version = version;
    options.clean_copy = mode;
    Clean(prism);
    EXPECT_EQ(code, MND_ERROR_internal_error);
    EXPECT_EQ(DigestOf(prism), before);
    EXPECT_EQ(EntityCount(MX_CLASS_body), bodies);
  }
}

TEST_F(BodyRepair, GivesDuplicatedIdentifiersNewOnes) {
  const MX_BODY_t cube = Block(1, 1, 1);
  const Tags faces = Faces(cube);
  int identifier = 0;
  ASSERT_OK(MX_ENTITY_ask_identifier(faces[0], &identifier));
  // The second face now carries the first one's identifier.
  ASSERT_OK(MX_STANDIN_set_identifier(faces[1], identifier));
  ASSERT_THAT(FaultTokens(cube), Contains(MX_FAULT_bad_identifiers));
  const MX_BODY_t cleaned = Clean(cube);
  ASSERT_OK(code);
  EXPECT_THAT(Faults(cleaned), IsEmpty());
  EXPECT_EQ(Faces(cleaned).size(), 6u);
}

TEST_F(BodyRepair, RebuildsShellsAndRegionsThatDoNotFitTogether) {
  const MX_BODY_t turnedFace = Block(1, 1, 1);
  ASSERT_OK(MX_STANDIN_force_reversal(Faces(turnedFace)[2]));
  const MX_BODY_t solidCavity = HollowBlock();
  // Measured while the cavity is still void, since the next line makes it solid and the repair has
  // to bring this volume back.
  const double hollowVolume = Volume(solidCavity);
  ASSERT_OK(MX_STANDIN_force_solidity(Regions(solidCavity)[2], true));
  for (const auto& [body, token, volume] :
       {std::tuple{turnedFace, MX_FAULT_bad_shell, 1.0},
        std::tuple{solidCavity, MX_FAULT_bad_regions, hollowVolume}}) {
    SCOPED_TRACE(token);
    ASSERT_THAT(FaultTokens(body), Contains(token));
    const MX_BODY_t cleaned = Clean(body);
    ASSERT_OK(code);
    EXPECT_THAT(Faults(cleaned), IsEmpty());
    EXPECT_NEAR(Volume(cleaned), volume, 1e-9);
  }
}

TEST_F(BodyRepair, SeparatesTwoCubesThatShareOneShell) {
  const MX_BODY_t cube = Block(1, 1, 1);
  const MX_BODY_t other = Block(1, 1, 1, {3, 0, 0});
  // Listed before the merge; afterwards the faces of `cube` would include those of both blocks.
  const Tags otherFaces = Faces(other);
  std::array<MX_SHELL_t, 2> shells{};
  ASSERT_OK(MX_FACE_ask_shells(Faces(cube)[0], shells.data()));
  MX_REGION_t solid = MX_ENTITY_null;
  ASSERT_OK(MX_SHELL_ask_region(shells[0], &solid));
  ASSERT_OK(MX_REGION_combine_bodies(solid, other));
  for (const MX_FACE_t face : otherFaces) {
    // Puts the face on the same two shells as the first cube's, so that one shell holds two pieces
    // that do not touch.
    ASSERT_OK(MX_STANDIN_force_shells(face, shells[0], shells[1]));
  }
  ASSERT_THAT(FaultTokens(cube), Contains(MX_FAULT_bad_shell));
  const MX_BODY_t cleaned = Clean(cube);
  ASSERT_OK(code);
  EXPECT_THAT(Faults(cleaned), IsEmpty());
  // Two unit cubes, 1.0 + 1.0; losing either would give 1.0.
  EXPECT_NEAR(Volume(cleaned), 2.0, 1e-9);
}

TEST_F(BodyRepair, CleansAValidSheetIntoOneOfTheSameFacesAndEdges) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  const MND_BODY_clean_sheet_o_t sheetOptions = MND_BODY_clean_sheet_o_defaults;
  MX_BODY_t cleaned = MX_ENTITY_null;
  ASSERT_OK(MND_BODY_clean_sheet(sheet, &sheetOptions, &cleaned));
  ASSERT_NE(cleaned, MX_ENTITY_null);
  EXPECT_EQ(Faces(cleaned).size(), Faces(sheet).size());
  EXPECT_EQ(Edges(cleaned).size(), Edges(sheet).size());
  EXPECT_THAT(Faults(cleaned), IsEmpty());
}

// A square whose loop is crossed into a bow tie comes back cut at the crossing into its two lobes,
// one turned over, in one shell that checks clean; they hold half the square.
TEST_F(BodyRepair, CutsACrossedSheetIntoItsLobesAtTheCrossing) {
  const std::vector<MX_BODY_t> sheets = Explode(Block());
  const MX_BODY_t sheet = sheets.front();
  CrossLoop(Loops(Faces(sheet).front()).front());
  ASSERT_THAT(FaultTokens(sheet), Contains(MX_FAULT_boundary_crosses));
  const MND_BODY_clean_sheet_o_t sheetOptions = MND_BODY_clean_sheet_o_defaults;
  MX_BODY_t cleaned = MX_ENTITY_null;
  ASSERT_OK(MND_BODY_clean_sheet(sheet, &sheetOptions, &cleaned));
  ASSERT_NE(cleaned, MX_ENTITY_null);
  EXPECT_THAT(Faults(cleaned), IsEmpty());
  EXPECT_EQ(Shells(cleaned).size(), 1u);
  EXPECT_EQ(Faces(cleaned).size(), 2u);
  // The square measures 0.1 by 0.1. Crossed, it leaves two triangles of base 0.1 and height 0.05,
  // which is 0.0025 each.
  EXPECT_NEAR(Area(cleaned), 0.005, 1e-9);
}

TEST_F(BodyRepair, HandsBackTheSheetOfAFailedRunButNothingForRefusedOptions) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  MND_BODY_clean_sheet_o_t sheetOptions = MND_BODY_clean_sheet_o_defaults;
  sheetOptions.clean_copy = MND_ENTITY_copy_input_no;
  // Neither null nor the tag of the sheet, so an output that was written can be told from one that
  // was left alone.
  constexpr MX_BODY_t kUntouched = 987654;
  MX_BODY_t cleaned = kUntouched;
  // Every body check of the run fails, after the options were accepted.
  Fail("MX_BODY_check", MX_ERROR_failed, {.times = kAlways});
  EXPECT_NE(MND_BODY_clean_sheet(sheet, &sheetOptions, &cleaned), MND_ERROR_no_errors);
  // The failure is set to repeat, so it would also hit the second call if it were left on.
  ClearFailures();
  EXPECT_NE(cleaned, kUntouched);

  cleaned = kUntouched;
  sheetOptions.o_t_version = 99;
  EXPECT_EQ(MND_BODY_clean_sheet(sheet, &sheetOptions, &cleaned), MND_ERROR_bad_value);
  EXPECT_EQ(cleaned, kUntouched);
}

TEST_F(BodyRepair, FreesEveryArrayOfAFaultListOnceAndEmptiesIt) {
  const int before = AllocationCount();
  MND_BODY_fault_list_r_t list{};
  list.n_faults = 2;
  ASSERT_OK(
      MX_MEMORY_alloc(2 * sizeof(MND_BODY_fault_r_t), reinterpret_cast<void**>(&list.faults)));
  for (int i = 0; i < 2; ++i) {
    list.faults[i] = {.type = MND_BODY_fault_type_gap,
                      .n_entities = 3,
                      .entities = nullptr,
                      .location = {},
                      .value = 0.0};
    ASSERT_OK(MX_MEMORY_alloc(3 * sizeof(MX_ENTITY_t),
                              reinterpret_cast<void**>(&list.faults[i].entities)));
  }
  // One array of faults and one entity array for each of the two faults.
  ASSERT_EQ(AllocationCount(), before + 3);
  ASSERT_OK(MND_BODY_fault_list_r_f(&list));
  EXPECT_EQ(list.n_faults, 0);
  EXPECT_EQ(list.faults, nullptr);
  EXPECT_EQ(AllocationCount(), before);
  // The first free left a count of 0 and a null array, so the second must find nothing to release.
  ASSERT_OK(MND_BODY_fault_list_r_f(&list));
  EXPECT_EQ(AllocationCount(), before);
  EXPECT_EQ(MND_BODY_fault_list_r_f(nullptr), MND_ERROR_bad_value);
}

// Two squares of a sheet folded back on each other at 45 degrees along x = 1, the second's plane
// lowered so that it cuts through the first just inside their common edge.
MX_BODY_t FoldedSheetClashingNearItsEdge(double gap) {
  const MX_BODY_t sheet =
      Polyhedron({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5, 0, 0.5}, {0.5, 1, 0.5}},
                 {{0, 1, 2, 3}, {1, 4, 5, 2}}, MX_BODY_type_sheet);
  // The second plane is x + z = 1 and drops by `gap`, so it meets z = 0 at x = 1 - gap. With 4e-6
  // that is x = 0.999996, while the common edge stays at x = 1.
  ShiftSurface(Faces(sheet)[1], {0, 0, -gap});
  return sheet;
}

TEST_F(BodyRepair, RepairsTwoFacesOfASheetThatClashNearTheirCommonEdge) {
  const MX_BODY_t sheet = FoldedSheetClashingNearItsEdge(4e-6);
  const Tags faces = Faces(sheet);
  std::vector<MX_FAULT_t> clashes;
  for (const MX_FAULT_record_t& fault : PairFaults(faces[0], faces[1])) {
    clashes.push_back(fault.token);
  }
  ASSERT_THAT(clashes, Contains(MX_FAULT_faces_clash));
  // Wider than the 4e-6 by which the plane was lowered.
  options.tolerance = 1e-5;
  options.clean_fa_fa_error = MX_LOGICAL_true;
  const MX_BODY_t cleaned = Clean(sheet);
  ASSERT_OK(code);
  EXPECT_THAT(Faults(cleaned), IsEmpty());
  const Tags cleanedFaces = Faces(cleaned);
  ASSERT_EQ(cleanedFaces.size(), 2u);
  EXPECT_THAT(PairFaults(cleanedFaces[0], cleanedFaces[1]), IsEmpty());
}

}  // namespace
