// Knitting two edges into one: a given pair, an edge and its twin between the same vertices, two
// edges raised to a tolerance first, and the two edges of a face. The knit is MergeEdgesAtVertices,
// which rolls its own failure back; its track records are not kept.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// `skipEdgeRepair` is passed on to the merge.
bool KnitEdgePair(MX_EDGE_t first, MX_EDGE_t second, double tolerance, bool skipEdgeRepair);

// Knits the edge with the first other edge between its two vertices. True also when there is none
// and for an edge without vertices; false when its vertices cannot be asked or the knit fails.
bool KnitEdgesAtVertex(MX_EDGE_t edge, double tolerance, bool skipEdgeRepair);

// Raises both precisions to the tolerance where it exceeds them, then knits. With `checkFaces`,
// false also when the knit leaves the faces around it with faults that they did not have; the knit
// and the raised precisions stay in place all the same.
bool MergeEdgesWithinTolerance(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                               bool allowCommonFace, bool checkFaces, bool skipEdgeRepair);

// Knits the two edges of a face that has exactly two, which removes the face. With `guarded`, under
// a mark that also rolls back a knit that leaves faults on the faces around it.
bool MergeFaceEdges(MX_FACE_t face, double tolerance, bool guarded);

}  // namespace mendrix
