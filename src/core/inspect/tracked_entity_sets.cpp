/*
 * Records the tags of edges, vertices and faces in three ordered sets and answers questions about
 * them. The two adders can also pull in neighbouring entities from the kernel. UpdateFaceSets
 * derives more faces from the edge and vertex sets as they stand at the call, so entities added
 * afterwards without their faces need another call before the face search can find those faces.
 */
#include "core/inspect/tracked_entity_sets.h"

#include <algorithm>
#include <deque>
#include <unordered_set>

#include "kernel/codes.h"
#include "kernel/edge/faces.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/faces.h"

namespace mendrix {

void TrackedEntitySets::AddEdge(MX_EDGE_t edge, bool withFaces) {
  edges_.insert(edge);
  if (withFaces) ToMXApi::Edge::AskFacesSet(edge, faces_, Existing::kKeep);
}

void TrackedEntitySets::AddVertex(MX_VERTEX_t vertex, bool withEdges, bool withFaces) {
  vertices_.insert(vertex);
  if (withEdges) ToMXApi::Vertex::AskEdgesSet(vertex, edges_, Existing::kKeep);
  if (withFaces) ToMXApi::Vertex::AskFacesSet(vertex, faces_, Existing::kKeep);
}

bool TrackedEntitySets::AnyInSecondSet(std::span<const int> edges) const {
  return std::ranges::any_of(edges, [this](int edge) { return edges_.contains(edge); });
}

bool TrackedEntitySets::AnyAdjacentFaceInThirdSet(MX_FACE_t face) const {
  // Breadth first from the face, so that the search ends at the nearest face in the set rather
  // than after the whole connected set of a large shell.
  constexpr ToMXApi::Face::Adjacency kThroughVertices{.acrossVertices = true};
  std::unordered_set<int> visited{face};
  std::deque<int> pending{face};
  std::vector<int> adjacent;
  bool first = true;
  while (!pending.empty()) {
    const MX_FACE_t expanded = pending.front();
    pending.pop_front();
    // The start face is tested only once this query has succeeded for it, so a face that the
    // kernel cannot expand gives false even when its tag is in the set.
    if (ToMXApi::Face::AskAdjacentFacesVector(expanded, adjacent, kThroughVertices) !=
        MX_ERROR_none) {
      return false;
    }
    if (first && faces_.contains(face)) return true;
    first = false;
    for (const MX_FACE_t found : adjacent) {
      // Marking a face when it is found, not when it is expanded, queues it at most once and so
      // ends the search on a closed shell.
      if (!visited.insert(found).second) continue;
      if (faces_.contains(found)) return true;
      pending.push_back(found);
    }
  }
  return false;
}

void TrackedEntitySets::UpdateFaceSets(bool fromEdges, bool fromVertices, bool onlyMissingCurves) {
  // Collected apart from the face set, so that the curve test applies only to faces found here,
  // and once to a face that several edges share.
  std::set<int> candidates;
  if (fromEdges) {
    for (const int edge : edges_) {
      ToMXApi::Edge::AskFacesSet(edge, candidates, Existing::kKeep);
    }
  }
  if (fromVertices) {
    for (const int vertex : vertices_) {
      ToMXApi::Vertex::AskFacesSet(vertex, candidates, Existing::kKeep);
    }
  }
  for (const int face : candidates) {
    if (onlyMissingCurves) {
      bool missing = false;
      if (ToMXApi::Face::HasEdgeWithoutCurve(face, missing) != MX_ERROR_none || !missing) continue;
    }
    faces_.insert(face);
  }
}

}  // namespace mendrix
