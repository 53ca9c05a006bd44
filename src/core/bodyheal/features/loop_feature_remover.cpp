// The fin and loop records, the tests that the small-edge and spike passes share, and the removal
// of small edges and short spikes along a loop.
#include "core/bodyheal/features/loop_feature_remover.h"

#include <algorithm>
#include <utility>

#include <vormel/attach.h>
#include <vormel/geom.h>
#include <vormel/topology.h>

#include "api/attrib_snapshot.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/kw/face.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/loop/topology.h"
#include "kernel/throwing/measures.h"
#include "kernel/throwing/topology.h"
#include "kernel/unexpected.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// Classify tolerates this one fault when it is the only one reported, because an edge short enough
// to be removed here can be expected to have its vertices too close together.
constexpr MX_FAULT_t kVerticesTooClose = 13821;
constexpr double kShortSpikeMaxAngle = 2.0943951023931953;  // 120 degrees
// Added to the measured deviation of each collapse, so even a move that leaves no geometry counts
// as 4e-8 when compared with the repair tolerance and when stored as vertex precision.
constexpr double kMoveMargin = 4e-8;
constexpr double kLocalRepairTolerance = 1e-4;

// On failure the output is left as the caller set it, so callers start from a zeroed vector.
bool PositionOfPoint(MX_POINT_t point, MX_VECTOR_t& position) {
  MX_POINT_form_t form{};
  if (MX_POINT_ask(point, &form) != MX_ERROR_none) return false;
  position = form.position;
  return true;
}

// The length of the fin's curve (its own, else its edge's) over the fin's interval.
bool FinCurveLength(MX_FIN_t fin, double& length) {
  // Falls back as a whole: when neither the fin nor its edge yields a curve, or no interval is
  // found, the result is false and the length is untouched.
  MX_CURVE_t curve = MX_ENTITY_null;
  GetFinCurve(fin, curve);
  MX_INTERVAL_t interval{};
  if (curve == MX_ENTITY_null || !AskFinOrEdgeInterval(fin, interval)) return false;
  return ToMXApi::Curve::FindLength(curve, interval, length) == MX_ERROR_none;
}

// The new point belongs to the caller, which must either attach it to a vertex or delete it on
// each path that gives up.
bool MakePointAt(const MX_VECTOR_t& position, MX_POINT_t& point) {
  point = MX_ENTITY_null;
  return ToMXApi::Common::CreatePoint(position, point) == MX_ERROR_none && point != MX_ENTITY_null;
}

}  // namespace

// The edge is asked once and kept. After a merge deletes the topology this record still holds the
// old tags, which is why Classify tests that both entities exist.
VHL_FinFeatureRemover::VHL_FinFeatureRemover(MX_FIN_t fin) : fin_(fin) {
  ToMXApi::Fin::AskEdge(fin, edge_);
}

// The vertices are asked from the kernel on each call, not served from the stored fields, so the
// answer follows merges made in between. It is false only when both are null; a single null vertex
// still gives true.
bool VHL_FinFeatureRemover::GetVertices(MX_VERTEX_t& start, MX_VERTEX_t& end) {
  ToMXApi::Edge::VertexPair vertices{};
  ToMXApi::Edge::AskVertices(edge_, vertices);
  startVertex_ = vertices[0];
  endVertex_ = vertices[1];
  if (startVertex_ == MX_ENTITY_null && endVertex_ == MX_ENTITY_null) return false;
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  // The edge reports its vertices in its own direction. For a fin that runs against the edge they
  // are swapped, so that the end of one fin meets the start of the next along the loop.
  if (MX_FIN_is_positive(fin_, &positive) == MX_ERROR_none && positive != MX_LOGICAL_true) {
    std::swap(startVertex_, endVertex_);
  }
  start = startVertex_;
  end = endVertex_;
  return true;
}

bool VHL_FinFeatureRemover::GetVertexPoints(MX_POINT_t& start, MX_POINT_t& end) {
  MX_VERTEX_t first = MX_ENTITY_null;
  MX_VERTEX_t second = MX_ENTITY_null;
  if (!GetVertices(first, second)) return false;
  // Cleared first so that a vertex without a point, or a null vertex, yields a null point instead
  // of one from an earlier call.
  startPoint_ = MX_ENTITY_null;
  endPoint_ = MX_ENTITY_null;
  if (first != MX_ENTITY_null) MX_VERTEX_ask_point(first, &startPoint_);
  if (second != MX_ENTITY_null) MX_VERTEX_ask_point(second, &endPoint_);
  start = startPoint_;
  end = endPoint_;
  return true;
}

