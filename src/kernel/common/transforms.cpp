/*
 * Thin wrappers over the kernel's transform calls that hand back the kernel's code. The functions
 * that make a transform clear the output tag before the kernel runs, so an early failure cannot
 * leave an old tag behind. Only the rotation between two directions computes something itself: its
 * angle and axis.
 */
#include "kernel/common/transforms.h"

#include <numbers>

#include <vormel/copy.h>
#include <vormel/transform.h>

#include "core/util/vector/angles.h"
#include "core/util/vector/exact_vector.h"
#include "kernel/codes.h"
#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Common {
namespace {

// Within 5 degrees of parallel, a plain cross product loses too many digits to serve as an axis.
constexpr double kNearlyParallel = 5.0 * std::numbers::pi / 180.0;

}  // namespace

int CreateTransform(const MX_TRANSF_form_t& form, MX_TRANSF_t& transform) {
  transform = MX_ENTITY_null;
  return MX_TRANSF_create(&form, &transform);
}

int CreateTranslation(const MX_VECTOR_t& shift, MX_TRANSF_t& transform) {
  transform = MX_ENTITY_null;
  return MX_TRANSF_create_translation(shift, &transform);
}

int CreateRotation(const MX_VECTOR_t& centre, const MX_VECTOR_t& from, const MX_VECTOR_t& to,
                   MX_TRANSF_t& transform) {
  transform = MX_ENTITY_null;
  const double angle = PreciseAngleBetween(from, to);
  // The cross product shrinks near 180 degrees as well as near 0, so both ends take the precise
  // route: 3 and 178 degrees do, 90 does not.
  const bool nearlyParallel = angle < kNearlyParallel || angle > std::numbers::pi - kNearlyParallel;
  // The order `from`, `to` fixes the sense of the turn. From (1,0,0) to (0,2,0) the cross product
  // is (0,0,2), so the axis is (0,0,1) and the angle a quarter turn.
  const MX_VECTOR_t axis =
      nearlyParallel ? PreciseUnitCross(from, to) : UnitVector(Cross(from, to));
  return MX_TRANSF_create_rotation(centre, axis, angle, &transform);
}

int CreateRotationAbout(const MX_VECTOR_t& centre, const MX_VECTOR_t& axis, double angle,
                        MX_TRANSF_t& transform) {
  transform = MX_ENTITY_null;
  return MX_TRANSF_create_rotation(centre, axis, angle, &transform);
}

int TransformVector(const MX_VECTOR_t& vector, MX_TRANSF_t transform, MX_VECTOR_t& result) {
  return MX_VECTOR_transform(vector, transform, &result);
}

int ApplyTransform(MX_ENTITY_t entity, MX_TRANSF_t transform, int& failure) {
  return MX_ENTITY_apply_transf(entity, transform, &failure);
}

}  // namespace mendrix::ToMXApi::Common
