// Repairs of a sheet face in place at a fault point near its vertices: loops joined by a new edge,
// edges given a vertex at the point, dangling vertices removed, one vertex moved onto the point.
#include <algorithm>
#include <array>
#include <cmath>

#include "api/scoped_mark.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/point_queries.h"
#include "core/util/topology/closest_params.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/geometry.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/range.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/topol/edits.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/edits.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {

namespace {

// Handed to RepairEdgeTolerance by JoinLoopsAtVertices, for the vertex that is left once the
// joining edge has been merged away.
constexpr double kJoinRepairTolerance = 1e-4;

// How an edge's ends lie against the point: one near, none near, or both.
enum class EndState { kOneNear = 1, kNoneNear = 2, kBothNear = 3 };

// The distance stays 0 when the vertex has no point or the point cannot be read. The nearness
// tests in JoinEdgesAtPoint then take the vertex as near if its precision is above 0.
double DistanceToVertexPoint(MX_VERTEX_t vertex, const MX_VECTOR_t& point) {
  MX_POINT_t vertexPoint = MX_ENTITY_null;
  double distance = 0.0;
  if (ToMXApi::Vertex::AskPoint(vertex, vertexPoint) == MX_ERROR_none &&
      vertexPoint != MX_ENTITY_null) {
    ProjectPointOnGeom(point, vertexPoint, distance);
  }
  return distance;
}

double PrecisionOf(MX_VERTEX_t vertex) {
  double precision = 0.0;
  ToMXApi::Vertex::AskPrecision(vertex, precision);
  return precision;
}

bool HasEdge(const std::vector<int>& edges, MX_EDGE_t edge) {
  return std::ranges::find(edges, edge) != edges.end();
}

}  // namespace

// Works through the repairs in turn and stops at the first that reports success: dangling
// vertices, fin features, touching loops, and last a join of the two edges nearest the point. True
// is also the answer when those two edges or their fins cannot be had, so true alone does not
// prove a change. False means that the final join was reached and gave a nonzero code.
bool SheetFaceCleaner::RepairNearestEdges(const FaultRecord& fault,
                                          const std::vector<int>& nearVertices, double) {
  bool deleted = false;
  for (const MX_VERTEX_t vertex : nearVertices) {
    int edges = 0;
    // A vertex with a single oriented edge is the free end of an edge that leads nowhere. A ring
    // with one vertex counts its edge twice here and is left alone.
    if (ToMXApi::Vertex::CountOrientedEdges(vertex, edges) == MX_ERROR_none && edges == 1 &&
        ToMXApi::Vertex::EulerDelete(vertex) == MX_ERROR_none) {
      deleted = true;
    }
  }
  // One deletion ends the call, so the nearest edges are not looked up on a face that has just
  // changed. The loop above still goes through all the near vertices first.
  if (deleted) return true;
  std::array<MX_EDGE_t, 2> nearest{};
  if (!FindTwoNearestEdges(fault.point, nearest)) return true;
  for (const MX_EDGE_t edge : nearest) {
    std::vector<int> fins;
    if (ToMXApi::Edge::AskFinsVector(edge, fins) != MX_ERROR_none || fins.empty()) return true;
    // RemoveFinFeatures may split the face and replace the result bodies, so the second edge is
    // not tried once the first has led to a change.
    if (RemoveFinFeatures(fins.front())) return true;
  }
  if (JoinTouchingLoops()) return true;
  return JoinEdgesAtPoint(nearest[0], nearest[1], fault.point) == 0;
}

