// Points spread over a region of a surface by dividing its parameter space into cells.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "core/util/bounds/kdop.h"

namespace mendrix {

struct CellSampling {
  MX_SURF_t surf = MX_ENTITY_null;
  Kdop2D region{};
  double spacing = 0.0;   // how far a cell's centre may lie from its diagonals
  double smallest = 0.0;  // a cell with shorter diagonals is never split
  double largest = 0.0;   // and one with a longer diagonal always is
  int behaviour = 0;
};

// Both append a point for each cell that meets the region, and fail when the surface cannot be
// evaluated or a cell without extent needs splitting. The first splits the largest cell next, until
// the points, those given included, would reach the budget.
bool SampleUVCellsForFit(const CellSampling& sampling, int budget,
                         std::vector<MX_VECTOR_t>& points);
bool SampleUVCellsDepthFirst(const CellSampling& sampling, std::vector<MX_VECTOR_t>& points);

}  // namespace mendrix
