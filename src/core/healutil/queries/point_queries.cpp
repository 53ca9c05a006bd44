/*
 * Projects a point on a curve, surface or face and evaluates the geometry at the parameters found.
 * The functions differ in what they project on: the whole surface, the bounded face, or any
 * geometry whose class is asked first. Those that return int pass the kernel's code on, with 0 for
 * success.
 */
#include "core/healutil/queries/point_queries.h"

#include <vormel/errors.h>

#include "api/trace.h"
#include "core/util/topology/closest_params.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/face/queries.h"
#include "kernel/geom/range.h"
#include "kernel/surf/evaluation.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Beyond this a point is not where its caller meant it to be.
constexpr double kFarFromSurf = 1e-4;

// One direction is enough: a surface closed in u but not periodic there counts, whatever v is.
bool IsClosedButNotPeriodic(const MX_BSURF_form_t& form) {
  return (form.is_u_closed && !form.is_u_periodic) || (form.is_v_closed && !form.is_v_periodic);
}

}  // namespace

void EvalCurveTangentAtPoint(MX_CURVE_t curve, const MX_VECTOR_t& point, bool fromAbove,
                             MX_VECTOR_t& tangent) {
  double param = 0.0, distance = 0.0;
  FindClosestParamOnGeom(point, curve, param, distance);
  MX_VECTOR_t position{};
  // The flag is turned round because this call takes true for the side of lower parameters.
  Curve::EvalWithTanHanded(curve, param, !fromAbove, position, tangent);
}

int SurfNormalAtProjection(MX_SURF_t surf, const MX_VECTOR_t& point, MX_VECTOR_t& normal) {
  MX_UV_t uv{};
  double distance = 0.0;
  if (const int code = SurfParamAtPoint(point, surf, uv, distance)) return code;
  if (distance > kFarFromSurf) DebugTrace("Point far away from surf - %.8f\n", distance);
  return Surf::EvalNormalAt(surf, uv.u, uv.v, normal);
}

bool FaceNormalNearPoint(MX_FACE_t face, const MX_VECTOR_t& point, MX_VECTOR_t& normal) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  MX_RANGE_record_t nearest{};
  if (Face::AskOrientedSurf(face, surf, orientation) != MX_ERROR_none ||
      Topol::RangeVector(face, point, nearest) != MX_ERROR_none ||
      Surf::EvalNormalAt(surf, nearest.end.parameters[0], nearest.end.parameters[1], normal) !=
          MX_ERROR_none)
    return false;
  if (!orientation) normal = -normal;
  return true;
}

int ProjectPointOnGeom(const MX_VECTOR_t& point, MX_GEOM_t geom, double& distance,
                       MX_VECTOR_t* nearest) {
  distance = 0.0;
  if (nearest) *nearest = {};
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(geom, geomClass)) return code;
  if (geomClass == MX_CLASS_bsurf) {
    Common::ScopedBSurfForm form;
    if (Common::AskBSurf(geom, form) == MX_ERROR_none) {
      const bool refused = IsClosedButNotPeriodic(form);
      // The form is freed before either outcome is acted on, so a refused surface does not keep
      // its arrays, and a failure to free takes precedence over the refusal.
      if (const int code = Common::FreeBSurfSf(form.Release())) return code;
      if (refused) return kClosedBSurfNotProjected;
    }
  }
  if (nearest) return Geom::ClosestPoint(geom, point, *nearest, distance);
  return Geom::DistanceToPosition(geom, point, distance);
}

}  // namespace mendrix
