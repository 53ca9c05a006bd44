// The small features that the early releases' removal gathers to remove together, because each
// stands next to another small feature and none could go on its own.
#pragma once

#include <vector>

namespace mendrix {

struct ClusterRecord {
  std::vector<int> smallFaces;
  std::vector<int> sliverFaces;
  std::vector<int> smallEdges;
  std::vector<int> spikes;  // positions in the current remover's legacySpikes
  int version = 0;
};

}  // namespace mendrix
