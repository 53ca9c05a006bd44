// Closing a hole with one new face.
#pragma once

#include <span>

#include "topology/handles.h"

namespace standin {

struct FillRequest {
  double tolerance = 0;  // between the edges and the new surface
  Face model = {};       // if given, the new face lies on a copy of its surface
  bool prefersPlane = true;
  bool avoidsClashes = true;
};

// The edges are laminar, in any order, and make closed loops: one, unless they lie in a plane or on
// the model's surface. They become tolerant where they miss the surface. Refuses the outer boundary
// of a face, whose filling would only double it, and a filling that is faulty.
Face FillHole(Body body, std::span<const Edge> edges, const FillRequest& request);

}  // namespace standin
