// The parts of lines and segments that lie inside spheres, cylinders, capsules and boxes.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Where a line with a unit direction enters and leaves the sphere; a tangent gives its point twice.
// False, with zeroed outputs, when it misses.
bool LineSphereIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                            const MX_VECTOR_t& centre, double radius, MX_VECTOR_t& entry,
                            MX_VECTOR_t& exit);

// The same for the cylinder about a unit axis; the line's direction may have any length. False,
// with the outputs untouched, when the line misses or is parallel to the axis.
bool LineCylinderIntersection(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                              const MX_VECTOR_t& axisOrigin, const MX_VECTOR_t& axis, double radius,
                              MX_VECTOR_t& entry, MX_VECTOR_t& exit);

// False, with a zero crossing, unless exactly one end is strictly inside the sphere.
bool SegmentSphereCrossing(const MX_VECTOR_t& start, const MX_VECTOR_t& end,
                           const MX_VECTOR_t& centre, double radius, MX_VECTOR_t& crossing);

// The part of segment b within tolerance of segment a, in fractions of b. False, with (0, 0), when
// there is none.
bool SegmentDistanceWithin(const MX_BOX_t& a, double tolerance, const MX_BOX_t& b,
                           MX_INTERVAL_t& fractions);

// The part of a line inside a box. An axis along which the line does not move is ignored, even when
// the line is outside the box there. The ends are written also when the line misses.
bool ClipLineToBox(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction, const MX_BOX_t& box,
                   MX_VECTOR_t& start, MX_VECTOR_t& end);

// The ends of the box's shadow on a line with a unit direction.
void ProjectBoxOnLine(const MX_VECTOR_t& origin, const MX_VECTOR_t& direction, const MX_BOX_t& box,
                      MX_VECTOR_t& start, MX_VECTOR_t& end);

// Snaps a segment (u and v in x and y) that nearly touches the box's sides onto them, and cuts it
// where it crosses the sides at vmin and vmax; it is not cut at umin or umax. False, with the
// segment untouched, when it starts outside and crosses neither.
bool ClipUVSegmentToBox(MX_BOX_t& segment, const MX_UVBOX_t& box, bool& changed);

}  // namespace mendrix
