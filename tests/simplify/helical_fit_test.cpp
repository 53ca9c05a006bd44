/*
 * Makes a thread surface of known axis, pitch and handedness, fits a helical surface to it and
 * compares what comes back with the numbers it was made from; a plain cylinder patch must then be
 * refused. Both tests drive the same entry point with the surface and its own parameter box, and
 * the thread test first checks that enough samples would be taken along the thread.
 */
#include "core/simplify/sampled/helical_fit.h"

#include "core/healutil/queries/sweep_axis_record.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/common/entity.h"
#include "kernel/surf/helical.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

using namespace support;

constexpr double kTolerance = 1e-5;

class HelicalFit : public OperationTest {
 protected:
  // A thread of three turns about the axis through `origin` along z, as a B-surface.
  MX_SURF_t Thread(bool rightHanded, double growth = 0.0) {
    const MX_CURVE_t profile =
        NewLine(origin_ + MX_VECTOR_t{0.02, 0, 0}, origin_ + MX_VECTOR_t{0.023, 0, 0.002});
    MX_SURF_t surf = 0;
    // The profile line is sqrt(0.003^2 + 0.002^2) = 0.003606 long, so the interval up to 0.0036
    // stays on it; a shorter line would need a shorter interval.
    EXPECT_EQ(ToMXApi::Surf::MakeHelicalSurf(profile, {0, 0.0036}, origin_, kZ, {0, 3}, 0.01,
                                             growth, rightHanded, surf),
              0);
    return surf;
  }

  const MX_VECTOR_t origin_{0.1, -0.05, 0.02};
};

TEST_F(HelicalFit, RecoversTheHelixOfAThread) {
  for (const bool rightHanded : {true, false}) {
    SCOPED_TRACE(rightHanded);
    const MX_SURF_t thread = Thread(rightHanded);
    const MX_UVBOX_t box = SurfBox(thread);
    int countV = 0, countU = 0;
    ASSERT_TRUE(CountCentreLineSamples(thread, box, 0.2617993877991494, 20, countV, countU, true));
    EXPECT_GE(std::max(countU, countV), 20);

    MX_SURF_t helical = 0;
    bool sense = false;
    double deviation = 0.0;
    SweepAxisRecord record;
    ASSERT_TRUE(FitHelicalSurfEntry(thread, box, kCurrentBehaviour, kTolerance, helical, sense,
                                    deviation, &record));
    // A successful fit leaves 1000 here, so the deviation says nothing of the quality; the gap
    // measured below does.
    EXPECT_EQ(deviation, 1000.0);
    EXPECT_TRUE(sense);
    EXPECT_LT(GreatestGap(thread, helical), kTolerance);
    EXPECT_EQ(record.kind, SweepAxisRecord::kAxis);
    EXPECT_EQ(record.rightHanded, rightHanded);
    EXPECT_NEAR(record.pitch, 0.01, 1e-7);
    // The turns may be counted up or down, hence the absolute value.
    EXPECT_NEAR(std::abs(record.endTurn - record.startTurn), 3.0, 0.2);
    EXPECT_THAT(record.axisDirection, IsAt(kZ, 1e-7));
    EXPECT_NEAR(PointLineDistance(origin_, record.axisPoint, record.axisDirection), 0.0, 1e-6);
  }
}

TEST_F(HelicalFit, RefusesSurfacesThatAreNoThread) {
  const MX_SURF_t patch = SurfAsSpline(NewCylinder(origin_, kZ, 0.02), {0, 0, 1.5, 0.02});
  // Starts at 1, so that the 0 expected below can only come from the call.
  MX_SURF_t helical = 1;
  bool sense = true;
  double deviation = 0.0;
  const std::uint64_t before = Digest();
  EXPECT_FALSE(FitHelicalSurfEntry(patch, SurfBox(patch), kCurrentBehaviour, kTolerance, helical,
                                   sense, deviation, nullptr));
  EXPECT_EQ(helical, 0);
  EXPECT_EQ(Digest(), before);
}

}  // namespace
}  // namespace mendrix