bool VHL_FinFeatureRemover::GetLength(double& length) const {
  // The value -1.0 means never measured; a real length is not negative, so the two cannot be
  // confused.
  if (length_ == -1.0) return false;
  length = length_;
  return true;
}

// Assigns the state instead of adding bits, so it must run before any marking: a later call wipes
// the isolated and pair bits. The outcome is in the state, and the return value is true on every
// path.
bool VHL_FinFeatureRemover::Classify(VHL_LoopFeatureRemover&, double minLength) {
  MX_LOGICAL_t finExists = MX_LOGICAL_false;
  MX_LOGICAL_t edgeExists = MX_LOGICAL_false;
  ToMXApi::Common::EntityExistsLogical(fin_, finExists);
  ToMXApi::Common::EntityExistsLogical(edge_, edgeExists);
  if (finExists != MX_LOGICAL_true || edgeExists != MX_LOGICAL_true) {
    state_ = kUnusable;
    return true;
  }
  std::vector<FaultRecord> faults;
  ToMXApi::Edge::CheckFaultsByVersion(edge_, faults);
  if (!faults.empty() && !(faults.size() == 1 && faults.front().token == kVerticesTooClose)) {
    state_ = kUnusable;
    return true;
  }
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  // The fin's own curve comes first and the edge's curve is the fallback. The interval is taken
  // from the same owner as the curve, since parameters of one curve mean nothing on the other.
  ToMXApi::Fin::AskCurve(fin_, curve);
  if (curve != MX_ENTITY_null) {
    ToMXApi::Fin::FindInterval(fin_, interval);
  } else {
    ToMXApi::Edge::AskCurve(edge_, curve);
    if (curve != MX_ENTITY_null) ToMXApi::Edge::FindInterval(edge_, interval);
  }
  if (curve == MX_ENTITY_null) {
    state_ = kNoCurve;
    return true;
  }
  if (ToMXApi::Curve::FindLength(curve, interval, length_) != MX_ERROR_none) {
    state_ = kUnusable;
    return true;
  }
  // Strictly shorter counts as short: with a minimum of 0.1, a length of 0.1 is long and 0.0999 is
  // short.
  state_ = length_ < minLength ? kShort : kLong;
  return true;
}

VHL_LoopFeatureRemover::VHL_LoopFeatureRemover(MX_LOOP_t loop, double tolerance)
    : tolerance_(tolerance) {
  std::vector<int> fins;
  ToMXApi::Loop::AskFinsVector(loop, fins);
  for (const MX_FIN_t fin : fins) fins_.push_back(std::make_unique<VHL_FinFeatureRemover>(fin));
}

// Tells owned from unowned records by address. An owned one is destroyed by erasing its
// unique_ptr, so a plain delete there would free it twice. The reference parameter nulls the
// caller's own variable.
void VHL_LoopFeatureRemover::DropFin(VHL_FinFeatureRemover*& fin) {
  if (fin == nullptr) return;
  const auto held = std::find_if(fins_.begin(), fins_.end(),
                                 [&](const auto& owned) { return owned.get() == fin; });
  if (held != fins_.end()) {
    std::erase_if(fins_, [&](const auto& owned) { return owned.get() == fin; });
  } else {
    delete fin;
  }
  fin = nullptr;
}

