// The Euler operations on edges and vertices, and those that close and open narrow places.
#include "geometry/closest_point.h"
#include "model/events.h"
#include "topology/attach.h"
#include "topology/edit.h"
#include "topology/euler.h"
#include "topology/regions.h"

namespace standin {
namespace {

// The fin that shares a corner with `fin` at the given end of its edge.
Fin NeighbourAt(Fin fin, bool atEdgeEnd) {
  return fin.IsPositive() == atEdgeEnd ? fin.Next() : fin.Previous();
}

// The interval continued from its start or end, as far as the curve leads towards `target`.
Interval Continued(const CurveUse& use, bool atEnd, Vec3 target) {
  const ParamRange& param = use.curve->Param();
  const Interval old = use.interval;
  const bool upwards = atEnd == use.sense;
  const Interval reach =
      param.periodic ? Interval{old.high - param.Period(), old.low + param.Period()} : param.range;
  const Interval beyond = upwards ? Interval{old.high, reach.high} : Interval{reach.low, old.low};
  if (beyond.IsEmpty()) return old;
  const CurvePoint nearest = ClosestPoint(*use.curve, target, beyond);
  Interval continued = old;
  if (std::isfinite(nearest.distance)) continued.Add(nearest.t);
  return continued;
}

// Stretches all the curves at one end of an edge towards the vertex that is about to be that end.
void ContinueCurves(EdgeEnd end, Vertex farVertex) {
  const std::optional<Vec3> target = farVertex.FindPosition();
  if (!target) return;
  const Edge edge = end.edge;
  if (const CurveUse own = edge.OwnCurve()) {
    Write<EdgeRecord>(edge).own.interval = Continued(own, end.atEnd, *target);
  }
  if (const CurveUse nominal = edge.NominalCurve()) {
    Write<EdgeRecord>(edge).nominal.interval = Continued(nominal, end.atEnd, *target);
  }
  for (Fin fin : edge.Fins()) {
    const CurveUse use = fin.OwnCurve();
    if (!use) continue;
    SetCurve(fin, use.tag, use.sense, Continued(use, fin.IsPositive() == end.atEnd, *target));
  }
}

void MakeRing(Edge edge) {
  for (Fin fin : edge.Fins()) RequireFit(fin.Next() == fin, edge);
  // The vertex will no longer be there to say how far the curves go.
  EdgeRecord& record = Write<EdgeRecord>(edge);
  record.own.interval = edge.OwnCurve().interval;
  record.nominal.interval = edge.NominalCurve().interval;
  const Vertex vertex = edge.Start();
  SetVertices(edge, {}, {});
  KillVertex(vertex);
}

// Removes an open edge, all of whose loops close up at `survivor`.
void RemoveEdgeInto(Edge edge, Vertex survivor) {
  const Shell wireShell(edge.Data().shell);
  std::vector<Loop> loops;
  for (Fin fin : edge.Fins()) loops.push_back(fin.Loop());
  KillEdge(edge);
  for (Loop loop : loops) {
    if (!loop.FirstFin()) SetIsolatedVertex(loop, survivor);
  }
  if (survivor.IsAcorn()) SetShell(survivor, wireShell);
}

// The fin of `kept` that is next to a fin of `absorbed` in a loop, and that fin.
std::pair<Fin, Fin> FindZipCorner(Edge kept, Edge absorbed) {
  for (const bool positive : {true, false}) {
    for (Fin fin : kept.Fins()) {
      if (fin.IsPositive() != positive) continue;
      if (fin.Next().Edge() == absorbed) return {fin, fin.Next()};
      if (fin.Previous().Edge() == absorbed) return {fin, fin.Previous()};
    }
  }
  Refuse(MX_ERROR_unsuitable_entity, absorbed);
}

// Going round a vertex from the fin `first`, which leaves it: the ends of the edges that are
// crossed, and the leaving fin of `last` at which the way ends.
Fin SweepRoundVertex(Fin first, Edge last, std::vector<EdgeEnd>& crossed) {
  Fin leaving = first;
  while (leaving.Edge() != last) {
    const Fin arriving = leaving.Mate();
    RequireFit(arriving && arriving.IsPositive() != leaving.IsPositive(), leaving.Edge());
    crossed.push_back({leaving.Edge(), arriving.IsPositive()});
    leaving = arriving.Next();
    RequireFit(leaving != first, last);
  }
  return leaving;
}

}  // namespace

VertexAndEdge SplitEdge(Edge edge, bool newAtEnd) {
  const Vertex vertex = MakeVertex(edge.Body());
  if (edge.IsRing()) {
    SetVertices(edge, vertex, vertex);
    return {vertex, {}};
  }
  const Edge piece = newAtEnd ? MakeEdge(edge.Body(), vertex, edge.End())
                              : MakeEdge(edge.Body(), edge.Start(), vertex);
  SetVertex({edge, newAtEnd}, vertex);
  SetShell(piece, Shell(edge.Data().shell));
  OnSplit(edge, piece);
  for (Fin fin : edge.Fins()) {
    const Fin finOfPiece = MakeFin(piece, fin.IsPositive());
    if (fin.IsPositive() == newAtEnd) {
      InsertFinAfter(fin, finOfPiece);
    } else {
      InsertFinBefore(fin, finOfPiece);
    }
    OnSplit(fin, finOfPiece);
  }
  return {vertex, piece};
}

void MergeEdges(Vertex vertex, Edge edge) {
  const std::vector<Edge> edges = vertex.Edges();
  RequireFit(vertex == edge.Start() || vertex == edge.End(), edge);
  RequireFit(vertex.IsolatedLoops().empty(), vertex);
  RequireFit(edges.size() == (edge.IsClosed() ? 1 : 2), vertex);
  if (edge.IsClosed()) return MakeRing(edge);

  const Edge other = edges[0] == edge ? edges[1] : edges[0];
  RequireFit(!other.IsClosed() && other.FinCount() == edge.FinCount(), vertex);
  const EdgeEnd end{edge, edge.End() == vertex};
  for (Fin fin : edge.Fins()) {
    const Fin neighbour = NeighbourAt(fin, end.atEnd);
    RequireFit(neighbour.Edge() == other, vertex);
    OnMerge(fin, neighbour);
  }
  const Vertex farVertex = other.OtherVertex(vertex);
  ContinueCurves(end, farVertex);
  SetVertex(end, farVertex);
  OnMerge(edge, other);
  KillEdge(other);
  KillVertex(vertex);
}

void CollapseEdge(Edge edge, Vertex absorbed) {
  RequireFit(!edge.IsClosed() && (absorbed == edge.Start() || absorbed == edge.End()), edge);
  const Vertex survivor = edge.OtherVertex(absorbed);
  RemoveEdgeInto(edge, survivor);
  JoinVertices(survivor, absorbed);
  if (survivor.IsAcorn()) SettleType(survivor.Body());
}

VertexAndEdge MakeSpur(LoopCorner corner) {
  RequireFit(corner.Vertex() != 0, corner.loop);
  const Vertex tip = MakeVertex(corner.loop.Body());
  const Edge edge = MakeEdge(tip.Body(), corner.Vertex(), tip);
  const Fin fins[] = {MakeFin(edge, true), MakeFin(edge, false)};
  if (corner.arriving) {
    InsertFinAfter(corner.arriving, fins[0]);
    InsertFinAfter(fins[0], fins[1]);
  } else {
    SetFins(corner.loop, fins);
  }
  return {tip, edge};
}

void KillSpur(Vertex tip) {
  const std::vector<Edge> edges = tip.Edges();
  RequireFit(edges.size() == 1 && !edges[0].IsClosed() && tip.IsolatedLoops().empty(), tip);
  const Vertex root = edges[0].OtherVertex(tip);
  RemoveEdgeInto(edges[0], root);
  KillVertex(tip);
  if (root.IsAcorn()) SettleType(root.Body());
}

void CloseZip(Edge kept, Edge absorbed) {
  RequireFit(kept != absorbed && kept.FinCount() + absorbed.FinCount() > 2, absorbed);
  const auto [keptFin, absorbedFin] = FindZipCorner(kept, absorbed);
  const bool sameDirection = keptFin.IsPositive() != absorbedFin.IsPositive();
  if (keptFin.Next() == keptFin.Previous()) {
    // The two edges are all of the loop: nothing of it is left, and the face, a slit between them,
    // goes with it. Any other loop with fins would be left without an outside.
    const Face face = keptFin.Face();
    for (Loop loop : face.Loops()) {
      RequireFit(loop == keptFin.Loop() || loop.IsIsolated(), face);
    }
    KillFace(face);
  } else {
    KillFin(keptFin);
    KillFin(absorbedFin);
  }
  JoinEdges(kept, absorbed, sameDirection);
}

VertexAndEdge OpenZip(Edge edge, Fin fin) {
  const Vertex vertex = fin.End();
  RequireFit(!edge.IsClosed() && (vertex == edge.Start() || vertex == edge.End()), edge);
  std::vector<EdgeEnd> crossed;
  const Fin moving = SweepRoundVertex(fin.Next(), edge, crossed);
  const bool leavesPositively = moving.IsPositive();

  const Vertex twinVertex = MakeVertex(edge.Body());
  const Edge twin = MakeEdge(edge.Body(), edge.Start(), edge.End());
  SetVertex({twin, !leavesPositively}, twinVertex);
  for (EdgeEnd end : crossed) SetVertex(end, twinVertex);
  MoveFin(moving, twin, leavesPositively);
  InsertFinAfter(fin, MakeFin(twin, !leavesPositively));
  InsertFinAfter(fin, MakeFin(edge, leavesPositively));

  StorePrecision(twinVertex, vertex.Precision());
  StorePrecision(twin, edge.Precision());
  if (!edge.Data().own.sense) ReverseEdge(twin);  // so that a copy of the curve runs with it
  OnSplit(vertex, twinVertex);
  OnSplit(edge, twin);
  return {twinVertex, twin};
}

void Unslit(Face face, Edge kept) {
  std::vector<Fin> fins = face.Fins();
  RequireFit(fins.size() == 2 && fins[0].Edge() != fins[1].Edge(), face);
  if (fins[0].Edge() != kept) std::swap(fins[0], fins[1]);
  RequireFit(fins[0].Edge() == kept, kept);
  const Edge absorbed = fins[1].Edge();
  Require(!kept.IsLaminar() && !absorbed.IsLaminar(), MX_ERROR_unslit_laminar_edge, face);

  const bool sameDirection = fins[0].IsPositive() != fins[1].IsPositive();
  for (Loop loop : face.Loops()) {
    if (loop.IsIsolated()) KillVertexLoop(loop);
  }
  KillFace(face);
  JoinEdges(kept, absorbed, sameDirection);
}

}  // namespace standin
