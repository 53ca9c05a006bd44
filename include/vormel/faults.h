// What the check functions report: the fault record and the fault tokens.
#pragma once

#include <vormel/types.h>

// Each token's comment gives, in brackets, its first entity, then its second and its point where
// it has them.
typedef int MX_FAULT_t;

// Bodies, regions and shells.
enum {
  MX_FAULT_inside_out = 13801,          // an outer shell encloses negative volume [body]
  MX_FAULT_bad_structure = 13802,       // topology corrupt, or invalid for the body's type [body]
  MX_FAULT_bad_shell = 13828,           // disconnected, or its face sides do not fit [shell]
  MX_FAULT_shells_clash = 13834,        // [shell, shell, position]
  MX_FAULT_bad_regions = 13835,         // sound shells in the wrong regions [body]
  MX_FAULT_bad_identifiers = 13836,     // invalid or duplicated [body]
  MX_FAULT_faces_clash = 13816,         // [face, face, position]
  MX_FAULT_laminar_edges_touch = 22902  // not joined where they meet [edge, edge, position]
};

// Faces.
enum {
  MX_FAULT_missing_geometry = 13803,      // [face, edge or vertex]
  MX_FAULT_boundary_crosses = 13804,      // [fin or loop, fin or loop, position]
  MX_FAULT_vertex_off_face = 13822,       // [face, vertex, position]
  MX_FAULT_edge_off_face = 13823,         // [face, edge, position]
  MX_FAULT_edge_order_at_vertex = 13824,  // [face, vertex, position]
  MX_FAULT_missing_vertex = 13825,        // a singular point has none [face, 0, position]
  MX_FAULT_inconsistent_loops = 13826,    // they bound no single region [face]
  MX_FAULT_boundary_contact = 13830,      // [edge or fin, edge or fin, position]
  MX_FAULT_edge_contact = 13831           // [edge or fin, edge or fin, position]
};

// Edges.
enum {
  MX_FAULT_ring_on_open_curve = 13817,     // [edge]
  MX_FAULT_vertex_off_curve = 13818,       // [edge, vertex, position]
  MX_FAULT_curve_reversed = 13819,         // [edge]
  MX_FAULT_fin_curves_apart = 13820,       // [edge, 0, position]
  MX_FAULT_vertices_touch = 13821,         // [edge, 0, position]
  MX_FAULT_nominal_not_closed = 13837,     // [edge, vertex, position]
  MX_FAULT_vertex_off_nominal = 13838,     // [edge, vertex, position]
  MX_FAULT_nominal_strays = 13839,         // [edge, 0, position]
  MX_FAULT_nominal_reversed = 13840,       // [edge]
  MX_FAULT_mixed_edge_too_precise = 24631  // between mesh and ordinary geometry [edge]
};

// A check that could not be finished.
enum {
  MX_FAULT_unsound_edge = 13810,      // an edge is to blame [face or edge]
  MX_FAULT_check_failed = 13812,      // says nothing of the model [entity, other face of a pair]
  MX_FAULT_face_check_failed = 13829  // no edge is to blame [face]
};

// Curves and surfaces.
enum {
  MX_FAULT_self_intersection = 13805,  // [geometry, 0, position]
  MX_FAULT_degenerate = 13806,         // [geometry, 0, position]
  MX_FAULT_corrupt = 13808,            // the data contradict themselves [geometry]
  MX_FAULT_corrupt_2 = 22893,          // not told apart from MX_FAULT_corrupt
  MX_FAULT_close_knots = 22899,        // [B-curve, the curve that uses it, (t)]
  MX_FAULT_close_u_knots = 22900,      // [B-surface, the same, (u)]
  MX_FAULT_close_v_knots = 22901       // [B-surface, the same, (v)]
};

// Continuity and parameterisation of geometry in use. A token ending in _2 is a second kind of its
// namesake that takes the same repair.
enum {
  MX_FAULT_not_g1 = 13827,       // [face, edge or fin, a fin's curve]
  MX_FAULT_bad_closure = 22903,  // closed, but not periodic or not smooth there [face or edge]
  MX_FAULT_bad_u_parameterisation = 22904,  // [face, 0, (u low, u high, v)]
  MX_FAULT_bad_v_parameterisation = 22905,  // [face, 0, (v low, v high, u)]
  MX_FAULT_bad_parameterisation = 22906,    // [face, 0, position]
  MX_FAULT_bad_u_parameterisation_2 = 22907,
  MX_FAULT_bad_v_parameterisation_2 = 22908,
  MX_FAULT_bad_parameterisation_2 = 22909
};

