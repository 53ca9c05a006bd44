/*
 * Collects the faces and edges round a face or a set of faces, and grows patches from a starting
 * face. There are two notions of neighbour: the kernel's adjacency, wrapped by AddAdjacent and
 * followed by AskAdjacentComponent, and contact at vertices or ring edges, followed layer by layer
 * by AskVertexConnectedFacesIf. Both searches remember the faces they have met, which is what ends
 * them on closed shapes. The forms for sets and vectors share the same helpers and differ in how
 * they treat what the output held before.
 */
#include "kernel/face/neighbours.h"

#include <span>
#include <utility>

#include <vormel/topology.h>

#include "kernel/collect.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/type.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/topology.h"
#include "kernel/select.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"

namespace mendrix::ToMXApi::Face {

namespace {

// Binds the second face, so that the query has the one subject that Collect passes on.
auto CommonEdgesQuery(MX_FACE_t second) {
  return [second](MX_FACE_t first, int* count, MX_EDGE_t** edges) {
    return MX_FACE_find_edges_common(first, second, count, edges);
  };
}

// The inputs go in before the query, so they are there even if it fails. No faces means no kernel
// call and no error.
template <class Container>
int AddAdjacent(const std::vector<int>& faces, Adjacency how, Container& adjacent) {
  if (how.includeInputs) AddAll(adjacent, faces);
  if (faces.empty()) return MX_ERROR_none;
  const MX_FACE_ask_faces_adjacent_o_t options{.o_t_version = 1,
                                               .across_vertices = how.acrossVertices};
  const auto ask = [&](const std::vector<int>& given, int* count, MX_FACE_t** found) {
    return MX_FACE_ask_faces_adjacent(CountOf(given), given.data(), &options, count, found);
  };
  // Must keep what is there, or the inputs just added would be lost.
  return Collect(ask, faces, adjacent, Existing::kKeep);
}

void EraseAll(std::set<int>& tags, const std::set<int>& excluded) {
  std::erase_if(tags, [&](int tag) { return excluded.contains(tag); });
}

// One step of the search for a patch: the faces last found, and where they may lead.
struct Layer {
  std::set<int> faces;
  std::set<int> vertices;
  std::set<int> ringEdges;
};

// Leaving out the previous layer's vertices and ring edges is enough. The faces at still older
// ones were judged when those were expanded, so no newly accepted face leads back to them.
Layer NextLayer(std::set<int> faces, const Layer& previous) {
  Layer layer{std::move(faces)};
  AskVerticesOfFacesSetExcept(layer.faces, previous.vertices, layer.vertices);
  CollectType3652Edges(layer.faces, previous.ringEdges, layer.ringEdges);
  return layer;
}

// The accepted faces at the layer's vertices and ring edges, among those not yet judged.
std::set<int> ExpandVertexConnectedFaces(const Layer& layer, std::set<int>& judged,
                                         Predicate& accepts) {
  std::set<int> accepted, around;
  const auto judgeAround = [&] {
    for (const MX_FACE_t face : around) {
      // The face is marked before the predicate is asked, so a rejected face is not asked again
      // when another vertex leads to it.
      if (judged.insert(face).second && accepts(face)) accepted.insert(face);
    }
  };
  for (const MX_VERTEX_t vertex : layer.vertices) {
    if (Vertex::AskFacesSet(vertex, around) == MX_ERROR_none) judgeAround();
  }
  for (const MX_EDGE_t edge : layer.ringEdges) {
    if (Edge::AskFacesSet(edge, around) == MX_ERROR_none) judgeAround();
  }
  return accepted;
}

}  // namespace

int FindEdgesCommonVector(MX_FACE_t first, MX_FACE_t second, std::vector<int>& edges,
                          Existing existing) {
  return Collect(CommonEdgesQuery(second), first, edges, existing);
}

int FindEdgesCommonSet(MX_FACE_t first, MX_FACE_t second, std::set<int>& edges, Existing existing) {
  return Collect(CommonEdgesQuery(second), first, edges, existing);
}

int AskAdjacentFacesVector(MX_FACE_t face, std::vector<int>& adjacent, Adjacency how) {
  return AskAdjacentFacesOfFacesVector({face}, adjacent, {.acrossVertices = how.acrossVertices});
}

int AskAdjacentFacesOfFacesVector(const std::vector<int>& faces, std::vector<int>& adjacent,
                                  Adjacency how) {
  // Gathered apart because `adjacent` may be the same vector as `faces`, which the query still
  // reads. The result is moved in even after a failure.
  std::vector<int> found;
  const int code = AddAdjacent(faces, how, found);
  adjacent = std::move(found);
  return code;
}

int AskAdjacentFacesOfFacesSet(const std::vector<int>& faces, std::set<int>& adjacent,
                               Adjacency how, Existing existing) {
  if (existing == Existing::kClear) adjacent.clear();
  return AddAdjacent(faces, how, adjacent);
}

// A depth-first search with `pending` as its stack. For a strip of faces 1, 2, 3 it expands 1 and
// finds 2, then expands 2 and finds 1, already visited, and 3. `includeInputs` has no effect here,
// as the single-face form does not pass it on.
int AskAdjacentComponent(MX_FACE_t face, std::vector<int>& component, Adjacency how) {
  component = {face};
  std::unordered_set<int> visited{face};
  std::vector<int> pending{face};
  std::vector<int> adjacent;
  while (!pending.empty()) {
    const MX_FACE_t expanded = pending.back();
    pending.pop_back();
    if (const int code = AskAdjacentFacesVector(expanded, adjacent, how)) {
      component.clear();
      return code;
    }
    for (const MX_FACE_t found : adjacent) {
      if (!visited.insert(found).second) continue;
      component.push_back(found);
      pending.push_back(found);
    }
  }
  return MX_ERROR_none;
}

// Works on a local set, so that either query can fail without touching the output. The face itself
// turns up at its own edges and has to be removed.
int AskEdgeNeighbourFaces(MX_FACE_t face, std::set<int>& neighbours) {
  std::vector<int> edges;
  std::set<int> found;
  if (const int code = AskEdgesVector(face, edges)) return code;
  if (const int code = Edge::AskFacesOfEdgesSetFromVector(edges, found)) return code;
  found.erase(face);
  neighbours = std::move(found);
  return MX_ERROR_none;
}

int AskNeighbourFacesSet(MX_FACE_t face, std::set<int>& neighbours) {
  std::set<int> vertices, ringEdges, found;
  AskVerticesSet(face, vertices);
  Vertex::AskFacesOfVerticesSet(vertices, found);
  CollectType3652EdgesOfFace(face, ringEdges);
  int code = 0;
  // Keeps the faces found at the vertices and at earlier ring edges.
  for (const MX_EDGE_t edge : ringEdges) code = Edge::AskFacesSet(edge, found, Existing::kKeep);
  found.erase(face);
  neighbours.merge(found);
  return code;
}

void AskNeighbourFacesSetCleared(MX_FACE_t face, std::set<int>& neighbours) {
  neighbours.clear();
  AskNeighbourFacesSet(face, neighbours);
}

// On a cube's top face, eight edges meet its four corners; taking away its own four leaves the
// four upright ones. If the faces' own edges cannot be asked, the result is empty, since nothing
// could be told apart.
int AskOuterEdgesAtVertices(const std::vector<int>& faces, std::set<int>& edges) {
  edges.clear();
  std::set<int> ownEdges;
  if (const int code = AskEdgesOfFacesSet(faces, ownEdges)) return code;
  const int code = AskEdgesAtVerticesOfFacesSet(faces, edges);
  EraseAll(edges, ownEdges);
  return code;
}

int AskVertexConnectedFacesSet(MX_FACE_t face, std::set<int>& patch) {
  Predicate acceptsAll;
  return AskVertexConnectedFacesIf(face, patch, acceptsAll);
}

// The patch comes out in ascending order of tag, not in the order found.
int AskVertexConnectedFaces(MX_FACE_t face, std::vector<int>& patch) {
  std::set<int> found;
  const int code = AskVertexConnectedFacesSet(face, found);
  patch.assign(found.begin(), found.end());
  return code;
}

// A breadth-first search. A rejected face is left out and not expanded, so it also cuts off
// whatever can be reached only through it; if the starting face is rejected, the patch is empty.
// Each step reads the old layer in full before the new one replaces it, and `judged` only grows,
// so the layers run out.
int AskVertexConnectedFacesIf(MX_FACE_t face, std::set<int>& patch, Predicate& accepts) {
  patch.clear();
  if (!accepts(face)) return MX_ERROR_none;
  std::set<int> judged{face};
  for (Layer layer = NextLayer({face}, {}); !layer.faces.empty();
       layer = NextLayer(ExpandVertexConnectedFaces(layer, judged, accepts), layer)) {
    AddAll(patch, layer.faces);
  }
  return MX_ERROR_none;
}

int CollectType3652EdgesOfFace(MX_FACE_t face, std::set<int>& edges) {
  return CollectType3652EdgesOfFaces({face}, edges);
}

int CollectType3652EdgesOfFaces(const std::set<int>& faces, std::set<int>& edges) {
  AskEdgesOfFacesSetFiltered(faces, edges);
  std::erase_if(edges, [](MX_EDGE_t edge) { return !Passes(Edge::IsFinsType3652, edge); });
  return MX_ERROR_none;
}

// Takes the exclusions away after collecting, so an excluded edge is missing from the result even
// if the faces have it.
int CollectType3652Edges(const std::set<int>& faces, const std::set<int>& excluded,
                         std::set<int>& edges) {
  CollectType3652EdgesOfFaces(faces, edges);
  EraseAll(edges, excluded);
  return MX_ERROR_none;
}

int AskVerticesOfFacesSetExcept(const std::set<int>& faces, const std::set<int>& excluded,
                                std::set<int>& vertices) {
  AskVerticesOfFacesSet3(faces, vertices);
  EraseAll(vertices, excluded);
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Face
