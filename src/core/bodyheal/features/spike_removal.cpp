// Spikes along a loop: pairs of consecutive fins whose edges run side by side out to a common
// tip, collapsed onto the middle of their base, after the longer edge is split opposite the
// shorter one's base when their lengths differ.
#include <algorithm>
#include <cmath>
#include <memory>

#include <vormel/derived_geom.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/bodyheal/features/loop_feature_remover.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/merging/merge_records.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/point_queries.h"
#include "core/kw/face.h"
#include "core/util/topology/closest_params.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// Goes round a loop pair by pair and removes places where two consecutive edges run out and back
// almost on top of each other. RemoveSpikes picks the pair, FindSpikes tests it and splits the
// longer edge if the lengths differ, and RemoveSpike merges the vertices. ClassifyFinAngles
// decides the case where the split point falls on an existing vertex. All work on the entries of
// fins_, which change with the topology, so the pair is looked up anew in each round. A result of
// 1 sends the walk one step back, kSliverFace ends it, and other values move it on.
constexpr int kSliverFace = 999;
// This and the next three are the reasons for which ClassifyFinAngles refuses; its caller only
// tests for a value other than 0.
constexpr int kTipEdgesNotTwo = 90010;
constexpr int kNoEdgeCurve = 90011;
constexpr int kTipOffCurve = 90012;
constexpr int kCollapseRefused = 90013;
// Limits a sample's distance from the long edge to this share of the short edge's length. Between
// straight edges the far end lies at length times the sine of the opening angle, so openings up to
// 80 degrees pass.
constexpr double kCosTenDegrees = 0.984807753;
constexpr double kSeventyFiveDegrees = 1.3089969389957472;
constexpr double kHundredFiveDegrees = 1.832595714594046;
constexpr double kFifteenDegrees = 0.2617993877991494;
constexpr double kHundredSixtyFiveDegrees = 2.8797932657906435;
constexpr double kMaxChordAngle = 0.8;
constexpr double kMoveMargin = 4e-8;
constexpr double kLocalRepairTolerance = 1e-4;

bool IsVertexOf(MX_EDGE_t edge, MX_VERTEX_t vertex) {
  ToMXApi::Edge::VertexPair vertices{};
  ToMXApi::Edge::AskVertices(edge, vertices);
  // Without the null test, an edge that has no vertices would match a null vertex.
  return vertex != MX_ENTITY_null && (vertices[0] == vertex || vertices[1] == vertex);
}

// The curve copied and trimmed to the interval; the copy goes with it when it is deleted.
class TrimmedCopy {
 public:
  // If a step fails, Get() stays null and the user must test for it; a copy already made is still
  // deleted by the destructor.
  TrimmedCopy(MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
    if (ToMXApi::Common::CopyEntity(curve, copy_) != MX_ERROR_none) return;
    double low = 0.0;
    double high = 0.0;
    if (MX_CURVE_convert_parm_to_internal(copy_, interval.low, &low) != MX_ERROR_none ||
        MX_CURVE_convert_parm_to_internal(copy_, interval.high, &high) != MX_ERROR_none) {
      return;
    }
    // The conversion may reverse the order, and the trim is given the lower end first.
    if (low > high) std::swap(low, high);
    MX_ERROR_t failure = MX_ERROR_none;
    MX_TRCURVE_t trimmed = MX_ENTITY_null;
    if (MX_CURVE_make_trimmed(copy_, low, high, &trimmed, &failure) == MX_ERROR_none) {
      trimmed_ = trimmed;
    }
  }
  ~TrimmedCopy() {
    // The trimmed curve is built on the copy, so it goes first. The copy is deleted separately if
    // it still exists, as it does when trimming failed.
    if (trimmed_ != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(trimmed_);
    if (copy_ != MX_ENTITY_null && ToMXApi::Common::EntityExists(copy_)) {
      ToMXApi::Common::DeleteEntity(copy_);
    }
  }
  TrimmedCopy(const TrimmedCopy&) = delete;
  TrimmedCopy& operator=(const TrimmedCopy&) = delete;
  MX_CURVE_t Get() const { return trimmed_; }

 private:
  MX_CURVE_t copy_ = MX_ENTITY_null;
  MX_CURVE_t trimmed_ = MX_ENTITY_null;
};

}  // namespace

