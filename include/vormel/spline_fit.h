// B-curves and B-surfaces made by interpolation and approximation: splines through points, fits,
// lofts, helices and degree lowering. Everything made here is a new orphan.
#pragma once

#include <vormel/geom.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Splines through points.

typedef int MX_SPLINE_end_t;
enum { MX_SPLINE_end_free = 18511 };  // no condition is put on this end

typedef int MX_SPLINE_spacing_t;
enum { MX_SPLINE_spacing_chordal = 18520 };  // parameter steps follow the distances

typedef struct MX_BCURVE_splinewise_sf_t {
  int degree;  // 3
  int n_positions;
  const MX_VECTOR_t* positions;
  MX_SPLINE_end_t start_condition;
  MX_SPLINE_end_t end_condition;
  MX_SPLINE_spacing_t spacing;
} MX_BCURVE_splinewise_sf_t;

// Makes the cubic spline through the positions, in their order. Refuses fewer than two positions
// (988), neighbours that coincide (977), positions that are not finite (911) and unknown end
// conditions (987).
MX_ERROR_t MX_BCURVE_create_splinewise(const MX_BCURVE_splinewise_sf_t* form, MX_BCURVE_t* bcurve);

typedef int MX_SPLINE_method_t;
enum { MX_SPLINE_method_default = 24181 };
typedef int MX_SPLINE_smoothing_t;
enum { MX_SPLINE_smoothing_default = 23110 };
typedef int MX_SPLINE_splitting_t;
enum { MX_SPLINE_splitting_none = 24010 };
typedef int MX_SPLINE_behaviour_t;
enum { MX_SPLINE_behaviour_current = 24302 };

typedef struct MX_BCURVE_create_spline_2_o_t {
  int o_t_version;     // 2
  double first_param;  // the range of the new curve; if periodic it includes the closing span
  double last_param;
  int n_params;              // 0: chordal parameters over the range
  const double* params;      // ascending
  const int* param_indices;  // the position that each parameter belongs to
  int n_derivatives;         // first derivatives at the two end positions only
  const MX_VECTOR_t* derivatives;
  const int* derivative_orders;
  const int* derivative_indices;
  MX_SPLINE_method_t method;
  MX_LOGICAL_t have_fit_tolerance;  // without it the curve passes through every position
  double fit_tolerance;             // the most that a position may be off the curve
  MX_LOGICAL_t have_chord_tolerance;
  double chord_tolerance;  // accepted and ignored
  MX_LOGICAL_t is_periodic;
  MX_SPLINE_smoothing_t smoothing;
  MX_SPLINE_splitting_t splitting;
  MX_SPLINE_behaviour_t behaviour;
} MX_BCURVE_create_spline_2_o_t;

typedef int MX_SPLINE_status_t;
enum { MX_SPLINE_status_made = 23090 };

typedef struct MX_BCURVE_spline_t {
  MX_BCURVE_t bcurve;
  double deviation;  // of the position farthest from the curve
} MX_BCURVE_spline_t;

typedef struct MX_BCURVE_spline_r_t {
  int n_splines;
  MX_BCURVE_spline_t* splines;
  MX_SPLINE_status_t status;
} MX_BCURVE_spline_r_t;

// Makes a smooth cubic B-curve through the positions, or within the fit tolerance of them. Its
// ends lie exactly on the first and last position.
MX_ERROR_t MX_BCURVE_create_spline_2(int n_positions, const MX_VECTOR_t* positions,
                                     const MX_BCURVE_create_spline_2_o_t* options,
                                     MX_BCURVE_spline_r_t* result);
MX_ERROR_t MX_BCURVE_spline_r_f(MX_BCURVE_spline_r_t* result);

// Fits to existing geometry.

typedef int MX_FIT_source_t;
enum { MX_FIT_source_curve = 23191, MX_FIT_source_surf = 23221 };

typedef int MX_FIT_status_t;
enum {
  MX_FIT_status_curve_fitted = 23200,
  MX_FIT_status_curve_out_of_tolerance = 23201,
  MX_FIT_status_surf_fitted = 23230,
  MX_FIT_status_surf_out_of_tolerance = 23231,
  MX_FIT_status_points_fitted = 24000,
  MX_FIT_status_points_out_of_tolerance = 24001
};

// A fit that misses its tolerance still gives its geometry, with the deviation reached.
typedef struct MX_FIT_r_t {
  MX_FIT_status_t status;
  double deviation;
} MX_FIT_r_t;

typedef struct MX_BCURVE_create_fitted_o_t {
  int o_t_version;  // 2
  MX_FIT_source_t source;
  MX_CURVE_t curve;
  MX_INTERVAL_t interval;
  double tolerance;
  double angular_tolerance;     // accepted and ignored
  MX_LOGICAL_t allow_rational;  // accepted and ignored: the fit is polynomial
} MX_BCURVE_create_fitted_o_t;

// Fits a smooth cubic B-curve to a curve, across any corners, keeping its ends and range.
MX_ERROR_t MX_BCURVE_create_fitted(const MX_BCURVE_create_fitted_o_t* options, MX_BCURVE_t* bcurve,
                                   MX_FIT_r_t* result);

typedef int MX_APPROX_form_t;
enum { MX_APPROX_form_bcurve = 22120 };

