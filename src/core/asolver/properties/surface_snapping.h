// New surfaces that differ from a given one only in their axis line, their direction or their
// radii. The old surface is never changed or deleted; the caller puts the new one in place.
// Each gives the new surface's tag, or 0 when it made none, and leaves no other kernel entity.
#pragma once

#include <array>
#include <map>

#include <vormel/types.h>

#include "core/healutil/queries/sweep_axis_record.h"

namespace mendrix {

// The helical sweeps that geometry simplification recognised among B-surfaces, by surface tag.
// Only a record of kind kAxis lets a B-surface be snapped, and the snap enters a record for the
// new surface.
using SweepFitMap = std::map<int, SweepAxisRecord>;

struct SnapAxis {
  MX_VECTOR_t point{};
  MX_VECTOR_t direction{};  // unit
};

// Moves the surface onto the axis line: a plane through its point, a sphere centred at it, and
// any surface of revolution onto the line through the point along its own axis.
int SnapSurfaceToAxis(const int& version, int surface, const SnapAxis& axis,
                      SweepFitMap* sweepFits);

// Turns the surface's direction into `direction`, about `centre` when one is given.
int SnapSurfaceToDirection(const int& version, int surface, MX_VECTOR_t direction,
                           const MX_VECTOR_t* centre, SweepFitMap* sweepFits);
// What SnapSurfaceToDirection does before release 37.
int SnapSurfaceToDirectionLegacy(const int& version, int surface, MX_VECTOR_t direction,
                                 const MX_VECTOR_t* centre);
// Turns the basis so that its axis is `direction` (reversed where that keeps the axis's sense),
// rotating the location about `centre` when given. All four are changed in place.
void RotateBasisToDirection(MX_VECTOR_t& direction, MX_VECTOR_t& location, MX_VECTOR_t& axis,
                            MX_VECTOR_t& reference, const MX_VECTOR_t* centre);

// radii[0] is the radius, a torus's minor one; radii[1] a torus's major radius. For a torus 0.0
// keeps that radius. With a box, the location is refitted to the surface's points in it.
int SnapSurfaceToRadius(const int& version, int surface, const std::array<double, 2>& radii,
                        const MX_BOX_t* box);

}  // namespace mendrix
