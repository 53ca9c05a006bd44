// Removing short edges, and the clusters of them that one removal brings within a tolerance.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/healutil/precision/precision_tightening.h"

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

// Cleans the short edge and then, pass after pass, the edges that each clean-up brings within the
// tolerance of the vertex that is left, for as long as that vertex stays within bounds; then places
// it at the centre of the curve ends that meet there. `failed` receives the edges whose clean-up
// failed or was undone. From 38.1.0 the bounds are judged against each vertex as it first was, and
// a pass that breaks them is undone whole; before, CleanShortEdgeCluster. The result is that of the
// first clean-up; the caller judges the rest by the model.
bool MoveVertexToCurveEnds(MX_EDGE_t edge, int version, double tolerance, std::vector<int>& failed);

// The same as it was before 38.1.0: a clean-up that grows the vertex by more than the tolerance is
// undone alone and ends the passes.
bool CleanShortEdgeCluster(MX_EDGE_t edge, int version, double tolerance, std::vector<int>& failed);

// Keeps how the vertex is when first seen, after a tightening of its precision; true for one
// already recorded. False when its precision and position cannot be asked.
bool RecordVertexState(VertexStates& states, MX_VERTEX_t vertex);

}  // namespace mendrix
