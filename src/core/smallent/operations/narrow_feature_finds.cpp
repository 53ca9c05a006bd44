/*
 * Answers three queries on a body, for gashes, sliver faces and spikes, and returns the finds in
 * arrays allocated for the caller. Each operation works in three steps that share its members: the
 * options are read, journalled and checked, the search leaves its finds in members, and the output
 * step copies these into the arrays and journals them. The output step therefore relies on the
 * search having run. The behaviour version chooses between an older and a newer search for slivers
 * and spikes, while gashes have one route. Gash and spike records own edge arrays, which the two
 * functions at the end release.
 */
#include "core/smallent/operations/narrow_feature_finds.h"

#include <algorithm>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/kw/face.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/smallent/gash/gash_manager.h"
#include "core/smallent/operations/output_blocks.h"
#include "core/smallent/operations/small_entity_options.h"
#include "debug/structure_table.h"
#include "kernel/body/topology.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

using GashOptions = MND_BODY_find_gashes_o_t;
using SliverOptions = MND_BODY_find_sliver_faces_o_t;
using SpikeOptions = MND_BODY_find_spikes_o_t;

// Below this release slivers are found face by face and spikes by the loop scan of early releases.
bool FindsByNarrowFeatureManager(int version) {
  return IsVersionAtLeast(version, Release(16, 1, 0));
}

// The largest width over length of a sliver or spike that the finds report.
constexpr double kNarrowAspectBound = 0.25;

// A copy of `edges` in an array of the holder's; none for an empty list unless `evenIfEmpty`.
int CopyEdges(OutputBlocks& blocks, const std::vector<int>& edges, int& count, MX_EDGE_t*& array,
              bool evenIfEmpty) {
  count = 0;
  array = nullptr;
  if (edges.empty() && !evenIfEmpty) return MX_ERROR_none;
  // The count is set only after the copy, so a failed allocation leaves a count of 0.
  if (const int code = blocks.Allocate(edges.size(), array)) return code;
  std::ranges::copy(edges, array);
  count = static_cast<int>(edges.size());
  return MX_ERROR_none;
}

}  // namespace

// Builds the records in a local array and publishes it only when every edge list has been copied.
// No regions is a success with a null array.
int MakeGashRecords(const std::vector<NarrowRegion>& regions, MND_BODY_gashes_r_t*& records) {
  records = nullptr;
  if (regions.empty()) return MX_ERROR_none;
  OutputBlocks blocks;
  MND_BODY_gashes_r_t* made = nullptr;
  if (const int code = blocks.Allocate(regions.size(), made)) return code;
  // Every record starts from zeros, whatever the block held before.
  std::fill_n(made, regions.size(), MND_BODY_gashes_r_t{});
  for (std::size_t i = 0; i < regions.size(); ++i) {
    // Declared inside the loop, so that each region starts with empty lists. Start edges become
    // the tip, end edges the tail, side A the inward side and side B the outward side.
    std::vector<int> tips, inward, outward, tails;
    regions[i].GetStartEdges(tips);
    regions[i].GetSideAEdges(inward);
    regions[i].GetSideBEdges(outward);
    regions[i].GetEndEdges(tails);
    MND_BODY_gashes_r_t& record = made[i];
    // The braces run all four copies before the loop looks at the first code. The first code that
    // is not a success is the one returned.
    for (const int code :
         {CopyEdges(blocks, tips, record.n_tip_edges, record.tip_edges, false),
          CopyEdges(blocks, inward, record.n_edges_on_inward_side, record.edges_on_inward_side,
                    false),
          CopyEdges(blocks, outward, record.n_edges_on_outward_side, record.edges_on_outward_side,
                    false),
          CopyEdges(blocks, tails, record.n_tail_edges, record.tail_edges, false)}) {
      if (code != MX_ERROR_none) return code;
    }
    record.width = regions[i].GetWidth();
  }
  // Must stay after the last step that can fail: until here the blocks belong to the holder, and
  // `records` is still null.
  blocks.Handover();
  records = made;
  return MX_ERROR_none;
}