// The detailed forms of MX_FAULT_bad_structure [body]. Every value from the first to the last that
// has no name of its own is a non-manifold condition.
enum {
  MX_FAULT_first_structure_detail = 24622,
  MX_FAULT_last_structure_detail = 24706,
  MX_FAULT_non_manifold = MX_FAULT_first_structure_detail,

  // MX_BODY_repair_shells clears these.
  MX_FAULT_shell_structure_1 = 24626,
  MX_FAULT_shell_structure_2 = 24629,
  MX_FAULT_shell_structure_3 = 24635,
  MX_FAULT_shell_structure_4 = 24642,
  MX_FAULT_shell_structure_5 = 24652,
  MX_FAULT_shell_structure_6 = 24676,
  MX_FAULT_shell_structure_7 = 24679,
  MX_FAULT_shell_structure_8 = 24685,
  MX_FAULT_shell_structure_9 = 24686,
  MX_FAULT_shell_structure_10 = 24688,

  // These have no repair, and do not make a body unfit for other repairs.
  MX_FAULT_other_structure_1 = 24638,
  MX_FAULT_other_structure_2 = 24644,
  MX_FAULT_other_structure_3 = 24645,
  MX_FAULT_other_structure_4 = 24666,
  MX_FAULT_other_structure_5 = 24667,
  MX_FAULT_other_structure_6 = 24668
};

// The detailed forms of MX_FAULT_corrupt [geometry]; each follows one for the same geometry.
enum {
  MX_FAULT_first_corrupt_detail = 25760,
  MX_FAULT_last_corrupt_detail = 25802,
  MX_FAULT_bad_u_ends = 25772,  // of a B-surface: bad closure or seam
  MX_FAULT_bad_v_ends = 25773,
  MX_FAULT_offset_negligible = 25784,
  MX_FAULT_offset_disagrees_with_base = 25785,
  MX_FAULT_offset_base_not_g1 = 25786,
  MX_FAULT_spcurve_outside_surface = 25787,
  MX_FAULT_spcurve_not_g1 = 25788,
  MX_FAULT_spcurve_not_g1_2 = 25789,
  MX_FAULT_spcurve_not_c1 = 25790,
  MX_FAULT_spcurve_not_c1_2 = 25791,
  MX_FAULT_spcurve_bad_uv_curve = 25792,
  MX_FAULT_profile_crosses_axis = 25794,
  MX_FAULT_profile_along_sweep = 25795,  // the point's x is the u parameter
  MX_FAULT_trim_reversed = 25796,        // or empty
  MX_FAULT_trim_outside_basis = 25797,
  MX_FAULT_trim_ends_disagree = 25798,
  MX_FAULT_bad_u_ends_2 = 25801,
  MX_FAULT_bad_v_ends_2 = MX_FAULT_last_corrupt_detail
};

// Mesh defects, one token per kind of defect record.
enum {
  MX_FAULT_mesh_1 = 25930,  // this and the next four: [mesh, 0, (u, v)]
  MX_FAULT_mesh_2 = 25931,
  MX_FAULT_mesh_3 = 25932,
  MX_FAULT_mesh_4 = 25933,
  MX_FAULT_mesh_5 = 25934,
  MX_FAULT_mesh_6 = 25935,  // this and the next: [mesh, 0, position or zero]
  MX_FAULT_mesh_7 = 25936,
  MX_FAULT_mesh_face = 25937,  // [face, 0, position or zero]
  MX_FAULT_mesh_other = 26008  // the defect's own token, which no check reports [mesh]
};

typedef struct MX_FAULT_record_t {
  MX_FAULT_t token;
  MX_ENTITY_t first;
  MX_ENTITY_t second;  // or 0
  MX_VECTOR_t point;   // zero when the token has none
} MX_FAULT_record_t;
