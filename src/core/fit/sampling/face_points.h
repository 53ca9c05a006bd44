// Point clouds that stand for a face when a surface is fitted to it. Each function replaces the
// points, which are of no use after a failure.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct FaceSampling {
  double spacing = 0.0;   // how far the surface may sag across a cell
  double fraction = 0.0;  // the largest cell, relative to the face; 0 for a millimetre
};

// The outer boundary, then points within it, denser where the surface bends. The largest cells are
// split first, until the points would reach the budget.
bool SampleFaceForFit(MX_FACE_t face, FaceSampling sampling, std::vector<MX_VECTOR_t>& points,
                      int budget, int behaviour);

// The sampler of releases before 28.1, which has no budget and no fallbacks.
bool SampleFaceBoundaryForFit(MX_FACE_t face, FaceSampling sampling,
                              std::vector<MX_VECTOR_t>& points, int behaviour);

// The points of a square uv grid that lie inside the face. With `fallback`, SampleFaceForFit takes
// over when the kernel fails.
bool SampleFaceInterior(MX_FACE_t face, std::vector<MX_VECTOR_t>& points, int grid, bool fallback);

}  // namespace mendrix