// Pairs the two lists by index and, like the gash records, publishes nothing until all the copies
// are made.
int MakeSpikeRecords(const std::vector<std::vector<int>>& edgeLists,
                     const std::vector<double>& widths, MND_BODY_spikes_r_t*& records) {
  records = nullptr;
  if (edgeLists.empty()) return MX_ERROR_none;
  OutputBlocks blocks;
  MND_BODY_spikes_r_t* made = nullptr;
  if (const int code = blocks.Allocate(edgeLists.size(), made)) return code;
  std::fill_n(made, edgeLists.size(), MND_BODY_spikes_r_t{});
  for (std::size_t i = 0; i < edgeLists.size(); ++i) {
    if (const int code = CopyEdges(blocks, edgeLists[i], made[i].n_edges, made[i].edges, true))
      return code;
    // A width missing at the end of the list reads as 0.0: with three edge lists and two widths,
    // the third record gets 0.0.
    made[i].width = i < widths.size() ? widths[i] : 0.0;
  }
  blocks.Handover();
  records = made;
  return MX_ERROR_none;
}

// Gashes.

int VHL_BodyFindGashes::CheckOptions(MX_BODY_t body, const GashOptions* options) {
  if (!ReadOptions(options, options_,
                   {&GashOptions::mnd_version,
                    &GashOptions::gash_width_bound,
                    &GashOptions::gash_aspect_bound,
                    &GashOptions::n_seed_edges,
                    &GashOptions::seed_edges,
                    {&GashOptions::thread_safety_policy, {.from = 2}}})) {
    return MND_ERROR_bad_value;
  }
  // Stands before the journal and the checks, so both see the bound it leaves in `options_` rather
  // than the one the caller passed.
  RaiseGashWidthBound(options_.gash_width_bound);
  LogOptions(body);
  // A count of seed edges without their array asks for none: the whole body is searched.
  if (const int code = OptionValues()
                           .Finite(options_.gash_width_bound)
                           .Finite(options_.gash_aspect_bound)
                           .Count(options_.n_seed_edges)
                           .Refusal()) {
    return code;
  }
  // Wires are accepted here because gashes are sought from edges; the sliver search works on faces
  // and takes only solids and sheets.
  RequireBody(body, BodyTypes::kSolidSheetOrWire);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

int VHL_BodyFindGashes::Run() {
  // Keeps count and pointer in step: a count of 4 with a null array becomes 0, so the manager is
  // not told of edges that it cannot read.
  const int seedCount = options_.seed_edges != nullptr ? options_.n_seed_edges : 0;
  GashManager manager(body_, seedCount, options_.seed_edges, options_.gash_width_bound,
                      options_.gash_aspect_bound, version_);
  // Any outcome but full success is an error here, whereas the sliver and spike searches refuse
  // only kNarrowFailure.
  if (manager.Find() != kNarrowSuccess) {
    AttachErrorToDebugReport(MND_ERROR_find_gashes_failure);
    return MND_ERROR_find_gashes_failure;
  }
  // The manager ends with this method, so the regions have to be in the member for Output to use.
  manager.GetRegions(regions_);
  return MND_ERROR_no_errors;
}

int VHL_BodyFindGashes::Output(int& nGashes, MND_BODY_gashes_r_t*& gashes) const {
  nGashes = 0;
  gashes = nullptr;
  const int code = MakeGashRecords(regions_, gashes);
  // The count is set only when the records were made, so the caller cannot see a count beside a
  // null array.
  if (code == MX_ERROR_none) nGashes = static_cast<int>(regions_.size());
  // Journalled after a failure too, then with no gashes and a null array.
  LogResults(nGashes, gashes);
  return code;
}

void VHL_BodyFindGashes::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyFindGashes::LogResults(int nGashes, const MND_BODY_gashes_r_t* gashes) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddInt("int", "n_returned_gashes", nGashes);
    arguments.AddStructures("MND_BODY_gashes_r_t", "returned_gashes", nGashes, gashes);
  });
}

// Sliver faces.

