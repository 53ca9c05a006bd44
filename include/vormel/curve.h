// Evaluating and measuring curves of any class. An interval on a periodic curve may cross the seam.
// A parameter that is not finite, and a curve that cannot be evaluated there, give error 120.
#pragma once

#include <vormel/geom.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// An unbounded curve gives an interval that reaches far outside any model.
MX_ERROR_t MX_CURVE_ask_interval(MX_CURVE_t curve, MX_INTERVAL_t* interval);
MX_ERROR_t MX_CURVE_ask_param(MX_CURVE_t curve, MX_PARAM_RANGE_t* param);

// Writes the position and then `n_derivatives` derivatives, at most 3.
MX_ERROR_t MX_CURVE_eval(MX_CURVE_t curve, double t, int n_derivatives, MX_VECTOR_t* values);

// The same, with the unit tangent.
MX_ERROR_t MX_CURVE_eval_with_tangent(MX_CURVE_t curve, double t, int n_derivatives,
                                      MX_VECTOR_t* values, MX_VECTOR_t* tangent);

// The same, as limits from one side.
MX_ERROR_t MX_CURVE_eval_with_tan_handed(MX_CURVE_t curve, double t, int n_derivatives,
                                         MX_HAND_t hand, MX_VECTOR_t* values, MX_VECTOR_t* tangent);

// The parameter of a position on the curve; error 67 for one off it.
MX_ERROR_t MX_CURVE_parameterise_vector(MX_CURVE_t curve, MX_VECTOR_t position, double* t);

// A new curve of the same class and range [a, b], on which t has become a + b - t.
MX_ERROR_t MX_CURVE_make_curve_reversed(MX_CURVE_t curve, MX_CURVE_t* reversed);

typedef struct MX_CURVE_find_box_o_t {
  int o_t_version;
  MX_LOGICAL_t has_interval;
  MX_INTERVAL_t interval;
} MX_CURVE_find_box_o_t;
#define MX_CURVE_find_box_o_defaults                          \
  {                                                           \
    .o_t_version = 1, .has_interval = 0, .interval = { 0, 0 } \
  }

// A tight box. An unbounded curve needs an interval.
MX_ERROR_t MX_CURVE_find_box(MX_CURVE_t curve, const MX_CURVE_find_box_o_t* options, MX_BOX_t* box);

// The arc length and, if `bounds` is not null, limits that hold the true length. Errors: 5028 for a
// reversed interval, 1057 for one under 1e-8, 120 for the whole of an unbounded curve.
MX_ERROR_t MX_CURVE_find_length(MX_CURVE_t curve, MX_INTERVAL_t interval, double* length,
                                MX_INTERVAL_t* bounds);

typedef int MX_FIND_VECTORS_t;
enum { MX_FIND_VECTORS_by_length_fraction = 24881, MX_FIND_VECTORS_from_start = 24950 };

typedef struct MX_CURVE_find_vectors_o_t {
  int o_t_version;
  int n_fractions;
  const double* fractions;  // each in [0, 1]
  MX_FIND_VECTORS_t measure;
  MX_FIND_VECTORS_t origin;
} MX_CURVE_find_vectors_o_t;
#define MX_CURVE_find_vectors_o_defaults                                                \
  {                                                                                     \
    .o_t_version = 1, .n_fractions = 0, .fractions = 0,                                 \
    .measure = MX_FIND_VECTORS_by_length_fraction, .origin = MX_FIND_VECTORS_from_start \
  }

typedef struct MX_CURVE_find_vectors_r_t {
  int n_positions;
  MX_VECTOR_t* positions;
} MX_CURVE_find_vectors_r_t;

// The positions at the given fractions of the interval's arc length.
MX_ERROR_t MX_CURVE_find_vectors(MX_CURVE_t curve, MX_INTERVAL_t interval, double accuracy,
                                 const MX_CURVE_find_vectors_o_t* options,
                                 MX_CURVE_find_vectors_r_t* result);
MX_ERROR_t MX_CURVE_find_vectors_r_f(MX_CURVE_find_vectors_r_t* result);

// A polyline along the interval, with both ends. A limit of 0 does not apply; with all three 0 the
// density is a useful default. `parameters` is written only if wanted. Errors 5028 and 1057 as for
// MX_CURVE_find_length.
MX_ERROR_t MX_CURVE_output_vectors(MX_CURVE_t curve, MX_INTERVAL_t interval,
                                   MX_LOGICAL_t want_parameters, double chord_tolerance,
                                   double angle_tolerance, double longest_chord, int* n_positions,
                                   MX_VECTOR_t** positions, double** parameters);

// The least radius of curvature; `n_radii` is 0 if the interval is straight, else 1.
MX_ERROR_t MX_CURVE_find_min_radius(MX_CURVE_t curve, MX_INTERVAL_t interval, int* n_radii,
                                    double* radius, MX_VECTOR_t* position, double* t);

typedef struct MX_CURVE_find_discontinuity_o_t {
  int o_t_version;
  MX_CONTINUITY_t level;
  MX_LOGICAL_t has_interval;
  MX_INTERVAL_t interval;
} MX_CURVE_find_discontinuity_o_t;
#define MX_CURVE_find_discontinuity_o_defaults                                           \
  {                                                                                      \
    .o_t_version = 1, .level = MX_CONTINUITY_c1, .has_interval = 0, .interval = { 0, 1 } \
  }

// The interior parameters at which the level fails, ascending, each with the weakest failing level.
MX_ERROR_t MX_CURVE_find_discontinuity(MX_CURVE_t curve,
                                       const MX_CURVE_find_discontinuity_o_t* options,
                                       int* n_breaks, double** parameters, MX_CONTINUITY_t** kinds);

typedef int MX_ISOPARAM_t;
enum { MX_ISOPARAM_no = 25310, MX_ISOPARAM_yes = 25319 };

// How an isoparameter curve runs against the surface's other parameter.
typedef int MX_ISOPARAM_SENSE_t;
enum {
  MX_ISOPARAM_SENSE_along = 25320,
  MX_ISOPARAM_SENSE_against = 25321,
  MX_ISOPARAM_SENSE_unknown = 25322
};

typedef struct MX_CURVE_is_isoparam_o_t {
  int o_t_version;
  MX_LOGICAL_t reserved[2];
} MX_CURVE_is_isoparam_o_t;
#define MX_CURVE_is_isoparam_o_defaults    \
  {                                        \
    .o_t_version = 1, .reserved = { 0, 0 } \
  }

// Whether the interval lies along one parameter line of the surface. If so, the further outputs
// (each may be null) give the constant parameter, which one it is, and what the other one covers.
MX_ERROR_t MX_CURVE_is_isoparam(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_SURF_t surf,
                                const MX_CURVE_is_isoparam_o_t* options, MX_ISOPARAM_t* status,
                                double* parameter, MX_DIRECTION_t* direction,
                                MX_INTERVAL_t* covered, MX_ISOPARAM_SENSE_t* sense);

MX_END_DECLS
