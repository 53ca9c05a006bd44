// What the point models are built from: distances from lines and circles with their derivatives,
// directions as two angles, and local frames. All directions given must be unit.
#pragma once

#include <cmath>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "core/fit/solver/wide_lanes.h"
#include "core/util/geometry/circles.h"
#include "kernel/values/vector.h"

namespace mendrix {

double LineDistance(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                    const MX_VECTOR_t& direction);
// Its derivatives by the line's origin and direction; finite also for a point on the line.
MX_VECTOR_t LineDistanceGradPoint(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                                  const MX_VECTOR_t& direction);
MX_VECTOR_t LineDistanceGradDirection(const MX_VECTOR_t& point, const MX_VECTOR_t& origin,
                                      const MX_VECTOR_t& direction);

// How fast the distance of a point on a line grows as the line moves along each coordinate axis:
// what the two derivatives above take for a point on the line.
MX_VECTOR_t RatesOfLeaving(const MX_VECTOR_t& direction);

// Where a point lies from a circle. Defined here, since the fits take it once per point and
// solver step; its derivatives are those of LineDistanceGradPoint and LineDistanceGradDirection,
// from the values that the distance has already worked out.
struct CircleOffset {
  CircleOffset(const MX_VECTOR_t& from, const SpaceCircle& to)
      : point(from),
        circle(to),
        towards(Dot(from - to.centre, to.normal) * to.normal - (from - to.centre)),
        height(Dot(from - to.centre, to.normal)),
        fromAxis(Length(towards)),
        outward(fromAxis - to.radius),
        distance(std::sqrt(height * height + outward * outward)) {}

  // The distance has derivatives only off the circle.
  bool IsOnCircle() const { return distance < kNullLength; }
  double ByRadius() const { return -outward / distance; }
  MX_VECTOR_t ByCentre() const {
    const MX_VECTOR_t ofOutward =
        fromAxis < kNullLength ? RatesOfLeaving(circle.normal) : towards / fromAxis;
    return (outward * ofOutward - height * circle.normal) / distance;
  }
  MX_VECTOR_t ByNormal() const {
    const MX_VECTOR_t ofOutward =
        height * (fromAxis < kNullLength ? RatesOfLeaving(circle.normal)
                                         : (circle.centre - point) / fromAxis);
    return (outward * ofOutward + height * (point - circle.centre)) / distance;
  }

  MX_VECTOR_t point;
  SpaceCircle circle;
  MX_VECTOR_t towards;  // from the point to its foot on the axis
  double height;        // over the circle's plane
  double fromAxis;
  double outward;  // the distance from the axis, less the radius
  double distance;
};

#if MENDRIX_WIDE_LANES
// Each coordinate of a vector in all four lanes, indexed as three lanes by coordinate.
struct WideVector {
  MENDRIX_WIDE explicit WideVector(const MX_VECTOR_t& v)
      : lanes{_mm256_set1_pd(v.x), _mm256_set1_pd(v.y), _mm256_set1_pd(v.z)} {}
  operator const __m256d*() const { return lanes; }

  __m256d lanes[3];
};

// A line with its origin and direction in all four lanes, made once for a run of points rather
// than once for every four of them.
struct WideLine {
  MENDRIX_WIDE WideLine(const MX_VECTOR_t& from, const MX_VECTOR_t& along)
      : origin(from), direction(along) {}

  WideVector origin;
  WideVector direction;
};

// How the axis turns with each of its two angles, in all four lanes.
struct WideAxisRates {
  MENDRIX_WIDE WideAxisRates(const MX_VECTOR_t& azimuth, const MX_VECTOR_t& polar)
      : byAzimuth(azimuth), byPolar(polar) {}

