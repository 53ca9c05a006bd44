/*
 * Sorts a face into one of five kinds by two separate facts: whether its surface is a mesh and
 * whether it has mixed edges.
 */
#include "kernel/face/mesh_content.h"

#include "kernel/collect.h"
#include "kernel/edge/category.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"

namespace mendrix::ToMXApi::Face {

MeshContent ClassifyMeshContent(MX_FACE_t face, std::vector<int>& mixedEdges) {
  MX_CLASS_t surfClass = MX_CLASS_none;
  std::vector<int> edges;
  if (AskSurfClass(face, surfClass) != MX_ERROR_none ||
      AskEdgesVector(face, edges) != MX_ERROR_none)
    return MeshContent::kUnknown;
  std::erase_if(edges,
                [](MX_EDGE_t edge) { return Edge::CategoriseGeom(edge) != GeomCategory::kMixed; });
  // Comes after both queries have succeeded, so an answer of kUnknown leaves the caller's list
  // alone.
  AddAll(mixedEdges, edges);
  if (surfClass == MX_CLASS_mesh)
    return edges.empty() ? MeshContent::kMeshSurf : MeshContent::kBoth;
  return edges.empty() ? MeshContent::kNone : MeshContent::kMixedEdges;
}

}  // namespace mendrix::ToMXApi::Face
