// Groups: collections of the entities of one part. They may nest, but never in a cycle.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// A group of the part whose members must be of the class; MX_CLASS_entity allows any. The
// products of a member's split join the group, and it vanishes when its last member is deleted.
MX_ERROR_t MX_GROUP_create_from_entities(MX_PART_t part, MX_CLASS_t member_class, int n_entities,
                                         const MX_ENTITY_t* entities, MX_GROUP_t* group);

// Refuses an entity that is a member already.
MX_ERROR_t MX_GROUP_add_entities(MX_GROUP_t group, int n_entities, const MX_ENTITY_t* entities);

// Adds those that are not members yet. The count may be null.
MX_ERROR_t MX_GROUP_merge_entities(MX_GROUP_t group, int n_entities, const MX_ENTITY_t* entities,
                                   int* n_added);

// Removes those that are members; the group stays even if it is left empty. The count may be null.
MX_ERROR_t MX_GROUP_remove_entities(MX_GROUP_t group, int n_entities, const MX_ENTITY_t* entities,
                                    int* n_removed);

// The members, in the order of joining.
MX_ERROR_t MX_GROUP_ask_entities(MX_GROUP_t group, int* n_entities, MX_ENTITY_t** entities);
MX_ERROR_t MX_GROUP_contains_entity(MX_GROUP_t group, MX_ENTITY_t entity, MX_LOGICAL_t* contains);
MX_ERROR_t MX_GROUP_ask_part(MX_GROUP_t group, MX_PART_t* part);

typedef struct MX_GROUP_ask_closure_o_t {
  int o_t_version;
  MX_LOGICAL_t want_attribs;
} MX_GROUP_ask_closure_o_t;

typedef int MX_GROUP_closure_t;
enum { MX_GROUP_closure_reported = 26390, MX_GROUP_closure_not_reported = 26391 };

// Whether the group has attributes, which may hold its membership fixed, and, if wanted, which.
MX_ERROR_t MX_GROUP_ask_closure(MX_GROUP_t group, const MX_GROUP_ask_closure_o_t* options,
                                MX_GROUP_closure_t* status, int* n_attribs, MX_ENTITY_t** attribs);

// The groups of which the entity is a direct member.
MX_ERROR_t MX_ENTITY_ask_owning_groups(MX_ENTITY_t entity, int* n_groups, MX_GROUP_t** groups);
MX_ERROR_t MX_PART_ask_groups(MX_PART_t part, int* n_groups, MX_GROUP_t** groups);

MX_END_DECLS
