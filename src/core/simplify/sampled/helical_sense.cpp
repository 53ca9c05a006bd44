/*
 * Compares the facing of two surfaces by finding the point of the first nearest a position, then
 * the point of the second nearest that one, and taking the dot product of the two normals.
 */
#include <vormel/errors.h>

#include "core/simplify/sampled/helical_fit.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool HelicalSurfSense(MX_SURF_t surf, const MX_VECTOR_t& position, MX_SURF_t newSurf, bool& sense) {
  using namespace ToMXApi::Surf;
  sense = true;
  MX_UV_t uv{}, newUV{};
  MX_VECTOR_t onSurf{}, onNewSurf{}, normal{}, newNormal{};
  if (ClosestPointParams(surf, position, uv.u, uv.v, onSurf) != MX_ERROR_none ||
      ClosestPointParams(newSurf, onSurf, newUV.u, newUV.v, onNewSurf) != MX_ERROR_none ||
      EvalNormal(surf, uv, normal) != MX_ERROR_none ||
      EvalNormal(newSurf, newUV, newNormal) != MX_ERROR_none) {
    return false;
  }
  // Perpendicular normals give exactly 0 and count as opposed.
  sense = Dot(normal, newNormal) > 0.0;
  return true;
}

}  // namespace mendrix
