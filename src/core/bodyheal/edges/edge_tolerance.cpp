// Edges whose curves and precisions do not fit their vertices: the chain of repairs from the
// cheapest, re-orienting a curve, to the repair of every edge at the vertex.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <vormel/errors.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/edge_fault_remover.h"
#include "core/bodyheal/edges/fin_curve_fixes.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/precision/edge_vertex_repair.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_positions.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/carrier_length.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/replacement/edge_and_fin_curves.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/healutil/vertices/curve_convergence.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Below this an edge counts as exact.
constexpr double kExactEdgePrecision = 9e-9;
// How much nearer one end must be than the other for a curve to count as running the wrong way.
constexpr double kClearlyNearer = 1e-8;
// How near the ends of an exact edge's curve must lie to the vertices that they belong to.
constexpr double kReversedEndReach = 1e-5;
// The margin by which one tolerance or deviation must exceed another.
constexpr double kExceedMargin = 1e-8;
// Sample counts for the deviation measures: 11 where a fin's curve is compared with another fin's
// curve or surface, 50 where an edge's curve is compared with its faces.
constexpr int kFinCurveSamples = 11;
constexpr int kFaceDeviationSamples = 50;
// A deviation no curve reaches, to start a search for the least.
constexpr double kNoDeviation = 1000.0;
// Below this vertex count the box test of the curves at a vertex is not worth making.
constexpr int kBoxTestEdgeCount = 8;
// A vertex of fewer edges has its one faulty edge repaired, not all of them.
constexpr int kFewEdgesAtVertex = 3;

bool RecentresVertexFirst(int version) { return IsVersionAtLeast(version, Release(26, 1, 0)); }
bool AsksWhetherVertexCoversCurves(int version) {
  return IsVersionAtLeast(version, Release(33, 1, 1));
}
// From then on three kinds of failure are remembered: a vertex in FixEdgeTolerance, an edge far
// off its faces in RepairEdgePrecisionToCurves, and an edge key in RepairTolerantEdgeFinCurves.
bool RemembersUnrepairedEntities(int version) {
  return IsVersionAtLeast(version, Release(38, 1, 0));
}
bool CapsPrecisionAtTolerance(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
bool RebuildsFromDeviation(int version) { return IsVersionAtLeast(version, Release(32, 0, 7)); }

// The key under which an edge enters the edge key set.
std::uint64_t EdgeKey(MX_EDGE_t edge) {
  // From 2 upwards the key equals (value + 1) squared minus 2, so edge 2 gives 7 and edge 5 gives
  // 34. Edges 0 and 1 are handled apart and give 1 and 2, which keeps the small keys distinct. The
  // arithmetic is unsigned and wraps on overflow.
  const auto value = static_cast<std::uint64_t>(static_cast<std::int64_t>(edge));
  if (edge == 0 || edge == 1) return value + 1;
  return (value + 2) * value - 1;
}

// The orientation tests compare distances to two different vertices. With one vertex at both ends,
// or none, those distances could not tell which way a curve runs.
bool TwoDistinctVertices(const Edge::VertexPair& vertices) {
  return vertices[0] != MX_ENTITY_null && vertices[1] != MX_ENTITY_null &&
         vertices[0] != vertices[1];
}

bool VertexPositions(const Edge::VertexPair& vertices, std::array<MX_VECTOR_t, 2>& positions) {
  return Vertex::AskPosition(vertices[0], positions[0]) == MX_ERROR_none &&
         Vertex::AskPosition(vertices[1], positions[1]) == MX_ERROR_none;
}

}  // namespace

