/*
 * Judges the target of a fidelity operation, takes it and passes on failure codes. RequireTarget
 * reports by throwing, while TakeTarget returns a code, so a CheckOptions that calls both can end
 * either way.
 */
#include "core/inspect/fidelity_operation.h"

#include <vormel/errors.h>

#include "api/version.h"
#include "kernel/common/entity.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

void ThrowIfFailed(int code) {
  if (code != MX_ERROR_none) throw CKWMildErrorException(code);
}

}  // namespace

void VHL_FidelityOperation::RequireTarget(MX_TOPOL_t topology, Targets targets) const {
  bool isBody = false;
  if (targets == Targets::kBodies) {
    ThrowIfFailed(ToMXApi::Common::IsBody(topology, isBody));
    if (!isBody) throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  bool compound = false;
  // Asked before the class is tested for single topologies, so a compound body is reported as
  // compound rather than as a wrong entity.
  ThrowIfFailed(ToMXApi::Topol::AskBodyConfigFlag(topology, compound));
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  if (targets == Targets::kBodies) return;
  bool isVertexEdgeOrFace = false;
  ThrowIfFailed(ToMXApi::Topol::IsVertexEdgeOrFace(topology, isVertexEdgeOrFace));
  // Without kAlsoBodies this is skipped and isBody stays false, so a body is refused below.
  if (targets == Targets::kAlsoBodies && !isVertexEdgeOrFace) {
    ThrowIfFailed(ToMXApi::Common::IsBody(topology, isBody));
  }
  if (!isVertexEdgeOrFace && !isBody) throw CKWMildErrorException(MND_ERROR_wrong_entity);
}

int VHL_FidelityOperation::ApplyFidelityThreadSafety(MND_thread_safety_t policy,
                                                     MX_ENTITY_t target) {
  return AppliesThreadSafetyPolicy() ? ApplyThreadSafetyPolicy(policy, target) : 0;
}

int VHL_FidelityOperation::TakeTarget(MX_TOPOL_t topology, MND_thread_safety_t policy,
                                      std::optional<int> version) {
  if (const int code = ApplyFidelityThreadSafety(policy, topology)) return code;
  if (version) {
    if (const int code = ApplyBehaviourVersion(*version)) return code;
  }
  // Reached only after policy and version were accepted; a refusal keeps the earlier target.
  target_ = topology;
  return MND_ERROR_no_errors;
}

int VHL_FidelityOperation::Failure(int code) const {
  if (code != MND_ERROR_no_errors) AttachErrorToDebugReport(code);
  return code;
}

}  // namespace mendrix
