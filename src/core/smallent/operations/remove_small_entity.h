// The removal of the small entities of a body, and the calls through which other repairs run the
// small-entity remover without an operation of its own.
#pragma once

#include <optional>
#include <vector>

#include <mendrix/small_entities.h>

#include "core/narrow/region/narrow_region.h"
#include "core/smallent/operations/small_entity_operation.h"
#include "core/smallent/remover/small_entity_remover.h"

namespace mendrix {

// What the stages report, kind by kind, with the statuses as tokens.
struct SmallEntityResults {
  std::vector<int> sliverFaces;
  std::vector<double> sliverWidths;
  std::vector<MND_small_entity_status_t> sliverStatuses;
  std::vector<int> smallFaces;
  std::vector<double> smallFaceSizes;
  std::vector<MND_small_entity_status_t> smallFaceStatuses;
  std::vector<std::vector<int>> spikeEdges;
  std::vector<double> spikeWidths;
  std::vector<MND_small_entity_status_t> spikeStatuses;
  std::vector<MND_small_entity_status_t> gashStatuses;
  std::vector<NarrowRegion> gashRegions;
  std::vector<std::vector<int>> chainEdges;
  std::vector<double> chainLengths;
  std::vector<MND_small_entity_status_t> chainStatuses;
};

MND_small_entity_status_t StatusToken(SmallEntityStatus status);

// The entries of the results, in the order slivers, small faces, gashes, spikes, chains, each with
// the status that what still exists of it gives; `version` chooses the rules. `results` must be
// empty. On a failed allocation it stays empty, all that was taken is given back, and the code is
// the allocation's.
int MakeRemoveResults(const SmallEntityResults& found, int version,
                      MND_BODY_remove_small_entity_r_t& results);

class VHL_BodyRemoveSmallEntity final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_BodyRemoveSmallEntity(Caller caller);

  int CheckOptions(MX_BODY_t body, const MND_BODY_remove_small_entity_o_t* options);
  // Empties both structures, then fills the results.
  int Output(MX_TOPOL_track_r_t& tracking, MND_BODY_remove_small_entity_r_t& results) const;

 private:
  int Run() override;
  void LogOptions(MX_BODY_t body) const;
  void LogResults(const MND_BODY_remove_small_entity_r_t& results,
                  const MX_TOPOL_track_r_t& tracking) const;

  MND_BODY_remove_small_entity_o_t options_ = MND_BODY_remove_small_entity_o_defaults;
  SmallEntityResults found_;
};

// A remover in the caller's storage, over options that the caller keeps alive while it lives.
SmallEntityRemover& MakeSmallEntityRemover(std::optional<SmallEntityRemover>& storage,
                                           MX_BODY_t body,
                                           const MND_BODY_remove_small_entity_o_t* options,
                                           double collapseLength, int version);
void DestroySmallEntityRemover(std::optional<SmallEntityRemover>& storage);
// Removes what the options ask for, if they ask for anything. Always false.
bool RunSmallEntityRemoval(SmallEntityRemover& remover);

}  // namespace mendrix