// Takes the maximum over three sources: curves of the edges at the vertex, the precision of those
// edges, and surfaces of the faces around it. A distance query that fails adds nothing to the
// result. For curve distances 0.002 and 0.005, edge precision 0.001 and surface distance 0.003,
// the deviation is 0.005.
bool VHL_LoopFeatureRemover::VertexMoveDeviation(MX_VERTEX_t vertex, MX_POINT_t point,
                                                 double& deviation) {
  deviation = 0.0;
  MX_VECTOR_t position{};
  PositionOfPoint(point, position);
  std::vector<int> edges;
  ToMXApi::Vertex::AskOrientedEdgesVector(vertex, edges);
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_CURVE_t> curves;
    MX_CURVE_t curve = MX_ENTITY_null;
    ToMXApi::Edge::AskCurve(edge, curve);
    if (curve != MX_ENTITY_null) {
      curves.push_back(curve);
    } else {
      // An edge without a curve of its own carries its geometry on its fins, so the curves of up
      // to two fins stand in for it.
      std::vector<int> fins;
      ToMXApi::Edge::AskFinsVector(edge, fins);
      for (std::size_t i = 0; i < fins.size() && i < 2; ++i) {
        MX_CURVE_t finCurve = MX_ENTITY_null;
        ToMXApi::Fin::AskCurve(fins[i], finCurve);
        if (finCurve != MX_ENTITY_null) curves.push_back(finCurve);
      }
    }
    for (const MX_CURVE_t each : curves) {
      double distance = 0.0;
      if (ToMXApi::Geom::DistanceToPosition(each, position, distance) == MX_ERROR_none) {
        deviation = std::max(deviation, distance);
      }
    }
    double precision = 0.0;
    if (ToMXApi::Edge::AskPrecision(edge, precision) == MX_ERROR_none) {
      deviation = std::max(deviation, precision);
    }
  }
  std::vector<int> faces;
  ToMXApi::Vertex::AskFacesVector(vertex, faces);
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    double distance = 0.0;
    if (ToMXApi::Face::AskSurf(face, surf) == MX_ERROR_none && surf != MX_ENTITY_null &&
        ToMXApi::Geom::DistanceToPosition(surf, position, distance) == MX_ERROR_none) {
      deviation = std::max(deviation, distance);
    }
  }
  return true;
}

bool VHL_LoopFeatureRemover::BaseEdgesLongEnough(double tolerance, VHL_FinFeatureRemover& first,
                                                 VHL_FinFeatureRemover& second) {
  MX_VERTEX_t firstStart = MX_ENTITY_null;
  MX_VERTEX_t firstEnd = MX_ENTITY_null;
  MX_VERTEX_t secondStart = MX_ENTITY_null;
  MX_VERTEX_t secondEnd = MX_ENTITY_null;
  first.GetVertices(firstStart, firstEnd);
  second.GetVertices(secondStart, secondEnd);
  // At each base vertex the spike's own edge is left out, wherever the kernel lists it.
  const std::pair<MX_VERTEX_t, MX_EDGE_t> bases[] = {{firstStart, first.Edge()},
                                                     {secondEnd, second.Edge()}};
  try {
    for (const auto& [vertex, spikeEdge] : bases) {
      const KernelIntArray listed = MXCall::VertexAskOrientedEdges(vertex);
      std::vector<int> others(listed.begin(), listed.begin() + listed.size());
      // A base vertex that does not list the spike's edge contradicts the expected topology, so
      // the spike is refused.
      if (std::find(others.begin(), others.end(), spikeEdge) == others.end()) return false;
      std::erase(others, spikeEdge);
      for (const MX_EDGE_t edge : others) {
        // With a move of 0.01 each remaining edge must measure at least 0.0197; a shorter one
        // could be swallowed by the enlarged vertex.
        if (MXCall::EdgeFindLength(edge) < 1.97 * tolerance) return false;
      }
    }
  } catch (const mnd_unexpected&) {
    // The MXCall wrappers report kernel errors by throwing. A failed query counts as a failed
    // test, so the spike stays.
    return false;
  }
  return true;
}

