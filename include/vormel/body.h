// Bodies: their types, what they are made of, and the regions and shells that divide space.
// Lists come in a fixed order, that of creation unless said otherwise.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_BODY_type_t;
enum {
  MX_BODY_type_solid = 5601,
  MX_BODY_type_sheet = 5602,
  MX_BODY_type_minimum = 5603,  // a single vertex
  MX_BODY_type_wire = 5604,
  MX_BODY_type_general = 5605,      // may be non-manifold or of mixed dimension
  MX_BODY_type_unspecified = 5607,  // never the type of a body
  MX_BODY_type_empty = 5608
};

MX_ERROR_t MX_BODY_ask_type(MX_BODY_t body, MX_BODY_type_t* type);

typedef int MX_BODY_config_t;
enum { MX_BODY_config_ordinary = 25200, MX_BODY_config_compound = 25201 };

MX_ERROR_t MX_BODY_ask_config(MX_BODY_t body, MX_BODY_config_t* config);

// The first region is the void outside.
MX_ERROR_t MX_BODY_ask_regions(MX_BODY_t body, int* n_regions, MX_REGION_t** regions);
MX_ERROR_t MX_BODY_ask_shells(MX_BODY_t body, int* n_shells, MX_SHELL_t** shells);
MX_ERROR_t MX_BODY_ask_faces(MX_BODY_t body, int* n_faces, MX_FACE_t** faces);
MX_ERROR_t MX_BODY_ask_loops(MX_BODY_t body, int* n_loops, MX_LOOP_t** loops);
MX_ERROR_t MX_BODY_ask_fins(MX_BODY_t body, int* n_fins, MX_FIN_t** fins);
MX_ERROR_t MX_BODY_ask_edges(MX_BODY_t body, int* n_edges, MX_EDGE_t** edges);
MX_ERROR_t MX_BODY_ask_vertices(MX_BODY_t body, int* n_vertices, MX_VERTEX_t** vertices);

// 0 if the body has none.
MX_ERROR_t MX_BODY_ask_first_face(MX_BODY_t body, MX_FACE_t* face);
MX_ERROR_t MX_BODY_ask_first_edge(MX_BODY_t body, MX_EDGE_t* edge);

// A frame marks a point or a curve on a body without being part of its topology.
MX_ERROR_t MX_BODY_ask_frames(MX_BODY_t body, int* n_frames, MX_FRAME_t** frames);

// The instances through which assemblies refer to the part.
MX_ERROR_t MX_PART_ask_ref_instances(MX_PART_t part, int* n_instances, MX_INSTANCE_t** instances);

typedef struct MX_EDGE_chain_t {
  MX_EDGE_t* edges;
  int n_edges;
} MX_EDGE_chain_t;

// The edges with exactly one fin: one chain per open boundary, in connected order. The edges of
// each chain and the array of chains are freed with MX_MEMORY_free.
MX_ERROR_t MX_BODY_find_laminar_edges(MX_BODY_t body, int* n_chains, MX_EDGE_chain_t** chains);

// Why a piece of topology could not be part of a solid, sheet or wire body.
typedef int MX_GENERAL_t;
enum {
  MX_GENERAL_non_manifold_vertex = 26950,  // a closed fan meets another, or wires branch
  MX_GENERAL_non_manifold_edge = 26951,    // more than two fins
  MX_GENERAL_wire_edge = 26952,            // in a body that has faces
  MX_GENERAL_acorn_vertex = 26953,         // in a body that has anything else
  MX_GENERAL_two_sided_face = 26954,       // does not part solid from void, in a body with solids
  MX_GENERAL_misoriented_edge = 26955      // two fins that run the same way
};

typedef struct MX_BODY_identify_general_o_t {
  int o_t_version;  // 1
} MX_BODY_identify_general_o_t;

typedef struct MX_identify_general_r_t {
  int n_topols;
  MX_TOPOL_t* topols;
  MX_GENERAL_t* reasons;  // one for each of `topols`
} MX_identify_general_r_t;

// The topology that makes a body general. Any other type of body gives MX_ERROR_not_general.
MX_ERROR_t MX_BODY_identify_general(MX_BODY_t body, const MX_BODY_identify_general_o_t* options,
                                    MX_identify_general_r_t* result);
MX_ERROR_t MX_identify_general_r_f(MX_identify_general_r_t* result);

// Turns every face over, with its loops, and leaves the regions as they are: a solid is turned
// inside out, or back. In a wire body it reverses every edge.
MX_ERROR_t MX_BODY_reverse_orientation(MX_BODY_t body);

// A body of one vertex, which takes the point.
MX_ERROR_t MX_POINT_make_minimum_body(MX_POINT_t point, MX_BODY_t* body);

MX_ERROR_t MX_REGION_ask_body(MX_REGION_t region, MX_BODY_t* body);
MX_ERROR_t MX_REGION_ask_shells(MX_REGION_t region, int* n_shells, MX_SHELL_t** shells);
MX_ERROR_t MX_REGION_is_solid(MX_REGION_t region, MX_LOGICAL_t* is_solid);

// The other regions that share a face with this one.
MX_ERROR_t MX_REGION_ask_regions_adjacent(MX_REGION_t region, int* n_regions,
                                          MX_REGION_t** regions);

MX_ERROR_t MX_SHELL_ask_body(MX_SHELL_t shell, MX_BODY_t* body);
MX_ERROR_t MX_SHELL_ask_region(MX_SHELL_t shell, MX_REGION_t* region);

// A face comes once for each of its sides that the shell holds. The flag is true for the front:
// the face's normal points into the shell's region.
MX_ERROR_t MX_SHELL_ask_oriented_faces(MX_SHELL_t shell, int* n_faces, MX_FACE_t** faces,
                                       MX_LOGICAL_t** is_front);

// The shell's edges that bound no face.
MX_ERROR_t MX_SHELL_ask_wireframe_edges(MX_SHELL_t shell, int* n_edges, MX_EDGE_t** edges);

MX_END_DECLS
