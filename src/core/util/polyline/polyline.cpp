/*
 * Measures polylines, finds points on them by parameter, splits long segments and cuts the samples
 * inside two spheres out of a sampled curve. PolylineDeviation rests on PointPolylineDistance,
 * whose returned parameter tells it when a vertex is nearest to an end. Clipping walks the chords
 * in order: KeptCrossings asks each EndSphere where a chord meets it, and the crossings go in
 * ahead of the chord's second sample. No state outlives a call; the two editing functions rewrite
 * the vectors they are given.
 */
#include "core/util/polyline/polyline.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "core/util/geometry/clipping.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kOnPolylineSquared = 1e-22;
constexpr double kShortestChord = 1e-11;

// Gives -1 for an empty polyline; the subtraction is done in double because an unsigned size of 0
// would wrap.
double LastParam(std::span<const MX_VECTOR_t> polyline) {
  return static_cast<double>(polyline.size()) - 1.0;
}

struct Sample {
  MX_VECTOR_t point;
  double param;
};

struct EndSphere {
  bool Holds(const Sample& sample) const {
    return DistanceSquared(sample.point, centre) < radius * radius;
  }

  std::optional<Sample> Crossing(const Sample& from, const Sample& to) const {
    MX_VECTOR_t point{};
    if (!SegmentSphereCrossing(from.point, to.point, centre, radius, point)) return std::nullopt;
    const double chord = Distance(from.point, to.point);
    // A chord too short to divide by puts the parameter halfway. Otherwise it follows length: from
    // 4 to 10, a crossing 5 along a chord of 6 gets 4/6 + 50/6 = 9.
    const double fraction = chord < kShortestChord ? 0.5 : Distance(from.point, point) / chord;
    return Sample{point, (1.0 - fraction) * from.param + fraction * to.param};
  }

  MX_VECTOR_t centre;
  double radius;
};

// The crossings to keep on one chord, in order.
std::array<std::optional<Sample>, 2> KeptCrossings(const EndSphere& a, const EndSphere& b,
                                                   const Sample& from, const Sample& to) {
  const auto insideBoth = [&](const Sample& sample) { return a.Holds(sample) && b.Holds(sample); };
  const std::optional<Sample> onA = a.Crossing(from, to);
  const std::optional<Sample> onB = b.Crossing(from, to);
  if (!insideBoth(from) && !insideBoth(to)) {
    // With the spheres apart, a chord that starts inside b leaves b before it enters a, so b's
    // crossing goes first.
    return b.Holds(from) ? std::array{onB, onA} : std::array{onA, onB};
  }
  if (!onA || !onB) return {};  // the other end is inside one of them too
  const bool aIsNearer = Distance(from.point, onA->point) < Distance(from.point, onB->point);
  return {aIsNearer ? onA : onB};
}

}  // namespace

double PolylineLength(std::span<const MX_VECTOR_t> polyline) {
  double length = 0.0;
  for (std::size_t k = 1; k < polyline.size(); ++k)
    length += Distance(polyline[k], polyline[k - 1]);
  return length;
}

bool PointAtParamOnPolyline(std::span<const MX_VECTOR_t> polyline, double param,
                            MX_VECTOR_t& point) {
  point = {};
  const double beyondEnd = param - LastParam(polyline);
  // The negated form also rejects a NaN parameter.
  if (polyline.empty() || !(-param <= kParamResolution && beyondEnd <= kParamResolution))
    return false;
  // Snapping to the ends keeps a slightly negative parameter out of the unsigned cast below, and
  // keeps k + 1 within the polyline.
  if (param < kParamResolution) {
    point = polyline.front();
  } else if (-beyondEnd < kParamResolution) {
    point = polyline.back();
  } else {
    const auto k = static_cast<std::size_t>(param);
    // With four points, 2.25 gives k = 2 and 0.75 of vertex 2 plus 0.25 of vertex 3.
    const double fraction = param - std::floor(param);
    point = (1.0 - fraction) * polyline[k] + fraction * polyline[k + 1];
  }
  return true;
}

