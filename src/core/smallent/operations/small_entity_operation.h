// What the operations that find and remove small entities share: the steps of their option checks
// after the options are copied and journalled.
#pragma once

#include <mendrix/small_entities.h>

#include "api/operation.h"

namespace mendrix {

// The body types that an operation accepts.
enum class BodyTypes {
  kAny,
  kSolidOrSheet,
  kSolidSheetOrWire,
};

class VHL_SmallEntityOperation : public VHL_API {
 public:
  MX_ENTITY_t GetTargetEntity() const override { return body_; }

 protected:
  // A call that fails leaves the model as it found it, also when the search had marked or split
  // entities on the way.
  explicit VHL_SmallEntityOperation(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}

  // Throws MND_ERROR_wrong_entity for a tag that is not a body, a body that cannot be asked or one
  // of another type, and MND_ERROR_compound_body for a compound body.
  static void RequireBody(MX_BODY_t body, BodyTypes types);
  // The thread-safety policy and the behaviour version; on success the body and the behaviour in
  // effect are kept.
  int TakeBody(MX_BODY_t body, MND_thread_safety_t policy, int requestedVersion);

  MX_BODY_t body_ = MX_ENTITY_null;
  int version_ = 0;
};

}  // namespace mendrix
