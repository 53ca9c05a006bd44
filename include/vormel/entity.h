// What holds for entities of every class: existence, class, identifier, partition and deletion.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// False, and no error, for a null or dead tag.
MX_ERROR_t MX_ENTITY_is(MX_ENTITY_t tag, MX_LOGICAL_t* is_entity);

MX_ERROR_t MX_ENTITY_ask_class(MX_ENTITY_t entity, MX_CLASS_t* entity_class);

// Whether a live entity belongs to the superclass. Geometry is points, curves and surfaces.
MX_ERROR_t MX_ENTITY_is_topol(MX_ENTITY_t entity, MX_LOGICAL_t* is_topol);
MX_ERROR_t MX_ENTITY_is_geom(MX_ENTITY_t entity, MX_LOGICAL_t* is_geom);
MX_ERROR_t MX_ENTITY_is_curve(MX_ENTITY_t entity, MX_LOGICAL_t* is_curve);
MX_ERROR_t MX_ENTITY_is_surf(MX_ENTITY_t entity, MX_LOGICAL_t* is_surf);

// Deletes all the entities or none: bodies, unused geometry, transforms, attributes and groups.
MX_ERROR_t MX_ENTITY_delete(int n_entities, const MX_ENTITY_t* entities);

MX_ERROR_t MX_ENTITY_ask_partition(MX_ENTITY_t entity, MX_PARTITION_t* partition);

// A number that is the entity's alone within its part and that a copy of the part keeps; 0 for a
// part and for an entity in none.
MX_ERROR_t MX_ENTITY_ask_identifier(MX_ENTITY_t entity, int* identifier);

// The part's entity of that class with the identifier, or the null tag.
MX_ERROR_t MX_PART_find_entity_by_ident(MX_PART_t part, MX_CLASS_t entity_class, int identifier,
                                        MX_ENTITY_t* entity);

// Gives new identifiers to the entities whose identifiers are invalid or duplicated.
MX_ERROR_t MX_PART_rectify_identifiers(MX_PART_t part);

MX_END_DECLS
