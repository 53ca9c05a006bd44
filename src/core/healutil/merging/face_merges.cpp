/*
 * Turns two edges into one by bringing them to the point where they bound a face of their own and
 * then taking that face away. The number of shared end vertices picks the path: with two the face
 * goes at once, with one the edges are zipped or a chord closes their corner off, with none the
 * ends are first made common across the shared face. Chords and bridges are temporary edges:
 * chords are shrunk to a point, bridges are deleted once the ends have met. Steps are chained by
 * `if (const int code = ...) return code`, which works only while MergeCode::kMerged is 0.
 */
#include "core/healutil/merging/face_merges.h"

#include <algorithm>

#include "core/healutil/merging/edge_pair_queries.h"
#include "core/healutil/merging/merge_records.h"
#include "core/healutil/merging/vertex_merging.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/euler.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/loops.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"

namespace mendrix {
namespace {

bool Contains(const std::vector<int>& list, int tag) { return IndexInList(tag, list) >= 0; }

// Unslits the face between two manifold edges that now share both ends.
int UnslitCommonFace(MX_EDGE_t first, MX_EDGE_t second) {
  // Looked up afresh, because JoinEdgeEndsAcrossFace may have split the face that
  // MergeManifoldEdges found before it.
  const MX_FACE_t face = CommonFaceOfEdges(first, second);
  if (face == MX_ENTITY_null || ToMXApi::Face::Unslit(face, 0.0) != MX_ERROR_none)
    return MergeCode::kFailed;
  RecordDeletedFace(face);
  return MergeCode::kMerged;
}

// True when the fin runs the same way as its edge. The vertex searches below use it to turn the
// direction of an edge into the direction of the fin.
bool IsPositive(MX_FIN_t fin) {
  bool positive = false;
  ToMXApi::Fin::IsPositiveBool(fin, positive);
  return positive;
}

// Gives a ring edge's new vertex a point at the start of the edge's curve.
bool PlaceRingVertex(MX_EDGE_t ring, MX_VERTEX_t vertex) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t start{};
  ScopedEntity point;
  if (ToMXApi::Edge::AskOrientedCurve(ring, curve) != MX_ERROR_none ||
      ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(curve, interval.low, start) != MX_ERROR_none ||
      ToMXApi::Common::CreatePointAt(start, point.Out()) != MX_ERROR_none ||
      ToMXApi::Vertex::ReplacePoint(vertex, point.Get()) != MX_ERROR_none) {
    return false;
  }
  // The vertex holds the point from here on, so the scope must let go of it; the early return
  // leaves the point with the scope.
  point.Release();
  return true;
}

// The vertices of a loop that is to be bridged; a ring loop is split to get one.
int BridgeVerticesOf(MX_LOOP_t loop, std::vector<int>& vertices, std::vector<int>& ringVertices) {
  if (ToMXApi::Loop::AskVerticesVector(loop, vertices) != MX_ERROR_none) return MergeCode::kFailed;
  if (!vertices.empty()) return MergeCode::kMerged;
  std::vector<int> edges;
  // Without vertices the loop must be one ring edge; a loop with no edge or with several cannot be
  // given a vertex by one split.
  if (ToMXApi::Loop::AskEdgesVector(loop, edges) != MX_ERROR_none || edges.size() != 1)
    return MergeCode::kFailed;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  // Splitting a ring adds a vertex but no second edge, so an edge coming back here means that it
  // was no ring.
  if (ToMXApi::Edge::EulerSplit(edges[0], /*atEnd=*/true, vertex, newEdge) != MX_ERROR_none ||
      newEdge != MX_ENTITY_null) {
    return MergeCode::kFailed;
  }
  ringVertices.push_back(vertex);
  vertices.push_back(vertex);
  // BridgeLoop measures distances to this vertex next, so it must have its point before it is
  // used.
  return PlaceRingVertex(edges[0], vertex) ? MergeCode::kMerged : MergeCode::kFailed;
}

// Joins `loop` to `target` by an edge between their two closest vertices. The target has to
// survive the kernel call, since BridgeOtherLoopsOfFace passes the same tag again for the next
// loop.
int BridgeLoop(MX_LOOP_t target, MX_LOOP_t loop, std::vector<int>& bridges,
               std::vector<int>& ringVertices) {
  std::vector<int> targetVertices;
  std::vector<int> loopVertices;
  if (ToMXApi::Loop::AskVerticesVector(target, targetVertices) != MX_ERROR_none)
    return MergeCode::kFailed;
  if (const int code = BridgeVerticesOf(loop, loopVertices, ringVertices)) return code;
  // The ends of the result follow the order of the arguments: ends[0] is a vertex of the target,
  // ends[1] one of the other loop.
  MX_RANGE_pair_record_t nearest{};
  if (ToMXApi::Topol::RangeArray(targetVertices, loopVertices, nearest) != MX_ERROR_none)
    return MergeCode::kFailed;
  MX_FIN_t targetFin = MX_ENTITY_null;
  MX_FIN_t loopFin = MX_ENTITY_null;
  MX_FIN_t unused = MX_ENTITY_null;
  // The kernel call takes the fin that arrives at each vertex, so the leaving one is dropped.
  if (const int code = FinsAtVertexInLoop(nearest.ends[0].entity, target, targetFin, unused))
    return code;
  if (const int code = FinsAtVertexInLoop(nearest.ends[1].entity, loop, loopFin, unused))
    return code;
  MX_EDGE_t bridge = MX_ENTITY_null;
  if (ToMXApi::Loop::EulerDeleteMakeEdge(target, targetFin, loop, loopFin, bridge) !=
      MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  bridges.push_back(bridge);
  return MergeCode::kMerged;
}

// Connects the second pair of ends, once the first pair is connected and the edges share a loop.
int ConnectSecondEnds(MX_EDGE_t first, MX_EDGE_t second, const VertexPairing& pairA,
                      const VertexPairing& pairB, MX_EDGE_t& newEdge) {
  std::vector<int> loops;
  // The first chord must have left exactly one loop with both edges. A count of 0, which also
  // stands for a failed query, or of 2 gives no single loop in which to draw the second chord.
  if (CommonLoopsOfEdges(first, second, loops) != 1) return MergeCode::kFailed;
  return ConnectVerticesInLoop(pairA[1], first, pairB[1], second, loops[0], newEdge);
}

// Removes the bridges and the temporary vertices of ring loops again.
int RemoveBridges(const std::vector<int>& bridges, const std::vector<int>& ringVertices) {
  // Bridges go first, because a ring's vertex can be merged away only when no edge but the ring
  // itself meets there. If a bridge cannot be deleted the remaining bridges are skipped, but the
  // ring vertices are still tried and the failure is returned at the end.
  int result = MergeCode::kMerged;
  for (const MX_EDGE_t bridge : bridges) {
    if (ToMXApi::Edge::EulerDeleteMakeLoop(bridge) != MX_ERROR_none) {
      result = MergeCode::kFailed;
      break;
    }
  }
  for (const MX_VERTEX_t vertex : ringVertices) {
    MX_EDGE_t edge = MX_ENTITY_null;
    if (ToMXApi::Vertex::AskFirstEdge(vertex, edge) != MX_ERROR_none ||
        ToMXApi::Vertex::EulerMergeEdges(vertex, edge) != MX_ERROR_none) {
      return MergeCode::kFailed;
    }
  }
  return result;
}

// The fins of the edges that lie in the loop, each with its edge's sense at the vertex. A query
// that fails ends the search with what was found by then.
void CollectFinsOfLoop(const std::vector<int>& edges, const std::vector<MX_LOGICAL_t>& senses,
                       MX_LOOP_t loop, std::vector<std::pair<MX_FIN_t, bool>>& found) {
  for (std::size_t i = 0; i < edges.size() && i < senses.size(); ++i) {
    std::vector<int> fins;
    if (ToMXApi::Edge::AskFinsVector(edges[i], fins) != MX_ERROR_none) return;
    for (const MX_FIN_t fin : fins) {
      MX_LOOP_t finLoop = MX_ENTITY_null;
      if (ToMXApi::Fin::AskLoop(fin, finLoop) != MX_ERROR_none) return;
      // The sense is still that of the edge, not of the fin; FinsAtVertexInLoop turns it round for
      // negative fins. An edge with both fins in the loop adds two entries.
      if (finLoop == loop) found.emplace_back(fin, senses[i] != 0);
    }
  }
}

}  // namespace

int MergeLaminarWithManifoldEdge(MX_EDGE_t first, MX_EDGE_t second) {
  // Two closed edges on the same vertex match in all four pairs; that gives 4 and ends in the
  // default case.
  switch (SharedVertexCount(first, second)) {
    case 2: return DeleteFaceBetweenEdges(first, second);
    case 1: return MergeEdgesSharingOneVertex(first, second);
    case 0: {
      const MX_FACE_t face = CommonFaceOfEdges(first, second);
      if (face == MX_ENTITY_null) return MergeCode::kNothingShared;
      if (const int code = JoinEdgeEndsAcrossFace(face, first, second)) return code;
      // The ends are common vertices by now, so the rest is the same as for a count of 2.
      return DeleteFaceBetweenEdges(first, second);
    }
    default: return MergeCode::kTooMuchShared;
  }
}

int MergeManifoldEdges(MX_EDGE_t first, MX_EDGE_t second) {
  switch (SharedVertexCount(first, second)) {
    case 1:
      // Edges that already meet at one vertex are zipped together from there, so no face has to be
      // split or deleted. The first edge is the one that stays.
      if (ToMXApi::Edge::EulerCloseZip(first, second) != MX_ERROR_none) return MergeCode::kFailed;
      RecordDeletedEdge(second);
      return MergeCode::kMerged;
    case 2: return UnslitCommonFace(first, second);
    case 0: {
      const MX_FACE_t face = CommonFaceOfEdges(first, second);
      if (face == MX_ENTITY_null) return MergeCode::kNothingShared;
      if (const int code = JoinEdgeEndsAcrossFace(face, first, second)) return code;
      return UnslitCommonFace(first, second);
    }
    default: return MergeCode::kTooMuchShared;
  }
}

// The laminar edge is recognised by its single face, and that is the face to delete. When both
// edges have one face, the first is taken as the laminar one. If neither has, nothing is changed.
int DeleteFaceBetweenEdges(MX_EDGE_t first, MX_EDGE_t second) {
  std::vector<int> firstFaces;
  std::vector<int> secondFaces;
  if (ToMXApi::Edge::AskFacesVector(first, firstFaces) != MX_ERROR_none ||
      ToMXApi::Edge::AskFacesVector(second, secondFaces) != MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  MX_EDGE_t laminar = MX_ENTITY_null;
  MX_FACE_t face = MX_ENTITY_null;
  if (firstFaces.size() == 1) {
    laminar = first;
    face = firstFaces[0];
    if (!Contains(secondFaces, face)) return MergeCode::kFailed;
  } else if (secondFaces.size() == 1) {
    laminar = second;
    face = secondFaces[0];
    if (!Contains(firstFaces, face)) return MergeCode::kFailed;
  } else {
    return MergeCode::kFailed;
  }
  if (ToMXApi::Face::DeleteFromBody(face, {.allowDisconnected = false, .lastFaceToo = false}) !=
      MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  // The laminar edge has no other face to hold it, so it disappears with this one. Both are
  // recorded only after the deletion has succeeded.
  RecordDeletedEdge(laminar);
  RecordDeletedFace(face);
  return MergeCode::kMerged;
}

int MergeEdgesSharingOneVertex(MX_EDGE_t first, MX_EDGE_t second) {
  std::vector<int> loops;
  // Exactly one common loop is needed, since the corner to be closed off lies in it. A failed
  // query also counts as 0 here and is returned as kNothingShared.
  const int common = CommonLoopsOfEdges(first, second, loops);
  if (common == 0) return MergeCode::kNothingShared;
  if (common >= 2) return MergeCode::kFailed;
  VertexPairing pairA{};
  VertexPairing pairB{};
  // With a count of 1, pairA[0] and pairB[0] are the shared vertex, and pairA[1] and pairB[1] are
  // the far ends.
  if (PairEdgeEnds(first, second, pairA, pairB) != 1) return MergeCode::kFailed;
  MX_FIN_t arriving = MX_ENTITY_null;
  MX_FIN_t leaving = MX_ENTITY_null;
  if (const int code = FinsAtVertexInLoop(pairA[0], loops[0], arriving, leaving)) return code;

  // Close the corner off by an edge between the far ends and shrink that edge away, so that the
  // two edges bound a face of their own.
  MX_FIN_t before = MX_ENTITY_null;
  MX_FACE_t corner = MX_ENTITY_null;
  MX_EDGE_t chord = MX_ENTITY_null;
  // The new edge runs between the ends of the two fins passed. In a loop f1 f2 f3 f4 with f2
  // arriving at the shared vertex and f3 leaving it, `before` is f1, so the chord goes from the
  // end of f1 to the end of f3 and cuts f2 and f3 off from the rest.
  if (ToMXApi::Fin::AskPreviousInLoop(arriving, before) != MX_ERROR_none ||
      ToMXApi::Loop::EulerMakeEdgeFace(loops[0], before, leaving, corner, chord) != MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  // A chord that stays would leave an edge without a curve.
  if (const int code = CollapseEdgeToMidpoint(chord)) return code;

  const int code = DeleteFaceBetweenEdges(first, second);
  // The corner face was made above without RecordNewFace, so RecordDeletedFace lists it as if it
  // had existed before the merge. Taking it out again keeps a face that came and went here out of
  // the track records.
  if (code == MergeCode::kMerged && corner != MX_ENTITY_null) {
    if (MergeChangeLists* lists = CurrentMergeChangeLists())
      EraseFromList(corner, lists->deletedFaces);
  }
  return code;
}

// Works in a fixed order: bridge the other loops, pair the ends, draw a chord for each pair,
// collapse both chords, remove the bridges. A return before the last step leaves the bridges in
// place for the caller's mark to undo.
int JoinEdgeEndsAcrossFace(MX_FACE_t face, MX_EDGE_t first, MX_EDGE_t second) {
  std::vector<int> bridges;
  std::vector<int> ringVertices;
  const int bridged = BridgeOtherLoopsOfFace(face, first, second, bridges, ringVertices);
  VertexPairing pairA{};
  VertexPairing pairB{};
  // Tested before the result of the bridging, so kTooMuchShared wins over a bridging failure. The
  // pairs are needed in any case for the chords.
  if (PairEdgeEnds(first, second, pairA, pairB) != 0) return MergeCode::kTooMuchShared;
  if (bridged != MergeCode::kMerged) return bridged;

  std::vector<int> loops;
  const int common = CommonLoopsOfEdges(first, second, loops);
  if (common >= 2) return MergeCode::kTooMuchShared;
  MX_EDGE_t firstChord = MX_ENTITY_null;
  MX_EDGE_t secondChord = MX_ENTITY_null;
  // In one common loop the first chord splits the face. In two separate loops it joins them into
  // one instead, which gives ConnectSecondEnds the single common loop that it asks for.
  int code =
      common == 1
          ? ConnectVerticesInLoop(pairA[0], first, pairB[0], second, loops[0], firstChord)
          : ConnectVerticesAcrossLoops(pairA[0], first, LoopOfEdgeInFace(face, first), pairB[0],
                                       second, LoopOfEdgeInFace(face, second), firstChord);
  if (code == MergeCode::kMerged)
    code = ConnectSecondEnds(first, second, pairA, pairB, secondChord);
  if (code != MergeCode::kMerged) return code;
  // For edges a1-a2 and b1-b2 the chords are a1-b1 and a2-b2, the other two sides of a four-sided
  // region. Once both have shrunk to points, the two edges are the only sides left and share both
  // ends.
  if (const int collapsed = CollapseEdgeToMidpoint(firstChord)) return collapsed;
  if (const int collapsed = CollapseEdgeToMidpoint(secondChord)) return collapsed;
  return RemoveBridges(bridges, ringVertices);
}

int BridgeOtherLoopsOfFace(MX_FACE_t face, MX_EDGE_t first, MX_EDGE_t second,
                           std::vector<int>& bridges, std::vector<int>& ringVertices) {
  const MX_LOOP_t target = LoopOfEdgeInFace(face, first);
  const MX_LOOP_t other = LoopOfEdgeInFace(face, second);
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none) return MergeCode::kFailed;
  // When both edges lie on the same loop, the second call finds nothing and changes nothing.
  EraseFromList(target, loops);
  EraseFromList(other, loops);
  for (const MX_LOOP_t loop : loops)
    if (const int code = BridgeLoop(target, loop, bridges, ringVertices)) return code;
  return MergeCode::kMerged;
}

int ConnectVerticesInLoop(MX_VERTEX_t vertexA, MX_EDGE_t edgeA, MX_VERTEX_t vertexB,
                          MX_EDGE_t edgeB, MX_LOOP_t loop, MX_EDGE_t& newEdge) {
  MX_FACE_t face = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  if (ToMXApi::Loop::AskFace(loop, face) != MX_ERROR_none ||
      ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
      ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  MX_FIN_t finA = MX_ENTITY_null;
  MX_FIN_t finB = MX_ENTITY_null;
  MX_FIN_t unused = MX_ENTITY_null;
  // The loop may pass a vertex more than once. Going by the given edge picks the passage next to
  // that edge, so that the chord starts on the right side of it.
  if (const int code = FinsAtVertexBesideEdge(vertexA, loop, edgeA, finA, unused)) return code;
  if (const int code = FinsAtVertexBesideEdge(vertexB, loop, edgeB, finB, unused)) return code;

  MX_FACE_t newFace = MX_ENTITY_null;
  const int made = ToMXApi::Loop::EulerMakeEdgeFace(loop, finA, finB, newFace, newEdge);
  // Recorded whenever a face has come back, even beside an error code, so that the change lists
  // match the body.
  if (newFace != MX_ENTITY_null) RecordNewFace(newFace, face);
  if (made != MX_ERROR_none) return MergeCode::kFailed;
  // The new face comes without a surface. It gets a copy of the surface of the face it was split
  // from, with the same orientation; the copy is released once the face holds it.
  ScopedGeomTag copy;
  if (ToMXApi::Common::CopyEntity(surf, copy.Out()) != MX_ERROR_none ||
      ToMXApi::Face::AttachSurfs(newFace, copy.Get(), orientation) != MX_ERROR_none) {
    return MergeCode::kFailed;
  }
  copy.Release();
  return MergeCode::kMerged;
}

int ConnectVerticesAcrossLoops(MX_VERTEX_t vertexA, MX_EDGE_t edgeA, MX_LOOP_t loopA,
                               MX_VERTEX_t vertexB, MX_EDGE_t edgeB, MX_LOOP_t loopB,
                               MX_EDGE_t& newEdge) {
  MX_FIN_t finA = MX_ENTITY_null;
  MX_FIN_t finB = MX_ENTITY_null;
  MX_FIN_t unused = MX_ENTITY_null;
  // Without both edges to go by, the first arriving fin found at each vertex is used, which is
  // ambiguous only where a loop passes its vertex more than once.
  if (edgeA != MX_ENTITY_null && edgeB != MX_ENTITY_null) {
    if (const int code = FinsAtVertexBesideEdge(vertexA, loopA, edgeA, finA, unused)) return code;
    if (const int code = FinsAtVertexBesideEdge(vertexB, loopB, edgeB, finB, unused)) return code;
  } else {
    if (const int code = FinsAtVertexInLoop(vertexA, loopA, finA, unused)) return code;
    if (const int code = FinsAtVertexInLoop(vertexB, loopB, finB, unused)) return code;
  }
  if (ToMXApi::Loop::EulerDeleteMakeEdge(loopA, finA, loopB, finB, newEdge) != MX_ERROR_none)
    return MergeCode::kFailed;
  return MergeCode::kMerged;
}

int PairEdgeEnds(MX_EDGE_t first, MX_EDGE_t second, VertexPairing& pairA, VertexPairing& pairB) {
  // Both pairs start as null, and callers can rely on pairA[0] and pairB[0] being the same vertex
  // whenever the result is not 0.
  pairA = {};
  pairB = {};
  MX_VERTEX_t a1 = MX_ENTITY_null;
  MX_VERTEX_t a2 = MX_ENTITY_null;
  MX_VERTEX_t b1 = MX_ENTITY_null;
  MX_VERTEX_t b2 = MX_ENTITY_null;
  ToMXApi::Edge::AskVertexPair(first, a1, a2);
  ToMXApi::Edge::AskVertexPair(second, b1, b2);
  if (a1 == b1) {
    pairA = {a1, a2}, pairB = {b1, b2};
  } else if (a1 == b2) {
    pairA = {a1, a2}, pairB = {b2, b1};
  } else if (a2 == b1) {
    pairA = {a2, a1}, pairB = {b1, b2};
  } else if (a2 == b2) {
    pairA = {a2, a1}, pairB = {b2, b1};
  }
  // The first end counts once even if it matches both ends of a closed second edge. So first v-w
  // and second v-v gives 1, first v-v and second v-w gives 2, and two closed edges on v give 3.
  // Ends that are still null compare equal too.
  const int shared = (a1 == b1 || a1 == b2 ? 1 : 0) + (a2 == b1 ? 1 : 0) + (a2 == b2 ? 1 : 0);
  if (shared != 0) return shared;

  MX_RANGE_pair_record_t toStart{};
  MX_RANGE_pair_record_t toEnd{};
  // A failed query leaves both pairs null but returns 0 like a successful pairing.
  // FinsAtVertexBesideEdge then fails, because null is not an end of an edge that has vertices.
  if (ToMXApi::Topol::Range(a1, b1, toStart) != MX_ERROR_none ||
      ToMXApi::Topol::Range(a1, b2, toEnd) != MX_ERROR_none) {
    return 0;
  }
  pairA = {a1, a2};
  // Only the distances from a1 decide, and a2 takes the end left over. With 5 to b1 and 2 to b2,
  // a1 is paired with b2 and a2 with b1.
  pairB = toEnd.distance > toStart.distance ? VertexPairing{b1, b2} : VertexPairing{b2, b1};
  return 0;
}

int CommonLoopsOfEdges(MX_EDGE_t first, MX_EDGE_t second, std::vector<int>& loops) {
  std::vector<int> fins;
  std::vector<int> secondFins;
  if (ToMXApi::Edge::AskFinsVector(first, fins) != MX_ERROR_none ||
      ToMXApi::Edge::AskFinsVector(second, secondFins) != MX_ERROR_none) {
    return 0;
  }
  fins.insert(fins.end(), secondFins.begin(), secondFins.end());
  std::vector<int> finLoops(fins.size());
  for (std::size_t i = 0; i < fins.size(); ++i)
    if (ToMXApi::Fin::AskLoop(fins[i], finLoops[i]) != MX_ERROR_none) return 0;
  int found = 0;
  // A loop is appended for each entry that occurs again further on. Loops 3, 4 of the first edge
  // and 3, 5 of the second give 3 once. A loop that occurs three times is appended twice, so
  // callers see a count of 2 for it.
  for (auto at = finLoops.begin(); at != finLoops.end(); ++at) {
    if (std::find(at + 1, finLoops.end(), *at) == finLoops.end()) continue;
    loops.push_back(*at);
    ++found;
  }
  return found;
}

MX_LOOP_t LoopOfEdgeInFace(MX_FACE_t face, MX_EDGE_t edge) {
  std::vector<int> edgeLoops;
  if (ToMXApi::Edge::AskLoopsVector(edge, edgeLoops) != MX_ERROR_none) return MX_ENTITY_null;
  // A single loop is returned without asking whether it belongs to the face.
  if (edgeLoops.size() == 1) return edgeLoops[0];
  std::vector<int> faceLoops;
  if (ToMXApi::Face::AskLoopsVector(face, faceLoops) != MX_ERROR_none) return MX_ENTITY_null;
  // Searched from the back, so if both loops of an edge belong to the face, the later one is
  // taken.
  const auto last =
      std::find_if(edgeLoops.rbegin(), edgeLoops.rend(),
                   [&faceLoops](MX_LOOP_t loop) { return Contains(faceLoops, loop); });
  return last == edgeLoops.rend() ? MX_ENTITY_null : *last;
}

int FinsAtVertexInLoop(MX_VERTEX_t vertex, MX_LOOP_t loop, MX_FIN_t& arriving, MX_FIN_t& leaving) {
  arriving = MX_ENTITY_null;
  leaving = MX_ENTITY_null;
  std::vector<int> edges;
  std::vector<MX_LOGICAL_t> senses;
  ToMXApi::Vertex::AskOrientedEdgesVectors(vertex, edges, senses);
  // Each fin of the loop with whether it ends at the vertex.
  std::vector<std::pair<MX_FIN_t, bool>> found;
  CollectFinsOfLoop(edges, senses, loop, found);
  // Failed queries show up here as too few fins. A ring with one vertex has one fin in the loop,
  // so it passes only if the kernel lists its edge twice at the vertex, once for each sense.
  if (found.size() < 2) return MergeCode::kFailed;
  for (auto& [fin, endsHere] : found) {
    // A negative fin runs against its edge: where the edge ends, that fin starts.
    if (!IsPositive(fin)) endsHere = !endsHere;
    MX_FIN_t& slot = endsHere ? arriving : leaving;
    if (slot == MX_ENTITY_null) slot = fin;
  }
  return arriving != MX_ENTITY_null && leaving != MX_ENTITY_null ? MergeCode::kMerged
                                                                 : MergeCode::kFailed;
}

int FinsAtVertexBesideEdge(MX_VERTEX_t vertex, MX_LOOP_t loop, MX_EDGE_t edge, MX_FIN_t& finIn,
                           MX_FIN_t& finOut) {
  std::vector<int> fins;
  ToMXApi::Edge::AskFinsVector(edge, fins);
  // Searched from the back, so of two fins of the edge in the same loop the later one is used.
  const auto inLoop = std::find_if(fins.rbegin(), fins.rend(), [loop](MX_FIN_t fin) {
    MX_LOOP_t finLoop = MX_ENTITY_null;
    return ToMXApi::Fin::AskLoop(fin, finLoop) == MX_ERROR_none && finLoop == loop;
  });
  if (inLoop == fins.rend()) return MergeCode::kFailed;
  const MX_FIN_t fin = *inLoop;
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  if (ToMXApi::Edge::AskVertexPair(edge, start, end) != MX_ERROR_none ||
      (vertex != start && vertex != end)) {
    return MergeCode::kFailed;
  }
  // Whether the fin arrives at the vertex.
  const bool arrives = vertex == start ? !IsPositive(fin) : IsPositive(fin);
  // For an edge from v1 to v2, its positive fin arrives at v2, so the neighbour is the next fin of
  // the loop; at v1 it leaves, so the neighbour is the previous one. Either way finIn ends at the
  // vertex and finOut starts there.
  if (arrives) {
    finIn = fin;
    return ToMXApi::Fin::AskNextInLoop(fin, finOut) == MX_ERROR_none ? MergeCode::kMerged
                                                                     : MergeCode::kFailed;
  }
  finOut = fin;
  return ToMXApi::Fin::AskPreviousInLoop(fin, finIn) == MX_ERROR_none ? MergeCode::kMerged
                                                                      : MergeCode::kFailed;
}

}  // namespace mendrix
