/*
 * Gives an edge or a fin a chain of curves by walking along it from a start vertex. Each step
 * finds the piece that begins at the current vertex, cuts the edge at that piece's far end and
 * attaches the piece to the part just passed; the new vertex is where the next step begins. A
 * piece matched by its end is set to 0 in the list, so later steps pass over it. Edges go through
 * WalkEdge with options, while fins have a loop of their own because a cut also changes which fin
 * the walk stands on.
 */
#include "core/healutil/imprints/curve_pieces.h"

#include <array>
#include <optional>
#include <utility>

#include <vormel/errors.h>

#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "core/util/topology/edge_matching.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/vertices.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

struct PieceEnds {
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
};

std::optional<PieceEnds> EndsOf(MX_CURVE_t piece) {
  MX_INTERVAL_t interval{};
  PieceEnds ends;
  if (Curve::AskInterval(piece, interval) != MX_ERROR_none ||
      Curve::Eval(piece, interval.low, ends.start) != MX_ERROR_none ||
      Curve::Eval(piece, interval.high, ends.end) != MX_ERROR_none)
    return std::nullopt;
  return ends;
}

std::optional<double> DistanceToCurve(MX_CURVE_t curve, const MX_VECTOR_t& point) {
  double distance = 0.0;
  if (Geom::RangeArrayVector(1, &curve, point, distance) != MX_ERROR_none) return std::nullopt;
  return distance;
}

// Takes the list over, leaving the caller's empty.
std::vector<int> TakePieces(std::vector<int>& pieces) {
  std::vector<int> taken = std::move(pieces);
  // A moved-from vector is only promised to be valid, not empty, so it is emptied explicitly.
  pieces = {};
  return taken;
}

// Cuts the edge at the position with a new point. False, with both outputs 0, when no cut was
// made; no point is then left behind.
bool CutAt(MX_EDGE_t edge, const MX_VECTOR_t& position, double tolerance, MX_VERTEX_t& newVertex,
           MX_EDGE_t& newEdge, bool& pointFailed) {
  newVertex = 0;
  newEdge = 0;
  MX_POINT_t point = 0;
  pointFailed = Common::CreatePointRaw(position, point) != MX_ERROR_none;
  if (pointFailed) return false;
  const bool cut =
      ImprintPointOnEdge(edge, point, {.atClosest = true}, tolerance, newVertex, newEdge);
  MX_POINT_t used = 0;
  // The cut may end up on a vertex that has another point. Ours then belongs to nothing and would
  // stay behind in the model, just as after a failed cut.
  if (!cut || (Vertex::AskPoint(newVertex, used) == MX_ERROR_none && used != point))
    Common::DeleteEntity(point);
  if (!cut) newVertex = newEdge = 0;
  return cut;
}

// One step of a walk along the pieces: the piece that starts at the vertex, and the cut of the
// edge at that piece's far end. False when the vertex has no position or no piece starts there.
struct WalkStep {
  // Having no cut is not an error: the vertex stays 0, so the walk still attaches this piece and
  // then ends. A point that could not be created is told apart, because the piece must then not be
  // attached.
  int piece = 0;
  MX_VERTEX_t nextVertex = 0;
  MX_EDGE_t nextEdge = 0;
  bool cut = false;
  bool pointFailed = false;
};

bool StepAlongPieces(MX_VERTEX_t vertex, MX_EDGE_t edge, std::vector<int>& pieces, double tolerance,
                     bool sense, WalkStep& step) {
  MX_VECTOR_t position{};
  MX_VECTOR_t farEnd{};
  // The sense chooses which end of a piece to match, because the pieces run in the order of the
  // curve. For pieces from 0 to 1 and from 1 to 2 on an edge that runs against its curve, the walk
  // starts at 2, finds the second piece by its end, cuts at 1 and then finds the first.
  if (Vertex::AskPosition(vertex, position) != MX_ERROR_none ||
      !FindCurvePieceAtPoint(pieces, position, tolerance, sense, step.piece, farEnd, true))
    return false;
  step.cut = CutAt(edge, farEnd, tolerance, step.nextVertex, step.nextEdge, step.pointFailed);
  return true;
}