// The number of edges near the point picks the case: four edges are taken as two vertices with two
// edges each, three as a vertex beside a passing edge, two as edges that pass each other. With any
// other count nothing is changed and the answer is true.
bool SheetFaceCleaner::JoinNearEdgesOfLoops(const FaultRecord& fault, double tolerance) {
  const MX_VECTOR_t& point = fault.point;
  std::vector<int> vertices;
  std::vector<int> edges;
  if (!FindVerticesNearPoint(point, tolerance, vertices) ||
      !FindEdgesNearPoint(point, tolerance, edges)) {
    return false;
  }
  if (edges.size() == 4) {
    std::array<MX_FIN_t, 4> firsts{};
    std::array<MX_FIN_t, 4> nexts{};
    for (std::size_t i = 0; i < 4; ++i) {
      if (ToMXApi::Edge::AskFirstFin(edges[i], firsts[i]) != MX_ERROR_none ||
          ToMXApi::Fin::AskNextInLoop(firsts[i], nexts[i]) != MX_ERROR_none) {
        return true;
      }
    }
    MX_EDGE_t partner = MX_ENTITY_null;
    // Looks for an edge on the far side of the gap from edges[0]: its first fin must follow one of
    // the other three, but not edges[0] itself. With fins f0 to f3 where f1 follows f0 and f3
    // follows f2, j = 1 is turned down as the neighbour of edges[0], j = 2 follows none of the
    // four, and j = 3 makes edges[3] the partner. If several qualify, the last one wins.
    for (std::size_t j = 1; j < 4; ++j) {
      const bool followsOwn = firsts[j] == nexts[0];
      bool followsOther = false;
      for (std::size_t i = 1; i < 4; ++i) followsOther = followsOther || firsts[j] == nexts[i];
      if (!followsOwn && followsOther) partner = edges[j];
    }
    if (partner == MX_ENTITY_null) return false;
    return JoinEdgesAtPoint(edges[0], partner, point) == 0;
  }
  if (edges.size() == 3) {
    std::vector<int> vertexEdges;
    if (vertices.empty() ||
        ToMXApi::Vertex::AskOrientedEdgesVector(vertices.front(), vertexEdges) != MX_ERROR_none) {
      return true;
    }
    MX_EDGE_t a = MX_ENTITY_null;
    MX_EDGE_t b = MX_ENTITY_null;
    MX_EDGE_t c = MX_ENTITY_null;
    // Sorts the three edges by the first near vertex: a and b meet at it, and c passes by without
    // touching it. If the edges do not fall into two and one, one of the three stays null and the
    // join is given up below.
    for (const MX_EDGE_t edge : edges) {
      if (HasEdge(vertexEdges, edge)) {
        if (a == MX_ENTITY_null) {
          a = edge;
        } else {
          b = edge;
        }
      } else {
        c = edge;
      }
    }
    if (a == MX_ENTITY_null || b == MX_ENTITY_null || c == MX_ENTITY_null) return false;
    std::array<MX_LOOP_t, 3> loops{};
    const std::array<MX_EDGE_t, 3> ordered{c, a, b};
    for (std::size_t i = 0; i < 3; ++i) {
      MX_FIN_t fin = MX_ENTITY_null;
      if (ToMXApi::Edge::AskFirstFin(ordered[i], fin) != MX_ERROR_none ||
          ToMXApi::Fin::AskLoop(fin, loops[i]) != MX_ERROR_none) {
        if (i == 2) return true;
      }
    }
    MX_VERTEX_t imprinted = MX_ENTITY_null;
    MX_EDGE_t split = MX_ENTITY_null;
    // The edge c has no vertex at the point yet. Splitting it there first gives it an end that
    // JoinEdgesAtPoint can find near the point.
    if (ToMXApi::Edge::ImprintPoint(c, point, imprinted, split) != MX_ERROR_none) return true;
    // With all three edges in one loop there are no two loops to join, so the vertex just made on
    // c is all that is done.
    if (loops[0] == loops[1] && loops[1] == loops[2]) return true;
    return JoinEdgesAtPoint(c, a, point) == 0;
  }
  if (edges.size() == 2) {
    // Neither edge needs to have an end at the point, so both get a vertex there before the join
    // looks for near ends.
    for (const MX_EDGE_t edge : edges) {
      MX_VERTEX_t imprinted = MX_ENTITY_null;
      MX_EDGE_t split = MX_ENTITY_null;
      if (ToMXApi::Edge::ImprintPoint(edge, point, imprinted, split) != MX_ERROR_none) {
        return true;
      }
    }
    return JoinEdgesAtPoint(edges[0], edges[1], point) == 0;
  }
  return true;
}

