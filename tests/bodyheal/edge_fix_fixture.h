// An edge fault remover on a test model, with the clean options and the sets that it works with.
#pragma once

#include <memory>
#include <vector>

#include <mendrix/clean.h>

#include "core/bodyheal/edge_fault_remover.h"
#include "core/inspect/tracked_entity_sets.h"
#include "support/library/operation_test.h"

namespace mendrix {

class EdgeFixTest : public support::OperationTest {
 protected:
  ~EdgeFixTest() override {
    for (MX_TOPOL_track_r_t& tracking : trackResults_) MX_TOPOL_track_r_f(&tracking);
  }

  // A remover of the edge with the fixture's options, and with `fault` as its current fault.
  RemoveEdgeErrors& Remover(MX_EDGE_t edge, const FaultRecord& fault = {}, int version = 0) {
    sets_ = std::make_unique<TrackedEntitySets>(version);
    remover_ =
        std::make_unique<RemoveEdgeErrors>(edge, &options_, version, &trackResults_, sets_.get());
    remover_->SetCheckOptions();
    remover_->SetCurrentFault(fault);
    return *remover_;
  }

  TrackedEntitySets& Sets() { return *sets_; }

  MND_BODY_clean_o_t options_ = MND_BODY_clean_o_defaults;

 private:
  std::vector<MX_TOPOL_track_r_t> trackResults_;
  std::unique_ptr<TrackedEntitySets> sets_;
  std::unique_ptr<RemoveEdgeErrors> remover_;
};

}  // namespace mendrix
