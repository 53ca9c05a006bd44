/*
 * Evaluates the old surface, projects that point onto the new one and compares the two normals
 * there by the sign of their dot product.
 */
#include "core/simplify/surf_sense.h"

#include "core/kw/surf.h"

namespace mendrix {

bool CompareSurfSense(MX_SURF_t surf, MX_SURF_t old, const MX_UV_t& uv, bool& sameSense) {
  MX_VECTOR_t point{};
  Vector3 oldNormal;
  if (!KW_Surf(old).EvalWithNormal(uv, point, oldNormal)) return false;
  KW_Surf wrapper(surf);
  MX_UV_t projected{};
  MX_VECTOR_t foot{};
  Vector3 normal;
  if (!wrapper.Project(point, projected) || !wrapper.EvalWithNormal(projected, foot, normal)) {
    return false;
  }
  // Perpendicular normals, with a product of 0, count as opposite.
  sameSense = Dot(normal, oldNormal) > 0.0;
  return true;
}

}  // namespace mendrix
