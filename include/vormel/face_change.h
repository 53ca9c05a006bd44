// Giving faces other surfaces: replacement, offsetting and the general face change. Edges and
// vertices are recomputed against the unmoved neighbours, and made tolerant where they must be.
#pragma once

#include <vormel/check.h>
#include <vormel/local_edit.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_EDGE_CURVES_t;
enum {
  MX_EDGE_CURVES_hints =
      22660,  // the kernel computes the curves; listed ones may not match the edge count
  MX_EDGE_CURVES_given = 22661,  // listed curves other than 0 are used
};

// What the caller knows about edges that will be recomputed. `curves` and `tolerances` may be null.
typedef struct MX_EDGE_data_t {
  int n_edges;
  const MX_EDGE_t* edges;
  const MX_CURVE_t* curves;  // 0 for an edge whose curve is to be computed
  const double* tolerances;
  MX_EDGE_CURVES_t use;
} MX_EDGE_data_t;
#define MX_EDGE_data_defaults \
  { .n_edges = 0, .edges = 0, .curves = 0, .tolerances = 0, .use = MX_EDGE_CURVES_hints }

// The same for vertices.
typedef struct MX_VERTEX_data_t {
  int n_vertices;
  const MX_VERTEX_t* vertices;
  const MX_VECTOR_t* positions;
  const double* tolerances;  // 0.0 for none
} MX_VERTEX_data_t;
#define MX_VERTEX_data_defaults \
  { .n_vertices = 0, .vertices = 0, .positions = 0, .tolerances = 0 }

typedef struct MX_EDGE_group_t {
  const MX_EDGE_t* edges;
  int n_edges;
} MX_EDGE_group_t;

typedef int MX_EDGE_GROUP_KIND_t;
enum {
  MX_EDGE_GROUP_KIND_plain = 25720,
};

typedef int MX_EDGE_GROUP_ROLE_t;
enum {
  MX_EDGE_GROUP_ROLE_curve_supplied = 26410,   // one edge, with its curve
  MX_EDGE_GROUP_ROLE_offset_boundary = 26411,  // edges that bound an offset patch
};

// Edge data by groups; each array has one entry per group. `curves` and `uses` may be null; the
// reserved pointers must be.
typedef struct MX_EDGE_groups_t {
  int n_groups;
  const MX_EDGE_group_t* groups;
  const MX_EDGE_GROUP_KIND_t* kinds;
  const MX_EDGE_GROUP_ROLE_t* roles;
  const void* reserved_1;
  const MX_CURVE_t* curves;
  const void* reserved_2[4];
  const MX_EDGE_CURVES_t* uses;
} MX_EDGE_groups_t;
#define MX_EDGE_groups_defaults                                                       \
  {                                                                                   \
    .n_groups = 0, .groups = 0, .kinds = 0, .roles = 0, .reserved_1 = 0, .curves = 0, \
    .reserved_2 = {0, 0, 0, 0}, .uses = 0                                             \
  }

// What becomes of a face that is given the surface of a neighbour.
typedef int MX_FACE_MERGE_t;
enum {
  MX_FACE_MERGE_no = 22300,
  MX_FACE_MERGE_yes = 22302,  // the two merge, and exactly one tag survives
};

typedef int MX_REPLACE_t;
enum {
  MX_REPLACE_strict = 22650,
  MX_REPLACE_permissive =
      22651,  // for a second try after MX_LOCAL_faulty_faces or MX_LOCAL_unusable_curve
};

typedef int MX_FACE_LISTED_t;
enum {
  MX_FACE_LISTED_no = 23280,
  MX_FACE_LISTED_yes = 23281,
};

typedef struct MX_FACE_replace_surfs_3_o_t {
  int o_t_version;
  MX_CHECK_face_pairs_t clash_test;
  MX_EDGE_data_t edge_data;
  MX_VERTEX_data_t vertex_data;
  int reserved[12];  // zeros
  MX_FACE_MERGE_t merge;
  MX_REPLACE_t strictness;
  MX_BEHAVE_t behaviour;
  MX_FACE_LISTED_t listed;  // whether the next two fields are read
  int n_listed_faces;
  const MX_FACE_t* listed_faces;
} MX_FACE_replace_surfs_3_o_t;
#define MX_FACE_replace_surfs_3_o_defaults                                                        \
  {                                                                                               \
    .o_t_version = 6, .clash_test = MX_CHECK_face_pairs_off, .edge_data = MX_EDGE_data_defaults,  \
    .vertex_data = MX_VERTEX_data_defaults, .reserved = {0}, .merge = MX_FACE_MERGE_no,           \
    .strictness = MX_REPLACE_strict, .behaviour = MX_BEHAVE_current, .listed = MX_FACE_LISTED_no, \
    .n_listed_faces = 0, .listed_faces = 0                                                        \
  }

