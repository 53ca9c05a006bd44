#include "core/smallent/operations/remove_small_entity.h"

#include <algorithm>

#include "api/export_frame.h"
#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/smallent/operations/output_blocks.h"
#include "core/smallent/operations/small_entity_options.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

using Options = MND_BODY_remove_small_entity_o_t;

// Below this release the results know only removed and kept, and every array is requested.
bool ReportsUnrecognised(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// From this release a gash that was not removed, and so has no topologies, counts as kept.
bool KeepsUnremovedGash(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

bool AnyExists(const std::vector<int>& tags) { return std::ranges::any_of(tags, IsEntity); }

std::vector<MND_small_entity_status_t> StatusTokens(
    const std::vector<SmallEntityStatus>& statuses) {
  std::vector<MND_small_entity_status_t> tokens;
  std::ranges::transform(statuses, std::back_inserter(tokens), StatusToken);
  return tokens;
}

MND_small_entity_status_t StatusAt(const std::vector<MND_small_entity_status_t>& statuses,
                                   std::size_t index) {
  return index < statuses.size() ? statuses[index] : MND_small_entity_status_kept;
}

// One entry: its kind, topologies, size and status.
struct Entry {
  MND_small_entity_type_t type;
  const std::vector<int>* topols;
  double size;
  MND_small_entity_status_t status;
  bool arrayIfEmpty;
};

// The status of a face by the current rules, and by those of the early releases.
MND_small_entity_status_t FaceStatus(MND_small_entity_status_t mapped, MX_FACE_t face,
                                     bool current) {
  const bool exists = IsEntity(face);
  if (current) return exists ? mapped : MND_small_entity_status_removed;
  if (mapped == MND_small_entity_status_removed || !exists) return MND_small_entity_status_removed;
  return MND_small_entity_status_kept;
}

// The same for a spike or chain of the early releases.
MND_small_entity_status_t EdgesStatusLegacy(MND_small_entity_status_t mapped,
                                            const std::vector<int>& edges) {
  if (mapped == MND_small_entity_status_removed || !AnyExists(edges))
    return MND_small_entity_status_removed;
  return MND_small_entity_status_kept;
}

std::vector<Entry> Entries(const SmallEntityResults& found, int version,
                           std::vector<std::vector<int>>& faceLists,
                           std::vector<std::vector<int>>& gashLists) {
  const bool current = ReportsUnrecognised(version);
  std::vector<Entry> entries;
  faceLists.clear();
  gashLists.clear();
  faceLists.reserve(found.sliverFaces.size() + found.smallFaces.size());
  gashLists.reserve(found.gashRegions.size());
  for (std::size_t i = 0; i < found.sliverFaces.size(); ++i) {
    const MX_FACE_t face = found.sliverFaces[i];
    faceLists.push_back({face});
    const double width = i < found.sliverWidths.size() ? found.sliverWidths[i] : 0.0;
    entries.push_back({MND_small_entity_type_sliver_face, &faceLists.back(), width,
                       FaceStatus(StatusAt(found.sliverStatuses, i), face, current), true});
  }
  for (std::size_t i = 0; i < found.smallFaces.size(); ++i) {
    const MX_FACE_t face = found.smallFaces[i];
    faceLists.push_back({face});
    entries.push_back({MND_small_entity_type_small_face, &faceLists.back(), 0.0,
                       FaceStatus(StatusAt(found.smallFaceStatuses, i), face, current), true});
  }
  for (std::size_t i = 0; i < found.gashRegions.size(); ++i) {
    std::vector<int>& left = gashLists.emplace_back();
    found.gashRegions[i].GetRemovalResult(left);
    MND_small_entity_status_t status = MND_small_entity_status_removed;
    if (current && (AnyExists(left) || (left.empty() && KeepsUnremovedGash(version))))
      status = StatusAt(found.gashStatuses, i);
    entries.push_back(
        {MND_small_entity_type_gash, &left, found.gashRegions[i].GetWidth(), status, false});
  }
  for (std::size_t i = 0; i < found.spikeEdges.size(); ++i) {
    const std::vector<int>& edges = found.spikeEdges[i];
    const MND_small_entity_status_t mapped = StatusAt(found.spikeStatuses, i);
    MND_small_entity_status_t status = EdgesStatusLegacy(mapped, edges);
    if (current)
      status = !edges.empty() && AnyExists(edges) ? mapped : MND_small_entity_status_removed;
    const double width = i < found.spikeWidths.size() ? found.spikeWidths[i] : 0.0;
    entries.push_back({MND_small_entity_type_spike, &edges, width, status, true});
  }
  for (std::size_t i = 0; i < found.chainEdges.size(); ++i) {
    const std::vector<int>& edges = found.chainEdges[i];
    const MND_small_entity_status_t mapped = StatusAt(found.chainStatuses, i);
    MND_small_entity_status_t status = EdgesStatusLegacy(mapped, edges);
    if (current) {
      const bool settled = mapped == MND_small_entity_status_removed ||
                           mapped == MND_small_entity_status_not_recognised;
      status = settled ? mapped
                       : (AnyExists(edges) ? MND_small_entity_status_kept
                                           : MND_small_entity_status_removed);
    }
    const double length = i < found.chainLengths.size() ? found.chainLengths[i] : 0.0;
    entries.push_back({MND_small_entity_type_edge_chain, &edges, length, status, true});
  }
  return entries;
}

}  // namespace

MND_small_entity_status_t StatusToken(SmallEntityStatus status) {
  switch (status) {
    case SmallEntityStatus::kRemoved: return MND_small_entity_status_removed;
    case SmallEntityStatus::kNotFound: return MND_small_entity_status_not_recognised;
    default: return MND_small_entity_status_kept;
  }
}

int MakeRemoveResults(const SmallEntityResults& found, int version,
                      MND_BODY_remove_small_entity_r_t& results) {
  std::vector<std::vector<int>> faceLists, gashLists;
  const std::vector<Entry> entries = Entries(found, version, faceLists, gashLists);
  const std::size_t count = entries.size();
  if (count == 0 && ReportsUnrecognised(version)) return MX_ERROR_none;
  OutputBlocks blocks;
  MND_BODY_remove_small_entity_r_t made{};
  for (const int code :
       {blocks.Allocate(count, made.entity_type), blocks.Allocate(count, made.small_entity_topols),
        blocks.Allocate(count, made.size), blocks.Allocate(count, made.status)}) {
    if (code != MX_ERROR_none) return code;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Entry& entry = entries[i];
    MND_small_entity_topols_r_t& topols = made.small_entity_topols[i];
    topols = {};
    if (!entry.topols->empty() || entry.arrayIfEmpty) {
      if (const int code = blocks.Allocate(entry.topols->size(), topols.topols)) return code;
      std::ranges::copy(*entry.topols, topols.topols);
      topols.n_topols = static_cast<int>(entry.topols->size());
    }
    made.entity_type[i] = entry.type;
    made.size[i] = entry.size;
    made.status[i] = entry.status;
  }
  blocks.Handover();
  made.n_small_entities = static_cast<int>(count);
  results = made;
  return MX_ERROR_none;
}

VHL_BodyRemoveSmallEntity::VHL_BodyRemoveSmallEntity(Caller caller)
    : VHL_SmallEntityOperation(caller) {}

int VHL_BodyRemoveSmallEntity::CheckOptions(MX_BODY_t body, const Options* options) {
  if (!CopyRemoveSmallEntityOptions(options, options_)) return MND_ERROR_bad_value;
  RaiseGashWidthBound(options_.gash_width_bound);
  LogOptions(body);
  if (const int code = RemoveSmallEntityRefusal(options_)) return code;
  RequireBody(body, BodyTypes::kSolidOrSheet);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

int VHL_BodyRemoveSmallEntity::Run() {
  SmallEntityRemover remover(body_, &options_, version_);
  if (const int code = remover.RemoveAll()) return code;
  std::vector<SmallEntityStatus> states;
  remover.GetSliverFaceResults(found_.sliverFaces, found_.sliverWidths, states);
  found_.sliverStatuses = StatusTokens(states);
  states.clear();
  remover.GetSmallFaceResults(found_.smallFaces, found_.smallFaceSizes, states);
  found_.smallFaceStatuses = StatusTokens(states);
  states.clear();
  remover.GetSpikeResults(found_.spikeEdges, found_.spikeWidths, states);
  found_.spikeStatuses = StatusTokens(states);
  states.clear();
  remover.GetGashResults(found_.gashRegions, states);
  found_.gashStatuses = StatusTokens(states);
  states.clear();
  remover.GetEdgeChainResults(found_.chainEdges, found_.chainLengths, states);
  found_.chainStatuses = StatusTokens(states);
  return MND_ERROR_no_errors;
}

int VHL_BodyRemoveSmallEntity::Output(MX_TOPOL_track_r_t& tracking,
                                      MND_BODY_remove_small_entity_r_t& results) const {
  tracking = {};
  results = {};
  const int code = MakeRemoveResults(found_, version_, results);
  LogResults(results, tracking);
  return code;
}

void VHL_BodyRemoveSmallEntity::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyRemoveSmallEntity::LogResults(const MND_BODY_remove_small_entity_r_t& results,
                                           const MX_TOPOL_track_r_t& tracking) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddStructure(results, "results");
    arguments.AddStructure(tracking, "tracking");
  });
}

