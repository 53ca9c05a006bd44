/*
 * Checks a request to heal the edges of a body, runs the repair and hands over the outcome.
 * CheckOptions fills options_, body_ and version_, which Run relies on; Run leaves its outcome in
 * marked_ and tracking_, which FillResults turns into the caller's structures. The nominal-curve
 * state of the body is borrowed: Run saves and switches it, the destructor puts it back. The edge
 * array given to the caller is released with MND_BODY_heal_edges_r_f.
 */
#include "core/asolver/heal_edges.h"

#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/asolver/edges/bad_edge_repair.h"
#include "core/asolver/edges/edge_healer.h"
#include "core/kw/body.h"
#include "core/util/relations/comparators.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/topol/queries.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

using Options = MND_BODY_heal_edges_o_t;

}  // namespace

VHL_BodyHealEdges::~VHL_BodyHealEdges() {
  // Empty unless Run could read the state, so an operation refused in its checks does not touch
  // the body here.
  if (savedNominalState_) MX_BODY_set_curve_nmnl_state(body_, *savedNominalState_);
  // What the repair cached of faces is stale once the call has changed them.
  ClearFaceCheckCache();
}

bool VHL_BodyHealEdges::CopyOptions(const Options* options) {
  // Starting from the defaults gives a defined value to a member that ReadOptions does not fill.
  options_ = Options MND_BODY_heal_edges_o_defaults;
  return ReadOptions(options, *options_,
                     {{&Options::mnd_version, {.from = 2, .slot = 1}},
                      &Options::tolerance,
                      &Options::merge_edges,
                      {&Options::shared_pmark, {.from = 3}},
                      {&Options::thread_safety_policy, {.from = 4}}});
}

// The order of the questions decides the code: compound and mesh bodies are recognised before the
// type test, so that they get codes of their own instead of the general wrong_entity. A question
// that fails counts as wrong_entity too.
int VHL_BodyHealEdges::BodyRefusal(MX_BODY_t body) {
  bool isBody = false;
  if (Common::IsBody(body, isBody) != MX_ERROR_none || !isBody) return MND_ERROR_wrong_entity;
  bool compound = false;
  if (Topol::AskBodyConfigFlag(body, compound) != MX_ERROR_none) return MND_ERROR_wrong_entity;
  if (compound) return MND_ERROR_compound_body;
  bool mesh = false;
  if (Body::CategoriseGeom(body, mesh) != MX_ERROR_none) return MND_ERROR_wrong_entity;
  if (mesh) return MX_ERROR_mesh_not_supported;
  bool solidOrSheet = false;
  if (Body::IsType5601Or5602(body, solidOrSheet) != MX_ERROR_none || !solidOrSheet)
    return MND_ERROR_wrong_entity;
  return MND_ERROR_no_errors;
}

int VHL_BodyHealEdges::CheckOptions(MX_BODY_t body, const Options* options,
                                    MND_BODY_heal_edges_r_t* results) {
  if (!CopyOptions(options)) {
    // Half-read options are dropped, so GetSharedPmark answers 0 instead of a value from them.
    options_.reset();
    return MND_ERROR_bad_value;
  }
  // Journalled before the values are checked, so a call refused further down is recorded with its
  // arguments as well.
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddBody(body);
    arguments.AddStructure(*options_);
  });
  // A tolerance of 0 or below is taken as it is: the relation tolerances are raised to the
  // resolution, the angular one is not.
  if (const int code =
          OptionValues().Finite(options_->tolerance).Logical(options_->merge_edges).Refusal())
    return code;
  if (const int code = BodyRefusal(body)) throw CKWMildErrorException(code);
  if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  results->n_healed_edges = 0;
  results->healed_edges = nullptr;
  // Set once nothing can refuse the call any more; until then GetTargetEntity gives the null
  // entity. The version is read after ApplyBehaviourVersion, which may change it.
  body_ = body;
  version_ = BehaviourInEffect();
  return MND_ERROR_no_errors;
}

int VHL_BodyHealEdges::Run() {
  // Here rather than at the end of the check, so that undoing a failed call, which goes back to
  // where the work began, also finds the state as the caller had it.
  MX_NOMINAL_state_t state = MX_NOMINAL_state_off;
  if (MX_BODY_ask_curve_nmnl_state(body_, &state) == MX_ERROR_none) {
    savedNominalState_ = state;
    MX_BODY_set_curve_nmnl_state(body_, MX_NOMINAL_state_on);
  }
  SetASolverTolerances(options_->tolerance, 0.0);
  KW_Body body(body_, version_);
  BadEdgeCounts counts;
  FlagBadEdges(body, counts);
  // With neither kind of edge found, the surfaces and edges are left alone, but the count and the
  // clean-up below still run.
  if (counts.bad > 0 || counts.ownPrecision > 0) {
    ASolverEdgeHealer healer(body_, version_);
    healer.Run();
    HealBadEdges(version_, body_, options_->merge_edges == MX_LOGICAL_true, options_->tolerance,
                 tracking_);
  }
  // The marks have to be collected before the attributes are deleted, since afterwards there is
  // nothing left to count.
  CountMarkedEdges(body, marked_);
  const int code = DeleteASolverEdgeAttribs(body);
  if (code != MX_ERROR_none) AttachErrorToDebugReport(code);
  return code;
}

int VHL_BodyHealEdges::FillResults(MND_BODY_heal_edges_r_t& results, MX_TOPOL_track_r_t& tracking) {
  MX_EDGE_t* healed = nullptr;
  if (const int code = Common::AllocCopy(marked_.edges, healed)) {
    // The results need no reset here: CheckOptions has already set them to 0 edges and a null
    // array.
    tracking_.Reset();
    tracking = {};
    return code;
  }
  results.n_healed_edges = marked_.count;
  results.healed_edges = healed;
  tracking = tracking_.Release();
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddStructure(results);
    arguments.AddStructure(tracking);
  });
  return MND_ERROR_no_errors;
}

}  // namespace mendrix

MND_ERROR_t MND_BODY_heal_edges(MX_BODY_t body, const MND_BODY_heal_edges_o_t* options,
                                MND_BODY_heal_edges_r_t* results, MX_TOPOL_track_r_t* tracking) {
  return mendrix::RunOperation<mendrix::VHL_BodyHealEdges>(
      __func__, {options, results, tracking},
      [&](auto& operation) { return operation.CheckOptions(body, options, results); },
      [&](auto& operation) { return operation.FillResults(*results, *tracking); });
}

MND_ERROR_t MND_BODY_heal_edges_r_f(MND_BODY_heal_edges_r_t* results) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({results});
    // A count of 0 or less means there is nothing to free, which also makes a second call
    // harmless: with 3 edges the first call frees the array and sets 0 and null, the second
    // returns here.
    if (results->n_healed_edges <= 0) return MND_ERROR_no_errors;
    // Cleared before the memory is freed, so the structure reads as empty even when FreeMemory
    // gives an error code.
    results->n_healed_edges = 0;
    const int code = mendrix::ToMXApi::Common::FreeMemory(results->healed_edges);
    results->healed_edges = nullptr;
    return code;
  });
}
