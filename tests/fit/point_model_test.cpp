/*
 * Compares the analytic derivatives used in point fitting with central differences, and checks the
 * mapping that keeps parameters inside a box. The bounded functions take raw parameters, map them
 * through the box and pass the mapped ones to the model behind the user pointer, so their Jacobian
 * has to be by the raw values. Line distance and direction angles are tested on their own, the
 * distance also where it has a kink.
 */
#include "core/fit/solver/point_model.h"

#include <numbers>

#include <gmock/gmock.h>

#include "core/fit/solver/model_geometry.h"
#include "support/library/samples.h"

namespace mendrix {
namespace {

// Residual sum of (j + 1) * x * c_j^2 over its eight mapped coordinates c.
struct WeighedSquares {
  double Residual(const MX_VECTOR_t& point, int index, const Params<8>& mapped) {
    seen.push_back(index);
    double sum = 0.0;
    for (int j = 0; j < 8; ++j) sum += (j + 1) * point.x * mapped[j] * mapped[j];
    return sum;
  }
  // The derivative is by the mapped coordinates; the factor from raw to mapped is left to the
  // caller.
  Params<8> Gradient(const MX_VECTOR_t& point, int, const Params<8>& mapped) {
    Params<8> gradient;
    for (int j = 0; j < 8; ++j) gradient[j] = 2.0 * (j + 1) * point.x * mapped[j];
    return gradient;
  }

