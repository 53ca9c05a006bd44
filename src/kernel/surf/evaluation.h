// Positions, derivatives and local measures of a surface. A failure leaves the outputs of a single
// evaluation untouched unless something else is said.
//
// A grid spreads its counts evenly over a box, sides included, with u varying fastest; a count of 1
// takes the middle.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Surf {

int Eval(MX_SURF_t surf, const MX_UV_t& uv, MX_VECTOR_t& position);
int EvalAt(MX_SURF_t surf, double u, double v, MX_VECTOR_t& position);
int EvalAtBoxCentre(MX_SURF_t surf, MX_VECTOR_t& position);
// Order 1 writes P, Su, Sv, and order 2 writes P, Su, Suu, Sv, Suv, Svv.
int EvalDerivs(MX_SURF_t surf, const MX_UV_t& uv, MX_VECTOR_t* values, int order);
// The position, then the derivative along the direction.
int EvalDirectionalDerivative(MX_SURF_t surf, const MX_UV_t& uv, const MX_UV_t& direction,
                              std::array<MX_VECTOR_t, 2>& values);

int EvalWithNormal(MX_SURF_t surf, double u, double v, MX_VECTOR_t& position, MX_VECTOR_t& normal);
// Zero after a failure.
int EvalNormal(MX_SURF_t surf, const MX_UV_t& uv, MX_VECTOR_t& normal);
int EvalNormalAt(MX_SURF_t surf, double u, double v, MX_VECTOR_t& normal);

// The principal curvatures and their directions.
int EvalCurvature(MX_SURF_t surf, const MX_UV_t& uv, std::array<double, 2>* curvatures,
                  std::array<MX_VECTOR_t, 2>* directions = nullptr, MX_VECTOR_t* normal = nullptr);

// Stops at the first failure, keeping the positions before it.
int EvalUVList(MX_SURF_t surf, std::span<const MX_UV_t> uvs, std::vector<MX_VECTOR_t>& positions,
               Existing existing = Existing::kClear);
// Replaces `positions`, from one kernel call.
int EvalAlongIsoparam(MX_SURF_t surf, bool uFixed, double fixedValue,
                      std::span<const double> params, std::vector<MX_VECTOR_t>& positions);

// One kernel call, whose failure leaves the list untouched. Positions within `excludedDistance` of
// `excluded` are left out.
int EvalGrid(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
             std::vector<MX_VECTOR_t>& positions, Existing existing = Existing::kClear,
             const MX_VECTOR_t* excluded = nullptr, double excludedDistance = 0.0);
// Replaces the lists, up to the first failure; those of the derivatives only if both are given.
int EvalGridPositions(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
                      std::vector<MX_VECTOR_t>* positions,
                      std::vector<MX_VECTOR_t>* uDerivatives = nullptr,
                      std::vector<MX_VECTOR_t>* vDerivatives = nullptr);
// Replaces the lists; a failure leaves them empty.
int EvalGridNormals(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
                    std::vector<MX_VECTOR_t>& positions, std::vector<MX_VECTOR_t>& normals);

// The least and the greatest speed along u and along v on a grid, and of the second over the first.
// It fails only if at least half of the points do.
int EvalDerivativeScales(MX_SURF_t surf, int uCount, int vCount, const MX_UVBOX_t& box,
                         MX_INTERVAL_t& uScale, MX_INTERVAL_t& vScale,
                         MX_INTERVAL_t* ratio = nullptr);
// The same within the box: exact for analytic surfaces, from a 10 by 10 grid for the others.
int AskDerivativeScales(MX_SURF_t surf, const MX_UVBOX_t& box, MX_INTERVAL_t& uScale,
                        MX_INTERVAL_t& vScale);

// The least convex and concave radii, as far as there are any, in the box or on the whole surface.
// The count and the radii are zero after a failure.
int FindMinRadii(MX_SURF_t surf, int& count, std::array<double, 2>& radii,
                 const MX_UVBOX_t* box = nullptr, std::array<MX_UV_t, 2>* params = nullptr);

}  // namespace mendrix::ToMXApi::Surf
