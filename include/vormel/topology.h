// How faces, loops, fins, edges and vertices are connected.
//
// A fin is one use of an edge by a loop. A positive fin runs from its edge's start to its end.
// Seen against its normal a face lies to the left of its fins.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// Faces

MX_ERROR_t MX_FACE_ask_body(MX_FACE_t face, MX_BODY_t* body);

// 0 after the last.
MX_ERROR_t MX_FACE_ask_next_in_body(MX_FACE_t face, MX_FACE_t* next);

// The shell behind the face, then the one in front of it. They may be the same.
MX_ERROR_t MX_FACE_ask_shells(MX_FACE_t face, MX_SHELL_t shells[2]);

MX_ERROR_t MX_FACE_ask_loops(MX_FACE_t face, int* n_loops, MX_LOOP_t** loops);

// One entry per fin, so a seam comes twice.
MX_ERROR_t MX_FACE_ask_edges(MX_FACE_t face, int* n_edges, MX_EDGE_t** edges);

// Each vertex once, isolated ones included.
MX_ERROR_t MX_FACE_ask_vertices(MX_FACE_t face, int* n_vertices, MX_VERTEX_t** vertices);

typedef struct MX_FACE_ask_faces_adjacent_o_t {
  int o_t_version;               // 1
  MX_LOGICAL_t across_vertices;  // a common vertex is enough
} MX_FACE_ask_faces_adjacent_o_t;

// The other faces that share an edge with one of those given, each once.
MX_ERROR_t MX_FACE_ask_faces_adjacent(int n_faces, const MX_FACE_t* faces,
                                      const MX_FACE_ask_faces_adjacent_o_t* options,
                                      int* n_adjacent, MX_FACE_t** adjacent);

// Each common edge once, in the order of the first face's fins.
MX_ERROR_t MX_FACE_find_edges_common(MX_FACE_t first, MX_FACE_t second, int* n_edges,
                                     MX_EDGE_t** edges);

// Loops

MX_ERROR_t MX_LOOP_ask_body(MX_LOOP_t loop, MX_BODY_t* body);
MX_ERROR_t MX_LOOP_ask_face(MX_LOOP_t loop, MX_FACE_t* face);

// Whether the loop is a single vertex without fins.
MX_ERROR_t MX_LOOP_is_isolated(MX_LOOP_t loop, MX_LOGICAL_t* is_isolated);

// 0 for an isolated loop.
MX_ERROR_t MX_LOOP_ask_first_fin(MX_LOOP_t loop, MX_FIN_t* fin);

// In loop order, one entry per fin; the vertices are those at which the fins start. An isolated
// loop gives its vertex and a ring none.
MX_ERROR_t MX_LOOP_ask_fins(MX_LOOP_t loop, int* n_fins, MX_FIN_t** fins);
MX_ERROR_t MX_LOOP_ask_edges(MX_LOOP_t loop, int* n_edges, MX_EDGE_t** edges);
MX_ERROR_t MX_LOOP_ask_vertices(MX_LOOP_t loop, int* n_vertices, MX_VERTEX_t** vertices);

// Fins

MX_ERROR_t MX_FIN_ask_body(MX_FIN_t fin, MX_BODY_t* body);
MX_ERROR_t MX_FIN_ask_face(MX_FIN_t fin, MX_FACE_t* face);
MX_ERROR_t MX_FIN_ask_loop(MX_FIN_t fin, MX_LOOP_t* loop);
MX_ERROR_t MX_FIN_ask_edge(MX_FIN_t fin, MX_EDGE_t* edge);
MX_ERROR_t MX_FIN_is_positive(MX_FIN_t fin, MX_LOGICAL_t* is_positive);

// All three are cyclic: an only fin is its own neighbour.
MX_ERROR_t MX_FIN_ask_next_in_loop(MX_FIN_t fin, MX_FIN_t* next);
MX_ERROR_t MX_FIN_ask_previous_in_loop(MX_FIN_t fin, MX_FIN_t* previous);
MX_ERROR_t MX_FIN_ask_next_of_edge(MX_FIN_t fin, MX_FIN_t* next);

typedef int MX_FIN_type_t;
enum {
  MX_FIN_type_wire = 3600,     // its edge has another fin in the same loop
  MX_FIN_type_bridge = 3601,   // its edge has another fin in another loop of the same face
  MX_FIN_type_ordinary = 3602  // the only fin of its edge in that face
};

MX_ERROR_t MX_FIN_ask_type(MX_FIN_t fin, MX_FIN_type_t* type);

// Edges

MX_ERROR_t MX_EDGE_ask_body(MX_EDGE_t edge, MX_BODY_t* body);
MX_ERROR_t MX_EDGE_ask_fins(MX_EDGE_t edge, int* n_fins, MX_FIN_t** fins);

// 0 for a wire edge.
MX_ERROR_t MX_EDGE_ask_first_fin(MX_EDGE_t edge, MX_FIN_t* fin);

// One entry per fin, so a seam lists its face twice.
MX_ERROR_t MX_EDGE_ask_faces(MX_EDGE_t edge, int* n_faces, MX_FACE_t** faces);

// The start, then the end; both 0 for a ring.
MX_ERROR_t MX_EDGE_ask_vertices(MX_EDGE_t edge, MX_VERTEX_t vertices[2]);

typedef int MX_EDGE_ends_t;
enum {
  MX_EDGE_ends_open = 3650,    // two vertices
  MX_EDGE_ends_closed = 3651,  // one vertex at both ends
  MX_EDGE_ends_ring = 3652     // no vertex
};

typedef int MX_EDGE_fins_t;
enum {
  MX_EDGE_fins_wire = 3700,      // none
  MX_EDGE_fins_laminar = 3701,   // one
  MX_EDGE_fins_manifold = 3702,  // two
  MX_EDGE_fins_general = 3703    // more
};

typedef struct MX_EDGE_type_t {
  MX_EDGE_ends_t ends;
  int n_fins;
  MX_EDGE_fins_t fins;
} MX_EDGE_type_t;

MX_ERROR_t MX_EDGE_ask_type(MX_EDGE_t edge, MX_EDGE_type_t* type);

// Vertices

MX_ERROR_t MX_VERTEX_ask_body(MX_VERTEX_t vertex, MX_BODY_t* body);

// Each face once, those in which the vertex is isolated included.
MX_ERROR_t MX_VERTEX_ask_faces(MX_VERTEX_t vertex, int* n_faces, MX_FACE_t** faces);

MX_ERROR_t MX_VERTEX_ask_isolated_loops(MX_VERTEX_t vertex, int* n_loops, MX_LOOP_t** loops);

// The edges in order round the vertex, fan by fan. The flag is true where the edge ends at the
// vertex; a closed edge comes twice, once with each flag.
MX_ERROR_t MX_VERTEX_ask_oriented_edges(MX_VERTEX_t vertex, int* n_edges, MX_EDGE_t** edges,
                                        MX_LOGICAL_t** ends_here);

MX_END_DECLS
