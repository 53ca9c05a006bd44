// The smallest edits of topology: Euler operations, splitting and reversing edges, and imprinting
// points. Topology that an edit does not fit gives MX_ERROR_unsuitable_entity.
//
// Euler operations test no geometry, and what they make is bare. Geometry that only deleted
// topology used is deleted with it. Outputs that name new topology may be null.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// Edges and vertices

// Adds a vertex, and an edge of the same direction at the edge's end or start. A ring only gains
// the vertex.
MX_ERROR_t MX_EDGE_euler_split(MX_EDGE_t edge, MX_LOGICAL_t at_end, MX_VERTEX_t* new_vertex,
                               MX_EDGE_t* new_edge);

// Deletes a vertex between two edges and extends `edge` over the other one; or deletes the only
// vertex of a closed edge, which becomes a ring.
MX_ERROR_t MX_VERTEX_euler_merge_edges(MX_VERTEX_t vertex, MX_EDGE_t edge);

// Deletes an open edge and `vertex`, one of its ends. The other end, with its point and precision,
// takes the place of both.
MX_ERROR_t MX_EDGE_euler_merge_vertices(MX_EDGE_t edge, MX_VERTEX_t vertex);

// Deletes a vertex that has one edge, and that edge.
MX_ERROR_t MX_VERTEX_euler_delete(MX_VERTEX_t vertex);

// Deletes vertices that have neither edges nor loops.
MX_ERROR_t MX_VERTEX_delete_acorn(int n_vertices, const MX_VERTEX_t* vertices);

// Loops and faces

// Divides a face by an edge from the end of one fin of the loop to the end of another. The new
// face takes the fins after `from` up to and including `to`; other loops stay.
MX_ERROR_t MX_LOOP_euler_make_edge_face(MX_LOOP_t loop, MX_FIN_t from, MX_FIN_t to,
                                        MX_FACE_t* new_face, MX_EDGE_t* new_edge);

// Deletes an edge between two faces, and the face of its positive or of its negative fin. The
// other face takes over that face's loops.
MX_ERROR_t MX_EDGE_euler_delete_with_face(MX_EDGE_t edge, MX_LOGICAL_t positive_side);

// Joins two loops of a face by an edge from the end of one fin to the end of the other. The fin of
// an isolated loop is 0. The second loop is deleted.
MX_ERROR_t MX_LOOP_euler_delete_make_edge(MX_LOOP_t first_loop, MX_FIN_t first_fin,
                                          MX_LOOP_t second_loop, MX_FIN_t second_fin,
                                          MX_EDGE_t* new_edge);

// Deletes an edge with both fins in one loop, which falls in two. The new loop is the part at the
// edge's end, or the part at its start.
MX_ERROR_t MX_EDGE_euler_delete_make_loop(MX_EDGE_t edge, MX_LOGICAL_t at_end, MX_LOOP_t* new_loop);

// Deletes an edge between two loops of one face, and the loop of its positive or of its negative
// fin. The other loop takes over that loop's fins.
MX_ERROR_t MX_EDGE_euler_delete_with_loop(MX_EDGE_t edge, MX_LOGICAL_t positive_side);

// Makes a face inside `face`, bounded by one new ring edge.
MX_ERROR_t MX_FACE_euler_make_ring_face(MX_FACE_t face, MX_FACE_t* new_face);

// Deletes a ring edge between two faces, both its loops, and the face of its positive or of its
// negative fin. The other face takes over that face's other loops.
MX_ERROR_t MX_EDGE_euler_delete_ring_face(MX_EDGE_t edge, MX_LOGICAL_t positive_side);

// Deletes a ring edge with both fins in one face, and both its loops.
MX_ERROR_t MX_EDGE_euler_delete_ring_loop(MX_EDGE_t edge);

// Makes an isolated loop with a new vertex.
MX_ERROR_t MX_FACE_euler_make_loop(MX_FACE_t face, MX_LOOP_t* new_loop);

// Deletes an isolated loop, and its vertex unless that has another use.
MX_ERROR_t MX_LOOP_euler_delete_isolated(MX_LOOP_t loop);

// Moves a loop to another face of its body. Shells are left as they are.
MX_ERROR_t MX_LOOP_euler_transfer(MX_LOOP_t loop, MX_FACE_t face);

// Closing and opening narrow places

// Joins two edges that follow each other in a loop. `kept` survives, and its far vertex absorbs
// that of `absorbed`. If they do so in two loops, that of the positive fin of `kept` is closed.
MX_ERROR_t MX_EDGE_euler_close_zip(MX_EDGE_t kept, MX_EDGE_t absorbed);

// Doubles an edge at the vertex where `fin` ends, so that the fin's face reaches in between the
// two. `fin` keeps the vertex and the edge; the fin after it starts at the new ones.
MX_ERROR_t MX_EDGE_euler_open_zip(MX_EDGE_t edge, MX_FIN_t fin, MX_VERTEX_t* new_vertex,
                                  MX_EDGE_t* new_edge);

// Deletes a face of two edges and joins them; `kept` survives. If either is laminar the answer is
// MX_ERROR_unslit_laminar_edge.
MX_ERROR_t MX_FACE_euler_unslit(MX_FACE_t face, MX_EDGE_t kept);

// Makes the edges of two fins one, and merges their ends; the first fin's edge and vertices
// survive. `same_direction` says whether the edges run the same way. More than two fins on the
// result need general topology, else MX_ERROR_too_many_faces_at_edge.
MX_ERROR_t MX_FIN_euler_glue(int n_fins, const MX_FIN_t* fins, MX_LOGICAL_t same_direction);

// Edits that look after the geometry

// Swaps the edge's ends and the signs of its fins; its shape stays. A nominal curve that
// contradicted the edge's direction agrees with it afterwards.
MX_ERROR_t MX_EDGE_reverse(MX_EDGE_t edge);

// Splits an edge at a copy of the point. The edge keeps the stretch from its start; the new edge
// follows in the same direction, and is 0 for a ring. A point off the edge gives
// MX_ERROR_not_on_curve, one within a vertex's precision MX_ERROR_point_on_vertex.
MX_ERROR_t MX_EDGE_imprint_point(MX_EDGE_t edge, MX_POINT_t point, MX_VERTEX_t* new_vertex,
                                 MX_EDGE_t* new_edge);

// The same at a parameter of the curve that MX_EDGE_ask_geometry gives.
MX_ERROR_t MX_EDGE_split_at_param(MX_EDGE_t edge, double parameter, MX_VERTEX_t* new_vertex,
                                  MX_EDGE_t* new_edge);

// Makes an isolated loop whose vertex has a copy of the point, which must lie on the surface.
MX_ERROR_t MX_FACE_imprint_point(MX_FACE_t face, MX_POINT_t point, MX_VERTEX_t* new_vertex);

MX_END_DECLS