// Acts only on a working face with exactly two loops that touch at exactly one pair of vertices.
// True means that the join was tried and gave 0.
bool SheetFaceCleaner::JoinTouchingLoops() {
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(WorkingTag(), loops) != MX_ERROR_none || loops.size() != 2) {
    return false;
  }
  std::vector<int> first;
  std::vector<int> second;
  if (ToMXApi::Loop::AskVerticesVector(loops[0], first) != MX_ERROR_none ||
      ToMXApi::Loop::AskVerticesVector(loops[1], second) != MX_ERROR_none) {
    return false;
  }
  int touching = 0;
  bool precisionsKnown = true;
  MX_VERTEX_t v = MX_ENTITY_null;
  MX_VERTEX_t w = MX_ENTITY_null;
  for (const MX_VERTEX_t a : first) {
    for (const MX_VERTEX_t b : second) {
      MX_VECTOR_t pa{};
      MX_VECTOR_t pb{};
      if (ToMXApi::Vertex::AskPosition(a, pa) != MX_ERROR_none ||
          ToMXApi::Vertex::AskPosition(b, pb) != MX_ERROR_none) {
        continue;
      }
      double ra = 0.0;
      double rb = 0.0;
      if (ToMXApi::Vertex::AskPrecision(a, ra) != MX_ERROR_none ||
          ToMXApi::Vertex::AskPrecision(b, rb) != MX_ERROR_none) {
        precisionsKnown = false;
      }
      // Two vertices touch when their distance exceeds the sum of their precisions by less than
      // 1e-8. With precisions of 1e-5 each, a distance of 2.0005e-5 touches, since the excess is
      // 5e-9, while 2.002e-5 does not, since the excess is 2e-8.
      if (!precisionsKnown || !(Distance(pa, pb) - (ra + rb) < 1e-8)) continue;
      // A second touching pair leaves no single place for the join, so the search ends before
      // anything has been edited.
      if (++touching == 2) return false;
      v = a;
      w = b;
    }
  }
  return touching == 1 && JoinLoopsAtVertices(v, w) == 0;
}

// Bridges two loops with a new edge between the vertices, then shrinks that edge to nothing so
// that the loops meet in one vertex. Each vertex must have exactly two oriented edges, and each of
// those edges fewer than two fins. Where this does not hold, 0 comes back with nothing changed, so
// callers cannot tell that case from a finished join.
int SheetFaceCleaner::JoinLoopsAtVertices(MX_VERTEX_t first, MX_VERTEX_t second) {
  std::array<MX_FIN_t, 2> fins{};
  const std::array<MX_VERTEX_t, 2> vertices{first, second};
  for (std::size_t k = 0; k < 2; ++k) {
    std::vector<int> edges;
    if (ToMXApi::Vertex::AskOrientedEdgesVector(vertices[k], edges) != MX_ERROR_none ||
        edges.size() != 2) {
      return 0;
    }
    std::array<MX_FIN_t, 2> firsts{};
    for (std::size_t i = 0; i < 2; ++i) {
      int count = 0;
      if (ToMXApi::Edge::CountFins(edges[i], count) != MX_ERROR_none || count >= 2) return 0;
      ToMXApi::Edge::AskFirstFin(edges[i], firsts[i]);
    }
    std::array<MX_VERTEX_t, 2> ends{};
    // Of the two fins at a vertex on a boundary, one arrives and the other leaves. The join needs
    // the arriving one; if the first fin does not end here, the second is taken without a further
    // test. On a ring both entries are the same edge, so the choice makes no difference.
    const bool firstEndsHere = GetFinVertices(firsts[0], ends) && ends[1] == vertices[k];
    fins[k] = firstEndsHere ? firsts[0] : firsts[1];
  }
  MX_LOOP_t firstLoop = MX_ENTITY_null;
  MX_LOOP_t secondLoop = MX_ENTITY_null;
  ToMXApi::Fin::AskLoop(fins[0], firstLoop);
  const int result = ToMXApi::Fin::AskLoop(fins[1], secondLoop);
  MX_EDGE_t newEdge = MX_ENTITY_null;
  // A join that failed made no edge to merge or repair.
  if (const int code =
          ToMXApi::Loop::EulerDeleteMakeEdge(firstLoop, fins[0], secondLoop, fins[1], newEdge)) {
    return code;
  }
  ToMXApi::Edge::VertexPair ends{};
  ToMXApi::Edge::AskVertices(newEdge, ends);
  // The new edge served only as a bridge. Merging ends[0] away removes the edge and leaves ends[1]
  // as the common vertex, which is why the repair on the next line is given ends[1].
  ToMXApi::Edge::MergeVertices(newEdge, ends[0]);
  RepairEdgeTolerance(ends[1], kJoinRepairTolerance, false, true, false);
  return result;
}

