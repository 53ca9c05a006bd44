/*
 * Exercises MND_VECTOR_fit_bcurve through its C interface: the curve it returns, its error codes,
 * its journal entries and its thread-safety policy. The fixture keeps one options structure and
 * one output tag, and Fit passes both, so a test changes the options first and then calls Fit. The
 * last test brings its own options and output, because it runs on another base class.
 */
#include <mendrix/fit.h>

#include "api/version.h"
#include "kernel/common/entity.h"
#include "kernel/common/threads.h"
#include "kernel/geom/range.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"
#include "support/report_fixture.h"

namespace mendrix {
namespace {

using namespace support;

// Differs from the null tag, so a call that stores null can be told from one that stores nothing.
constexpr MX_BCURVE_t kUntouched = -7;

class VectorFitBcurve : public ReportTest {
 protected:
  int Fit(const Points& points) {
    return MND_VECTOR_fit_bcurve(static_cast<int>(points.size()), points.data(), &options_,
                                 &curve_);
  }
  void ChooseInterpolation() {
    options_.use_line_fit = MX_LOGICAL_false;
    options_.use_interpolation = MX_LOGICAL_true;
  }

  MND_VECTOR_fit_bcurve_o_t options_ = MND_VECTOR_fit_bcurve_o_defaults;
  MX_BCURVE_t curve_ = kUntouched;
};

TEST_F(VectorFitBcurve, InterpolatesACubicAlsoFromTheOldestLayout) {
  const Points arc{kX, {0.8, 0.6, 0}, {0.6, 0.8, 0}, kY, {-0.6, 0.8, 0}};
  const struct {
    // The structure ends after the two switches, so with version 1 the call must not read a later
    // option such as the thread-safety policy: that would run past its end.
    int o_t_version = 1;
    MX_LOGICAL_t use_line_fit = MX_LOGICAL_false;
    MX_LOGICAL_t use_interpolation = MX_LOGICAL_true;
  } oldest;
  ASSERT_OK(MND_VECTOR_fit_bcurve(
      5, arc.data(), reinterpret_cast<const MND_VECTOR_fit_bcurve_o_t*>(&oldest), &curve_));
  EXPECT_EQ(DataOf(curve_).degree, 3);
  for (const MX_VECTOR_t& point : arc) {
    // Starts above the bound, so a distance that is never written fails the check.
    double distance = 1.0;
    ASSERT_OK(ToMXApi::Geom::DistanceToPosition(curve_, point, distance));
    EXPECT_LT(distance, 1e-10);
  }
}

TEST_F(VectorFitBcurve, HealsThePolylineByDefault) {
  // The polyline is healed within 1e-6, so its corners, the positions, are kept to that.
  const Points arc{kX, {0.8, 0.6, 0}, {0.6, 0.8, 0}, kY, {-0.6, 0.8, 0}};
  ASSERT_OK(Fit(arc));
  ASSERT_NE(curve_, kUntouched);
  EXPECT_EQ(DataOf(curve_).degree, 3);
  for (const MX_VECTOR_t& point : arc) {
    double distance = 1.0;
    ASSERT_OK(ToMXApi::Geom::DistanceToPosition(curve_, point, distance));
    EXPECT_LT(distance, 1e-6);
  }
}

TEST_F(VectorFitBcurve, FailuresLeaveTheOutputAndTheModelUntouched) {
  const std::uint64_t before = Digest();
  EXPECT_EQ(Fit({}), MND_ERROR_bad_value);
  EXPECT_EQ(Fit({kX}), MND_ERROR_wrong_entity);
  // Three equal points have no extent at all; in the next call only the last two coincide, and the
  // code differs.
  EXPECT_EQ(Fit({kX, kX, kX}), MND_ERROR_unsuitable_entity);
  EXPECT_EQ(Fit({kX, kY, kY}), MND_ERROR_internal_error);
  ChooseInterpolation();
  // The same points as two calls earlier: the code depends on the method chosen.
  EXPECT_EQ(Fit({kX, kY, kY}), MND_ERROR_coincident_points);
  // The two points of the next call are distinct, so the refusal must come from the version.
  options_.o_t_version = 4;
  EXPECT_EQ(Fit({kX, kY}), MND_ERROR_bad_value);
  EXPECT_EQ(curve_, kUntouched);
  EXPECT_EQ(Digest(), before);
}

TEST_F(VectorFitBcurve, JournalsItsArgumentsAndItsCurve) {
  ChooseInterpolation();
  ASSERT_OK(Start());
  EXPECT_OK(Fit({kX, kY, kZ}));
  EXPECT_EQ(MND_VECTOR_fit_bcurve(3, nullptr, &options_, &curve_), MND_ERROR_bad_value);
  ASSERT_OK(Stop());
  // Both calls record their count, but only the first has points to list and a curve to report:
  // hence 2, 3 and 1.
  EXPECT_EQ(Count("//*[@name='n_vectors']"), 2);
  EXPECT_EQ(Count("//*[@name='vectors']//*[@name='vector']"), 3);
  EXPECT_EQ(Count("//*[@name='bcurve']"), 1);
}

TEST_F(VectorFitBcurve, NeitherMethodGivesNoCurve) {
  // Counts on the defaults leaving interpolation off. The call then succeeds and overwrites
  // kUntouched with null.
  options_.use_line_fit = MX_LOGICAL_false;
  ASSERT_OK(Fit({kX, kY}));
  EXPECT_EQ(curve_, MX_ENTITY_null);
}

TEST_F(VectorFitBcurve, TheCheckedPolicyNeedsSomePartitionHeld) {
  options_.thread_safety_policy = MND_thread_safety_held_partition;
  EXPECT_EQ(Fit({kX, kY}), MND_ERROR_thread_safety_conflic);

  // Another partition than the current one will do.
  MX_PARTITION_t home = 0, other = 0;
  ASSERT_OK(MX_SESSION_ask_curr_partition(&home));
  ASSERT_OK(MX_PARTITION_create_empty(&other));
  std::vector<MX_PARTITION_t> held, unavailable;
  ASSERT_OK(ToMXApi::Common::LockPartitions({&other, 1}, MX_THREAD_lock_all, MX_THREAD_wait_no,
                                            held, unavailable));
  // Makes home current again, so the partition that is held is not the current one.
  ASSERT_OK(MX_PARTITION_set_current(home));
  EXPECT_OK(Fit({kX, kY}));
  EXPECT_OK(ToMXApi::Common::DeleteEntity(curve_));
  ASSERT_OK(ToMXApi::Common::UnlockPartitions(held));
  EXPECT_OK(MX_PARTITION_delete(other));
}

using VectorFitBcurveWithin = support::OperationTest;

TEST_F(VectorFitBcurveWithin, AnOlderBehaviourIgnoresThePolicy) {
  MND_VECTOR_fit_bcurve_o_t options = MND_VECTOR_fit_bcurve_o_defaults;
  options.thread_safety_policy = MND_thread_safety_t{0};
  const Points ends{kOrigin, kX};
  MX_BCURVE_t curve = kUntouched;
  EXPECT_EQ(MND_VECTOR_fit_bcurve(2, ends.data(), &options, &curve), MND_ERROR_bad_value);
  // From here the options refused above are accepted unchanged.
  UseBehaviour(Release(36, 0, 0));
  ASSERT_OK(MND_VECTOR_fit_bcurve(2, ends.data(), &options, &curve));
  EXPECT_OK(ToMXApi::Common::DeleteEntity(curve));
}

}  // namespace
}  // namespace mendrix
