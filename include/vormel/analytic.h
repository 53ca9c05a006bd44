// Analytic curves and surfaces. An ask gives back the form of the creation bit for bit. Creation
// refuses directions that are not unit and at right angles, and radii that are not positive.
//
// Below, L is the location, A the axis, X the reference direction and
// c(t) = cos t X + sin t (A x X), with t in [0, 2 pi]. Normals point outwards.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// L + t direction.
typedef struct MX_LINE_form_t {
  MX_VECTOR_t location;
  MX_VECTOR_t direction;
} MX_LINE_form_t;
MX_ERROR_t MX_LINE_create(const MX_LINE_form_t* form, MX_LINE_t* line);
MX_ERROR_t MX_LINE_ask(MX_LINE_t line, MX_LINE_form_t* form);

// L + radius c(t).
typedef struct MX_CIRCLE_form_t {
  MX_PLACEMENT_t placement;
  double radius;
} MX_CIRCLE_form_t;
MX_ERROR_t MX_CIRCLE_create(const MX_CIRCLE_form_t* form, MX_CIRCLE_t* circle);
MX_ERROR_t MX_CIRCLE_ask(MX_CIRCLE_t circle, MX_CIRCLE_form_t* form);

// The first radius lies along X; either may be the larger.
typedef struct MX_ELLIPSE_form_t {
  MX_PLACEMENT_t placement;
  double first_radius;
  double second_radius;
} MX_ELLIPSE_form_t;
MX_ERROR_t MX_ELLIPSE_create(const MX_ELLIPSE_form_t* form, MX_ELLIPSE_t* ellipse);
MX_ERROR_t MX_ELLIPSE_ask(MX_ELLIPSE_t ellipse, MX_ELLIPSE_form_t* form);

// L + u X + v (A x X); the normal is A.
typedef struct MX_PLANE_form_t {
  MX_PLACEMENT_t placement;
} MX_PLANE_form_t;
MX_ERROR_t MX_PLANE_create(const MX_PLANE_form_t* form, MX_PLANE_t* plane);
MX_ERROR_t MX_PLANE_ask(MX_PLANE_t plane, MX_PLANE_form_t* form);

// L + radius c(u) + v A.
typedef struct MX_CYL_form_t {
  MX_PLACEMENT_t placement;
  double radius;
} MX_CYL_form_t;
MX_ERROR_t MX_CYL_create(const MX_CYL_form_t* form, MX_CYL_t* cyl);
MX_ERROR_t MX_CYL_ask(MX_CYL_t cyl, MX_CYL_form_t* form);

// L + (radius + v tan half_angle) c(u) + v A: one nappe, widening along A. The radius may be 0; the
// half angle lies strictly between 0 and pi / 2.
typedef struct MX_CONE_form_t {
  MX_PLACEMENT_t placement;
  double radius;
  double half_angle;
} MX_CONE_form_t;
MX_ERROR_t MX_CONE_create(const MX_CONE_form_t* form, MX_CONE_t* cone);
MX_ERROR_t MX_CONE_ask(MX_CONE_t cone, MX_CONE_form_t* form);

// L + radius (cos v c(u) + sin v A).
typedef struct MX_SPHERE_form_t {
  MX_PLACEMENT_t placement;
  double radius;
} MX_SPHERE_form_t;
MX_ERROR_t MX_SPHERE_create(const MX_SPHERE_form_t* form, MX_SPHERE_t* sphere);
MX_ERROR_t MX_SPHERE_ask(MX_SPHERE_t sphere, MX_SPHERE_form_t* form);

// L + (major + minor cos v) c(u) + minor sin v A. The sum of the radii must be positive. Where the
// tube reaches the axis, v ends there in two collapsed sides.
typedef struct MX_TORUS_form_t {
  MX_PLACEMENT_t placement;
  double major_radius;
  double minor_radius;
} MX_TORUS_form_t;
MX_ERROR_t MX_TORUS_create(const MX_TORUS_form_t* form, MX_TORUS_t* torus);
MX_ERROR_t MX_TORUS_ask(MX_TORUS_t torus, MX_TORUS_form_t* form);

MX_END_DECLS
