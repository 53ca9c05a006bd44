// Polylines whose chords stay within a tolerance of a curve, or of a chain of curves. After a
// failure the outputs hold nothing of use.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

#include "core/fit/sampling/chordal_segments.h"

namespace mendrix {

struct ChordalOptions {
  bool thin = false;    // ignored when parameters are asked for
  int maxSegments = 0;  // 0 for no budget
  int minSegments = 4;  // read only with a budget
};

// Replaces the points and deviations, and appends to the parameters. A budget is spent where the
// curve deviates most, and may leave chords out of tolerance. From release 37.1 it takes two points
// to succeed.
bool SampleCurveChordal(MX_CURVE_t curve, const MX_INTERVAL_t& interval, const ChordLimits& limits,
                        const ChordalOutput& output, const ChordalOptions& options = {});

// The same without a budget.
bool SampleCurveChordalPart(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                            const ChordLimits& limits, const ChordalOutput& output,
                            bool thin = false);

// Drops points for as long as the joined chords stay under the tolerance.
void ThinChordalPolyline(std::vector<MX_VECTOR_t>& points, std::vector<double>& deviations,
                         double tolerance);

struct ChainedCurve {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool forward = true;  // whether it runs with the chain
};

// One polyline along the chain, under one budget (0 for none). Empty intervals are passed over.
// With `equalise`, chords much longer than the typical one are halved.
bool SampleCurvesChordalForCompare(std::span<const ChainedCurve> chain, const ChordLimits& limits,
                                   std::vector<MX_VECTOR_t>& points, int behaviour, int budget = 0,
                                   bool equalise = false);

}  // namespace mendrix
