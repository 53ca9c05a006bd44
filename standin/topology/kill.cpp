// The killing edits of topology/edit.h.
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/edit.h"

namespace standin {

void KillFin(Fin fin) {
  Detach(fin, Leftover::kDelete);
  UnlinkFin(fin);
  std::erase(Write<EdgeRecord>(fin.Edge()).fins, fin);
  Destroy(fin);
}

void KillEdge(Edge edge) {
  for (Fin fin : edge.Fins()) KillFin(fin);
  Detach(edge, Leftover::kDelete);
  DetachNominalCurve(edge, Leftover::kDelete);
  SetVertices(edge, {}, {});
  EdgesOfBody::Remove(edge.Body(), edge);
  Destroy(edge);
}

void KillVertex(Vertex vertex) {
  Require(vertex.Data().edges.empty(), MX_ERROR_unsuitable_entity, vertex);
  for (Loop loop : vertex.IsolatedLoops()) KillLoop(loop);
  Detach(vertex, Leftover::kDelete);
  VerticesOfBody::Remove(vertex.Body(), vertex);
  Destroy(vertex);
}

void KillLoop(Loop loop) {
  for (Fin fin : loop.Fins()) KillFin(fin);
  KillEmptiedLoop(loop);
}

void KillEmptiedLoop(Loop loop) {
  SetIsolatedVertex(loop, {});
  LoopsOfFace::Remove(loop.Face(), loop);
  Destroy(loop);
}

void KillFace(Face face) {
  for (Loop loop : face.Loops()) KillLoop(loop);
  Detach(face, Leftover::kDelete);
  FacesOfBody::Remove(face.Body(), face);
  Destroy(face);
}

void KillFaceAndBoundary(Face face) {
  const std::vector<Edge> edges = face.Edges();
  const std::vector<Vertex> vertices = face.Vertices();
  const Tag surface = face.SurfaceTag();
  KillFace(face);
  for (Edge edge : edges) {
    if (edge.IsWire()) KillEdge(edge);
  }
  for (Vertex vertex : vertices) {
    if (vertex.IsAcorn()) KillVertex(vertex);
  }
  DeleteIfUnused(surface);  // an edge's curve may have been built on it
}

void KillShell(Shell shell) {
  ShellsOfRegion::Remove(shell.Region(), shell);
  Destroy(shell);
}

void KillRegion(Region region) {
  for (Shell shell : region.Shells()) KillShell(shell);
  RegionsOfBody::Remove(region.Body(), region);
  Destroy(region);
}

void KillBody(Body body) {
  // Geometry may be built on other geometry of the body, so it goes last, the newest first. A
  // surface that no face has stays, since the caller may have detached it in order to keep it.
  std::vector<Tag> geometry = ConstructionOf(body);
  for (Tag kept : geometry) RemoveFromConstruction(kept);
  for (Tag frame : FramesOfBody::Tags(body)) KillFrame(frame);
  for (Edge edge : body.Edges()) KillEdge(edge);
  for (Face face : body.Faces()) {
    geometry.push_back(face.SurfaceTag());
    KillFace(face);
  }
  for (Vertex vertex : body.Vertices()) KillVertex(vertex);
  std::sort(geometry.rbegin(), geometry.rend());
  for (Tag unused : geometry) DeleteIfUnused(unused);
  for (Region region : body.Regions()) KillRegion(region);
  Destroy(body);
}

}  // namespace standin
