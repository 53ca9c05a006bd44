// The repair of one edge by rounds of the kernel's edge check, each fault going to its own fix.
#pragma once

#include <vector>

#include <mendrix/clean.h>
#include <vormel/tracking.h>

#include "kernel/fault_record.h"

namespace mendrix {

class TrackedEntitySets;

// Built for one edge, used once. The options, the tracking results and the sets stay the
// caller's; the caller frees each tracking result that the repairs add.
class RemoveEdgeErrors {
 public:
  RemoveEdgeErrors(MX_EDGE_t edge, const MND_BODY_clean_o_t* options, int version,
                   std::vector<MX_TOPOL_track_r_t>* trackResults, TrackedEntitySets* trackedSets);

  // One run of the kernel's edge repair, with fallbacks; true when the edge counts as repaired.
  bool RepairEdge();
  // Up to three rounds of checking and fixing.
  void Run();

  // The faults that the repairs leave to the caller.
  std::vector<FaultRecord> leftFaults;

 private:
  MX_EDGE_t edge_;
  const MND_BODY_clean_o_t* options_;
  int version_;
  std::vector<MX_TOPOL_track_r_t>* trackResults_;
  TrackedEntitySets* trackedSets_;
};

}  // namespace mendrix