// Tries the repairs in order and returns at the first that succeeds, so a later step may count on
// the earlier ones having failed. False means that the whole chain failed or was skipped.
bool RemoveEdgeErrors::FixEdgeTolerance() {
  const MX_EDGE_t faultEdge = currentFault_.entity1;
  const MX_VERTEX_t vertex = currentFault_.entity2;
  const bool recentre = RecentresVertexFirst(version_);
  const double plainTolerance = options_->tolerance;

  // An edge or vertex remembered from an earlier failure skips every repair. The edge key set is
  // not consulted here; it only shortens RepairTolerantEdgeFinCurves.
  const bool remembered =
      trackedSets_->Edges().contains(faultEdge) || trackedSets_->Vertices().contains(vertex);
  if (!remembered) {
    if (OrientEdgeCurveToVertices(faultEdge, vertex, tolerance_)) return true;
    if (AttachNominalEdgeCurve(faultEdge, version_)) return true;
    if (RepairEdgeTolerance(vertex, plainTolerance, false, true, recentre)) return true;
    // A second attempt is worthwhile only when the working tolerance is really the larger one:
    // with 1e-5 plain and 1e-4 for repair it runs, with equal values it would repeat the call
    // above at the same tolerance.
    if (tolerance_ - plainTolerance > kExceedMargin &&
        RepairEdgeTolerance(vertex, tolerance_, false, true, false))
      return true;
    // Nothing is modified in this step: the fault counts as settled when each collected curve end
    // already lies within the vertex's own precision. The comparison uses squared lengths, so the
    // precision is squared too.
    if (AsksWhetherVertexCoversCurves(version_)) {
      MX_VECTOR_t position{};
      double precision = 0.0;
      std::vector<MX_VECTOR_t> ends;
      if (Vertex::AskPrecisionAndPosition(vertex, position, precision) == MX_ERROR_none &&
          CollectVertexCurveEnds(vertex, MX_ENTITY_null, ends, /*useNominal=*/true,
                                 /*useParams=*/true) &&
          std::ranges::all_of(ends, [&](const MX_VECTOR_t& end) {
            return LengthSquared(end - position) <= precision * precision;
          }))
        return true;
    }
    if (RepairVertexEdges(vertex, faultEdge, tolerance_, false)) return true;
    if (RepairEdgeTolerance(vertex, tolerance_, true, true, recentre)) return true;
  }

  // Reached by remembered entities as well, so the membership test comes first and spares a known
  // vertex the box test. A vertex added here makes later faults at it skip the chain above.
  if (RemembersUnrepairedEntities(version_) && !trackedSets_->Vertices().contains(vertex) &&
      !CurveBoxTreePairs(vertex, version_, options_->repair_tolerance, kBoxTestEdgeCount))
    trackedSets_->AddVertex(vertex, true, true);
  return false;
}

bool RemoveEdgeErrors::OrientEdgeCurveToVertices(MX_EDGE_t target, MX_VERTEX_t /*vertex*/,
                                                 double curveTolerance) {
  // Only an edge with two distinct vertices, both with known positions, can be judged; any other
  // is left as it is.
  Edge::VertexPair vertices{};
  std::array<MX_VECTOR_t, 2> points{};
  if (Edge::AskVertices(target, vertices) != MX_ERROR_none || !TwoDistinctVertices(vertices) ||
      !VertexPositions(vertices, points))
    return false;

  double precision = 0.0;
  // A refused precision query counts as zero, which sends the edge down the path for exact edges.
  if (Edge::AskPrecision(target, precision) != MX_ERROR_none) precision = 0.0;
  if (precision >= kExactEdgePrecision) {
    // A tolerant edge: each fin's curve may run the wrong way on its own.
    MX_FIN_t first = MX_ENTITY_null;
    if (Edge::AskFirstFin(target, first) != MX_ERROR_none || first == MX_ENTITY_null) return false;
    bool repaired = false;
    MX_FIN_t fin = first;
    do {
      // The compound assignment does not short-circuit, so each fin reached by the walk is tried
      // even after one has been repaired. The walk ends at the first fin, at a null fin or at a
      // failed query.
      repaired |= OrientFinCurveToVertices(fin, vertices[0], curveTolerance);
      if (Fin::AskNextOfEdge(fin, fin) != MX_ERROR_none) break;
    } while (fin != first && fin != MX_ENTITY_null);
    return repaired;
  }

  MX_CURVE_t curve = MX_ENTITY_null;
  std::array<MX_VECTOR_t, 2> ends{};
  bool sense = true;
  if (Edge::AskGeometryCurveSense(target, curve, ends, sense) != MX_ERROR_none ||
      curve == MX_ENTITY_null)
    return false;
  // s is measured from the curve's start and f from its end; the digit is the index of the vertex.
  const double s0 = Distance(ends[0], points[0]), s1 = Distance(ends[0], points[1]);
  const double f0 = Distance(ends[1], points[0]), f1 = Distance(ends[1], points[1]);

  MX_CURVE_t candidate = MX_ENTITY_null;
  bool madeCopy = false;
  // Both ends must be clearly nearer the wrong vertex and also close to it. With s0 = 0.01, s1 =
  // 2e-6, f0 = 3e-6 and f1 = 0.01 the curve starts at the second vertex, and a reversed copy is
  // made.
  if (sense && s0 - s1 > kClearlyNearer && f1 - f0 > kClearlyNearer && s1 < kReversedEndReach &&
      f0 < kReversedEndReach) {
    if (Curve::MakeReversed(curve, candidate) != MX_ERROR_none || candidate == MX_ENTITY_null)
      return false;
    madeCopy = true;
  } else if (!sense && s1 - s0 > kClearlyNearer && f0 - f1 > kClearlyNearer &&
             s0 < kReversedEndReach && f1 < kReversedEndReach) {
    // The sense is negative, yet the curve itself already runs from the first vertex to the
    // second, so the same curve is put back without a copy.
    candidate = curve;
  } else {
    return false;
  }
  if (ReplaceEdgeCurveUnchecked(target, candidate, curveTolerance, /*deleteOld=*/true) ==
      MX_ERROR_none)
    return true;
  // Only a copy made above is deleted on failure. In the other case the candidate is the edge's
  // own curve.
  if (madeCopy) Common::DeleteEntity(candidate);
  return false;
}

