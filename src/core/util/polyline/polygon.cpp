/*
 * Finds convex hulls, turning senses and sides for points in the uv plane. ConvexHull2D returns
 * indices into the caller's points, anticlockwise, and the orientation functions depend on that:
 * if the indices mostly rise along the hull, the polygon itself runs anticlockwise.
 * OrientPolygon2D reverses the points when that sense is not the wanted one. Separately, the
 * classification functions find the nearest segment and take the sign of the offset from it, for
 * one point or for its periodic images. The behaviour version selects the turn test and whether
 * orientation gets a second attempt.
 */
#include "core/util/polyline/polygon.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <numeric>
#include <optional>

#include "api/version.h"
#include "core/util/sort/sort.h"
#include "kernel/values/parameters.h"

namespace mendrix {
namespace {

bool MeasuresTurnsByAngle(int version) { return IsVersionAtLeast(version, Release(33, 1, 8)); }
bool RetriesWithCollinearPoints(int version) {
  return IsVersionAtLeast(version, Release(36, 1, 5));
}

// A strict hull with at least this many points is not improved by collinear ones.
constexpr std::size_t kAmpleHullSize = 8;

// Steps in one sense must outnumber those in the other by more than this factor.
constexpr int kClearMajority = 4;

constexpr double kShortestPeriod = 1e-8;

double DotUV(const MX_UV_t& a, const MX_UV_t& b) { return a.u * b.u + a.v * b.v; }
double CrossUV(const MX_UV_t& a, const MX_UV_t& b) { return a.u * b.v - b.u * a.v; }

// Whether corner stays on an anticlockwise hull between previous and next.
bool KeepsCorner(const MX_UV_t& previous, const MX_UV_t& corner, const MX_UV_t& next, int version,
                 bool strict) {
  // This product is twice the triangle's area, not a sine, so the same angle can pass in a large
  // polygon and fail in a small one.
  if (strict && !MeasuresTurnsByAngle(version)) {
    return CrossUV(corner - previous, next - previous) >= kParamResolution;
  }
  // With either distance near zero there is no direction to compare, and the divisions below would
  // break down. A loose hull keeps such a point, a strict one drops it.
  const double toCorner = DistanceUV(corner, previous);
  const double toNext = DistanceUV(next, previous);
  if (toCorner < kParamResolution || toNext < kParamResolution) return !strict;
  // A corner that the next point repeats is no corner of a strict hull: the sine of the turn
  // between two such nearly equal directions is noise, and would keep both as corners.
  if (strict && DistanceUV(next, corner) < kParamResolution) return false;
  // A left turn is positive: from (0, 0), corner (2, 0) and next (2, 2) give 0.707. The loose test
  // also admits straight runs and right turns within the resolution.
  const double sine = CrossUV((corner - previous) / toCorner, (next - previous) / toNext);
  return strict ? sine >= kAngularResolution : sine > -kAngularResolution;
}

struct SegmentFoot {
  std::size_t segment;
  double along;  // from the segment's start; may be off either end
  double length;
  double distanceSquared;
};

std::optional<SegmentFoot> NearestSegment(std::span<const MX_UV_t> polyline, const MX_UV_t& point,
                                          double shortest) {
  std::optional<SegmentFoot> nearest;
  for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
    const MX_UV_t chord = polyline[k + 1] - polyline[k];
    const double length = DistanceUV(polyline[k + 1], polyline[k]);
    // Skips zero-length segments before the division, and is written so that a length that is not
    // a number is skipped too.
    if (!(length > shortest)) continue;
    const double along = DotUV(point - polyline[k], chord) / length;
    // Beyond either end the foot is the vertex itself, so two segments that meet there give equal
    // distances, and the strict comparison below keeps the earlier one.
    const MX_UV_t foot =
        along < length ? polyline[k] + (std::max(along, 0.0) / length) * chord : polyline[k + 1];
    const double distanceSquared = DotUV(point - foot, point - foot);
    if (distanceSquared < (nearest ? nearest->distanceSquared : kModelSizeSquared)) {
      nearest = {k, along, length, distanceSquared};
    }
  }
  return nearest;
}

// Positive on the left. Off a segment's end it is taken from the mean direction at that vertex.
double SignedOffset(std::span<const MX_UV_t> polyline, const SegmentFoot& foot,
                    const MX_UV_t& point) {
  const std::size_t count = polyline.size();
  std::size_t vertex = foot.segment;
  MX_UV_t direction = polyline[vertex + 1] - polyline[vertex];
  if (foot.along < 0.0 || foot.along > foot.length) {
    if (foot.along > 0.0) ++vertex;
    // One segment alone can mislead at a sharp corner. For (0, 0), (1, 0), (0, 1) and the point
    // (2, 0.1), the first segment's line has the point on its left, but the mean direction (0.293,
    // 0.707) puts it on the right. The modulo treats the polyline as closed.
    direction = UnitVectorUV(polyline[vertex] - polyline[(vertex + count - 1) % count]) +
                UnitVectorUV(polyline[(vertex + 1) % count] - polyline[vertex]);
  }
  return CrossUV(UnitVectorUV(direction), point - polyline[vertex]);
}

std::span<const double> PeriodShifts(double period) {
  // Zero comes first, so the point as given is tried before its images.
  static constexpr std::array kShifts{0.0, -1.0, 1.0};
  return std::span(kShifts).first(period < kShortestPeriod ? 1 : kShifts.size());
}

}  // namespace