// k counts from 1, so with four fins k = 4 pairs the last fin with the first. The result is false
// for fewer than two fins and otherwise true, whether or not a spike was found.
bool VHL_LoopFeatureRemover::RemoveSpikes(double spikeTolerance) {
  if (fins_.size() < 2) return false;
  std::size_t k = 1;
  while (k <= fins_.size()) {
    const std::size_t n = fins_.size();
    VHL_FinFeatureRemover* a = fins_[k - 1].get();
    VHL_FinFeatureRemover* b = fins_[k % n].get();
    MX_FIN_t newFin = MX_ENTITY_null;
    const int result = FindSpikes(a, b, spikeTolerance, newFin);
    if (result == kSliverFace) break;
    if (result == 1) {
      if (newFin != MX_ENTITY_null) {
        // The half of a split edge that remains has no entry yet and takes the place of the pair.
        // min keeps the position valid if the list has become shorter.
        const std::size_t at = std::min(k - 1, fins_.size());
        fins_.insert(fins_.begin() + static_cast<std::ptrdiff_t>(at),
                     std::make_unique<VHL_FinFeatureRemover>(newFin));
      }
      // The fin before the removed pair has a new neighbour, and the two may form a spike in turn.
      if (k > 1) --k;
    } else {
      ++k;
    }
  }
  return true;
}

