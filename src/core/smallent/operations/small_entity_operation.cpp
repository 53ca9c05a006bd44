#include "core/smallent/operations/small_entity_operation.h"

#include "api/version.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/topol/queries.h"

namespace mendrix {

void VHL_SmallEntityOperation::RequireBody(MX_BODY_t body, BodyTypes types) {
  bool isBody = false;
  if (ToMXApi::Common::IsBody(body, isBody) != MX_ERROR_none || !isBody)
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  bool compound = false;
  if (ToMXApi::Topol::AskBodyConfigFlag(body, compound) != MX_ERROR_none)
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  bool accepted = true;
  int code = MX_ERROR_none;
  if (types == BodyTypes::kSolidOrSheet) code = ToMXApi::Body::IsType5601Or5602(body, accepted);
  if (types == BodyTypes::kSolidSheetOrWire) code = ToMXApi::Body::IsType5601To5604(body, accepted);
  if (code != MX_ERROR_none || !accepted) throw CKWMildErrorException(MND_ERROR_wrong_entity);
}

int VHL_SmallEntityOperation::TakeBody(MX_BODY_t body, MND_thread_safety_t policy,
                                       int requestedVersion) {
  if (const int code = ApplyThreadSafetyPolicy(policy, body)) return code;
  if (const int code = ApplyBehaviourVersion(requestedVersion)) return code;
  body_ = body;
  version_ = BehaviourInEffect();
  return MND_ERROR_no_errors;
}

}  // namespace mendrix
