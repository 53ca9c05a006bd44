// Sound bodies with planted chains of short edges.
#pragma once

#include <vector>

#include "support/builders.h"

namespace mendrix::chaintest {

// Splits `count` pieces of `pieceLength` off the edge, `offset` before its end, and returns them in
// order along the edge. The rest of the edge keeps its tag.
std::vector<MX_EDGE_t> PlantChain(MX_EDGE_t edge, int count, double pieceLength,
                                  double offset = 0.03);

// The same with pieces of the given lengths, in order along the edge.
std::vector<MX_EDGE_t> PlantPieces(MX_EDGE_t edge, const std::vector<double>& lengths,
                                   double offset = 0.03);

// Splits an edge that runs with its curve at the curve's points at the parameters, ascending, and
// returns the pieces between them, in order.
std::vector<MX_EDGE_t> PlantAtParams(MX_EDGE_t edge, const std::vector<double>& params);

// A 0.1 cube whose corner at (0.1, 0.1, 0.1) is cut off by an equilateral triangle of the side.
MX_BODY_t CutCornerBlock(double side);

}  // namespace mendrix::chaintest
