// The search for points on the intersection of two surfaces, and the tracing of a branch from one.
#pragma once

#include <functional>

#include "geometry/intersect/surface_pair.h"

namespace standin {

// Surfaces that meet at a smaller angle give no heading to trace.
inline constexpr double kLeastTracedSine = 1e-6;

// Calls `visit` with points of both surfaces in or near the region, on every branch there unless
// it is a loop far smaller than the surfaces' own features. False if the search had to give up.
bool ForEachSeed(const SurfacePair& pair, const Box& region,
                 const std::function<void(const PairPoint&)>& visit);

struct TracedBranch {
  std::vector<PairPoint> points;  // along the heading
  bool closed = false;            // the last point repeats the first
};

// Follows the branch both ways until it closes, leaves a surface or the bounds, or meets another.
TracedBranch TraceBranch(const SurfacePair& pair, const PairPoint& seed, const Box& bounds);

}  // namespace standin
