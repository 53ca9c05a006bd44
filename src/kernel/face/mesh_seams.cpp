/*
 * Finds the edges and vertices where a surface replacement will bring mesh faces and ordinary
 * faces together, and merges them with the caller's edge and vertex data. Faces are judged by the
 * surface they will have, not by the one they have now. FindSeams gathers the places first, then
 * ListEdges and ListVertices write the amended data into the lists. The release whose behaviour is
 * asked for decides which vertices are listed and whether a list without seams is built.
 */
#include "kernel/face/mesh_seams.h"

#include <algorithm>
#include <map>
#include <set>

#include "api/version.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/select.h"
#include "kernel/surf/classes.h"
#include "kernel/vertex/faces.h"
#include "kernel/vertex/position.h"

namespace mendrix::ToMXApi::Face {

namespace {

constexpr double kLeastSeamTolerance = 5e-8;

bool LeavesSeamVerticesToKernel() { return BehaviourAtLeast(Release(33, 1, 0)); }
bool ListsLoneSeamVertices() { return BehaviourAtLeast(Release(33, 1, 4)); }
bool BuildsBothLists() { return BehaviourAtLeast(Release(33, 1, 4)); }

// Which faces will be meshes after the replacement.
class FaceKinds {
 public:
  // Faces and surfaces are matched by index, so `given.surfs` needs an entry for each face. If a
  // face is given twice, its last surface counts.
  explicit FaceKinds(const NewSurfs& given) {
    for (std::size_t i = 0; i < given.faces.size(); ++i)
      becomesMesh_[given.faces[i]] = Passes(Surf::IsMesh, given.surfs[i]);
  }

  // Needs one face of each kind, so an empty list or a single face is not mixed.
  bool AreMixed(const std::vector<int>& faces) const {
    const auto isMesh = [this](MX_FACE_t face) { return IsMesh(face); };
    return std::ranges::any_of(faces, isMesh) && !std::ranges::all_of(faces, isMesh);
  }

  bool AreAllReplaced(const std::vector<int>& faces) const {
    return std::ranges::all_of(faces, [this](int face) { return becomesMesh_.contains(face); });
  }

 private:
  // A replaced face answers by its new surface, any other by its present one.
  bool IsMesh(MX_FACE_t face) const {
    const auto replaced = becomesMesh_.find(face);
    return replaced != becomesMesh_.end() ? replaced->second : Passes(HasSurfClass100001, face);
  }

  std::map<MX_FACE_t, bool> becomesMesh_;
};

struct Seams {
  std::set<int> edges;
  std::set<int> vertices;
  std::set<int> loneVertices;  // those of `vertices` that are on none of `edges`
};

// An edge is a seam if its faces are mixed. A vertex can be one without such an edge: if the faces
// along an edge are all meshes but another face that touches only its end is ordinary, that end is
// a lone vertex.
Seams FindSeams(const NewSurfs& given) {
  Seams seams;
  std::set<int> edges;
  if (AskEdgesOfFacesSet({given.faces.begin(), given.faces.end()}, edges) != MX_ERROR_none)
    return seams;

  const FaceKinds kinds(given);
  std::vector<int> faces, outerEdges;
  for (const MX_EDGE_t edge : edges) {
    if (Edge::AskFacesVector(edge, faces) != MX_ERROR_none) continue;
    if (kinds.AreMixed(faces)) {
      seams.edges.insert(edge);
    } else if (!kinds.AreAllReplaced(faces)) {
      // Edges with replaced faces only are passed over; these ones border on a face that keeps its
      // surface.
      outerEdges.push_back(edge);
    }
  }

  std::set<int> outerVertices;
  Edge::AskVerticesOfEdgesSet2(seams.edges, seams.vertices);
  Edge::AskVerticesOfEdgesSet(outerEdges, outerVertices);
  for (const MX_VERTEX_t vertex : outerVertices) {
    if (seams.vertices.contains(vertex)) continue;
    if (Vertex::AskFacesVector(vertex, faces) != MX_ERROR_none || !kinds.AreMixed(faces)) continue;
    seams.vertices.insert(vertex);
    seams.loneVertices.insert(vertex);
  }
  return seams;
}

// `seamEdges` is a copy from which each edge the caller also gave is struck off. What remains at
// the end are the seams the caller did not name, listed with their own precision.
void ListEdges(const EdgeList& given, std::set<int> seamEdges, double least, EdgeList& list) {
  for (std::size_t i = 0; i < given.edges.size(); ++i) {
    if (seamEdges.erase(given.edges[i]) != 0) {
      // The null curve stands in place of the caller's. The tolerance is only ever raised: with a
      // least of 5e-8, 1e-8 becomes 5e-8 and 1e-6 stays.
      list.Add(given.edges[i], MX_ENTITY_null, std::max(given.tolerances[i], least));
    } else {
      list.Add(given.edges[i], given.curves[i], given.tolerances[i]);
    }
  }
  for (const MX_EDGE_t edge : seamEdges) {
    if (double precision = 0.0; Edge::AskPrecision(edge, precision) == MX_ERROR_none)
      list.Add(edge, MX_ENTITY_null, std::max(precision, least));
  }
}

// Before 33.1.0 all seam vertices are listed, from 33.1.0 none, and from 33.1.4 the lone ones.
std::set<int> SeamVerticesToList(const Seams& seams) {
  if (!LeavesSeamVerticesToKernel()) return seams.vertices;
  return ListsLoneSeamVertices() ? seams.loneVertices : std::set<int>{};
}

void ListVertices(const VertexList& given, const Seams& seams, double least, VertexList& list) {
  std::set<int> pending = SeamVerticesToList(seams);
  for (std::size_t i = 0; i < given.vertices.size(); ++i) {
    const MX_VERTEX_t vertex = given.vertices[i];
    if (pending.erase(vertex) != 0) {
      list.Add(vertex, given.positions[i], std::max(given.tolerances[i], least));
    } else if (!seams.vertices.contains(vertex)) {
      // A given vertex that is a seam but not to be listed gets no entry at all, so the caller's
      // data for it is dropped.
      list.Add(vertex, given.positions[i], given.tolerances[i]);
    }
  }
  for (const MX_VERTEX_t vertex : pending) {
    MX_VECTOR_t position{};
    double precision = 0.0;
    if (Vertex::AskPrecisionAndPosition(vertex, position, precision) == MX_ERROR_none)
      list.Add(vertex, position, std::max(precision, least));
  }
}

}  // namespace

bool AddMeshSeamTolerances(const NewSurfs& given, const MX_FACE_replace_surfs_3_o_t& options,
                           double tolerance, BoundaryLists& lists) {
  const Seams seams = FindSeams(given);
  if (seams.edges.empty() && seams.vertices.empty()) return false;
  const double least = std::max(tolerance, kLeastSeamTolerance);
  // From 33.1.4 one seam of either sort is enough to carry over both the edge and the vertex data.
  // Before that, a list whose own sort has no seams is left untouched.
  if (!seams.edges.empty() || BuildsBothLists())
    ListEdges(EdgeList::Of(options.edge_data), seams.edges, least, lists.edges);
  if (!seams.vertices.empty() || BuildsBothLists())
    ListVertices(VertexList::Of(options.vertex_data), seams, least, lists.vertices);
  return true;
}

}  // namespace mendrix::ToMXApi::Face