bool MoveVertexOntoPoint(MX_VERTEX_t vertex, MX_POINT_t point) {
  MX_POINT_t old = MX_ENTITY_null;
  ToMXApi::Vertex::AskPoint(vertex, old);
  AttribSnapshots snapshots;
  // Must come before the replacement: it saves the attributes and frees the vertex of its old
  // point. The old tag was read above because it can no longer be asked from the vertex
  // afterwards.
  SnapshotGeometryAttribsAndDetach(vertex, snapshots);
  if (ToMXApi::Vertex::ReplacePoint(vertex, point) == MX_ERROR_none) {
    if (old != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(old);
    ApplyAttribSnapshots(point, snapshots);
    return true;
  }
  ToMXApi::Common::DeleteEntity(point);
  // The snapshot detached the old point; the vertex must not be left without one.
  if (old != MX_ENTITY_null) MX_VERTEX_attach_points(1, &vertex, &old);
  return false;
}

bool CollectOtherLoopFins(MX_FIN_t fin, std::vector<int>& fins) {
  MX_FIN_t previous = MX_ENTITY_null;
  MX_FIN_t next = MX_ENTITY_null;
  // When next and previous are the same fin, the loop has one or two fins and there is nothing
  // else to collect. Kernel errors also end with an unchanged list and a true result.
  if (MX_FIN_ask_previous_in_loop(fin, &previous) != MX_ERROR_none ||
      MX_FIN_ask_next_in_loop(fin, &next) != MX_ERROR_none || next == previous) {
    return true;
  }
  MX_FIN_t current = MX_ENTITY_null;
  // Starts two steps past the fin, beyond its next neighbour. In a loop f0 to f4 called with f0,
  // the walk adds f2 and f3 and stops at f4, the previous fin.
  if (MX_FIN_ask_next_in_loop(next, &current) != MX_ERROR_none) return true;
  // Bounded by the loop: a walk that never meets `previous` stops where it began.
  while (current != previous && current != fin && current != MX_ENTITY_null) {
    fins.push_back(current);
    if (MX_FIN_ask_next_in_loop(current, &current) != MX_ERROR_none) break;
  }
  return true;
}

// Small edges and short spikes.

bool VHL_LoopFeatureRemover::RemoveSmallEdges(double minLength, double repairTolerance) {
  if (fins_.size() < 2) return false;
  for (const auto& fin : fins_) {
    // All fins are classified before marking starts, because marking compares the states of
    // neighbours.
    fin->Classify(*this, minLength);
    double length = 0.0;
    if (!fin->GetLength(length)) continue;
    // Keeps the two largest lengths in one pass. For 5, 0.1 and 3 the pair goes (5, 0), (5, 0.1),
    // (5, 3). The >= matters for ties: 4 and 4 give (4, 4).
    if (length >= longestLength_) {
      secondLength_ = longestLength_;
      longestLength_ = length;
    } else if (length > secondLength_) {
      secondLength_ = length;
    }
  }
  // At least two fins must reach the minimum length, otherwise removing the short ones could leave
  // the loop without enough edges to bound a face.
  if (secondLength_ < minLength) return false;
  MarkSmallEdgeCandidates(minLength);
  RemoveSmallEdge(minLength, repairTolerance);
  return true;
}

bool VHL_LoopFeatureRemover::MarkSmallEdgeCandidates(double) {
  using F = VHL_FinFeatureRemover;
  const std::size_t n = fins_.size();
  for (std::size_t i = 0; i + 1 < n; ++i) {
    F& a = *fins_[i];
    F& b = *fins_[(i + 1) % n];
    F& c = *fins_[(i + 2) % n];
    // A fin that already closes a pair is passed over, so pairs never overlap. For long, S1, S2,
    // S3, long, the pair is S1 and S2; S3 stays unmarked because its predecessor is not long.
    if (!b.Has(F::kShort) || b.Has(F::kPairSecond)) continue;
    if ((a.State() & (F::kUnusable | F::kNoCurve)) || (c.State() & (F::kUnusable | F::kNoCurve))) {
      continue;
    }
    if (a.Has(F::kLong) && c.Has(F::kLong)) {
      b.Mark(F::kIsolated);
    } else if (c.Has(F::kShort) && !c.Has(F::kPairFirst)) {
      b.Mark(F::kPairFirst);
      c.Mark(F::kPairSecond);
      MX_VERTEX_t bStart = MX_ENTITY_null;
      MX_VERTEX_t bEnd = MX_ENTITY_null;
      MX_VERTEX_t cStart = MX_ENTITY_null;
      MX_VERTEX_t cEnd = MX_ENTITY_null;
      b.GetVertices(bStart, bEnd);
      c.GetVertices(cStart, cEnd);
      // Two short edges joining the same two vertices close on themselves and have no separate
      // base vertices. Only open pairs go on to the spike removal.
      const int closes = bStart == cEnd && bEnd == cStart ? F::kPairCloses : F::kPairOpen;
      b.Mark(closes);
      c.Mark(closes);
    }
  }
  return true;
}

bool VHL_LoopFeatureRemover::RemoveSmallEdge(double minLength, double repairTolerance) {
  using F = VHL_FinFeatureRemover;
  for (std::size_t i = 0; i < fins_.size(); ++i) {
    F& fin = *fins_[i];
    if (!fin.Has(F::kIsolated)) continue;
    std::vector<int> faces;
    ToMXApi::Edge::AskFacesVector(fin.Edge(), faces);
    bool kept = false;
    for (const MX_FACE_t face : faces) {
      int edges = 0;
      ToMXApi::Face::CountEdges(face, edges);
      // A face with two edges or fewer would degenerate if it lost one. A failed count leaves zero
      // and so keeps the edge as well.
      if (edges <= 2) {
        kept = true;
        break;
      }
      KW_Face wrapped(face);
      if (wrapped.IsSliver(minLength)) {
        DebugTrace("Small edge is a part of Sliver face, Skip it.\n");
        kept = true;
        break;
      }
    }
    if (!kept) CollapseIsolatedShortEdge(fin, minLength, repairTolerance);
  }
  // Records are erased only after the loop above, which walks by index and holds references into
  // the list. The collected pointers are used just for comparing addresses.
  for (VHL_FinFeatureRemover* removed : removedFins_) {
    std::erase_if(fins_, [&](const auto& owned) { return owned.get() == removed; });
  }
  removedFins_.clear();
  for (std::size_t k = 1; k <= fins_.size(); ++k) {
    // The size and both pointers are read anew on each pass, since a removed spike deletes two
    // records and shrinks the list. At k equal to n the index wraps to the first fin.
    const std::size_t n = fins_.size();
    VHL_FinFeatureRemover* a = fins_[k % n].get();
    VHL_FinFeatureRemover* b = fins_[(k + 1) % n].get();
    if (a->Has(F::kPairFirst | F::kPairOpen)) {
      RemoveShortSpike(a, b, minLength, repairTolerance);
    }
  }
  return true;
}

bool VHL_LoopFeatureRemover::CollapseIsolatedShortEdge(VHL_FinFeatureRemover& fin, double,
                                                       double repairTolerance) {
  MX_VERTEX_t start = MX_ENTITY_null;
  MX_VERTEX_t end = MX_ENTITY_null;
  MX_POINT_t startPoint = MX_ENTITY_null;
  MX_POINT_t endPoint = MX_ENTITY_null;
  fin.GetVertices(start, end);
  fin.GetVertexPoints(startPoint, endPoint);
  MX_VECTOR_t startPosition{};
  MX_VECTOR_t endPosition{};
  PositionOfPoint(startPoint, startPosition);
  PositionOfPoint(endPoint, endPosition);
  MX_POINT_t point = MX_ENTITY_null;
  // Collapsing to the midpoint splits the move evenly: an edge of length 0.02 moves each end by
  // 0.01.
  if (!MakePointAt(Midpoint(startPosition, endPosition), point)) return false;
  double startDeviation = 0.0;
  double endDeviation = 0.0;
  VertexMoveDeviation(start, point, startDeviation);
  VertexMoveDeviation(end, point, endDeviation);
  const double deviation = std::max(startDeviation, endDeviation) + kMoveMargin;
  if (deviation > repairTolerance) {
    ToMXApi::Common::DeleteEntity(point);
    return false;
  }
  MX_FIN_t previous = MX_ENTITY_null;
  MX_FIN_t next = MX_ENTITY_null;
  ToMXApi::Fin::AskPreviousInLoop(fin.Fin(), previous);
  ToMXApi::Fin::AskNextInLoop(fin.Fin(), next);
  double previousLength = 0.0;
  double nextLength = 0.0;
  // The merged vertex gets the deviation as its precision, so both neighbouring fins must be
  // longer than that, or the vertex would cover one of them entirely. An unmeasurable neighbour
  // also stops the collapse.
  if (!FinCurveLength(previous, previousLength) || !FinCurveLength(next, nextLength) ||
      !(deviation < previousLength && deviation < nextLength)) {
    ToMXApi::Common::DeleteEntity(point);
    return false;
  }
  // From here on the start vertex is the one that is kept: it receives the new point, the
  // precision and the repair.
  ToMXApi::Edge::MergeVertices(fin.Edge(), end);
  removedFins_.push_back(&fin);
  MoveVertexOntoPoint(start, point);
  if (deviation > 1e-8) ToMXApi::Vertex::SetPrecision(start, deviation);
  // The result is that of the repair alone. A false at this point comes after the edge has been
  // merged, unlike the earlier returns, which leave the topology unchanged.
  return RepairEdgeTolerance(start, kLocalRepairTolerance, false, true, false);
}

void VHL_LoopFeatureRemover::RemoveShortSpike(VHL_FinFeatureRemover* first,
                                              VHL_FinFeatureRemover* second, double,
                                              double repairTolerance) {
  double length = 0.0;
  // Serves only as a check that both fins were measured; the length itself is not used further.
  if (!first->GetLength(length) || !second->GetLength(length)) return;
  MX_VERTEX_t sa = MX_ENTITY_null;
  MX_VERTEX_t ta = MX_ENTITY_null;
  MX_VERTEX_t sb = MX_ENTITY_null;
  MX_VERTEX_t tb = MX_ENTITY_null;
  MX_POINT_t pointSa = MX_ENTITY_null;
  MX_POINT_t pointTa = MX_ENTITY_null;
  MX_POINT_t pointSb = MX_ENTITY_null;
  MX_POINT_t pointTb = MX_ENTITY_null;
  first->GetVertices(sa, ta);
  second->GetVertices(sb, tb);
  first->GetVertexPoints(pointSa, pointTa);
  second->GetVertexPoints(pointSb, pointTb);
  MX_VECTOR_t positionSa{};
  MX_VECTOR_t positionTa{};
  MX_VECTOR_t positionSb{};
  MX_VECTOR_t positionTb{};
  PositionOfPoint(pointSa, positionSa);
  PositionOfPoint(pointTa, positionTa);
  PositionOfPoint(pointSb, positionSb);
  PositionOfPoint(pointTb, positionTb);
  MX_POINT_t point = MX_ENTITY_null;
  if (!MakePointAt(Midpoint(positionSa, positionTb), point)) return;
  double angle = 0.0;
  // Both vectors point from the tip to the base, so the angle is the opening of the spike. A
  // needle of 10 degrees is removed, while two edges meeting at 170 degrees nearly continue each
  // other and are kept.
  AngleBetweenVectors(positionSa - positionTa, positionTb - positionSb, angle);
  if (angle > kShortSpikeMaxAngle) {
    ToMXApi::Common::DeleteEntity(point);
    return;
  }
  double startDeviation = 0.0;
  double endDeviation = 0.0;
  VertexMoveDeviation(sa, point, startDeviation);
  VertexMoveDeviation(tb, point, endDeviation);
  const double deviation = std::max(startDeviation, endDeviation) + kMoveMargin;
  // The base edge test takes the deviation, margin included, because that becomes the precision of
  // the merged vertex.
  if (deviation > repairTolerance || !BaseEdgesLongEnough(deviation, *first, *second)) {
    ToMXApi::Common::DeleteEntity(point);
    return;
  }
  // Both merges or neither: after one failed merge the loop would be half collapsed.
  ScopedMark mark;
  // The first merge folds the tip into the base start, the second then folds the other base vertex
  // into it, so the start vertex of the first fin survives both.
  if (ToMXApi::Edge::MergeVertices(first->Edge(), ta) != MX_ERROR_none ||
      ToMXApi::Edge::MergeVertices(second->Edge(), tb) != MX_ERROR_none) {
    mark.RollBack();
    // The point was made before the mark was set, so rolling back does not remove it and it has to
    // be deleted separately.
    ToMXApi::Common::DeleteEntity(point);
    return;
  }
  // The pointers were passed by value, so only these local copies become null. The caller must not
  // use its own pointers again.
  DropFin(first);
  DropFin(second);
  MoveVertexOntoPoint(sa, point);
  ToMXApi::Vertex::SetPrecision(sa, deviation);
  if (RepairEdgeTolerance(sa, kLocalRepairTolerance, false, true, false)) {
    DebugTrace("Removed a short spike with vtx tol of %f\n", deviation);
  }
}

}  // namespace mendrix
