// The work on one face's loops in its surface's parameter space: closing their gaps to a level of
// strictness, or moving fin curves into the surface's base period.
#pragma once

#include <array>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class LoopConstraintRecord {
 public:
  LoopConstraintRecord(int version, MX_FACE_t face, int level, int confine, double gapLimit);

  // Non-zero when a loop or fin could not be treated.
  int Apply();
  int CloseGaps();
  int ConfineFinCurves();

  // `shifted` is 0 when nothing needs to move, else the moved SP-curve. False on failure.
  static bool ShiftSPCurveIntoBox(MX_CURVE_t spcurve, const MX_INTERVAL_t& interval, bool clip,
                                  const std::array<MX_VECTOR_t, 2>& ends,
                                  const std::array<double, 2>& precisions, double uPeriod,
                                  double vPeriod, double uStart, double vStart,
                                  MX_CURVE_t& shifted);

  int version;
  MX_FACE_t face;
  int level;  // 0 to 4
  int confine;
  double gapLimit;
  std::vector<int> failedLoops;
};

// Points of the SP-curve's parameter-space curve at even steps of the interval, without those
// inside the end vertices' precisions when `clip`.
bool SampleSPCurveInParameterSpace(MX_CURVE_t spcurve, const MX_INTERVAL_t& interval,
                                   MX_BCURVE_t bcurve, bool clip,
                                   const std::array<MX_VECTOR_t, 2>& ends,
                                   const std::array<double, 2>& precisions,
                                   std::vector<MX_VECTOR_t>& points);

}  // namespace mendrix
