/*
 * Works out a point's distance from a line and its derivatives, turns unit directions into two
 * angles and back, and builds local frames. The line functions share TowardsLine, whose result is
 * perpendicular to the line and as long as the distance. Where that length is below kNullLength,
 * both derivatives take RatesOfLeaving instead of dividing by it. Nothing is kept between calls.
 */
#include "core/fit/solver/model_geometry.h"

#include <algorithm>
#include <cmath>

#include "core/util/vector/angles.h"

namespace mendrix {
namespace {

MX_VECTOR_t TowardsLine(const MX_VECTOR_t& offset, const MX_VECTOR_t& direction) {
  return Dot(offset, direction) * direction - offset;
}

}  // namespace

MX_VECTOR_t RatesOfLeaving(const MX_VECTOR_t& direction) {
  // The sine of the angle between the line and a coordinate axis, so (0.6, 0, 0.8) gives (0.8, 1,
  // 0.6). The clamp keeps the root real when rounding lifts a squared cosine above one.
  const auto sine = [](double cosine) { return std::sqrt(1.0 - std::min(1.0, cosine * cosine)); };
  return {sine(direction.x), sine(direction.y), sine(direction.z)};
}

double LineDistance(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                    const MX_VECTOR_t& direction) {
  return Length(TowardsLine(point - origin, direction));
}

MX_VECTOR_t LineDistanceGradPoint(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                                  const MX_VECTOR_t& direction) {
  const MX_VECTOR_t towards = TowardsLine(point - origin, direction);
  const double distance = Length(towards);
  return distance < kNullLength ? RatesOfLeaving(direction) : towards / distance;
}

MX_VECTOR_t LineDistanceGradDirection(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                                      const MX_VECTOR_t& direction) {
  const double height = Dot(point - origin, direction);
  const double distance = LineDistance(point, origin, direction);
  // For a unit direction the squared distance is the offset's squared length less the squared
  // height, which makes the derivative minus height times the offset, over the distance.
  return height *
         (distance < kNullLength ? RatesOfLeaving(direction) : (origin - point) / distance);
}

DirectionAngles DirectionAngles::Of(const MX_VECTOR_t& direction) {
  DirectionAngles angles{};
  CartesianToSpherical(direction, angles.azimuth, angles.polar);
  return angles;
}

MX_VECTOR_t DirectionAngles::Direction() const {
  MX_VECTOR_t direction;
  SphericalToDirection(azimuth, polar, direction);
  return direction;
}

// Shrinks with the sine of the polar angle towards the poles, where turning the azimuth moves
// nothing.
MX_VECTOR_t DirectionAngles::ByAzimuth() const {
  return std::sin(polar) * MX_VECTOR_t{-std::sin(azimuth), std::cos(azimuth), 0.0};
}

MX_VECTOR_t DirectionAngles::ByPolar() const {
  const double cosine = std::cos(polar);
  return {std::cos(azimuth) * cosine, std::sin(azimuth) * cosine, -std::sin(polar)};
}

DirectionAngles::Turning DirectionAngles::WithRates() const {
  const double sineOfAzimuth = std::sin(azimuth);
  const double cosineOfAzimuth = std::cos(azimuth);
  const double sineOfPolar = std::sin(polar);
  const double cosineOfPolar = std::cos(polar);
  return {
      .direction = {cosineOfAzimuth * sineOfPolar, sineOfAzimuth * sineOfPolar, cosineOfPolar},
      .byAzimuth = sineOfPolar * MX_VECTOR_t{-sineOfAzimuth, cosineOfAzimuth, 0.0},
      .byPolar = {cosineOfAzimuth * cosineOfPolar, sineOfAzimuth * cosineOfPolar, -sineOfPolar}};
}

LocalFrame LocalFrame::AlongAxis(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction) {
  const MX_VECTOR_t x = UnitVector(direction);
  const MX_VECTOR_t z = -PerpendicularUnitVector(x);
  // Crossing z with x, in this order, keeps the frame right-handed.
  return {origin, x, UnitVector(Cross(z, x)), z};
}

LocalFrame LocalFrame::InPlane(const MX_VECTOR_t& origin, const MX_VECTOR_t& normal) {
  const MX_VECTOR_t x = PerpendicularUnitVector(normal);
  // With z zero, LocalPoint drops the height over the plane, and ModelPoint then gives the point's
  // projection, not the point.
  return {origin, x, UnitVector(Cross(normal, x)), {}};
}

std::vector<MX_VECTOR_t> LocalFrame::LocalPoints(std::span<const MX_VECTOR_t> points) const {
  std::vector<MX_VECTOR_t> local;
  local.reserve(points.size());
  for (const MX_VECTOR_t& point : points) local.push_back(LocalPoint(point));
  return local;
}

}  // namespace mendrix
