/*
 * Checks a body, or chosen edges and faces of it, and returns the faults as an array. CheckOptions
 * copies and validates the arguments and has to succeed first, since it sets the body, the options
 * and the behaviour version that the later steps read. Run then checks the body as a whole and
 * goes on to single edges and faces only if that finds nothing. Faults gather in two lists, the
 * main one filled through AddFaultRecord, and Output joins them into one block of kernel memory.
 * Arguments and results are also written to the journal.
 */
#include "core/inspect/body_inspect.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/inspect/inspect_fault.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/threads.h"
#include "kernel/edge/type.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

using Options = MND_BODY_inspect_o_t;

// From these releases the main list holds no more than max_faults faults, and geometry is checked
// thoroughly.
bool CapsFaultList(int version) { return IsVersionAtLeast(version, Release(30, 1, 4)); }
bool ChecksGeometryThoroughly(int version) { return IsVersionAtLeast(version, Release(31, 0, 0)); }

// Whether the query succeeded and the topology is not in a compound body; else the code to refuse.
int SimpleBodyRefusal(MX_TOPOL_t topol) {
  bool compound = false;
  if (ToMXApi::Topol::AskBodyConfigFlag(topol, compound) != MX_ERROR_none)
    return MND_ERROR_wrong_entity;
  return compound ? MND_ERROR_compound_body : MND_ERROR_no_errors;
}

// These tables list the values that ArgumentRefusal accepts for each option; a new token has to be
// added here or it will be refused.
constexpr int kFaceFaceTokens[] = {MND_BODY_check_fa_fa_no, MND_BODY_check_fa_fa_all,
                                   MND_BODY_check_fa_fa_local};
constexpr int kPartGeometryTokens[] = {MND_BODY_check_part_geom_no, MND_BODY_check_part_geom_yes};
constexpr int kNominalGeometryTokens[] = {MND_BODY_check_nom_geom_no, MND_BODY_check_nom_geom_yes};
constexpr int kModelTokens[] = {MND_BODY_check_model_no, MND_BODY_check_model_yes};

// Whether the edge or face belongs to the body inspected.
bool IsOf(MX_BODY_t body, MX_TOPOL_t topol) {
  MX_BODY_t owner = MX_ENTITY_null;
  // A body that cannot be found counts as a different one, so the entity is refused.
  return ToMXApi::Topol::AskBodyByClass(topol, owner) == MX_ERROR_none && owner == body;
}

}  // namespace

bool VHL_BodyInspect::CopyOptions(const Options* options) {
  // Starting from the defaults gives every field that is not read from the caller a defined value.
  // The entries with .from belong to option structures of that version or later.
  options_ = MND_BODY_inspect_o_defaults;
  return ReadOptions(options, options_,
                     {{&Options::mnd_version, {.from = 2}},
                      &Options::max_faults,
                      &Options::check_fa_fa,
                      &Options::check_part_geometry,
                      &Options::check_nominal_geometry,
                      &Options::check_model,
                      &Options::n_edges,
                      &Options::edges,
                      &Options::n_faces,
                      &Options::faces,
                      {&Options::thread_safety_policy, {.from = 3}}});
}

