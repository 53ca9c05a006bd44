/*
 * Holds a rotation, translation and uniform scale, and applies them to points, analytic surface
 * forms and kernel entities. A point p maps to scale * (matrix * p + translation), so the
 * translation is itself scaled; the composing, inverting and scaling formulas all depend on that
 * order. Plane, cylinder, cone, sphere and torus surfaces are created anew from transformed forms,
 * while other surfaces and entities go through a kernel transform. That transform is made on first
 * need, kept in kernelTransf_ and dropped whenever Set changes the map.
 */
#include "core/util/relations/rigid_transform.h"

#include <cmath>

#include <vormel/errors.h>

#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/common/transforms.h"
#include "kernel/geom/copy.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

constexpr double kSingular = 1e-15;

// Reads the form of a surface, applies the given member function and creates a new surface from
// the result. A failure in either kernel call gives the null entity.
template <class Form>
MX_SURF_t Recreate(MX_SURF_t surf, int (*ask)(int, Form&), int (*create)(const Form&, int&),
                   const RigidTransform& transform,
                   Form (RigidTransform::*apply)(const Form&) const) {
  Form form{};
  MX_SURF_t moved = MX_ENTITY_null;
  return ask(surf, form) == MX_ERROR_none &&
                 create((transform.*apply)(form), moved) == MX_ERROR_none
             ? moved
             : MX_ENTITY_null;
}

}  // namespace

// Copies only the map; the target drops its own kernel transform and makes another when needed.
RigidTransform& RigidTransform::operator=(const RigidTransform& other) {
  if (this != &other) Set(other.map_);
  return *this;
}

void RigidTransform::Set(const Map& map) {
  kernelTransf_.Reset();
  map_ = map;
}

// Rodrigues' formula, which needs a unit direction. The translation is pivot minus the rotated
// pivot, so the pivot stays put: 90 degrees about z at (1, 0, 0) gives (1, -1, 0), which brings
// the rotated pivot (0, 1, 0) back.
void RigidTransform::SetRotation(const MX_VECTOR_t& pivot, const MX_VECTOR_t& direction,
                                 double angle) {
  const auto& [x, y, z] = direction;
  const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
  Set({.matrix = {{{x * x * k + c, x * y * k - z * s, x * z * k + y * s},
                   {x * y * k + z * s, y * y * k + c, y * z * k - x * s},
                   {x * z * k - y * s, y * z * k + x * s, z * z * k + c}}},
       .translation =
           k * (pivot - Dot(pivot, direction) * direction) - s * Cross(direction, pivot)});
}

bool RigidTransform::SetScaling(double factor, const MX_VECTOR_t& centre) {
  Reset();
  if (factor < kSingular) return false;
  // The centre stays fixed: factor 2 about x = 4 gives translation -2, so 4 maps to 2 * (4 - 2) =
  // 4 and 5 maps to 6.
  Set({.translation = (1.0 / factor - 1.0) * centre, .scale = factor});
  return true;
}

RigidTransform RigidTransform::Compose(const RigidTransform& first) const {
  const Map& inner = first.map_;
  RigidTransform composed;
  for (int row = 0; row < 3; ++row) {
    const auto& [x, y, z] = map_.matrix[row];
    composed.map_.matrix[row] = x * inner.matrix[0] + y * inner.matrix[1] + z * inner.matrix[2];
  }
  // The outer translation is divided by the inner scale because the combined scale multiplies the
  // whole sum afterwards.
  composed.map_.translation = Rotated(inner.translation) + map_.translation / inner.scale;
  composed.map_.scale = map_.scale * inner.scale;
  return composed;
}

bool RigidTransform::Inverse(RigidTransform& inverse) const {
  // A copy, so the map is still there after the Reset even if inverse is this very object.
  const auto [matrix, translation, scale] = map_;
  inverse.Reset();
  const double determinant = Dot(matrix[0], Cross(matrix[1], matrix[2]));
  if (std::abs(determinant) < kSingular) return false;
  const MX_VECTOR_t a = Cross(matrix[1], matrix[2]) / determinant;
  const MX_VECTOR_t b = Cross(matrix[2], matrix[0]) / determinant;
  const MX_VECTOR_t c = Cross(matrix[0], matrix[1]) / determinant;
  // The cross products over the determinant are the columns of the inverse, so the matrix need not
  // be orthogonal.
  inverse.map_.matrix = {{{a.x, b.x, c.x}, {a.y, b.y, c.y}, {a.z, b.z, c.z}}};
  // Uses the inverse matrix, which must be set by now. Scale 2 with translation -2 and no rotation
  // inverts to scale 0.5 with translation 4, which takes 6 back to 0.5 * (6 + 4) = 5.
  inverse.map_.translation = -scale * inverse.Rotated(translation);
  inverse.map_.scale = 1.0 / scale;
  return true;
}

bool RigidTransform::Invert() {
  RigidTransform inverse;
  if (!Inverse(inverse)) return false;
  *this = inverse;
  return true;
}

