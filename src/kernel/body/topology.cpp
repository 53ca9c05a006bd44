/*
 * Lists and counts the topology of a body by passing the matching kernel query to the shared
 * helpers Collect and AskCount. Face and edge listings can be filtered, which happens after the
 * kernel's full list has been copied. The questions about a first face, a first region or
 * wireframe edges build on these listings and depend on the order in which the kernel returns
 * them.
 */
#include "kernel/body/topology.h"

#include <algorithm>

#include <vormel/body.h>
#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/category.h"
#include "kernel/face/mesh_content.h"

namespace mendrix::ToMXApi::Body {
namespace {

// A face of kind kBoth is left out when either flag is set: with skipMixedEdges alone, kMixedEdges
// and kBoth go while kMeshSurf stays. The edge list is only there because the classification asks
// for it.
bool Skips(FaceFilter filter, MX_FACE_t face) {
  std::vector<int> mixedEdges;
  switch (Face::ClassifyMeshContent(face, mixedEdges)) {
    case MeshContent::kMeshSurf: return filter.skipMeshSurfs;
    case MeshContent::kMixedEdges: return filter.skipMixedEdges;
    case MeshContent::kBoth: return filter.skipMeshSurfs || filter.skipMixedEdges;
    default: return false;
  }
}

// Serves vectors and sets alike, as std::erase_if has overloads for both. After a failed query the
// container is empty, so the filter does nothing and the kernel's code is returned unchanged.
template <class Container>
int CollectEdges(MX_BODY_t body, Container& edges, EdgeFilter filter) {
  const int code = Collect(MX_BODY_ask_edges, body, edges);
  // Saves a classification of each edge when nothing is to be left out.
  if (!filter.skipMesh && !filter.skipMixed) return code;
  std::erase_if(edges, [filter](MX_EDGE_t edge) {
    const GeomCategory category = Edge::CategoriseFaceGeoms(edge);
    return (filter.skipMesh && category == GeomCategory::kMesh) ||
           (filter.skipMixed && category == GeomCategory::kMixed);
  });
  return code;
}

}  // namespace

int CountFaces(MX_BODY_t body, int& count) { return AskCount(MX_BODY_ask_faces, body, count); }

int CountEdges(MX_BODY_t body, int& count) { return AskCount(MX_BODY_ask_edges, body, count); }

int CountRegions(MX_BODY_t body, int& count) { return AskCount(MX_BODY_ask_regions, body, count); }

int AskFacesVector(MX_BODY_t body, std::vector<int>& faces, FaceFilter filter) {
  const int code = Collect(MX_BODY_ask_faces, body, faces);
  // Classifying costs a call for each face, so it is done only when a flag is set. Erasing keeps
  // the remaining faces in their order.
  if (filter.skipMeshSurfs || filter.skipMixedEdges) {
    std::erase_if(faces, [filter](MX_FACE_t face) { return Skips(filter, face); });
  }
  return code;
}

// With Existing::kKeep the faces join those already in the set, which allows gathering over
// several bodies.
int AskFacesSet(MX_BODY_t body, std::set<int>& faces, Existing existing) {
  return Collect(MX_BODY_ask_faces, body, faces, existing);
}

int AskEdgesVector(MX_BODY_t body, std::vector<int>& edges, EdgeFilter filter) {
  return CollectEdges(body, edges, filter);
}

// A set iterates by rising tag, so the kernel's order is lost here; use the vector form where
// order matters.
int AskEdgesSet(MX_BODY_t body, std::set<int>& edges, EdgeFilter filter) {
  return CollectEdges(body, edges, filter);
}

int AskFinsVector(MX_BODY_t body, std::vector<int>& fins) {
  return Collect(MX_BODY_ask_fins, body, fins);
}

int AskLoopsVector(MX_BODY_t body, std::vector<int>& loops) {
  return Collect(MX_BODY_ask_loops, body, loops);
}

int AskVerticesVector(MX_BODY_t body, std::vector<int>& vertices) {
  return Collect(MX_BODY_ask_vertices, body, vertices);
}

int AskVerticesSet(MX_BODY_t body, std::set<int>& vertices) {
  return Collect(MX_BODY_ask_vertices, body, vertices);
}

int AskRegionsVector(MX_BODY_t body, std::vector<int>& regions) {
  return Collect(MX_BODY_ask_regions, body, regions);
}

int AskRegionsSet(MX_BODY_t body, std::set<int>& regions) {
  return Collect(MX_BODY_ask_regions, body, regions);
}

int AskShellsSet(MX_BODY_t body, std::set<int>& shells) {
  return Collect(MX_BODY_ask_shells, body, shells);
}

// When the direct query fails or gives null, the full list is asked instead, and its code replaces
// that of the first query.
int AskFirstFace(MX_BODY_t body, MX_FACE_t& face) {
  if (AskValue(MX_BODY_ask_first_face, body, face) == MX_ERROR_none && face != MX_ENTITY_null)
    return MX_ERROR_none;
  std::vector<int> faces;
  const int code = AskFacesVector(body, faces);
  face = faces.empty() ? 0 : faces.front();
  return code;
}

// Asks for the first face and its successor rather than listing them all. With two faces `next` is
// not null, so the result is an error while `face` holds the first one.
int AskSingleFace(MX_BODY_t body, MX_FACE_t& face) {
  if (const int code = AskValue(MX_BODY_ask_first_face, body, face)) return code;
  if (face == MX_ENTITY_null) return MX_ERROR_unsuitable_entity;
  MX_FACE_t next = MX_ENTITY_null;
  if (const int code = MX_FACE_ask_next_in_body(face, &next)) return code;
  return next == 0 ? MX_ERROR_none : MX_ERROR_unsuitable_entity;
}

// Relies on the kernel listing the outer region first, so the regions must not be sorted or taken
// from a set.
int AskFirstRegion(MX_BODY_t body, MX_REGION_t& region) {
  std::vector<int> regions;
  const int code = AskRegionsVector(body, regions);
  region = regions.empty() ? 0 : regions.front();
  return code;
}

int AskShellsOfFirstRegion(MX_BODY_t body, std::vector<int>& shells) {
  // Needed here because Collect, which would empty the list, is not reached when there is no
  // region.
  shells.clear();
  MX_REGION_t region = MX_ENTITY_null;
  const int code = AskFirstRegion(body, region);
  return region == MX_ENTITY_null ? code : Collect(MX_REGION_ask_shells, region, shells);
}

int AskWireframeEdges(MX_BODY_t body, std::vector<int>& edges) {
  edges.clear();
  std::vector<int> shells;
  if (const int code = Collect(MX_BODY_ask_shells, body, shells)) return code;
  // Stops at the first shell that fails; the edges of the shells before it then remain in the
  // list.
  return CollectOfAll(MX_SHELL_ask_wireframe_edges, shells, edges);
}

}  // namespace mendrix::ToMXApi::Body
