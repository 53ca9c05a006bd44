// Faceting: triangles that follow trimmed faces, as tables or as mesh geometry.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// How fine the facets are. A limit that is not given is chosen from the size of the face. Facets
// are always triangles that share their vertices.
typedef struct MX_FACET_control_t {
  int o_t_version;      // 22 for MX_TOPOL_facet, 28 for MX_TOPOL_facet_2
  int max_facet_sides;  // 3
  MX_LOGICAL_t have_max_facet_width;
  double max_facet_width;
  MX_LOGICAL_t have_curve_tolerance;  // how far a facet side may be from its edge
  double curve_tolerance;
  MX_LOGICAL_t have_surface_tolerance;  // how far a facet may be from its surface
  double surface_tolerance;
} MX_FACET_control_t;

// Fixed tables.

typedef struct MX_TOPOL_facet_o_t {
  MX_FACET_control_t control;
} MX_TOPOL_facet_o_t;

// A side of a facet that lies on an edge of the model.
typedef struct MX_FACET_edge_fin_t {
  MX_EDGE_t edge;
  int fin;
} MX_FACET_edge_fin_t;

// A fin here is a side of a facet; facet f has the fins 3f, 3f + 1 and 3f + 2. The caller may write
// into the tables. They are empty and valid after an error.
typedef struct MX_TOPOL_facet_r_t {
  int n_vertices;
  int* vertex_points;  // per facet vertex, an index into points
  int* vertex_uvs;     // per facet vertex, an index into uvs
  int n_points;
  MX_VECTOR_t* points;
  int n_uvs;
  MX_UV_t* uvs;
  int n_fins;
  int* fin_vertices;  // per fin, its facet vertex
  int n_edge_fins;
  MX_FACET_edge_fin_t* edge_fins;
} MX_TOPOL_facet_r_t;

// Facets faces. The transforms and the view must be null and 0.
MX_ERROR_t MX_TOPOL_facet(int n_topols, const MX_TOPOL_t* topols, const MX_TRANSF_t* transfs,
                          MX_TRANSF_t view, const MX_TOPOL_facet_o_t* options,
                          MX_TOPOL_facet_r_t* tables);
MX_ERROR_t MX_TOPOL_facet_r_f(MX_TOPOL_facet_r_t* tables);

// Tables on request.

typedef int MX_FACET_table_kind_t;
enum {
  MX_FACET_table_facet_fin = 22450,     // pairs: a facet, one of its fins
  MX_FACET_table_fin_vertex = 22454,    // ints: per fin, its facet vertex
  MX_FACET_table_vertex_point = 22455,  // ints: per facet vertex, the index of its point
  MX_FACET_table_points = 22459,        // positions
  MX_FACET_table_point_uvs = 22462,     // uvs: per point, its surface parameters
  MX_FACET_table_point_marks = 22467,   // pairs: an MX_FACET_mark_t, the index of a point
  MX_FACET_table_point_topol = 22468    // pairs: the index of a boundary point, its edge or vertex
};

// What is special about a point, or about the whole face.
typedef int MX_FACET_mark_t;
enum {
  MX_FACET_mark_no_facets = 20705,  // the face is too small; the index is -1
  MX_FACET_mark_on_edge = 20715,
  MX_FACET_mark_on_vertex = 20716,
  MX_FACET_mark_on_seam = 20717,
  MX_FACET_mark_near_boundary = 20718
};

// Which points get marks.
typedef int MX_FACET_marking_t;
enum {
  MX_FACET_marking_none = 24570,
  MX_FACET_marking_boundary = 24571,  // 20715 to 20717
  MX_FACET_marking_all = 24572        // 20718 as well
};

typedef struct MX_TOPOL_facet_2_o_t {
  MX_FACET_control_t control;
  MX_FACET_marking_t marking;
  MX_LOGICAL_t want_facet_fin;
  MX_LOGICAL_t want_fin_vertex;
  MX_LOGICAL_t want_vertex_point;
  MX_LOGICAL_t want_points;
  MX_LOGICAL_t want_point_uvs;
  MX_LOGICAL_t want_point_topol;
  MX_LOGICAL_t want_point_marks;
} MX_TOPOL_facet_2_o_t;

typedef struct MX_FACET_pair_t {
  int first;
  int second;
} MX_FACET_pair_t;

// Of the four arrays only the one that the kind names is not null.
typedef struct MX_FACET_table_t {
  MX_FACET_table_kind_t kind;
  int length;
  int* ints;
  MX_FACET_pair_t* pairs;
  MX_VECTOR_t* positions;
  MX_UV_t* uvs;
} MX_FACET_table_t;

typedef struct MX_TOPOL_facet_2_r_t {
  int n_tables;
  MX_FACET_table_t* tables;
} MX_TOPOL_facet_2_r_t;

// Facets faces and gives the tables that are asked for. The transforms must be null.
MX_ERROR_t MX_TOPOL_facet_2(int n_topols, const MX_TOPOL_t* topols, const MX_TRANSF_t* transfs,
                            const MX_TOPOL_facet_2_o_t* options, MX_TOPOL_facet_2_r_t* result);
MX_ERROR_t MX_TOPOL_facet_2_r_f(MX_TOPOL_facet_2_r_t* result);

// Conversion to mesh geometry.

typedef int MX_FACET_tracking_t;
enum { MX_FACET_tracking_default = 23981 };

typedef struct MX_TOPOL_make_facet_topol_o_t {
  int o_t_version;  // 1
  MX_LOGICAL_t have_angular_tolerance;
  double angular_tolerance;
  MX_LOGICAL_t have_max_chord_length;
  double max_chord_length;
  MX_LOGICAL_t have_max_facet_width;
  double max_facet_width;
  MX_LOGICAL_t store_normals;
  MX_LOGICAL_t keep_old_geometry;
  MX_FACET_tracking_t tracking;
  MX_LOGICAL_t track_edges;
  MX_LOGICAL_t track_vertices;
} MX_TOPOL_make_facet_topol_o_t;

// Gives faces meshes and edges polylines, in place and within the tolerance. The array of the
// topologies that could not be converted is freed with MX_MEMORY_free.
MX_ERROR_t MX_TOPOL_make_facet_topol(int n_topols, const MX_TOPOL_t* topols, double tolerance,
                                     const MX_TOPOL_make_facet_topol_o_t* options,
                                     MX_ENTITY_track_r_t* geom_tracking,
                                     MX_TOPOL_track_r_t* topol_tracking, int* n_unconverted,
                                     MX_TOPOL_t** unconverted);

MX_END_DECLS
