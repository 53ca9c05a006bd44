// Which two fins of a crossing to work on, how they lie in their loops, and their vertices at the
// fault point.
#include <utility>

#include "api/version.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "kernel/common/entity.h"
#include "kernel/edge/precision.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Margin for comparing an isolated loop's vertex with the fault point.
constexpr double kIsolatedVertexMargin = 5e-9;

// A null vertex or a failed query counts as not near, so callers may pass the ends of a fin
// without testing them first. The two helpers below follow the same rule.
bool IsWithin(MX_VERTEX_t vertex, const MX_VECTOR_t& point, double margin) {
  bool near = false;
  return vertex != MX_ENTITY_null &&
         ToMXApi::Vertex::IsPositionWithinPrecision(vertex, point, near, margin) == MX_ERROR_none &&
         near;
}

bool AreNear(MX_VERTEX_t first, MX_VERTEX_t second) {
  bool within = false;
  return first != MX_ENTITY_null && second != MX_ENTITY_null &&
         ToMXApi::Vertex::AreWithinPrecisions(first, second, within, 0.0) == MX_ERROR_none &&
         within;
}

bool IsNearFinEdge(MX_FIN_t fin, MX_VERTEX_t vertex) {
  bool within = false;
  return vertex != MX_ENTITY_null &&
         ToMXApi::Fin::IsVertexWithinEdgePrecision(fin, vertex, within) == MX_ERROR_none && within;
}

// The precision that counts at the nearest point of a fin's edge: its vertex's there, else the
// edge's. False when it cannot be asked.
bool PrecisionAt(const MX_RANGE_end_t& end, MX_EDGE_t edge, double& precision) {
  if (end.sub_entity != MX_ENTITY_null &&
      ToMXApi::Common::AskEntityClass(end.sub_entity) == MX_CLASS_vertex) {
    return ToMXApi::Vertex::AskPrecision(end.sub_entity, precision) == MX_ERROR_none;
  }
  return ToMXApi::Edge::AskPrecision(edge, precision) == MX_ERROR_none;
}

// Whether the fin's edge passes within the precision at its nearest point of the position.
bool NearPoint(MX_FIN_t fin, const MX_VECTOR_t& point) {
  // With a precision of 0.001 at the nearest point, a position 0.0008 away passes and one 0.002
  // away does not. A failed query counts as not near.
  MX_EDGE_t edge = MX_ENTITY_null;
  MX_RANGE_record_t nearest{};
  double precision = 0.0;
  return ToMXApi::Fin::AskEdge(fin, edge) == MX_ERROR_none &&
         ToMXApi::Topol::RangeVector(edge, point, nearest) == MX_ERROR_none &&
         PrecisionAt(nearest.end, edge, precision) &&
         nearest.distance <= precision + kLinearResolution;
}

// Whether the fins' edges come within the precisions at their nearest points.
bool EdgesInRange(MX_FIN_t first, MX_FIN_t second) {
  MX_EDGE_t edge1 = MX_ENTITY_null, edge2 = MX_ENTITY_null;
  MX_RANGE_pair_record_t nearest{};
  double precision1 = 0.0, precision2 = 0.0;
  return ToMXApi::Fin::AskEdge(first, edge1) == MX_ERROR_none &&
         ToMXApi::Fin::AskEdge(second, edge2) == MX_ERROR_none &&
         ToMXApi::Topol::Range(edge1, edge2, nearest) == MX_ERROR_none &&
         PrecisionAt(nearest.ends[0], edge1, precision1) &&
         PrecisionAt(nearest.ends[1], edge2, precision2) &&
         nearest.distance <= precision1 + precision2 + kLinearResolution;
}

}  // namespace