// The tests that only read come first, and the model is edited after them. newFin is set when a
// split leaves a base half without an entry in fins_, and the caller inserts it if 1 is returned.
int VHL_LoopFeatureRemover::FindSpikes(VHL_FinFeatureRemover*& first,
                                       VHL_FinFeatureRemover*& second, double spikeTolerance,
                                       MX_FIN_t& newFin) {
  MX_LOOP_t loop = MX_ENTITY_null;
  int finCount = 0;
  // Collapsing a pair takes two fins out of the loop, so starting from four leaves two.
  if (ToMXApi::Fin::AskLoop(first->Fin(), loop) != MX_ERROR_none ||
      ToMXApi::Loop::CountFins(loop, finCount) != MX_ERROR_none || finCount < 4) {
    return 0;
  }
  const MX_EDGE_t edgeA = first->Edge();
  const MX_EDGE_t edgeB = second->Edge();
  if (edgeA == edgeB) return 0;
  double distance = 0.0;
  if (ToMXApi::Edge::FindEdgeDeviation(edgeA, edgeB, distance, true, 25.0) != MX_ERROR_none ||
      distance > spikeTolerance) {
    return 0;
  }
  MX_CURVE_t curveA = MX_ENTITY_null;
  MX_CURVE_t curveB = MX_ENTITY_null;
  GetFinCurve(first->Fin(), curveA);
  GetFinCurve(second->Fin(), curveB);
  if (curveA == curveB) return 0;
  MX_INTERVAL_t intervalA{};
  MX_INTERVAL_t intervalB{};
  AskFinOrEdgeInterval(first->Fin(), intervalA);
  AskFinOrEdgeInterval(second->Fin(), intervalB);
  double lengthA = 0.0;
  double lengthB = 0.0;
  ToMXApi::Curve::FindLength(curveA, intervalA, lengthA);
  ToMXApi::Curve::FindLength(curveB, intervalB, lengthB);

  const bool longIsA = !(lengthB > lengthA);
  VHL_FinFeatureRemover* longFin = longIsA ? first : second;
  const MX_CURVE_t longCurve = longIsA ? curveA : curveB;
  const MX_CURVE_t shortCurve = longIsA ? curveB : curveA;
  const MX_INTERVAL_t longInterval = longIsA ? intervalA : intervalB;
  const MX_INTERVAL_t shortInterval = longIsA ? intervalB : intervalA;
  const double shortLength = longIsA ? lengthB : lengthA;
  {
    // Trimming keeps the distance to the edge's own stretch and not to the curve beyond it. The
    // inner scope ends the copy's life before any edge is edited.
    const TrimmedCopy trimmed(longCurve, longInterval);
    if (trimmed.Get() == MX_ENTITY_null) return 0;
    const double s0 = shortInterval.low;
    const double s1 = shortInterval.high;
    // Six samples, ends included: an interval from 0 to 10 is tried at 0, 2, 4, 6, 8 and 10, or in
    // reverse. A single one out of reach refuses the pair.
    for (int i = 0; i <= 5; ++i) {
      // From the tip: along the second fin from its start, or back along the first from its end.
      const double t = longIsA ? s0 + i * (s1 - s0) / 5 : s1 - i * (s1 - s0) / 5;
      MX_VECTOR_t position{};
      MX_RANGE_record_t nearest{};
      if (ToMXApi::Curve::Eval(shortCurve, t, position) != MX_ERROR_none ||
          ToMXApi::Geom::RangeVector(trimmed.Get(), position, nearest) != MX_ERROR_none ||
          nearest.distance > spikeTolerance || nearest.distance > kCosTenDegrees * shortLength) {
        return 0;
      }
    }
  }
  MX_FACE_t face = MX_ENTITY_null;
  ToMXApi::Loop::AskFace(loop, face);
  if (KW_Face(face).IsSliver(spikeTolerance)) {
    DebugTrace("Spike is a part of Sliver face, Skip it.\n");
    return kSliverFace;
  }
  // Edges of nearly equal length need no split. With a tolerance of 0.01, lengths 5.00 and 5.015
  // go this way, while 5.00 and 5.03 have the longer edge split first.
  if (std::fabs(lengthA - lengthB) < 2 * spikeTolerance) {
    return RemoveSpike(first, second, spikeTolerance);
  }

  VHL_FinFeatureRemover*& shortFin = longIsA ? second : first;
  const MX_EDGE_t longEdge = longFin->Edge();
  const MX_EDGE_t shortEdge = shortFin->Edge();
  ToMXApi::Edge::VertexPair shortVertices{};
  ToMXApi::Edge::AskVertices(shortEdge, shortVertices);
  // The end of the short edge away from the tip, that is, the one the long edge does not have.
  const MX_VERTEX_t farVertex =
      IsVertexOf(longEdge, shortVertices[0]) ? shortVertices[1] : shortVertices[0];
  MX_VECTOR_t farPosition{};
  ToMXApi::Vertex::AskPosition(farVertex, farPosition);
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeVector(longEdge, farPosition, nearest, 0.0) != MX_ERROR_none) return 0;
  MX_POINT_t point = MX_ENTITY_null;
  if (ToMXApi::Common::CreatePoint(nearest.end.position, point) != MX_ERROR_none) return 0;
  MX_VERTEX_t splitVertex = MX_ENTITY_null;
  MX_EDGE_t splitEdge = MX_ENTITY_null;
  const int imprint = ToMXApi::Edge::ImprintPointRaw(longEdge, point, splitVertex, splitEdge);

  // The nearest point falls on an existing vertex, so there is nothing to split. The short edge
  // alone is then collapsed into the tip, if ClassifyFinAngles allows it.
  if (imprint == MX_ERROR_point_on_vertex) {
    ToMXApi::Common::DeleteEntity(point);
    const bool firstOnLong = IsVertexOf(longEdge, shortVertices[0]);
    const MX_VERTEX_t tip = firstOnLong ? shortVertices[0] : shortVertices[1];
    const MX_VERTEX_t far = firstOnLong ? shortVertices[1] : shortVertices[0];
    double value = 0.0;
    if (ClassifyFinAngles(tip, far, shortEdge, longEdge, value) != 0) return 0;
    // A failed merge leaves the loop as it was, so its record stays.
    if (ToMXApi::Edge::MergeVertices(shortEdge, far) != MX_ERROR_none) return 0;
    DropFin(shortFin);
    // The tip must now cover its distance to both neighbouring curves, with a margin: 3e-6 becomes
    // 3.02e-6.
    if (value + 2e-8 > 1e-8) ToMXApi::Vertex::SetPrecision(tip, value + 2e-8);
    RepairEdgeTolerance(tip, kLocalRepairTolerance, false, true, false);
    return 1;
  }
  if (imprint != MX_ERROR_none) ToMXApi::Common::DeleteEntity(point);
  if (splitEdge == MX_ENTITY_null) return 0;
  std::vector<int> splitFins;
  ToMXApi::Edge::AskFinsVector(splitEdge, splitFins);
  if (splitFins.empty()) return 0;
  const MX_FIN_t splitFin = splitFins.front();
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  if (ToMXApi::Fin::IsPositive(longFin->Fin(), positive) != MX_ERROR_none) {
    positive = MX_LOGICAL_true;
  }
  const bool longPositive = positive == MX_LOGICAL_true;
  // Which half of the split edge meets the tip decides the pair that is collapsed.
  if (longIsA == longPositive) {
    auto* temporary = new VHL_FinFeatureRemover(splitFin);
    const int result = longIsA ? RemoveSpike(temporary, second, spikeTolerance)
                               : RemoveSpike(first, temporary, spikeTolerance);
    delete temporary;
    if (longIsA && result == 0 && ToMXApi::Common::EntityExists(splitVertex)) {
      ToMXApi::Topol::DeleteRedundant(splitVertex);
    }
    return result;
  }
  // Here the old edge is the half at the tip and is collapsed. The new half is what remains, so
  // the caller has to give it an entry.
  newFin = splitFin;
  const int result = RemoveSpike(first, second, spikeTolerance);
  if (longIsA && result == 0 && ToMXApi::Common::EntityExists(splitVertex)) {
    ToMXApi::Topol::DeleteRedundant(splitVertex);
  }
  return result;
}