bool ConvexHull2D(std::span<const MX_UV_t> points, int behaviourVersion, std::vector<int>& hull,
                  bool strict) {
  if (points.empty()) return false;
  std::vector<MX_UV_t> sorted(points.begin(), points.end());
  std::vector<int> order(points.size());
  std::iota(order.begin(), order.end(), 0);
  // Order is rearranged along with the copy, so the hull can hold original indices.
  SortPairsWithIndex(sorted, order, /*ascending=*/true);

  // Andrew's monotone chain: along the underside, then back over the top.
  hull.clear();
  const auto at = [points](int index) { return points[static_cast<std::size_t>(index)]; };
  // Drops corners that the new point makes superfluous, but leaves the first fixedCount entries
  // alone. These are the start point on the way out and the whole underside on the way back.
  const auto extend = [&](int next, std::size_t fixedCount) {
    while (hull.size() > fixedCount && !KeepsCorner(at(hull[hull.size() - 2]), at(hull.back()),
                                                    at(next), behaviourVersion, strict)) {
      hull.pop_back();
    }
    hull.push_back(next);
  };
  for (const int next : order) extend(next, 1);
  const std::size_t undersideCount = hull.size();
  // Starts one in from the end, because the last point already closes the underside.
  for (auto next = order.rbegin() + 1; next != order.rend(); ++next) extend(*next, undersideCount);
  // The way back ends on the start point, which is already first. A single point thus gives an
  // empty hull, and still true.
  hull.pop_back();
  return true;
}

bool PolygonOrientationFromHull(std::span<const int> hull, int& sign) {
  if (hull.empty()) return false;
  const std::ptrdiff_t count = std::ssize(hull);
  int rises = 0;
  int falls = 0;
  int previous = hull.back();
  auto smallest = hull.end() - 1;
  auto largest = smallest;
  // Previous starts as the last index, so the closing step counts too and rises plus falls equal
  // the hull's size.
  for (auto index = hull.begin(); index != hull.end(); previous = *index++) {
    ++(previous < *index ? rises : falls);
    if (*index < *smallest) smallest = index;
    if (*index > *largest) largest = index;
  }

  // The step across the sequence's own start says nothing.
  const std::ptrdiff_t apart = largest - smallest;
  // If the smallest and largest index are neighbours, the step between them is the one across the
  // start. For hull 2, 3, 0, 1 the fall from 3 to 0 is taken out, which leaves three rises and no
  // falls: anticlockwise.
  if (apart == 1 || apart == 1 - count) {
    --rises;
  } else if (apart == -1 || apart == count - 1) {
    --falls;
  }
  // With 2 falls, 9 rises decide but 8 do not. Without a decision sign keeps its value.
  if (kClearMajority * rises < falls) {
    sign = kClockwiseSign;
  } else if (kClearMajority * falls < rises) {
    sign = kAnticlockwiseSign;
  } else {
    return false;
  }
  return true;
}

bool PolygonOrientationSign(std::span<const MX_UV_t> points, int behaviourVersion, int& sign) {
  sign = 0;
  std::vector<int> hull;
  if (!ConvexHull2D(points, behaviourVersion, hull, /*strict=*/true)) return false;
  if (hull.size() >= 3 && PolygonOrientationFromHull(hull, sign)) return true;
  // Collinear points add steps to the vote, which can settle a small hull that was undecided.
  return hull.size() < kAmpleHullSize && RetriesWithCollinearPoints(behaviourVersion) &&
         ConvexHull2D(points, behaviourVersion, hull, /*strict=*/false) &&
         PolygonOrientationFromHull(hull, sign);
}

bool OrientPolygon2D(std::span<MX_UV_t> points, int behaviourVersion, bool anticlockwise,
                     bool* reversed) {
  int sign = 0;
  if (!PolygonOrientationSign(points, behaviourVersion, sign)) return false;
  const bool runsWrongWay = (sign == kAnticlockwiseSign) != anticlockwise;
  // The former last point becomes the first. When no sense is found, neither the points nor
  // reversed are written.
  if (runsWrongWay) std::reverse(points.begin(), points.end());
  if (reversed) *reversed = runsWrongWay;
  return true;
}

bool ClassifyPointAgainstPolyline(std::span<const MX_UV_t> polyline, const MX_UV_t& point,
                                  double tolerance, int& side) {
  side = kOnPolyline;
  // Tolerance doubles as the shortest segment considered. Side is already kOnPolyline if this
  // fails.
  const std::optional<SegmentFoot> foot = NearestSegment(polyline, point, tolerance);
  if (!foot) return false;
  if (foot->distanceSquared < tolerance * tolerance) return true;
  const double offset = SignedOffset(polyline, *foot, point);
  // Past a segment's end, a point in line with the mean direction counts as on the polyline at any
  // distance. The test for zero matters when tolerance is 0.
  if (std::abs(offset) < tolerance || offset == 0.0) return true;
  side = offset < 0.0 ? kRightOfPolyline : kLeftOfPolyline;
  return true;
}

bool ClassifyPointAgainstPolylinePeriodic(std::span<const MX_UV_t> polyline, const MX_UV_t& point,
                                          double tolerance, int& side, double uPeriod,
                                          double vPeriod) {
  for (const double uShift : PeriodShifts(uPeriod)) {
    for (const double vShift : PeriodShifts(vPeriod)) {
      const MX_UV_t shifted = point + MX_UV_t{uPeriod * uShift, vPeriod * vShift};
      if (!ClassifyPointAgainstPolyline(polyline, shifted, tolerance, side)) return false;
      // The first image that is on or left of the polyline decides, so right means that all the
      // images, up to nine, lie on the right.
      if (side != kRightOfPolyline) return true;
    }
  }
  return true;
}

}  // namespace mendrix
