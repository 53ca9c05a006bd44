// Measures of topology that are returned as values. Only the first of them throws.
#pragma once

#include <vormel/types.h>

#include "kernel/unexpected.h"

namespace mendrix::MXCall {

// Along the nominal curve, else the oriented one. Throws mnd_unexpected when that is not possible.
double EdgeFindLength(MX_EDGE_t edge);

// The largest gap between the edges, from whichever of them it can be measured; else 100000.
double EdgeDistanceEitherWay(MX_EDGE_t first, MX_EDGE_t second);

// The largest gap between the curves of a tolerant edge. False, with -1, where there is none.
bool EdgeDeviation(MX_EDGE_t edge, double& deviation);

// How far the precision of the edge's vertices may grow before it swallows a neighbouring edge;
// 1000 if there is none. False if the precision of a far vertex swallows one already.
bool EdgeCheckVertexSeparation(MX_EDGE_t edge, double& freeLength);

// With the session's geometry checks suspended. False, with a zero box, after a failure.
bool FaceFindUVBoxUnchecked(MX_FACE_t face, MX_UVBOX_t& box);

// The volume, area or length. False, with the output untouched, after a failure.
bool TopolEvalMassProps(MX_TOPOL_t topol, double& amount);

}  // namespace mendrix::MXCall
