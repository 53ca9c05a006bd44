/*
 * Gathers the edges, loops, vertices, shells or surfaces of several faces into one set or vector.
 * Many functions rest on one of two walks: CollectOfAll ends at the first face that fails, while
 * CollectSkippingFailures goes on, so the choice decides what a returned code says about the
 * output. Where it matters how often an edge is met, a vector takes the duplicates first and
 * Repeats sorts them out, because a set would lose the count.
 */
#include "kernel/face/face_lists.h"

#include <vormel/attach.h>
#include <vormel/errors.h>
#include <vormel/topology.h>

#include "kernel/body/laminar_edges.h"
#include "kernel/collect.h"
#include "kernel/edge/category.h"
#include "kernel/face/queries.h"
#include "kernel/vertex/edges.h"

namespace mendrix::ToMXApi::Face {

namespace {

// Adds to `output` for each face that can be asked, and returns the code of the last face.
template <class Query, class Faces, class Container>
int CollectSkippingFailures(Query query, const Faces& faces, Container& output) {
  // Emptied once here, because Collect is told to keep what earlier faces gave.
  output.clear();
  int code = MX_ERROR_none;
  for (const MX_FACE_t face : faces) code = Collect(query, face, output, Existing::kKeep);
  return code;
}

template <class Container>
void ApplyFilter(FaceEdgeFilter filter, Container& edges) {
  if (!filter.skipMesh && !filter.skipMixed) return;
  std::erase_if(edges, [filter](MX_EDGE_t edge) {
    const auto category = Edge::CategoriseFaceGeoms(edge);
    return (filter.skipMesh && category == GeomCategory::kMesh) ||
           (filter.skipMixed && category == GeomCategory::kMixed);
  });
}

auto EdgeQuery(FaceEdgeFilter filter) {
  return [filter](MX_FACE_t face, int* count, MX_EDGE_t** edges) {
    const int code = MX_FACE_ask_edges(face, count, edges);
    // A deleted face then no longer ends the walk of AskEdgesOfFacesSet; other codes pass
    // unchanged.
    return filter.tolerateDeadFaces && code == MX_ERROR_dead_tag ? MX_ERROR_none : code;
  };
}

// Gives a tag for each meeting after its first: {5, 7, 5, 5} gives {5, 5}. A caller that wants
// each repeat once puts the result into a set.
std::vector<int> Repeats(const std::vector<int>& tags) {
  std::unordered_set<int> seen;
  std::vector<int> repeats;
  for (const int tag : tags) {
    if (!seen.insert(tag).second) repeats.push_back(tag);
  }
  return repeats;
}

template <class Faces, class Container>
int CollectLoops(const Faces& faces, Container& loops) {
  const int code = CollectOfAll(MX_FACE_ask_loops, faces, loops);
  // Drops the loops of the faces before the failing one, so that a partial list is not taken for
  // the whole.
  if (code != MX_ERROR_none) loops.clear();
  return code;
}

}  // namespace

int AskEdgesOfFacesSet(const std::vector<int>& faces, std::set<int>& edges, FaceEdgeFilter filter) {
  const int code = CollectOfAll(EdgeQuery(filter), faces, edges);
  ApplyFilter(filter, edges);
  return code;
}

int AskEdgesOfFacesSetFiltered(const std::set<int>& faces, std::set<int>& edges,
                               FaceEdgeFilter filter) {
  const int code = CollectSkippingFailures(EdgeQuery(filter), faces, edges);
  ApplyFilter(filter, edges);
  return code;
}

int AskEdgesOfFacesVector(const std::vector<int>& faces, std::vector<int>& edges,
                          FaceEdgeFilter filter) {
  std::vector<int> met;
  // Asked directly and not through EdgeQuery, so `tolerateDeadFaces` has no effect here: a dead
  // last face still gives its code.
  const int code = CollectSkippingFailures(MX_FACE_ask_edges, faces, met);
  // Emptied after the walk, so `faces` and `edges` may be the same vector.
  edges.clear();
  AppendUnique(edges, met);
  ApplyFilter(filter, edges);
  return code;
}

// Meetings are counted, not faces, so a face listed twice makes all its edges count as shared.
int AskSharedEdgesOfFacesSet(const std::vector<int>& faces, std::set<int>& edges) {
  std::vector<int> met;
  const int code = CollectSkippingFailures(MX_FACE_ask_edges, faces, met);
  edges.clear();
  AddAll(edges, Repeats(met));
  return code;
}

int AskBoundaryEdgesOfFacesSet(const std::set<int>& faces, std::set<int>& edges) {
  std::vector<int> met;
  const int code = CollectOfAll(MX_FACE_ask_edges, faces, met);
  edges = {met.begin(), met.end()};
  // Faces with edges {1, 2, 3} and {3, 4} leave {1, 2, 4}. An edge met three times comes up twice
  // here, and the second erase finds nothing.
  for (const MX_EDGE_t edge : Repeats(met)) edges.erase(edge);
  return code;
}

int AskRepeatedEdgesOfFacesVector(const std::vector<int>& faces, std::vector<int>& edges) {
  const int code = CollectOfAll(MX_FACE_ask_edges, faces, edges);
  edges = Repeats(edges);
  return code;
}

int AskLaminarEdgesOfFaces(const std::vector<int>& faces, std::vector<int>& edges) {
  // Emptied before the faces are read, so `edges` must not be the same vector as `faces`.
  edges.clear();
  MX_BODY_t body = MX_ENTITY_null;
  std::set<int> ofFaces;
  if (faces.empty() || AskBody(faces.front(), body) != MX_ERROR_none || body == MX_ENTITY_null ||
      AskEdgesOfFacesSet(faces, ofFaces) != MX_ERROR_none) {
    return MX_ERROR_unsuitable_entity;
  }
  const int code = Body::AskLaminarEdges(body, edges);
  // Filtering the body's list, instead of copying the set, is what keeps the body's order.
  std::erase_if(edges, [&](MX_EDGE_t edge) { return !ofFaces.contains(edge); });
  return code;
}

int AskLoopsOfFacesSet(const std::set<int>& faces, std::set<int>& loops) {
  return CollectLoops(faces, loops);
}

int AskLoopsOfFacesVector(const std::vector<int>& faces, std::vector<int>& loops) {
  return CollectLoops(faces, loops);
}

int AskVerticesOfFacesVector(const std::vector<int>& faces, std::vector<int>& vertices) {
  std::vector<int> met;
  // The code is dropped, so success is returned even when no face could be asked.
  CollectSkippingFailures(MX_FACE_ask_vertices, faces, met);
  vertices.clear();
  AppendUnique(vertices, met);
  return MX_ERROR_none;
}

int AskVerticesOfFacesSet(const std::vector<int>& faces, std::set<int>& vertices) {
  CollectSkippingFailures(MX_FACE_ask_vertices, faces, vertices);
  return MX_ERROR_none;
}

int AskVerticesOfFacesSet3(const std::set<int>& faces, std::set<int>& vertices) {
  CollectSkippingFailures(MX_FACE_ask_vertices, faces, vertices);
  return MX_ERROR_none;
}

int AskEdgesAtVerticesOfFacesSet(const std::vector<int>& faces, std::set<int>& edges) {
  edges.clear();
  std::set<int> vertices;
  AskVerticesOfFacesSet(faces, vertices);
  // Going through the vertices can also bring in edges that touch the faces at a corner without
  // bounding them.
  return Vertex::AskEdgesOfVerticesSetFrom(vertices, edges);
}

int AskShellsOfFacesSet(const std::set<int>& faces, std::set<int>& shells, Existing existing) {
  return AskShellsOfFacesSet2({faces.begin(), faces.end()}, shells, existing);
}

int AskShellsOfFacesSet2(const std::vector<int>& faces, std::set<int>& shells, Existing existing) {
  if (existing == Existing::kClear) shells.clear();
  for (const MX_FACE_t face : faces) {
    std::array<MX_SHELL_t, 2> pair;
    if (const int code = AskShells(face, pair)) return code;
    for (const MX_SHELL_t shell : pair) {
      // A face can have a shell on each side. The null tag stands for a side without one, and the
      // set merges two sides in the same shell.
      if (shell != MX_ENTITY_null) shells.insert(shell);
    }
  }
  return MX_ERROR_none;
}

int AskSurfsSet(const std::set<int>& faces, std::set<int>& surfs) {
  // Faces that share a surface add it to the set once.
  return AskValueOfAll(MX_FACE_ask_surf, faces, surfs, Existing::kKeep);
}

int AskSurfsVector(const std::vector<int>& faces, std::vector<int>& surfs) {
  return AskValueOfAll(MX_FACE_ask_surf, faces, surfs, Existing::kKeep);
}

}  // namespace mendrix::ToMXApi::Face