// Gives each face its surface; a sense is the face's against the new surface. Faces, surfaces and,
// where possible, edges keep their tags. A face given its own surface is still rebuilt, and with
// the opposite sense is turned over while its loops keep their direction.
MX_ERROR_t MX_FACE_replace_surfs_3(int n_faces, const MX_FACE_t* faces, const MX_SURF_t* surfs,
                                   const MX_LOGICAL_t* senses, double tolerance,
                                   const MX_FACE_replace_surfs_3_o_t* options,
                                   MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result);

typedef int MX_CHANGE_t;
enum {
  MX_CHANGE_none = 22060,  // only the edge and vertex data of the options are applied
  MX_CHANGE_offset = 22061,
  MX_CHANGE_replace = 22064,
  MX_CHANGE_blend = 22065,
};

typedef struct MX_CHANGE_offset_o_t {
  int o_t_version;
  int reserved[7];
} MX_CHANGE_offset_o_t;
#define MX_CHANGE_offset_o_defaults                                       \
  {                                                                       \
    .o_t_version = 5, .reserved = { 22152, 0, 24850, 0, 22313, 0, 25190 } \
  }

typedef struct MX_CHANGE_replace_o_t {
  int o_t_version;
  MX_FACE_MERGE_t merge;
  MX_FACE_LISTED_t listed;
} MX_CHANGE_replace_o_t;
#define MX_CHANGE_replace_o_defaults \
  { .o_t_version = 3, .merge = MX_FACE_MERGE_no, .listed = MX_FACE_LISTED_no }

// The side of a supporting face on which a blend lies.
typedef int MX_BLEND_SIDE_t;
enum {
  MX_BLEND_SIDE_concave = 22320,
  MX_BLEND_SIDE_convex = 22321,
};

typedef struct MX_CHANGE_blend_o_t {
  int o_t_version;
  int reserved_1;
  double radius;                 // 0.0: found from the face
  int n_unders;                  // 0 to 3; 0: found from the face
  const MX_FACE_t* unders;       // the supporting faces
  const MX_BLEND_SIDE_t* sides;  // one per supporting face, or null
  const void* reserved_3;        // null
  int reserved_2;
} MX_CHANGE_blend_o_t;
#define MX_CHANGE_blend_o_defaults                                                                \
  {                                                                                               \
    .o_t_version = 5, .reserved_1 = 22201, .radius = 0.0, .n_unders = 0, .unders = 0, .sides = 0, \
    .reserved_3 = 0, .reserved_2 = 18441                                                          \
  }

// One change. Only the fields of its kind are read.
typedef struct MX_FACE_change_t {
  MX_CHANGE_t kind;
  double offset_distance;  // signed, along the face normal
  const MX_CHANGE_offset_o_t* offset_options;
  MX_SURF_t surf;      // the replacing surface
  MX_LOGICAL_t sense;  // of the face against that surface
  const MX_CHANGE_replace_o_t* replace_options;
  const MX_CHANGE_blend_o_t* blend_options;
} MX_FACE_change_t;
#define MX_FACE_change_defaults                                                                 \
  {                                                                                             \
    .kind = MX_CHANGE_none, .offset_distance = 0.0, .offset_options = 0, .surf = 0, .sense = 0, \
    .replace_options = 0, .blend_options = 0                                                    \
  }

// How neighbouring faces may grow to meet the changed ones.
typedef int MX_CHANGE_GROWTH_t;
enum {
  MX_CHANGE_GROWTH_plain = 24120,
  MX_CHANGE_GROWTH_extended = 24123,
};

typedef int MX_CHANGE_TRACKING_t;
enum {
  MX_CHANGE_TRACKING_plain = 24280,
  MX_CHANGE_TRACKING_detailed = 24281,
};