// Returns 0 if the short edge may be collapsed into tip, so that the edge beyond far would end at
// tip instead. value becomes the larger distance from tip to the two neighbouring curves, which
// the caller turns into a precision; the early refusals leave it unset.
int VHL_LoopFeatureRemover::ClassifyFinAngles(MX_VERTEX_t tip, MX_VERTEX_t far, MX_EDGE_t shortEdge,
                                              MX_EDGE_t longEdge, double& value) {
  std::vector<int> tipEdges;
  std::vector<int> farEdges;
  ToMXApi::Vertex::AskOrientedEdgesVector(tip, tipEdges);
  ToMXApi::Vertex::AskOrientedEdgesVector(far, farEdges);
  // A third edge at either vertex would be affected as well, and its curve is not measured here.
  if (tipEdges.size() != 2 || farEdges.size() != 2) return kTipEdgesNotTwo;
  const MX_EDGE_t tipOther = tipEdges[0] == shortEdge ? tipEdges[1] : tipEdges[0];
  const MX_EDGE_t farOther = farEdges[0] == shortEdge ? farEdges[1] : farEdges[0];
  MX_CURVE_t tipCurve = MX_ENTITY_null;
  MX_CURVE_t farCurve = MX_ENTITY_null;
  if (!GetEdgeCurve(tipOther, tipCurve) || !GetEdgeCurve(farOther, farCurve) ||
      tipCurve == MX_ENTITY_null || farCurve == MX_ENTITY_null) {
    return kNoEdgeCurve;
  }
  MX_VECTOR_t tipPosition{};
  ToMXApi::Vertex::AskPosition(tip, tipPosition);
  double tipDistance = 0.0;
  double farDistance = 0.0;
  ProjectPointOnGeom(tipPosition, tipCurve, tipDistance);
  const int farCode = ProjectPointOnGeom(tipPosition, farCurve, farDistance);
  if (tipDistance > 1e-4 || farDistance > 1e-4) {
    DebugTrace("Error %d in computing edge length\n", farCode);
    return kTipOffCurve;
  }
  const auto lengthBetweenVertices = [](MX_EDGE_t edge, MX_CURVE_t curve, double& length) {
    MX_INTERVAL_t interval{};
    int code = AskEdgeVertexParams(edge, curve, interval);
    if (code == MX_ERROR_none) code = ToMXApi::Curve::FindLength(curve, interval, length);
    if (code != MX_ERROR_none) DebugTrace("Error %d in computing edge length\n", code);
    return code == MX_ERROR_none;
  };
  double tipLength = 0.0;
  double farLength = 0.0;
  if (!lengthBetweenVertices(tipOther, tipCurve, tipLength) ||
      !lengthBetweenVertices(farOther, farCurve, farLength)) {
    return kCollapseRefused;
  }
  double precision = 0.0;
  const int precisionCode = ToMXApi::Vertex::AskPrecision(tip, precision);
  value = std::max({0.0, tipDistance, farDistance});
  if (value > 0.5 * tipLength) return kCollapseRefused;
  // With value 4e-5, a far edge of length 1e-4 passes here, as half of it is 5e-5. One of 6e-5 has
  // a limit of 3e-5 and must pass the angle test below.
  if (value <= 0.5 * farLength) return precisionCode;

  ToMXApi::Edge::VertexPair beyond{};
  ToMXApi::Edge::AskVertices(farOther, beyond);
  if (beyond[0] == MX_ENTITY_null || beyond[1] == MX_ENTITY_null || beyond[0] == beyond[1] ||
      (beyond[0] != far && beyond[1] != far)) {
    return kCollapseRefused;
  }
  const MX_VERTEX_t other = beyond[0] == far ? beyond[1] : beyond[0];
  MX_VECTOR_t farPosition{};
  MX_VECTOR_t otherPosition{};
  ToMXApi::Vertex::AskPosition(far, farPosition);
  ToMXApi::Vertex::AskPosition(other, otherPosition);
  double chordAngle = 0.0;
  AngleBetweenVectors(tipPosition - farPosition, otherPosition - farPosition, chordAngle);
  MX_CURVE_t longCurve = MX_ENTITY_null;
  if (!GetEdgeCurve(longEdge, longCurve) || longCurve == MX_ENTITY_null) return kNoEdgeCurve;
  double t = 0.0;
  CurveParamAtPoint(longCurve, tipPosition, t);
  MX_VECTOR_t onCurve{};
  MX_VECTOR_t tangent{};
  ToMXApi::Curve::EvalWithTangent(longCurve, t, onCurve, tangent);
  double tangentAngle = 0.0;
  AngleBetweenVectors(tangent, otherPosition - farPosition, tangentAngle);
  // What passes is a short step roughly square to the next edge, with the long edge parallel to
  // that one. The tangent may point either way, hence the range near 180 degrees: 90 with 170
  // degrees passes, 60 with 5 does not.
  const bool square = kSeventyFiveDegrees < chordAngle && chordAngle < kHundredFiveDegrees;
  const bool along = tangentAngle < kFifteenDegrees || tangentAngle > kHundredSixtyFiveDegrees;
  return square && along ? 0 : kCollapseRefused;
}

