// Repairs of one fin's curve, or of a pair of fins, that the edge fault remover uses.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Gives the fin its curve the other way round when the curve runs from the fin's end vertex to
// its start vertex, each end within the tolerance of the wrong vertex, and then optimises both
// vertices. The vertex is not used. False, with nothing changed, for any other fin.
bool OrientFinCurveToVertices(MX_FIN_t fin, MX_VERTEX_t vertex, double tolerance);

// Merges the edges of the two fins into one. False when a kernel query was refused or the merge
// did not succeed.
bool KnitFinPair(MX_FIN_t first, MX_FIN_t second);

}  // namespace mendrix
