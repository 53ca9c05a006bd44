// Hair-pins beside a short edge: the loop runs out along one edge and back along another on the
// same curve. The walk pairs the fins on the two sides like a zipper, splitting the longer edge of
// a pair where the shorter ends, and then merges each pair's edges into one.

#include <vector>

#include <vormel/edge_geometry.h>
#include <vormel/topology.h>

#include "api/trace.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/edges/fin_curve_fixes.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/merging/merge_records.h"
#include "kernel/fault_record.h"
#include "kernel/throwing/geometry.h"
#include "kernel/throwing/measures.h"
#include "kernel/throwing/topology.h"
#include "kernel/unexpected.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// The tolerance within which the two edges of a pair are merged.
constexpr double kKnitTolerance = 1e-8;
// How near the fins must start and end to meet.
constexpr double kMeetingDistance = 1e-8;
// The part of the tolerance within which the far ends close the hair-pin.
constexpr double kClosingFraction = 0.25;
// Two edges leave the meeting point in one line when their tangents cross to no more than this.
constexpr double kInLineCross = 1e-8 / 1000;
// A vertex with more edges is no part of a hair-pin.
constexpr int kMostEdgesAtEnd = 3;

// From then on a walk that fails knits nothing, and an imprint on the second fin's edge that
// makes no new edge ends it.
bool StopsOnFailedWalk(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }
// From then on also an imprint on the first fin's edge that makes no new edge ends the walk.
bool StopsOnLostFirstImprint(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }

struct EndTangents {
  MX_VECTOR_t start{}, startTangent{}, end{}, endTangent{};
};

EndTangents EndTangentsOf(MX_EDGE_t edge) {
  EndTangents tangents;
  ThrowIfFailed(MX_EDGE_find_end_tangents(edge, &tangents.start, &tangents.startTangent,
                                          &tangents.end, &tangents.endTangent));
  return tangents;
}

}  // namespace

bool RemoveEdgeErrors::KnitNeighbourFins(MX_FIN_t nextFin, MX_FIN_t previousFin, double tolerance) {
  std::vector<MX_FIN_t> firstList, secondList;
  const bool collected =
      CollectFinPairsToKnit(nextFin, previousFin, tolerance, firstList, secondList);
  const bool counts = collected || !StopsOnFailedWalk(version_);
  if (firstList.empty()) return false;
  MXCall::EdgeAskBody(MXCall::FinAskEdgeOrZero(nextFin));
  if (!counts) return false;
  bool allKnitted = true;
  for (std::size_t i = 0; i < firstList.size() && i < secondList.size(); ++i)
    allKnitted = KnitFinPair(firstList[i], secondList[i]) && allKnitted;
  return allKnitted;
}