// Brings the tip and both base ends together in one vertex halfway between the base ends. It
// returns 1 after such a collapse and -1 when a merge or the final precision is refused.
int VHL_LoopFeatureRemover::RemoveSpike(VHL_FinFeatureRemover*& first,
                                        VHL_FinFeatureRemover*& second, double spikeTolerance) {
  const MX_EDGE_t edgeA = first->Edge();
  const MX_EDGE_t edgeB = second->Edge();
  int faces = 0;
  if (ToMXApi::Edge::CountFaces(edgeB, faces) == MX_ERROR_none && faces == 2) {
    double angle = 0.0;
    // An angle that cannot be found counts as 0, which leaves the decision to the merge and its
    // overlap check.
    if (!EdgeChordAngleAtVertex(edgeA, edgeB, angle)) angle = 0.0;
    if (angle > kMaxChordAngle) return -1;
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults;
    if (MergeEdgesAtVertices(edgeA, edgeB, spikeTolerance, tracks, faults,
                             {.checkOverlap = true}) != MergeCode::kMerged) {
      return -1;
    }
  }
  MX_VERTEX_t sa = MX_ENTITY_null;
  MX_VERTEX_t ta = MX_ENTITY_null;
  MX_VERTEX_t sb = MX_ENTITY_null;
  MX_VERTEX_t tb = MX_ENTITY_null;
  // Asked after the merge above, which may have changed the vertices. sa and tb are the ends of
  // the base, and ta is the tip.
  first->GetVertices(sa, ta);
  second->GetVertices(sb, tb);
  // Both edges join the same two vertices, so there is no base to close and the edges are merged
  // into one.
  if ((sb == sa && tb == ta) || (sb == ta && tb == sa)) {
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faults;
    if (MergeEdgesAtVertices(edgeA, edgeB, spikeTolerance, tracks, faults, {}) !=
        MergeCode::kMerged) {
      return -1;
    }
    bool aMerged = false;
    bool bMerged = false;
    // The tracks name the edges that went into the merge. If just one of the two did, the other is
    // collapsed on its own below.
    for (const TrackRecord& track : tracks) {
      for (const MX_ENTITY_t original : track.Originals()) {
        aMerged = aMerged || original == edgeA;
        bMerged = bMerged || original == edgeB;
      }
    }
    const auto namedOfPair = [](MX_VERTEX_t start, MX_VERTEX_t end) {
      int edges = 0;
      ToMXApi::Vertex::CountOrientedEdges(start, edges);
      return edges == 1 ? start : end;
    };
    if (aMerged && !bMerged) ToMXApi::Edge::MergeVertices(edgeB, namedOfPair(sb, tb));
    if (bMerged && !aMerged) ToMXApi::Edge::MergeVertices(edgeA, namedOfPair(sa, ta));
    DropFin(first);
    DropFin(second);
    return 0;
  }
  int tipEdges = 0;
  ToMXApi::Vertex::CountOrientedEdges(ta, tipEdges);
  // A further edge at the tip would be dragged along to the base.
  if (tipEdges > 2) return 0;
  MX_VECTOR_t startPosition{};
  MX_VECTOR_t endPosition{};
  ToMXApi::Vertex::AskPosition(sa, startPosition);
  ToMXApi::Vertex::AskPosition(tb, endPosition);
  MX_POINT_t point = MX_ENTITY_null;
  // Halfway shares the movement between the two ends: x = 0 and x = 0.02 meet at 0.01.
  if (ToMXApi::Common::CreatePoint(Midpoint(startPosition, endPosition), point) != MX_ERROR_none) {
    return 0;
  }
  double startDeviation = 0.0;
  double endDeviation = 0.0;
  VertexMoveDeviation(sa, point, startDeviation);
  VertexMoveDeviation(tb, point, endDeviation);
  // One vertex has to cover what both ends covered, so the larger deviation counts, plus a small
  // margin.
  const double deviation = std::max(startDeviation, endDeviation) + kMoveMargin;
  if (!BaseEdgesLongEnough(deviation, *first, *second)) {
    ToMXApi::Common::DeleteEntity(point);
    return 0;
  }
  // Both merges or neither: a half-collapsed spike would leave a vertex off its curves.
  ScopedMark mark;
  // The first merge joins the tip to sa, so the second edge then runs from sa to tb, and merging
  // it leaves sa as the one vertex.
  if (ToMXApi::Edge::MergeVertices(edgeA, ta) != MX_ERROR_none ||
      ToMXApi::Edge::MergeVertices(edgeB, tb) != MX_ERROR_none) {
    // The point was made before the mark, so the rollback does not remove it and it is deleted
    // separately.
    mark.RollBack();
    ToMXApi::Common::DeleteEntity(point);
    return -1;
  }
  mark.Release();
  DropFin(first);
  DropFin(second);
  // The move comes first and then the precision, because deviation was measured for the new place.
  MoveVertexOntoPoint(sa, point);
  if (ToMXApi::Vertex::SetPrecision(sa, deviation) != MX_ERROR_none) return -1;
  RepairEdgeTolerance(sa, kLocalRepairTolerance, false, true, false);
  DebugTrace("Removed a spike with vtx tol of %f\n", deviation);
  return 1;
}

}  // namespace mendrix