MX_VECTOR_t RigidTransform::Rotated(const MX_VECTOR_t& vector) const {
  return {Dot(map_.matrix[0], vector), Dot(map_.matrix[1], vector), Dot(map_.matrix[2], vector)};
}

MX_VECTOR_t RigidTransform::ApplyToPoint(const MX_VECTOR_t& point) const {
  return map_.scale * (Rotated(point) + map_.translation);
}

// Leaves out the translation but keeps the scale, so a unit vector does not stay one unless the
// scale is 1.
MX_VECTOR_t RigidTransform::ApplyToDirection(const MX_VECTOR_t& direction) const {
  return map_.scale * Rotated(direction);
}

// The axes are rotated without the scale, so that a rotation keeps them at unit length.
MX_PLACEMENT_t RigidTransform::ApplyToPlacement(const MX_PLACEMENT_t& placement) const {
  return {ApplyToPoint(placement.location), Rotated(placement.axis),
          Rotated(placement.ref_direction)};
}

MX_PLANE_form_t RigidTransform::ApplyToPlaneSf(const MX_PLANE_form_t& plane) const {
  const auto& [location, normal, reference] = plane.placement;
  const MX_VECTOR_t newReference = UnitVector(Rotated(reference));
  // Rebuilt from the two rotated in-plane directions, so it is perpendicular to the new reference
  // whatever rounding the matrix carries.
  const MX_VECTOR_t newNormal = UnitVector(Cross(newReference, Rotated(Cross(normal, reference))));
  return {{ApplyToPoint(location), newNormal, newReference}};
}

MX_CYL_form_t RigidTransform::ApplyToCylSf(const MX_CYL_form_t& cylinder) const {
  return {ApplyToPlacement(cylinder.placement), map_.scale * cylinder.radius};
}

MX_SPHERE_form_t RigidTransform::ApplyToCylSf(const MX_SPHERE_form_t& sphere) const {
  return {ApplyToPlacement(sphere.placement), map_.scale * sphere.radius};
}

// Uniform scaling does not change the half angle.
MX_CONE_form_t RigidTransform::ApplyToConeSf(const MX_CONE_form_t& cone) const {
  return {ApplyToPlacement(cone.placement), map_.scale * cone.radius, cone.half_angle};
}

MX_TORUS_form_t RigidTransform::ApplyToTorusSf(const MX_TORUS_form_t& torus) const {
  return {ApplyToPlacement(torus.placement), map_.scale * torus.major_radius,
          map_.scale * torus.minor_radius};
}

bool RigidTransform::CreateKernelTransf() const {
  if (kernelTransf_) return true;
  const auto& [m, t, scale] = map_;
  // The last element divides the other three coordinates, so 1 / scale there has the effect of
  // multiplying by scale.
  const MX_TRANSF_form_t form{{{m[0].x, m[0].y, m[0].z, t.x},
                               {m[1].x, m[1].y, m[1].z, t.y},
                               {m[2].x, m[2].y, m[2].z, t.z},
                               {0, 0, 0, 1.0 / scale}}};
  return Common::CreateTransform(form, kernelTransf_.Out()) == MX_ERROR_none;
}

bool RigidTransform::TransformSurface(MX_SURF_t surf, MX_SURF_t& moved) const {
  using Self = RigidTransform;
  moved = MX_ENTITY_null;
  switch (Common::AskEntityClass(surf)) {
    case MX_CLASS_plane:
      moved = Recreate(surf, Common::AskPlane, Common::CreatePlane, *this, &Self::ApplyToPlaneSf);
      break;
    case MX_CLASS_cyl:
      // ApplyToCylSf is overloaded for cylinders and spheres, so the form type has to be named
      // here and for the sphere.
      moved = Recreate<MX_CYL_form_t>(surf, Common::AskCyl, Common::CreateCyl, *this,
                                      &Self::ApplyToCylSf);
      break;
    case MX_CLASS_cone:
      moved = Recreate(surf, Common::AskCone, Common::CreateCone, *this, &Self::ApplyToConeSf);
      break;
    case MX_CLASS_sphere:
      moved = Recreate<MX_SPHERE_form_t>(surf, Common::AskSphere, Common::CreateSphere, *this,
                                         &Self::ApplyToCylSf);
      break;
    case MX_CLASS_torus:
      moved = Recreate(surf, Common::AskTorus, Common::CreateTorus, *this, &Self::ApplyToTorusSf);
      break;
    default:
      if (CreateKernelTransf()) Geom::Transform(surf, kernelTransf_.Get(), moved);
  }
  return moved != MX_ENTITY_null;
}

// The return value tells only whether the kernel transform could be made; failure is handed to
// ApplyTransform for its own outcome.
bool RigidTransform::ApplyToKernelEntity(MX_ENTITY_t entity, int& failure) const {
  if (!CreateKernelTransf()) return false;
  Common::ApplyTransform(entity, kernelTransf_.Get(), failure);
  return true;
}

}  // namespace mendrix
