// What mesh geometry a face has.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// A mixed edge has both mesh and ordinary geometry.
enum class MeshContent { kUnknown = 0, kNone = 1, kMeshSurf = 2, kMixedEdges = 3, kBoth = 4 };

}  // namespace mendrix

namespace mendrix::ToMXApi::Face {

// Appends the face's mixed edges. kUnknown when a query fails.
MeshContent ClassifyMeshContent(MX_FACE_t face, std::vector<int>& mixedEdges);

}  // namespace mendrix::ToMXApi::Face
