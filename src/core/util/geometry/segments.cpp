/*
 * Measures distances by turning segments into a start, unit direction and length, and solving for
 * the nearest lengths along them. Two segments are solved as unbounded lines and then clamped. A
 * triangle is tried side by side first; its plane is consulted only when no side proves to hold
 * the nearest point, so the order of those two steps matters.
 */
#include "core/util/geometry/segments.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kernel/values/box.h"

namespace mendrix {
namespace {

// A segment as a start, a unit direction (zero when it has no length) and a length.
struct Ray {
  Ray(const MX_VECTOR_t& from, const MX_VECTOR_t& to)
      : start(from),
        length(Distance(to, from)),
        direction(length < kNullLength ? MX_VECTOR_t{} : (to - from) / length) {}
  explicit Ray(const MX_BOX_t& segment) : Ray(MinCorner(segment), MaxCorner(segment)) {}

  MX_VECTOR_t At(double along) const { return start + direction * along; }

  // Members are initialised in this order, and direction reads length, so length must stay
  // declared before it.
  MX_VECTOR_t start;
  double length;
  MX_VECTOR_t direction;
};

struct Approach {
  double distance;
  double lengthAlong;
};

void NearestLengths(const Ray& a, const Ray& b, double& alongA, double& alongB) {
  const MX_VECTOR_t offset = b.start - a.start;
  ClampedSegmentParameters(a.length, b.length, Dot(a.direction, b.direction),
                           Dot(a.direction, offset), Dot(b.direction, offset), alongA, alongB);
}

// 1 - cosine^2 without the cancellation that nearly parallel directions would cause.
double SineSquared(double cosine) {
  constexpr double kNearlyParallel = 0.999;
  if (!(std::abs(cosine) > kNearlyParallel)) return std::fma(-cosine, cosine, 1.0);
  // With gap = 1 - |cosine| the result is 2 gap - gap^2: cosine 0.9999 gives 0.0002 - 0.00000001 =
  // 0.00019999.
  const double gap = 1.0 - std::abs(cosine);
  return std::fma(-gap, gap, 2.0 * gap);
}

double ClampedToSegment(double along, double length) {
  return along < 0.0 ? 0.0 : std::min(along, length);
}

// A normal of the triangle with these sides that favours none of its corners.
MX_VECTOR_t SumOfCornerNormals(const MX_VECTOR_t& a, const MX_VECTOR_t& b, const MX_VECTOR_t& c) {
  return Cross(a, b) + Cross(b, c) + Cross(c, a);
}

// The nearest approach to the triangle, if that is to one of its sides.
std::optional<Approach> ApproachToSides(const Ray& ray, const std::array<Ray, 3>& sides) {
  constexpr double kFarthestSide = 10000.0;
  double bound = kFarthestSide;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    const Ray& side = sides[i];
    // A side without length has no direction; its corners are still covered as ends of the other
    // sides.
    if (side.length < kNullLength) continue;
    double alongRay = 0.0;
    double alongSide = 0.0;
    NearestLengths(ray, side, alongRay, alongSide);
    const MX_VECTOR_t onSide = side.At(alongSide);
    const MX_VECTOR_t gap = onSide - ray.At(alongRay);
    const double distance = Length(gap);
    if (distance > bound) continue;
    // Touching already, and returning here keeps the division by distance below from meeting zero.
    if (distance < kNullLength) return Approach{0.0, alongRay};

    // Side i runs from corner i to corner i + 1, so the corner left over starts side i + 2; for i
    // = 2 that is corner 1.
    const MX_VECTOR_t& oppositeCorner = sides[(i + 2) % 3].start;
    // A plane through onSide, square to gap, has the segment on its near side. If the third corner
    // is not on that side either, the whole triangle lies beyond the plane and nothing in it is
    // nearer.
    const bool triangleLiesBeyond = Dot(oppositeCorner - onSide, gap / distance) >= -kNullLength;
    if (triangleLiesBeyond) return Approach{distance, alongRay};
    // A side farther off than this one cannot hold the nearest point. The slack still admits a
    // side that ties through a shared corner but measures slightly longer by rounding.
    bound = distance + kNullLength;
  }
  return std::nullopt;
}

// The nearest approach to the triangle's plane, if it has one.
std::optional<Approach> ApproachToPlane(const Ray& ray, const MX_VECTOR_t& end,
                                        const std::array<Ray, 3>& sides) {
  const MX_VECTOR_t normal =
      SumOfCornerNormals(sides[0].direction, sides[1].direction, sides[2].direction);
  if (LengthSquared(normal) <= kAngularResolutionSquared) return std::nullopt;

  // Heights are scaled by the normal's length. That factor cancels in the crossing quotient and is
  // divided out only for the distance. They refer to the unbounded plane, hence the need to rule
  // out the sides first.
  const double startHeight = Dot(ray.start - sides[0].start, normal);
  const double endHeight = Dot(end - sides[0].start, normal);
  if ((startHeight > 0.0 && endHeight > 0.0) || (startHeight < 0.0 && endHeight < 0.0)) {
    const bool endIsNearer = std::abs(endHeight) <= std::abs(startHeight);
    return Approach{std::abs(endIsNearer ? endHeight : startHeight) / Length(normal),
                    endIsNearer ? ray.length : 0.0};
  }
  const double climb = Dot(ray.direction, normal);
  // A segment lying in the plane has no single crossing, so its middle is used.
  const double crossing = std::abs(climb) >= kNullLength ? -startHeight / climb : ray.length / 2;
  return Approach{0.0, ClampedToSegment(crossing, ray.length)};
}

}  // namespace

