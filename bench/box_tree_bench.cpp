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

double SecondsToFillAndQuery(int count) {
  const std::vector<MX_BOX_t> boxes = ScatteredBoxes(count);
  return bench::Seconds([&] {
    mendrix::BoxTree tree(0);
    int nextId = 0;
    for (const MX_BOX_t& box : boxes) tree.Insert(nextId++, box);
    std::vector<int> neighbours;
    for (int id = 0; id < count; ++id) tree.FindOverlapsOfItem(id, neighbours, 0.0);
  });
}

const bench::Figure kScaling("box tree, 10 times the boxes", bench::AtMost(15), [] {
  return SecondsToFillAndQuery(100'000) / SecondsToFillAndQuery(10'000);
});

}  // namespace