bool OrientFinCurveToVertices(MX_FIN_t fin, MX_VERTEX_t /*vertex*/, double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  bool sense = true;
  MX_CLASS_t curveClass = 0;
  MX_INTERVAL_t interval{};
  std::array<MX_VECTOR_t, 2> curveEnds{};
  if (Fin::AskGeometryChecked(fin, true, curve, sense, curveClass, interval, curveEnds) !=
          MX_ERROR_none ||
      curve == MX_ENTITY_null)
    return false;

  MX_EDGE_t edge = MX_ENTITY_null;
  Edge::VertexPair vertices{};
  MX_LOGICAL_t positive = MX_LOGICAL_true;
  std::array<MX_VECTOR_t, 2> points{};
  if (Fin::AskEdge(fin, edge) != MX_ERROR_none ||
      Edge::AskVertices(edge, vertices) != MX_ERROR_none || !TwoDistinctVertices(vertices) ||
      Fin::IsPositive(fin, positive) != MX_ERROR_none || !VertexPositions(vertices, points))
    return false;

  // a and b are the curve's ends in the order in which the fin runs, p and q the vertices in that
  // same order. On a correctly oriented fin a lies at p and b at q.
  const MX_VECTOR_t& a = sense ? curveEnds[0] : curveEnds[1];
  const MX_VECTOR_t& b = sense ? curveEnds[1] : curveEnds[0];
  const MX_VECTOR_t& p = positive ? points[0] : points[1];
  const MX_VECTOR_t& q = positive ? points[1] : points[0];
  // For an edge 0.02 long and a tolerance of 1e-5, ap = 0.02, bp = 3e-6, aq = 2e-6 and bq = 0.02
  // pass all four tests: the ends are swapped, and each is within the tolerance of the vertex it
  // reaches.
  const double ap = Distance(a, p), bp = Distance(b, p), aq = Distance(a, q), bq = Distance(b, q);
  if (!(ap - bp > kClearlyNearer && bq - aq > kClearlyNearer && tolerance > bp && tolerance > aq))
    return false;

  // The curve runs from the far vertex to the near one.
  bool replaced = false;
  // With a negative sense the swapped ends mean that the curve's own direction already matches the
  // fin, so the same curve and interval are attached again. With a positive sense a reversed curve
  // is needed.
  if (!sense) {
    replaced = ReplaceFinCurve(fin, curve, interval) == MX_ERROR_none;
  } else {
    MX_CURVE_t reversed = MX_ENTITY_null;
    MX_INTERVAL_t reversedInterval{};
    if (Curve::MakeReversed(curve, reversed) != MX_ERROR_none || reversed == MX_ENTITY_null)
      return false;
    // The old interval belongs to the old curve's parameters, so it is asked afresh for the
    // reversed one. If either step fails, the new curve is deleted because no fin has taken it.
    replaced = AskFinInterval(fin, reversed, reversedInterval) == MX_ERROR_none &&
               ReplaceFinCurve(fin, reversed, reversedInterval) == MX_ERROR_none;
    if (!replaced) Common::DeleteEntity(reversed);
  }
  if (!replaced) return false;
  OptimiseVertex(vertices[0], tolerance);
  OptimiseVertex(vertices[1], tolerance);
  return true;
}

