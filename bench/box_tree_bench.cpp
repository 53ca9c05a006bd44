/*
 * Times filling a box tree and querying it for the overlaps of each box, at two sizes, and holds
 * the ratio of the times against a limit.
 */
#include <vector>

#include "core/util/boxtree/box_tree.h"
#include "figure.h"
#include "support/library/box_samples.h"

namespace {

using mendrix::FacetBoxes;
using mendrix::ScatteredBoxes;

double SecondsToFillAndQuery(const std::vector<MX_BOX_t>& boxes) {
  return bench::Seconds([&] {
    mendrix::BoxTree tree(0);
    int nextId = 0;
    // Ids count up from 0 in order of insertion, so the loop below can name each box by its id.
    for (const MX_BOX_t& box : boxes) tree.Insert(nextId++, box);
    std::vector<int> neighbours;
    for (int id = 0; id < nextId; ++id) tree.FindOverlapsOfItem(id, neighbours, 0.0);
  });
}

double CostOfTenTimesTheBoxes(std::vector<MX_BOX_t> (*make)(int)) {
  // The boxes are made before the clock starts.
  return SecondsToFillAndQuery(make(100'000)) / SecondsToFillAndQuery(make(10'000));
}

// Growth as n log n gives 10 * 5 / 4 = 12.5, within the limit; quadratic growth would give 100.
const bench::Figure kFacets("box tree, 10 times the facets", bench::AtMost(15),
                            [] { return CostOfTenTimesTheBoxes(FacetBoxes); });
const bench::Figure kScattered("box tree, 10 times the scattered boxes", bench::AtMost(15),
                               [] { return CostOfTenTimesTheBoxes(ScatteredBoxes); });

}  // namespace