// How the pieces go on to the parts of an edge.
struct EdgeAttach {
  bool reverseAgainstCurve;  // an edge running against its curve gets reversed copies
  bool countReversed;        // and those count
  bool useNominal;           // the walk begins at the nominal curve, which is attached
};

int AttachToEdge(const EdgeAttach& how, MX_EDGE_t edge, MX_CURVE_t curve, double tolerance) {
  return how.useNominal ? SetEdgePrecisionUnchecked(edge, curve, tolerance)
                        : ReplaceEdgeCurveUnchecked(edge, curve, tolerance, /*deleteOld=*/true);
}

// The vertex at which the walk starts; for a ring, a vertex imprinted at the far end of the piece
// that starts where the edge's curve does.
MX_VERTEX_t WalkStart(const EdgeAttach& how, MX_EDGE_t edge, std::vector<int>& pieces,
                      double tolerance, bool sense) {
  Edge::VertexPair vertices{};
  if (Edge::AskVertices(edge, vertices) != MX_ERROR_none) return 0;
  if (vertices[0] != 0) return vertices[0];
  MX_CURVE_t curve = 0;
  bool unused = true;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t start{};
  const int asked = how.useNominal ? Edge::AskCurveNominalOrCurve(edge, curve, unused)
                                   : Edge::AskOrientedCurve(edge, curve);
  if (asked != 0 || curve == 0 || Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      Curve::Eval(curve, interval.low, start) != MX_ERROR_none)
    return 0;
  int piece = 0;
  MX_VECTOR_t farEnd{};
  MX_VERTEX_t vertex = 0;
  MX_EDGE_t beyond = 0;
  // The piece is not cleared, since it only places the vertex and has yet to be attached. On a
  // ring with pieces A, B and C the vertex lies at the end of A, so the walk attaches B, C and
  // finally A.
  if (!FindCurvePieceAtPoint(pieces, start, tolerance, sense, piece, farEnd, false) ||
      Edge::ImprintPoint(edge, farEnd, vertex, beyond) != MX_ERROR_none)
    return 0;
  return vertex;
}

int WalkEdge(const EdgeAttach& how, MX_EDGE_t edge, std::vector<int> pieces, double tolerance) {
  if (pieces.empty()) return 0;
  // A single piece covers the whole edge, so there is nothing to cut and no start vertex to find.
  if (pieces.size() == 1)
    return AttachToEdge(how, edge, pieces.front(), tolerance) == MX_ERROR_none ? 1 : 0;
  bool sense = true;
  if (how.useNominal) {
    MX_CURVE_t nominal = 0;
    if (Edge::AskCurveNominalOrCurve(edge, nominal, sense) != MX_ERROR_none) return 0;
  } else {
    sense = MXCall::EdgeAskOrientedCurve(edge);
  }
  MX_VERTEX_t vertex = WalkStart(how, edge, pieces, tolerance, sense);
  int count = 0;
  while (vertex != 0) {
    WalkStep step;
    // Stopping here keeps the parts already done, and the count tells the caller how far the walk
    // came.
    if (!StepAlongPieces(vertex, edge, pieces, tolerance, sense, step) || step.pointFailed) break;
    MX_CURVE_t curve = step.piece;
    const bool reversed = how.reverseAgainstCurve && !sense;
    // The copy is made before the attach because an edge that runs against its curve takes the
    // piece turned round, while the caller's piece stays untouched.
    if (reversed && Curve::MakeReversed(step.piece, curve) != MX_ERROR_none) break;
    if (AttachToEdge(how, edge, curve, tolerance) != MX_ERROR_none) {
      // The reversed copy is ours; the piece itself stays with the caller.
      if (reversed) Geom::DeleteSingle(curve);
      break;
    }
    // Reversed copies do not count for ReplaceEdgeCurveByPieces, so a result of 0 does not prove
    // that the edge is unchanged.
    if (!reversed || how.countReversed) ++count;
    // Vertex and edge move together: the new edge is the part beyond the cut, which the next step
    // cuts in turn. A vertex of 0 ends the loop.
    vertex = step.nextVertex;
    edge = step.nextEdge;
  }
  return count;
}

