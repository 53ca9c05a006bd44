// A sphere that holds a set of faces with the tolerances of their edges and vertices.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The centre is that of the principal frame of samples along the edges and about the vertex
// spheres; the radius reaches every edge sample widened by its edge's precision and every vertex
// widened by its own. False for faces without edges or when a query fails; the radius is written
// only on success.
bool FacesEnclosingSphere(const std::vector<int>& faces, MX_VECTOR_t& centre, double& radius);

}  // namespace mendrix