int VHL_BodyInspect::CheckOptions(MX_BODY_t body, const Options* options) {
  if (!CopyOptions(options)) return MND_ERROR_bad_value;
  // Logged before the arguments are judged, so that a refused call appears in the journal as well.
  LogOptions(body, &options_);
  // A refused argument is thrown as a mild error, while the failures around it are returned as
  // codes.
  if (const int code = ArgumentRefusal(body)) {
    LogOptions(body, nullptr);
    AttachErrorToDebugReport(code);
    throw CKWMildErrorException(code);
  }
  if (const int code = ApplyThreadSafetyPolicy(options_.thread_safety_policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(options_.mnd_version)) return code;
  body_ = body;
  // Has to follow ApplyBehaviourVersion, so that it holds the version this call asked for. Later
  // decisions, such as the cap on the fault list, rest on it.
  version_ = BehaviourInEffect();
  return MND_ERROR_no_errors;
}

int VHL_BodyInspect::ArgumentRefusal(MX_BODY_t body) const {
  // A count without its array would be read through a null pointer. A negative count of edges
  // or faces asks for none.
  if (const int code = OptionValues()
                           .Count(options_.max_faults)
                           .Token(options_.check_fa_fa, kFaceFaceTokens)
                           .Token(options_.check_part_geometry, kPartGeometryTokens)
                           .Token(options_.check_nominal_geometry, kNominalGeometryTokens)
                           .Token(options_.check_model, kModelTokens)
                           .Holds(options_.n_edges <= 0 || options_.edges != nullptr)
                           .Holds(options_.n_faces <= 0 || options_.faces != nullptr)
                           .Refusal()) {
    return code;
  }
  bool isBody = false;
  if (ToMXApi::Common::IsBody(body, isBody) != MX_ERROR_none || !isBody)
    return MND_ERROR_wrong_entity;
  if (const int code = SimpleBodyRefusal(body)) return code;
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  // Wire and general bodies are refused, as is a body whose type cannot be asked.
  if (ToMXApi::Body::AskType(body, type) != MX_ERROR_none || type == MX_BODY_type_wire ||
      type == MX_BODY_type_general) {
    return MND_ERROR_wrong_entity;
  }
  // The order of the tests decides the code: a face among the edges gives wrong_entity, an edge in
  // a compound body gives compound_body, and an edge of another simple body gives bad_value.
  for (int i = 0; i < options_.n_edges; ++i) {
    bool isEdge = false;
    if (ToMXApi::Edge::IsEdge(options_.edges[i], isEdge) != MX_ERROR_none || !isEdge) {
      return MND_ERROR_wrong_entity;
    }
    if (const int code = SimpleBodyRefusal(options_.edges[i])) return code;
    if (!IsOf(body, options_.edges[i])) return MND_ERROR_bad_value;
  }
  for (int i = 0; i < options_.n_faces; ++i) {
    bool isFace = false;
    if (ToMXApi::Face::IsFace(options_.faces[i], isFace) != MX_ERROR_none || !isFace) {
      return MND_ERROR_wrong_entity;
    }
    if (const int code = SimpleBodyRefusal(options_.faces[i])) return code;
    if (!IsOf(body, options_.faces[i])) return MND_ERROR_bad_value;
  }
  return MND_ERROR_no_errors;
}

int VHL_BodyInspect::Run() {
  maxFaults_ = options_.max_faults;
  geomCheckFlag_ = ChecksGeometryThoroughly(version_);
  bool found = false;
  int code = CheckBody(found);
  if (code == MX_ERROR_none && !found) code = CollectEntities();
  // A fault of the whole body ends the run early but is not an error: the code stays MX_ERROR_none
  // and the fault reaches the caller through Output. RunStages is entered only with no error and
  // no fault.
  if (code != MX_ERROR_none || found) {
    AttachErrorToDebugReport(code);
    return code;
  }
  return RunStages();
}

int VHL_BodyInspect::CollectEntities() {
  // The set drops duplicates, so an entity listed twice is held once. A count of 0 or less never
  // touches the array.
  const auto given = [](int count, const int* tags) {
    return count > 0 ? std::set<int>(tags, tags + count) : std::set<int>();
  };
  edges_.clear();
  faces_.clear();
  // When both lists are given, the edges of the listed faces join the listed edges. Two edges and
  // a face with four edges, one of them listed already, make five edges in all.
  if (options_.n_edges != 0 && options_.n_faces != 0) {
    edges_ = given(options_.n_edges, options_.edges);
    faces_ = given(options_.n_faces, options_.faces);
    for (const int face : faces_) {
      std::vector<int> faceEdges;
      if (const int code = ToMXApi::Face::AskEdgesVector(face, faceEdges)) return code;
      edges_.insert(faceEdges.begin(), faceEdges.end());
    }
  } else if (options_.n_edges != 0) {
    // Edges alone bring in no faces, and below, faces alone bring in no edges; only with both
    // counts at 0 is the whole body taken.
    edges_ = given(options_.n_edges, options_.edges);
  } else if (options_.n_faces != 0) {
    faces_ = given(options_.n_faces, options_.faces);
  } else {
    if (const int code = ToMXApi::Body::AskEdgesSet(body_, edges_)) return code;
    if (const int code = ToMXApi::Body::AskFacesSet(body_, faces_)) return code;
  }
  return MX_ERROR_none;
}

void VHL_BodyInspect::AddFaultRecord(const MND_inspect_fault_t& fault) {
  // With a maximum of 2, a third fault is dropped by versions that cap the list and still appended
  // by older ones.
  const bool full = std::ssize(faults_) >= maxFaults_;
  if (full && CapsFaultList(version_)) return;
  faults_.push_back(fault);
}

bool VHL_BodyInspect::AddFault(MX_ENTITY_t entity1, MX_ENTITY_t entity2) {
  if (entity1 == MX_ENTITY_null) {
    int code = 0, severity = 0;
    // The error is the latest of this thread, so AddFault must be called straight after the check
    // that failed, before another kernel error takes its place. If it cannot be read, no fault is
    // recorded and the result is false.
    if (ToMXApi::Common::AskThreadLastError(code, severity, &entity1) != MX_ERROR_none)
      return false;
    // A check whose error names nothing failed on the body as a whole: the body is named, so
    // that the failure is not taken for a clean verdict.
    if (entity1 == MX_ENTITY_null) entity1 = body_;
  }
  MND_inspect_fault_t fault{};
  fault.state = MND_inspect_state_check_failed;
  fault.entity1.entity = entity1;
  fault.entity2.entity = entity2;
  AddFaultRecord(fault);
  // True means that the fault was dealt with; a full list may still have dropped it.
  return true;
}

int VHL_BodyInspect::AddConverted(const std::vector<FaultRecord>& faults) {
  for (const FaultRecord& fault : faults) {
    MND_inspect_fault_t converted{};
    // The first record that cannot be converted ends the loop, and those added before it stay in
    // the list.
    if (const int code = MakeInspectFault(converted, fault)) return code;
    AddFaultRecord(converted);
  }
  return MX_ERROR_none;
}

int VHL_BodyInspect::Output(int& nFaults, MND_inspect_fault_t*& faults) const {
  // Cleared first, so that a failure further down leaves the caller with no faults and a null
  // array.
  nFaults = 0;
  faults = nullptr;
  // No limit is applied to the sum: 10 faults in the main list and 3 nominal ones give 13 records,
  // even if max_faults is 10.
  const std::size_t count = faults_.size() + nominalFaults_.size();
  if (count == 0) {
    LogResults(0, nullptr);
    return MX_ERROR_none;
  }
  void* memory = nullptr;
  // The array outlives this object and passes to the caller, so it comes from the kernel's
  // allocator. Without faults nothing is allocated.
  if (const int code = ToMXApi::Common::AllocMemory(count * sizeof(MND_inspect_fault_t), memory)) {
    LogResults(0, nullptr);
    return code;
  }
  auto* records = static_cast<MND_inspect_fault_t*>(memory);
  std::ranges::copy(faults_, records);
  // The nominal faults follow directly after the main ones, so the offset must be the size of the
  // main list.
  std::ranges::copy(nominalFaults_, records + faults_.size());
  nFaults = static_cast<int>(count);
  faults = records;
  LogResults(nFaults, faults);
  return MX_ERROR_none;
}

void VHL_BodyInspect::LogOptions(MX_BODY_t body, const Options* options) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    // CheckOptions passes null after a refusal, and the journal then receives the body alone.
    if (options != nullptr) arguments.AddStructure(*options);
  });
}

void VHL_BodyInspect::LogResults(int nFaults, const MND_inspect_fault_t* faults) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddInt("int", "n_faults", nFaults);
    arguments.AddStructures("MND_inspect_fault_t", "faults", nFaults, faults);
  });
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_inspect(MX_BODY_t body, const MND_BODY_inspect_o_t* options, int* n_faults,
                             MND_inspect_fault_t** faults) {
  // The outputs are cleared before anything can fail, so a refused call also leaves 0 and null.
  // They may be null themselves at this point, hence the tests.
  if (n_faults != nullptr) *n_faults = 0;
  if (faults != nullptr) *faults = nullptr;
  // The first callback checks the arguments and the second delivers the results, so Output relies
  // on the state that CheckOptions has set up.
  return mendrix::RunOperation<mendrix::VHL_BodyInspect>(
      __func__, {options, n_faults, faults},
      [&](auto& operation) { return operation.CheckOptions(body, options); },
      [&](auto& operation) { return operation.Output(*n_faults, *faults); });
}
