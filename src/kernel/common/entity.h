// What applies to entities of any class: existence, class, copying, deletion and the owning part.
// Flags are false, tags 0 and classes MX_CLASS_none on failure.
#pragma once

#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

int EntityExists(MX_ENTITY_t tag, bool& exists);
int EntityExistsLogical(MX_ENTITY_t tag, MX_LOGICAL_t& exists);
// For callers to whom a failed query is the same as "no".
bool EntityExists(MX_ENTITY_t tag);

constexpr bool IsPositiveTag(int value) { return value > 0; }

int AskEntityClass(MX_ENTITY_t entity, MX_CLASS_t& entityClass);
// For callers that need no code.
MX_CLASS_t AskEntityClass(MX_ENTITY_t entity);
// Replaces `classes`; after a failure it holds those of the entities before the failing one.
int AskEntityClasses(std::span<const MX_ENTITY_t> entities, std::vector<MX_CLASS_t>& classes);

int IsBody(MX_ENTITY_t entity, bool& isBody);
int IsTopol(MX_ENTITY_t entity, bool& isTopol);
int IsGeom(MX_ENTITY_t entity, bool& isGeom);
int IsSurf(MX_ENTITY_t entity, bool& isSurf);
int IsCurve(MX_ENTITY_t entity, bool& isCurve);
int IsCurveLogical(MX_ENTITY_t entity, MX_LOGICAL_t& isCurve);

// Into the current partition.
int CopyEntity(MX_ENTITY_t entity, MX_ENTITY_t& copy);
// Into the entity's own partition, with its attributes and groups.
void CopyEntityToPartition(MX_ENTITY_t entity, MX_ENTITY_t& copy);

// The null tag gives MX_ERROR_unsuitable_entity without a kernel call.
int DeleteEntity(MX_ENTITY_t entity);
// All of them or none.
int DeleteEntities(std::span<const MX_ENTITY_t> entities);
// One by one, skipping null and dead tags and ignoring refusals.
void DeleteExistingEntities(std::span<const MX_ENTITY_t> entities);

// For topology, geometry or a group; anything else gives MX_ERROR_unsuitable_entity.
int AskEntityPart(MX_ENTITY_t entity, MX_PART_t& part);

}  // namespace mendrix::ToMXApi::Common
