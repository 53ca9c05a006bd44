/*
 * Evaluates cubic and quadratic Bezier curves held as plain control points, and builds them from
 * points and tangents. The two-point construction starts with a straight cubic, then derives a
 * missing tangent from the given one and limits both handles so that steep tangents do not swing
 * the curve far from its chord. Nothing is kept between calls.
 */
#include "core/util/spline/bezier.h"

#include <algorithm>

#include "core/util/geometry/clipping.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The tangent for the far end: this one eased towards the chord, then mirrored in it.
MX_VECTOR_t OppositeTangent(const MX_VECTOR_t& tangent, const MX_VECTOR_t& chord) {
  constexpr double kChordShare = 0.66;
  const MX_VECTOR_t eased = UnitVector(kChordShare * chord + (1.0 - kChordShare) * tangent);
  // Equals 2 * chord * Dot(eased, chord) - eased, a reflection in the chord. For chord (1, 0, 0)
  // and tangent (0, 1, 0), eased is about (0.889, 0.458, 0) and the result (0.889, -0.458, 0).
  return UnitVector(2.0 * (chord * Dot(eased, chord) - eased) + eased);
}

// The usual handle length, shortened until the handle's tip is within half of it from the chord.
double HandleLength(const MX_VECTOR_t& end, const MX_VECTOR_t& tangent, const MX_VECTOR_t& chord,
                    double usualLength) {
  MX_VECTOR_t entry{};
  MX_VECTOR_t exit{};
  // The line starts on the cylinder's axis, so both crossings are equally far from it. Up to 30
  // degrees from the chord the handle keeps its usual length; at 90 degrees it is halved.
  if (!LineCylinderIntersection(end, tangent, end, chord, usualLength / 2, entry, exit)) {
    return usualLength;
  }
  return std::min(usualLength, Distance(end, exit));
}

}  // namespace

MX_VECTOR_t EvalCubicBezier(const CubicBezier& curve, double t) {
  const double s = 1.0 - t;
  return s * s * s * curve[0] + s * s * 3.0 * t * curve[1] + s * 3.0 * (t * t) * curve[2] +
         t * t * t * curve[3];
}

MX_VECTOR_t EvalCubicBezierDerivatives(const CubicBezier& curve, double t) {
  const double s = 1.0 - t;
  return s * 3.0 * s * (curve[1] - curve[0]) + s * 6.0 * t * (curve[2] - curve[1]) +
         t * 3.0 * t * (curve[3] - curve[2]);
}

bool SampleCubicBezier(const CubicBezier& curve, int count, std::vector<MX_VECTOR_t>& points,
                       bool append) {
  // This comes before the count is checked, so a failed call without append still empties the
  // list.
  if (!append) points.clear();
  if (count < 2) return false;
  points.reserve(static_cast<std::size_t>(count));
  // Both ends are sampled: a count of 5 gives steps of 0.25.
  const double step = 1.0 / (count - 1);
  double t = 0.0;
  for (int i = 0; i < count; ++i, t += step) points.push_back(EvalCubicBezier(curve, t));
  return true;
}

QuadraticBezier QuadraticBezierThroughPoints(const MX_VECTOR_t& start, const MX_VECTOR_t& middle,
                                             const MX_VECTOR_t& end, double t) {
  // A t of 0 asks for a parameter from the distances: a middle point 1 from the start and 3 from
  // the end gets 0.25.
  if (t == 0.0) t = Distance(middle, start) / (Distance(middle, end) + Distance(middle, start));
  const double s = 1.0 - t;
  const double weight = 2.0 * s * t;  // not a number when all three points coincide
  // Written as a negation so that a weight that is not a number also takes the straight fallback.
  if (!(weight >= kParamResolution)) return {start, Midpoint(start, end), end};
  // Solves the curve equation at t for the middle control point. With t = 0.5, start (0, 0),
  // middle (1, 1) and end (2, 0) it is (1, 2).
  return {start, (middle - s * s * start - t * t * end) * (1.0 / weight), end};
}

MX_VECTOR_t QuadraticBezierDerivative(const QuadraticBezier& curve, double t) {
  return 2.0 * (1.0 - t) * (curve[1] - curve[0]) + 2.0 * t * (curve[2] - curve[1]);
}

double HermiteArcLengthEstimate(const MX_VECTOR_t& start, const MX_VECTOR_t& startTangent,
                                const MX_VECTOR_t& end, const MX_VECTOR_t& endTangent) {
  const double endSpeed = Distance(end, start);
  const double midSpeed =
      Length(1.5 * (end - start) - (startTangent + endTangent) * (endSpeed * 0.25));
  // Simpson's rule on the speed, whose value at both ends is the chord length if the tangents are
  // unit vectors.
  return (2.0 * midSpeed + endSpeed) / 3.0;
}

bool TwoPointTangentConstruction(CubicBezier& curve, const MX_VECTOR_t& start,
                                 const MX_VECTOR_t& end, const MX_VECTOR_t* startTangent,
                                 const MX_VECTOR_t* endTangent, double minCosine) {
  const MX_VECTOR_t chord = UnitVector(end - start);
  const double handle = Distance(start, end) / 3.0;
  curve = {start, start + chord * handle, end - chord * handle, end};
  if (!startTangent && !endTangent) return true;
  // A lone tangent must follow the chord closely enough, as the other is derived from it. On false
  // the curve is already the straight one. Two given tangents are not tested.
  if (!startTangent && Dot(*endTangent, chord) < minCosine) return false;
  if (!endTangent && Dot(*startTangent, chord) < minCosine) return false;

  const MX_VECTOR_t leaving = startTangent ? *startTangent : OppositeTangent(*endTangent, chord);
  const MX_VECTOR_t arriving = endTangent ? *endTangent : OppositeTangent(*startTangent, chord);
  curve[1] = start + leaving * HandleLength(start, leaving, chord, handle);
  // The end tangent points in the direction of travel, so its handle reaches backwards.
  curve[2] = end - arriving * HandleLength(end, arriving, chord, handle);
  return true;
}

}  // namespace mendrix
