// One surface through a cloud of points.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct VHL_analytic_surface;

// An analytic surface if one is close enough (from release 28), or else a B-surface grown from the
// closest one. The coarse points are a sparser sample of the same region. The fit aims below
// `tolerance` and is accepted within the larger of the two. The surface is new, or 0 on failure.
bool FitSurfaceToPoints(const std::vector<MX_VECTOR_t>& fine,
                        const std::vector<MX_VECTOR_t>& coarse, double tolerance,
                        double secondTolerance, MX_SURF_t& surf, int behaviour);

// The simplifier's closest analytic surface, or one nearly as close that is parameterised more
// evenly over the points. After a failure the surface is 0 and the deviation 1000.
bool GetFittingUVSurf(const std::vector<MX_VECTOR_t>& points,
                      const std::vector<MX_VECTOR_t>* morePoints, double tolerance, MX_SURF_t& surf,
                      double& deviation, int behaviour);

// How unevenly the surface's parameterisation covers the points: the square root of the larger
// ratio of the greatest to the least squared speed, along u or along v. False when a point cannot
// be parameterised; the distortion is written even then.
bool UVDistortion(const VHL_analytic_surface& candidate, const std::vector<MX_VECTOR_t>& points,
                  double* distortion);

}  // namespace mendrix