typedef struct MX_CURVE_make_approx_o_t {
  int o_t_version;  // 2
  MX_APPROX_form_t form;
  double tolerance;
  int continuity;  // a continuity level; the result has the second order whichever is asked
} MX_CURVE_make_approx_o_t;

// Makes a smooth B-curve without faults within the tolerance of a curve that may have corners or
// degeneracies; 1064 if there is none. A 2D curve gives a 2D curve.
MX_ERROR_t MX_CURVE_make_approx(MX_CURVE_t curve, MX_INTERVAL_t interval,
                                const MX_CURVE_make_approx_o_t* options, MX_CURVE_t* approximation);

typedef struct MX_BSURF_create_fitted_o_t {
  int o_t_version;  // 1
  MX_FIT_source_t source;
  MX_SURF_t surf;
  MX_INTERVAL_t u_range;
  MX_INTERVAL_t v_range;
  double tolerance;
  double angular_tolerance;  // accepted and ignored
} MX_BSURF_create_fitted_o_t;

// Fits a smooth bicubic B-surface to a surface, across any creases, keeping u and v.
MX_ERROR_t MX_BSURF_create_fitted(const MX_BSURF_create_fitted_o_t* options, MX_BSURF_t* bsurf,
                                  MX_FIT_r_t* result);

typedef int MX_CONSTRAINED_aim_t;
enum { MX_CONSTRAINED_aim_speed = 24870, MX_CONSTRAINED_aim_smoothness = 24871 };
typedef int MX_CONSTRAINED_behaviour_t;
enum { MX_CONSTRAINED_behaviour_current = 24861 };

typedef struct MX_BSURF_create_constrained_o_t {
  int o_t_version;  // 2
  int n_positions;
  const MX_VECTOR_t* positions;  // in any order
  const MX_VECTOR_t* normals;    // must be null
  MX_SURF_t seed_surf;           // near the positions, lending them parameters; or 0
  double tolerance;
  double angular_tolerance;  // accepted and ignored
  MX_CONSTRAINED_aim_t aim;
  MX_CONSTRAINED_behaviour_t behaviour;
} MX_BSURF_create_constrained_o_t;

// Fits a B-surface to scattered positions; it reaches a little beyond them.
MX_ERROR_t MX_BSURF_create_constrained(const MX_BSURF_create_constrained_o_t* options,
                                       MX_BSURF_t* bsurf, MX_FIT_r_t* result);

// Lofts.

typedef int MX_LOFT_twist_t;
enum { MX_LOFT_twist_free = 18530 };
typedef int MX_LOFT_collapse_t;
enum { MX_LOFT_collapse_none = 18550 };

typedef struct MX_BCURVE_make_bsurf_lofted_o_t {
  int o_t_version;  // 1
  MX_SPLINE_end_t start_condition;
  MX_SPLINE_end_t end_condition;
  MX_LOFT_twist_t corner_twists[4];
  MX_LOFT_collapse_t start_collapse;
  MX_LOFT_collapse_t end_collapse;
  MX_SPLINE_spacing_t spacing;
  MX_LOGICAL_t match_sections;  // the sections may differ in range, degree and knots
} MX_BCURVE_make_bsurf_lofted_o_t;

// Makes the B-surface through two or more sections: u runs along them, v across them in order.
MX_ERROR_t MX_BCURVE_make_bsurf_lofted(int n_bcurves, const MX_BCURVE_t* bcurves,
                                       const MX_BCURVE_make_bsurf_lofted_o_t* options,
                                       MX_BSURF_t* bsurf);

// Helices.
// The range is in turns, with the point or profile at 0. Each turn advances by the pitch along the
// axis and moves by the radial growth away from it.

MX_ERROR_t MX_POINT_make_helical_curve(MX_POINT_t point, const MX_AXIS_t* axis, MX_HAND_t hand,
                                       MX_INTERVAL_t turns, double pitch, double radial_growth,
                                       double tolerance, MX_CURVE_t* curve,
                                       MX_INTERVAL_t* interval);

// Gives a B-surface: u runs along the profile, v counts the turns.
MX_ERROR_t MX_CURVE_make_helical_surf(MX_CURVE_t profile, MX_INTERVAL_t interval,
                                      const MX_AXIS_t* axis, MX_HAND_t hand, MX_INTERVAL_t turns,
                                      double pitch, double radial_growth, double tolerance,
                                      MX_SURF_t* surf);

// Degree lowering: in place; 1064 if added knots cannot hold the tolerance.

typedef struct MX_BCURVE_lower_degree_o_t {
  int o_t_version;              // 1
  MX_LOGICAL_t have_tolerance;  // without it, the session precision
  double tolerance;
} MX_BCURVE_lower_degree_o_t;

MX_ERROR_t MX_BCURVE_lower_degree(MX_BCURVE_t bcurve, int decrease,
                                  const MX_BCURVE_lower_degree_o_t* options);

typedef struct MX_BSURF_lower_degree_o_t {
  int o_t_version;  // 1
  MX_LOGICAL_t have_tolerance;
  double tolerance;
} MX_BSURF_lower_degree_o_t;

MX_ERROR_t MX_BSURF_lower_degree(MX_BSURF_t bsurf, MX_DIRECTION_t direction, int decrease,
                                 const MX_BSURF_lower_degree_o_t* options);

MX_END_DECLS
