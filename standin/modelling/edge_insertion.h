// Putting one new edge into a face.
#pragma once

#include "topology/handles.h"

namespace standin {

struct InsertedEdge {
  Edge edge;
  Face face;  // the piece that it cut off, if any
};

// An exact edge along a stretch that lies inside the face and meets its boundary only at the two
// vertices, which are the face's, or null for a ring. A new face shares the surface and takes the
// loops that lie in it.
InsertedEdge InsertEdge(Face face, Vertex from, Vertex to, const CurveUse& stretch);

}  // namespace standin
