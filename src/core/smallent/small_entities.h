// What the healing utilities use of small-entity detection and removal.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Collapses the edge at the thread's small-edge tolerance: 0 when it was collapsed, else -1.
int CollapseSmallEdge(MX_EDGE_t edge);

// Whether the face has at most the area of a sphere of radius `size` and fits inside the ball of
// that radius round its centre of gravity. A kernel code.
int IsSmallFace(MX_FACE_t face, double size, bool& isSmall, double& value);

// The face is not removed.
inline constexpr int kSmallFaceKept = 5000;

// Collapses the small face into the topology round it: 0 when it is gone. `vertex`, if given,
// receives the vertex that it became (0 when it was deleted instead).
int RemoveSmallFace(MX_FACE_t face, int version, double size, bool skipIfShortEdges,
                    MX_VERTEX_t* vertex = nullptr);

}  // namespace mendrix
