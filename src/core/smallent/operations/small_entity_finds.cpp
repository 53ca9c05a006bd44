#include "core/smallent/operations/small_entity_finds.h"

#include <algorithm>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/narrow/chains/small_edge_chain_finder.h"
#include "core/smallent/edges/legacy_small_edge_finder.h"
#include "core/smallent/faces/small_face_finder.h"
#include "core/smallent/operations/output_blocks.h"
#include "debug/structure_table.h"
#include "kernel/body/topology.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

using EdgeOptions = MND_BODY_find_small_edges_o_t;
using FaceOptions = MND_BODY_find_small_faces_o_t;

// Below this release chains are found by the loop scan of early releases.
bool FindsByChainFinder(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }

// The early scan lets a chain turn any way.
constexpr double kAnyTurn = 3.141592653589793;

}  // namespace

int MakeEdgeChainRecords(const std::vector<std::vector<int>>& chains,
                         MND_BODY_edge_chain_r_t*& records) {
  records = nullptr;
  if (chains.empty()) return MX_ERROR_none;
  OutputBlocks blocks;
  MND_BODY_edge_chain_r_t* made = nullptr;
  if (const int code = blocks.Allocate(chains.size(), made)) return code;
  std::fill_n(made, chains.size(), MND_BODY_edge_chain_r_t{});
  for (std::size_t i = 0; i < chains.size(); ++i) {
    const std::vector<int>& edges = chains[i];
    MND_BODY_edge_chain_r_t& record = made[i];
    if (const int code = blocks.Allocate(edges.size(), record.edges)) return code;
    if (const int code = blocks.Allocate(edges.size(), record.length)) return code;
    for (std::size_t k = 0; k < edges.size(); ++k) {
      record.edges[k] = edges[k];
      record.length[k] = AskEdgeLength(edges[k], /*nominal=*/false);
    }
    record.n_edges = static_cast<int>(edges.size());
  }
  blocks.Handover();
  records = made;
  return MX_ERROR_none;
}

int VHL_BodyFindSmallEdges::CheckOptions(MX_BODY_t body, const EdgeOptions* options) {
  if (!ReadOptions(options, options_,
                   {{&EdgeOptions::mnd_version, {.from = 2}},
                    &EdgeOptions::tolerance,
                    {&EdgeOptions::thread_safety_policy, {.from = 3}}})) {
    return MND_ERROR_bad_value;
  }
  LogOptions(body);
  if (const int code = OptionValues().Finite(options_.tolerance).Refusal()) return code;
  RequireBody(body, BodyTypes::kAny);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

int VHL_BodyFindSmallEdges::Run() {
  int result = MND_ERROR_no_errors;
  if (!FindsByChainFinder(version_)) {
    LegacySmallEdgeFinder finder(body_, options_.tolerance, kAnyTurn);
    finder.IdentifyChains(chains_);
    // The scan marks the short edges with their lengths; no mark of the search stays.
    std::vector<int> edges;
    result = ToMXApi::Body::AskEdgesVector(body_, edges);
    for (const int edge : edges) TinyFeatureEdgeAttrib(edge).DeleteAttribs();
  } else {
    SmallEdgeChainFinder finder(body_, options_.tolerance, options_.tolerance, options_.tolerance,
                                version_);
    if (!finder.Find() || !finder.GetChains(chains_)) result = MND_ERROR_internal_error;
  }
  if (result != MND_ERROR_no_errors) AttachErrorToDebugReport(result);
  return result;
}

int VHL_BodyFindSmallEdges::Output(int& nChains, MND_BODY_edge_chain_r_t*& chains) const {
  nChains = 0;
  chains = nullptr;
  const int code = MakeEdgeChainRecords(chains_, chains);
  if (code == MX_ERROR_none) nChains = static_cast<int>(chains_.size());
  LogResults(nChains, chains);
  return code;
}

void VHL_BodyFindSmallEdges::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyFindSmallEdges::LogResults(int nChains, const MND_BODY_edge_chain_r_t* chains) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddInt("int", "n_returned_edge_chains", nChains);
    arguments.AddStructures("MND_BODY_edge_chain_r_t", "returned_edge_chains", nChains, chains);
  });
}

int VHL_BodyFindSmallFaces::CheckOptions(MX_BODY_t body, const FaceOptions* options) {
  if (!ReadOptions(options, options_,
                   {{&FaceOptions::mnd_version, {.from = 2}},
                    &FaceOptions::face_size,
                    {&FaceOptions::thread_safety_policy, {.from = 3}}})) {
    return MND_ERROR_bad_value;
  }
  LogOptions(body);
  if (const int code = OptionValues().Finite(options_.face_size).Refusal()) return code;
  RequireBody(body, BodyTypes::kSolidOrSheet);
  return TakeBody(body, options_.thread_safety_policy, options_.mnd_version);
}

int VHL_BodyFindSmallFaces::Run() {
  SmallFaceFinder finder(body_, options_.face_size, version_);
  // A search that fails finds no small faces.
  finder.Identify(faces_, sizes_);
  count_ = static_cast<int>(faces_.size());
  return MND_ERROR_no_errors;
}

int VHL_BodyFindSmallFaces::Output(int& nFaces, MX_FACE_t*& faces, double*& sizes) const {
  nFaces = 0;
  faces = nullptr;
  sizes = nullptr;
  int code = MX_ERROR_none;
  if (count_ >= 1) {
    code = MakeFaceArrays(faces_, sizes_, faces, sizes);
    if (code == MX_ERROR_none) nFaces = count_;
  }
  LogResults(nFaces, faces, sizes);
  return code;
}

void VHL_BodyFindSmallFaces::LogOptions(MX_BODY_t body) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(options_);
  });
}

void VHL_BodyFindSmallFaces::LogResults(int nFaces, const MX_FACE_t* faces,
                                        const double* sizes) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddEntities("FACE", "returned_faces", {faces, faces ? std::size_t(nFaces) : 0});
    arguments.Add(NumberArray("double[]", "face_sizes", nFaces, sizes));
  });
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_find_small_edges(MX_BODY_t body, const MND_BODY_find_small_edges_o_t* options,
                                      int* n_returned_edge_chains,
                                      MND_BODY_edge_chain_r_t** returned_edge_chains) {
  return mendrix::RunOperation<mendrix::VHL_BodyFindSmallEdges>(
      __func__, {options, n_returned_edge_chains, returned_edge_chains},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) {
        return operation.Output(*n_returned_edge_chains, *returned_edge_chains);
      });
}

MND_ERROR_t MND_BODY_edge_chain_r_f(MND_BODY_edge_chain_r_t* chain) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({chain});
    if (chain->n_edges <= 0) return MND_ERROR_no_errors;
    chain->n_edges = 0;
    using mendrix::ToMXApi::Common::FreeMemory;
    const bool edgesFailed = FreeMemory(chain->edges) != MX_ERROR_none;
    const bool lengthsFailed = FreeMemory(chain->length) != MX_ERROR_none;
    chain->edges = nullptr;
    chain->length = nullptr;
    return edgesFailed || lengthsFailed ? 1 : MND_ERROR_no_errors;
  });
}

MND_ERROR_t MND_BODY_find_small_faces(MX_BODY_t body, const MND_BODY_find_small_faces_o_t* options,
                                      int* n_returned_faces, MX_FACE_t** returned_faces,
                                      double** face_sizes) {
  return mendrix::RunOperation<mendrix::VHL_BodyFindSmallFaces>(
      __func__, {options, n_returned_faces, returned_faces, face_sizes},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) {
        return operation.Output(*n_returned_faces, *returned_faces, *face_sizes);
      });
}
