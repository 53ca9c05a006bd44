// Where two surfaces meet. Every curve made here lies within half the length resolution of both. It
// is a line, circle or ellipse where analytic surfaces meet in one, a rational B-curve for the open
// conic in which cones that touch along a line part again, else an IntersectionCurve.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geometry/curve.h"
#include "geometry/surface.h"

namespace standin {

struct Branch {
  CurvePtr curve;
  Interval interval;
  bool tangent = false;  // the surfaces touch all along it
};

struct SurfaceIntersection {
  std::vector<Branch> branches;  // they end on the surfaces' sides and where branches cross
  std::vector<Vec3> touches;     // isolated points of contact
  bool complete = true;          // false if some contact could not be followed
};

struct IntersectionLimits {
  std::optional<Box> box;  // only branches that pass through it; they are not cut off at it
  std::optional<UvBox> first, second;  // lines and conics are chosen by these, other curves cut off
  std::optional<Vec3> seed;            // only the branches nearest to it
};

// Surfaces that coincide give nothing.
SurfaceIntersection IntersectSurfaces(const SurfacePtr& first, const SurfacePtr& second,
                                      const IntersectionLimits& limits = {});

// Points of both surfaces at which a branch is to start and end.
struct BranchEnds {
  std::optional<Vec3> start = {}, end = {};  // else beside the ends of the guide
};

// The stretch of the intersection that runs beside a guide curve, in its direction; closed if the
// guide is. The guide has to be near, as an old edge is. The surfaces may touch. Nothing if they do
// not meet all along. This is far quicker than IntersectSurfaces.
std::optional<Branch> IntersectAlong(const SurfacePtr& first, const SurfacePtr& second,
                                     const Curve& guide, Interval stretch,
                                     const BranchEnds& ends = {});

// The point near `seed` that lies on all the surfaces, however many, within `tolerance`. In any
// direction in which they leave it free, it stays at the seed.
std::optional<Vec3> CommonPoint(std::span<const SurfacePtr> surfaces, Vec3 seed,
                                double tolerance = 0.5 * kLengthResolution);

}  // namespace standin
