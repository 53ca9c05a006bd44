// Whether an edge, or its faces, have ordinary or mesh geometry.
#pragma once

#include <vormel/types.h>

namespace mendrix {
enum class GeomCategory { kNone = 0, kOrdinary = 1, kMesh = 2, kMixed = 3 };
}  // namespace mendrix

namespace mendrix::ToMXApi::Edge {

// The category of an edge, or of a vertex by what meets there; kNone after a failure.
GeomCategory CategoriseGeom(MX_TOPOL_t edge);
// The category of the edge's faces taken together; kNone without faces.
GeomCategory CategoriseFaceGeoms(MX_EDGE_t edge);

}  // namespace mendrix::ToMXApi::Edge
