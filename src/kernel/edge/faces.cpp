/*
 * Finds the faces that meet at an edge and the surfaces under them. The queries start from one
 * kernel list with an entry per fin, so vectors can hold a face twice where sets hold it once.
 * AskOnlyFace and AskTwoFaces judge the edge by the length of that list, and IsLaminar turns the
 * second one's refusal into a plain answer. HasCoincidentFaceSurfs then builds on IsLaminar and
 * compares surfaces only if it has to.
 */
#include "kernel/edge/faces.h"

#include <algorithm>
#include <utility>

#include <vormel/attach.h>
#include <vormel/topology.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/geom/range.h"

namespace mendrix::ToMXApi::Edge {
namespace {

// Serves vectors and sets alike. In a set, faces that share a surface leave one entry, so the
// result need not match the faces in number.
template <class Container>
int CollectSurfs(MX_EDGE_t edge, Container& surfs) {
  surfs.clear();
  std::vector<int> faces;
  if (const int code = AskFacesVector(edge, faces)) return code;
  return AskValueOfAll(MX_FACE_ask_surf, faces, surfs);
}

bool HaveCoincidentSurfs(const std::vector<int>& faces) {
  std::vector<int> surfs;
  bool coincident = false;
  // The size test comes first because both surfaces are indexed below. A failed query reads as not
  // coincident.
  return faces.size() == 2 && AskValueOfAll(MX_FACE_ask_surf, faces, surfs) == MX_ERROR_none &&
         Geom::IsCoincident(surfs[0], surfs[1], coincident) == MX_ERROR_none && coincident;
}

}  // namespace

int AskBody(MX_EDGE_t edge, MX_BODY_t& body) { return AskValue(MX_EDGE_ask_body, edge, body); }

int CountFaces(MX_EDGE_t edge, int& count) { return AskCount(MX_EDGE_ask_faces, edge, count); }

int AskFacesVector(MX_EDGE_t edge, std::vector<int>& faces) {
  return Collect(MX_EDGE_ask_faces, edge, faces);
}

int AskFacesSet(MX_EDGE_t edge, std::set<int>& faces, Existing existing) {
  return Collect(MX_EDGE_ask_faces, edge, faces, existing);
}

int AskFacesOfEdgesSet2(const std::set<int>& edges, std::set<int>& faces, Existing existing) {
  return CollectOfAll(MX_EDGE_ask_faces, edges, faces, existing);
}

int AskFacesOfEdgesSetFromVector(const std::vector<int>& edges, std::set<int>& faces,
                                 Existing existing) {
  return CollectOfAll(MX_EDGE_ask_faces, edges, faces, existing);
}

int AskOnlyFace(MX_EDGE_t edge, MX_FACE_t& face) {
  face = 0;
  std::vector<int> faces;
  if (const int code = AskFacesVector(edge, faces)) return code;
  // A face listed twice, once for each fin, is refused here as well.
  if (faces.size() != 1) return MX_ERROR_unsuitable_entity;
  face = faces.front();
  return MX_ERROR_none;
}

int AskTwoFaces(MX_EDGE_t edge, MX_FACE_t& first, MX_FACE_t& second) {
  first = second = 0;
  std::vector<int> faces;
  if (const int code = AskFacesVector(edge, faces)) return code;
  if (faces.empty() || faces.size() > 2) return MX_ERROR_unsuitable_entity;
  // One entry does not settle how many sides there are. If the edge has one fin it is refused;
  // otherwise front and back are the same entry, and both outputs name that face.
  if (faces.size() == 1) {
    bool hasOneFin = false;
    if (const int code = IsType3701(edge, hasOneFin)) return code;
    if (hasOneFin) return MX_ERROR_unsuitable_entity;
  }
  first = faces.front();
  second = faces.back();
  return MX_ERROR_none;
}

int AskNeighbourFacesSet(MX_EDGE_t edge, std::set<int>& faces, Existing existing) {
  if (existing == Existing::kClear) faces.clear();
  // Gathered apart from the output, so that a failure halfway adds nothing. A set that was to be
  // cleared is already empty by then.
  std::vector<int> found;
  if (const int code = AskFacesVector(edge, found)) return code;
  std::vector<int> vertices;
  if (const int code = AskVerticesVector(edge, vertices)) return code;
  if (const int code = CollectOfAll(MX_VERTEX_ask_faces, vertices, found, Existing::kKeep))
    return code;
  AddAll(faces, found);
  return MX_ERROR_none;
}

int AskCommonFaces(const std::vector<int>& edges, std::vector<int>& faces) {
  faces.clear();
  std::set<int> common;
  // Intersects edge by edge: {1, 2}, {2, 3} and {2, 4} leave {2}. The test on i lets the first
  // edge in while the common set is still empty; later an empty set ends the loop, since nothing
  // can come back. No edges give no faces and success.
  for (std::size_t i = 0; i < edges.size() && (i == 0 || !common.empty()); ++i) {
    std::set<int> edgeFaces;
    if (const int code = AskFacesSet(edges[i], edgeFaces)) return code;
    if (i > 0) std::erase_if(edgeFaces, [&](MX_FACE_t face) { return !common.contains(face); });
    common = std::move(edgeFaces);
  }
  AddAll(faces, common);
  return MX_ERROR_none;
}

int IsLaminar(MX_EDGE_t edge, bool& hasOneFaceOnBothSides) {
  MX_FACE_t first = MX_ENTITY_null;
  MX_FACE_t second = MX_ENTITY_null;
  const int code = AskTwoFaces(edge, first, second);
  hasOneFaceOnBothSides = code == MX_ERROR_none && first == second;
  // For a real edge, unsuitable means only that it lacks two sides, which is a valid no. For a
  // null edge the error is passed on.
  const bool lacksTwoSides = code == MX_ERROR_unsuitable_entity && edge != MX_ENTITY_null;
  return lacksTwoSides ? MX_ERROR_none : code;
}

int AskOnlyFaceSurf(MX_EDGE_t edge, MX_SURF_t& surf) {
  surf = 0;
  MX_FACE_t face = MX_ENTITY_null;
  if (const int code = AskOnlyFace(edge, face)) return code;
  return MX_FACE_ask_surf(face, &surf);
}

int AskFaceSurfsSet(MX_EDGE_t edge, std::set<int>& surfs) { return CollectSurfs(edge, surfs); }

int AskFaceSurfsVector(MX_EDGE_t edge, std::vector<int>& surfs) {
  return CollectSurfs(edge, surfs);
}

int HasCoincidentFaceSurfs(MX_EDGE_t edge, bool& coincident, std::vector<int>& faces) {
  bool isSeam = false;
  // The order matters: one face on both sides settles the answer without comparing surfaces. A
  // failure in any step counts as not coincident, and the faces are then cleared.
  coincident = AskFacesVector(edge, faces) == MX_ERROR_none &&
               IsLaminar(edge, isSeam) == MX_ERROR_none && (isSeam || HaveCoincidentSurfs(faces));
  if (!coincident) faces.clear();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Edge