// Joins the loops of two boundary edges where both pass the point. Each edge supplies one vertex,
// either its end near the point or a new one made on its curve, and JoinLoopsAtVertices does the
// rest. The tests up to the curve lookup only read, so their codes mean an unchanged body; a later
// code can come after the first edge has already been split.
int SheetFaceCleaner::JoinEdgesAtPoint(MX_EDGE_t first, MX_EDGE_t second,
                                       const MX_VECTOR_t& point) {
  const std::array<MX_EDGE_t, 2> edges{first, second};
  double distance = 0.0;
  ToMXApi::Edge::FindEdgeDeviation(first, second, distance, false, 1.0);
  std::array<double, 2> precisions{};
  ToMXApi::Edge::AskPrecision(first, precisions[0]);
  ToMXApi::Edge::AskPrecision(second, precisions[1]);
  // Edges that lie within three times their summed precisions of each other are not joined. With
  // precisions of 1e-5 each the limit is 6e-5: a deviation of 5e-5 returns here, one of 1e-4 goes
  // on.
  if (3 * (precisions[0] + precisions[1]) > distance) return kJoinAlreadyClose;
  std::array<MX_LOOP_t, 2> loops{};
  for (std::size_t i = 0; i < 2; ++i) {
    std::vector<int> fins;
    // One fin means that the edge lies on the boundary of the sheet and belongs to a single loop,
    // which the comparison below relies on.
    if (ToMXApi::Edge::AskFinsVector(edges[i], fins) != MX_ERROR_none || fins.size() != 1) {
      return kJoinFinCount;
    }
    ToMXApi::Fin::AskLoop(fins.front(), loops[i]);
  }
  // The join turns two loops into one, so both edges must come from different loops.
  if (loops[0] == loops[1]) return kJoinSameLoop;

  std::array<EndState, 2> states{};
  std::array<MX_VERTEX_t, 2> joined{};
  for (std::size_t i = 0; i < 2; ++i) {
    ToMXApi::Edge::VertexPair ends{};
    ToMXApi::Edge::AskVertices(edges[i], ends);
    const auto [a, b] = ends;
    // A ring without vertices has no end to test. It counts as not near and is given a vertex
    // further down.
    if (a == MX_ENTITY_null || b == MX_ENTITY_null) {
      states[i] = EndState::kNoneNear;
      continue;
    }
    // Near means closer than three times the vertex's own precision: a vertex of precision 1e-5
    // must lie less than 3e-5 from the point.
    const bool aNear = 3 * PrecisionOf(a) > DistanceToVertexPoint(a, point);
    // A closed edge has the same vertex at both ends. Without this case a near vertex would be
    // counted twice and the edge refused as having both ends near.
    if (a == b) {
      states[i] = aNear ? EndState::kOneNear : EndState::kNoneNear;
      joined[i] = a;
      continue;
    }
    const bool bNear = 3 * PrecisionOf(b) > DistanceToVertexPoint(b, point);
    states[i] = aNear && bNear   ? EndState::kBothNear
                : aNear || bNear ? EndState::kOneNear
                                 : EndState::kNoneNear;
    // If neither end is near, this holds b only for the moment: the imprint below overwrites it or
    // the method returns.
    joined[i] = aNear ? a : b;
  }
  // With both ends near the point, nothing here decides which of them the join should use, so
  // neither edge is touched.
  if (states[0] == EndState::kBothNear || states[1] == EndState::kBothNear) {
    return kJoinBothEndsNear;
  }
  std::array<MX_CURVE_t, 2> curves{};
  for (std::size_t i = 0; i < 2; ++i) {
    if (!GetEdgeCurve(edges[i], curves[i]) || curves[i] == MX_ENTITY_null) return kJoinNoCurve;
  }
  for (std::size_t i = 0; i < 2; ++i) {
    if (states[i] != EndState::kNoneNear) continue;
    double param = 0.0;
    double gap = 0.0;
    MX_VECTOR_t closest{};
    ClosestPointOnCurveOrGeom(point, curves[i], param, gap, closest);
    // The curve must pass within the summed precisions of both edges. With 1e-5 and 2e-5, a gap of
    // 2.5e-5 is accepted and one of 4e-5 is refused.
    if (gap > precisions[0] + precisions[1]) return kJoinPointOffCurve;
    MX_POINT_t imprinted = MX_ENTITY_null;
    if (ToMXApi::Common::CreatePoint(closest, imprinted) != MX_ERROR_none) {
      return kJoinImprintFailed;
    }
    MX_VERTEX_t vertex = MX_ENTITY_null;
    MX_EDGE_t split = MX_ENTITY_null;
    if (ToMXApi::Edge::ImprintPointRaw(edges[i], imprinted, vertex, split) != MX_ERROR_none ||
        vertex == MX_ENTITY_null) {
      // The point was made here and no vertex has taken it over, so it would be left behind in the
      // session if it were not deleted.
      ToMXApi::Common::DeleteEntity(imprinted);
      return kJoinImprintFailed;
    }
    joined[i] = vertex;
  }
  return JoinLoopsAtVertices(joined[0], joined[1]);
}

