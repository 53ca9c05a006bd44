/*
 * Bounds parameter points by eight slabs, one per direction, and answers every query by projecting
 * onto those directions and comparing intervals. FromPoints fills the slabs that the other methods
 * read. Overlap and containment tests shift this polygon's intervals instead of moving any points,
 * while ClipSegment narrows a segment slab by slab.
 */
#include "core/util/bounds/kdop.h"

#include <algorithm>

#include "kernel/values/parameters.h"

namespace mendrix {
namespace {

constexpr double kCos = 0.9238795325112867;  // of 22.5 degrees
constexpr double kSin = 0.3826834323650898;
constexpr double kDiagonal = 0.7071067811865476;
constexpr std::array<MX_UV_t, Kdop2D::kDirectionCount> kDirections{{
    {1.0, 0.0},
    {kCos, kSin},
    {kDiagonal, kDiagonal},
    {kSin, kCos},
    {0.0, 1.0},
    {-kSin, kCos},
    {-kDiagonal, kDiagonal},
    {-kCos, kSin},
}};

// Each direction is followed by its perpendicular, which rejects the most.
constexpr std::array<std::size_t, Kdop2D::kDirectionCount> kTestOrder{0, 4, 1, 5, 2, 6, 3, 7};

double Projection(const MX_UV_t& point, std::size_t direction) {
  return point.u * kDirections[direction].u + point.v * kDirections[direction].v;
}

// Only the u component can be negative in kDirections, so v needs no magnitude. For the move (1,
// 0) and the direction at 135 degrees, Projection gives about -0.707 and this gives 0.707.
double AbsCosProjection(const MX_UV_t& point, std::size_t direction) {
  return point.u * std::abs(kDirections[direction].u) + point.v * kDirections[direction].v;
}

MX_INTERVAL_t Shifted(const MX_INTERVAL_t& interval, double shift) {
  return {shift + interval.low, shift + interval.high};
}

// Intervals separated by no more than kParamResolution still count as meeting.
bool AreApart(const MX_INTERVAL_t& a, const MX_INTERVAL_t& b) {
  return a.low - b.high > kParamResolution || b.low - a.high > kParamResolution;
}

bool IsInside(const MX_INTERVAL_t& inner, const MX_INTERVAL_t& outer) {
  return outer.low - inner.low < kParamResolution && inner.high - outer.high < kParamResolution;
}

}  // namespace

bool ClipToSlab(UVSegment& segment, double startValue, double endValue, const MX_INTERVAL_t& slab) {
  MX_INTERVAL_t span{std::min(startValue, endValue), std::max(startValue, endValue)};
  if (AreApart(span, slab)) return false;

  // References to the ends by projected value, so the cuts below change the segment in place and
  // keep its direction from start to end.
  MX_UV_t& lowEnd = startValue > endValue ? segment.end : segment.start;
  MX_UV_t& highEnd = startValue > endValue ? segment.start : segment.end;
  // A segment running almost along the slab has nearly equal projections; this keeps the divisions
  // below away from a length near zero and leaves such a segment uncut.
  const auto crossesSlab = [&span] { return std::abs(IntervalLength(span)) >= kParamResolution; };
  if (slab.low - span.low > kParamResolution && crossesSlab()) {
    // The share of the segment that stays, measured from the high end. For span [0, 10] and slab
    // [4, 6] it is 0.6, which moves the low end to 4.
    const double kept = (span.high - slab.low) / IntervalLength(span);
    lowEnd = (1.0 - kept) * highEnd + kept * lowEnd;
    // The second cut measures from the moved low end. In the same example it keeps (6 - 4) / (10 -
    // 4), a third, and the high end lands on 6; with the old span.low it would land on 7.6.
    span.low = slab.low;
  }
  if (span.high - slab.high > kParamResolution && crossesSlab()) {
    const double kept = (slab.high - span.low) / IntervalLength(span);
    highEnd = kept * highEnd + (1.0 - kept) * lowEnd;
  }
  return true;
}

bool Kdop2D::FromPoints(std::span<const MX_UV_t> points, Kdop2D& bounds) {
  if (points.empty()) return false;
  for (std::size_t k = 0; k < kDirectionCount; ++k) {
    MX_INTERVAL_t& slab = bounds.slabs[k];
    // Starting from a real point means the slab needs no artificial initial limits.
    slab.low = slab.high = Projection(points.front(), k);
    for (const MX_UV_t& point : points) {
      const double value = Projection(point, k);
      slab = {std::min(slab.low, value), std::max(slab.high, value)};
    }
  }
  return true;
}

bool Kdop2D::Contains(const MX_UV_t& point) const {
  return std::all_of(kTestOrder.begin(), kTestOrder.end(), [&](std::size_t k) {
    const double value = Projection(point, k);
    return IsInside({value, value}, slabs[k]);
  });
}

bool Kdop2D::ClipSegment(const UVSegment& segment, MX_UV_t* midpoint) const {
  UVSegment part = segment;
  for (const std::size_t k : kTestOrder) {
    // Both ends are projected again for each slab, because earlier cuts may have moved them. The
    // cuts go to a copy, and midpoint stays unwritten when a slab is missed.
    if (!ClipToSlab(part, Projection(part.start, k), Projection(part.end, k), slabs[k]))
      return false;
  }
  if (midpoint) *midpoint = 0.5 * (part.start + part.end);
  return true;
}

bool Kdop2D::OverlapsTranslated(const Kdop2D& other, double du, double dv) const {
  // One direction with a gap is enough to prove the polygons apart, so the search stops at the
  // first. Shifting a slab by the projection of (du, dv) equals moving all the points first.
  return std::none_of(kTestOrder.begin(), kTestOrder.end(), [&](std::size_t k) {
    return AreApart(Shifted(slabs[k], Projection({du, dv}, k)), other.slabs[k]);
  });
}

bool Kdop2D::InsideTranslated(const Kdop2D& other, double du, double dv) const {
  return std::all_of(kTestOrder.begin(), kTestOrder.end(), [&](std::size_t k) {
    return IsInside(Shifted(slabs[k], Projection({du, dv}, k)), other.slabs[k]);
  });
}

bool Kdop2D::OverlapsShiftedAbsCos(const Kdop2D& other, double du, double dv) const {
  // Differs from OverlapsTranslated only in the shift, and so only for moves with a u part. The
  // two answers can disagree, so they are not interchangeable.
  return std::none_of(kTestOrder.begin(), kTestOrder.end(), [&](std::size_t k) {
    return AreApart(Shifted(slabs[k], AbsCosProjection({du, dv}, k)), other.slabs[k]);
  });
}

bool Kdop2D::ContainsShiftedAbsCos(const Kdop2D& other, double du, double dv) const {
  return std::all_of(kTestOrder.begin(), kTestOrder.end(), [&](std::size_t k) {
    return IsInside(Shifted(slabs[k], AbsCosProjection({du, dv}, k)), other.slabs[k]);
  });
}

}  // namespace mendrix
