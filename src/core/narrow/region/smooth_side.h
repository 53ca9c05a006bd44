// The test of a region side that the knit removal may delete as redundant.
#pragma once

#include <vector>

namespace mendrix {

// Whether the side has edges, every one of mesh geometry and meeting its faces within the angle
// (radians); a kernel error counts as not smooth.
bool IsSmoothMeshSide(const std::vector<int>& side, double angle);

}  // namespace mendrix
