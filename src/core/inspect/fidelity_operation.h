// What the operations on fidelity information share: the target, its checks and the rule for the
// thread-safety policy.
#pragma once

#include <optional>
#include <vector>

#include <mendrix/base.h>

#include "api/operation.h"

namespace mendrix {

class VHL_FidelityOperation : public VHL_API {
 public:
  MX_ENTITY_t GetTargetEntity() const override { return target_; }

 protected:
  explicit VHL_FidelityOperation(Caller caller, OperationSetup setup = {})
      : VHL_API(caller, setup) {}

  // The topologies that an operation takes.
  enum class Targets { kVertexEdgeOrFace, kAlsoBodies, kBodies };

  // Throws MND_ERROR_compound_body or MND_ERROR_wrong_entity for a target of the wrong kind, or the
  // code of a query that fails.
  void RequireTarget(MX_TOPOL_t topology, Targets targets) const;
  // Applies the policy unless the behaviour in effect is older than release 36.1.
  int ApplyFidelityThreadSafety(MND_thread_safety_t policy, MX_ENTITY_t target);
  // Applies the thread-safety policy and then, when one is given, the behaviour version, and makes
  // the topology the target. The code of the first that refuses, with the target left as it was.
  int TakeTarget(MX_TOPOL_t topology, MND_thread_safety_t policy,
                 std::optional<int> version = std::nullopt);
  // Attaches `code`, if it is a failure, to the journalled call and returns it.
  int Failure(int code) const;

  MX_ENTITY_t target_ = MX_ENTITY_null;
};

// The test points of the topology's first fidelity record, asked as the library's own call; none
// when it has no record or its first has no points. The code of the ask.
int AskFirstFidelityTestPoints(MX_TOPOL_t topology, std::vector<MX_VECTOR_t>& points);

}  // namespace mendrix