// Works in two stages: the curves and intervals of both edges are gathered while nothing changes,
// then the geometry is taken off and put back around the new vertex position. A failure in the
// second stage rolls the body back, so false leaves it as it was.
bool SheetFaceCleaner::MoveVertexToPoint(MX_EDGE_t first, MX_EDGE_t second, MX_VERTEX_t vertex,
                                         const MX_VECTOR_t& point) {
  // One curve that has to be put back. An ordinary edge carries its curve itself, while the curves
  // of a tolerant edge sit on its fins, so one edge can give up to two slots or none.
  struct Slot {
    MX_TOPOL_t owner = MX_ENTITY_null;  // the edge, or the fin
    bool isEdge = false;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
  };
  std::vector<Slot> slots;
  for (const MX_EDGE_t edge : {first, second}) {
    bool tolerant = false;
    if (ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none) return false;
    if (!tolerant) {
      Slot slot{edge, true};
      if (ToMXApi::Edge::AskOrientedCurve(edge, slot.curve) != MX_ERROR_none ||
          ToMXApi::Edge::FindInterval(edge, slot.interval) != MX_ERROR_none) {
        return false;
      }
      slots.push_back(slot);
      continue;
    }
    std::vector<int> fins;
    if (ToMXApi::Edge::AskFinsVector(edge, fins) != MX_ERROR_none) return false;
    for (std::size_t i = 0; i < fins.size() && i < 2; ++i) {
      Slot slot{fins[i], false};
      if (ToMXApi::Fin::AskCurve(fins[i], slot.curve) != MX_ERROR_none ||
          ToMXApi::Fin::FindInterval(fins[i], slot.interval) != MX_ERROR_none) {
        return false;
      }
      // A fin of a tolerant edge may have no curve of its own; there is then nothing to detach or
      // put back for it.
      if (slot.curve != MX_ENTITY_null) slots.push_back(slot);
    }
  }

  // The mark is set after the last plain query, so it covers each edit below and the early returns
  // above need no rollback.
  ScopedMark mark;
  bool failed = false;
  std::vector<MX_VECTOR_t> ends;
  for (const Slot& slot : slots) {
    if (slot.curve == MX_ENTITY_null) continue;
    std::vector<MX_VECTOR_t> closest;
    std::vector<double> distances;
    std::vector<double> params;
    if (ToMXApi::Geom::RangeLocalVector(slot.curve, point, closest, distances, params) !=
            MX_ERROR_none ||
        params.empty()) {
      failed = true;
      break;
    }
    const double low = slot.interval.low;
    const double high = slot.interval.high;
    const double t = params.front();
    const double length = high - low;
    std::vector<double> solutions;
    for (std::size_t i = 0; i < params.size(); i += 2) solutions.push_back(params[i]);
    MX_INTERVAL_t cut = slot.interval;
    double end = 0.0;
    // Decides which end of the curve gives way, from where the point falls. On an interval of 0 to
    // 10, t = 3 leaves 7 above it, so the low end goes and the cut is 3 to 10; t = 8 leaves 2, so
    // the cut is 0 to 8. Only t between 4 and 6 reaches the other branch.
    if (high - t <= 0.4 * length || high - t >= 0.6 * length) {
      if (high - t > t - low) {
        // Of several solutions the one farthest from the end that goes is used, and the clamp
        // keeps the cut inside the old interval. The end recorded for the precision check is the
        // old one, not the new start of the cut.
        cut = {std::max(low, *std::ranges::max_element(solutions)), high};
        end = low;
      } else {
        cut = {low, std::min(high, *std::ranges::min_element(solutions))};
        end = high;
      }
    } else {
      // Inside the middle fifth no end is cut away: the curve keeps its interval, and its end
      // nearer to the point is the one that moves.
      MX_VECTOR_t atLow{};
      MX_VECTOR_t atHigh{};
      ToMXApi::Curve::Eval(slot.curve, low, atLow);
      ToMXApi::Curve::Eval(slot.curve, high, atHigh);
      end = DistanceSquared(atLow, point) <= DistanceSquared(atHigh, point) ? low : high;
    }
    int code = ToMXApi::Topol::DetachGeom(slot.owner, false);
    if (code == MX_ERROR_none) {
      // Only a fin is handed the cut interval. An edge gets its curve back without one.
      code = slot.isEdge ? ToMXApi::Edge::ReverseAndReattach(slot.owner, slot.curve, true)
                         : ToMXApi::Fin::AttachCurves(slot.owner, slot.curve, cut, false);
    }
    MX_VECTOR_t position{};
    if (code == MX_ERROR_none) code = ToMXApi::Curve::Eval(slot.curve, end, position);
    if (code != MX_ERROR_none) {
      failed = true;
      break;
    }
    ends.push_back(position);
  }
  if (!failed) {
    MX_BODY_t body = MX_ENTITY_null;
    MX_POINT_t newPoint = MX_ENTITY_null;
    double precision = 0.0;
    // The first failure stops the chain, so the order matters: the vertex gives up its old point
    // before the new one is made and put in its place.
    failed = ToMXApi::Face::AskBody(WorkingTag(), body) != MX_ERROR_none ||
             ToMXApi::Body::ShareGeom(body) != MX_ERROR_none ||
             ToMXApi::Topol::DetachGeom(vertex, true) != MX_ERROR_none ||
             ToMXApi::Common::CreatePointAt(point, newPoint) != MX_ERROR_none ||
             ToMXApi::Vertex::ReplacePoint(vertex, newPoint) != MX_ERROR_none ||
             ToMXApi::Vertex::AskPrecision(vertex, precision) != MX_ERROR_none;
    if (!failed) {
      double largest = 0.0;
      for (const MX_VECTOR_t& end : ends) {
        const double squared = DistanceSquared(point, end);
        // Squared distances are compared to the end, and one root is taken below for the largest
        // of them.
        if (squared - largest > 1e-16) largest = squared;
      }
      // The vertex must still cover the old curve ends after the move. With the farthest end 1e-4
      // away and a precision of 1e-5, 1e-8 exceeds 1e-10 and the precision becomes 1.1e-4, a tenth
      // more than needed. OptimiseVertex is tried only when that value is refused, and the move
      // fails only when both do.
      if (largest - precision * precision > 1e-16 &&
          ToMXApi::Vertex::SetPrecision(vertex, 1.1 * std::sqrt(largest)) != MX_ERROR_none &&
          OptimiseVertex(vertex, 0.1) != MX_ERROR_none) {
        failed = true;
      }
    }
  }
  if (failed) mark.RollBack();
  return !failed;
}

}  // namespace mendrix
