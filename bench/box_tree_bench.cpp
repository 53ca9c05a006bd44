#include <cmath>
#include <random>
#include <vector>

#include "core/util/boxtree/box_tree.h"
#include "figure.h"

namespace {

// Small boxes in random order, at the same density whatever their number.
std::vector<MX_BOX_t> ScatteredBoxes(int count) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> position(0.0, std::cbrt(count));
  std::uniform_real_distribution<double> size(0.1, 1.0);
  std::vector<MX_BOX_t> boxes;
  for (int i = 0; i < count; ++i) {
    const MX_VECTOR_t low{position(random), position(random), position(random)};
    boxes.push_back(
        {low.x, low.y, low.z, low.x + size(random), low.y + size(random), low.z + size(random)});
  }
  return boxes;
}

// The cells of a wavy sheet, row by row, as faceting gives them.
std::vector<MX_BOX_t> FacetBoxes(int count) {
  const int rowLength = static_cast<int>(std::sqrt(count));
  std::vector<MX_BOX_t> boxes;
  for (int i = 0; i < count; ++i) {
    const int row = i / rowLength;
    const double x = i % rowLength;
    const double y = row;
    const double z = 3.0 * (std::sin(0.1 * x) + std::sin(0.1 * y));
    boxes.push_back({x, y, z, x + 1.0, y + 1.0, z + 0.6});
  }
  return boxes;
}

double SecondsToFillAndQuery(const std::vector<MX_BOX_t>& boxes) {
  return bench::Seconds([&] {
    mendrix::BoxTree tree(0);
    int nextId = 0;
    for (const MX_BOX_t& box : boxes) tree.Insert(nextId++, box);
    std::vector<int> neighbours;
    for (int id = 0; id < nextId; ++id) tree.FindOverlapsOfItem(id, neighbours, 0.0);
  });
}

double CostOfTenTimesTheBoxes(std::vector<MX_BOX_t> (*make)(int)) {
  return SecondsToFillAndQuery(make(100'000)) / SecondsToFillAndQuery(make(10'000));
}

const bench::Figure kFacets("box tree, 10 times the facets", bench::AtMost(15),
                            [] { return CostOfTenTimesTheBoxes(FacetBoxes); });
const bench::Figure kScattered("box tree, 10 times the scattered boxes", bench::AtMost(15),
                               [] { return CostOfTenTimesTheBoxes(ScatteredBoxes); });

}  // namespace
