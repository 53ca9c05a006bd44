// Finding edges that run side by side, and making them end at the same places. Nothing here makes
// a mark or rolls back.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Whether the largest gap where the edges run side by side is below the tolerance.
bool EdgesCloserThan(MX_EDGE_t first, MX_EDGE_t second, double tolerance);

// Each face's edge nearest the position, and whether they are EdgesCloserThan the tolerance. The
// origin stands for "no position" and gives false. With `freeOnly`, only edges with one face count.
bool FindNearestEdgesOfTwoFaces(MX_FACE_t firstFace, MX_FACE_t secondFace,
                                const MX_VECTOR_t& position, double tolerance, bool freeOnly,
                                MX_EDGE_t& firstEdge, MX_EDGE_t& secondEdge);

// Appends the edges that the faces share, and pairs of their edges within a hundredth of the
// tolerance. Answers whether there were any.
bool FindCommonAndNearEdges(MX_FACE_t firstFace, MX_FACE_t secondFace, double tolerance,
                            int version, std::vector<int>& common, std::vector<int>& nearOfFirst,
                            std::vector<int>& nearOfSecond);

// The length of the edge's curve over its interval; 0 for an interval too short to measure.
bool EdgeCurveLength(MX_EDGE_t edge, double& length);

// The candidate whose vertices both lie within the tolerance of the reference's; the second if both
// do.
bool ChooseCoincidentEdge(MX_EDGE_t reference, MX_EDGE_t first, MX_EDGE_t second, MX_EDGE_t& chosen,
                          double tolerance);

struct ImprintRules {
  bool atClosest =
      false;  // a point off the edge, but within the tolerance, goes to the closest one
  bool bothLonger = false;  // then only if both pieces will be longer than the tolerance
};
bool ImprintPointOnEdge(MX_EDGE_t edge, MX_POINT_t point, ImprintRules rules, double tolerance,
                        MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge);

// For edges that end together at one end: splits the longer at the other end of the shorter.
// `longPiece` is the part of it that then runs beside `shortEdge`.
bool MatchOrImprintEdgeEnds(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                            MX_EDGE_t& longPiece, MX_EDGE_t& shortEdge);

// Has the kernel rebuild the curve of an edge with one face; kGoalNotReached for any other edge.
int SetAndResetEdgePrecision(MX_EDGE_t edge);

}  // namespace mendrix
