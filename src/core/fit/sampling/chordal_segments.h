// The pieces of a chordal polyline along one curve or a chain of curves, refined worst first.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/sort/heap.h"
#include "kernel/values/thresholds.h"

namespace mendrix {

struct ChordLimits {
  double tolerance = 0.0;        // how far the curve may stray from a chord
  double maxChord = kModelSize;  // does not bind a straight piece
};

struct CurveSample {
  double param = 0.0;
  MX_VECTOR_t position{};
  MX_VECTOR_t derivative{};
};

bool EvalCurveSample(MX_CURVE_t curve, double param, CurveSample& sample);

// Where a polyline is written: a parameter for each point and a deviation for each chord.
struct ChordalOutput {
  void AddPoint(const CurveSample& sample) const;
  void AddDeviation(double deviation) const;

  std::vector<MX_VECTOR_t>& points;
  std::vector<double>* deviations = nullptr;
  std::vector<double>* params = nullptr;
};

struct ChordalSegment {
  // Its place on its curve, by increasing parameter.
  enum class Mark { kFirst, kInner, kLast };

  // Increases along the chain.
  double PositionKey() const { return (forward ? start.param : -start.param) + offset; }

  Mark mark = Mark::kInner;
  MX_CURVE_t curve = MX_ENTITY_null;
  double offset = 0.0;  // of its curve along the chain
  CurveSample start{};
  CurveSample end{};
  bool forward = true;  // whether its curve runs with the chain
  double deviation = 0.0;
  bool degenerate = false;  // its ends coincide
};

// Appends `count` even segments that take their curve, offset and direction from `pattern`.
bool AppendEvenSegments(ChordalSegment pattern, const MX_INTERVAL_t& interval, int count,
                        std::vector<ChordalSegment>& segments);

// Judges the segment by the cubic that matches its ends, and sets its deviation and degenerate
// flag. False for a degenerate one before release 28.
bool TestChordalSegment(const ChordLimits& limits, ChordalSegment& segment, bool& mustSplit);

// Leaves the first half in `segment` and writes the other to `second`. False if it is too short.
bool SplitChordalSegment(ChordalSegment& segment, ChordalSegment& second);

// Halves the worst segment until all pass or there are `budget` of them (0 for no limit), and files
// the index of each in `positions` under its position key.
bool RefineChordalSegments(const ChordLimits& limits, int budget, MinHeap& positions,
                           std::vector<ChordalSegment>& segments);

// Halves chords that are three times the typical one, up to the budget or ten times the count.
bool EqualiseChordalSegments(MinHeap& positions, int budget, std::vector<ChordalSegment>& segments);

// Empties `positions` and appends the polyline. A joint appears once and, from release 33.1.1, a
// closed chain does not repeat its first point. From release 30 a chain that is all one point gives
// its two ends.
bool EmitChordalSegments(MinHeap& positions, const std::vector<ChordalSegment>& segments,
                         const ChordalOutput& output);

}  // namespace mendrix
