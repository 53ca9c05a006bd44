// New curves and surfaces without the degeneracies and self-intersections of given ones.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geometry/function_fit.h"

namespace standin {

// The curves are B-curves, or SP-curves on the surface of a given SP-curve. They come in order and
// end to end.

// One curve if it can be smoothed within the tolerance, else one for each stretch between the
// degeneracies. None if the curve is a point; nothing if no curves without faults can be made.
std::optional<std::vector<CurvePtr>> WithoutDegeneracies(const Curve& curve, double tolerance);

// The exact stretches that are left when loops, given by the parameters at which they start and
// end, are cut out. A loop that starts inside an earlier one is opened by the removal of that.
std::vector<CurvePtr> WithoutLoops(const Curve& curve, std::span<const Interval> loops);

// One smooth curve in place of those stretches; null unless it stays within the tolerance of the
// whole curve, loops and all.
CurvePtr WithLoopsSmoothedAway(const Curve& curve, std::span<const Interval> loops,
                               double tolerance);

// A B-surface without faults: sides that are nearly poles become poles, and strips along the sides
// that are collapsed, folded or crossed are cut off. The error is how far the given surface is from
// the result, which is null if that is not enough.
SurfaceFit WithoutSideDefects(const Surface& surface, double tolerance);

// A B-surface whose vertices that coincide with a neighbour in the boxes of the degeneracies are
// moved a little way towards their other neighbour, so that the surface has a normal there again.
// Null when no vertex could be moved; other faults may remain. The error is the distance moved.
SurfaceFit WithVerticesParted(const Surface& surface, std::span<const UvBox> degeneracies,
                              double tolerance);

// One surface in which the box round the defects is spanned afresh from the surface along the
// box's sides, and the rest stays. Null unless it is free of faults and stays within the tolerance
// of the whole surface, defects and all; only a small defect can be smoothed away.
SurfaceFit WithDefectsSmoothedAway(const Surface& surface, std::span<const UvBox> defects,
                                   double tolerance);

// The exact pieces of a B-surface that are left when the box round the defects is cut out of it:
// the strips beside the box in u over the whole of v, and those beside it in v between them. Null
// when a piece still has a fault, or nothing is left.
std::optional<std::vector<BSurfacePtr>> WithDefectsCutOut(const Surface& surface,
                                                          std::span<const UvBox> defects,
                                                          double tolerance);

}  // namespace standin
