// Putting curves that meet near one point of a surface into the order in which they follow one
// another around it.
#pragma once

#include <optional>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

enum ChainOutcome {
  kChainOrdered = 0,    // every curve stands alone
  kChainUndecided = 1,  // the outputs are not to be used
  kChainWithJoins = 2,  // some curves run together, and `representatives` says which
};

// Each curve is given with the interval that its edge or fin uses, the edge's precision and its
// sense (true where it runs away from the anchor at its start). `order` receives the indices of the
// curves around the anchor, beginning with 0; `representatives`, if given, for each curve the index
// of the one that stands for it. Curves joined without `representatives` leave the order undecided.
ChainOutcome ChainCurveSegments(int version, const std::vector<int>& curves,
                                const std::vector<MX_INTERVAL_t>& intervals,
                                const std::vector<double>& precisions,
                                const std::vector<bool>& senses, const MX_VECTOR_t& anchor,
                                double tolerance, MX_SURF_t surf, std::vector<int>& order,
                                std::vector<int>* representatives);

}  // namespace mendrix
