// Two fins of a loop whose edges run into each other: the overlap is imprinted or the edges split
// at the fault point and the overlapping edges merged or zipped; failing that, the loop's spikes
// are removed one by one.
#include "core/bodyheal/intersected_fins.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <vormel/euler.h>

#include "api/error_record.h"
#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/boundary/face_boundary_feature_remover.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/edge_length.h"
#include "core/healutil/queries/edge_points.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/smallent/spikes/spike_removal.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Samples along the shorter curve, both ends included, so at least 2 are needed for the division
// by one less.
constexpr int kOverlapSamples = 6;
// A loop with fewer fins is not searched for spikes, in line with the caller, which asks only for
// loops of more than three.
constexpr int kFewestSpikeFins = 4;
constexpr double kSpikeExtensionLength = 3.0;  // times the tolerance, for a fin that extends
constexpr double kZipPrecision = 1e-6;         // for an exact edge before a zip
// Stands in for a radius that could not be found; it must stay above kHairpinRadius so that such
// an edge is not taken for a hairpin.
constexpr double kNoRadius = 10000.0;
constexpr double kHairpinRadius = 5e-8;
constexpr double kHairpinClosure = 5.0;  // the ends this many times nearer than the middle

bool LowersZippedEdgeToExact(int version) { return IsVersionAtLeast(version, Release(38, 0, 5)); }

// A failed query reads as not positive.
bool IsPositive(MX_FIN_t fin) {
  bool positive = false;
  ToMXApi::Fin::IsPositiveBool(fin, positive);
  return positive;
}

int FaceCount(MX_EDGE_t edge) {
  // On failure -1 is returned, which equals none of the counts that MergeCloseEdges and ZipEdges
  // look for.
  std::vector<int> faces;
  if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none) return -1;
  return static_cast<int>(faces.size());
}

bool HasOneFinOrUnknown(MX_EDGE_t edge) {
  bool oneFin = false;
  // A failed query counts as one fin here, which leans towards refusing the merge in
  // ImprintFinOverlap.
  return ToMXApi::Edge::IsType3701(edge, oneFin) != MX_ERROR_none || oneFin;
}

// An edge that a zip cannot take: one with one face on both sides, or a free one.
bool IsRedundantForZip(MX_EDGE_t edge) {
  bool laminar = false, oneFin = false;
  // Failed queries count as "no" here, the reverse of HasOneFinOrUnknown: an edge is deleted as
  // redundant only if a query has positively said so.
  return (ToMXApi::Edge::IsLaminar(edge, laminar) == MX_ERROR_none && laminar) ||
         (ToMXApi::Edge::IsType3701(edge, oneFin) == MX_ERROR_none && oneFin);
}

}  // namespace

int KW_RepairBody::RepairIntersectedFinsOfFault() {
  return RepairIntersectedFins(fault.entity1, fault.entity2);
}

