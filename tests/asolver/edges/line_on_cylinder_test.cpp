// The curve on a cylinder through the projected ends of a straight edge.
#include "core/asolver/edges/line_on_cylinder.h"

#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include <vormel/analytic.h>

#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;

// Projects straight edges onto a cylinder of radius 0.5 about the z axis and checks which curve
// comes back: a line for ends at one angle, a circle for ends at one height, a helix when both
// differ. Project builds the line and its interval, and the result lands in the fixture's vector,
// which the tests read. Refused input is told by the return code and adds no curve.
constexpr double kRadius = 0.5;

class LineOnCylinder : public KernelTest {
 protected:
  // From `start` to `end`, over the line's interval between them.
  int Project(MX_SURF_t surf, MX_VECTOR_t start, MX_VECTOR_t end) {
    const MX_CURVE_t line = NewLine(start, end);
    // The line's parameter is the distance from its start, so the interval must end at this
    // length: from (0.5, 0, 0) to (0, 0.5, 2) it is the root of 4.5, about 2.121.
    const double length = std::sqrt(std::pow(end.x - start.x, 2) + std::pow(end.y - start.y, 2) +
                                    std::pow(end.z - start.z, 2));
    return project_line_on_cyl(surf, line, {0.0, length}, 0, curves);
  }

  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, kRadius);
  std::vector<int> curves;
};

TEST_F(LineOnCylinder, LaysARulingAlongTheAxis) {
  // The start lies 1e-7 outside the cylinder, yet the ruling must pass within 1e-12 of (0.5, 0,
  // 0): the end is projected, not used as given.
  ASSERT_OK(Project(cylinder, {kRadius + 1e-7, 0, 0}, {kRadius, 0, 1}));
  ASSERT_EQ(curves.size(), 1u);
  EXPECT_EQ(ClassOf(curves[0]), MX_CLASS_line);
  EXPECT_LT(DistanceTo(curves[0], {kRadius, 0, 0}), 1e-12);
  EXPECT_LT(DistanceTo(curves[0], {kRadius, 0, 1}), 1e-12);
}

TEST_F(LineOnCylinder, LaysACircleThroughEndsAtOneHeight) {
  // Only the ends lie on the cylinder; the middle of this chord is about 0.354 from the axis.
  ASSERT_OK(Project(cylinder, {kRadius, 0, 0.2}, {0, kRadius, 0.2}));
  ASSERT_EQ(curves.size(), 1u);
  ASSERT_EQ(ClassOf(curves[0]), MX_CLASS_circle);
  MX_CIRCLE_form_t circle{};
  ASSERT_OK(MX_CIRCLE_ask(curves[0], &circle));
  EXPECT_NEAR(circle.radius, kRadius, 1e-12);
  EXPECT_NEAR(circle.placement.location.x, 0.0, 1e-12);
  EXPECT_NEAR(circle.placement.location.y, 0.0, 1e-12);
  EXPECT_NEAR(circle.placement.location.z, 0.2, 1e-12);
  EXPECT_LT(DistanceTo(curves[0], {0, kRadius, 0.2}), 1e-12);
}

TEST_F(LineOnCylinder, LaysAHelixThroughEndsThatTurnAndRise) {
  ASSERT_OK(Project(cylinder, {kRadius, 0, 0}, {0, kRadius, 2.0}));
  ASSERT_EQ(curves.size(), 1u);
  const MX_CURVE_t helix = curves[0];
  EXPECT_LT(DistanceTo(helix, {kRadius, 0, 0}), 1e-7);
  EXPECT_LT(DistanceTo(helix, {0, kRadius, 2.0}), 1e-7);
  // A quarter turn that rises 2: the pitch is 8, so half way it has risen 1 at an eighth of a turn.
  const double eighth = std::numbers::pi / 4;
  // The point is about (0.354, 0.354, 1). A helix going the long way round, through three quarters
  // of a turn, would be on the opposite side of the axis at this height.
  EXPECT_LT(DistanceTo(helix, {kRadius * std::cos(eighth), kRadius * std::sin(eighth), 1.0}), 1e-7);
}

TEST_F(LineOnCylinder, MakesNothingOfWhatIsNoLineOnACylinder) {
  // The ends differ only radially and project to the same point, so no curve can run between them.
  EXPECT_EQ(Project(cylinder, {kRadius, 0, 0}, {kRadius + 1e-9, 0, 0}), kNoCurveBetweenEnds);
  EXPECT_EQ(Project(NewPlane({0, 0, 0}, {0, 0, 1}), {0, 0, 0}, {1, 0, 0}), kNotLineOnCylinder);
  // The circle lies on the cylinder, but the input curve has to be a line.
  EXPECT_EQ(
      project_line_on_cyl(cylinder, NewCircle({0, 0, 0}, {0, 0, 1}, kRadius), {0, 1}, 0, curves),
      kNotLineOnCylinder);
  EXPECT_TRUE(curves.empty());
}

}  // namespace
}  // namespace mendrix
