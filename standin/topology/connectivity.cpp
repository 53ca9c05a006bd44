// What is connected to what: the skins and pieces of topology/regions.h.
#include <unordered_map>

#include "geometry/closest_point.h"
#include "topology/disjoint_sets.h"
#include "topology/distinct.h"
#include "topology/regions.h"

namespace standin {

std::vector<Fin> FinsAround(Edge edge) {
  std::vector<Fin> fins = edge.Fins();
  // One or two fins have only one cyclic order, so no geometry is needed.
  if (fins.size() <= 2) return fins;
  const CurveUse use = edge.Geometry();
  // Where no angle can be measured, here and at the two returns in the loop, the fins come back in
  // their stored order.
  if (!use) return fins;
  const Vec3 position = use.PointAt(0.5);
  const Vec3 tangent = use.Tangent(use.ParamAt(0.5));
  const Frame frame = Frame::About({}, tangent);

  std::unordered_map<Tag, double> angles;
  for (Fin fin : fins) {
    const SurfacePtr surface = fin.Face().Surface();
    if (!surface) return fins;
    const Vec3 normal = fin.Face().Normal(ClosestPoint(*surface, position).uv);
    // A face lies to the left of its fin: normal (0, 0, 1) and direction (1, 0, 0) give (0, 1, 0).
    const Vec3 intoFace = frame.ToLocal(Cross(normal, fin.IsPositive() ? tangent : -tangent));
    if (!IsFinite(intoFace)) return fins;
    angles[fin] = std::atan2(intoFace.y, intoFace.x);
  }
  std::stable_sort(fins.begin(), fins.end(), [&](Fin a, Fin b) { return angles[a] < angles[b]; });
  return fins;
}

std::vector<std::vector<FaceSide>> Skins(std::span<const Face> faces) {
  std::unordered_map<Tag, int> faceIndex;
  Distinct<Edge> edges;
  for (int index = 0; index < std::ssize(faces); ++index) {
    faceIndex[faces[index]] = index;
    for (Fin fin : faces[index].Fins()) edges.Add(fin.Edge());
  }
  // The front of faces[i] is side 2i and its back 2i + 1, so side 5 is the back of faces[2].
  const auto sideIndex = [&](Fin fin, bool front) { return 2 * faceIndex[fin.Face()] + !front; };

  DisjointSets sides(2 * faces.size());
  for (Edge edge : edges.Items()) {
    std::vector<Fin> fins = FinsAround(edge);
    // With the fins of faces outside the span gone, the sides next to the gap become neighbours.
    std::erase_if(fins, [&](Fin fin) { return !faceIndex.contains(fin.Face()); });
    // The front of a positive fin's face looks anticlockwise, towards the next fin.
    for (std::size_t i = 0; i < fins.size(); ++i) {
      // A lone fin is its own next, which joins the front and back of its face round the boundary.
      // With one positive and one negative fin, front joins front and back joins back.
      const Fin next = fins[(i + 1) % fins.size()];
      sides.Unite(sideIndex(fins[i], fins[i].IsPositive()), sideIndex(next, !next.IsPositive()));
    }
  }

  std::vector<std::vector<FaceSide>> skins;
  for (const std::vector<int>& set : sides.Sets()) {
    std::vector<FaceSide>& skin = skins.emplace_back();
    for (const int side : set) skin.push_back({faces[side / 2], side % 2 == 0});
  }
  return skins;
}

std::vector<Piece> ConnectedPieces(Body body) {
  std::vector<Tag> members = FacesOfBody::Tags(body);
  for (Tag edge : EdgesOfBody::Of(body)) members.push_back(edge);
  for (Tag vertex : VerticesOfBody::Of(body)) members.push_back(vertex);
  // Faces, edges and vertices share one numbering, so that a single DisjointSets can join members
  // of different classes.
  std::unordered_map<Tag, int> index;
  for (int i = 0; i < std::ssize(members); ++i) index[members[i]] = i;

  DisjointSets joined(members.size());
  for (Edge edge : body.Edges()) {
    for (Fin fin : edge.Fins()) joined.Unite(index[edge], index[fin.Face()]);
    // One shared vertex is enough: two sheets that touch at a point make one piece.
    for (Vertex vertex : edge.Vertices()) joined.Unite(index[edge], index[vertex]);
  }
  for (Vertex vertex : body.Vertices()) {
    // No edge leads from such a vertex to the face around it, so the two are joined here.
    for (Loop loop : vertex.IsolatedLoops()) joined.Unite(index[vertex], index[loop.Face()]);
  }

  std::vector<Piece> pieces;
  for (const std::vector<int>& set : joined.Sets()) {
    Piece& piece = pieces.emplace_back();
    for (const int i : set) {
      const Tag member = members[i];
      if (Is(member, MX_CLASS_face)) piece.faces.emplace_back(member);
      if (Is(member, MX_CLASS_edge)) piece.edges.emplace_back(member);
      if (Is(member, MX_CLASS_vertex)) piece.vertices.emplace_back(member);
    }
  }
  return pieces;
}

}  // namespace standin
