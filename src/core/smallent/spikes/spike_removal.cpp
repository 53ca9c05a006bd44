// Cutting a spike of the early releases off its face: a new edge across its base makes the spike a
// face of its own, the edge is pinched to a point and the new face removed as a small or sliver
// face.
#include "core/smallent/spikes/spike_removal.h"

#include <algorithm>
#include <array>
#include <set>

#include "api/error_record.h"
#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/healutil/imprints/point_imprints.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/kw/face.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/small_entities.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/throwing/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "vormel/euler.h"

namespace mendrix {
namespace {

// Removes the recorded spikes one by one. RemoveSpike looks for the place where the two sides come
// within reach of each other at the base, adds a vertex there if needed, cuts, and hands the new
// face to RemoveSpikeCutOffFace; a spike that fills its loop has no base and goes to
// RemoveSpikyLoopFace. CheckSpikeCutVertices and LinkSpikeNeighbours can refuse the spike before
// the cut. The result steers the undo in RemoveAll: 0 keeps the change, 2 is a refusal that is not
// rolled back there, and other codes are rolled back, the fatal one also ending the run with an
// exception.
constexpr double kBaseReach = 2.0;  // of the tolerance
// Also a multiple of the tolerance: at 0.01, a cut-off face is still tried as a sliver up to 0.03.
constexpr double kNearSliver = 3.0;
// An absolute length, unlike the two factors above it.
constexpr double kUndoTolerance = 1e-4;

MX_FIN_t Previous(MX_FIN_t fin) {
  MX_FIN_t previous = MX_ENTITY_null;
  if (ToMXApi::Fin::AskPreviousInLoop(fin, previous) != MX_ERROR_none) return MX_ENTITY_null;
  return previous;
}

MX_FIN_t Next(MX_FIN_t fin) {
  MX_FIN_t next = MX_ENTITY_null;
  if (ToMXApi::Fin::AskNextInLoop(fin, next) != MX_ERROR_none) return MX_ENTITY_null;
  return next;
}

// Links the small faces or sliver faces that the edge bounds, or the edge itself, to the spike
// whose tip the vertex is.
void LinkToSpike(const TinyFeatureVertexAttrib& tip, MX_EDGE_t edge, int& code) {
  TinyFeatureVertexAttrib tipAttrib = tip;
  std::vector<int> spikes;
  tip.AskSpikes(spikes);
  const TinyFeatureEdgeAttrib edgeAttrib(edge);
  bool found = false;
  std::vector<int> faces;
  // Only the first kind that applies is linked: small faces, then sliver faces, then the edge
  // itself. Links are made in both directions, from the tip to the feature and from the feature to
  // each spike of the tip.
  code = edgeAttrib.AskSmallFaces(found, faces);
  if (found) {
    for (const int face : faces) {
      tipAttrib.AddLinkedSmallFace(face);
      TinyFeatureFaceAttrib faceAttrib(face);
      for (const int spike : spikes) faceAttrib.AddLinkedSpike(spike);
    }
    return;
  }
  code = edgeAttrib.AskSliverFaces(found, faces);
  if (found) {
    for (const int face : faces) {
      tipAttrib.AddLinkedSliverFace(face);
      TinyFeatureFaceAttrib faceAttrib(face);
      for (const int spike : spikes) faceAttrib.AddLinkedSpike(spike);
    }
    return;
  }
  tipAttrib.AddLinkedSmallEdge(edge);
  TinyFeatureEdgeAttrib linked(edge);
  for (const int spike : spikes) linked.AddLinkedSpike(spike);
}

}  // namespace

int LegacySpikeFinder::RemoveAll() {
  int r = MX_ERROR_none;
  for (LegacySpikeRecord& record : spikes) {
    ScopedMark mark;
    const bool ran = RunUnderRecoveryPoint([&] { r = RemoveSpike(record); });
    // When the call was cut short, r still holds the result of the spike before, so the thread's
    // error code takes its place.
    if (!ran) r = GetThreadErrorCode();
    // A spike that was not removed, nor refused with the model as it was, is undone.
    if (r != 0 && r != 2) mark.RollBack();
    // The rollback has been done by now, and the mark is released before the throw. Later spikes
    // are not tried and this one gets no bit in the removed list.
    if (r == kSpikeRemovalFatal) {
      mark.Release();
      throw CKWSeriousErrorException(kSpikeRemovalFailure);
    }
    TakeThreadErrorRecord();
    mark.Release();
    removed.push_back(r == 0);
  }
  return r;
}

// Gives 0 when the spike is gone or the record is empty, 2 when it is refused, kSpikeRemovalFatal
// when a step failed beyond repair here, and otherwise the code of a kernel query or of the sliver
// removal.
int RemoveSpike(LegacySpikeRecord& spike) {
  if (spike.fins.empty()) return 0;
  const double t = spike.tolerance;
  const double reach = kBaseReach * t;
  const MX_FIN_t f0 = spike.fins.front(), fL = spike.fins.back();

  MX_LOOP_t loop = MX_ENTITY_null;
  int loopFins = 0;
  ToMXApi::Fin::AskLoop(f0, loop);
  ToMXApi::Loop::CountFins(loop, loopFins);
  // With every fin of the loop in the spike there are no base corners to cut between, so the face
  // is treated as a whole.
  if (static_cast<int>(spike.fins.size()) == loopFins) {
    MX_FACE_t face = MX_ENTITY_null;
    ToMXApi::Loop::AskFace(loop, face);
    return RemoveSpikyLoopFace(spike, face);
  }

  // Collects the inner vertices, the end of each fin but the last: three fins give two. The two
  // ends of the cut join them once they are known.
  std::vector<int> vertices;
  for (std::size_t i = 0; i + 1 < spike.fins.size(); ++i) {
    std::array<MX_VERTEX_t, 2> ends{};
    GetFinVertices(spike.fins[i], ends);
    vertices.push_back(ends[1]);
  }
  std::array<MX_VERTEX_t, 2> firstEnds{}, lastEnds{};
  GetFinVertices(f0, firstEnds);
  GetFinVertices(fL, lastEnds);
  const MX_VERTEX_t s = firstEnds[0], e = lastEnds[1];
  const MX_EDGE_t eF = MXCall::FinAskEdgeOrZero(f0), eL = MXCall::FinAskEdgeOrZero(fL);

  MX_VECTOR_t pS{}, pE{};
  if (const int code = ToMXApi::Vertex::AskPosition(s, pS); code != MX_ERROR_none) return code;
  if (const int code = ToMXApi::Vertex::AskPosition(e, pE); code != MX_ERROR_none) return code;
  // Each base corner is measured against the opposite side. A corner within reach can serve as one
  // end of the cut; one that is farther off belongs to a side that runs on past the spike.
  MX_RANGE_record_t toS{}, toE{};
  if (const int code = ToMXApi::Topol::RangeVector(eL, pS, toS, 0.0); code != MX_ERROR_none)
    return code;
  if (const int code = ToMXApi::Topol::RangeVector(eF, pE, toE, 0.0); code != MX_ERROR_none)
    return code;
  const double dS = toS.distance, dE = toE.distance;

  std::array<MX_VERTEX_t, 2> cut{};
  MX_FIN_t finA = MX_ENTITY_null, finB = MX_ENTITY_null;
  MX_EDGE_t skip = MX_ENTITY_null;
  MX_VERTEX_t imprinted = MX_ENTITY_null;
  MX_EDGE_t imprintedEdge = MX_ENTITY_null;
  // With a tolerance of 0.01 the reach is 0.02; if both corners are farther than that from the
  // other side, there is no short base to cut across.
  if (dS > reach && dE > reach) {
    DebugTrace(2, "Crisscross spike - skipping removal\n");
    return 2;
  }
  if (dS < reach && dE < reach) {
    // Both corners are near, so they are joined directly. finA and finB are the fins that end at
    // the two cut vertices, which is where the new edge is attached.
    cut = {s, e};
    finA = Previous(f0);
    finB = fL;
  } else if (dS < reach && dE >= reach) {
    MX_EDGE_t n = MX_ENTITY_null;
    // Only the start corner is near the other side, as when the last edge is the longer one. The
    // last edge is split at the point nearest to that corner.
    if (const int code = ImprintNewPointOnEdge(eL, toS.end.position, imprinted, n);
        code != MX_ERROR_none) {
      return code;
    }
    imprintedEdge = eL;
    cut = {s, imprinted};
    finA = Previous(f0);
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(n, fins);
    const MX_FIN_t before = Previous(fL), after = Next(fL);
    // The new piece may lie on either side of fL. If it comes before, its own fin ends at the new
    // vertex, and the piece belongs to the spike, so the neighbour check must skip it. If it comes
    // after, fL ends there. Fins of the piece in other loops match neither.
    for (const int fin : fins) {
      if (fin == before) {
        finB = fin;
        skip = n;
        break;
      }
      if (fin == after) {
        finB = fL;
        break;
      }
    }
  } else if (dS >= reach && dE < reach) {
    // The mirror case: the first edge is split near the end corner. Here a piece that follows f0
    // is the one on the spike's side, and is skipped.
    MX_EDGE_t n = MX_ENTITY_null;
    if (const int code = ImprintNewPointOnEdge(eF, toE.end.position, imprinted, n);
        code != MX_ERROR_none) {
      return code;
    }
    imprintedEdge = eF;
    cut = {e, imprinted};
    finB = fL;
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(n, fins);
    const MX_FIN_t before = Previous(f0), after = Next(f0);
    for (const int fin : fins) {
      if (fin == before) {
        finA = fin;
        break;
      }
      if (fin == after) {
        finA = f0;
        skip = n;
        break;
      }
    }
  } else {
    // Reached on the boundary, for example when both distances equal the reach exactly, because
    // the tests above are strict.
    DebugTrace(2, "Cannot imprint in spike removal\n");
    return 2;
  }
  if (finA == MX_ENTITY_null || finB == MX_ENTITY_null) {
    DebugTrace(2, "Cannot imprint in spike removal\n");
    return 2;
  }

  // Takes back the imprinted vertex before answering 2, since RemoveAll does not roll back on that
  // result. If the imprint cannot be undone, the fatal code goes out instead and the rollback
  // happens there.
  const auto undo = [&]() {
    if (imprinted == MX_ENTITY_null) return 2;
    const int r = UndoSpikeBaseImprint(spike, imprinted, imprintedEdge);
    return r != 0 ? r : 2;
  };
  bool ok = true;
  CheckSpikeCutVertices(spike, cut, loop, ok);
  // The record is marked as hinged, so the reason for this refusal stays readable on it.
  if (!ok) {
    spike.hinged = true;
    return undo();
  }
  vertices.push_back(cut[0]);
  vertices.push_back(cut[1]);
  if (spike.linkNeighbours) {
    LinkSpikeNeighbours(spike, vertices, skip, ok);
    if (!ok) return undo();
  }

  // The cut is undone when the face it makes cannot be removed.
  ScopedMark mark;
  MX_LOOP_t loopA = MX_ENTITY_null;
  ToMXApi::Fin::AskLoop(finA, loopA);
  MX_FACE_t newFace = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (MX_LOOP_euler_make_edge_face(loopA, finA, finB, &newFace, &newEdge) != MX_ERROR_none) {
    DebugTrace(2, "Imprint failed in spike removal\n");
    return kSpikeRemovalFatal;
  }
  ToMXApi::Edge::VertexPair ends{};
  ToMXApi::Edge::AskVertices(newEdge, ends);
  // The new edge may run either way between the cut vertices, so both orders are accepted.
  const bool joinsCut =
      (ends[0] == cut[0] && ends[1] == cut[1]) || (ends[0] == cut[1] && ends[1] == cut[0]);
  if (!joinsCut) {
    DebugTrace(2, "Error in spike removal\n");
    ToMXApi::Topol::DeleteRedundant(newEdge);
    return kSpikeRemovalFatal;
  }
  // Pinches the base to a point, which closes the gap in the remaining face before the cut-off
  // face is removed.
  ToMXApi::Edge::MergeVerticesOf(newEdge, true);
  const int r = RemoveSpikeCutOffFace(spike, newFace);
  if (r == 2) mark.RollBack();
  return r;
}

// Tries the narrowest description first: small face, then sliver at the tolerance, then sliver at
// three times it. Failure in the first two is fatal, while the last passes on the removal's own
// result, so a 2 from it lets RemoveSpike roll back the cut.
int RemoveSpikeCutOffFace(const LegacySpikeRecord& spike, MX_FACE_t face) {
  const double t = spike.tolerance;
  bool isSmall = false;
  double value = 0.0;
  IsSmallFace(face, t, isSmall, value);
  if (isSmall) {
    DebugTrace(2, "Small face created out of spike\n");
    if (RemoveSmallFace(face, spike.version, t, true, nullptr) != 0) {
      DebugTrace(2, "Error - Created Small Face not removed,Rollback\n");
      return kSpikeRemovalFatal;
    }
    return 0;
  }
  KW_Face wrapped(face);
  if (wrapped.IsSliver(t)) {
    DebugTrace(2, "Sliver face created out of spike\n");
    SliverFaceRecord record(face, t, spike.version, spike.linkNeighbours, true, true);
    std::vector<int> edgesToRepair;
    if (record.Remove(edgesToRepair) == 0) return 0;
    DebugTrace(2, "Created sliver face not removed,trying to revert back\n");
    return kSpikeRemovalFatal;
  }
  if (wrapped.IsSliver(kNearSliver * t)) {
    DebugTrace(2, "Face created out of spike is sliver within thrice tol\n");
    // The record still gets the plain tolerance as its width, although the face only passed the
    // wider test.
    SliverFaceRecord record(face, t, spike.version, spike.linkNeighbours, true, true);
    std::vector<int> edgesToRepair;
    return record.Remove(edgesToRepair);
  }
  DebugTrace(2, "Face created from spike is neither sliver nor small!\n");
  return kSpikeRemovalFatal;
}

int RemoveSpikyLoopFace(const LegacySpikeRecord& spike, MX_FACE_t face) {
  int edges = 0;
  ToMXApi::Face::CountEdges(face, edges);
  // Equal counts mean that the spike accounts for all edges of the face. A face with five spike
  // edges and a hole of one more has six and is refused.
  if (edges != static_cast<int>(spike.fins.size())) {
    DebugTrace(3, "Can't handle spiky sliver face\n");
    return 2;
  }
  if (!KW_Face(face).IsSliver(spike.tolerance)) {
    DebugTrace(2, "Spiky face is not sliver!\n");
    return 2;
  }
  DebugTrace(2, "Spike has already become sliver %d\n", face);
  ScopedMark mark;
  SliverFaceRecord record(face, spike.tolerance, spike.version, spike.linkNeighbours, true, true);
  std::vector<int> edgesToRepair;
  if (record.Remove(edgesToRepair) == 0) return 0;
  // The model is restored here because the 2 that follows tells RemoveAll not to roll back.
  mark.RollBack();
  return 2;
}

int UndoSpikeBaseImprint(const LegacySpikeRecord&, MX_VERTEX_t vertex, MX_EDGE_t edge) {
  int count = 0;
  // The split can be merged away only while exactly two edges meet at the vertex. The merge works
  // on the edge that was split, and its end vertices then have their tolerances repaired.
  if (ToMXApi::Vertex::CountOrientedEdges(vertex, count) == MX_ERROR_none && count == 2) {
    MX_VERTEX_euler_merge_edges(vertex, edge);
    ToMXApi::Edge::VertexPair ends{};
    ToMXApi::Edge::AskVertices(edge, ends);
    for (const MX_VERTEX_t end : ends) {
      if (end != MX_ENTITY_null) RepairEdgeTolerance(end, kUndoTolerance, false, true, false);
    }
    return 0;
  }
  DebugTrace(3, "Irrecoverable changes in topology,Rollbacking\n");
  return kSpikeRemovalFatal;
}

int LinkSpikeNeighbours(const LegacySpikeRecord& spike, const std::vector<int>& vertices,
                        MX_EDGE_t skip, bool& ok) {
  ok = true;
  const std::set<int> own(spike.edges.begin(), spike.edges.end());
  std::vector<int> gathered;
  std::set<int> seen;
  int code = MX_ERROR_none;
  for (const int vertex : vertices) {
    std::vector<int> edges;
    code = ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
    for (const int edge : edges) {
      // An edge between two of the listed vertices turns up at both, so it is taken once; the
      // spike's own edges and the skipped piece do not count as neighbours.
      if (edge == skip || own.contains(edge) || !seen.insert(edge).second) continue;
      gathered.push_back(edge);
    }
  }
  const TinyFeatureVertexAttrib tip(spike.tipVertex);
  for (const int edge : gathered) {
    // At a tolerance of 0.01 a neighbour of 0.015 blocks the removal and one of 0.02 does not. The
    // loop goes on after the first hit so that all short neighbours are linked.
    if (!(AskEdgeLength(edge, false) < kBaseReach * spike.tolerance)) continue;
    ok = false;
    LinkToSpike(tip, edge, code);
  }
  return code;
}

int CheckSpikeCutVertices(const LegacySpikeRecord&, const std::array<MX_VERTEX_t, 2>& cut,
                          MX_LOOP_t, bool& ok) {
  ok = true;
  std::vector<int> first, second;
  ToMXApi::Vertex::AskFacesVector(cut[0], first);
  const int code = ToMXApi::Vertex::AskFacesVector(cut[1], second);
  const std::set<int> firstSet(first.begin(), first.end());
  const std::set<int> secondSet(second.begin(), second.end());
  int common = 0;
  for (const int face : firstSet) common += secondSet.contains(face) ? 1 : 0;
  // One common face is expected, the one that carries the spike. A second would also be drawn
  // together when the edge between the two vertices is pinched. The sets make a face that is
  // listed twice count once.
  if (common > 1) ok = false;
  return code;
}

// Brings a record up to date after other removals may have deleted some of its fins: the dead ones
// are dropped and the rest must still form a run of at least two.
int CheckLegacySpike(LegacySpikeRecord& spike) {
  const bool allAlive =
      std::all_of(spike.fins.begin(), spike.fins.end(), [](int fin) { return IsEntity(fin); });
  if (allAlive) return kSpikeValid;
  bool traced = false;
  std::erase_if(spike.fins, [&](int fin) {
    if (IsEntity(fin)) return false;
    if (!traced) DebugTrace(4, "Fin %d in spike is dead\n", fin);
    traced = true;
    return true;
  });
  if (spike.fins.empty()) return kSpikeGone;
  if (spike.fins.size() == 1) return kSpikeInvalid;
  // With a, b, c and a dead b, the record stays valid only if c now directly follows a in the
  // loop; a failed query gives null and counts as a break.
  for (std::size_t i = 0; i + 1 < spike.fins.size(); ++i) {
    if (Next(spike.fins[i]) != spike.fins[i + 1]) return kSpikeInvalid;
  }
  return kSpikeValid;
}

}  // namespace mendrix
