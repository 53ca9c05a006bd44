// Analytic curves and surfaces by their standard forms. Outputs are not reset unless that is said.
#pragma once

#include <array>

#include <vormel/analytic.h>

namespace mendrix::ToMXApi::Common {

int AskPlane(MX_PLANE_t plane, MX_PLANE_form_t& form);
int AskCyl(MX_CYL_t cylinder, MX_CYL_form_t& form);
int AskCone(MX_CONE_t cone, MX_CONE_form_t& form);
int AskSphere(MX_SPHERE_t sphere, MX_SPHERE_form_t& form);
int AskTorus(MX_TORUS_t torus, MX_TORUS_form_t& form);

int AskCircleForm(MX_CIRCLE_t circle, MX_CIRCLE_form_t& form);
int AskEllipseForm(MX_ELLIPSE_t ellipse, MX_ELLIPSE_form_t& form);

int CreatePlane(const MX_PLANE_form_t& form, MX_PLANE_t& plane);
int CreateCyl(const MX_CYL_form_t& form, MX_CYL_t& cylinder);
int CreateCone(const MX_CONE_form_t& form, MX_CONE_t& cone);
int CreateSphere(const MX_SPHERE_form_t& form, MX_SPHERE_t& sphere);
int CreateTorus(const MX_TORUS_form_t& form, MX_TORUS_t& torus);
int CreateEllipse(const MX_ELLIPSE_form_t& form, MX_ELLIPSE_t& ellipse);

// All directions must be unit.
int CreateLine(const MX_VECTOR_t& location, const MX_VECTOR_t& direction, MX_LINE_t& line);
int CreateCircle(const MX_VECTOR_t& centre, const MX_VECTOR_t& axis,
                 const MX_VECTOR_t& refDirection, double radius, MX_CIRCLE_t& circle);
int CreatePlaneFromNormal(const MX_VECTOR_t& location, const MX_VECTOR_t& normal,
                          MX_PLANE_t& plane);
int CreatePlaneFromAxes(const MX_VECTOR_t& location, const MX_VECTOR_t& axis,
                        const MX_VECTOR_t& refDirection, MX_PLANE_t& plane);
int CreatePlaneFromBasisSet(const MX_PLACEMENT_t& placement, MX_PLANE_t& plane);

// A new cone through the same circle that widens the other way.
int ReverseCone(MX_CONE_t cone, MX_CONE_t& reversed);
// The other nappe, placed at the apex; `form` stands in for cone 0. MX_ERROR_no_solution for a cone
// too slender to have an apex. The output is 0 after a failure.
int ReverseConeAtApex(MX_CONE_t cone, MX_CONE_t& reversed, const MX_CONE_form_t* form = nullptr);

// Whether the tube reaches the axis; false after a failure.
int IsTorusDegenerate(MX_TORUS_t torus, bool& degenerate);
// The other part of such a torus, which has the major radius negated: the lemon for the apple and
// the reverse. MX_ERROR_unsuitable_entity for a ring torus. The output is 0 after a failure.
int ReplaceTorus(MX_TORUS_t torus, MX_TORUS_t& other);
// The points at which the tube meets the axis: none, one, or two in the order of the axis.
int FindTorusSingularPoints(MX_TORUS_t torus, int& count,
                            std::array<MX_VECTOR_t, 2>* positions = nullptr,
                            std::array<MX_UV_t, 2>* parameters = nullptr);

}  // namespace mendrix::ToMXApi::Common