  // Only Residual adds to it, so it tells whether residuals were asked for.
  std::vector<int> seen;
};

TEST(PointModel, BoundedParametersStayInTheirBoxAndHaveTheirDerivatives) {
  const ParameterBox box{-2.0, 3.0};
  // Values outside the box are clamped: -5 lies below the lower end -2 and still gives a finite
  // raw value.
  EXPECT_DOUBLE_EQ(box.Raw(-5.0), -std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(box.Raw(9.0), std::numbers::pi / 2);
  EXPECT_DOUBLE_EQ(box.Mapped(box.Raw(1.5)), 1.5);
  for (const double raw : {-40.0, -1.0, 0.3, 7.0}) {
    EXPECT_THAT(box.Mapped(raw), testing::AllOf(testing::Ge(-2.0), testing::Le(4.0)));
  }

  const Points points{{1, 0, 0}, {-0.5, 2, 0}};
  WeighedSquares model;
  BoundedPointModel<WeighedSquares> user{points, model, box};
  const std::array<double, 8> raw{0.1, -0.7, 1.2, 0.0, 2.5, -3.0, 0.4, 0.9};
  // Without points nothing is written, so the output may be null, and the model is not called.
  EXPECT_TRUE(PointModelResidualsBounded8<WeighedSquares>(raw.data(), 0, &user, nullptr));
  EXPECT_TRUE(model.seen.empty());

  std::array<std::array<double, 2>, 8> jacobian;
  std::array<double*, 8> columns;
  // One array per parameter, each with an entry per point: columns[j][i].
  for (int j = 0; j < 8; ++j) columns[j] = jacobian[j].data();
  ASSERT_TRUE(PointModelJacobianBounded8<WeighedSquares>(raw.data(), 2, 8, &user, columns.data()));
  for (int j = 0; j < 8; ++j) {
    SCOPED_TRACE(j);
    constexpr double kStep = 1e-6;
    // The step is in the raw value and passes through the mapping, so a Jacobian without the chain
    // rule factor would fail.
    std::array<double, 8> above = raw, below = raw;
    above[j] += kStep;
    below[j] -= kStep;
    std::array<double, 2> high, low;
    PointModelResidualsBounded8<WeighedSquares>(above.data(), 2, &user, high.data());
    PointModelResidualsBounded8<WeighedSquares>(below.data(), 2, &user, low.data());
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(jacobian[j][i], (high[i] - low[i]) / (2 * kStep), 1e-6);
    }
  }
}

TEST(PointModel, LineDistanceHasGradientsAlsoOnTheLine) {
  const MX_VECTOR_t origin{1, 2, 3};
  const MX_VECTOR_t direction = UnitVector({1, 2, 2});
  const MX_VECTOR_t onLine = origin + 1.5 * direction;
  // The distance has no derivative on the line. Each component is instead its rate when that
  // coordinate alone moves away, sqrt(1 - d * d): for direction (1/3, 2/3, 2/3) that is sqrt(1 -
  // 1/9), then twice sqrt(1 - 4/9).
  EXPECT_THAT(LineDistanceGradPoint(onLine, origin, direction),
              IsAt({std::sqrt(8.0 / 9), std::sqrt(5.0 / 9), std::sqrt(5.0 / 9)}));
  // onLine lies 1.5 from the origin, so a turn of the direction shifts the line there 1.5 times as
  // far.
  EXPECT_THAT(LineDistanceGradDirection(onLine, origin, direction),
              IsAt(1.5 * MX_VECTOR_t{std::sqrt(8.0 / 9), std::sqrt(5.0 / 9), std::sqrt(5.0 / 9)}));

  // Off the line they are those of the distance; of the direction's, only what turns it counts.
  const MX_VECTOR_t point{0.5, -1, 4};
  constexpr double kStep = 1e-6;
  MX_VECTOR_t byOrigin, byDirection;
  for (int axis = 0; axis < 3; ++axis) {
    MX_VECTOR_t step{};
    Coordinate(step, axis) = kStep;
    // The line's origin moves here, not the measured point, which would give the opposite sign.
    Coordinate(byOrigin, axis) = (LineDistance(point, origin + step, direction) -
                                  LineDistance(point, origin - step, direction)) /
                                 (2 * kStep);
    const auto distanceAlong = [&](const MX_VECTOR_t& d) {
      const MX_VECTOR_t q = point - origin;
      return Length(Dot(q, d) * d - q);
    };
    Coordinate(byDirection, axis) =
        (distanceAlong(direction + step) - distanceAlong(direction - step)) / (2 * kStep);
  }
  EXPECT_THAT(LineDistanceGradPoint(point, origin, direction), IsAt(byOrigin, 1e-8));
  // Removes the part along the direction, which changes its length and not where it points.
  const auto turning = [&](const MX_VECTOR_t& v) { return v - Dot(v, direction) * direction; };
  EXPECT_THAT(turning(LineDistanceGradDirection(point, origin, direction)),
              IsAt(turning(byDirection), 1e-8));
}

// A fit takes the axis and both its derivatives at once at every step; they must be the bits of
// the three asked for one by one, and the derivatives those of the direction.
TEST(PointModel, DirectionAnglesTurnAsTheirDerivativesSay) {
  constexpr double kStep = 1e-6;
  for (const DirectionAngles angles : {DirectionAngles{0.0, 0.0}, DirectionAngles{0.4, 1.2},
                                       DirectionAngles{-2.9, 2.8}, DirectionAngles{1.6, -0.7}}) {
    const DirectionAngles::Turning turning = angles.WithRates();
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_EQ(Coordinate(turning.direction, axis), Coordinate(angles.Direction(), axis));
      EXPECT_EQ(Coordinate(turning.byAzimuth, axis), Coordinate(angles.ByAzimuth(), axis));
      EXPECT_EQ(Coordinate(turning.byPolar, axis), Coordinate(angles.ByPolar(), axis));
    }
    const auto at = [&](double azimuth, double polar) {
      return DirectionAngles{angles.azimuth + azimuth, angles.polar + polar}.Direction();
    };
    // With a step of 1e-6, rounding leaves an error of about 1e-10 in the quotient, well within
    // 1e-8.
    EXPECT_THAT(turning.byAzimuth, IsAt((at(kStep, 0) - at(-kStep, 0)) / (2 * kStep), 1e-8));
    EXPECT_THAT(turning.byPolar, IsAt((at(0, kStep) - at(0, -kStep)) / (2 * kStep), 1e-8));
  }
}

}  // namespace
}  // namespace mendrix
