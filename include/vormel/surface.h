// Evaluating, measuring and extending surfaces of any class. A box on a periodic surface may cross
// the seam. Parameters that are not finite, and a surface that cannot be evaluated there, give
// error 120.
#pragma once

#include <vormel/geom.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// An unbounded direction gives a range that reaches far outside any model.
MX_ERROR_t MX_SURF_ask_uvbox(MX_SURF_t surf, MX_UVBOX_t* box);

// Writes the record of u, then that of v.
MX_ERROR_t MX_SURF_ask_params(MX_SURF_t surf, MX_PARAM_RANGE_t params[2]);

// Writes the position and the derivatives up to the given orders, the order in u varying fastest.
// With `triangular`, those whose total order exceeds the greater of the two are left out: (1, 1)
// gives P, Su, Sv, and (2, 2) gives P, Su, Suu, Sv, Suv, Svv. The total order is at most 3.
MX_ERROR_t MX_SURF_eval(MX_SURF_t surf, MX_UV_t uv, int u_order, int v_order,
                        MX_LOGICAL_t triangular, MX_VECTOR_t* values);

// The same, with the unit normal. At a pole that is the limit from inside.
MX_ERROR_t MX_SURF_eval_with_normal(MX_SURF_t surf, MX_UV_t uv, int u_order, int v_order,
                                    MX_LOGICAL_t triangular, MX_VECTOR_t* values,
                                    MX_VECTOR_t* normal);

// MX_SURF_eval at each pair of the given parameters, u varying fastest.
MX_ERROR_t MX_SURF_eval_grid(MX_SURF_t surf, int n_us, const double* us, int n_vs, const double* vs,
                             int u_order, int v_order, MX_LOGICAL_t triangular,
                             MX_VECTOR_t* values);

// The principal directions and curvatures, the greater in magnitude first. A curvature is positive
// where the surface bends away from its normal, as a sphere does.
MX_ERROR_t MX_SURF_eval_curvature(MX_SURF_t surf, MX_UV_t uv, MX_VECTOR_t* normal,
                                  MX_VECTOR_t* first_direction, MX_VECTOR_t* second_direction,
                                  double* first_curvature, double* second_curvature);

// The parameters of a position on the surface; error 915 for one off it.
MX_ERROR_t MX_SURF_parameterise_vector(MX_SURF_t surf, MX_VECTOR_t position, MX_UV_t* uv);

// The least convex radius of curvature (positive) and the least concave one (negative) in the box,
// as far as there are any, the smaller in magnitude first.
MX_ERROR_t MX_SURF_find_min_radii(MX_SURF_t surf, MX_UVBOX_t box, int* n_radii, double radii[2],
                                  MX_VECTOR_t positions[2], MX_UV_t parameters[2]);

// A tight box of any orientation; a mesh counts whole. `dimension`, which may be null, is the
// number of extents above the length resolution.
MX_ERROR_t MX_SURF_find_non_aligned_box(MX_SURF_t surf, MX_UVBOX_t box, MX_VECTOR_t* centre,
                                        MX_VECTOR_t axes[3], double half_extents[3],
                                        int* dimension);

typedef struct MX_SURF_find_discontinuity_o_t {
  int o_t_version;
  MX_CONTINUITY_t level;
  MX_LOGICAL_t has_box;
  MX_UVBOX_t box;
} MX_SURF_find_discontinuity_o_t;
#define MX_SURF_find_discontinuity_o_defaults                                        \
  {                                                                                  \
    .o_t_version = 1, .level = MX_CONTINUITY_c1, .has_box = 0, .box = { 0, 0, 0, 0 } \
  }

// The interior parameter lines across which the level fails, those in u first, each with the
// weakest failing level.
MX_ERROR_t MX_SURF_find_discontinuity(MX_SURF_t surf, const MX_SURF_find_discontinuity_o_t* options,
                                      int* n_breaks, double** parameters,
                                      MX_DIRECTION_t** directions, MX_CONTINUITY_t** kinds);

// A new curve at constant u, or at constant v. A collapsed side is refused (914).
MX_ERROR_t MX_SURF_make_curve_u_isoparam(MX_SURF_t surf, double u, MX_CURVE_t* curve);
MX_ERROR_t MX_SURF_make_curve_v_isoparam(MX_SURF_t surf, double v, MX_CURVE_t* curve);

typedef int MX_ISOCURVE_t;
enum {
  MX_ISOCURVE_any = 24550,
  MX_ISOCURVE_independent = 24551  // a curve that is not built on the surface
};

typedef struct MX_SURF_make_curve_isoparam_o_t {
  int o_t_version;
  MX_ISOCURVE_t kind;
  MX_LOGICAL_t want_interval;
} MX_SURF_make_curve_isoparam_o_t;
#define MX_SURF_make_curve_isoparam_o_defaults \
  { .o_t_version = 1, .kind = MX_ISOCURVE_any, .want_interval = 0 }

// The same for either direction, with the interval of the curve that lies in the surface's range.
MX_ERROR_t MX_SURF_make_curve_isoparam(MX_SURF_t surf, double parameter, MX_DIRECTION_t direction,
                                       const MX_SURF_make_curve_isoparam_o_t* options,
                                       MX_CURVE_t* curve, MX_INTERVAL_t* interval);

typedef int MX_SURF_EXTEND_t;
enum { MX_SURF_EXTEND_by_fractions = 22034, MX_SURF_EXTEND_usual_behaviour = 24810 };

typedef int MX_SURF_EXTENDED_t;
enum {
  MX_SURF_EXTENDED_fully = 22010,
  MX_SURF_EXTENDED_not_yet = 22011,  // only ever a caller's preset
  MX_SURF_EXTENDED_partly = 22012,
  MX_SURF_EXTENDED_refused = 22013,  // the surface is unchanged
  MX_SURF_EXTENDED_unknown = 22014   // only ever a caller's preset
};

typedef struct MX_SURF_extend_o_t {
  int o_t_version;
  MX_SURF_EXTEND_t measure;
  double u_low, u_high, v_low, v_high;  // how far at each side, as a fraction of the range
  MX_LOGICAL_t allow_partial;
  MX_EXTENSION_SHAPE_t shape;
  MX_SURF_EXTEND_t behaviour;
} MX_SURF_extend_o_t;
#define MX_SURF_extend_o_defaults                                                                  \
  {                                                                                                \
    .o_t_version = 3, .measure = MX_SURF_EXTEND_by_fractions, .u_low = 0, .u_high = 0, .v_low = 0, \
    .v_high = 0, .allow_partial = 1, .shape = MX_EXTENSION_SHAPE_smooth,                           \
    .behaviour = MX_SURF_EXTEND_usual_behaviour                                                    \
  }

// Extends the open sides in place, also under faces; the old part keeps its parameters. Sides that
// are infinite, joined or collapsed stay as they are.
MX_ERROR_t MX_SURF_extend(MX_SURF_t surf, const MX_SURF_extend_o_t* options,
                          MX_SURF_EXTENDED_t* status);

MX_END_DECLS
