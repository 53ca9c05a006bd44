/*
 * Answers two questions about how a pair of edges is connected, by comparing the faces or the end
 * vertices that the kernel reports for each.
 */
#include "core/healutil/merging/edge_pair_queries.h"

#include <algorithm>
#include <vector>

#include "kernel/codes.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/vertices.h"

namespace mendrix {

MX_FACE_t CommonFaceOfEdges(MX_EDGE_t first, MX_EDGE_t second) {
  std::vector<int> firstFaces;
  std::vector<int> secondFaces;
  if (ToMXApi::Edge::AskFacesVector(first, firstFaces) != MX_ERROR_none ||
      ToMXApi::Edge::AskFacesVector(second, secondFaces) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  // If the edges share several faces, the first in the first edge's order is returned.
  for (const MX_FACE_t face : firstFaces)
    if (std::ranges::find(secondFaces, face) != secondFaces.end()) return face;
  return MX_ENTITY_null;
}

int SharedVertexCount(MX_EDGE_t first, MX_EDGE_t second) {
  ToMXApi::Edge::VertexPair a{};
  ToMXApi::Edge::VertexPair b{};
  if (ToMXApi::Edge::AskVertices(first, a) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(second, b) != MX_ERROR_none) {
    return 0;
  }
  const auto isRing = [](const ToMXApi::Edge::VertexPair& ends) {
    return ends[0] == MX_ENTITY_null && ends[1] == MX_ENTITY_null;
  };
  // The null ends of two rings would otherwise match each other and count as shared vertices.
  if (isRing(a) || isRing(b)) return 0;
  // Counts matching pairs, not distinct vertices: ends A, B against B, A give 2, and A, A against
  // A, A give 4.
  int count = 0;
  for (const MX_VERTEX_t mine : a)
    for (const MX_VERTEX_t theirs : b) count += mine == theirs ? 1 : 0;
  return count;
}

}  // namespace mendrix
