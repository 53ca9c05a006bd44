// Closest points on curves and surfaces. On geometry that cannot be evaluated, and for a position
// that is not finite, the distance is infinite.
#pragma once

#include "geometry/surface.h"

namespace standin {

struct CurvePoint {
  double t = 0;
  Vec3 point;
  double distance = kInfinity;
};

struct SurfacePoint {
  Uv uv;
  Vec3 point;
  double distance = kInfinity;
};

// The global minimum. The parameters lie in the range, or in the given limits, which may cross a
// seam. The end of an interval is returned exactly.
CurvePoint ClosestPoint(const Curve& curve, Vec3 position);
CurvePoint ClosestPoint(const Curve& curve, Vec3 position, Interval limits);
SurfacePoint ClosestPoint(const Surface& surface, Vec3 position);
SurfacePoint ClosestPoint(const Surface& surface, Vec3 position, const UvBox& limits);

// The local minimum that is reached downhill from `hint`. Periodic parameters are not wrapped but
// stay near the hint's, and at a pole the idle parameter keeps the hint's value. Limits may reach
// beyond the range, onto the continuation of the geometry.
CurvePoint ClosestPointFrom(const Curve& curve, Vec3 position, double hint);
CurvePoint ClosestPointFrom(const Curve& curve, Vec3 position, double hint, Interval limits);
SurfacePoint ClosestPointFrom(const Surface& surface, Vec3 position, Uv hint);
SurfacePoint ClosestPointFrom(const Surface& surface, Vec3 position, Uv hint, const UvBox& limits);

// The global minimum, but the one reached from `hint` if that is as near. Faster than ClosestPoint
// for a position on the geometry.
CurvePoint ClosestPointPreferring(const Curve& curve, Vec3 position, double hint);
SurfacePoint ClosestPointPreferring(const Surface& surface, Vec3 position, Uv hint);

// A periodic value moved by whole periods into `limits`; failing that, and for any other value,
// the nearer end of them.
double NearestWithin(const ParamRange& param, double t, Interval limits);

// Every local minimum, those on the boundary too, nearest first. Of a continuum of minima only
// some are given.
std::vector<CurvePoint> LocalClosestPoints(const Curve& curve, Vec3 position);
std::vector<SurfacePoint> LocalClosestPoints(const Surface& surface, Vec3 position);

}  // namespace standin