// Turns the two entities of a crossing fault, which may be fins or loops, into two fins, and lets
// ChooseFinPair refine them only when both lie in the same loop and neither is an isolated loop.
// For different loops the fins are returned as found, with `adjacent` false.
bool KW_RepairBody::ClassifyBadFinPair(MX_FIN_t& fin1, MX_FIN_t& fin2, MX_VECTOR_t& point,
                                       bool& adjacent, bool& differentLoops, bool& isolatedLoop) {
  // The outputs are filled before the token is tested, so even a false answer leaves the fault's
  // own entities and point in them.
  fin1 = fault.entity1;
  fin2 = fault.entity2;
  point = fault.point;
  adjacent = differentLoops = isolatedLoop = false;
  if (fault.token != MX_FAULT_boundary_crosses) return false;
  // These point at the caller's `fin1` and `fin2`, so a write through them further down replaces
  // the output itself.
  std::array<MX_ENTITY_t*, 2> entities{&fin1, &fin2};
  std::array<MX_CLASS_t, 2> classes{MX_CLASS_none, MX_CLASS_none};
  for (int i = 0; i < 2; ++i) {
    if (ToMXApi::Common::AskEntityClass(*entities[i], classes[i]) != MX_ERROR_none) return false;
  }
  std::array<MX_LOOP_t, 2> loops{MX_ENTITY_null, MX_ENTITY_null};
  for (int i = 0; i < 2; ++i) {
    // From 32.1.1 an entity that is not a fin is passed over here, and a loop is dealt with below.
    // Earlier behaviour asks for the fin's loop regardless, and a refusal ends the method.
    if (classes[i] != MX_CLASS_fin && From(Release(32, 1, 1))) continue;
    if (ToMXApi::Fin::AskLoop(*entities[i], loops[i]) != MX_ERROR_none) return false;
  }
  bool result = true;
  for (int i = 0; i < 2; ++i) {
    if (classes[i] != MX_CLASS_loop) continue;
    loops[i] = *entities[i];
    bool isolated = false;
    if (ToMXApi::Loop::IsIsolated(loops[i], isolated) == MX_ERROR_none && isolated) {
      // An isolated loop has no fin to offer, so its own tag stays in `fin1` or `fin2`. Callers
      // must look at `isolatedLoop` before they use either as a fin.
      isolatedLoop = true;
      continue;
    }
    MX_FIN_t first = MX_ENTITY_null;
    if (ToMXApi::Loop::AskFirstFin(loops[i], first) != MX_ERROR_none || first == MX_ENTITY_null) {
      // The failure is remembered but does not stop the loop, so the other entity is still
      // resolved.
      result = false;
      continue;
    }
    *entities[i] = first;
  }
  // Entities that are neither fin nor loop can get here with null loops. Two of them compare as
  // the same loop and are then turned away by ChooseFinPair, which accepts only fins.
  differentLoops = loops[0] != loops[1];
  if (differentLoops || isolatedLoop) return result;

  // ChooseFinPair clears `fin1` and `fin2` before it reads its input, so the resolved fins travel
  // in a copy of the fault.
  FaultRecord pair = fault;
  pair.entity1 = fin1;
  pair.entity2 = fin2;
  if (!ChooseFinPair(pair, fin1, fin2, adjacent, point)) return false;
  return result;
}

