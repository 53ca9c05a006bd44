// The checks of edges, faces and bodies, and the options that all checks share.
//
// A check returns MX_ERROR_none whatever it finds, changes nothing, and lists at most `max_faults`
// faults in a repeatable order: geometry, continuity, boundary, loops. The array is freed with
// MX_MEMORY_free.
#pragma once

#include <vormel/faults.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Curves and surfaces in themselves.
typedef int MX_CHECK_geometry_t;
enum {
  MX_CHECK_geometry_off = 18280,
  MX_CHECK_geometry_basic = 18281,   // corrupt data only
  MX_CHECK_geometry_normal = 18282,  // also degeneracies, close knots and self-intersections
  MX_CHECK_geometry_thorough = 18284
};

// Smoothness, closure and parameterisation of the geometry in use.
typedef int MX_CHECK_continuity_t;
enum { MX_CHECK_continuity_off = 18290, MX_CHECK_continuity_on = 18291 };

// Mesh defects; looked for only at the normal and thorough geometry levels.
typedef int MX_CHECK_mesh_t;
enum { MX_CHECK_mesh_off = 25940, MX_CHECK_mesh_on = 25942 };

// Whether topology and geometry fit together.
typedef int MX_CHECK_fit_t;
enum {
  MX_CHECK_fit_off = 18300,
  MX_CHECK_fit_edges = 18301,  // vertices against curves, fin curves against each other
  MX_CHECK_fit_faces = 18302,  // vertices and edges against surfaces
  MX_CHECK_fit_all = 18303
};

// A further check, on which no known fault depends.
typedef int MX_CHECK_extra_t;
enum { MX_CHECK_extra_off = 18310, MX_CHECK_extra_on = 18311 };

// A face's boundary against itself.
typedef int MX_CHECK_boundary_t;
enum { MX_CHECK_boundary_off = 18320, MX_CHECK_boundary_on = 18321 };

// Direction, nesting and winding of a face's loops.
typedef int MX_CHECK_loops_t;
enum { MX_CHECK_loops_off = 18330, MX_CHECK_loops_on = 18331 };

// Faces against each other. Editing operations take these tokens too.
typedef int MX_CHECK_face_pairs_t;
enum { MX_CHECK_face_pairs_off = 18340, MX_CHECK_face_pairs_on = 18341 };

// Orientation and nesting of shells and regions.
typedef int MX_CHECK_shells_t;
enum { MX_CHECK_shells_off = 18350, MX_CHECK_shells_on = 18351 };

// The topological structure and the identifiers.
typedef int MX_CHECK_structure_t;
enum { MX_CHECK_structure_off = 18360, MX_CHECK_structure_on = 18361 };

// Neither value raises or suppresses a fault.
typedef int MX_CHECK_variant_t;
enum { MX_CHECK_variant_reduced = 23650, MX_CHECK_variant_usual = 23651 };

// The release whose checks are to be imitated.
typedef int MX_CHECK_behaviour_t;
enum {
  MX_CHECK_behaviour_default = 23661,
  MX_CHECK_behaviour_to_13_1 = 23662,
  MX_CHECK_behaviour_to_27_0 = 23663,
  MX_CHECK_behaviour_to_30_1 = 23664,
  MX_CHECK_behaviour_to_34_1 = 23665,
  MX_CHECK_behaviour_to_37_0 = 23666,
  MX_CHECK_behaviour_current = 23667
};

// Whether the detailed forms of MX_FAULT_bad_structure and MX_FAULT_corrupt are reported.
typedef int MX_CHECK_detail_t;
enum { MX_CHECK_detail_coarse = 24720, MX_CHECK_detail_fine = 24721 };

// The two closing fields of the option records, each with one known value.
typedef int MX_CHECK_scope_t;
enum { MX_CHECK_scope_default = 25230 };
typedef int MX_CHECK_reporting_t;
enum { MX_CHECK_reporting_default = 27511 };

typedef struct MX_EDGE_check_o_t {
  int o_t_version;  // 4
  int max_faults;
  MX_CHECK_geometry_t geometry;
  MX_CHECK_continuity_t continuity;
  MX_CHECK_fit_t fit;
  MX_CHECK_extra_t extra;
  MX_CHECK_variant_t variant;
  MX_CHECK_behaviour_t behaviour;
  MX_CHECK_scope_t scope;
  MX_CHECK_reporting_t reporting;
} MX_EDGE_check_o_t;

typedef struct MX_FACE_check_o_t {
  int o_t_version;  // 5
  int max_faults;
  MX_CHECK_geometry_t geometry;
  MX_CHECK_continuity_t continuity;
  MX_CHECK_mesh_t mesh;
  MX_CHECK_fit_t fit;
  MX_CHECK_extra_t extra;
  MX_CHECK_boundary_t boundary;
  MX_CHECK_loops_t loops;
  MX_CHECK_variant_t variant;
  MX_CHECK_behaviour_t behaviour;
  MX_CHECK_scope_t scope;
  MX_CHECK_reporting_t reporting;
} MX_FACE_check_o_t;

typedef struct MX_FACE_check_pair_o_t {
  int o_t_version;  // 1
  int max_faults;
} MX_FACE_check_pair_o_t;

typedef struct MX_BODY_check_o_t {
  int o_t_version;  // 6
  int max_faults;
  MX_CHECK_geometry_t geometry;
  MX_CHECK_continuity_t continuity;
  MX_CHECK_mesh_t mesh;
  MX_CHECK_fit_t fit;
  MX_CHECK_extra_t extra;
  MX_CHECK_boundary_t boundary;
  MX_CHECK_loops_t loops;
  MX_CHECK_face_pairs_t face_pairs;
  MX_CHECK_shells_t shells;
  MX_CHECK_structure_t structure;
  MX_CHECK_variant_t variant;
  MX_CHECK_behaviour_t behaviour;
  MX_CHECK_detail_t detail;
  MX_CHECK_scope_t scope;
  MX_CHECK_reporting_t reporting;
} MX_BODY_check_o_t;

// The faults of an edge, its vertices, and the curves of the edge and its fins.
MX_ERROR_t MX_EDGE_check(MX_EDGE_t edge, const MX_EDGE_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults);

// The faults of a face, its surface and its boundary.
MX_ERROR_t MX_FACE_check(MX_FACE_t face, const MX_FACE_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults);

// The clashes between two faces, as the body check would report them.
MX_ERROR_t MX_FACE_check_pair(MX_FACE_t first, MX_FACE_t second,
                              const MX_FACE_check_pair_o_t* options, int* n_faults,
                              MX_FAULT_record_t** faults);

// The faults of a body and of everything in it.
MX_ERROR_t MX_BODY_check(MX_BODY_t body, const MX_BODY_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults);

MX_END_DECLS
