// SP-curves made by projecting a curve onto a surface along its normals.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "geometry/derived_curves.h"

namespace standin {

struct SpProjectionRequest {
  double tolerance = 0.5 * kLengthResolution;  // between the result and the true projection
  // Parameters near the middle of the projection. They choose the period, the side of a seam, and
  // the sheet of a surface that passes the curve twice.
  std::optional<Uv> hint = {};
  bool roundCorners = false;  // else the corners of the curve stay corners
};

// An SP-curve keeps the parameter of the curve it was made from. It runs on across the seam of a
// periodic surface, and does not leave the range of any other.
struct SpProjection {
  std::shared_ptr<const SpCurve> curve;
  double error = 0;  // against the true projection; above the tolerance if that could not be met
  double gap = 0;    // the greatest distance from the curve that was projected, `error` included
};

// In order. There are several only where the projection jumps: across a seam that is not periodic,
// or at a pole that the curve passes close to one of its ends. Where the curve passes a pole
// elsewhere, also through it, the projection turns about the pole within the tolerance, and one
// that ends on a pole is taken onto it. There is none if the projection is a point or cannot be
// evaluated.
std::vector<SpProjection> ProjectToSpCurves(const Curve& curve, Interval interval,
                                            const SurfacePtr& surface,
                                            const SpProjectionRequest& request = {});

// The projection if it is one curve within the tolerance.
std::optional<SpProjection> ProjectToSpCurve(const Curve& curve, Interval interval,
                                             const SurfacePtr& surface,
                                             const SpProjectionRequest& request = {});

}  // namespace standin
