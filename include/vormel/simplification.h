// The kernel's own simplification: exact analytic forms, and one tag for coincident geometry.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// Replaces geometry that is exactly analytic by its analytic form and lists what it made. With
// `within_faces` only the part of a surface that its face uses has to be analytic.
MX_ERROR_t MX_BODY_simplify_geom(MX_BODY_t body, MX_LOGICAL_t within_faces, int* n_new_geoms,
                                 MX_GEOM_t** new_geoms);

typedef struct MX_FACE_simplify_geom_o_t {
  int o_t_version;
  MX_LOGICAL_t list_geoms;  // otherwise the outputs are left empty
} MX_FACE_simplify_geom_o_t;
#define MX_FACE_simplify_geom_o_defaults \
  { .o_t_version = 1, .list_geoms = 0 }

// The same for the given faces and their edges. Both outputs may be null.
MX_ERROR_t MX_FACE_simplify_geom(int n_faces, const MX_FACE_t* faces,
                                 const MX_FACE_simplify_geom_o_t* options, int* n_new_geoms,
                                 MX_GEOM_t** new_geoms);

// Gives exactly coincident curves or surfaces of the body one tag, and counts those that went.
MX_ERROR_t MX_BODY_share_geom(MX_BODY_t body, MX_LOGICAL_t analytic_only, int* n_removed);

MX_END_DECLS
