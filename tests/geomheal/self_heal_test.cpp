// The self-heal framework: the thread's registry of healer classes, and the bounded loop in which
// faults fix themselves and what their fixes made is checked again.
#include "core/geomheal/framework/self_heal.h"

#include <vector>

#include <gmock/gmock.h>

#include <vormel/faults.h>

#include "support/geometry.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using namespace support;

class SelfHeal : public KernelTest {};

TEST_F(SelfHeal, RegistersSixHealerClassesOncePerThread) {
  const MX_CURVE_t bcurve = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 1}});
  SelfHealOptions options{.geometry = bcurve};
  for (int i = 0; i < 100; ++i) EXPECT_NE(SelfHealFactory::Create(&options), nullptr);
  EXPECT_EQ(SelfHealFactory::Registry().size(), 6u);
  options.geometry = NewPlane({0, 0, 0}, {0, 0, 1});
  EXPECT_EQ(SelfHealFactory::Create(&options), nullptr);
  options.geometry = NewLine({0, 0, 0}, {1, 0, 0});
  EXPECT_EQ(SelfHealFactory::Create(&options), nullptr);
}

TEST_F(SelfHeal, ASuppliedFaultWithoutACreatorLeavesNothingToFix) {
  SelfHealOptions options{.geometry = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 1}}),
                          .remove_self_intersections = true,
                          .fix_degeneracies = true,
                          .fix_corrupt_state = false,
                          .use_fault = true};
  options.fault = {MX_FAULT_corrupt, options.geometry};
  const auto healer = SelfHealFactory::Create(&options);
  ASSERT_NE(healer, nullptr);
  EXPECT_EQ(healer->creators.count(MX_FAULT_corrupt), 0u);
  healer->CollectFaults(true);
  EXPECT_TRUE(healer->faults.empty());
  EXPECT_TRUE(healer->FixFaults(true));
  EXPECT_TRUE(healer->results.empty());
}

TEST_F(SelfHeal, SoundGeometryIsItsOwnResult) {
  const MX_CURVE_t bcurve = NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 0, 1}});
  SelfHealOptions options{.geometry = bcurve};
  const auto healer = SelfHealFactory::Create(&options);
  ASSERT_NE(healer, nullptr);
  healer->CollectFaults(true);
  ASSERT_EQ(healer->results.size(), 1u);
  EXPECT_EQ(healer->results[0].geometry, bcurve);
  EXPECT_TRUE(healer->FixFaults(true));
  healer->results.clear();
}

// A fault whose fix gives back the geometry that it was handed, so that the recheck finds the same
// faults again, or gives back nothing, or fails.
struct FakeFix {
  static inline int fixes = 0;
  static inline std::vector<SelfHealFaultInfo> made;
  static inline bool fails = false;
};

class FakeFault final : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;
  bool Detect() override { return true; }
  bool Fix() override {
    ++FakeFix::fixes;
    results = FakeFix::made;
    return !FakeFix::fails;
  }
  static std::unique_ptr<Self_Heal_Fault> Create(const SelfHealFaultContext* context) {
    return std::make_unique<FakeFault>(*context);
  }
};

TEST_F(SelfHeal, BoundsTheFixesByTwiceTheFaultsFound) {
  // Two spots of coincident control points: two degeneracies.
  const MX_CURVE_t degenerate = NewBCurveOf(
      {.degree = 3,
       .vertices = {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 0, 0}, {3, 0, 0}, {4, 1, 0}},
       .knots = {0, 0, 0, 0, 1, 2, 3, 4, 4, 4, 4}});
  const struct {
    const char* what;
    std::vector<SelfHealFaultInfo> made;
    int fixes;
    bool fixed;
    bool fails = false;
  } cases[] = {
      {"faulty again", {{.geometry = degenerate}}, 4, false},
      {"skipped", {{.geometry = degenerate, .skip_check = true}}, 1, true},
      {"nothing made", {}, 1, true},
      // Every fix tried once and refused: both faults are still there.
      {"every fix failed", {}, 2, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SelfHealOptions options{.geometry = degenerate};
    const auto healer = SelfHealFactory::Create(&options);
    ASSERT_NE(healer, nullptr);
    healer->creators[MX_FAULT_degenerate] = &FakeFault::Create;
    healer->CollectFaults(true);
    ASSERT_EQ(healer->faults.size(), 2u);
    FakeFix::fixes = 0;
    FakeFix::made = c.made;
    FakeFix::fails = c.fails;
    EXPECT_EQ(healer->FixFaults(true), c.fixed);
    EXPECT_EQ(FakeFix::fixes, c.fixes);
    if (c.fails) {
      EXPECT_EQ(healer->faults.size(), 2u);
    }
    EXPECT_EQ(healer->results.size(), c.made.size());
    // The given curve is not the healer's to delete.
    healer->results.clear();
  }
}

}  // namespace
}  // namespace mendrix