int VHL_BodyFindSliverFaces::CheckOptions(MX_BODY_t body, const SliverOptions* options) {
  if (!ReadOptions(options, options_,
                   {{&SliverOptions::mnd_version, {.from = 2}},
                    &SliverOptions::tolerance,
                    {&SliverOptions::thread_safety_policy, {.from = 3}}})) {
    return MND_ERROR_bad_value;
  }
  // Comes before the value checks, so the journal also holds options that are then refused.
  // Options that could not be read at all are not journalled.
  LogOptions(body);
  if (const int code = OptionValues().Finite(options_.tolerance).Refusal()) return code;
  RequireBody(body, BodyTypes::kSolidOrSheet);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

// Fills `faces_` and `widths_` in parallel, the width at an index belonging to the face at that
// index.
int VHL_BodyFindSliverFaces::Run() {
  faces_.clear();
  widths_.clear();
  if (!FindsByNarrowFeatureManager(version_)) {
    std::vector<int> bodyFaces;
    ToMXApi::Body::AskFacesVector(body_, bodyFaces);
    for (const int face : bodyFaces) {
      double width = 0.0;
      // The older route judges by the tolerance alone; kNarrowAspectBound plays no part in it.
      if (!KW_Face(face).IsSliverMeasured(options_.tolerance, width)) continue;
      faces_.push_back(face);
      widths_.push_back(width);
    }
  } else {
    FaceNarrowFeatureManager manager(body_, options_.tolerance, kNarrowAspectBound, version_);
    // The same manager finds both kinds, so the two flags must be set before Find; the spike
    // search sets them the other way round.
    manager.findSpikes = false;
    manager.findSlivers = true;
    // Bounds the search, so that whatever it does to the model after this point can be undone.
    ScopedMark mark;
    // The finds go into the members before the rollback, so they outlast it.
    if (manager.Find() != kNarrowFailure) manager.GetSliverFaces(faces_, widths_);
    mark.RollBack();
  }
  // A search that fails finds nothing: heal-and-sew takes that as no slivers.
  count_ = static_cast<int>(faces_.size());
  return MND_ERROR_no_errors;
}

int VHL_BodyFindSliverFaces::Output(int& nFaces, MX_FACE_t*& faces, double*& widths) const {
  nFaces = 0;
  faces = nullptr;
  widths = nullptr;
  int code = MX_ERROR_none;
  // With no slivers both arrays stay null and nothing is allocated, which still counts as a
  // success.
  if (count_ >= 1) {
    code = MakeFaceArrays(faces_, widths_, faces, widths);
    if (code == MX_ERROR_none) nFaces = count_;
  }
  LogResults(nFaces, faces, widths);
  return code;
}

void VHL_BodyFindSliverFaces::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyFindSliverFaces::LogResults(int nFaces, const MX_FACE_t* faces,
                                         const double* widths) const {
  JournalReturned([&](JournalArguments& arguments) {
    // A null array is journalled as an empty list, whatever the count says.
    arguments.AddEntities("FACE", "returned_faces", {faces, faces ? std::size_t(nFaces) : 0});
    arguments.Add(NumberArray("double[]", "sliver_widths", nFaces, widths));
  });
}

// Spikes.

int VHL_BodyFindSpikes::CheckOptions(MX_BODY_t body, const SpikeOptions* options) {
  if (!ReadOptions(options, options_,
                   {{&SpikeOptions::mnd_version, {.from = 2}},
                    &SpikeOptions::tolerance,
                    {&SpikeOptions::thread_safety_policy, {.from = 3}}})) {
    return MND_ERROR_bad_value;
  }
  LogOptions(body);
  if (const int code = OptionValues().Finite(options_.tolerance).Refusal()) return code;
  RequireBody(body, BodyTypes::kAny);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

// Each route fills its own member, `legacySpikes_` or `spikeRegions_`. Output repeats the same
// version test to choose between them, so the two tests have to change together.
int VHL_BodyFindSpikes::Run() {
  int result = MND_ERROR_no_errors;
  if (!FindsByNarrowFeatureManager(version_)) {
    std::vector<double> widths;
    std::vector<bool> removed;
    // The separate widths and removal flags are dropped when this branch ends; Output takes each
    // width from the spike record itself.
    LegacySpikeFinder finder(body_, options_.tolerance, legacySpikes_, widths, removed, version_);
    result = finder.Identify();
  } else {
    FaceNarrowFeatureManager manager(body_, options_.tolerance, kNarrowAspectBound, version_);
    manager.findSpikes = true;
    manager.findSlivers = false;
    // The manager's own failure, 1, is the result: it is no code of the library's list.
    result = kNarrowFailure;
    // Success needs both the search and the fetch of the spikes; if either fails, the result stays
    // kNarrowFailure.
    if (manager.Find() != kNarrowFailure && manager.GetSpikes(spikeRegions_)) result = 0;
  }
  if (result != MND_ERROR_no_errors) AttachErrorToDebugReport(result);
  return result;
}

// Brings both routes to the same form, one edge list and one width per spike, so that a single
// function makes the records.
int VHL_BodyFindSpikes::Output(int& nSpikes, MND_BODY_spikes_r_t*& spikes) const {
  nSpikes = 0;
  spikes = nullptr;
  std::vector<std::vector<int>> edgeLists;
  std::vector<double> widths;
  if (!FindsByNarrowFeatureManager(version_)) {
    for (const LegacySpikeRecord& spike : legacySpikes_) {
      edgeLists.push_back(spike.edges);
      widths.push_back(spike.width);
    }
  } else {
    for (const NarrowRegion& region : spikeRegions_) {
      // emplace_back returns the new empty list, so the region writes its edges straight into
      // place. The width pushed next keeps both lists the same length.
      region.GetAllEdges(edgeLists.emplace_back());
      widths.push_back(region.GetWidth());
    }
  }
  const int code = MakeSpikeRecords(edgeLists, widths, spikes);
  if (code == MX_ERROR_none) nSpikes = static_cast<int>(edgeLists.size());
  LogResults(nSpikes, spikes);
  return code;
}

void VHL_BodyFindSpikes::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyFindSpikes::LogResults(int nSpikes, const MND_BODY_spikes_r_t* spikes) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddInt("int", "n_returned_spikes", nSpikes);
    arguments.AddStructures("MND_BODY_spikes_r_t", "returned_spikes", nSpikes, spikes);
  });
}

}  // namespace mendrix

