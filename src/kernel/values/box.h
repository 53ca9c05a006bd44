// Operations on the kernel's axis-aligned box. The same record also carries a segment, from its
// "min" corner to its "max" corner, so nothing here tests that min <= max.
#pragma once

#include <algorithm>

#include <vormel/types.h>

#include "kernel/values/vector.h"

namespace mendrix {

// The record with these two corners as they stand: a box, or the segment from start to end.
constexpr MX_BOX_t BoxFromCorners(const MX_VECTOR_t& start, const MX_VECTOR_t& end) {
  return {start.x, start.y, start.z, end.x, end.y, end.z};
}
constexpr MX_VECTOR_t MinCorner(const MX_BOX_t& box) { return {box.xmin, box.ymin, box.zmin}; }
constexpr MX_VECTOR_t MaxCorner(const MX_BOX_t& box) { return {box.xmax, box.ymax, box.zmax}; }

// Every side moved outwards by distance.
constexpr MX_BOX_t GrownBox(const MX_BOX_t& box, double distance) {
  const MX_VECTOR_t margin{distance, distance, distance};
  return BoxFromCorners(MinCorner(box) - margin, MaxCorner(box) + margin);
}
constexpr void GrowBox(MX_BOX_t& box, double distance) { box = GrownBox(box, distance); }

// Grows box until it contains other.
constexpr void UniteBoxes(MX_BOX_t& box, const MX_BOX_t& other) {
  box = {std::min(box.xmin, other.xmin), std::min(box.ymin, other.ymin),
         std::min(box.zmin, other.zmin), std::max(box.xmax, other.xmax),
         std::max(box.ymax, other.ymax), std::max(box.zmax, other.zmax)};
}
constexpr void ExtendBoxByPoint(MX_BOX_t& box, const MX_VECTOR_t& point) {
  UniteBoxes(box, BoxFromCorners(point, point));
}

// The centre of a box or the midpoint of a segment.
constexpr MX_VECTOR_t BoxCentre(const MX_BOX_t& box) {
  return Midpoint(MinCorner(box), MaxCorner(box));
}

// The length of a segment or the diagonal of a box.
inline double SegmentLength(const MX_BOX_t& box) {
  return Distance(MaxCorner(box), MinCorner(box));
}

}  // namespace mendrix
