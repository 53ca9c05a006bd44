// The move that makes a near relation between two surfaces exact.
#pragma once

#include <array>

#include <vormel/analytic.h>

#include "kernel/scoped_geom.h"

namespace mendrix {

// Maps a point p to scale * (matrix * p + translation). It starts as the identity.
class RigidTransform {
 public:
  RigidTransform() = default;
  // A copy makes a kernel transform of its own when it needs one.
  RigidTransform(const RigidTransform& other) : map_(other.map_) {}
  RigidTransform& operator=(const RigidTransform& other);

  void Reset() { Set({}); }
  // `direction` must be a unit vector.
  void SetRotation(const MX_VECTOR_t& pivot, const MX_VECTOR_t& direction, double angle);
  void SetTranslation(const MX_VECTOR_t& shift) { Set({.translation = shift}); }
  // A factor that is not positive gives false and the identity.
  bool SetScaling(double factor, const MX_VECTOR_t& centre);

  // This transform after `first`.
  RigidTransform Compose(const RigidTransform& first) const;
  // False for a singular matrix; `inverse` is then the identity, and Invert changes nothing.
  bool Inverse(RigidTransform& inverse) const;
  bool Invert();

  MX_VECTOR_t ApplyToPoint(const MX_VECTOR_t& point) const;
  // Scaled, not normalised.
  MX_VECTOR_t ApplyToDirection(const MX_VECTOR_t& direction) const;

  // Keeps the plane's frame orthonormal even if the matrix is slightly off a rotation.
  MX_PLANE_form_t ApplyToPlaneSf(const MX_PLANE_form_t& plane) const;
  MX_CYL_form_t ApplyToCylSf(const MX_CYL_form_t& cylinder) const;
  MX_SPHERE_form_t ApplyToCylSf(const MX_SPHERE_form_t& sphere) const;
  MX_CONE_form_t ApplyToConeSf(const MX_CONE_form_t& cone) const;
  MX_TORUS_form_t ApplyToTorusSf(const MX_TORUS_form_t& torus) const;

  // Makes a moved copy, which the caller owns; 0 and false if it cannot.
  bool TransformSurface(MX_SURF_t surf, MX_SURF_t& moved) const;
  // Moves the entity in place. True once the kernel has been asked, whatever `failure` says.
  bool ApplyToKernelEntity(MX_ENTITY_t entity, int& failure) const;

 private:
  using Matrix = std::array<MX_VECTOR_t, 3>;  // by rows

  struct Map {
    Matrix matrix{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    MX_VECTOR_t translation{};
    double scale = 1.0;
  };

  void Set(const Map& map);
  MX_VECTOR_t Rotated(const MX_VECTOR_t& vector) const;
  MX_PLACEMENT_t ApplyToPlacement(const MX_PLACEMENT_t& placement) const;
  bool CreateKernelTransf() const;

  Map map_;
  mutable ScopedEntity kernelTransf_;  // made when first needed
};

}  // namespace mendrix
