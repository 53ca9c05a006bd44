// The caches that the coincident-face repairs keep for one run: entries are made on demand and
// never removed while the run lasts, and the trees are owned here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <vormel/types.h>

#include "core/healutil/sampling/edge_sampling.h"
#include "core/util/boxtree/chord_and_facet_trees.h"

namespace mendrix {

// Face tag to its facet tree, or none when the face could not be faceted.
using FacetTreeCache = std::map<int, std::unique_ptr<FacetBoxTree>>;
// Ordered pair key of two edges to the overlap fraction of the first.
using EdgePairFractionCache = std::map<std::uint64_t, double>;
// Ordered pair key of (edge, face) to the fraction of the edge that lies on the face.
using EdgeOnFaceFractionCache = std::map<std::uint64_t, double>;
using FaceAreaCache = std::map<int, double>;
// Topology tag to its box; tag 0 holds the body's box during a coincident-face run.
using TopolBoxCache = std::map<int, MX_BOX_t>;
// Face tag to its check state: 0 fails its check, 3 passes, 1 passes with all its neighbours,
// 2 passes with a neighbour that fails.
using FaceCheckStateCache = std::map<int, int>;

// One group of coincident faces: its member face lists.
using CoincidentGroup = std::vector<std::vector<int>>;

}  // namespace mendrix