  WideVector byAzimuth;
  WideVector byPolar;
};

// Where four points lie from a line, one to a lane, worked out as LineDistance and CircleOffset
// work it out for one; or with their distances from the line as worked out before.
struct FourLineOffsets {
  [[gnu::always_inline]] MENDRIX_WIDE FourLineOffsets(const MX_VECTOR_t* p, const WideLine& line) {
    Offset(p, line);
    fromLine = _mm256_sqrt_pd(_mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(towardsX, towardsX), _mm256_mul_pd(towardsY, towardsY)),
        _mm256_mul_pd(towardsZ, towardsZ)));
  }
  [[gnu::always_inline]] MENDRIX_WIDE FourLineOffsets(const MX_VECTOR_t* p, const WideLine& line,
                                                      const double* knownFromLine) {
    Offset(p, line);
    fromLine = _mm256_loadu_pd(knownFromLine);
  }

  [[gnu::always_inline]] MENDRIX_WIDE void Offset(const MX_VECTOR_t* p, const WideLine& line) {
    point[0] = _mm256_set_pd(p[3].x, p[2].x, p[1].x, p[0].x);
    point[1] = _mm256_set_pd(p[3].y, p[2].y, p[1].y, p[0].y);
    point[2] = _mm256_set_pd(p[3].z, p[2].z, p[1].z, p[0].z);
    x = _mm256_sub_pd(point[0], line.origin[0]);
    y = _mm256_sub_pd(point[1], line.origin[1]);
    z = _mm256_sub_pd(point[2], line.origin[2]);
    const __m256d dx = line.direction[0];
    const __m256d dy = line.direction[1];
    const __m256d dz = line.direction[2];
    height = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(x, dx), _mm256_mul_pd(y, dy)),
                           _mm256_mul_pd(z, dz));
    towardsX = _mm256_sub_pd(_mm256_mul_pd(height, dx), x);
    towardsY = _mm256_sub_pd(_mm256_mul_pd(height, dy), y);
    towardsZ = _mm256_sub_pd(_mm256_mul_pd(height, dz), z);
  }

  __m256d point[3];
  __m256d x, y, z;  // from the origin
  __m256d height;   // along the direction
  __m256d towardsX, towardsY, towardsZ;
  __m256d fromLine;
};
#endif

inline double CircleDistance(const MX_VECTOR_t& point, const SpaceCircle& circle) {
  return CircleOffset(point, circle).distance;
}

struct DirectionAngles {
  // The direction with its derivatives by both angles, as the three functions below give them.
  struct Turning {
    MX_VECTOR_t direction;
    MX_VECTOR_t byAzimuth;
    MX_VECTOR_t byPolar;
  };

  static DirectionAngles Of(const MX_VECTOR_t& direction);

  MX_VECTOR_t Direction() const;
  MX_VECTOR_t ByAzimuth() const;
  MX_VECTOR_t ByPolar() const;
  // All three from one sine and one cosine of each angle, for a fit that wants them at every step.
  Turning WithRates() const;

  double azimuth;
  double polar;
};

// Orthonormal axes at an origin.
struct LocalFrame {
  // With x along the direction, of any length, which is then far from the poles of its two angles.
  static LocalFrame AlongAxis(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction);
  // With x and y in the plane and no z axis, so that local points are flattened into the plane.
  static LocalFrame InPlane(const MX_VECTOR_t& origin, const MX_VECTOR_t& normal);

  MX_VECTOR_t LocalVector(const MX_VECTOR_t& v) const { return {Dot(v, x), Dot(v, y), Dot(v, z)}; }
  MX_VECTOR_t LocalDirection(const MX_VECTOR_t& v) const { return UnitVector(LocalVector(v)); }
  MX_VECTOR_t LocalPoint(const MX_VECTOR_t& point) const { return LocalVector(point - origin); }
  std::vector<MX_VECTOR_t> LocalPoints(std::span<const MX_VECTOR_t> points) const;

  MX_VECTOR_t ModelVector(const MX_VECTOR_t& v) const { return v.x * x + v.y * y + v.z * z; }
  MX_VECTOR_t ModelPoint(const MX_VECTOR_t& point) const { return origin + ModelVector(point); }

  MX_VECTOR_t origin;
  MX_VECTOR_t x;
  MX_VECTOR_t y;
  MX_VECTOR_t z;
};

}  // namespace mendrix
