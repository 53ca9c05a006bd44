// How far a surface lies from other geometry, on a grid over a parameter box: the surface's own if
// none is given. A distance that cannot be measured is 1000.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

double SurfGridDeviationFromGeom(MX_SURF_t surf, MX_GEOM_t geom, int uCount, int vCount,
                                 const MX_UVBOX_t* box);
// Also the parameters of the first farthest point, unless it fails.
double SurfGridDeviationFromGeomBox(MX_SURF_t surf, MX_GEOM_t geom, int uCount, int vCount,
                                    const MX_UVBOX_t* box, MX_UV_t& worst);

// In these two the grid is as fine as the control net of a B-surface involved.

// `beyond` is replaced by the parameters of the points farther than the tolerance.
double BSurfKnotGridDeviation(MX_SURF_t surf, MX_GEOM_t geom, const MX_UVBOX_t* box,
                              double tolerance, std::vector<MX_UV_t>& beyond);
// Leaves out the points within `excludedRadius` of `excluded`.
double BSurfKnotGridDeviationFromGeom(MX_SURF_t surf, MX_GEOM_t geom, int behaviour,
                                      const MX_UVBOX_t* box, const MX_VECTOR_t* excluded = nullptr,
                                      double excludedRadius = 0.0);

}  // namespace mendrix
