// The wrapper of an edge: its check, its length, and the split at a self-intersection of its curve.
#pragma once

#include <vormel/tracking.h>

#include "core/kw/entity.h"

namespace mendrix {

class KW_Edge : public KW_Topol {
 public:
  // The tolerance is that of the curve pieces that a split makes.
  explicit KW_Edge(MX_EDGE_t edge, double tolerance = kDefaultTolerance);

  // Appends.
  void Check(std::vector<FaultRecord>& faults) override;

  // The length, measured once and kept. A curve that cannot be measured for want of a length
  // (1057, 5028) has length 0; false after another failure, which leaves nothing kept.
  bool Length(double& length);

  // Checks the curve: the fault count, or -1 when the check fails. Moves `point` to the first
  // fault's when that is a self-intersection.
  static int FindSelfIntersectionPoint(MX_CURVE_t curve, MX_VECTOR_t& point);

  // Splits the edge at the place where its curve crosses itself, giving each half a clean piece of
  // the curve, and describes the change in `tracking` (the caller frees it with
  // MX_TOPOL_track_r_f). 0 also when the curve does not cross itself or the split was given up,
  // which leaves the edge as it was; the kernel's code when the imprint fails.
  int SplitAtSelfIntersection(MX_TOPOL_track_r_t& tracking);

  static constexpr double kDefaultTolerance = 1e-5;

 private:
  double length_ = -1.0;  // negative until measured
  double tolerance_;
};

// Whether the kernel gives this code for a curve that has no length to measure.
bool IsUnmeasurableLength(int code);

}  // namespace mendrix
