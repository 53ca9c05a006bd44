/*
 * Records which regions of a body touch by walking them breadth first, and turns a two-region body
 * into a solid by filling its second region.
 */
#include "core/healutil/regions/region_graph.h"

#include <set>
#include <vector>

#include <vormel/errors.h>

#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/shells.h"

namespace mendrix {

bool BuildRegionGraph(MX_BODY_t body, WeightedGraph& graph) {
  using namespace ToMXApi;
  graph.Clear();
  std::vector<int> regions;
  if (Body::AskRegionsVector(body, regions) != MX_ERROR_none || regions.empty()) return false;
  // All regions become nodes before the walk, so one that the walk never reaches still appears,
  // unjoined.
  for (const MX_REGION_t region : regions) graph.AddNode(region);
  std::set<int> visited;
  std::set<int> layer{regions.front()};
  while (!layer.empty()) {
    visited.insert(layer.begin(), layer.end());
    std::set<int> next;
    for (const MX_REGION_t region : layer) {
      std::vector<MX_REGION_t> adjacent;
      if (Common::AskAdjacentRegions(region, adjacent) != MX_ERROR_none) return false;
      for (const MX_REGION_t neighbour : adjacent) {
        // The current layer is already in `visited`, so edges run only to the next layer; two
        // touching regions of the same layer get no edge between them.
        if (visited.contains(neighbour)) continue;
        next.insert(neighbour);
        graph.AddEdge(region, neighbour);
      }
    }
    layer = std::move(next);
  }
  return true;
}

bool MakeSheetRegionsSolid(MX_BODY_t& body) {
  using namespace ToMXApi;
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (Body::AskType(body, type) != MX_ERROR_none || type == MX_BODY_type_solid) return true;
  std::vector<int> regions;
  if (Body::AskRegionsVector(body, regions) != MX_ERROR_none || regions.size() != 2 ||
      Common::MakeRegionSolid(regions[1]) != MX_ERROR_none)
    return false;
  // The type is asked again, because the answer depends on what the body has become.
  return Body::AskType(body, type) == MX_ERROR_none && type == MX_BODY_type_solid;
}

}  // namespace mendrix