using mendrix::Caller;

// The braces name the pointers that the two lambdas work through, so a new output argument has to
// be added both there and in the Output call.
MND_ERROR_t MND_BODY_find_gashes(MX_BODY_t body, const MND_BODY_find_gashes_o_t* options,
                                 int* n_returned_gashes, MND_BODY_gashes_r_t** returned_gashes) {
  return mendrix::RunOperation<mendrix::VHL_BodyFindGashes>(
      __func__, {options, n_returned_gashes, returned_gashes},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) { return operation.Output(*n_returned_gashes, *returned_gashes); });
}

// Slivers come back as two parallel arrays rather than as records, so neither of the release
// functions below applies to them.
MND_ERROR_t MND_BODY_find_sliver_faces(MX_BODY_t body,
                                       const MND_BODY_find_sliver_faces_o_t* options,
                                       int* n_returned_faces, MX_FACE_t** returned_faces,
                                       double** sliver_widths) {
  return mendrix::RunOperation<mendrix::VHL_BodyFindSliverFaces>(
      __func__, {options, n_returned_faces, returned_faces, sliver_widths},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) {
        return operation.Output(*n_returned_faces, *returned_faces, *sliver_widths);
      });
}

MND_ERROR_t MND_BODY_find_spikes(MX_BODY_t body, const MND_BODY_find_spikes_o_t* options,
                                 int* n_returned_spikes, MND_BODY_spikes_r_t** returned_spikes) {
  return mendrix::RunOperation<mendrix::VHL_BodyFindSpikes>(
      __func__, {options, n_returned_spikes, returned_spikes},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) { return operation.Output(*n_returned_spikes, *returned_spikes); });
}

// Releases the four edge arrays inside one record, not the record itself. The array of records is
// an allocation of its own, so this is called for each record before that array goes.
MND_ERROR_t MND_BODY_gashes_r_f(MND_BODY_gashes_r_t* record) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({record});
    record->width = 0.0;
    int code = MX_ERROR_none;
    const auto release = [&](int& count, MX_EDGE_t*& edges) {
      // A list without edges has no array to free. Since the count is cleared below, a second call
      // on the same record also stops here.
      if (count <= 0) return;
      code = mendrix::ToMXApi::Common::FreeMemory(edges);
      count = 0;
      edges = nullptr;
    };
    release(record->n_tip_edges, record->tip_edges);
    release(record->n_tail_edges, record->tail_edges);
    release(record->n_edges_on_inward_side, record->edges_on_inward_side);
    release(record->n_edges_on_outward_side, record->edges_on_outward_side);
    return code;
  });
}

// Releases the edge array of one spike record and leaves the record itself to the caller. Once the
// count is zero, a further call returns without freeing again.
MND_ERROR_t MND_BODY_spikes_r_f(MND_BODY_spikes_r_t* record) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({record});
    if (record->n_edges <= 0) return MX_ERROR_none;
    record->n_edges = 0;
    record->width = 0.0;
    const int code = mendrix::ToMXApi::Common::FreeMemory(record->edges);
    // Cleared whether or not the release succeeded, so the record keeps no pointer to the old
    // array; the code still tells the caller of a failure.
    record->edges = nullptr;
    return code;
  });
}
