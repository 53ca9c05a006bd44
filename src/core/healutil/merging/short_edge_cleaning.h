// Removing short edges, and the clusters of them that one removal brings within a tolerance.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Removes one edge no longer than the tolerance (unless `skipLengthTest`): with a small face of at
// most two edges hanging on it by removing that face, else by merging its end vertex into its
// start. `kept` receives the vertex that is left; `reported`, the edges whose vertex spheres the
// merge has brought into contact (it is emptied first from release 33.1.4). With `guarded` the
// merge is rolled back on failure and a precision that the kernel refuses for the kept vertex is a
// failure. True when the edge is gone or no longer existed.
bool CleanShortEdge(MX_EDGE_t edge, int version, double tolerance, bool guarded = false,
                    bool skipLengthTest = false, MX_VERTEX_t* kept = nullptr,
                    std::vector<int>* reported = nullptr);

}  // namespace mendrix