// The fin and its edge that the walk has reached.
struct FinPlace {
  MX_FIN_t fin = 0;
  MX_EDGE_t edge = 0;
};

bool AttachPieceToFin(MX_FIN_t fin, MX_CURVE_t piece) {
  MX_INTERVAL_t interval{};
  // The interval comes from the first call, so the piece is attached only when that call succeeds.
  return VertexDistanceToEdgeCurve(fin, piece, interval) &&
         ReplaceFinCurve(fin, piece, interval) == MX_ERROR_none;
}

// For a fin without vertices: a vertex imprinted at the far end of the piece that starts where the
// fin's curve does.
MX_VERTEX_t FinWalkStart(FinPlace& place, std::vector<int>& pieces, double tolerance, bool sense) {
  std::array<MX_VERTEX_t, 2> vertices{};
  if (Fin::AskVerticesInDirectionPair(place.fin, vertices) != MX_ERROR_none) return 0;
  // The vertices come in the fin's direction, so the first is where the walk has to begin.
  if (vertices[0] != 0) return vertices[0];
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
  MX_VECTOR_t start{};
  int piece = 0;
  MX_VECTOR_t farEnd{};
  MX_VERTEX_t vertex = 0;
  MX_EDGE_t beyond = 0;
  if (Fin::AskCurve(place.fin, curve) != MX_ERROR_none || curve == 0 ||
      Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      Curve::Eval(curve, interval.low, start) != MX_ERROR_none ||
      !FindCurvePieceAtPoint(pieces, start, tolerance, sense, piece, farEnd, false) ||
      Edge::ImprintPoint(place.edge, farEnd, vertex, beyond) != MX_ERROR_none)
    return 0;
  return vertex;
}

}  // namespace

bool FindCurvePieceAtPoint(std::vector<int>& pieces, const MX_VECTOR_t& point, double tolerance,
                           bool atStart, int& piece, MX_VECTOR_t& farEnd, bool clearUsed) {
  piece = 0;
  // Distances are compared as squares throughout, so the tolerance is squared once here. A
  // tolerance of 0.01 gives a reach of 1e-4.
  const double reach = tolerance * tolerance;
  std::optional<std::size_t> best;
  double bestDistance = kHugeValue;
  MX_VECTOR_t bestFar{};
  bool anyPiece = false;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i] == 0) continue;
    anyPiece = true;
    const std::optional<PieceEnds> ends = EndsOf(pieces[i]);
    if (!ends) continue;
    const MX_VECTOR_t& chosen = atStart ? ends->start : ends->end;
    const MX_VECTOR_t& other = atStart ? ends->end : ends->start;
    const double d1 = DistanceSquared(point, chosen);
    // The first piece in the list that fits wins, even if a later one is nearer. The other end
    // must be strictly farther away, so a closed piece, whose ends coincide, never matches here
    // and is left to the fallback below.
    if (d1 - reach < kLinearResolutionSquared && DistanceSquared(point, other) > d1) {
      piece = pieces[i];
      farEnd = other;
      if (clearUsed) pieces[i] = 0;
      return true;
    }
    // Remembers the piece whose chosen end is nearest, for use when no end is within reach. On a
    // tie the earlier piece stays.
    if (d1 < bestDistance) {
      best = i;
      bestDistance = d1;
      bestFar = other;
    }
  }
  if (!anyPiece || !best) return false;

  const std::optional<double> onBest = DistanceToCurve(pieces[*best], point);
  if (onBest) {
    const double d2 = *onBest * *onBest;
    // Accepts a point that lies along the piece, not at its end. With tolerance 0.01, an end 0.3
    // away and the curve 0.002 away, 4e-6 is below both 0.09 and 1e-4. A distance of exactly zero
    // admits a closed piece that starts at the point, and a lone piece is taken however far off it
    // is. The list is not changed here, even with clearUsed.
    if ((bestDistance > d2 && reach > d2) || bestDistance == 0.0 || pieces.size() == 1) {
      piece = pieces[*best];
      farEnd = bestFar;
      return true;
    }
  }
  if (pieces.size() < 2) return false;
  // A point just short of the nearest piece may still lie on the one before it. The index wraps
  // round as on a ring, so for the first of four pieces the one before is number 3.
  const std::size_t before = *best == 0 ? pieces.size() - 1 : *best - 1;
  const MX_CURVE_t neighbour = pieces[before];
  // An entry of 0 has been used already and must not be chosen again.
  if (neighbour == 0) return false;
  const std::optional<PieceEnds> ends = EndsOf(neighbour);
  if (!ends) return false;
  // Written before the last test, so the far end may have changed even when the answer is false.
  // Callers may read it only after true.
  farEnd = atStart ? ends->end : ends->start;
  const std::optional<double> onNeighbour = DistanceToCurve(neighbour, point);
  if (!onNeighbour || reach <= *onNeighbour * *onNeighbour) return false;
  piece = neighbour;
  return true;
}

