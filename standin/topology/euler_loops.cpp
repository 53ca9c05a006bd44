// The Euler operations on loops and faces.
#include "model/events.h"
#include "topology/edit.h"
#include "topology/euler.h"

namespace standin {
namespace {

// A corner whose arriving fin lies in another loop is refused, and so is one without a vertex,
// because a new edge needs a vertex at each end.
void RequireVertexAt(LoopCorner corner) {
  RequireFit(!corner.arriving || corner.arriving.Loop() == corner.loop, corner.loop);
  RequireFit(corner.Vertex() != 0, corner.loop);
}

// The fins after `from` and before `to`; all others of the loop if the two are one.
std::vector<Fin> FinsBetween(Fin from, Fin to) {
  // In a loop a, b, c, d, going from a to c gives b, and from a to a gives b, c, d. Both fins must
  // lie in one loop, or the walk never meets `to`.
  std::vector<Fin> fins;
  for (Fin fin = from.Next(); fin != to; fin = fin.Next()) fins.push_back(fin);
  return fins;
}

// The fins from one corner on to another; the whole loop if the two are one.
std::vector<Fin> FinsFromTo(LoopCorner from, LoopCorner to) {
  // A corner lies just after its arriving fin, so `to.arriving` belongs to the stretch. Without an
  // arriving fin there are no fins to list.
  if (!from.arriving) return {};
  std::vector<Fin> fins = FinsBetween(from.arriving, to.arriving);
  fins.push_back(to.arriving);
  return fins;
}

void SetFinsOrVertex(Loop loop, const std::vector<Fin>& fins, Vertex vertex) {
  SetFins(loop, fins);
  if (fins.empty()) SetIsolatedVertex(loop, vertex);
}

// The mate of a fin, which must run the other way.
Fin OpposedMate(Fin fin) {
  const Fin mate = fin.Mate();
  RequireFit(mate && mate.IsPositive() != fin.IsPositive(), fin.Edge());
  return mate;
}

}  // namespace

FaceAndEdge SplitFace(LoopCorner from, LoopCorner to) {
  RequireFit(from.loop == to.loop, to.loop);
  RequireVertexAt(from);
  RequireVertexAt(to);
  const Loop loop = from.loop;
  std::vector<Fin> taken;
  // With one corner given twice, FinsFromTo would return the whole loop for both sides, so `taken`
  // stays empty and the new face is bounded by the closed edge alone.
  if (from.arriving != to.arriving) taken = FinsFromTo(from, to);
  std::vector<Fin> left = FinsFromTo(to, from);

  const Edge edge = MakeEdge(loop.Body(), from.Vertex(), to.Vertex());
  // For a loop a, b, c, d with corners after a and c, `left` is d, a and the positive fin, while
  // `taken` is b, c and the negative one. Each new fin leads back to where its list starts.
  left.push_back(MakeFin(edge, true));
  taken.push_back(MakeFin(edge, false));
  const Face face = MakeFaceBeside(loop.Face());
  const Loop newLoop = MakeLoop(face);
  SetFins(loop, left);
  SetFins(newLoop, taken);
  OnSplit(loop, newLoop);
  return {face, edge};
}

Edge JoinLoops(LoopCorner from, LoopCorner to) {
  RequireFit(from.loop != to.loop && from.loop.Face() == to.loop.Face(), to.loop);
  RequireVertexAt(from);
  RequireVertexAt(to);
  std::vector<Fin> fins = FinsFromTo(from, from);
  const std::vector<Fin> joining = FinsFromTo(to, to);

  const Edge edge = MakeEdge(from.loop.Body(), from.Vertex(), to.Vertex());
  // The edge is walked out to the second loop, round all of it and back. If that loop is an
  // isolated vertex, the two new fins simply follow each other as a spur.
  fins.push_back(MakeFin(edge, true));
  fins.insert(fins.end(), joining.begin(), joining.end());
  fins.push_back(MakeFin(edge, false));
  SetFins(from.loop, fins);
  OnMerge(from.loop, to.loop);
  KillEmptiedLoop(to.loop);
  return edge;
}

Loop SplitLoop(Edge edge, bool newAtEnd) {
  RequireFit(!edge.IsWire(), edge);
  Fin inward = edge.FirstFin();  // leads to the part that becomes the new loop
  Fin outward = OpposedMate(inward);
  if (inward.IsPositive() != newAtEnd) std::swap(inward, outward);
  const Loop loop = inward.Loop();
  RequireFit(outward.Loop() == loop, edge);
  // In a loop inward, a, b, outward, c, the new loop takes a, b and the old one keeps c. Lists and
  // vertices are read first, while the edge still links them.
  const std::vector<Fin> taken = FinsBetween(inward, outward);
  const std::vector<Fin> left = FinsBetween(outward, inward);
  const Vertex takenVertex = inward.End();
  const Vertex leftVertex = inward.Start();

  KillEdge(edge);
  const Loop newLoop = MakeLoop(loop.Face());
  SetFinsOrVertex(loop, left, leftVertex);
  SetFinsOrVertex(newLoop, taken, takenVertex);
  OnSplit(loop, newLoop);
  return newLoop;
}

void RemoveEdgeAndMerge(Fin fin) {
  const Fin mate = OpposedMate(fin);
  const Loop loop = fin.Loop();
  const Loop keptLoop = mate.Loop();
  RequireFit(loop != keptLoop, fin.Edge());
  const Face face = loop.Face();
  const Face keptFace = keptLoop.Face();
  const Vertex vertex = fin.Start();
  // The fins after the mate end where those after `fin` begin, so the two lists join into one
  // closed chain.
  std::vector<Fin> fins = FinsBetween(mate, mate);
  for (Fin joining : FinsBetween(fin, fin)) fins.push_back(joining);

  KillEdge(fin.Edge());
  // A null vertex means a ring, whose two loops vanish with it. Otherwise, if no fins are left,
  // the vertex stays behind as an isolated loop.
  if (vertex) {
    SetFinsOrVertex(keptLoop, fins, vertex);
    OnMerge(keptLoop, loop);
  } else {
    KillEmptiedLoop(keptLoop);
  }
  KillEmptiedLoop(loop);
  if (face == keptFace) return;
  // The face's remaining loops must move before the face is killed.
  for (Loop other : face.Loops()) MoveLoop(other, keptFace);
  OnMerge(keptFace, face);
  KillFace(face);
}

FaceAndEdge MakeRingFace(Face face) {
  const Edge ring = MakeEdge(face.Body(), {}, {});
  const Face inner = MakeFaceBeside(face);
  for (const Face side : {inner, face}) {
    const Fin fins[] = {MakeFin(ring, side == inner)};
    SetFins(MakeLoop(side), fins);
  }
  return {inner, ring};
}

Loop MakeVertexLoop(Face face) { return MakeIsolatedLoop(face, MakeVertex(face.Body())); }

void KillVertexLoop(Loop loop) {
  RequireFit(loop.IsIsolated(), loop);
  // The vertex is read before its loop goes, and dies only if no edge or other isolated loop uses
  // it.
  const Vertex vertex = loop.IsolatedVertex();
  KillLoop(loop);
  if (vertex.IsAcorn()) KillVertex(vertex);
}

}  // namespace standin
