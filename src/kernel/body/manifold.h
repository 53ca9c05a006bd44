// Making a body manifold, and exchanging its topology for another body's under the same tag.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {
class MND_GroupManager;
class TrackRecord;
}  // namespace mendrix

namespace mendrix::ToMXApi::Body {

// Splits the body into manifold pieces, itself among them. Without `pieces` they are combined into
// the body again, as separate lumps.
int MakeManifoldVector(MX_BODY_t body, bool underMark, std::vector<int>* pieces = nullptr);

// Replaces the body's faces by those of `other`, which ends, and makes the result manifold. A
// failure is rolled back; a body without faces gives MX_ERROR_unsuitable_entity.
int MakeManifold(MX_BODY_t body, MX_BODY_t other);
// The same, bringing the groups up to date from the records once both sets of faces are in the
// body; MX_ERROR_operation_abandoned when that fails.
int MakeManifoldBodies(MX_BODY_t body, MX_BODY_t other, MND_GroupManager& groups,
                       const std::vector<TrackRecord>& records);

// Deletes every shell that holds one of the faces, taking its faces off the list. From a general
// body just the listed faces are deleted.
int DeleteFacesByShell(MX_BODY_t body, std::vector<int>& faces);

}  // namespace mendrix::ToMXApi::Body
