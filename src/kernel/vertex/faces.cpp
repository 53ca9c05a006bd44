/*
 * Passes on the kernel's answers about the body and faces of a vertex, and builds from them the
 * faces round several vertices and the surfaces under the faces of one.
 */
#include "kernel/vertex/faces.h"

#include <vormel/attach.h>
#include <vormel/topology.h>

#include "kernel/collect.h"

namespace mendrix::ToMXApi::Vertex {

int AskBody(MX_VERTEX_t vertex, MX_BODY_t& body) { return MX_VERTEX_ask_body(vertex, &body); }

int CountFaces(MX_VERTEX_t vertex, int& count) {
  return AskCount(MX_VERTEX_ask_faces, vertex, count);
}

int AskFacesVector(MX_VERTEX_t vertex, std::vector<int>& faces) {
  return Collect(MX_VERTEX_ask_faces, vertex, faces);
}

int AskFacesSet(MX_VERTEX_t vertex, std::set<int>& faces, Existing existing) {
  return Collect(MX_VERTEX_ask_faces, vertex, faces, existing);
}

int AskFacesOfVerticesSet(const std::set<int>& vertices, std::set<int>& faces) {
  return AskFacesOfVertexVector({vertices.begin(), vertices.end()}, faces);
}

int AskFacesOfVertexVector(const std::vector<int>& vertices, std::set<int>& faces) {
  faces.clear();
  // The codes are dropped, so the result is always MX_ERROR_none, and faces may be lacking without
  // notice.
  for (const MX_VERTEX_t vertex : vertices) AskFacesSet(vertex, faces, Existing::kKeep);
  return MX_ERROR_none;
}

int AskFaceSurfsVector(MX_VERTEX_t vertex, std::vector<int>& surfs) {
  surfs.clear();
  std::vector<int> faces;
  if (const int code = AskFacesVector(vertex, faces)) return code;
  const int code = AskValueOfAll(MX_FACE_ask_surf, faces, surfs);
  // Removing the nulls means that entry i need not belong to face i. Two faces on one surface
  // still give two entries.
  std::erase(surfs, MX_ENTITY_null);
  return code;
}

}  // namespace mendrix::ToMXApi::Vertex