double PointPolylineDistance(const MX_VECTOR_t& point, std::span<const MX_VECTOR_t> polyline,
                             double* param) {
  double bestSquared = polyline.empty() ? 0.0 : DistanceSquared(point, polyline.front());
  double bestParam = 0.0;
  const auto offer = [&](double distanceSquared, std::size_t vertex, double fraction) {
    // Being strict, this keeps the earlier candidate on a tie.
    if (!(distanceSquared < bestSquared)) return;
    bestSquared = std::max(distanceSquared, 0.0);
    bestParam = static_cast<double>(vertex) + fraction;
  };

  for (std::size_t k = 1; k < polyline.size(); ++k)
    offer(DistanceSquared(point, polyline[k]), k, 0.0);
  // Segment interiors come after all vertices, and the search stops once the point is practically
  // on the polyline.
  for (std::size_t k = 0; k + 1 < polyline.size() && bestSquared >= kOnPolylineSquared; ++k) {
    const MX_VECTOR_t offset = point - polyline[k];
    const MX_VECTOR_t chord = polyline[k + 1] - polyline[k];
    const double along = Dot(offset, chord);
    // The foot of the perpendicular must lie inside the segment. This also shuts out zero-length
    // chords, so the division is by a positive number.
    if (along > kOnPolylineSquared && LengthSquared(chord) - along > kOnPolylineSquared) {
      const double fraction = along / LengthSquared(chord);
      // Pythagoras: for offset (1, 1) and chord (4, 0), along is 4, the fraction 0.25 and the
      // squared distance 2 - 0.25 * 4 = 1. Rounding can take it just below zero, hence the clamp
      // in offer.
      offer(LengthSquared(offset) - fraction * along, k, fraction);
    }
  }
  if (param) *param = bestParam;
  return std::sqrt(bestSquared);
}

double PolylineDeviation(std::span<const MX_VECTOR_t> reference, std::span<const MX_VECTOR_t> other,
                         double* mean) {
  if (mean) *mean = 0.0;
  if (reference.empty() || other.empty()) return 0.0;
  const double atStart = PointPolylineDistance(reference.front(), other);
  const double atEnd = PointPolylineDistance(reference.back(), other);

  double largest = 0.0;
  double sum = 0.0;
  for (const MX_VECTOR_t& vertex : other) {
    double param = 0.0;
    double deviation = PointPolylineDistance(vertex, reference, &param);
    // If reference runs from x = 0 to 10 and other from -3 to 10, the vertex at -3 is 3 away but
    // counts as 0, since the start of reference lies on other.
    if (param < kParamResolution) {
      deviation = atStart;
    } else if (LastParam(reference) - param < kParamResolution) {
      deviation = atEnd;
    }
    largest = std::max(largest, deviation);
    sum += deviation;
  }
  if (mean) *mean = sum / static_cast<double>(other.size());
  return largest;
}

void DensifyPolyline(std::vector<MX_VECTOR_t>& polyline, double maxStep) {
  if (polyline.empty() || !(maxStep > 0.0)) return;
  std::vector dense{polyline.front()};
  for (const MX_VECTOR_t& vertex : std::span(polyline).subspan(1)) {
    const MX_VECTOR_t chord = vertex - dense.back();
    if (!(LengthSquared(chord) > maxStep * maxStep)) {
      dense.push_back(vertex);
      continue;
    }
    // A chord of 10 with maxStep 3 takes 4 steps of 2.5.
    const double stepCount = std::ceil(Length(chord) / maxStep);
    const MX_VECTOR_t step = chord * (1.0 / stepCount);
    for (int i = 0; i < stepCount; ++i) dense.push_back(dense.back() + step);
  }
  polyline = std::move(dense);
}

bool ClipSampledCurveBySpheres(std::vector<MX_VECTOR_t>& points, std::vector<double>& params,
                               const std::array<MX_VECTOR_t, 2>& centres,
                               const std::array<double, 2>& radii) {
  if (points.size() != params.size()) return false;
  const EndSphere a{centres[0], radii[0]};
  const EndSphere b{centres[1], radii[1]};
  // The lengths are compared before this point, so a mismatch leaves both lists as they were.
  const std::vector<MX_VECTOR_t> allPoints = std::exchange(points, {});
  const std::vector<double> allParams = std::exchange(params, {});
  const auto keep = [&](const Sample& sample) {
    points.push_back(sample.point);
    params.push_back(sample.param);
  };

  for (std::size_t i = 0; i < allPoints.size(); ++i) {
    const Sample sample{allPoints[i], allParams[i]};
    if (i > 0) {
      for (const auto& crossing :
           KeptCrossings(a, b, {allPoints[i - 1], allParams[i - 1]}, sample)) {
        if (crossing) keep(*crossing);
      }
    }
    if (!a.Holds(sample) && !b.Holds(sample)) keep(sample);
  }
  return true;
}

}  // namespace mendrix