// Whether the kernel's report names what obstructed the change, also when it fails: in records of
// type 23873 (vertices), 23874 (edges), 23880 (faces) and 24401 (surfaces too small).
typedef int MX_CHANGE_REPORT_t;
enum {
  MX_CHANGE_REPORT_off = 25000,
  MX_CHANGE_REPORT_on = 25001,
};

typedef int MX_CHANGE_STRICTNESS_t;
enum {
  MX_CHANGE_STRICTNESS_permissive = 25490,
  MX_CHANGE_STRICTNESS_strict = 25492,
};

typedef struct MX_FACE_change_o_t {
  int o_t_version;
  MX_LOGICAL_t check_faces;  // test the changed faces, for MX_LOCAL_faulty_faces
  MX_LOGICAL_t reserved_flag;
  MX_CHECK_face_pairs_t clash_test;
  MX_EDGE_groups_t edge_groups;
  MX_EDGE_data_t edge_data;
  MX_VERTEX_data_t vertex_data;
  int reserved_vertices[12];  // zeros
  int reserved_1;
  MX_BEHAVE_t behaviour;
  int reserved_2;
  MX_CHANGE_GROWTH_t growth;
  const void* reserved_pointers_1[2];  // null
  MX_CHANGE_TRACKING_t tracking;
  int reserved_3;
  MX_CLASH_CURE_t clash_cure;
  const void* reserved_pointers_2[2];  // null
  MX_LOGICAL_t report_small_surfs;  // name faces whose surfaces need extending (record type 24401)
  int reserved_4;
  MX_CHANGE_REPORT_t report;
  MX_CHANGE_STRICTNESS_t strictness;
} MX_FACE_change_o_t;
#define MX_FACE_change_o_defaults                                                               \
  {                                                                                             \
    .o_t_version = 16, .check_faces = 0, .reserved_flag = 0,                                    \
    .clash_test = MX_CHECK_face_pairs_off, .edge_groups = MX_EDGE_groups_defaults,              \
    .edge_data = MX_EDGE_data_defaults, .vertex_data = MX_VERTEX_data_defaults,                 \
    .reserved_vertices = {0}, .reserved_1 = 22731, .behaviour = MX_BEHAVE_current,              \
    .reserved_2 = 23840, .growth = MX_CHANGE_GROWTH_plain, .reserved_pointers_1 = {0, 0},       \
    .tracking = MX_CHANGE_TRACKING_plain, .reserved_3 = 24320, .clash_cure = MX_CLASH_CURE_off, \
    .reserved_pointers_2 = {0, 0}, .report_small_surfs = 0, .reserved_4 = 24820,                \
    .report = MX_CHANGE_REPORT_off, .strictness = MX_CHANGE_STRICTNESS_permissive               \
  }

// Applies changes[change_of_face[i]] to faces[i], all in one edit. Replacement acts as in
// MX_FACE_replace_surfs_3.
MX_ERROR_t MX_FACE_change(int n_faces, const MX_FACE_t* faces, const int* change_of_face,
                          int n_changes, const MX_FACE_change_t* changes, double tolerance,
                          const MX_FACE_change_o_t* options, MX_TOPOL_track_r_t* tracking,
                          MX_TOPOL_local_r_t* result);

typedef struct MX_FACE_offset_2_o_t {
  int o_t_version;
  MX_LOGICAL_t reserved_1;
  MX_CHECK_face_pairs_t clash_test;
  int reserved_2[8];
  double reserved_3;
  MX_CHANGE_GROWTH_t growth;
  MX_CHANGE_TRACKING_t tracking;
  int reserved_4;
  MX_BEHAVE_t behaviour;
} MX_FACE_offset_2_o_t;
#define MX_FACE_offset_2_o_defaults                                                              \
  {                                                                                              \
    .o_t_version = 11, .reserved_1 = 0, .clash_test = MX_CHECK_face_pairs_on,                    \
    .reserved_2 = {22150, 0, 24850, 0, 22312, 0, 24140, 22640}, .reserved_3 = 0.0,               \
    .growth = MX_CHANGE_GROWTH_plain, .tracking = MX_CHANGE_TRACKING_plain, .reserved_4 = 24320, \
    .behaviour = MX_BEHAVE_current                                                               \
  }

// Moves each face by its signed distance along its normal. The body may already clash.
MX_ERROR_t MX_FACE_offset_2(int n_faces, const MX_FACE_t* faces, const double* distances,
                            double tolerance, const MX_FACE_offset_2_o_t* options,
                            MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result);

MX_END_DECLS
