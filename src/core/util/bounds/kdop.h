// A bounding polygon of parameter-space points with its sides in eight directions, 22.5 degrees
// apart. Every test allows kParamResolution.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include <vormel/types.h>

namespace mendrix {

struct UVSegment {
  MX_UV_t start;
  MX_UV_t end;
};

// Cuts the segment down to its part in a slab, given the projections of its ends onto the slab's
// direction. False, with the segment unchanged, when it misses the slab.
bool ClipToSlab(UVSegment& segment, double startValue, double endValue, const MX_INTERVAL_t& slab);

struct Kdop2D {
  static constexpr std::size_t kDirectionCount = 8;

  // False, with bounds unwritten, for no points.
  static bool FromPoints(std::span<const MX_UV_t> points, Kdop2D& bounds);

  bool Contains(const MX_UV_t& point) const;

  // Whether the segment meets the polygon; midpoint is then that of its part inside.
  bool ClipSegment(const UVSegment& segment, MX_UV_t* midpoint = nullptr) const;

  // Whether this polygon, moved by (du, dv), overlaps the other or lies inside it.
  bool OverlapsTranslated(const Kdop2D& other, double du, double dv) const;
  bool InsideTranslated(const Kdop2D& other, double du, double dv) const;
  // The same as early releases measured the move: on the three directions past 90 degrees with the
  // magnitude of their cosines, so that a move along u counts there as if it went the other way.
  bool OverlapsShiftedAbsCos(const Kdop2D& other, double du, double dv) const;
  bool ContainsShiftedAbsCos(const Kdop2D& other, double du, double dv) const;

  std::array<MX_INTERVAL_t, kDirectionCount> slabs{};  // anticlockwise from the u direction
};

}  // namespace mendrix
