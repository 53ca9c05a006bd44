// Making, linking, joining and reversing. Killing is in kill.cpp.
#include "topology/edit.h"

#include "model/events.h"
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/distinct.h"

namespace standin {
namespace {

// Enters a face, edge, vertex or region in its list of the body.
template <class List, class T>
Tag Enter(Body body, Tag member) {
  List::Append(body, member);
  Write<T>(member).body = body;
  return member;
}

template <class List, class T>
void Transfer(Body body, Tag member) {
  // Removal comes first, because the record's `body` still names the old list and Enter()
  // overwrites it.
  List::Remove(Read<T>(member).body, member);
  Enter<List, T>(body, member);
}

// Writes only what differs, so that the undo log holds only what changed.
void Follow(Fin fin, Fin next) {
  if (fin.Next() != next) Write<FinRecord>(fin).inLoop.next = next;
  if (next.Previous() != fin) Write<FinRecord>(next).inLoop.previous = fin;
}

void InsertFin(Fin previous, Fin fin) {
  Write<FinRecord>(fin).loop = previous.Loop();
  // The new fin must be tied to the old successor first: after the next line previous.Next() is
  // the new fin itself. In a loop of one fin the successor is `previous`, and the two end up
  // following each other.
  Follow(fin, previous.Next());
  Follow(previous, fin);
}

void EnterFin(Fin fin, Edge edge, bool positive) {
  FinRecord& record = Write<FinRecord>(fin);
  record.edge = edge;
  record.positive = positive;
  EdgeRecord& edgeRecord = Write<EdgeRecord>(edge);
  edgeRecord.fins.push_back(fin);
  // An edge with fins is no longer a wire edge, so it gives up the shell it held as one.
  edgeRecord.shell = 0;
}

void JoinEnds(Edge survivor, Edge absorbed, bool sameDirection) {
  if (survivor.IsRing() || absorbed.IsRing()) {
    Require(survivor.IsClosed() && absorbed.IsClosed(), MX_ERROR_unsuitable_entity, absorbed);
    // A surviving ring takes over the absorbed edge's vertices, which are null if that is a ring
    // too. If only the absorbed edge is a ring, there is nothing to join.
    if (survivor.IsRing()) SetVertices(survivor, absorbed.Start(), absorbed.End());
    return;
  }
  for (const bool atEnd : {false, true}) {
    // With opposite directions the survivor's start meets the absorbed edge's end, as false ==
    // false gives true. The vertices are read afresh on each pass, since the first join may have
    // killed one that the second would otherwise use.
    JoinVertices(survivor.VertexAt(atEnd), absorbed.VertexAt(atEnd == sameDirection));
  }
}

}  // namespace

Body MakeBody(MX_BODY_type_t type) {
  const Body body(Create<BodyRecord>());
  SetType(body, type);
  MakeRegion(body, false);
  return body;
}

Region MakeRegion(Body body, bool solid) {
  const Region region(Enter<RegionsOfBody, RegionRecord>(body, Create<RegionRecord>()));
  SetSolid(region, solid);
  return region;
}

Shell MakeShell(Region region) {
  const Shell shell(Create<ShellRecord>());
  // The new shell has no region yet, so MoveShell() skips the removal and just enters it.
  // MakeLoop() uses MoveLoop() in the same way.
  MoveShell(shell, region);
  return shell;
}

Face MakeFace(Body body, Shell back, Shell front) {
  const Face face(Enter<FacesOfBody, FaceRecord>(body, Create<FaceRecord>()));
  SetShell({face, false}, back);
  SetShell({face, true}, front);
  return face;
}

Face MakeFaceBeside(Face original) {
  const Face face = MakeFace(original.Body(), original.BackShell(), original.FrontShell());
  OnSplit(original, face);
  return face;
}

Loop MakeLoop(Face face) {
  const Loop loop(Create<LoopRecord>());
  MoveLoop(loop, face);
  return loop;
}

Loop MakeIsolatedLoop(Face face, Vertex vertex) {
  const Loop loop = MakeLoop(face);
  SetIsolatedVertex(loop, vertex);
  return loop;
}

Vertex MakeVertex(Body body) {
  return Vertex(Enter<VerticesOfBody, VertexRecord>(body, Create<VertexRecord>()));
}

Edge MakeEdge(Body body, Vertex start, Vertex end) {
  const Edge edge(Enter<EdgesOfBody, EdgeRecord>(body, Create<EdgeRecord>()));
  SetVertices(edge, start, end);
  return edge;
}

Fin MakeFin(Edge edge, bool positive) {
  const Fin fin(Create<FinRecord>());
  EnterFin(fin, edge, positive);
  return fin;
}

void SetFins(Loop loop, std::span<const Fin> fins) {
  // A loop has either fins or an isolated vertex, so the vertex must let go of the loop before the
  // fins come in.
  if (!fins.empty()) SetIsolatedVertex(loop, {});
  Write<LoopRecord>(loop).firstFin = fins.empty() ? Fin() : fins.front();
  for (std::size_t i = 0; i < fins.size(); ++i) {
    if (fins[i].Loop() != loop) Write<FinRecord>(fins[i]).loop = loop;
    // The remainder closes the ring: of three fins, the last has index 2 and is followed by (2 +
    // 1) % 3 = 0. A single fin follows itself.
    Follow(fins[i], fins[(i + 1) % fins.size()]);
  }
}

void InsertFinAfter(Fin place, Fin fin) { InsertFin(place, fin); }
// The loop's first fin is left as it was, so a fin put before the first one comes last in a walk
// from there.
void InsertFinBefore(Fin place, Fin fin) { InsertFin(place.Previous(), fin); }

void UnlinkFin(Fin fin) {
  const Loop loop = fin.Loop();
  if (!loop) return;
  const Fin next = fin.Next();
  // A fin that follows itself is the last one, and the loop is left with no first fin.
  if (loop.FirstFin() == fin) Write<LoopRecord>(loop).firstFin = next == fin ? Fin() : next;
  Follow(fin.Previous(), next);
  // The links are cleared last, because closing the gap above still reads the fin's neighbours
  // from them.
  FinRecord& record = Write<FinRecord>(fin);
  record.loop = 0;
  record.inLoop = {};
}

void SetIsolatedVertex(Loop loop, Vertex vertex) {
  const Vertex old = loop.IsolatedVertex();
  if (old == vertex) return;
  if (old) std::erase(Write<VertexRecord>(old).isolatedLoops, loop);
  Write<LoopRecord>(loop).isolatedVertex = vertex;
  if (!vertex) return;
  VertexRecord& record = Write<VertexRecord>(vertex);
  record.isolatedLoops.push_back(loop);
  // A vertex that a loop uses is no longer an acorn, so it drops its own shell.
  record.shell = 0;
}

void SetVertices(Edge edge, Vertex start, Vertex end) {
  // The old vertices are taken before the record changes, to compare with the new ones. When an
  // edge from A to B becomes one from B to C, A loses the edge, C gains it and B is not written at
  // all.
  const std::vector<Vertex> old = edge.Vertices();
  EdgeRecord& record = Write<EdgeRecord>(edge);
  record.start = start;
  record.end = end;
  for (Vertex vertex : old) {
    if (vertex != start && vertex != end) std::erase(Write<VertexRecord>(vertex).edges, edge);
  }
  for (Vertex vertex : edge.Vertices()) {
    if (std::find(old.begin(), old.end(), vertex) != old.end()) continue;
    VertexRecord& vertexRecord = Write<VertexRecord>(vertex);
    vertexRecord.edges.push_back(edge);
    vertexRecord.shell = 0;
  }
}

void SetVertex(EdgeEnd end, Vertex vertex) {
  const Edge edge = end.edge;
  SetVertices(edge, end.atEnd ? edge.Start() : vertex, end.atEnd ? vertex : edge.End());
}

void MoveFin(Fin fin, Edge edge, bool positive) {
  // The fin goes to the end of the new edge's list, even if that is the same edge, so moving can
  // change its place among the fins.
  std::erase(Write<EdgeRecord>(fin.Edge()).fins, fin);
  EnterFin(fin, edge, positive);
}

void MoveLoop(Loop loop, Face face) {
  if (loop.Face()) LoopsOfFace::Remove(loop.Face(), loop);
  LoopsOfFace::Append(face, loop);
  Write<LoopRecord>(loop).face = face;
}

void MoveShell(Shell shell, Region region) {
  if (shell.Region()) ShellsOfRegion::Remove(shell.Region(), shell);
  ShellsOfRegion::Append(region, shell);
  Write<ShellRecord>(shell).region = region;
}

void SetShell(FaceSide side, Shell shell) {
  FaceRecord& record = Write<FaceRecord>(side.face);
  (side.front ? record.frontShell : record.backShell) = shell;
}

void SetShell(Edge wireEdge, Shell shell) { Write<EdgeRecord>(wireEdge).shell = shell; }
void SetShell(Vertex acorn, Shell shell) { Write<VertexRecord>(acorn).shell = shell; }
void SetSolid(Region region, bool solid) { Write<RegionRecord>(region).solid = solid; }

void SetType(Body body, MX_BODY_type_t type) {
  if (body.Type() != type) Write<BodyRecord>(body).type = type;
}

void MoveToBody(Body target, std::span<const Face> faces, std::span<const Edge> edges,
                std::span<const Vertex> vertices) {
  // Faces share edges and edges share vertices, so both are gathered as sets, and an edge that is
  // also passed in by the caller is moved once. Vertices go last, as the edges still add theirs
  // while they move.
  Distinct<Edge> movingEdges;
  Distinct<Vertex> movingVertices;
  for (Face face : faces) {
    movingEdges.AddAll(face.Edges());
    movingVertices.AddAll(face.Vertices());
    Transfer<FacesOfBody, FaceRecord>(target, face);
    for (const bool front : {false, true}) SetShell({face, front}, {});
  }
  movingEdges.AddAll(edges);
  for (Edge edge : movingEdges.Items()) {
    movingVertices.AddAll(edge.Vertices());
    Transfer<EdgesOfBody, EdgeRecord>(target, edge);
    SetShell(edge, {});
  }
  movingVertices.AddAll(vertices);
  for (Vertex vertex : movingVertices.Items()) {
    Transfer<VerticesOfBody, VertexRecord>(target, vertex);
    SetShell(vertex, {});
  }
}

void AbsorbBody(Body survivor, Body absorbed, Region region) {
  Require(survivor != absorbed, MX_ERROR_unsuitable_entities, absorbed);
  if (!region) region = survivor.Outside();
  const Region outside = absorbed.Outside();
  for (Shell shell : outside.Shells()) MoveShell(shell, region);
  for (Region inner : absorbed.Regions()) {
    // The absorbed outside region stays behind, emptied of its shells, and ends with its body.
    if (inner != outside) Transfer<RegionsOfBody, RegionRecord>(survivor, inner);
  }
  // Only the body is rewritten here. Faces, edges and vertices keep their shells, which have come
  // along with their regions.
  for (Face face : absorbed.Faces()) Transfer<FacesOfBody, FaceRecord>(survivor, face);
  for (Edge edge : absorbed.Edges()) Transfer<EdgesOfBody, EdgeRecord>(survivor, edge);
  for (Vertex vertex : absorbed.Vertices())
    Transfer<VerticesOfBody, VertexRecord>(survivor, vertex);
  for (Tag frame : FramesOfBody::Tags(absorbed))
    Transfer<FramesOfBody, FrameRecord>(survivor, frame);
  for (Tag geometry : ConstructionOf(absorbed)) {
    RemoveFromConstruction(geometry);
    AddConstruction(survivor, geometry);
  }
  // Merges are announced while both sides still exist. KillBody() ends everything left in the
  // body, so it must follow all the transfers.
  OnMerge(region, outside);
  OnMerge(survivor, absorbed);
  KillBody(absorbed);
}

void JoinVertices(Vertex survivor, Vertex absorbed) {
  if (survivor == absorbed) return;
  const auto renamed = [&](Vertex vertex) { return vertex == absorbed ? survivor : vertex; };
  // Both ends are renamed in one call, so an edge that is closed at `absorbed` stays closed, and
  // one between the two vertices becomes closed at `survivor`.
  for (Edge edge : absorbed.Edges()) SetVertices(edge, renamed(edge.Start()), renamed(edge.End()));
  for (Loop loop : absorbed.IsolatedLoops()) SetIsolatedVertex(loop, survivor);
  OnMerge(survivor, absorbed);
  // KillVertex() wants a vertex without edges and takes the loops isolated at it along, so both
  // kinds of user must have moved by now.
  KillVertex(absorbed);
}

void JoinEdges(Edge survivor, Edge absorbed, bool sameDirection) {
  if (survivor == absorbed) return;
  JoinEnds(survivor, absorbed, sameDirection);
  const bool curveServesAllFins = survivor.Data().own.curve && !survivor.IsTolerant();
  for (Fin fin : absorbed.Fins()) {
    // An exact survivor's own curve gives its fins their shape, so theirs are deleted, except
    // those of class pline. Without such a curve the fins keep what they have.
    if (curveServesAllFins && !Is(fin.OwnCurve().tag, MX_CLASS_pline)) {
      Detach(fin, Leftover::kDelete);
    }
    // The sign is taken relative to the survivor: if the edges run opposite ways, a negative fin
    // becomes positive, since false == false.
    MoveFin(fin, survivor, fin.IsPositive() == sameDirection);
  }
  if (survivor.IsTolerant()) {
    StorePrecision(survivor, std::max(survivor.Precision(), absorbed.Precision()));
  }
  OnMerge(survivor, absorbed);
  // KillEdge() takes the fins of the edge with it, so they must all have been moved first.
  KillEdge(absorbed);
}

void ReverseEdge(Edge edge) {
  EdgeRecord& record = Write<EdgeRecord>(edge);
  std::swap(record.start, record.end);
  for (CurveLink* link : {&record.own, &record.nominal}) {
    if (link->curve) link->sense = !link->sense;
  }
  // Edge and sign turn together, so each fin runs the same way as before, and its own curve and
  // place in the loop need no change.
  for (Fin fin : edge.Fins()) Write<FinRecord>(fin).positive = !fin.IsPositive();
}

void ReverseLoop(Loop loop) {
  for (Fin fin : loop.Fins()) {
    FinRecord& record = Write<FinRecord>(fin);
    // Here the fins themselves turn round while their edges stay, so the order, the sign and the
    // sense of a fin's own curve must change together.
    std::swap(record.inLoop.previous, record.inLoop.next);
    record.positive = !record.positive;
    if (record.own.curve) record.own.sense = !record.own.sense;
  }
}

void ReverseFace(Face face, FaceReversal reversal) {
  FaceRecord& record = Write<FaceRecord>(face);
  if (record.surface) record.sense = !record.sense;
  // Turning the normal makes the old front the back. Swapping the shells as well leaves each shell
  // on the side of space where it was.
  if (reversal == FaceReversal::kInPlace) std::swap(record.backShell, record.frontShell);
  for (Loop loop : face.Loops()) ReverseLoop(loop);
}

}  // namespace standin
