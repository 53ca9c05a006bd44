// One common precision for the edges of a face, before a body is handed on.
#pragma once

#include <set>

#include <vormel/types.h>

namespace mendrix {

// Gives the tolerance as precision to each exact edge of the face (with `alsoTolerantEdges` also to
// each tolerant one of smaller precision), of `onlyEdges` when given. Where the kernel refuses
// because short edges are in the way, with `clearBlockingEdges` those are removed with the small
// faces at them and the precision is set again. False when an edge treated did not get it.
bool SetFaceEdgePrecisions(MX_FACE_t face, double tolerance, bool alsoTolerantEdges,
                           bool clearBlockingEdges, const std::set<int>* onlyEdges = nullptr);

// Removes the small faces at the edges, and then collapses each edge that is left by merging its
// start into its end vertex, which is repaired. False when any step failed; nothing is rolled back.
bool RemoveSmallFacesAtEdges(const std::set<int>& edges, double tolerance);

}  // namespace mendrix