double PointSegmentDistance(const MX_VECTOR_t& point, const MX_BOX_t& segment, double* fraction) {
  const MX_VECTOR_t span = MaxCorner(segment) - MinCorner(segment);
  const MX_VECTOR_t offset = point - MinCorner(segment);
  const double along = Dot(offset, span);
  const double spanSquared = LengthSquared(span);

  double nearest = 0.0;
  // A segment without length has along = 0 and keeps fraction 0, so nothing is divided by zero.
  // For (0, 0, 0) to (4, 0, 0) and the point (1, 2, 0), the fraction is 4 / 16 = 0.25.
  if (along > 0.0) nearest = spanSquared > along ? along / spanSquared : 1.0;
  if (fraction) *fraction = nearest;
  return nearest == 1.0 ? Distance(point, MaxCorner(segment)) : Length(offset - span * nearest);
}

void ClampedSegmentParameters(double length0, double length1, double cosine, double offset0,
                              double offset1, double& s, double& t) {
  const double sineSquared = SineSquared(cosine);
  // Rounding can push cosine past 1 and the sine squared below zero, hence the abs. On parallel
  // segments s can start anywhere, so 0 is taken and t follows from it.
  s = std::abs(sineSquared) < kAngularResolutionSquared
          ? 0.0
          : ClampedToSegment(std::fma(-offset1, cosine, offset0) / sineSquared, length0);
  t = std::fma(s, cosine, -offset1);
  // Clamping t moves the nearest point on the first segment, so s is solved again. Lengths 10 and
  // 5, cosine 0.6 and offsets 0 and -8 give s = 7.5 and t = 12.5; t becomes 5 and s becomes 3.
  if (t < 0.0 || t > length1) {
    t = ClampedToSegment(t, length1);
    s = ClampedToSegment(std::fma(t, cosine, offset0), length0);
  }
}

double SegmentSegmentDistance(const MX_BOX_t& a, const MX_BOX_t& b, double* fractionA,
                              double* fractionB) {
  const Ray rayA(a);
  const Ray rayB(b);
  if (rayA.length < kLinearResolution) return PointSegmentDistance(BoxCentre(a), b);
  if (rayB.length < kLinearResolution) return PointSegmentDistance(BoxCentre(b), a);

  double alongA = 0.0;
  double alongB = 0.0;
  NearestLengths(rayA, rayB, alongA, alongB);
  if (fractionA) *fractionA = alongA / rayA.length;
  if (fractionB) *fractionB = alongB / rayB.length;
  // Subtracting the starts first keeps the digits of a small distance between segments far from
  // the origin.
  return Length((rayB.start - rayA.start) + rayB.direction * alongB - rayA.direction * alongA);
}

double SegmentFacetDistance(const MX_BOX_t& segment, const TriangleCorners& triangle,
                            double* lengthAlong) {
  const Ray ray(segment);
  const auto& [p0, p1, p2] = triangle;
  const std::array sides{Ray(p0, p1), Ray(p1, p2), Ray(p2, p0)};

  std::optional<Approach> approach = ApproachToSides(ray, sides);
  if (!approach) approach = ApproachToPlane(ray, MaxCorner(segment), sides);
  // A triangle with its corners in a line can still have got a distance from one of its sides.
  if (!approach) return kDegenerateFacetDistance;
  if (lengthAlong) *lengthAlong = approach->lengthAlong;
  return approach->distance;
}

double TriangleArea(const TriangleCorners& triangle) {
  const auto& [p0, p1, p2] = triangle;
  // The full sides sum to zero, so each cross product is twice the area and their sum six times:
  // sides 3 and 4 at a right angle give 36 / 6 = 6.
  return Length(SumOfCornerNormals(p1 - p0, p2 - p1, p0 - p2)) / 6.0;
}

}  // namespace mendrix
