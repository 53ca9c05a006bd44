// Analytic surfaces with a full frame, as the surface simplifier hands them to the mesh and
// point-cloud fits, and their standard parameterisation. With c(u) = cos u X + sin u Y:
//   plane     L + u X + v Y
//   cylinder  L + r c(u) + v A
//   cone      L + (r + v tan a) c(u) + v A
//   sphere    L + r (cos v c(u) + sin v A)
//   torus     L + (R + r cos v) c(u) + r sin v A
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Marks a double that has not been computed; it is compared bit by bit.
inline constexpr double kUnsetValue = -1.9730218005416005e-63;
inline constexpr MX_VECTOR_t kUnsetVector{kUnsetValue, kUnsetValue, kUnsetValue};
bool IsUnsetValue(double value);

struct VHL_analytic_surface {
  int type = MX_CLASS_none;
  MX_VECTOR_t location = kUnsetVector;        // L
  MX_VECTOR_t axis = kUnsetVector;            // A, the normal of a plane
  MX_VECTOR_t refDirection = kUnsetVector;    // X, across the axis
  MX_VECTOR_t thirdDirection = kUnsetVector;  // Y = A × X
  double radius = kUnsetValue;  // of a cylinder, a sphere, a cone at L; the minor one of a torus
  double majorRadius = kUnsetValue;
  double halfAngle = kUnsetValue;
};

// Both fill every field and return true. Given a reference point, u = 0 lies on the far side of the
// axis from it.
bool MakeAnalyticCylinder(VHL_analytic_surface& surface, const MX_VECTOR_t& point,
                          const MX_VECTOR_t& direction, double radius,
                          const MX_VECTOR_t* reference);
bool MakeAnalyticCone(VHL_analytic_surface& surface, const MX_VECTOR_t& point,
                      const MX_VECTOR_t& direction, double halfAngle, double radius,
                      const MX_VECTOR_t* reference);

// The unit direction of the hint's part across the axis; any perpendicular for a null hint.
MX_VECTOR_t FrameFromAxis(const MX_VECTOR_t& axis, const MX_VECTOR_t& hint);

// A new kernel surface, or 0 and false.
bool CreateAnalyticSurf(const VHL_analytic_surface& surface, MX_SURF_t& surf);

// The parameters of the surface point nearest to the position; false for an unknown class.
bool ProjectToCandidate(const VHL_analytic_surface& surface, const MX_VECTOR_t& position, double& u,
                        double& v);
// The first derivatives of the standard parameterisation.
bool CandidateDerivatives(const VHL_analytic_surface& surface, double u, double v, MX_VECTOR_t& du,
                          MX_VECTOR_t& dv);

}  // namespace mendrix
