// Giving vertices the precision that their curve ends need, and letting the kernel reduce vertex
// and edge precisions again.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Moves the vertex to the centre of its curve ends (of the first curve pair's closest points for an
// exact vertex) with a precision that holds them; with `optimise` the kernel then optimises it.
bool RepairVertexPrecision(MX_VERTEX_t vertex, bool optimise);

// One optimisation by the kernel, towards the tolerance or the present precision if larger, with
// no mark: 0, kNotOptimised, or the code of the kernel or of the vertex's geometry check.
inline constexpr int kNotOptimised = 1;
int OptimiseVertex(MX_VERTEX_t vertex, double tolerance);

// Optimises the edges, and then each of their vertices after its own edges once more. `changed`
// tells whether a precision was reduced. 1, or 0 when the vertices cannot be asked.
int OptimiseEdgesAndVertices(const std::vector<int>& edges, bool* changed);

// Optimises the open edges of a sheet towards the precision, and then their vertices. False only
// when those edges cannot be asked.
bool SetVertexPrecisionAndOptimise(MX_BODY_t body, double precision, int version);

// Reads from the kernel's report the vertices whose precision its last operation changed, and
// optimises those whose precision exceeds the tolerance. Those left above it are appended to
// `unresolved` if given; without it the walk stops at the first. `tooLarge` tells whether the last
// vertex found too large was left so. The report is cleared. 1 when it could be read, else 0.
int OptimiseVerticesWithReport(double tolerance, bool* tooLarge, bool optimise,
                               std::vector<int>* unresolved);

}  // namespace mendrix
