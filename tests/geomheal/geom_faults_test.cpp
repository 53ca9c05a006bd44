/*
 * Checks the repair of self-intersecting and degenerate geometry on curves and surfaces whose
 * control points are placed to give a defect of known size. Some tests run a whole healer made by
 * SelfHealFactory from options; the others take the first record of the kernel's checker, pass it
 * to a fault creator and call the fault's methods themselves. A repair is judged by the faults
 * left and by its distance from the original. A refusal must leave no results and the same digest
 * as before. Counts of kernel calls show which repairs were tried.
 */
#include "core/geomheal/faults/geom_faults.h"

#include <gmock/gmock.h>

#include <vormel/faults.h>
#include <vormel/sheets.h>

#include "core/geomheal/framework/self_heal.h"
#include "kernel/geom/checks.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::Not;

// A planar cubic that runs round a small loop half way along.
MX_CURVE_t NewLoopedCurve(double loop) {
  // The control points step back in x by twice the loop value and rise to twice that value. For
  // 2e-5 they go from x 0.05002 back to 0.04998 at a height of up to 4e-5, so cutting the loop out
  // stays within a tolerance of 1e-4. For 2e-3 the height is 4e-3.
  return NewBCurve({{0, 0, 0},
                    {0.02, 0, 0},
                    {0.04, 0, 0},
                    {0.05 + loop, loop, 0},
                    {0.05, 2 * loop, 0},
                    {0.05 - loop, loop, 0},
                    {0.06, 0, 0},
                    {0.08, 0, 0},
                    {0.1, 0, 0}});
}

// A gentle bicubic hill whose second row of control points lies behind the first, so that the
// sheet folds over near its side at u low.
MX_SURF_t NewFoldedSurface() {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i < 6; ++i) {
    std::vector<MX_VECTOR_t> row;
    for (int j = 0; j < 5; ++j) {
      // Row 1 sits at x -0.002, behind row 0 at x 0, while row 2 goes on at 0.04: this makes the
      // fold. The height depends on j alone and runs 0, 0.006, 0.008, 0.006, 0.
      row.push_back({i == 1 ? -0.002 : 0.02 * i, 0.025 * j, 0.002 * j * (4 - j)});
    }
    rows.push_back(row);
  }
  return NewBSurface(rows);
}

class GeomFaults : public OperationTest {
 protected:
  static SelfHealOptions Options(MX_GEOM_t geom, double tolerance) {
    return {.geometry = geom,
            .remove_self_intersections = true,
            .fix_degeneracies = true,
            .angular_tolerance = 0.1,
            .tolerance = tolerance};
  }
};

TEST_F(GeomFaults, HealsACurveThatRunsRoundALoop) {
  const MX_CURVE_t curve = NewLoopedCurve(2e-5);
  ASSERT_THAT(GeomFaultTokens(curve), Contains(MX_FAULT_self_intersection));
  // The healer has to put its repair on new geometry; the curve passed in must come out unchanged.
  const std::uint64_t before = DigestOf(curve);
  const SelfHealOptions options = Options(curve, 1e-4);
  const auto healer = SelfHealFactory::Create(&options);
  ASSERT_NE(healer, nullptr);
  ASSERT_TRUE(healer->FindFaults(false));
  ASSERT_FALSE(healer->results.empty());
  for (const SelfHealFaultInfo& result : healer->results) {
    EXPECT_NE(result.geometry, curve);
    EXPECT_THAT(GeomFaultTokens(result.geometry), Not(Contains(MX_FAULT_self_intersection)));
    EXPECT_LE(GreatestGap(result.geometry, curve), 1e-4);
  }
  EXPECT_EQ(DigestOf(curve), before);
}

TEST_F(GeomFaults, RefusesAKernelFixThatStraysBeyondTheTolerance) {
  const MX_CURVE_t curve = NewLoopedCurve(2e-3);
  ASSERT_THAT(GeomFaultTokens(curve), Contains(MX_FAULT_self_intersection));
  std::vector<FaultRecord> faults;
  ASSERT_EQ(ToMXApi::Geom::CheckFaults(curve, faults, 20), 0);
  const SelfHealFaultContext context{.fault = faults.front(), .tolerance = 1e-6, .geometry = curve};
  // Taken before the fault is created, so whatever Detect and Fix make on the way must be gone
  // again after the refusal.
  const std::uint64_t before = Digest();
  const auto fault = CreateSelfIntCurveFault(&context);
  ASSERT_TRUE(fault->Detect());
  // The counter is a running total, so only the difference tells what Fix itself called.
  const int fixes = CallCount("MX_CURVE_fix_self_int");
  EXPECT_FALSE(fault->Fix());
  // Without the kernel's own repair asked for, both methods are tried once.
  EXPECT_EQ(CallCount("MX_CURVE_fix_self_int") - fixes, 2);
  EXPECT_TRUE(fault->results.empty());
  EXPECT_EQ(Digest(), before);
}

