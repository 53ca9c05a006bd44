// Distances from many positions to one geometry or face, in one kernel call. Outputs are in the
// order of the positions, and are emptied or zeroed first.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Geom {

// With a bound above 1e-8, `largest` is 1000 as soon as one position lies beyond it. Hints count
// only if there is one per position. `mean` is not written when there are no positions.
int RangeVectorMany(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions, double& largest,
                    double* mean = nullptr, const std::vector<MX_UV_t>* hints = nullptr,
                    double bound = 0.0);

// Leaves out the positions for which no distance is found.
int RangeVectorManyMax(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions, double& largest,
                       std::vector<MX_UV_t>& parameters);
int RangeVectorManyPoints(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<MX_VECTOR_t>& points, double& largest);
// The closest points that are nearer than `limit`; all of them if that is negative.
int RangeVectorManyPointsWithin(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                                std::vector<MX_VECTOR_t>& points, Existing existing, double limit);
int RangeVectorManyDistanceVector(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                                  std::vector<double>& distances);
// With a positive bound, leaves out the positions beyond it.
int RangeVectorManyWithin(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                          std::vector<MX_UV_t>& parameters, double bound);

// In these two, too few hints count as none.
int RangeVectorManyHinted(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                          const std::vector<MX_UV_t>& hints, std::vector<double>& distances,
                          std::vector<MX_UV_t>& parameters);
int RangeVectorManyFull(MX_GEOM_t geom, const std::vector<MX_VECTOR_t>& positions,
                        std::vector<double>* distances, std::vector<MX_VECTOR_t>* points,
                        std::vector<MX_UV_t>* parameters, const std::vector<MX_UV_t>* hints);

}  // namespace mendrix::ToMXApi::Geom
