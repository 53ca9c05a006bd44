// Repairing the edges of a face and the vertex tolerances that its check reports.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Repairs each edge of the face that has a curve of its own. Where short edges are in the way the
// tolerances at its ends are repaired first and the repair tried again; an edge that still fails
// gets the tolerance as its precision. 0, or the last code that went wrong.
int RepairFaceEdges(MX_FACE_t& face, double tolerance);

// RepairFaceEdges from release 26; before it the same loop without the precision fallback, which
// answers the code of the last call.
int RepairFaceEdgesByVersion(MX_FACE_t& face, double tolerance);

// Repairs the tolerance of the vertex and of the vertices that the face's check reports off the
// face, for as many rounds as the face has vertices less one (ten at most). When the vertex itself
// stays at fault, short edges at it are collapsed and the whole tried again, two levels deep.
bool FaceVertexCheckFix(MX_FACE_t face, MX_VERTEX_t vertex, double tolerance, int depth = 0);

}  // namespace mendrix
