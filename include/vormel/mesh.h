// Meshes (triangulated surfaces): their elements, their boundaries and their defects.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// A handle to an element of a mesh; all zero is the null handle.
typedef struct MX_MTOPOL_t {
  MX_MESH_t mesh;
  int number;  // negative: a vertex; up to the facet count: a facet; higher: a fin
} MX_MTOPOL_t;
typedef MX_MTOPOL_t MX_MFACET_t;  // a triangle
typedef MX_MTOPOL_t MX_MFIN_t;    // a side of a triangle, running to its vertex
typedef MX_MTOPOL_t MX_MVERTEX_t;

// Walks.

typedef int MX_WALK_t;
enum { MX_WALK_go_on = 100260, MX_WALK_stop = 100261 };

typedef void (*MX_MTOPOL_visit_f_t)(MX_MTOPOL_t element, MX_POINTER_t context, MX_WALK_t* status);

MX_ERROR_t MX_MESH_ask_n_mfacets(MX_MESH_t mesh, int* n_mfacets);
MX_ERROR_t MX_MESH_ask_n_mvertices(MX_MESH_t mesh, int* n_mvertices);

// Call back once per element, in a fixed order. The callback may query the kernel.
MX_ERROR_t MX_MESH_do_for_all_mfacets(MX_MESH_t mesh, MX_MTOPOL_visit_f_t visit,
                                      MX_POINTER_t context);
MX_ERROR_t MX_MESH_do_for_all_mvertices(MX_MESH_t mesh, MX_MTOPOL_visit_f_t visit,
                                        MX_POINTER_t context);

// The three corners, in order.
MX_ERROR_t MX_MFACET_ask_mvertices(MX_MFACET_t mfacet, MX_MVERTEX_t mvertices[3]);
MX_ERROR_t MX_MFACET_ask_positions(MX_MFACET_t mfacet, MX_VECTOR_t positions[3]);

MX_ERROR_t MX_MFIN_ask_mfacet(MX_MFIN_t mfin, MX_MFACET_t* mfacet);
// The fin of the neighbouring facet on the same side; null on the boundary.
MX_ERROR_t MX_MFIN_ask_mfin_adjacent(MX_MFIN_t mfin, MX_MFIN_t* adjacent);
MX_ERROR_t MX_MFIN_ask_mvertex(MX_MFIN_t mfin, MX_MVERTEX_t* mvertex);
MX_ERROR_t MX_MFIN_ask_previous_in_mfacet(MX_MFIN_t mfin, MX_MFIN_t* previous);

// One of the fins that run to the vertex.
MX_ERROR_t MX_MVERTEX_ask_mfin(MX_MVERTEX_t mvertex, MX_MFIN_t* mfin);
MX_ERROR_t MX_MVERTEX_ask_position(MX_MVERTEX_t mvertex, MX_VECTOR_t* position);

// Evaluation.

typedef struct MX_MESH_eval_with_mtopol_o_t {
  int o_t_version;  // 2
  MX_LOGICAL_t want_mtopol;
} MX_MESH_eval_with_mtopol_o_t;

// Maps the parameters that a range query gave back to a position and its facet, and to the
// smallest element (vertex, fin or facet) that holds the position.
MX_ERROR_t MX_MESH_eval_with_mtopol(MX_MESH_t mesh, MX_UV_t uv,
                                    const MX_MESH_eval_with_mtopol_o_t* options,
                                    MX_VECTOR_t* position, MX_MFACET_t* mfacet,
                                    MX_MTOPOL_t* mtopol);

typedef struct MX_MESH_discard_normals_o_t {
  int o_t_version;  // 1
} MX_MESH_discard_normals_o_t;

// Drops the normals stored at the vertices; the facets' own normals serve from then on.
MX_ERROR_t MX_MESH_discard_normals(MX_MESH_t mesh, const MX_MESH_discard_normals_o_t* options);

// Boundaries.

typedef int MX_MESH_boundary_split_t;
enum { MX_MESH_boundary_split_none = 26330 };

typedef struct MX_MESH_find_laminar_mfins_o_t {
  int o_t_version;  // 2
  int n_positions;  // 0: every boundary; else only those through these positions
  const MX_VECTOR_t* positions;
  MX_LOGICAL_t want_plines;
  MX_MESH_boundary_split_t split;
} MX_MESH_find_laminar_mfins_o_t;

typedef struct MX_MESH_find_laminar_mfins_r_t {
  int n_plines;
  MX_CURVE_t* plines;  // one new orphan polyline per boundary
} MX_MESH_find_laminar_mfins_r_t;

MX_ERROR_t MX_MESH_find_laminar_mfins(MX_MESH_t mesh, const MX_MESH_find_laminar_mfins_o_t* options,
                                      MX_MESH_find_laminar_mfins_r_t* result);
MX_ERROR_t MX_MESH_find_laminar_mfins_r_f(MX_MESH_find_laminar_mfins_r_t* result);

// Defects.