bool RemoveEdgeErrors::CollectFinPairsToKnit(MX_FIN_t finA, MX_FIN_t finB, double tolerance,
                                             std::vector<MX_FIN_t>& firstList,
                                             std::vector<MX_FIN_t>& secondList) {
  const MX_EDGE_t edgeA = MXCall::FinAskEdgeOrZero(finA);
  const MX_EDGE_t edgeB = MXCall::FinAskEdgeOrZero(finB);
  if (edgeA == edgeB || MXCall::FinAskType(finA) != MX_FIN_type_ordinary ||
      MXCall::FinAskType(finB) != MX_FIN_type_ordinary ||
      MXCall::FinAskLoop(finA) != MXCall::FinAskLoop(finB) || !MXCall::EdgeIsType3701(edgeA) ||
      !MXCall::EdgeIsType3701(edgeB))
    return false;

  const MX_VERTEX_t startA = MXCall::FinAskStartVertex(finA);
  const MX_VERTEX_t endA = MXCall::FinAskEndVertex(finA);
  const MX_VERTEX_t startB = MXCall::FinAskStartVertex(finB);
  const MX_VERTEX_t endB = MXCall::FinAskEndVertex(finB);
  if (startA == endA || startB == endB ||
      MXCall::VertexAskOrientedEdgesCount(endA) > kMostEdgesAtEnd ||
      MXCall::VertexAskOrientedEdgesCount(startB) > kMostEdgesAtEnd)
    return false;

  const MX_CURVE_t curveA = MXCall::EdgeAskCurveAny(edgeA);
  const MX_CURVE_t curveB = MXCall::EdgeAskCurveAny(edgeB);
  if (curveA == MX_ENTITY_null || curveB == MX_ENTITY_null ||
      !MXCall::GeomIsCoincident(curveA, curveB))
    return false;

  if (!MXCall::PointsWithin(MXCall::VertexAskPoint(startA), MXCall::VertexAskPoint(endB),
                            kMeetingDistance))
    return false;
  if (MXCall::PointsWithin(MXCall::VertexAskPoint(endA), MXCall::VertexAskPoint(startB),
                           kClosingFraction * tolerance)) {
    firstList.push_back(finA);
    secondList.push_back(finB);
    return true;
  }

  // The two sides must leave the meeting point along one line.
  const EndTangents tangentsB = EndTangentsOf(edgeB);
  const EndTangents tangentsA = EndTangentsOf(edgeA);
  if (Length(Cross(tangentsB.endTangent, tangentsA.startTangent)) > kInLineCross) return false;

  const double lengthA = MXCall::EdgeFindLength(edgeA);
  const double lengthB = MXCall::EdgeFindLength(edgeB);
  if (lengthA > lengthB) {
    // Split A where B starts, so that the piece of A next to the meeting point pairs with B.
    const MX_VERTEX_t farB = MXCall::EdgeAskOtherVertex(endB, edgeB);
    const auto [newVertex, newEdge] = MXCall::EdgeImprintPoint(edgeA, MXCall::VertexAskPoint(farB));
    secondList.push_back(finB);
    if (newEdge == MX_ENTITY_null && StopsOnLostFirstImprint(version_)) return false;
    MX_FIN_t rest = MX_ENTITY_null;
    if (MXCall::EdgeAskOtherVertex(newVertex, newEdge) == startA) {
      firstList.push_back(MXCall::EdgeAskFirstFin(newEdge));
      rest = finA;
    } else {
      firstList.push_back(finA);
      rest = MXCall::EdgeAskFirstFin(newEdge);
    }
    return CollectFinPairsToKnit(rest, MXCall::FinAskPreviousInLoop(finB), tolerance, firstList,
                                 secondList);
  }

  // The mirror image: split B where A ends.
  const auto [newVertex, newEdge] = MXCall::EdgeImprintPoint(edgeB, MXCall::VertexAskPoint(endA));
  firstList.push_back(finA);
  if (newEdge == MX_ENTITY_null && StopsOnFailedWalk(version_)) return false;
  MX_FIN_t rest = MX_ENTITY_null;
  if (MXCall::EdgeAskOtherVertex(newVertex, newEdge) == endB) {
    secondList.push_back(MXCall::EdgeAskFirstFin(newEdge));
    rest = finB;
  } else {
    secondList.push_back(finB);
    rest = MXCall::EdgeAskFirstFin(newEdge);
  }
  return CollectFinPairsToKnit(MXCall::FinAskNextInLoop(finA), rest, tolerance, firstList,
                               secondList);
}

bool KnitFinPair(MX_FIN_t first, MX_FIN_t second) {
  try {
    const MX_EDGE_t firstEdge = MXCall::FinAskEdgeOrZero(first);
    const MX_EDGE_t secondEdge = MXCall::FinAskEdgeOrZero(second);
    MXCall::EdgeAskBody(firstEdge);
    std::vector<TrackRecord> tracking;
    std::vector<FaultRecord> faults;
    // Only a merge that succeeded knitted the pair: a refused one has changed nothing.
    return MergeEdgesAtVertices(firstEdge, secondEdge, kKnitTolerance, tracking, faults, {}) ==
           MergeCode::kMerged;
  } catch (const mnd_unexpected&) {
    DebugTrace("%s::failed::unexpected::%s", "KnitFinPair", "");
    return false;
  }
}

}  // namespace mendrix
