// Inspection: finding the faults of a body without changing it.
#pragma once

#include <stddef.h>

#include <mendrix/base.h>

// Which pairs of faces are tested for clashes.
typedef int MND_BODY_check_fa_fa_t;
enum {
  MND_BODY_check_fa_fa_no = 10130,
  MND_BODY_check_fa_fa_all = 10131,   // every pair whose boxes overlap
  MND_BODY_check_fa_fa_local = 10132  // pairs that share a vertex
};

// Whether the construction geometry of the part is checked.
typedef int MND_BODY_check_part_geom_t;
enum { MND_BODY_check_part_geom_no = 10140, MND_BODY_check_part_geom_yes = 10141 };

// Whether the nominal curves of the edges are checked.
typedef int MND_BODY_check_nom_geom_t;
enum { MND_BODY_check_nom_geom_no = 10150, MND_BODY_check_nom_geom_yes = 10151 };

// Whether the edges, the faces and their geometry are checked.
typedef int MND_BODY_check_model_t;
enum { MND_BODY_check_model_no = 10160, MND_BODY_check_model_yes = 10161 };

// Options of MND_BODY_inspect.
typedef struct MND_BODY_inspect_o_t {
  int o_t_version;
  int mnd_version;
  // The most faults to find. Default: 100000.
  int max_faults;
  MND_BODY_check_fa_fa_t check_fa_fa;
  MND_BODY_check_part_geom_t check_part_geometry;
  MND_BODY_check_nom_geom_t check_nominal_geometry;
  MND_BODY_check_model_t check_model;
  int n_edges;
  // Edges to examine; with no edges and no faces, the whole body is examined. Default: none.
  const MX_EDGE_t* edges;
  int n_faces;
  // Faces to examine. Default: none.
  const MX_FACE_t* faces;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_inspect_o_t;

#define MND_BODY_inspect_o_defaults                                                     \
  {                                                                                     \
    .o_t_version = 3, .mnd_version = 0, .max_faults = 100000,                           \
    .check_fa_fa = MND_BODY_check_fa_fa_local,                                          \
    .check_part_geometry = MND_BODY_check_part_geom_yes,                                \
    .check_nominal_geometry = MND_BODY_check_nom_geom_yes,                              \
    .check_model = MND_BODY_check_model_yes, .n_edges = 0, .edges = NULL, .n_faces = 0, \
    .faces = NULL, .thread_safety_policy = MND_thread_safety_chain                      \
  }

// What is wrong.
typedef int MND_inspect_state_t;
enum {
  MND_inspect_state_bad_structure = 50900,  // the topology does not fit the body type
  MND_inspect_state_bad_identifiers = 50901,
  MND_inspect_state_inside_out = 50902,
  MND_inspect_state_bad_regions = 50903,  // shells lie in the wrong regions
  MND_inspect_state_ring_edge_on_open_curve = 50904,
  MND_inspect_state_vertex_off_curve = 50905,
  MND_inspect_state_edge_against_curve = 50906,
  MND_inspect_state_fin_curves_apart = 50907,
  MND_inspect_state_vertices_touch = 50908,
  MND_inspect_state_other_edge_fault = 50909,  // an edge fault of no stated kind
  MND_inspect_state_edges_touch = 50910,
  MND_inspect_state_nominal_curve_open = 50911,
  MND_inspect_state_vertex_off_nominal_curve = 50912,
  MND_inspect_state_nominal_curve_strays = 50913,
  MND_inspect_state_edge_against_nominal_curve = 50914,
  MND_inspect_state_corrupt_geometry = 50915,
  MND_inspect_state_vertex_off_surface = 50916,
  MND_inspect_state_edge_off_surface = 50917,
  MND_inspect_state_bad_edge_order = 50918,  // round one vertex
  MND_inspect_state_missing_vertex = 50919,  // at a singular point of the surface
  MND_inspect_state_bad_loops = 50920,       // they bound no single region of the surface
  MND_inspect_state_boundary_crosses_itself = 50921,
  MND_inspect_state_boundary_contact = 50922,  // another contact within a face's boundary
  MND_inspect_state_boundary_not_checked = 50923,
  MND_inspect_state_faces_clash = 50924,
  MND_inspect_state_self_intersecting_geometry = 50925,
  MND_inspect_state_degenerate_geometry = 50926,
  MND_inspect_state_bad_shell = 50927,
  MND_inspect_state_other_shell_fault = 50928,  // a shell fault of no stated kind
  MND_inspect_state_shells_clash = 50929,
  MND_inspect_state_not_smooth = 50930,    // geometry in use is not G1
  MND_inspect_state_unsound_edge = 50931,  // the check could not go on
  MND_inspect_state_check_failed = 50932,  // says nothing of the model
  MND_inspect_state_missing_geometry = 50933,
  MND_inspect_state_first_sheet_fault = 50934,  // up to 50937: faults of a trimmed sheet
  MND_inspect_state_first_other_fault = 50938,  // up to 50948: kernel faults of no stated kind
  MND_inspect_state_curve_knots_too_close = 50949,
  MND_inspect_state_u_knots_too_close = 50950,
  MND_inspect_state_v_knots_too_close = 50951,
  MND_inspect_state_laminar_edges_touch = 50952,
  MND_inspect_state_bad_seam = 50953,  // closed, but not periodic or not smooth there
  MND_inspect_state_bad_u_parameters = 50954,
  MND_inspect_state_bad_u_parameters_2 = 50955,
  MND_inspect_state_bad_v_parameters = 50956,
  MND_inspect_state_bad_v_parameters_2 = 50957,
  MND_inspect_state_bad_parameters = 50958,
  MND_inspect_state_bad_parameters_2 = 50959,
  MND_inspect_state_first_mesh_defect = 50960,      // up to 50966: the kinds of mesh defect
  MND_inspect_state_mesh_edge_too_precise = 50967,  // between mesh and ordinary geometry
  MND_inspect_state_mesh_face_defect = 50968,
  MND_inspect_state_unknown = 51999
};

// One entity that takes part in a fault, and where on it.
typedef struct MND_inspect_fault_entity_t {
  // 0 when the slot is not used.
  MX_ENTITY_t entity;
  // A point on or near the entity; the origin when none is known.
  MX_VECTOR_t position;
  // The parameters concerned. On a curve, u is its parameter and v is 0.
  MX_UVBOX_t param_box;
  // Always 0.
  double scale;
} MND_inspect_fault_entity_t;

// One fault.
typedef struct MND_inspect_fault_t {
  MND_inspect_state_t state;
  MND_inspect_fault_entity_t entity1;
  MND_inspect_fault_entity_t entity2;
  MND_inspect_fault_entity_t entity3;
} MND_inspect_fault_t;

MX_BEGIN_DECLS

// Finds the faults of a body, or of the given edges and faces, and changes nothing. The faults are
// in an array of kernel memory that the caller frees; with none it is null.
MND_API MND_ERROR_t MND_BODY_inspect(MX_BODY_t body, const MND_BODY_inspect_o_t* options,
                                     int* n_faults, MND_inspect_fault_t** faults);

MX_END_DECLS