typedef int MX_MESH_defect_t;
enum {
  MX_MESH_defect_non_manifold = 26001,      // a side with more than two facets
  MX_MESH_defect_slit = 26002,              // boundary sides that lie on one another
  MX_MESH_defect_corrupt = 26003,           // neighbouring facets of opposite sense
  MX_MESH_defect_degenerate_facet = 26004,  // a side of no length
  MX_MESH_defect_flat_facet = 26005,        // a facet of no height
  MX_MESH_defect_self_intersection = 26006,
  MX_MESH_defect_disjoint = 26007,  // facets that are not connected
  MX_MESH_defect_foldover = 26008,
  MX_MESH_defect_off_boundary = 26009  // the mesh does not end on the edges of its face
};

typedef struct MX_MESH_defect_details_t {
  MX_MESH_defect_t defect;
  int n_mtopols;
  MX_MTOPOL_t* mtopols;  // the elements concerned
  MX_VECTOR_t position;
} MX_MESH_defect_details_t;

typedef struct MX_MESH_defect_array_t {
  int n_defects;
  MX_MESH_defect_details_t* defects;
} MX_MESH_defect_array_t;

// Frees what one record holds.
MX_ERROR_t MX_MESH_defect_details_f(MX_MESH_defect_details_t* details);
// Frees the records and what they hold.
MX_ERROR_t MX_MESH_defect_array_f(MX_MESH_defect_array_t* defects);

// The limits of a search or repair; one that is not given is the session precision.
typedef struct MX_MESH_tolerances_t {
  MX_LOGICAL_t have_tolerance;
  double tolerance;
  MX_LOGICAL_t have_degen_tolerance;
  double degen_tolerance;
  MX_LOGICAL_t have_slit_tolerance;
  double slit_tolerance;
  MX_LOGICAL_t have_height_tolerance;
  double height_tolerance;
} MX_MESH_tolerances_t;

enum {
  MX_MESH_find_degenerate_yes = 25951,
  MX_MESH_find_flat_yes = 25961,
  MX_MESH_find_slits_yes = 26121,
  MX_MESH_find_self_ints_no = 25972,
  MX_MESH_find_self_ints_yes = 25973,
  MX_MESH_find_foldovers_no = 25980,
  MX_MESH_find_foldovers_yes = 25981,
  MX_MESH_find_disjoint_yes = 25991
};

typedef struct MX_MESH_find_defects_o_t {
  int o_t_version;  // 3
  MX_MESH_tolerances_t tolerances;
  int find_degenerate;
  int find_flat;
  int find_slits;
  int find_self_ints;
  int find_foldovers;
  double max_foldover_angle;
  int find_disjoint;
} MX_MESH_find_defects_o_t;

// The array is freed with MX_MEMORY_free, each record with MX_MESH_defect_details_f.
MX_ERROR_t MX_MESH_find_defects(MX_MESH_t mesh, const MX_MESH_find_defects_o_t* options,
                                int* n_defects, MX_MESH_defect_details_t** defects);

enum {
  MX_MESH_fix_degenerate_yes = 26071,
  MX_MESH_fix_self_ints_no = 26082,
  MX_MESH_fix_self_ints_yes = 26083,
  MX_MESH_fix_foldovers_no = 26060,
  MX_MESH_fix_foldovers_yes = 26061,
  MX_MESH_fix_disjoint_split = 26090  // each connected part becomes a mesh
};

typedef struct MX_MESH_fix_defects_o_t {
  int o_t_version;  // 2
  MX_MESH_tolerances_t tolerances;
  int fix_degenerate;
  int fix_self_ints;
  int fix_foldovers;
  double max_foldover_angle;
  int fix_disjoint;
} MX_MESH_fix_defects_o_t;

typedef int MX_MESH_fix_status_t;
enum {
  MX_MESH_fix_status_complete = 26100,
  MX_MESH_fix_status_partial = 26101,
  MX_MESH_fix_status_failed = 26102
};

// Both arrays are freed with MX_MEMORY_free, each entry of the second with
// MX_MESH_defect_array_f.
typedef struct MX_MESH_fix_defects_r_t {
  MX_MESH_fix_status_t status;
  int n_meshes;
  MX_MESH_t* meshes;
  MX_MESH_defect_array_t* remaining_defects;  // one entry per mesh
} MX_MESH_fix_defects_r_t;

// Makes new orphan meshes without the defects, and leaves the given one as it is.
MX_ERROR_t MX_MESH_fix_defects(MX_MESH_t mesh, const MX_MESH_fix_defects_o_t* options,
                               MX_MESH_fix_defects_r_t* result);

typedef struct MX_FACE_fix_mesh_defects_o_t {
  int o_t_version;  // 2
  MX_LOGICAL_t have_tolerance;
  double tolerance;
} MX_FACE_fix_mesh_defects_o_t;

typedef struct MX_FACE_fix_mesh_defects_r_t {
  int n_unfixed_faces;
  MX_FACE_t* unfixed_faces;
} MX_FACE_fix_mesh_defects_r_t;

// Gives each face a repaired mesh. The tracking is freed with MX_ENTITY_track_r_f.
MX_ERROR_t MX_FACE_fix_mesh_defects(int n_faces, const MX_FACE_t* faces,
                                    const MX_FACE_fix_mesh_defects_o_t* options,
                                    MX_ENTITY_track_r_t* tracking,
                                    MX_FACE_fix_mesh_defects_r_t* result);
MX_ERROR_t MX_FACE_fix_mesh_defects_r_f(MX_FACE_fix_mesh_defects_r_t* result);

MX_END_DECLS
