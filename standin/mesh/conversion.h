// Giving topology mesh geometry in place of its own.
#pragma once

#include "mesh/faceter.h"

namespace standin {

// Converts the faces with their edges, and the wire edges. An edge that still bounds an ordinary
// face becomes tolerant, with a polyline on the mesh's fin. Returns what could not be
// converted.
std::vector<Tag> ConvertToFacets(const std::vector<Face>& faces, const std::vector<Edge>& wireEdges,
                                 const FacetLimits& limits);

}  // namespace standin
