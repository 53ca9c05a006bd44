/*
 * Re-expresses on another surface the curves that a face's fins hold in surface parameters,
 * keeping each one's sense and interval.
 */
#include "modelling/fin_curves.h"

#include "geometry/approximate/sp_projection.h"
#include "model/geom.h"
#include "topology/attach.h"

namespace standin {

void ProjectFinCurvesOnto(Face face, Tag surface) {
  const SurfacePtr onto = SurfaceOf(surface);
  for (Fin fin : face.Fins()) {
    const CurveUse use = fin.OwnCurve();
    if (!use || !use.curve->As<SpCurve>()) continue;
    // A hundredth of the edge's precision, so 1e-3 gives 1e-5, but never finer than
    // kExactPrecision.
    const double tolerance = std::max(0.01 * fin.Edge().Precision(), kExactPrecision);
    const auto moved = ProjectToSpCurve(*use.curve, use.interval, onto, {.tolerance = tolerance});
    Require(moved.has_value(), MX_ERROR_request_refused, fin);
    SetCurve(fin, CreateSpCurve(surface, moved->curve->uvCurve), use.sense, use.interval);
  }
}

}  // namespace standin