bool RemoveEdgeErrors::RepairVertexEdges(MX_VERTEX_t vertex, MX_EDGE_t faultEdge,
                                         double curveTolerance, bool /*unused*/) {
  // With fewer than three edges, or when the query fails, only the faulty edge is treated. Its
  // orientation is not tried again, as FixEdgeTolerance has already done so at the same tolerance.
  std::vector<int> edges;
  if (Vertex::AskOrientedEdgesVector(vertex, edges) != MX_ERROR_none ||
      edges.size() < kFewEdgesAtVertex) {
    bool nothingFound = false, nothingToDo = false;
    return RepairEdgeCurveEnds(faultEdge, nothingFound) ||
           RepairEdgePrecisionToCurves(faultEdge, nothingToDo);
  }

  // Success needs at least one repaired edge and no edge left in doubt. Of three edges, one
  // repaired and two with nothing to repair give true; if one of those two reports a failed repair
  // instead, the result is false although an edge was changed.
  bool someRepaired = false, allAccountedFor = true;
  for (const MX_EDGE_t atVertex : edges) {
    if (OrientEdgeCurveToVertices(atVertex, vertex, curveTolerance)) {
      someRepaired = true;
      continue;
    }
    bool nothingFound = false, nothingToDo = false;
    if (RepairEdgeCurveEnds(atVertex, nothingFound) ||
        RepairEdgePrecisionToCurves(atVertex, nothingToDo)) {
      someRepaired = true;
      continue;
    }
    if (!(nothingFound && nothingToDo)) allAccountedFor = false;
  }
  return someRepaired && allAccountedFor;
}

// The flag tells RepairVertexEdges whether a false result may be ignored. Exact edges are measured
// against their faces, tolerant ones by comparing their fins' curves.
bool RemoveEdgeErrors::RepairEdgePrecisionToCurves(MX_EDGE_t target, bool& nothingToDo) {
  nothingToDo = false;
  bool tolerant = false;
  if (Edge::IsTolerant(target, tolerant) != MX_ERROR_none) return false;

  if (tolerant) {
    bool fixed = false, finsAgree = false;
    // An edge whose queries failed is reported like one whose fins agree. A remembered edge
    // answers with neither flag set, so it returns false here without counting as nothing to do.
    if (!RepairTolerantEdgeFinCurves(target, fixed, finsAgree) || finsAgree) {
      nothingToDo = true;
      return false;
    }
    return fixed;
  }

  double deviation = 0.0;
  if (!EdgeCurveDeviationFromFaces(target, deviation)) {
    nothingToDo = true;
    return false;
  }
  // The response depends on the size of the deviation. For a tolerance of 1e-5, above 1e-4 the
  // curve is first rebuilt; if that fails and the deviation is above 1e-3, newer versions remember
  // the edge and give up. The rest goes on to the precision repair.
  if (deviation > 10 * tolerance_ && RebuildDeviatingEdgeCurve(target, deviation)) return true;
  if (deviation > 100 * tolerance_ && RemembersUnrepairedEntities(version_)) {
    trackedSets_->AddEdge(target, true);
    return false;
  }
  // The deviation is already above tolerance_ here, so the capped value comes out as tolerance_:
  // with 1e-5 and a deviation of 4e-5, 5e-5 is cut to 1e-5.
  const double precision = CapsPrecisionAtTolerance(version_)
                               ? std::min(tolerance_, 1.25 * deviation)
                               : 1.25 * deviation;
  // The repair puts the curve back on the faces and grows the vertices to reach it. An edge that
  // lay off its faces beyond the tolerance and across a neighbour then crosses that neighbour
  // outside the vertex, and a repair that makes a boundary cross itself is undone.
  bool crossedBefore = true;
  const bool knownBefore = Edge::HasFaceWithFault13804(target, crossedBefore) == MX_ERROR_none;
  // The mark is wanted only when the check answered and found no crossing. An edge that crossed
  // before, or could not be checked, keeps its repair whatever the later state.
  ScopedMark mark(knownBefore && !crossedBefore);
  if (RepairEdgeAndVertexPrecision(target, true, precision) != MX_ERROR_none) return false;
  bool crossedAfter = false;
  if (mark.Exists() && Edge::HasFaceWithFault13804(target, crossedAfter) == MX_ERROR_none &&
      crossedAfter) {
    mark.RollBack();
    return false;
  }
  return true;
}

