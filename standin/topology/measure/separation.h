// The least distance between two figures.
#pragma once

#include "topology/measure/figure.h"

namespace standin {

// Both feet carry the distance, which is infinite if a figure is empty.
struct Separation {
  Figure::Hit first, second;

  double Distance() const { return first.foot.distance; }
};

// The search may stop at any pair of points that are within `enough` of each other, and looks no
// further than `reach`.
Separation FindSeparation(const Figure& first, const Figure& second, double enough = 0,
                          double reach = kInfinity);

}  // namespace standin
