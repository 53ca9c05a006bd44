// Whether positions lie on edges, in faces and in bodies, and whether bodies lie in each other.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// The edge, or the vertex of it, that holds the position within its precision; else 0.
MX_ERROR_t MX_EDGE_contains_vector(MX_EDGE_t edge, MX_VECTOR_t position, MX_TOPOL_t* topol);

typedef struct MX_FACE_contains_vectors_o_t {
  int o_t_version;  // 2
  int n_positions;
  const MX_VECTOR_t* positions;
  MX_LOGICAL_t assume_on_surface;  // judge each position by its foot on the surface
} MX_FACE_contains_vectors_o_t;

// For each position the face, or the edge or vertex of it, that holds it within its precision;
// else 0. The caller provides `topols`.
MX_ERROR_t MX_FACE_contains_vectors(MX_FACE_t face, const MX_FACE_contains_vectors_o_t* options,
                                    MX_TOPOL_t* topols);

typedef int MX_CONTAINMENT_t;
enum {
  MX_CONTAINMENT_inside = 5701,  // in the body's material
  MX_CONTAINMENT_outside = 5702,
  MX_CONTAINMENT_on_boundary = 5703
};

// Where the position lies, and the region, face, edge or vertex that holds it. `topol` may be null.
MX_ERROR_t MX_BODY_contains_vector(MX_BODY_t body, MX_VECTOR_t position,
                                   MX_CONTAINMENT_t* containment, MX_TOPOL_t* topol);

typedef int MX_CLASH_t;
enum {
  MX_CLASH_target_in_tool = 1,
  MX_CLASH_tool_in_target = 2,
  MX_CLASH_unclassified = 3,
  MX_CLASH_abutting = 4,               // they touch from outside
  MX_CLASH_tool_touches_inside = 5,    // the tool lies in the target and touches its boundary
  MX_CLASH_target_touches_inside = 6,  // the target lies in the tool and touches its boundary
  MX_CLASH_overlapping = 7
};

typedef struct MX_TOPOL_clash_o_t {
  int o_t_version;        // 3
  MX_LOGICAL_t find_all;  // the flag at byte 24: go on after the first clash
  MX_LOGICAL_t classify;  // the flag at byte 25: say how touching pairs clash
} MX_TOPOL_clash_o_t;

typedef struct MX_CLASH_record_t {
  MX_TOPOL_t target;
  int target_index;
  MX_TOPOL_t tool;
  int tool_index;
  MX_CLASH_t type;
} MX_CLASH_record_t;

// The pairs of a target and a tool that meet or, for closed bodies, lie one in the other. Each
// transform argument is null or points to one transform, 0 for none, for its whole list. The array
// is freed with MX_MEMORY_free.
MX_ERROR_t MX_TOPOL_clash(int n_targets, const MX_TOPOL_t* targets,
                          const MX_TRANSF_t* target_transforms, int n_tools,
                          const MX_TOPOL_t* tools, const MX_TRANSF_t* tool_transforms,
                          const MX_TOPOL_clash_o_t* options, int* n_clashes,
                          MX_CLASH_record_t** clashes);

MX_END_DECLS
