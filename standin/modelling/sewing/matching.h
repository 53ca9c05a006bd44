// Finding the laminar edges that lie side by side.
#pragma once

#include "modelling/sewing/joiner.h"

namespace standin {

// The laminar edges of the bodies that have a shape.
std::vector<Border> BordersOf(std::span<const Body> bodies);

// The pairs that match from end to end, within the tolerance and their own precisions. The best
// come first, and an edge may be in several.
std::vector<Seam> FindSeams(std::span<const Border> borders, double tolerance);

// Splits each border where another, which runs beside it, ends. Returns whether any was split.
bool SplitAtJunctions(std::span<const Border> borders, double tolerance);

// Whether the middle of each face lies on the other.
bool Overlie(Face first, Face second, double tolerance);

}  // namespace standin
