// Copying and moving whole entities.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Copies a body, a transform or geometry. The copy of a body shares nothing with it, and has its
// identifiers, attributes and groups. The copy of geometry is an orphan.
MX_ERROR_t MX_ENTITY_copy(MX_ENTITY_t entity, MX_ENTITY_t* copy);

typedef struct MX_ENTITY_copy_2_o_t {
  int o_t_version;           // 2
  MX_PARTITION_t partition;  // 0 for the current one
  MX_LOGICAL_t want_user_fields;
  MX_LOGICAL_t want_attribs;
  MX_LOGICAL_t want_groups;
  MX_LOGICAL_t want_tracking;
} MX_ENTITY_copy_2_o_t;

// `tracking` may be null. If wanted, it pairs each original face, edge and vertex with its copy.
MX_ERROR_t MX_ENTITY_copy_2(MX_ENTITY_t entity, const MX_ENTITY_copy_2_o_t* options,
                            MX_ENTITY_t* copy, MX_ENTITY_track_r_t* tracking);

// Moves a body or geometry in place, keeping all tags. `failure` receives the returned code.
MX_ERROR_t MX_ENTITY_apply_transf(MX_ENTITY_t entity, MX_TRANSF_t transf, int* failure);

MX_END_DECLS
