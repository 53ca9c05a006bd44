// Finds the segments of two polylines that may come close, by halving them inside oriented boxes.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/bounds/non_aligned_box.h"

namespace mendrix {

// The numbers that a piece's first and last segments have in the polyline it was cut from.
struct SegmentRange {
  int first = 0;
  int last = 0;
};

struct PolylinePiece {
  std::vector<MX_VECTOR_t> points;
  SegmentRange range;
};

// Lists, at matching positions, the pairs of segments whose boxes overlap within tolerance; the
// exact test is the caller's. False when a box cannot be fitted, as for fewer than two points.
bool CompareBoxedPointSets(const std::vector<MX_VECTOR_t>& a, const std::vector<MX_VECTOR_t>& b,
                           double tolerance, bool& mayClash, std::vector<int>* segmentsA = nullptr,
                           std::vector<int>* segmentsB = nullptr);

// The same for two pieces with their boxes, appending.
bool CollectClashingSegmentPairs(const PolylinePiece& a, const VHL_NonAlignedBox& boxA,
                                 const PolylinePiece& b, const VHL_NonAlignedBox& boxB,
                                 double tolerance, std::vector<int>& segmentsA,
                                 std::vector<int>& segmentsB);

}  // namespace mendrix
