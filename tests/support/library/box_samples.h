// Sets of boxes of the kinds that the box tree is timed and checked on.
#pragma once

#include <cmath>
#include <random>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

// The cube root of a count by Newton's steps, which come out the same whether the compiler works
// them out or the program does; the library's cube root can differ in its last bit from the one
// that the compiler folds in.
inline double CubeRoot(int count) {
  double root = count;
  for (int step = 0; step < 100; ++step) root = (2.0 * root + count / (root * root)) / 3.0;
  return root;
}

// Small boxes in random order, at the same density whatever their number.
inline std::vector<MX_BOX_t> ScatteredBoxes(int count) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> position(0.0, CubeRoot(count));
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
inline std::vector<MX_BOX_t> FacetBoxes(int count) {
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

}  // namespace mendrix
