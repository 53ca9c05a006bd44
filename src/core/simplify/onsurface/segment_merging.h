// Joining neighbouring segments of a chain that lie on one line or one circle, and making new arcs
// on a plane touch their neighbours.
#pragma once

#include <vector>

#include "core/simplify/onsurface/curve_su_simplificator.h"

namespace mendrix {

// The longest segments absorb their neighbours while the joined points still fit. False only when
// a fit of the simplificator failed.
bool MergeCurveSegments(const EdgeChainOnSurface& chain, CurveSegmentState& state);
// `used` marks the segments without a fit; `order` holds the others, the longest first.
bool OrderSegmentsForMerge(const EdgeChainOnSurface& chain, CurveSegmentState& state,
                           std::vector<bool>& used, std::vector<int>& order);
bool GrowSegment(const EdgeChainOnSurface& chain, int seed, std::vector<bool>& used,
                 CurveSegmentState& state);
bool MergeLines(const EdgeChainOnSurface& chain, int seed, int candidate, bool candidateBefore,
                CurveSegmentState& state, bool& merged);
bool MergeArcs(const EdgeChainOnSurface& chain, int seed, int candidate, bool candidateBefore,
               CurveSegmentState& state, bool& merged);

// Moves each new arc, shortest first and radius kept, to touch the segments on either side.
bool PlaneSegmentsSpecialCase(const EdgeChainOnSurface& chain, CurveSegmentState& state);

// Each gives a new centre within the tolerance of the old one, or false.
bool ArcTangentToTwoLines(const MX_VECTOR_t& centre, double radius, const SegmentLine& first,
                          const SegmentLine& second, double tolerance, MX_VECTOR_t& newCentre);
bool ArcTangentToLineAndArc(MX_SURF_t plane, const MX_VECTOR_t& centre, double radius,
                            const SegmentLine& line, const SegmentArc& arc, double tolerance,
                            MX_VECTOR_t& newCentre);
bool ArcTangentToTwoArcs(MX_SURF_t plane, const MX_VECTOR_t& centre, double radius,
                         const SegmentArc& first, const SegmentArc& second, double tolerance,
                         MX_VECTOR_t& newCentre);

}  // namespace mendrix
