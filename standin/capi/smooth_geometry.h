// Arguments of the functions that need geometry that can be evaluated and has derivatives.
#pragma once

#include "capi/call.h"
#include "capi/values.h"
#include "geometry/defects/data_faults.h"
#include "model/geom.h"

namespace standin {

// Refuses a spline whose weights are not all positive.
inline const CurvePtr& InEvaluableCurve(Tag curve) {
  Require(HasSoundWeights(*CurveOf(curve)), MX_ERROR_unsuitable_entity, curve);
  return CurveOf(curve);
}

// Refuses that, and a mesh.
inline const SurfacePtr& InSmoothSurface(Tag surf) {
  Require(!Is(surf, MX_CLASS_mesh), MX_ERROR_mesh_not_supported, surf);
  Require(HasSoundWeights(*SurfaceOf(surf)), MX_ERROR_unsuitable_entity, surf);
  return SurfaceOf(surf);
}

// An interval of the curve that is more than one parameter.
inline Interval InStretch(MX_INTERVAL_t interval, const Curve& curve) {
  const Interval stretch = InInterval(interval, curve.Param());
  Require(stretch.Length() > 0, MX_ERROR_bad_interval);
  return stretch;
}

// A tolerance for an approximation; one that rounding would swamp is raised.
inline double InFitTolerance(double tolerance) {
  return std::max(InTolerance(tolerance), 0.1 * kLengthResolution);
}

}  // namespace standin
