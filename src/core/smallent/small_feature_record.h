// The working record of one small feature that a search of topologies found.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The kinds of SmallFeatureRecord::type.
enum SmallFeatureKind : int {
  kSmallFaceFeature = 0,
  kSliverFeature = 1,
  kSpikeFeature = 2,
  kShortNarrowFaceFeature = 3,  // narrow, but not slender
  kEdgeChainFeature = 4,
};

// A small face has its radius as both measures, a sliver its width; a short narrow face its width
// and half its length; a chain its length twice. A sliver region keeps its tip edges, inward side,
// outward side and tail edges in the four lists, a chain its edges in the second.
struct SmallFeatureRecord {
  int type = kSmallFaceFeature;
  MX_TOPOL_t topology = MX_ENTITY_null;  // the face; for a chain, the body
  double scale = 0.0;
  double tolerance = 0.0;
  std::vector<int> list1;
  std::vector<int> list2;
  std::vector<int> list3;
  std::vector<int> list4;
};

}  // namespace mendrix
