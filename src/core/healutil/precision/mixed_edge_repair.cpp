/*
 * Picks the edges of mixed geometry out of those meeting at a vertex and hands them to the kernel
 * as one batch, so a single result stands for them all.
 */
#include "core/healutil/precision/mixed_edge_repair.h"

#include <vector>

#include <vormel/errors.h>

#include "kernel/edge/category.h"
#include "kernel/edge/repair.h"
#include "kernel/vertex/edges.h"

namespace mendrix {

bool RepairEdgesAtVertex(MX_VERTEX_t vertex, double tolerance) {
  using namespace ToMXApi;
  std::vector<int> edges;
  Vertex::AskOrientedEdgesVector(vertex, edges);
  std::erase_if(edges, [](MX_EDGE_t edge) {
    return Edge::CategoriseFaceGeoms(edge) != GeomCategory::kMixed;
  });
  return !edges.empty() &&
         Edge::Repair(edges, {.thorough = true, .tolerance = tolerance}) == MX_ERROR_none;
}

}  // namespace mendrix
