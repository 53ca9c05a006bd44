/*
 * Decides whether two fault records describe the same fault, and gives each record a key for
 * grouping. FaultRecordsEqual and FaultBucketOf have to change together: records that the first
 * takes as equal must get the same key from the second, or a lookup by key would miss them.
 * FaultRecordsMatch is a separate rule that depends on neither the release nor the key.
 */
#include "core/util/topology/fault_comparison.h"

#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/fin/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

namespace {

bool ComparesEveryKindOfFault() { return BehaviourAtLeast(Release(27, 0, 0)); }

bool IsLocatedByPoint(MX_FAULT_t token) {
  return token == MX_FAULT_boundary_crosses || token == MX_FAULT_self_intersection ||
         token == MX_FAULT_degenerate || token == MX_FAULT_missing_vertex;
}

bool NamesUnorderedPair(MX_FAULT_t token) {
  return token == MX_FAULT_laminar_edges_touch || token == MX_FAULT_faces_clash ||
         token == MX_FAULT_shells_clash;
}

// A fin is replaced by its face. Other entities, and a fin whose face cannot be asked, are
// compared as they are.
MX_ENTITY_t FaceIfFin(MX_ENTITY_t entity) {
  MX_FACE_t face = MX_ENTITY_null;
  return HasEntityClass(entity, MX_CLASS_fin) &&
                 ToMXApi::Fin::AskFace(entity, face) == MX_ERROR_none
             ? face
             : entity;
}

bool SamePoint(const FaultRecord& first, const FaultRecord& second) {
  return DistanceSquared(first.point, second.point) < kLinearResolutionSquared;
}

bool SameEntities(const FaultRecord& first, const FaultRecord& second) {
  return first.entity1 == second.entity1 && first.entity2 == second.entity2;
}

}  // namespace

bool FaultRecordsEqual(const FaultRecord& first, const FaultRecord& second) {
  if (first.token != second.token || !SamePoint(first, second)) return false;
  // The second entity plays no part for a crossing boundary, which is why its key holds no
  // entities either.
  if (first.token == MX_FAULT_boundary_crosses)
    return FaceIfFin(first.entity1) == FaceIfFin(second.entity1);
  if (!ComparesEveryKindOfFault())
    return IsLocatedByPoint(first.token) && SameEntities(first, second);
  // A clash of faces 7 and 9 equals one of 9 and 7 at the same point; for tokens outside the
  // unordered pairs the order counts.
  return SameEntities(first, second) ||
         (NamesUnorderedPair(first.token) && first.entity1 == second.entity2 &&
          first.entity2 == second.entity1);
}

FaultBucketKey FaultBucketOf(const FaultRecord& fault) {
  // A crossing boundary is known by the face of its fin, which may change with the model.
  if (fault.token == MX_FAULT_boundary_crosses) return {fault.token, 0, 0};
  if (NamesUnorderedPair(fault.token) && fault.entity2 < fault.entity1) {
    return {fault.token, fault.entity2, fault.entity1};
  }
  // The point is left out because points a little apart can still be equal, which an exact key
  // could not express.
  return {fault.token, fault.entity1, fault.entity2};
}

// Swapped pairs and different fins of one face do not match here, but faults not located by a
// point match wherever they lie.
bool FaultRecordsMatch(const FaultRecord& first, const FaultRecord& second) {
  return first.token == second.token && SameEntities(first, second) &&
         (!IsLocatedByPoint(first.token) || SamePoint(first, second));
}

}  // namespace mendrix
