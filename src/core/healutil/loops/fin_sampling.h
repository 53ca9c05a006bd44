// Points along a fin.
#pragma once

#include <memory>
#include <vector>

#include <vormel/types.h>

#include "core/fit/sampling/chordal_segments.h"

namespace mendrix {

// A chordal polyline in the fin's direction. With `trimAtVertices` it ends at the spheres of the
// vertices, unless they overlap. A budget of 0 sets no limit on the segments.
bool SampleFinCurve(MX_FIN_t fin, const ChordLimits& limits, std::vector<MX_VECTOR_t>& points,
                    bool trimAtVertices, int budget = 0);

// While one lives, SampleFinCurve on its thread keeps the chords that it finds along a B-curve in
// the parameters of an analytic surface or a B-surface, by the whole forms of the two with the
// interval, limits and budget, and takes them from there when it meets the same again: a tolerant
// fin between two edges is sampled for each of them. The forms hold all that the chords depend
// on, so neither a changed model nor a tag given to another curve can make a kept answer wrong;
// the fin's ends are trimmed afresh each time.
class ScopedFinCurveSamples {
 public:
  // The thread's samples while this lives; those of an outer one come back after it.
  struct Kept;

  ScopedFinCurveSamples();
  ~ScopedFinCurveSamples();

 private:
  std::unique_ptr<Kept> kept_;  // also makes the scope one of a kind
  Kept* outer_ = nullptr;
};

// The steps + 1 points at even steps of the fin's interval, in its direction, trimmed likewise.
bool SampleFinPoints(MX_FIN_t fin, int steps, std::vector<MX_VECTOR_t>& points,
                     bool trimAtVertices);

// Each fin's SampleFinPoints, trimmed, one after the other. No fins give no points.
bool SampleLoopFinsEvenly(const std::vector<int>& fins, int steps,
                          std::vector<MX_VECTOR_t>& points);

}  // namespace mendrix