TEST_F(GeomFaults, LoftsAFoldedSurfaceAgainOverTheRegionOfItsFace) {
  const MX_SURF_t surf = NewFoldedSurface();
  ASSERT_THAT(GeomFaultTokens(surf), Contains(MX_FAULT_self_intersection));
  // The fold lies outside the face; the curves of the sheet's edges along u run through it.
  MX_BODY_t sheet = 0;
  // The sheet begins at u 0.3, beyond the fold near u 0, so the surface can be made again over the
  // face's region without it.
  ASSERT_EQ(MX_SURF_make_sheet_body(surf, {0.3, 0.0, 1.0, 1.0}, &sheet), 0);
  const MX_FACE_t face = Faces(sheet).front();
  const auto faultsNaming = [](const std::vector<MX_FAULT_record_t>& faults, MX_ENTITY_t entity) {
    // Counts the faults that name the entity first. This keeps those of the surface apart from
    // those of the edges' curves.
    return std::ranges::count_if(faults, [&](const auto& fault) { return fault.first == entity; });
  };
  const std::vector<MX_FAULT_record_t> before = Faults(sheet);
  ASSERT_GT(faultsNaming(before, surf), 0);

  const SelfHealOptions options = Options(surf, 1e-5);
  const auto healer = SelfHealFactory::Create(&options);
  // The result is expected on the face itself, so the healed surface is read from there and not
  // from the healer's results.
  ASSERT_TRUE(healer->Heal());
  const MX_SURF_t healed = SurfOf(face);
  EXPECT_NE(healed, surf);
  EXPECT_THAT(GeomFaultTokens(healed), Not(Contains(MX_FAULT_self_intersection)));
  const std::vector<MX_FAULT_record_t> after = Faults(sheet);
  EXPECT_EQ(faultsNaming(after, healed), 0);
  // Only the surface's own faults may go; those of the edges' curves stay. With three faults
  // before, one of them naming the surface, two must remain.
  EXPECT_EQ(after.size(), before.size() - faultsNaming(before, surf));
}

// The hill of the folded surface, with its fourth row of control points moved to x.
MX_SURF_t NewHillWithFourthRowAt(double x) {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  // The rows lie at x 0, 0.02, 0.04, x, 0.08 and 0.1. An x of 0.02 steps back behind the third row
  // and folds the surface; 0.04 puts two rows on each other; 0.06 would space them evenly.
  for (int i = 0; i < 6; ++i) {
    std::vector<MX_VECTOR_t> row;
    for (int j = 0; j < 5; ++j)
      row.push_back({i == 3 ? x : 0.02 * i, 0.025 * j, 0.002 * j * (4 - j)});
    rows.push_back(row);
  }
  return NewBSurface(rows);
}

TEST_F(GeomFaults, LetsTheKernelFixASurfaceThatNoFaceUses) {
  struct Case {
    const char* name;
    MX_SURF_t surf;
    MX_FAULT_t token;
    SelfHealFaultCreator create;
  };
  // A fold inside, behind the third row; a fourth row on the third.
  for (const auto& [name, surf, token, create] :
       {Case{"fold", NewHillWithFourthRowAt(0.02), MX_FAULT_self_intersection,
             &CreateSelfIntSurfFault},
        Case{"double row", NewHillWithFourthRowAt(0.04), MX_FAULT_degenerate,
             &CreateDegenerateSurfFault}}) {
    SCOPED_TRACE(name);
    std::vector<FaultRecord> faults;
    ASSERT_EQ(ToMXApi::Geom::CheckFaults(surf, faults, 20), 0);
    ASSERT_FALSE(faults.empty());
    // The context takes the first record, so that one must carry the fault the creator is meant
    // for.
    ASSERT_EQ(faults.front().token, token);
    const SelfHealFaultContext context{.fault = faults.front(),
                                       .tolerance = 1e-6,
                                       .angular_tolerance = 0.1,
                                       .geometry = surf,
                                       .kernel_self_int_repair = true};
    const auto fault = create(&context);
    ASSERT_TRUE(fault->Detect());
    ASSERT_TRUE(fault->Fix());
    ASSERT_FALSE(fault->results.empty());
    for (const SelfHealFaultInfo& result : fault->results) {
      // No fault of any kind may be left, not just the one that was repaired.
      EXPECT_THAT(GeomFaultTokens(result.geometry), ::testing::IsEmpty());
      // The fold is 0.02 deep in the control points, yet so tight a bound can hold: y and z do not
      // depend on the row, so the fold slides the surface along itself in x and removing it keeps
      // the shape.
      EXPECT_LE(GreatestGap(result.geometry, surf), 1e-6);
    }
  }
}

TEST_F(GeomFaults, GivesUpTheKernelFixOfASurfaceWhoseSelfIntersectionsCannotBeFound) {
  const MX_SURF_t surf = NewHillWithFourthRowAt(0.02);
  std::vector<FaultRecord> faults;
  ASSERT_EQ(ToMXApi::Geom::CheckFaults(surf, faults, 20), 0);
  ASSERT_FALSE(faults.empty());
  const SelfHealFaultContext context{
      .fault = faults.front(), .tolerance = 1e-6, .geometry = surf, .kernel_self_int_repair = true};
  const auto fault = CreateSelfIntSurfFault(&context);
  const std::uint64_t before = Digest();
  // Makes each search for self-intersections fail, so Fix has nothing to pass on to the kernel's
  // repair.
  support::Fail("MX_SURF_find_self_int", MX_ERROR_failed, {.times = support::kAlways});
  const int fixes = CallCount("MX_SURF_fix_self_int");
  EXPECT_FALSE(fault->Fix());
  // Shows that Fix got as far as the search; giving up earlier would satisfy the other checks too.
  EXPECT_EQ(support::LastFailed(), "MX_SURF_find_self_int");
  EXPECT_EQ(CallCount("MX_SURF_fix_self_int"), fixes);
  ClearFailures();
  EXPECT_TRUE(fault->results.empty());
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