// The return value says whether the questions could be answered, not whether anything was
// repaired; that is in fixed. Both flags false with a true result mean that the fins disagree and
// no repair worked, or that the edge was remembered.
bool RemoveEdgeErrors::RepairTolerantEdgeFinCurves(MX_EDGE_t target, bool& fixed,
                                                   bool& nothingToDo) {
  fixed = false;
  nothingToDo = false;
  const std::uint64_t key = EdgeKey(target);
  if (trackedSets_->Edges().contains(target) || trackedSets_->EdgeKeys().contains(key)) return true;

  bool answered = true;
  // Whether the fins' curves were compared and some disagreed.
  const auto work = [&]() -> void {
    std::vector<MX_FIN_t> fins;
    std::vector<MX_CURVE_t> curves;
    std::vector<MX_INTERVAL_t> intervals;
    if (!CollectFinCurves(target, fins, curves, intervals, /*keepBareFins=*/true)) {
      answered = false;
      return;
    }
    if (fins.empty() || std::ranges::all_of(curves, [](MX_CURVE_t c) { return c == 0; })) {
      nothingToDo = true;
      return;
    }
    double precision = 0.0;
    if (Edge::AskPrecision(target, precision) != MX_ERROR_none) {
      answered = false;
      return;
    }
    // A missing curve beside a present one counts as disagreement. The others are compared with
    // the first curve only, and the larger of the edge's precision and tolerance_ is allowed.
    bool disagree = curves.front() == MX_ENTITY_null;
    for (std::size_t i = 1; i < fins.size() && !disagree; ++i) {
      disagree = curves[i] == MX_ENTITY_null ||
                 MaxDeviationFromGeom(curves.front(), intervals.front(), curves[i],
                                      kFinCurveSamples, false, 0) > std::max(precision, tolerance_);
    }
    if (!disagree) {
      nothingToDo = true;
      return;
    }

    int keep = -1;
    if (!ChooseFinCurve(target, fins, curves, intervals, tolerance_, keep)) {
      answered = false;
      return;
    }
    // No curve fits the other fins' surfaces. As answered stays true, the precision reset after
    // the lambda still gets its turn.
    if (keep < 0) return;
    if (keep >= static_cast<int>(fins.size())) {
      answered = false;
      return;
    }
    if (fins.size() == 1) return;
    ScopedMark mark;
    // Curves within the tolerance of the kept one stay; the others are detached, and the edge's
    // precision is then raised. If raising fails, the rollback brings the detached curves back
    // before the reset below is tried.
    for (std::size_t i = 0; i < fins.size(); ++i) {
      if (static_cast<int>(i) == keep) continue;
      if (curves[i] == MX_ENTITY_null ||
          MaxDeviationFromGeom(curves[keep], intervals[keep], curves[i], kFinCurveSamples, false,
                               0) > tolerance_)
        Topol::DetachGeom(fins[i], /*deleteDetached=*/true);
    }
    MX_EDGE_t raised = target;
    fixed = RaiseEdgePrecision(&raised);
    if (!fixed) mark.RollBack();
  };
  work();

  if (answered && !fixed && !nothingToDo) {
    MX_RESET_t outcome = MX_RESET_not_done;
    if (Edge::ResetPrecision(target, outcome, MX_RESET_METHOD_nominal_first, false) !=
        MX_ERROR_none) {
      answered = false;
    } else if (outcome == MX_RESET_done) {
      Edge::VertexPair vertices{};
      if (Edge::AskVertices(target, vertices) == MX_ERROR_none) {
        OptimiseVertex(vertices[0], tolerance_);
        // A closed edge has the same vertex at both ends and is optimised once.
        if (vertices[1] != vertices[0]) OptimiseVertex(vertices[1], tolerance_);
        fixed = true;
      }
    }
  }
  // Unanswered queries are remembered too, so the next call for this edge returns at the key test
  // above.
  if (!fixed && !nothingToDo && RemembersUnrepairedEntities(version_))
    trackedSets_->EdgeKeys().insert(key);
  return answered;
}

