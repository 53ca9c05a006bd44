// Giving an edge or a fin a chain of curve pieces in place of its curve: the entity is cut where
// the pieces meet, and each part gets its piece. The pieces run in the order of the entity's
// curve; the functions take them over, and the list is empty when they return. Nothing is rolled
// back: cuts made and pieces attached before a failure stay.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The piece whose start (or end, unless `atStart`) lies within the tolerance of the point and
// nearer it than the other end; failing that, the nearest such piece or the one before it when the
// point lies on its curve. `farEnd` is the other end of the piece chosen. With `clearUsed` a piece
// chosen in the first way is set to 0 in the list.
bool FindCurvePieceAtPoint(std::vector<int>& pieces, const MX_VECTOR_t& point, double tolerance,
                           bool atStart, int& piece, MX_VECTOR_t& farEnd, bool clearUsed);

// Each part of the edge gets its piece as its curve, reversed for an edge that runs against its
// curve. The number of pieces attached as given, so 0 for such an edge.
int ReplaceEdgeCurveByPieces(MX_EDGE_t edge, std::vector<int>& pieces, double tolerance);

// Each part of a tolerant edge gets its piece as its nominal curve, with the tolerance as its
// precision. The number of pieces attached.
int ImprintPointsOnEdges(MX_EDGE_t edge, std::vector<int>& pieces, double tolerance);

// Each part of the fin gets its piece, over the piece's interval between the part's vertices. The
// number of pieces attached.
int ReplaceFinCurveByPieces(MX_FIN_t fin, std::vector<int>& pieces, double tolerance);

}  // namespace mendrix
