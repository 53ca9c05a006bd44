#include "core/inspect/tracked_entity_sets.h"

#include <algorithm>

#include "kernel/codes.h"
#include "kernel/edge/faces.h"
#include "kernel/face/neighbours.h"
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
  std::vector<int> connected;
  if (ToMXApi::Face::AskAdjacentComponent(face, connected, {.acrossVertices = true}) !=
      MX_ERROR_none) {
    return false;
  }
  return std::ranges::any_of(connected, [this](int other) { return faces_.contains(other); });
}

}  // namespace mendrix