bool RemoveEdgeErrors::ChooseFinCurve(MX_EDGE_t target, const std::vector<MX_FIN_t>& fins,
                                      const std::vector<MX_CURVE_t>& curves,
                                      const std::vector<MX_INTERVAL_t>& intervals,
                                      double curveTolerance, int& index) {
  // An index of -1 with a true result means that no curve qualified; false is returned only when
  // the edge's precision is refused.
  index = -1;
  double precision = 0.0;
  if (Edge::AskPrecision(target, precision) != MX_ERROR_none) return false;
  std::vector<MX_SURF_t> surfs(fins.size(), MX_ENTITY_null);
  for (std::size_t j = 0; j < fins.size(); ++j)
    if (Fin::AskSurf(fins[j], surfs[j]) != MX_ERROR_none) surfs[j] = MX_ENTITY_null;

  double best = kNoDeviation;
  for (std::size_t i = 0; i < fins.size(); ++i) {
    if (curves[i] == MX_ENTITY_null) continue;
    bool compared = false, rejected = false;
    double largest = 0.0;
    for (std::size_t j = 0; j < fins.size() && !rejected; ++j) {
      // The curve's own surface is left out, since the question is how well it serves the other
      // fins. A curve with no other surface to be measured against cannot be chosen.
      if (j == i || surfs[j] == MX_ENTITY_null) continue;
      compared = true;
      const double deviation = MaxDeviationFromGeomOrVectors(curves[i], intervals[i], surfs[j],
                                                             kFinCurveSamples, false, nullptr);
      if (deviation > curveTolerance) rejected = true;
      largest = std::max(largest, deviation);
    }
    if (!compared || rejected) continue;
    // The first curve within the edge's precision wins at once; otherwise the least of the largest
    // deviations does. With a precision of 1e-6 and largest deviations of 8e-6, 4e-6 and 5e-7, the
    // index goes 0, 1 and then 2.
    if (largest <= precision) {
      index = static_cast<int>(i);
      return true;
    }
    if (largest < best) {
      index = static_cast<int>(i);
      best = largest;
    }
  }
  return true;
}

// True only when the deviation exceeds tolerance_ by more than 1e-8. False covers both a failed
// query and a curve close enough to its faces.
bool RemoveEdgeErrors::EdgeCurveDeviationFromFaces(MX_EDGE_t target, double& deviation) {
  deviation = 0.0;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true, periodic = false;
  double length = 0.0;
  std::vector<int> faces;
  if (!EdgeVertexGapsToCurve(target, curve, interval, sense, periodic, length) ||
      Edge::AskFacesVector(target, faces) != MX_ERROR_none)
    return false;
  for (const MX_FACE_t face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) continue;
    const double fromFace =
        MaxDeviationFromGeomOrVectors(curve, interval, surf, kFaceDeviationSamples, false, nullptr);
    // A larger value replaces the recorded one only by a clear margin: after 2e-5, a face at
    // 2.0005e-5 changes nothing.
    if (fromFace - deviation > kExceedMargin) deviation = fromFace;
  }
  return deviation - tolerance_ > kExceedMargin;
}

bool RemoveEdgeErrors::RebuildDeviatingEdgeCurve(MX_EDGE_t target, double deviation) {
  std::vector<int> vertices;
  std::vector<MX_VECTOR_t> positions;
  std::vector<double> spreads;
  if (Edge::AskVerticesVector(target, vertices) != MX_ERROR_none ||
      !ComputeVertexPositions(vertices, MX_ENTITY_null, positions, spreads, false))
    return false;
  // The vertex positions must be settled far more tightly than the curve is off. The caller comes
  // here only above ten times tolerance_, so for it the limit of tolerance_ is the stricter of the
  // two.
  if (!std::ranges::all_of(
          spreads, [&](double spread) { return spread < tolerance_ && spread < 0.1 * deviation; }))
    return false;
  const double rebuildTolerance = RebuildsFromDeviation(version_) ? deviation : tolerance_;
  MX_EDGE_t rebuilt = target;
  if (!ReplaceCurveBySurfaceIntersection(&rebuilt, rebuildTolerance, -1, false)) return false;
  // The vertices are repaired after the curve has been replaced, so that they are fitted to the
  // new one. The first vertex whose repair fails ends the loop, and the result is false.
  return std::ranges::all_of(vertices, [&](MX_VERTEX_t vertex) {
    return RepairEdgeTolerance(vertex, tolerance_, true, true, false);
  });
}

}  // namespace mendrix