// Tries in turn the imprint of the overlap, a split of both edges at the fault point, the merge of
// the resulting edges and the removal of spikes. The result is 0 on success; if no step helped,
// the model goes back to its state at the start and the result is 1.
int KW_RepairBody::RepairIntersectedFins(MX_FIN_t fin1, MX_FIN_t fin2) {
  DebugTrace("Repair the intersected fins\n");
  // Set before the first edit, so that one roll back undoes the imprint, the splits and the
  // partial spike removals together.
  ScopedMark mark;
  MX_EDGE_t edgeA = MX_ENTITY_null, edgeB = MX_ENTITY_null;
  int r = ImprintFinOverlap(fin1, fin2, edgeA, edgeB);
  bool precisionsKnown = true;
  if (r != 0) {
    double precision1 = kExactPrecision, precision2 = kExactPrecision;
    precisionsKnown =
        ToMXApi::Fin::AskEdgePrecisionValue(fin1, fault.point, precision1) == MX_ERROR_none &&
        ToMXApi::Fin::AskEdgePrecisionValue(fin2, fault.point, precision2) == MX_ERROR_none;
    if (precisionsKnown) {
      // The precisions go crosswise: each edge is split with the precision of the other one's edge
      // at the fault point.
      r = SplitFinEdgeAtPoint(fin1, fault.point, precision2, true, edgeA);
      // The second status is not kept. If this split gives no edge, edgeB is null and the merge
      // below is not tried.
      if (r == 0) SplitFinEdgeAtPoint(fin2, fault.point, precision1, false, edgeB);
    }
  }
  bool merged = false;
  if (precisionsKnown) {
    // From here on `r` speaks only of the spike removal, so a failed split does not spoil a repair
    // that succeeds later.
    r = 0;
    merged = edgeA != MX_ENTITY_null && edgeB != MX_ENTITY_null && MergeCloseEdges(edgeA, edgeB);
  }
  if (!merged) {
    MX_LOOP_t loop = MX_ENTITY_null;
    int finCount = 0;
    // A loop of three fins or fewer is left alone, and without a merge such a fault ends in the
    // roll back.
    if (ToMXApi::Fin::AskLoop(fin1, loop) == MX_ERROR_none &&
        ToMXApi::Loop::CountFins(loop, finCount) == MX_ERROR_none && finCount > 3) {
      CollectSpikes(loop);
      r = RemoveSpikeProtected();
    }
  }
  // Spikes must have been found and removed, since a removal with an empty list also returns 0. A
  // removed hairpin counts as a repair of its own.
  if (!merged && !hairpinRemoved && (spikes.empty() || r != 0)) {
    DebugTrace("Failed to remove imprinted edges. Rollback to initial state. \n");
    mark.RollBack();
    r = 1;
  }
  // The flag is a member, so it is cleared to keep it from counting as a success in the next
  // repair.
  hairpinRemoved = false;
  return r;
}