// Picks the pair to work on from the fault's fins and their neighbours in the loop. Whenever
// `adjacent` comes back true, `fin2` is the fin that follows `fin1`, which is why several branches
// swap the two. The point may be moved to a vertex.
bool KW_RepairBody::ChooseFinPair(const FaultRecord& pairFault, MX_FIN_t& fin1, MX_FIN_t& fin2,
                                  bool& adjacent, MX_VECTOR_t& point) {
  fin1 = fin2 = MX_ENTITY_null;
  adjacent = false;
  point = pairFault.point;
  bool isFin = false;
  const MX_FIN_t faultFin1 = ToMXApi::Fin::IsFin(pairFault.entity1, isFin) == MX_ERROR_none && isFin
                                 ? pairFault.entity1
                                 : MX_ENTITY_null;
  isFin = false;
  const MX_FIN_t faultFin2 = ToMXApi::Fin::IsFin(pairFault.entity2, isFin) == MX_ERROR_none && isFin
                                 ? pairFault.entity2
                                 : MX_ENTITY_null;
  if (faultFin1 == MX_ENTITY_null || faultFin2 == MX_ENTITY_null) return false;
  MX_FIN_t prev1 = MX_ENTITY_null, next1 = MX_ENTITY_null;
  MX_FIN_t prev2 = MX_ENTITY_null, next2 = MX_ENTITY_null;
  if (ToMXApi::Fin::AskPreviousInLoop(faultFin1, prev1) != MX_ERROR_none ||
      ToMXApi::Fin::AskNextInLoop(faultFin1, next1) != MX_ERROR_none ||
      ToMXApi::Fin::AskPreviousInLoop(faultFin2, prev2) != MX_ERROR_none ||
      ToMXApi::Fin::AskNextInLoop(faultFin2, next2) != MX_ERROR_none)
    return false;
  const auto follows = [](MX_FIN_t before, MX_FIN_t after) {
    MX_FIN_t next = MX_ENTITY_null;
    return ToMXApi::Fin::AskNextInLoop(before, next) == MX_ERROR_none && next == after;
  };

  if (prev1 == next2 || prev2 == next1) {
    // One fin between them: the pair is that fin and the one at whose junction the point lies.
    const bool firstBothWays = prev1 == next2 && prev2 == next1;
    const MX_FIN_t firstA = prev1 == next2 ? faultFin2 : faultFin1;
    const MX_FIN_t firstM = prev1 == next2 ? next2 : next1;
    const MX_FIN_t firstB = prev1 == next2 ? faultFin1 : faultFin2;
    const MX_FIN_t otherMiddle = firstM == next2 ? next1 : next2;
    double pa = 0.0, pb = 0.0;
    MX_VERTEX_t start = MX_ENTITY_null, end = MX_ENTITY_null;
    if (ToMXApi::Fin::AskVerticesInDirection(firstM, start, end) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdgePrecision(firstA, pa) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdgePrecision(firstB, pb) != MX_ERROR_none) {
      // The outer fins are still handed back, though the answer is false.
      fin1 = firstA;
      fin2 = firstB;
      return false;
    }
    MX_FIN_t a = firstA, m = firstM, b = firstB;
    bool bothWays = firstBothWays;
    while (true) {
      // A point at the start of the middle fin, where `a` ends, pairs the middle fin with `b`. A
      // point at its end, where `b` starts, pairs `a` with the middle fin.
      if (IsWithin(start, point, pb)) {
        fin1 = m;
        fin2 = b;
        adjacent = true;
        return true;
      }
      if (IsWithin(end, point, pa)) {
        fin1 = a;
        fin2 = m;
        adjacent = true;
        return true;
      }
      if (!bothWays) break;
      // The second round goes the other way about the loop, so the outer fins change places to
      // keep `a` before the middle and `b` after it.
      m = otherMiddle;
      std::swap(a, b);
      bothWays = false;
      if (ToMXApi::Fin::AskVerticesInDirection(m, start, end) != MX_ERROR_none) return false;
    }

    // No junction lies at the point. From 32.1.1 the fault's own fins are then taken if their
    // edges are close, with the point unchanged.
    if (From(Release(32, 1, 1))) {
      bool close = false;
      if (AreFinEdgesClose(faultFin1, faultFin2, close, 0.0) && close) {
        fin1 = faultFin1;
        fin2 = faultFin2;
        if (next1 == faultFin2) {
          adjacent = true;
        } else if (next2 == faultFin1) {
          std::swap(fin1, fin2);
          adjacent = true;
        }
        return true;
      }
    }
    // The first search may have left these three set for the other way round, so the second starts
    // afresh.
    a = firstA;
    m = firstM;
    b = firstB;
    bothWays = firstBothWays;
    while (true) {
      if (ToMXApi::Fin::AskVerticesInDirection(m, start, end) != MX_ERROR_none) return false;
      // This search no longer asks about the fault point but whether a vertex of the middle fin
      // lies on the edge of the outer fin it does not join. On a hit the point moves to that
      // vertex, and a failure to read its position makes the answer false with the fins already
      // set.
      if (IsNearFinEdge(b, start)) {
        fin1 = m;
        fin2 = b;
        adjacent = true;
        return ToMXApi::Vertex::AskPosition(start, point) == MX_ERROR_none;
      }
      if (IsNearFinEdge(a, end)) {
        fin1 = a;
        fin2 = m;
        adjacent = true;
        return ToMXApi::Vertex::AskPosition(end, point) == MX_ERROR_none;
      }
      if (!bothWays) break;
      m = otherMiddle;
      std::swap(a, b);
      bothWays = false;
    }
    // The outer fins can themselves be neighbours in a loop of three. With fins f, g, x and faults
    // on f and g, the middle is x, `a` is g and `b` is f, so the pair becomes f, g and is
    // adjacent.
    if (follows(b, a)) {
      fin1 = b;
      fin2 = a;
      adjacent = true;
    } else {
      fin1 = a;
      fin2 = b;
    }
    return true;
  }

  // Before 31.0.0 the neighbours are not tried: the fault's fins are the answer, in loop order if
  // one follows the other.
  if (!From(Release(31, 0, 0))) {
    adjacent = next1 == faultFin2 || next2 == faultFin1;
    fin1 = next2 == faultFin1 ? faultFin2 : faultFin1;
    fin2 = next2 == faultFin1 ? faultFin1 : faultFin2;
    return true;
  }

  // Each side starts with the fault's own fin and gains the neighbours that pass near the point,
  // so at most nine pairs are tried and the fault's own pair comes first.
  std::vector<MX_FIN_t> side1{faultFin1}, side2{faultFin2};
  if (NearPoint(prev1, point)) side1.push_back(prev1);
  if (NearPoint(prev2, point)) side2.push_back(prev2);
  if (NearPoint(next1, point)) side1.push_back(next1);
  if (NearPoint(next2, point)) side2.push_back(next2);
  fin1 = faultFin1;
  fin2 = faultFin2;
  bool inRange = false, good = false;
  for (const MX_FIN_t a : side1) {
    for (const MX_FIN_t b : side2) {
      // When the fault's fins are neighbours, the same fin can stand on both sides, and a fin is
      // not paired with itself.
      if (a == b || !EdgesInRange(a, b)) continue;
      bool close = false;
      MX_FIN_t nearer = MX_ENTITY_null;
      // A close pair for which no nearer fin is reported ends the search, even if a pair merely in
      // range was noted before.
      if (AreFinEdgesClose(a, b, close, kLinearResolution, &nearer) && close &&
          nearer == MX_ENTITY_null) {
        fin1 = a;
        fin2 = b;
        good = true;
        break;
      }
      // Only the first pair in range is kept as second choice. If there is none, the fault's own
      // fins stand.
      if (!inRange) {
        fin1 = a;
        fin2 = b;
        inRange = true;
      }
    }
    if (good) break;
  }
  if (follows(fin2, fin1)) {
    std::swap(fin1, fin2);
    adjacent = true;
  } else {
    adjacent = follows(fin1, fin2);
  }
  return true;
}

