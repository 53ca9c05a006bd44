// Groups and their members. Outputs are reset first.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Group {

int IsGroup(MX_ENTITY_t tag, bool& isGroup);
int AskPart(MX_GROUP_t group, MX_PART_t& part);

// A group for members of any class. The first gives MX_ERROR_unsuitable_entities for an entity
// without a part.
int CreateFromEntities(MX_ENTITY_t entity, MX_GROUP_t& group);
int CreateFromEntitiesRaw(MX_PART_t part, int count, const MX_ENTITY_t* entities,
                          MX_GROUP_t* group);

int ContainsEntity(MX_GROUP_t group, MX_ENTITY_t entity, bool& contains);
// The caller frees the array.
int AskEntities(MX_GROUP_t group, int& count, MX_ENTITY_t*& entities);
int AskEntitiesVector(MX_GROUP_t group, std::vector<int>& entities);
int AskEntitiesSet(const std::set<int>& groups, std::set<int>& entities,
                   Existing existing = Existing::kClear);

// The attributes that may hold the group's membership fixed.
int AskClosure(MX_GROUP_t group, bool& reported, std::vector<int>& attribs);

// When attributes forbid the change, they are taken off for a second try and then put back. Adding
// refuses an entity that is a member already; merging does not. An empty list is no error.
int AddEntities(MX_GROUP_t group, int count, const MX_ENTITY_t* entities);
int AddEntity(MX_GROUP_t group, MX_ENTITY_t entity);
int MergeEntities(MX_GROUP_t group, int count, const MX_ENTITY_t* entities);
int MergeEntitiesVector(MX_GROUP_t group, const std::vector<int>& entities);
int RemoveEntities(MX_GROUP_t group, int count, const MX_ENTITY_t* entities);
int RemoveEntitiesVector(MX_GROUP_t group, const std::vector<int>& entities);

}  // namespace mendrix::ToMXApi::Group