// Looks for a stretch where both edges lie within the tolerance of each other and, if one is
// longer, imprints the end of the shorter one on it. On 0, edgeA belongs to the side of fin1 and
// edgeB to that of fin2.
int KW_RepairBody::ImprintFinOverlap(MX_FIN_t& fin1, MX_FIN_t& fin2, MX_EDGE_t& edgeA,
                                     MX_EDGE_t& edgeB) {
  constexpr int kNoOverlap = -1;
  edgeA = edgeB = MX_ENTITY_null;
  MX_FACE_t finFace = MX_ENTITY_null;
  MX_LOOP_t loop = MX_ENTITY_null;
  int finCount = 0;
  MX_EDGE_t e1 = MX_ENTITY_null, e2 = MX_ENTITY_null;
  if (ToMXApi::Fin::AskFace(fin1, finFace) != MX_ERROR_none ||
      ToMXApi::Fin::AskLoop(fin1, loop) != MX_ERROR_none ||
      ToMXApi::Loop::CountFins(loop, finCount) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(fin1, e1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(fin2, e2) != MX_ERROR_none)
    return kNoOverlap;
  double deviation = 0.0;
  if (ToMXApi::Edge::FindEdgeDeviation(e1, e2, deviation, false, 1.0) != MX_ERROR_none ||
      deviation > tolerance)
    return kNoOverlap;

  std::array<MX_CURVE_t, 2> curves{};
  std::array<MX_INTERVAL_t, 2> intervals{};
  std::array<double, 2> lengths{};
  const std::array<MX_FIN_t, 2> fins{fin1, fin2};
  for (int i = 0; i < 2; ++i) {
    GetFinCurve(fins[i], curves[i]);
    if (curves[i] == MX_ENTITY_null || !AskFinOrEdgeInterval(fins[i], intervals[i]) ||
        ToMXApi::Curve::FindLength(curves[i], intervals[i], lengths[i]) != MX_ERROR_none)
      return kNoOverlap;
  }
  // Curves, intervals and lengths share the index of their fin, 0 for fin1 and 1 for fin2; at
  // equal lengths fin2 counts as the shorter.
  const int shorter = lengths[0] < lengths[1] ? 0 : 1;
  const int longer = 1 - shorter;
  const MX_INTERVAL_t& span = intervals[shorter];
  for (int i = 0; i < kOverlapSamples; ++i) {
    // For an interval from 0 to 10 this gives 0, 2, 4, 6, 8 and 10. The shorter curve is measured
    // against the longer one, because points of the longer beyond the overlap would fail the test.
    const double t = span.low + (span.high - span.low) * i / (kOverlapSamples - 1);
    MX_VECTOR_t position{};
    MX_RANGE_record_t nearest{};
    if (ToMXApi::Curve::Eval(curves[shorter], t, position) != MX_ERROR_none ||
        ToMXApi::Geom::RangeVector(curves[longer], position, nearest) != MX_ERROR_none ||
        nearest.distance > tolerance)
      return kNoOverlap;
  }

  // Edges of nearly equal length already cover each other, so they are handed back whole and
  // nothing is imprinted.
  if (std::abs(lengths[0] - lengths[1]) < tolerance) {
    edgeA = e1;
    edgeB = e2;
    int loopCount = 0;
    // A face whose loops cannot be counted is treated as having fewer than two, which leads to the
    // refusal below.
    if (ToMXApi::Face::CountLoops(finFace, loopCount) != MX_ERROR_none) loopCount = 0;
    // Two free edges that are the whole of the face: merging them would leave nothing.
    if (finCount == 2 && loopCount < 2 && HasOneFinOrUnknown(e1) && HasOneFinOrUnknown(e2)) {
      return kNoOverlap;
    }
    return 0;
  }
  if (finCount <= 3) return kNoOverlap;

  const MX_EDGE_t shortEdge = shorter == 0 ? e1 : e2;
  const MX_EDGE_t longEdge = shorter == 0 ? e2 : e1;
  ToMXApi::Edge::VertexPair shortEnds{}, longEnds{};
  if (ToMXApi::Edge::AskVertices(shortEdge, shortEnds) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(longEdge, longEnds) != MX_ERROR_none)
    return kNoOverlap;
  const auto shared = [&](MX_VERTEX_t v) { return v == longEnds[0] || v == longEnds[1]; };
  // The end of the short edge that the long edge does not share. If both ends are shared, the
  // second is taken and refused by the test that follows; if neither is, the first is used.
  const MX_VERTEX_t far = !shared(shortEnds[0]) ? shortEnds[0] : shortEnds[1];
  MX_VECTOR_t farPosition{};
  MX_RANGE_record_t nearest{};
  MX_POINT_t point = MX_ENTITY_null;
  if (far == MX_ENTITY_null || shared(far) ||
      ToMXApi::Vertex::AskPosition(far, farPosition) != MX_ERROR_none ||
      ToMXApi::Topol::RangeVector(longEdge, farPosition, nearest) != MX_ERROR_none ||
      ToMXApi::Common::CreatePoint(nearest.end.position, point) != MX_ERROR_none)
    return kNoOverlap;
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  // The point is where the far end of the short edge falls on the long one, so the long edge is
  // divided where the overlap ends.
  if (ToMXApi::Edge::ImprintPointRaw(longEdge, point, newVertex, newEdge) != MX_ERROR_none ||
      newEdge == MX_ENTITY_null) {
    // No vertex has taken the point over, so it has to be deleted here or it would stay behind in
    // the model.
    ToMXApi::Common::DeleteEntity(point);
    return kNoOverlap;
  }
  // The long edge now has two parts and the fin's sense tells which one to take: the new edge for
  // a positive fin1 or a negative fin2, and the old one otherwise. SplitFinEdgeAtPoint picks its
  // part by the same rule.
  if (shortEdge == e1) {
    edgeA = e1;
    edgeB = IsPositive(fin2) ? e2 : newEdge;
  } else {
    edgeA = IsPositive(fin1) ? newEdge : e1;
    edgeB = e2;
  }
  return 0;
}

int KW_RepairBody::SplitFinEdgeAtPoint(MX_FIN_t fin, const MX_VECTOR_t& point, double precision,
                                       bool first, MX_EDGE_t& edge) {
  MX_EDGE_t finEdge = MX_ENTITY_null;
  if (ToMXApi::Fin::AskEdge(fin, finEdge) != MX_ERROR_none) return -1;
  // True for a positive first fin and a negative second one, which take the new edge after a
  // split; the others keep the original edge.
  const bool keepsNear = first == IsPositive(fin);
  MX_VERTEX_t newVertex = MX_ENTITY_null;
  MX_EDGE_t newEdge = MX_ENTITY_null;
  if (ToMXApi::Edge::SplitAt(finEdge, point, precision, newVertex, newEdge) == MX_ERROR_none) {
    edge = keepsNear ? newEdge : finEdge;
    return 0;
  }
  // The split may have failed because the point already lies at an end of the edge; the vertices
  // are then tested against the same precision.
  MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
  ToMXApi::Edge::AskVertexPair(finEdge, start, end);
  const auto holds = [&](MX_VERTEX_t vertex) {
    bool near = false;
    return vertex != MX_ENTITY_null &&
           ToMXApi::Vertex::IsPositionWithinPrecision(vertex, point, near, precision) ==
               MX_ERROR_none &&
           near;
  };
  if (holds(start)) {
    // An edge with one vertex at both ends is returned whole for either fin. With null there is no
    // part on the wanted side; the result is still 0, but the caller then has no pair to merge.
    edge = keepsNear || start == end ? finEdge : MX_ENTITY_null;
    return 0;
  }
  if (end != start && holds(end)) {
    edge = keepsNear ? finEdge : MX_ENTITY_null;
    return 0;
  }
  return -1;
}

// The number of faces at each edge picks the method: two edges with one face each are merged or
// collapsed, and a pair in which one has two faces is zipped.
bool KW_RepairBody::MergeCloseEdges(MX_EDGE_t edgeA, MX_EDGE_t edgeB) {
  double deviation = 0.0;
  if (ToMXApi::Edge::FindEdgeDeviation(edgeA, edgeB, deviation, false, 1.0) != MX_ERROR_none ||
      deviation > repair_tolerance)
    return false;
  const int facesA = FaceCount(edgeA), facesB = FaceCount(edgeB);
  if (facesA == 1 && facesB == 1) {
    if (MergeEdgesOfFin(edgeA, edgeB)) return true;
    std::vector<int> facesOfA, facesOfB;
    ToMXApi::Edge::AskFacesVector(edgeA, facesOfA);
    ToMXApi::Edge::AskFacesVector(edgeB, facesOfB);
    for (const int f : {facesOfA.front(), facesOfB.front()}) {
      int edgeCount = 0;
      // The collapse below takes edges away from these faces, so each must have at least four to
      // begin with.
      if (ToMXApi::Face::CountEdges(f, edgeCount) != MX_ERROR_none || edgeCount < 4) return false;
    }
    ToMXApi::Edge::VertexPair endsA{}, endsB{};
    if (ToMXApi::Edge::AskVertices(edgeA, endsA) != MX_ERROR_none ||
        ToMXApi::Edge::AskVertices(edgeB, endsB) != MX_ERROR_none)
      return false;
    MX_VERTEX_t common = MX_ENTITY_null;
    MX_VERTEX_t goesA = endsA[0], goesB = endsB[0], kept = endsA[1];
    // With a common vertex, the far ends are the ones that go and the common vertex stays. Without
    // one, the first end of each edge goes.
    if (FindCommonVertex(edgeA, edgeB, common)) {
      goesA = endsA[0] == common ? endsA[1] : endsA[0];
      goesB = endsB[0] == common ? endsB[1] : endsB[0];
      kept = common;
    }
    // Each merge collapses its edge: one whose ends lie farther apart than the tolerance would
    // drag the edges at its far end to the kept vertex.
    for (const MX_EDGE_t edge : {edgeA, edgeB}) {
      double span = 0.0;
      if (EdgeEndVertexDistance(edge, span) != 0 || span > repair_tolerance) return false;
    }
    // Both merges or neither: a model with one edge collapsed is no merge.
    ScopedMark mark;
    if (ToMXApi::Edge::MergeVertices(edgeA, goesA) != MX_ERROR_none ||
        ToMXApi::Edge::MergeVertices(edgeB, goesB) != MX_ERROR_none) {
      mark.RollBack();
      return false;
    }
    // Done after both merges, when the kept vertex has received the edges of both vertices that
    // went.
    OptimiseVertex(kept, repair_tolerance);
    return true;
  }
  // The edge with two faces is passed first in each of these calls. Any other pair of counts, such
  // as 0 and 1 or a failed count, gives false.
  if (facesA == 1 && facesB == 2) return ZipEdges(edgeB, edgeA) == 0;
  if (facesA == 2) return ZipEdges(edgeA, edgeB) == 0;
  return facesB == 2 && ZipEdges(edgeB, edgeA) == 0;
}

// Handles two edges that on their own bound one loop of a face, and only if that face has another
// loop; otherwise closing this loop would leave the face without a boundary.
bool KW_RepairBody::MergeEdgesOfFin(MX_EDGE_t edgeA, MX_EDGE_t edgeB) {
  if (edgeA == edgeB) return false;
  std::vector<int> finsA, finsB;
  if (ToMXApi::Edge::AskFinsVector(edgeA, finsA) != MX_ERROR_none || finsA.size() != 1 ||
      ToMXApi::Edge::AskFinsVector(edgeB, finsB) != MX_ERROR_none || finsB.size() != 1)
    return false;
  MX_LOOP_t loopA = MX_ENTITY_null, loopB = MX_ENTITY_null;
  MX_FACE_t loopFace = MX_ENTITY_null;
  int finCount = 0, loopCount = 0;
  if (ToMXApi::Fin::AskLoop(finsA.front(), loopA) != MX_ERROR_none ||
      ToMXApi::Fin::AskLoop(finsB.front(), loopB) != MX_ERROR_none || loopA != loopB ||
      ToMXApi::Loop::CountFins(loopA, finCount) != MX_ERROR_none || finCount > 2 ||
      ToMXApi::Loop::AskFace(loopA, loopFace) != MX_ERROR_none ||
      ToMXApi::Face::CountLoops(loopFace, loopCount) != MX_ERROR_none || loopCount < 2)
    return false;
  double precisionA = repair_tolerance, precisionB = repair_tolerance;
  if (ToMXApi::Edge::AskPrecision(edgeA, precisionA) != MX_ERROR_none) {
    precisionA = repair_tolerance;
  }
  if (ToMXApi::Edge::AskPrecision(edgeB, precisionB) != MX_ERROR_none) {
    precisionB = repair_tolerance;
  }
  // With precisions of 0.002 and 0.005 the merge works at 0.005. A precision that cannot be read
  // counts as the repair tolerance, and the linear resolution is the lower limit.
  const double mergeTolerance = std::max({precisionA, precisionB, kLinearResolution});
  // The merge needs somewhere to put its tracks and faults; both lists are dropped when the method
  // returns.
  std::vector<TrackRecord> tracks;
  std::vector<FaultRecord> faults;
  return MergeEdgesAtVertices(edgeB, edgeA, mergeTolerance, tracks, faults, {}) == 0;
}

int KW_RepairBody::ZipEdges(MX_EDGE_t& edgeA, MX_EDGE_t& edgeB) {
  const double lengthA = AskEdgeLength(edgeA, false), lengthB = AskEdgeLength(edgeB, false);
  // Puts the longer edge first, but only if it has two faces and both lengths exceed
  // kExactPrecision. The parameters are references, so the caller's variables are swapped too.
  if (lengthA > kExactPrecision && lengthB > kExactPrecision && lengthA < lengthB &&
      FaceCount(edgeB) == 2)
    std::swap(edgeA, edgeB);
  // Where an edge cannot be zipped, deleting it is the whole repair: its code is returned and the
  // steps after the zip do not run.
  if (IsRedundantForZip(edgeA)) return ToMXApi::Topol::DeleteRedundant(edgeA);
  if (IsRedundantForZip(edgeB)) return ToMXApi::Topol::DeleteRedundant(edgeB);
  for (const MX_EDGE_t edge : {edgeA, edgeB}) {
    double precision = 0.0;
    if (ToMXApi::Edge::AskPrecision(edge, precision) == MX_ERROR_none &&
        precision == kExactPrecision &&
        ToMXApi::Edge::SetPrecision(edge, kZipPrecision) != MX_ERROR_none)
      return 1;
  }
  const int code = MX_EDGE_euler_close_zip(edgeA, edgeB);
  if (code != MX_ERROR_none) return code;
  // From here on only edgeA is used. The ends start as null, so if they cannot be read there is no
  // vertex to repair.
  ToMXApi::Edge::VertexPair ends{};
  ToMXApi::Edge::AskVertices(edgeA, ends);
  for (const MX_VERTEX_t vertex : ends) {
    if (vertex != MX_ENTITY_null) RepairEdgeTolerance(vertex, repair_tolerance, false, true, false);
  }
  // Comes last, after the vertices have been repaired, and takes back precision that the zip did
  // not need. Its outcome does not change the result, which is that of the zip.
  TryLowerEdgePrecision(edgeA,
                        LowersZippedEdgeToExact(version) ? kExactPrecision : kLinearResolution,
                        repair_tolerance);
  return code;
}

int KW_RepairBody::CollectSpikes(MX_LOOP_t loop) {
  std::vector<LegacySpikeRecord> found;
  const int code = RemoveSpikeFins(loop, found);
  // Appends what was found; RemoveSpikeProtected later goes through the whole list.
  spikes.insert(spikes.end(), found.begin(), found.end());
  return code;
}

// Walks the loop pair by pair, extends the first spike it finds to both sides and records it. The
// spike's fins stay in the model for RemoveSpikeProtected to take away; only hairpin edges are
// removed during the walk.
int KW_RepairBody::RemoveSpikeFins(MX_LOOP_t loop, std::vector<LegacySpikeRecord>& records) {
  int finCount = 0;
  MX_FIN_t first = MX_ENTITY_null, last = MX_ENTITY_null;
  if (ToMXApi::Loop::CountFins(loop, finCount) != MX_ERROR_none || finCount < kFewestSpikeFins ||
      ToMXApi::Loop::AskFirstFin(loop, first) != MX_ERROR_none ||
      ToMXApi::Fin::AskPreviousInLoop(first, last) != MX_ERROR_none)
    return MX_ERROR_none;
  const auto step = [](MX_FIN_t fin, bool forwards) {
    MX_FIN_t neighbour = MX_ENTITY_null;
    ToMXApi::Fin::AskNextOrPrevious(fin, forwards, neighbour);
    return neighbour;
  };
  const auto edgeOf = [](MX_FIN_t fin) {
    MX_EDGE_t edge = MX_ENTITY_null;
    ToMXApi::Fin::AskEdge(fin, edge);
    return edge;
  };
  const auto lengthOf = [](MX_FIN_t fin) {
    double length = 0.0;
    // A length that cannot be measured becomes 0, so `joins` passes over that fin.
    return AskFinLength(fin, length) == MX_ERROR_none ? length : 0.0;
  };
  // Whether a long enough fin of the record forms a spike with the candidate.
  const auto joins = [&](const LegacySpikeRecord& record, MX_FIN_t candidate, double& width) {
    for (const int fin : record.fins) {
      // Fins that are short against the tolerance lie close to any neighbour and say little. With
      // a tolerance of 0.01, only fins of at least 0.03 can draw the candidate into the spike.
      if (lengthOf(fin) < kSpikeExtensionLength * tolerance) continue;
      bool isSpike = false;
      double spikeWidth = 0.0;
      if (ClassifySpikeAtFin(fin, candidate, tolerance, isSpike, spikeWidth) == MX_ERROR_none &&
          isSpike) {
        width = std::max(width, spikeWidth);
        return true;
      }
    }
    return false;
  };

  int lastCode = MX_ERROR_none;
  MX_FIN_t f = first;
  // The count limits the walk, because after a hairpin goes the same fin may be visited again and
  // the last fin may no longer be there to end it.
  for (int visited = 0; f != MX_ENTITY_null && visited <= finCount; ++visited) {
    const MX_FIN_t g = step(f, true);
    if (g == MX_ENTITY_null) break;
    bool isSpike = false;
    double width = 0.0;
    lastCode = ClassifySpikeAtFin(f, g, tolerance, isSpike, width);
    MX_FIN_t nextFin = g;
    if (isSpike) {
      MX_VERTEX_t apex = MX_ENTITY_null;
      const int common = AskCommonVertex(edgeOf(f), edgeOf(g), apex);
      if (common == MX_ERROR_none) {
        LegacySpikeRecord record(version);
        record.AppendFin(f);
        record.AppendFin(g);
        record.tipVertex = apex;
        record.width = width;
        record.tolerance = tolerance;
        record.linkNeighbours = true;
        record.hinged = false;
        // Grows the spike forwards fin by fin, stopping at the first one that does not join or on
        // coming round to the front of the record.
        for (MX_FIN_t after = step(g, true);
             after != MX_ENTITY_null && after != record.fins.front() &&
             joins(record, after, record.width);
             after = step(after, true)) {
          record.AppendFin(after);
        }
        if (record.fins.front() != record.fins.back()) {
          // Then grows it backwards from the front, stopping at the fin the forward walk ended
          // with, so that no fin is recorded twice.
          for (MX_FIN_t before = step(record.fins.front(), false);
               before != MX_ENTITY_null && before != record.fins.back() &&
               joins(record, before, record.width);
               before = step(before, false)) {
            record.PrependFin(before);
          }
        }
        records.push_back(record);
        // One spike per call: the recorded fins are about to be removed, so the walk ends here.
        break;
      }
      if (common == kEdgeIsClosed) {
        double lengthF = lengthOf(f), lengthG = lengthOf(g);
        const bool fShorter = lengthF < lengthG;
        // Of the two fins the one with the shorter edge is tried as a hairpin. If it goes, the
        // walk continues from the other, since the removed fin can no longer be asked for its
        // neighbour.
        if (RemoveHairpin(edgeOf(fShorter ? f : g))) nextFin = fShorter ? g : f;
      } else {
        DebugTrace("Strange spike - not categorizing as spike\n");
      }
    }
    if (f == last) break;
    f = nextFin;
  }
  return lastCode;
}

int KW_RepairBody::RemoveSpikeProtected() {
  int result = 0;
  for (LegacySpikeRecord& record : spikes) {
    // One mark for each spike, so a removal that breaks off is undone without losing those that
    // were finished before it.
    ScopedMark mark;
    int removal = 0;
    if (!RunUnderRecoveryPoint([&] { removal = RemoveSpike(record); })) {
      removal = GetThreadErrorCode();
      mark.RollBack();
    }
    // Leaves through the scopes, which drop the recovery point and release the marks of this
    // removal and of the whole repair without undoing anything.
    if (removal == kSpikeRemovalFatal) throw CKWSeriousErrorException(kSpikeRemovalFailure);
    // The code of the last record is the one returned, and an empty list gives 0, which is why the
    // caller also tests whether there were any spikes.
    result = removal;
  }
  return result;
}

bool KW_RepairBody::RemoveHairpin(MX_EDGE_t edge) {
  // Cleared at the start, so the flag tells of the latest attempt; RepairIntersectedFins reads it
  // after the walk.
  hairpinRemoved = false;
  MX_INTERVAL_t interval{};
  MX_CURVE_t curve = MX_ENTITY_null;
  if (ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none || !GetEdgeCurve(edge, curve) ||
      curve == MX_ENTITY_null)
    return false;
  int count = 0;
  double radius = kNoRadius, param = 0.0;
  // A curve without a smallest radius, such as a straight one, or a failed query falls back to
  // kNoRadius and is turned down below.
  if (ToMXApi::Curve::FindMinRadius(curve, interval, count, radius, param) != MX_ERROR_none ||
      count == 0)
    radius = kNoRadius;
  MX_VECTOR_t start{}, middle{}, end{};
  if (ToMXApi::Curve::Eval(curve, interval.low, start) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(curve, 0.5 * (interval.low + interval.high), middle) != MX_ERROR_none ||
      ToMXApi::Curve::Eval(curve, interval.high, end) != MX_ERROR_none)
    return false;
  // Both signs are needed: ends that nearly meet and an extremely sharp bend. If the middle is 10
  // from the start, the ends may be at most 2 apart.
  if (Distance(start, end) > Distance(start, middle) / kHairpinClosure || radius >= kHairpinRadius)
    return false;
  DebugTrace("Hair pin found\n");
  MX_BODY_t body = MX_ENTITY_null;
  if (ToMXApi::Edge::AskBody(edge, body) != MX_ERROR_none) return false;
  FaceBoundaryFeatureRemover remover(body, tolerance, false, false);
  hairpinRemoved = remover.RemoveHairpinAtEdge(edge);
  return hairpinRemoved;
}

bool RepairIntersectedFinsOfFault(const FaultRecord& fault, const MND_BODY_clean_o_t& options,
                                  int version) {
  // Declared before the repair, which holds a pointer to it, so that it is destroyed after the
  // repair.
  TrackedEntitySets trackedSets(version);
  KW_RepairBody repair(version, fault, options, &trackedSets);
  return repair.RepairIntersectedFinsOfFault() == 0;
}

}  // namespace mendrix
