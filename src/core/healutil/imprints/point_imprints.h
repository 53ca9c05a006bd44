// Putting a vertex into an edge or a face at a position.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// 0, with the vertex and the edge beyond it, or the kernel's code with no point left behind.
int ImprintNewPointOnEdge(MX_EDGE_t edge, const MX_VECTOR_t& position, MX_VERTEX_t& newVertex,
                          MX_EDGE_t& newEdge);

// Imprints the position on the face, or on its edge when it lies within 2e-8 of one. With
// `onFaceOnly` a position 1e-8 or more off the face makes no point. Whether a point was imprinted;
// a point that the kernel refused stays as an orphan.
bool ImprintPointOnFace(MX_FACE_t& face, const MX_VECTOR_t& position, bool onFaceOnly);

}  // namespace mendrix
