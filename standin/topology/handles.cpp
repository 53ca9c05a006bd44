/*
 * Answers questions about a body by following tags from record to record, and returns handles or
 * lists of them. Regions, faces, edges and vertices are reached from the body through its
 * ...OfBody chains, shells through their region and loops through their face, while fins are found
 * by walking each loop's cycle. An edge lists its own fins, and a vertex its edges and isolated
 * loops. Shells are the exception: what belongs to one is found by testing the faces, edges or
 * vertices of the whole body. Where different paths can lead to the same neighbour, Distinct
 * gathers the results.
 */
#include "topology/handles.h"

#include "model/geom.h"
#include "topology/distinct.h"

namespace standin {
namespace {

template <class T>
void Append(std::vector<T>& list, const std::vector<T>& more) {
  list.insert(list.end(), more.begin(), more.end());
}

}  // namespace

Region Body::Outside() const { return Region(RegionsOfBody::First(*this)); }
std::vector<Region> Body::Regions() const { return HandlesOf<Region>(RegionsOfBody::Of(*this)); }
std::vector<Face> Body::Faces() const { return HandlesOf<Face>(FacesOfBody::Of(*this)); }
std::vector<Edge> Body::Edges() const { return HandlesOf<Edge>(EdgesOfBody::Of(*this)); }
std::vector<Vertex> Body::Vertices() const { return HandlesOf<Vertex>(VerticesOfBody::Of(*this)); }

// The order is region by region, so the shells of the outside region come first.
std::vector<Shell> Body::Shells() const {
  std::vector<Shell> shells;
  for (Region region : Regions()) Append(shells, region.Shells());
  return shells;
}

std::vector<Loop> Body::Loops() const {
  std::vector<Loop> loops;
  for (Face face : Faces()) Append(loops, face.Loops());
  return loops;
}

std::vector<Fin> Body::Fins() const {
  std::vector<Fin> fins;
  for (Loop loop : Loops()) Append(fins, loop.Fins());
  return fins;
}

std::vector<Shell> Region::Shells() const { return HandlesOf<Shell>(ShellsOfRegion::Of(*this)); }

std::vector<FaceSide> Shell::Sides() const {
  std::vector<FaceSide> sides;
  for (Face face : Body().Faces()) {
    // The two tests are independent: a face with the same shell on both sides gives two entries,
    // front before back.
    if (face.FrontShell() == *this) sides.push_back({face, true});
    if (face.BackShell() == *this) sides.push_back({face, false});
  }
  return sides;
}

std::vector<Edge> Shell::WireEdges() const {
  std::vector<Edge> edges = Body().Edges();
  // The list is a copy, so erasing from it leaves the body alone. What remains are the edges whose
  // record names this shell.
  std::erase_if(edges, [&](Edge edge) { return edge.Data().shell != *this; });
  return edges;
}

std::vector<Vertex> Shell::Acorns() const {
  std::vector<Vertex> vertices = Body().Vertices();
  std::erase_if(vertices, [&](Vertex vertex) { return vertex.Data().shell != *this; });
  return vertices;
}

std::vector<Loop> Face::Loops() const { return HandlesOf<Loop>(LoopsOfFace::Of(*this)); }

std::vector<Fin> Face::Fins() const {
  std::vector<Fin> fins;
  for (Tag loop : LoopsOfFace::Of(*this))
    Loop(loop).ForEachFin([&](Fin fin) { fins.push_back(fin); });
  return fins;
}

std::vector<Edge> Face::Edges() const {
  Distinct<Edge> edges;
  for (Tag loop : LoopsOfFace::Of(*this)) {
    // An edge with both fins in this face, such as a spur, is met twice but added once.
    Loop(loop).ForEachFin([&](Fin fin) { edges.Add(fin.Edge()); });
  }
  return edges.Take();
}

std::vector<Vertex> Face::Vertices() const {
  Distinct<Vertex> vertices;
  for (Tag tag : LoopsOfFace::Of(*this)) {
    const Loop loop(tag);
    // An isolated loop has no fins to visit, so its vertex has to be added by itself.
    if (loop.IsIsolated()) {
      vertices.Add(loop.IsolatedVertex());
    } else {
      loop.ForEachFin([&](Fin fin) { vertices.Add(fin.Start()); });
    }
  }
  return vertices.Take();
}

SurfacePtr Face::Surface() const { return SurfaceTag() ? SurfaceOf(SurfaceTag()) : nullptr; }

Vec3 Face::Normal(Uv uv) const {
  Require(SurfaceTag() != 0, MX_ERROR_missing_geometry, *this);
  const Vec3 normal = SurfaceOf(SurfaceTag())->Normal(uv);
  // With a false sense the face looks the other way from its surface, so a surface normal of (0,
  // 0, 1) becomes (0, 0, -1).
  return Sense() ? normal : -normal;
}

Vertex Loop::IsolatedVertex() const { return Vertex(Data().isolatedVertex); }
Fin Loop::FirstFin() const { return Fin(Data().firstFin); }

std::vector<Fin> Loop::Fins() const {
  std::vector<Fin> fins;
  ForEachFin([&](Fin fin) { fins.push_back(fin); });
  return fins;
}

std::vector<Vertex> Loop::Vertices() const {
  if (IsIsolated()) return {IsolatedVertex()};
  std::vector<Vertex> vertices;
  ForEachFin([&](Fin fin) {
    // The fin of a ring has no start and adds nothing, so a loop made of a ring gives an empty
    // list. A vertex that the loop passes twice is listed twice.
    if (const Vertex start = fin.Start()) vertices.push_back(start);
  });
  return vertices;
}

Fin Fin::NextOfEdge() const {
  const std::vector<Tag>& fins = Edge().Data().fins;
  // The fin must be in its edge's list, since one is added to the position found. With fins f, g
  // the result for f is g, and for g it wraps round to f, which is what Mate() relies on. A lone
  // fin gives itself.
  const auto next = std::find(fins.begin(), fins.end(), Tag{*this}) + 1;
  return Fin(next == fins.end() ? fins.front() : *next);
}

std::vector<Vertex> Edge::Vertices() const {
  // Rings are tested first because IsClosed() is true for them too, and would give a list holding
  // a null vertex.
  if (IsRing()) return {};
  if (IsClosed()) return {Start()};
  return {Start(), End()};
}

// A wire edge has an empty list, on which front() is undefined, so it gets a null fin instead.
Fin Edge::FirstFin() const { return IsWire() ? Fin() : Fin(Data().fins.front()); }
std::vector<Fin> Edge::Fins() const { return HandlesOf<Fin>(Data().fins); }

std::vector<Face> Edge::Faces() const {
  Distinct<Face> faces;
  // Both fins of an edge may lie in one face, which then counts once.
  for (const Tag fin : Data().fins) faces.Add(Fin(fin).Face());
  return faces.Take();
}

std::vector<Edge> Vertex::Edges() const { return HandlesOf<Edge>(Data().edges); }
std::vector<Loop> Vertex::IsolatedLoops() const { return HandlesOf<Loop>(Data().isolatedLoops); }

// The faces of each edge in turn, without a list of each edge's.
std::vector<Face> Vertex::Faces() const {
  Distinct<Face> faces;
  // Room for a face on either side of each edge, at most twice what most vertices need.
  faces.Reserve(2 * Data().edges.size() + Data().isolatedLoops.size());
  for (const Tag edge : Data().edges) {
    for (const Tag fin : Edge(edge).Data().fins) faces.Add(Fin(fin).Face());
  }
  // A vertex may lie alone inside a face without any edge leading to it, and such faces are
  // reached only through its isolated loops.
  for (const Tag loop : Data().isolatedLoops) faces.Add(Loop(loop).Face());
  return faces.Take();
}

std::optional<Vec3> Vertex::FindPosition() const {
  // A vertex without a point is an ordinary answer here, whereas Position() refuses it.
  if (!PointTag()) return std::nullopt;
  return PositionOf(PointTag());
}

Vec3 Vertex::Position() const {
  Require(PointTag() != 0, MX_ERROR_missing_geometry, *this);
  return PositionOf(PointTag());
}

}  // namespace standin
