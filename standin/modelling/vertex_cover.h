// Widening a vertex so that it holds the end of a curve.
#pragma once

#include "topology/attach.h"

namespace standin {

// Raises the vertex's precision if the position lies outside it.
inline void Cover(Vertex vertex, Vec3 position) {
  constexpr double kMargin = 1.01;
  const double gap = Distance(vertex.Position(), position);
  if (gap > std::max(vertex.Precision(), kLengthResolution)) StorePrecision(vertex, kMargin * gap);
}

}  // namespace standin
