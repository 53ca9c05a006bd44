/*
 * Adds an edge's faults to the caller's list and measures its length along the curve and interval
 * that the kernel gives for it, answering later calls from the stored value.
 */
#include "core/kw/edge.h"

#include <vormel/errors.h>

#include "kernel/curve/queries.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/geometry.h"

namespace mendrix {

using namespace ToMXApi;

bool IsUnmeasurableLength(int code) {
  return code == MX_ERROR_interval_too_short || code == MX_ERROR_bad_interval;
}

KW_Edge::KW_Edge(MX_EDGE_t edge, double tolerance) : KW_Topol(edge), tolerance_(tolerance) {}

void KW_Edge::Check(std::vector<FaultRecord>& faults) {
  std::vector<FaultRecord> found;
  Edge::CheckFaultsByVersion(WorkingTag(), found);
  faults.insert(faults.end(), found.begin(), found.end());
}

bool KW_Edge::Length(double& length) {
  // A stored 0 counts as measured, so an edge without measurable length is not tried again.
  if (length_ >= 0.0) {
    length = length_;
    return true;
  }
  length = 0.0;
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  if (Edge::AskGeometry(WorkingTag(), curve, interval) != MX_ERROR_none) return false;
  double measured = 0.0;
  const int code = Curve::FindLength(curve, interval, measured);
  if (code != MX_ERROR_none && !IsUnmeasurableLength(code)) return false;
  // Reached with a good measurement or an unmeasurable length, never with another failure.
  length_ = code == MX_ERROR_none ? measured : 0.0;
  length = length_;
  return true;
}

}  // namespace mendrix
