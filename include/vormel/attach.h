// The geometry that topology carries: asking for it, attaching and detaching it, and finding the
// topology or the part from the geometry.
//
// Missing geometry is answered with tag 0 and no error. Queries give the basis of a trimmed curve.
// An interval ascends in the curve's parameter, and a sense is true where the topology runs with
// its geometry. Attaching needs bare topology and never tests shape or fit.
#pragma once

#include <vormel/check.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Leaves a vertex, edge, fin or face bare. The geometry lives on; so does an edge's nominal curve.
MX_ERROR_t MX_TOPOL_detach_geom(MX_TOPOL_t topol);

// Faces

MX_ERROR_t MX_FACE_ask_surf(MX_FACE_t face, MX_SURF_t* surf);
MX_ERROR_t MX_FACE_ask_oriented_surf(MX_FACE_t face, MX_SURF_t* surf, MX_LOGICAL_t* sense);
MX_ERROR_t MX_FACE_attach_surfs(int n_faces, const MX_FACE_t* faces, const MX_SURF_t* surfs,
                                const MX_LOGICAL_t* senses);
MX_ERROR_t MX_SURF_ask_faces(MX_SURF_t surf, int* n_faces, MX_FACE_t** faces);

// Vertices

MX_ERROR_t MX_VERTEX_ask_point(MX_VERTEX_t vertex, MX_POINT_t* point);

// Exactly 5e-9 unless the vertex is tolerant.
MX_ERROR_t MX_VERTEX_ask_precision(MX_VERTEX_t vertex, double* precision);

// A point serves one vertex only.
MX_ERROR_t MX_VERTEX_attach_points(int n_vertices, const MX_VERTEX_t* vertices,
                                   const MX_POINT_t* points);

// 0 for a point that no vertex has.
MX_ERROR_t MX_POINT_ask_vertex(MX_POINT_t point, MX_VERTEX_t* vertex);

// Edges

// Exactly 5e-9 unless the edge is tolerant. A tolerant edge has a curve on each fin in place of one
// of its own.
MX_ERROR_t MX_EDGE_ask_precision(MX_EDGE_t edge, double* precision);

// The edge's own curve.
MX_ERROR_t MX_EDGE_ask_curve(MX_EDGE_t edge, MX_CURVE_t* curve);
MX_ERROR_t MX_EDGE_ask_oriented_curve(MX_EDGE_t edge, MX_CURVE_t* curve, MX_LOGICAL_t* sense);

// The edge's own curve, or else that of its first fin that has one. `ends` are in the order of the
// curve; `interval` is written only if `want_interval` is set. Only `curve` is required.
MX_ERROR_t MX_EDGE_ask_geometry(MX_EDGE_t edge, MX_LOGICAL_t want_interval, MX_CURVE_t* curve,
                                MX_CLASS_t* curve_class, MX_VECTOR_t ends[2],
                                MX_INTERVAL_t* interval, MX_LOGICAL_t* sense);

// The interval of MX_EDGE_ask_geometry; MX_ERROR_missing_geometry if there is no curve.
MX_ERROR_t MX_EDGE_find_interval(MX_EDGE_t edge, MX_INTERVAL_t* interval);

// Each curve runs with its edge.
MX_ERROR_t MX_EDGE_attach_curves(int n_edges, const MX_EDGE_t* edges, const MX_CURVE_t* curves);

typedef int MX_ATTACH_copy_t;
enum { MX_ATTACH_copy_if_needed = 24772 };

typedef int MX_ATTACH_vertices_t;
enum { MX_ATTACH_vertices_check = 24760, MX_ATTACH_vertices_trust = 24761 };

typedef int MX_ATTACH_behaviour_t;
enum { MX_ATTACH_behaviour_current = 25050, MX_ATTACH_behaviour_24_0 = 25051 };

typedef struct MX_EDGE_attach_curves_2_o_t {
  int o_t_version;  // 2
  int n_intervals;
  const MX_INTERVAL_t* intervals;
  const int* interval_edges;  // for each interval, the index of its edge
  MX_LOGICAL_t have_senses;   // otherwise every curve runs with its edge
  const MX_LOGICAL_t* senses;
  MX_ATTACH_copy_t copy;
  MX_ATTACH_vertices_t vertices;
  MX_CHECK_geometry_t check;
  MX_ATTACH_behaviour_t behaviour;
} MX_EDGE_attach_curves_2_o_t;

// The tracking names the curves that had to be copied.
MX_ERROR_t MX_EDGE_attach_curves_2(int n_edges, const MX_EDGE_t* edges, const MX_CURVE_t* curves,
                                   const MX_EDGE_attach_curves_2_o_t* options,
                                   MX_ENTITY_track_r_t* tracking);

// The edges whose own curve this is, directly or through a trimmed curve.
MX_ERROR_t MX_CURVE_ask_edges(MX_CURVE_t curve, int* n_edges, MX_EDGE_t** edges);

