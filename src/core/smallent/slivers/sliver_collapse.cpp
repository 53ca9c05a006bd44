// The end of a sliver removal: a face of two edges is unslit into one edge; a face whose sides have
// several edges is split into two slivers, each removed in turn.
#include <algorithm>
#include <array>
#include <set>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/loops/face_split_at_vertices.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/kw/face.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/slivers/sliver_face_setup.h"
#include "core/smallent/small_entities.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/codes.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/projection.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/split.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/throwing/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/position.h"
#include "vormel/derived_geom.h"
#include "vormel/euler.h"

namespace mendrix {
namespace {

constexpr double kDefaultPrecision = 5e-9;
constexpr double kPrecisePrecision = 5e-8;
constexpr double kFirstSPCurveTolerance = 1e-6;
constexpr double kLastSPCurveTolerance = 0.001;
constexpr double kSeamVertexTolerance = 1e-4;
constexpr int kSeamSamples = 4;
constexpr double kSeamMargin = 2e-8;
constexpr double kMatchReach = 3.0;  // of the tolerance
// A removal that keeps finding entities it cannot make precise starts again at most this often.
constexpr int kMostRestarts = 2;

bool RemovesNewSlivers(int version) {
  return version != 0 && !IsVersionAtLeast(version, Release(35, 0, 5));
}
bool SplitPiecesUnguarded(int version) { return IsVersionAtLeast(version, Release(16, 0, 0)); }

// Counts the nested restarts of CollapseByUnslit. Each thread has its own counter, so parallel
// removals do not use up each other's restarts; whoever raises it must lower it again.
int& ThreadRestartDepth() {
  thread_local int depth = 0;
  return depth;
}

bool MarkedSmall(MX_EDGE_t edge) {
  bool isSmall = false;
  double length = 0.0;
  TinyFeatureEdgeAttrib(edge).AskTinyFeatureEdgeData(isSmall, length);
  return isSmall;
}

}  // namespace

// Adjusts the precision of both edges, merges them by the unslit and tidies the edge that is left.
// Returns 0 on success, -1 when the collapse is refused or fails, or the code of a later step. The
// surviving edge is added to edgesToRepair only at the very end, so the early returns of 0 leave
// it out.
int SliverFaceRecord::CollapseByUnslit(MX_EDGE_t edge, std::vector<int>& edgesToRepair) {
  std::vector<int> edges;
  ToMXApi::Face::AskEdgesVector(face, edges);
  if (edges.size() != 2) {
    DebugTrace(2, "Unsuitable face to collapse\n");
    return -1;
  }
  const MX_EDGE_t e0 = edges[0], e1 = edges[1];
  double p0 = 0.0, p1 = 0.0;
  ToMXApi::Edge::AskPrecision(e0, p0);
  ToMXApi::Edge::AskPrecision(e1, p1);
  bool ok0 = true, ok1 = true;
  std::set<int> split;
  // An edge at or below 5e-9 is set to 5e-8; one that is already looser, say 1e-5, is left alone
  // and counts as ok.
  if (p0 <= kDefaultPrecision) {
    ok0 = ToMXApi::Edge::SetPrecisionsCollect(e0, kPrecisePrecision, &split, nullptr, true) ==
          MX_ERROR_none;
  }
  if (p1 <= kDefaultPrecision) {
    ok1 = ToMXApi::Edge::SetPrecisionsCollect(e1, kPrecisePrecision, &split, nullptr, true) ==
          MX_ERROR_none;
  }
  // A non-empty set sends the face to a new record that starts from the beginning, and its result
  // stands for this call. This happens at depths 0 and 1; at depth 2 the code goes on with the
  // edges as they are, which ends the recursion.
  if (!split.empty() && ThreadRestartDepth() < kMostRestarts) {
    ++ThreadRestartDepth();
    SliverFaceRecord again(face, tolerance, version, guardShortEdges, repairSeamEdge, true);
    const int r = again.Remove(edgesToRepair);
    --ThreadRestartDepth();
    return r;
  }

  MX_EDGE_t u = edge;
  MX_FIN_t outer = MX_ENTITY_null;
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  bool same = true;
  // True when exactly one of the two edges took its precision. The one that did not is then
  // unslit, and since the outer fin may be left without a curve, an SP-curve for it is prepared
  // while the old geometry is still there.
  const bool mixed = ok0 != ok1;
  if (mixed) {
    u = ok0 ? e1 : e0;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_LOGICAL_t curveSense = MX_LOGICAL_true;
    ToMXApi::Edge::AskOrientedCurveRaw(u, curve, curveSense);
    if (curve == MX_ENTITY_null) {
      DebugTrace(2, "Missing geom\n");
      return -1;
    }
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(u, fins);
    if (fins.size() != 2) {
      DebugTrace(2, "Abnormal edge-topology\n");
      return -1;
    }
    MX_FACE_t firstFace = MX_ENTITY_null;
    ToMXApi::Fin::AskFace(fins[0], firstFace);
    outer = firstFace == face ? fins[1] : fins[0];
    MX_FACE_t outerFace = MX_ENTITY_null;
    ToMXApi::Fin::AskFace(outer, outerFace);
    MX_LOGICAL_t finSense = MX_LOGICAL_true;
    ToMXApi::Fin::IsPositive(outer, finSense);
    // True when curve and fin run both with the edge or both against it. A forward curve on a
    // negative fin gives false, and the SP-curve is then reversed before it is attached.
    same = (curveSense != MX_LOGICAL_false) == (finSense != MX_LOGICAL_false);
    MX_SURF_t surf = MX_ENTITY_null;
    ToMXApi::Face::AskSurf(outerFace, surf);
    MX_INTERVAL_t interval{};
    ToMXApi::Edge::FindInterval(u, interval);
    int code = -1;
    // Tries the tightest tolerance first, 1e-6, and loosens it tenfold after each failure while it
    // is below 0.001.
    for (double t = kFirstSPCurveTolerance; t < kLastSPCurveTolerance; t *= 10.0) {
      code = ToMXApi::Curve::MakeSPCurves(curve, interval, surf, true, t, spcurve);
      if (code == MX_ERROR_none) break;
    }
    if (code != MX_ERROR_none) {
      spcurve = MX_ENTITY_null;
      if (code == -1) {
        DebugTrace(2, "Could not create unique spcurve\n");
        return -1;
      }
    }
  }

  int r = MX_FACE_euler_unslit(face, u);
  // The unslit refuses a laminar edge. If just one of the two edges is laminar, the face is
  // deleted instead, and u moves to the other edge when its own went with the face.
  if (r == MX_ERROR_unslit_laminar_edge) {
    bool laminar0 = false, laminar1 = false;
    if (ToMXApi::Edge::IsType3701(e0, laminar0) == MX_ERROR_none &&
        ToMXApi::Edge::IsType3701(e1, laminar1) == MX_ERROR_none && laminar0 != laminar1 &&
        ToMXApi::Face::DeleteFromBody(face, ToMXApi::Face::DeleteFlags{false, false}) ==
            MX_ERROR_none) {
      r = MX_ERROR_none;
      if (!IsEntity(u)) u = u == e0 ? e1 : e0;
    }
  }
  if (r != MX_ERROR_none) {
    DebugTrace(2, "Error %d in unslit\n", r);
    if (spcurve != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(spcurve);
    return -1;
  }
  DebugTrace(2, "Sliver %d removed successfully\n", face);

  if (mixed) {
    const auto dropCurve = [&] {
      if (spcurve != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(spcurve);
    };
    if (!IsEntity(outer)) {
      DebugTrace(2, "Unexpected condition after unslit\n");
      dropCurve();
      return -1;
    }
    MX_CURVE_t present = MX_ENTITY_null;
    ToMXApi::Fin::AskCurve(outer, present);
    // The fin has a curve already, so the prepared one is dropped. This return skips the seam
    // repair and the search for new slivers.
    if (present != MX_ENTITY_null) {
      DebugTrace(2, "Pleasent unexpected condition after unslit\n");
      dropCurve();
      return 0;
    }
    // Without a curve made before the unslit there is nothing to attach.
    if (spcurve != MX_ENTITY_null) {
      MX_CURVE_t attached = spcurve;
      if (!same) {
        MX_CURVE_t reversed = MX_ENTITY_null;
        if (ToMXApi::Curve::MakeReversed(spcurve, reversed) != MX_ERROR_none) {
          DebugTrace(2, "Unable to create reversed curve\n");
          dropCurve();
          return -1;
        }
        if (ToMXApi::Common::DeleteEntity(spcurve) != MX_ERROR_none)
          DebugTrace(2, "Unable to delete spcurve\n");
        attached = reversed;
      }
      MX_INTERVAL_t interval{};
      ToMXApi::Curve::AskInterval(attached, interval);
      r = ToMXApi::Fin::AttachCurves(outer, attached, interval, true);
      if (r != MX_ERROR_none) DebugTrace(2, "Error in attaching fin-curve\n");
    }
  }

  std::vector<int> fins;
  ToMXApi::Edge::AskFinsVector(u, fins);
  // Both fins in one loop mean that the edge has the same face on both sides. If it is gone after
  // DeleteRedundant, nothing is left to repair.
  if (fins.size() == 2) {
    MX_LOOP_t loop0 = MX_ENTITY_null, loop1 = MX_ENTITY_null;
    if (ToMXApi::Fin::AskLoop(fins[0], loop0) == MX_ERROR_none &&
        ToMXApi::Fin::AskLoop(fins[1], loop1) == MX_ERROR_none && loop0 == loop1) {
      r = ToMXApi::Topol::DeleteRedundant(u);
      if (!IsEntity(u)) {
        DebugTrace(2, "Wire Edge removed after sliver removal\n");
        return 0;
      }
    }
  }
  if (repairSeamEdge) {
    r = RepairSeamEdge(u);
    if (r != 0) return r;
  }
  if (RemovesNewSlivers(version)) r = RemoveNewSlivers(u, edgesToRepair);
  if (u != MX_ENTITY_null) edgesToRepair.push_back(u);
  return r;
}

// Repairs the edge, then its end vertices, then makes the edge's precision cover the distance
// between its nominal curve and the curves of its fins. Without a nominal curve there is nothing
// to measure against and the answer is 0; a failed trim gives 2.
int SliverFaceRecord::RepairSeamEdge(MX_EDGE_t edge) {
  double precision = 0.0;
  // Read before RepairAffectedEdge, which may change it: the test below is about the precision
  // that the edge came with.
  ToMXApi::Edge::AskPrecision(edge, precision);
  if (const int r = RepairAffectedEdge(version, edge, tolerance); r != 0) return r;
  if (precision == kDefaultPrecision) return 0;

  ToMXApi::Edge::VertexPair ends{};
  ToMXApi::Edge::AskVertices(edge, ends);
  if (ends[0] != MX_ENTITY_null) {
    RepairEdgeTolerance(ends[0], kSeamVertexTolerance, false, true, false);
    if (ends[1] != ends[0]) RepairEdgeTolerance(ends[1], kSeamVertexTolerance, false, true, false);
  }
  MX_CURVE_t nominal = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (ToMXApi::Edge::AskGeometryNominalRaw(edge, nominal, interval) != MX_ERROR_none ||
      nominal == MX_ENTITY_null) {
    return 0;
  }
  MX_ENTITY_t copy = MX_ENTITY_null;
  // The trimmed curve is built on a copy, so deleting it afterwards does not touch the edge's own
  // curve.
  if (ToMXApi::Common::CopyEntity(nominal, copy) != MX_ERROR_none) return 0;
  MX_TRCURVE_t trimmed = MX_ENTITY_null;
  MX_ERROR_t failure = MX_ERROR_none;
  const MX_ERROR_t code =
      MX_CURVE_make_trimmed(copy, interval.low, interval.high, &trimmed, &failure);
  if (code != MX_ERROR_none) {
    DebugTrace(2, "unable to create trim curve error %d\n", static_cast<int>(code));
    ToMXApi::Common::DeleteEntity(copy);
    return 2;
  }
  double deviation = 0.0;
  std::vector<int> fins;
  ToMXApi::Edge::AskFinsVector(edge, fins);
  for (const int fin : fins) {
    MX_CURVE_t finCurve = MX_ENTITY_null;
    MX_INTERVAL_t finInterval{};
    if (ToMXApi::Fin::AskCurve(fin, finCurve) != MX_ERROR_none || finCurve == MX_ENTITY_null ||
        ToMXApi::Fin::FindInterval(fin, finInterval) != MX_ERROR_none) {
      continue;
    }
    deviation = std::max(
        deviation, MaxDeviationFromGeom(finCurve, finInterval, trimmed, kSeamSamples, false, 0));
  }
  ToMXApi::Common::DeleteEntity(trimmed);
  if (copy != trimmed && IsEntity(copy)) ToMXApi::Common::DeleteEntity(copy);

  double now = 0.0;
  ToMXApi::Edge::AskPrecision(edge, now);
  // The precision is only ever raised here: with a deviation of 3e-6, a precision of 5e-6 stays
  // and one of 1e-6 becomes 3.02e-6.
  if (now > deviation) return 0;
  if (const int r = ToMXApi::Edge::SetPrecision(edge, deviation + kSeamMargin, false); r != 0) {
    DebugTrace(2, "Error in precision setting after sliver removal\n");
    return r;
  }
  return 0;
}

// Looks among the faces at the merged edge for slivers that are not yet marked as such, and tries
// to remove them. The answer is the code of the last query and does not tell whether a face was
// removed.
int SliverFaceRecord::RemoveNewSlivers(MX_EDGE_t& edge, std::vector<int>& edgesToRepair) {
  std::vector<int> faces;
  int code = ToMXApi::Edge::AskFacesVector(edge, faces);
  for (const int neighbour : faces) {
    bool isSliver = false;
    double value = 0.0;
    code = TinyFeatureFaceAttrib(neighbour).AskSliver(isSliver, value);
    if (isSliver) continue;
    if (!KW_Face(neighbour).IsSliver(tolerance)) continue;
    DebugTrace(3, "Newly created Sliver face\n");
    int loops = 0;
    code = ToMXApi::Face::CountLoops(neighbour, loops);
    if (loops != 1) {
      DebugTrace(2, "%d looped sliver, skipping removal\n", loops);
      continue;
    }
    SliverFaceRecord record(neighbour, tolerance, version, true, true, true);
    ScopedMark mark;
    // Without a mark there is no way back from a half-done removal, so none is begun.
    if (!mark.Exists()) continue;
    // Kept apart until the removal succeeds, so that edges of an attempt that was rolled back do
    // not reach edgesToRepair.
    std::vector<int> local;
    if (record.Remove(local) == 0) {
      edgesToRepair.insert(edgesToRepair.end(), local.begin(), local.end());
      // Tells CollapseByUnslit not to record its edge any more; the edges to repair now come from
      // the nested removal.
      edge = MX_ENTITY_null;
    } else {
      mark.RollBack();
    }
  }
  return code;
}

// Cuts the sliver at the first inner vertex of the side with more edges and removes both pieces.
// An answer of -1 may come after the model has changed, as nothing is rolled back here.
int SliverFaceRecord::Split(std::vector<int>& edgesToRepair) {
  if (lengthwise.size() != 2) return -1;
  const std::size_t c = chains[lengthwise[0]].fins.size();
  const std::size_t d = chains[lengthwise[1]].fins.size();
  if (c < 2 && d < 2) return -1;
  // A side needs two fins to have an inner vertex. With 3 and 1 fins the first side supplies it;
  // with 2 and 2 the tie goes to the second.
  const int from = d < c ? lengthwise[0] : lengthwise[1];
  const int opposite = d < c ? lengthwise[1] : lengthwise[0];
  const MX_FIN_t f = chains[from].fins.front();

  MX_VERTEX_t v = MX_ENTITY_null;
  int code = ToMXApi::Fin::AskEndVertex(f, true, v);
  MX_FIN_t m = MX_ENTITY_null;
  if (code == MX_ERROR_none) code = MatchPointOnChain(v, opposite, m);
  if (code == MX_ERROR_point_on_vertex) {
    // The vertex cannot be matched on the other side: a short middle edge is in the way.
    MX_FIN_t f1 = MX_ENTITY_null, f2 = MX_ENTITY_null;
    ToMXApi::Fin::AskNextInLoop(f, f1);
    ToMXApi::Fin::AskNextInLoop(f1, f2);
    const MX_EDGE_t middle = MXCall::FinAskEdgeOrZero(f1);
    // The collapse is tried only if the middle edge alone is short: the edges of f and f2 must not
    // be marked. guardShortEdges forbids the step altogether.
    if (!MarkedSmall(middle) || MarkedSmall(MXCall::FinAskEdgeOrZero(f)) ||
        MarkedSmall(MXCall::FinAskEdgeOrZero(f2)) || guardShortEdges) {
      return -1;
    }
    DebugTrace(3, "Removing small edge in sliver after imprint failure\n");
    if (const int r = CollapseSmallEdge(middle); r != 0) {
      DebugTrace(3, "Error %d in small edge removal\n", r);
      return -1;
    }
    DebugTrace(3, "Small Edge removed\n");
    // The chains of this record were gathered before the edge went, so a new record starts over on
    // the face. Its guard is set, so its own Split cannot collapse another short edge.
    SliverFaceRecord again(face, tolerance, version, true, true, true);
    if (again.Remove(edgesToRepair) != 0) {
      DebugTrace(2, "Created sliver face not removed\n");
      return -1;
    }
    return 0;
  }
  if (code != MX_ERROR_none) {
    DebugTrace(3, "Error in splitting face\n");
    return -1;
  }

  MX_FACE_t newFace = MX_ENTITY_null;
  if (!SplitFaceAtVertices(f, m, tolerance, newFace, FaceSplitFlags{false, false})) {
    DebugTrace(3, "Error in splitting face\n");
    return -1;
  }
  if (!KW_Face(newFace).IsSliver(tolerance)) {
    // A piece that is a sliver only at three times the tolerance still passes, so at 1e-5 the
    // second test runs with 3e-5.
    if (!KW_Face(newFace).IsSliver(kMatchReach * tolerance)) {
      DebugTrace(2, "Face chopped from sliver is not sliver!\n");
      return -1;
    }
    DebugTrace(2, "Face chopped from sliver is not sliver at tol but is sliver at thrice tol!\n");
  }
  DebugTrace(2, "Sliver splitted into two\n");
  // From release 16.0.0 on the pieces may collapse short edges even if this record may not.
  const bool pieceGuard = SplitPiecesUnguarded(version) ? false : guardShortEdges;
  for (const MX_FACE_t piece : {face, newFace}) {
    SliverFaceRecord child(piece, tolerance, version, pieceGuard, repairSeamEdge, false);
    if (child.Remove(edgesToRepair) != 0) {
      DebugTrace(2, "Created sliver face not removed\n");
      return -1;
    }
  }
  return 0;
}

// Finds or makes, on the given chain, the fin that ends at the point nearest to the vertex. `fin`
// is set only together with MX_ERROR_none; -1 means that the point is out of reach or that no fin
// of the chain ends there.
int SliverFaceRecord::MatchPointOnChain(MX_VERTEX_t vertex, int chain, MX_FIN_t& fin) {
  MX_VECTOR_t position{};
  if (const int code = ToMXApi::Vertex::AskPosition(vertex, position); code != MX_ERROR_none)
    return code;
  const std::vector<int>& fins = chains[chain].fins;
  MX_RANGE_record_t nearest{};
  if (const int code = ToMXApi::Topol::RangeArrayVector(fins, position, nearest, 0.0);
      code != MX_ERROR_none) {
    return code;
  }
  if (nearest.distance > kMatchReach * tolerance) return -1;
  const MX_FIN_t found = nearest.end.entity;
  const MX_ENTITY_t at = nearest.end.sub_entity;
  const bool isVertex = HasEntityClass(at, MX_CLASS_vertex);
  if (!isVertex) {
    // The split leaves two fins, and the sense of `found` decides which of them ends at the new
    // vertex, so it is asked before the split.
    bool positive = true;
    if (const int code = ToMXApi::Fin::IsPositiveBool(found, positive); code != MX_ERROR_none)
      return code;
    MX_VERTEX_t newVertex = MX_ENTITY_null;
    MX_FIN_t neighbour = MX_ENTITY_null;
    if (const int code = ToMXApi::Fin::SplitAtNeighbour(found, nearest.end.position, tolerance,
                                                        newVertex, neighbour);
        code != MX_ERROR_none) {
      return code;
    }
    fin = positive ? found : neighbour;
    return MX_ERROR_none;
  }
  // The nearest point is already a vertex. Split needs the fin that ends there: this one, or the
  // one before it when this one starts there.
  MX_VERTEX_t end = MX_ENTITY_null;
  ToMXApi::Fin::AskEndVertex(found, true, end);
  if (end == at) {
    fin = found;
    return MX_ERROR_none;
  }
  MX_FIN_t before = MX_ENTITY_null;
  if (const int code = ToMXApi::Fin::AskPreviousInLoop(found, before); code != MX_ERROR_none)
    return code;
  // A previous fin outside the chain means that the vertex is the chain's own start, so no fin of
  // this side ends there.
  if (std::find(fins.begin(), fins.end(), before) == fins.end()) return -1;
  fin = before;
  return MX_ERROR_none;
}

}  // namespace mendrix