SmallEntityRemover& MakeSmallEntityRemover(std::optional<SmallEntityRemover>& storage,
                                           MX_BODY_t body, const Options* options,
                                           double collapseLength, int version) {
  return storage.emplace(body, options, collapseLength, version);
}

void DestroySmallEntityRemover(std::optional<SmallEntityRemover>& storage) { storage.reset(); }

bool RunSmallEntityRemoval(SmallEntityRemover& remover) {
  if (remover.AnyRemovalRequested()) remover.RemoveAll();
  return false;
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_remove_small_entity(MX_BODY_t body,
                                         const MND_BODY_remove_small_entity_o_t* options,
                                         MX_TOPOL_track_r_t* tracking,
                                         MND_BODY_remove_small_entity_r_t* results) {
  return mendrix::RunOperation<mendrix::VHL_BodyRemoveSmallEntity>(
      __func__, {options, tracking, results},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) { return operation.Output(*tracking, *results); });
}

MND_ERROR_t MND_BODY_remove_small_entity_r_f(MND_BODY_remove_small_entity_r_t* results) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({results});
    if (results->n_small_entities < 1) return MND_ERROR_no_errors;
    using mendrix::ToMXApi::Common::FreeMemory;
    bool failed = false;
    const auto release = [&](auto*& array) {
      failed = FreeMemory(array) != MX_ERROR_none || failed;
      array = nullptr;
    };
    release(results->entity_type);
    for (int i = 0; results->small_entity_topols != nullptr && i < results->n_small_entities; ++i) {
      release(results->small_entity_topols[i].topols);
    }
    results->n_small_entities = 0;
    release(results->small_entity_topols);
    release(results->size);
    release(results->status);
    return failed ? 1 : MND_ERROR_no_errors;
  });
}
