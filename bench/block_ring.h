// A closed ring of blocks round the z axis, each with four planar sides, so that no face grows
// with the count of blocks: the model of the figures that must grow with the faces alone.
#pragma once

#include "support/builders.h"

namespace bench {

// Corner j of the square section at segment end k is k * 4 + j; corners 1 and 2 are on the
// outside, 0 and 1 below. A section turned by `turn` (rad) about its centre has no face in a plane
// with its neighbour's, so that no merge of faces can make one face of many.
support::Polygon RingCorners(int segments, double turn = 0);

// The ring of those corners: face 4 * k + j joins sections k and k + 1 between corners j and j + 1.
MX_BODY_t BlockRing(int segments, double turn = 0);

MX_VECTOR_t Midpoint(const support::Polygon& corners, int a, int b);

}  // namespace bench
