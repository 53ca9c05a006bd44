// Two surfaces, and the moving of points onto both of them: what tracing an intersection and
// following one along a guide have in common.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "geometry/intersect/surface_surface.h"

namespace standin {

// A point counts as lying on both surfaces within this. With the error of a fit it stays below
// half the resolution.
inline constexpr double kOnBothSurfaces = 0.3 * kLengthResolution;

// A position with its closest points on the two surfaces.
struct PairPoint {
  struct Foot {
    Uv uv;
    Vec3 point, normal;
  };
  Vec3 point;
  std::array<Foot, 2> feet;

  // The way that an intersection runs here; its length is the sine of the surfaces' angle.
  Vec3 Heading() const { return Cross(feet[0].normal, feet[1].normal); }
  double Height(int side) const { return Dot(point - feet[side].point, feet[side].normal); }
  // The greater distance from the surfaces; infinite if one cannot be evaluated.
  double Gap() const;
  // Newton's step towards where the surfaces cross, at right angles to the unit vector `along`
  // or, if that is zero, to the heading; none where they run parallel.
  std::optional<Vec3> StepToCrossing(Vec3 along) const;
};

// How a point is brought onto both surfaces.
enum class Settling {
  kCrossing,  // to where they cross
  kMidway,    // they touch: along their normal only
  kRidge      // they touch: sideways as well, to where their normals agree
};

class SurfacePair {
 public:
  SurfacePair(SurfacePtr first, SurfacePtr second, const IntersectionLimits& limits = {});

  const Surface& operator[](int side) const { return *surfaces_[side]; }
  // The part of a surface's range that counts.
  const UvBox& Limits(int side) const { return limits_[side]; }

  PairPoint At(Vec3 point) const;
  // The same for the point of one surface that has the given parameters.
  PairPoint On(int side, Uv uv) const;
  // The same for a point near another, on the same sheets of the surfaces.
  PairPoint MovedTo(const PairPoint& from, Vec3 point) const;

  // The best point found within `reach` of the start, at right angles to the unit vector `along`
  // or, if that is zero, by the shortest way. The caller tests its Gap().
  PairPoint Settled(const PairPoint& start, Vec3 along, double reach,
                    Settling settling = Settling::kCrossing) const;

  // The curve through two or more points of both surfaces, near enough to one another for a spline
  // through them to guide it. If it is closed, the last point repeats the first.
  std::optional<Branch> BranchThrough(const std::vector<PairPoint>& points, bool closed,
                                      Settling settling) const;

 private:
  PairPoint::Foot FootFrom(int side, Vec3 point, Uv hint) const;
  PairPoint Crossing(PairPoint current, Vec3 along, double reach) const;
  PairPoint Midway(PairPoint current) const;
  PairPoint Ridge(const PairPoint& start, Vec3 along, double reach) const;

  std::array<SurfacePtr, 2> surfaces_;
  std::array<UvBox, 2> limits_;
};

}  // namespace standin
