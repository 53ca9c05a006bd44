// Handing a knot vector to the caller.
#pragma once

#include "capi/call.h"
#include "geometry/spline.h"

namespace standin {

// The distinct knots with their multiplicities; either array may be null.
inline void HandOutKnots(const SplineBasis& basis, int* count, double** knots,
                         int** multiplicities) {
  std::vector<double> values;
  std::vector<int> counts;
  for (const Knot& knot : basis.Distinct()) {
    values.push_back(knot.value);
    counts.push_back(knot.multiplicity);
  }
  HandOut(values, count, knots);
  HandOut(counts, multiplicities);
}

}  // namespace standin
