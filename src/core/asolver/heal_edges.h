// MND_BODY_heal_edges: the bad edges between analytic faces are marked, the relations between
// neighbouring analytic surfaces made exact by moving surfaces rigidly, and the bad edges rebuilt
// from the exact geometry.
#pragma once

#include <optional>

#include <mendrix/heal.h>
#include <vormel/attach.h>
#include <vormel/tracking.h>

#include "api/operation.h"
#include "core/asolver/edges/edge_record.h"
#include "kernel/kernel_result.h"

namespace mendrix {

class VHL_BodyHealEdges final : public VHL_API {
 public:
  // A failed call leaves the model as it was.
  explicit VHL_BodyHealEdges(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}
  // Gives the body back its nominal-curve state, and forgets the faces checked on this thread.
  ~VHL_BodyHealEdges();

  // Copies, journals and checks the options and the body; a refusal changes nothing. While the
  // work runs, and until the operation ends, the body keeps nominal curves on.
  int CheckOptions(MX_BODY_t body, const MND_BODY_heal_edges_o_t* options,
                   MND_BODY_heal_edges_r_t* results);
  // Hands the healed edges and the repair's tracking to the caller. When the edges cannot be
  // copied, the caller gets neither, and the code of the allocation.
  int FillResults(MND_BODY_heal_edges_r_t& results, MX_TOPOL_track_r_t& tracking);

  MX_ENTITY_t GetTargetEntity() const override { return body_; }
  MX_PMARK_t GetSharedPmark() const override { return options_ ? options_->shared_pmark : 0; }

 private:
  int Run() override;
  bool CopyOptions(const MND_BODY_heal_edges_o_t* options);
  // The code with which the body is refused, or 0.
  static int BodyRefusal(MX_BODY_t body);

  MX_BODY_t body_ = MX_ENTITY_null;
  std::optional<MND_BODY_heal_edges_o_t> options_;
  MarkedEdges marked_;
  ScopedTracking tracking_;
  std::optional<MX_NOMINAL_state_t> savedNominalState_;
  int version_ = 0;
};

}  // namespace mendrix