// Finds for each fin the vertex that belongs to the fault point. A vertex may stay null with a
// true answer, so callers must test both; false means that a query failed.
bool KW_RepairBody::FindFaultVertices(MX_FIN_t fin1, MX_FIN_t fin2, bool adjacent,
                                      MX_VECTOR_t& point, MX_VERTEX_t& vertex1,
                                      MX_VERTEX_t& vertex2) {
  vertex1 = vertex2 = MX_ENTITY_null;
  std::array<MX_VERTEX_t, 2> ends1{}, ends2{};
  double precision1 = 0.0, precision2 = 0.0;
  if (ToMXApi::Fin::AskVerticesInDirectionPair(fin1, ends1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdgePrecision(fin1, precision1) != MX_ERROR_none ||
      ToMXApi::Fin::AskVerticesInDirectionPair(fin2, ends2) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdgePrecision(fin2, precision2) != MX_ERROR_none)
    return false;
  const auto atPoint = [&](const std::array<MX_VERTEX_t, 2>& ends, double precision) {
    // The second vertex of the fin is asked first, so it wins when both lie within the edge's
    // precision of the point.
    if (IsWithin(ends[1], point, precision)) return ends[1];
    if (IsWithin(ends[0], point, precision)) return ends[0];
    return MX_VERTEX_t{MX_ENTITY_null};
  };
  vertex1 = atPoint(ends1, precision1);
  vertex2 = atPoint(ends2, precision2);
  bool result = true;
  // A fin without a vertex at the point takes the one at the other fin's vertex, or else at the
  // other fin's edge, where the point then moves.
  const auto settle = [&](const std::array<MX_VERTEX_t, 2>& ends, MX_VERTEX_t& vertex,
                          MX_VERTEX_t other, MX_FIN_t otherFin) {
    if (vertex != MX_ENTITY_null) return;
    if (other != MX_ENTITY_null) {
      if (AreNear(ends[1], other)) {
        vertex = ends[1];
      } else if (AreNear(ends[0], other)) {
        vertex = ends[0];
      }
      // The other fin has a vertex at the point but none of this fin's ends is near it, so this
      // one stays null and its edge is not tried.
      return;
    }
    // Neighbouring fins share a vertex that lies on both edges, so the edge test would succeed
    // there wherever the fault point is.
    if (adjacent) return;
    if (IsNearFinEdge(otherFin, ends[1])) {
      vertex = ends[1];
    } else if (IsNearFinEdge(otherFin, ends[0])) {
      vertex = ends[0];
    } else {
      return;
    }
    // The vertex is kept even when its position cannot be read, but the method then answers false.
    if (ToMXApi::Vertex::AskPosition(vertex, point) != MX_ERROR_none) result = false;
  };
  // The order matters: the second call sees the vertex the first has just settled, so a vertex
  // found for `fin1` on the edge of `fin2` is then compared with the ends of `fin2`.
  settle(ends1, vertex1, vertex2, fin2);
  settle(ends2, vertex2, vertex1, fin1);
  return result;
}

// Proposes deleting an isolated loop whose vertex lies at the fault point. True means only that
// the question could be answered: with the vertex elsewhere the code stays kNone. Without an
// isolated loop, or after a failed query, the answer is false.
bool KW_RepairBody::CheckIsolatedLoopVertex(MX_ENTITY_t entity1, MX_ENTITY_t entity2,
                                            const MX_VECTOR_t& point, FinRepairAction& action) {
  action.code = FinRepairAction::kNone;
  MX_LOOP_t isolatedLoop = MX_ENTITY_null;
  bool anyLoop = false;
  for (const MX_ENTITY_t entity : {entity1, entity2}) {
    if (ToMXApi::Common::AskEntityClass(entity) != MX_CLASS_loop) continue;
    anyLoop = true;
    bool isolated = false;
    if (ToMXApi::Loop::IsIsolated(entity, isolated) != MX_ERROR_none) return false;
    // The first isolated loop is the one used, but the second entity is still examined, and a
    // failed query on it ends the method.
    if (isolated && isolatedLoop == MX_ENTITY_null) isolatedLoop = entity;
  }
  if (!anyLoop || isolatedLoop == MX_ENTITY_null) return false;
  std::vector<int> vertices;
  if (ToMXApi::Loop::AskVerticesVector(isolatedLoop, vertices) != MX_ERROR_none || vertices.empty())
    return false;
  bool near = false;
  if (ToMXApi::Vertex::IsPositionWithinPrecision(vertices.front(), point, near,
                                                 kIsolatedVertexMargin) != MX_ERROR_none)
    return false;
  if (near) {
    action.code = FinRepairAction::kDeleteIsolatedLoop;
    // The loop is filled in only together with this code, so it must not be read while the code is
    // kNone.
    action.loop = isolatedLoop;
  }
  return true;
}

}  // namespace mendrix