// Nominal curves: the curve that a tolerant edge stands for

typedef int MX_NOMINAL_state_t;
enum { MX_NOMINAL_state_off = 21200, MX_NOMINAL_state_on = 21201 };

// Switching the state off keeps the nominal curves that are there.
MX_ERROR_t MX_BODY_ask_curve_nmnl_state(MX_BODY_t body, MX_NOMINAL_state_t* state);
MX_ERROR_t MX_BODY_set_curve_nmnl_state(MX_BODY_t body, MX_NOMINAL_state_t state);

// The nominal curve, or else the edge's own; otherwise as MX_EDGE_ask_geometry.
MX_ERROR_t MX_EDGE_ask_curve_nmnl(MX_EDGE_t edge, MX_CURVE_t* curve);
MX_ERROR_t MX_EDGE_ask_geometry_nmnl(MX_EDGE_t edge, MX_LOGICAL_t want_interval, MX_CURVE_t* curve,
                                     MX_CLASS_t* curve_class, MX_VECTOR_t ends[2],
                                     MX_INTERVAL_t* interval, MX_LOGICAL_t* sense);

typedef struct MX_EDGE_attach_curve_nmnl_o_t {
  int o_t_version;  // 1
  MX_LOGICAL_t have_interval;
  MX_INTERVAL_t interval;
} MX_EDGE_attach_curve_nmnl_o_t;

// The curve runs with the edge, which must have neither a nominal curve nor one of its own. The
// body's nominal state must be on.
MX_ERROR_t MX_EDGE_attach_curve_nmnl(MX_EDGE_t edge, MX_CURVE_t curve,
                                     const MX_EDGE_attach_curve_nmnl_o_t* options);

// The curve lives on.
MX_ERROR_t MX_EDGE_detach_curve_nmnl(MX_EDGE_t edge);

// The edges that have the curve as their nominal curve.
MX_ERROR_t MX_CURVE_ask_edges_nmnl(MX_CURVE_t curve, int* n_edges, MX_EDGE_t** edges);

// Fins

// The fin's own curve.
MX_ERROR_t MX_FIN_ask_curve(MX_FIN_t fin, MX_CURVE_t* curve);
MX_ERROR_t MX_FIN_ask_oriented_curve(MX_FIN_t fin, MX_CURVE_t* curve, MX_LOGICAL_t* sense);

// The fin's own curve, or else its edge's; otherwise as MX_EDGE_ask_geometry.
MX_ERROR_t MX_FIN_ask_geometry(MX_FIN_t fin, MX_LOGICAL_t want_interval, MX_CURVE_t* curve,
                               MX_CLASS_t* curve_class, MX_VECTOR_t ends[2],
                               MX_INTERVAL_t* interval, MX_LOGICAL_t* sense);

// The interval of MX_FIN_ask_geometry; MX_ERROR_missing_geometry if there is no curve.
MX_ERROR_t MX_FIN_find_interval(MX_FIN_t fin, MX_INTERVAL_t* interval);

// Each curve runs with its fin. The fin holds a polyline as it is, and any other curve through a
// trimmed curve that dies on detaching.
MX_ERROR_t MX_FIN_attach_curves(int n_fins, const MX_FIN_t* fins, const MX_CURVE_t* curves,
                                const MX_INTERVAL_t* intervals);

// The first fin that has the curve, directly or through a trimmed curve; else 0.
MX_ERROR_t MX_CURVE_ask_fin(MX_CURVE_t curve, MX_FIN_t* fin);

// Parts

// The part that uses or keeps the geometry, or geometry that is built on it; 0 if there is none.
// A compound body gives MX_ERROR_no_single_owner.
MX_ERROR_t MX_SURF_ask_part(MX_SURF_t surf, MX_PART_t* part);
MX_ERROR_t MX_CURVE_ask_part(MX_CURVE_t curve, MX_PART_t* part);
MX_ERROR_t MX_POINT_ask_part(MX_POINT_t point, MX_PART_t* part);

// Makes orphans construction geometry of the part, which keeps them until they are attached,
// removed or deleted. Geometry that has a part gives MX_ERROR_already_in_part.
MX_ERROR_t MX_PART_add_geoms(MX_PART_t part, int n_geoms, const MX_GEOM_t* geoms);

// Makes construction geometry orphans again.
MX_ERROR_t MX_PART_remove_geoms(MX_PART_t part, int n_geoms, const MX_GEOM_t* geoms);

// The part's construction geometry: all of it, its curves, its surfaces.
MX_ERROR_t MX_PART_ask_geoms(MX_PART_t part, int* n_geoms, MX_GEOM_t** geoms);
MX_ERROR_t MX_PART_ask_construction_curves(MX_PART_t part, int* n_curves, MX_CURVE_t** curves);
MX_ERROR_t MX_PART_ask_construction_surfs(MX_PART_t part, int* n_surfs, MX_SURF_t** surfs);

MX_END_DECLS
