// The kernel's rebuilding of bad edges. Short edges in the way give MX_ERROR_bad_tolerance or
// MX_ERROR_tolerance_too_large. All but RepairOne are protected calls: a serious kernel failure is
// rolled back and becomes a code.
#pragma once

#include <vector>

#include <vormel/tracking.h>
#include <vormel/types.h>

namespace mendrix::ToMXApi::Edge {

struct RepairSettings {
  bool thorough = false;  // the edge's geometry is known to be bad
  bool haveTolerance = true;
  double tolerance = 0.0;
};

int Repair(const std::vector<int>& edges, const RepairSettings& settings);
int RepairOne(MX_EDGE_t edge, const RepairSettings& settings);
// From release 33.0 an edge without any curve gives 96. The caller frees the tracking.
int RepairProtected(MX_EDGE_t edge, const RepairSettings& settings, MX_TOPOL_track_r_t& tracking);
// RepairProtected with the tracking dropped.
int RepairTracked(MX_EDGE_t edge, const RepairSettings& settings);

}  // namespace mendrix::ToMXApi::Edge