int ReplaceEdgeCurveByPieces(MX_EDGE_t edge, std::vector<int>& pieces, double tolerance) {
  // The options make this walk follow the oriented curve and put reversed copies on an edge that
  // runs against it.
  return WalkEdge({.reverseAgainstCurve = true, .countReversed = false, .useNominal = false}, edge,
                  TakePieces(pieces), tolerance);
}

int ImprintPointsOnEdges(MX_EDGE_t edge, std::vector<int>& pieces, double tolerance) {
  // The walk follows the nominal curve, and pieces are attached as they are, whichever way the
  // edge runs.
  return WalkEdge({.reverseAgainstCurve = false, .countReversed = true, .useNominal = true}, edge,
                  TakePieces(pieces), tolerance);
}

int ReplaceFinCurveByPieces(MX_FIN_t fin, std::vector<int>& pieces, double tolerance) {
  std::vector<int> work = TakePieces(pieces);
  if (work.empty()) return 0;
  if (work.size() == 1) {
    MX_INTERVAL_t interval{};
    VertexDistanceToEdgeCurve(fin, work.front(), interval);
    return ReplaceFinCurve(fin, work.front(), interval) == MX_ERROR_none ? 1 : 0;
  }
  const bool sense = MXCall::FinAskOrientedCurve(fin);
  FinPlace place{.fin = fin};
  MX_LOOP_t loop = 0;
  if (Fin::AskEdge(fin, place.edge) != MX_ERROR_none || Fin::AskLoop(fin, loop) != MX_ERROR_none)
    return 0;
  MX_VERTEX_t vertex = FinWalkStart(place, work, tolerance, sense);
  int count = 0;
  while (vertex != 0) {
    WalkStep step;
    if (!StepAlongPieces(vertex, place.edge, work, tolerance, sense, step)) break;
    // A failed point leaves the piece unattached, and as the next vertex is then 0, the loop ends
    // after this round.
    bool placed = !step.pointFailed;
    if (step.cut) {
      MX_LOGICAL_t positive = true;
      if (Fin::IsPositive(place.fin, positive) != MX_ERROR_none) {
        placed = false;
      } else if (!positive) {
        // On a fin that runs against its edge, the cut leaves the walk's fin on the part beyond
        // it. The part just passed is the previous one in the loop, so the walk steps back to
        // attach the piece there. If that step fails, the piece is not attached.
        placed = Fin::AskPreviousInLoop(place.fin, place.fin) == MX_ERROR_none &&
                 Fin::AskEdge(place.fin, place.edge) == MX_ERROR_none;
      }
    }
    // Only a piece that was attached counts.
    if (placed && AttachPieceToFin(place.fin, step.piece)) ++count;
    vertex = step.nextVertex;
    // Moving on from the part just handled reaches the one beyond the cut for either direction of
    // the fin. The edge is asked again because it changes with the fin, and the next cut must fall
    // on it. Unlike the edge walk, this one goes on after a piece that could not be attached.
    if (Fin::AskNextInLoop(place.fin, place.fin) != MX_ERROR_none ||
        Fin::AskEdge(place.fin, place.edge) != MX_ERROR_none)
      break;
  }
  return count;
}

}  // namespace mendrix
