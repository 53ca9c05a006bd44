// B-curves and B-surfaces: their forms, and edits of their knots, degrees and ranges.
//
// Forms hold distinct knots with multiplicities. Rational vertices are weighted, the weight last.
// Creation copies the arrays and refuses only malformed records: flags and weights are stored as
// given. An ask hands out each array for MX_MEMORY_free. Edits work in place, also on geometry that
// is in use.
#pragma once

#include <vormel/geom.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// What the maker of a spline says of it. The kernel stores these tokens and relies on none.
typedef int MX_SPLINE_CLAIM_t;
enum {
  MX_SPLINE_CLAIM_knots_unset = 8500,
  MX_SPLINE_CLAIM_knots_clamped = 8504,
  MX_SPLINE_CLAIM_self_int_unset = 8550,
  MX_SPLINE_CLAIM_no_self_int = 8551,
  MX_SPLINE_CLAIM_convexity_unset = 8600,
  MX_SPLINE_CLAIM_curve_shape_unset = 8650,
  MX_SPLINE_CLAIM_surface_shape_unset = 8700
};

typedef struct MX_BCURVE_form_t {
  int degree;
  int n_vertices;
  int dimension;  // 2 or 3, and one more if rational
  MX_LOGICAL_t is_rational;
  double* vertices;
  MX_SPLINE_CLAIM_t shape;
  int n_knots;
  int* multiplicities;
  double* knots;
  MX_SPLINE_CLAIM_t knot_kind;
  MX_LOGICAL_t is_periodic;
  MX_LOGICAL_t is_closed;
  MX_SPLINE_CLAIM_t self_int;
} MX_BCURVE_form_t;
#define MX_BCURVE_form_defaults                                                                \
  {                                                                                            \
    .degree = 0, .n_vertices = 0, .dimension = 0, .is_rational = 0, .vertices = 0,             \
    .shape = MX_SPLINE_CLAIM_curve_shape_unset, .n_knots = 0, .multiplicities = 0, .knots = 0, \
    .knot_kind = MX_SPLINE_CLAIM_knots_unset, .is_periodic = 0, .is_closed = 0,                \
    .self_int = MX_SPLINE_CLAIM_self_int_unset                                                 \
  }

MX_ERROR_t MX_BCURVE_create(const MX_BCURVE_form_t* form, MX_BCURVE_t* bcurve);
MX_ERROR_t MX_BCURVE_ask(MX_BCURVE_t bcurve, MX_BCURVE_form_t* form);

// Vertex (i, j), i along u, starts at (i * n_v_vertices + j) * dimension.
typedef struct MX_BSURF_form_t {
  int u_degree, v_degree;
  int n_u_vertices, n_v_vertices;
  int dimension;  // 3, or 4 if rational
  MX_LOGICAL_t is_rational;
  double* vertices;
  MX_SPLINE_CLAIM_t shape;
  int n_u_knots, n_v_knots;
  int *u_multiplicities, *v_multiplicities;
  double *u_knots, *v_knots;
  MX_SPLINE_CLAIM_t u_knot_kind, v_knot_kind;
  MX_LOGICAL_t is_u_periodic, is_v_periodic;
  MX_LOGICAL_t is_u_closed, is_v_closed;
  MX_SPLINE_CLAIM_t self_int;
  MX_SPLINE_CLAIM_t convexity;
} MX_BSURF_form_t;
#define MX_BSURF_form_defaults                                                                     \
  {                                                                                                \
    .u_degree = 0, .v_degree = 0, .n_u_vertices = 0, .n_v_vertices = 0, .dimension = 0,            \
    .is_rational = 0, .vertices = 0, .shape = MX_SPLINE_CLAIM_surface_shape_unset, .n_u_knots = 0, \
    .n_v_knots = 0, .u_multiplicities = 0, .v_multiplicities = 0, .u_knots = 0, .v_knots = 0,      \
    .u_knot_kind = MX_SPLINE_CLAIM_knots_unset, .v_knot_kind = MX_SPLINE_CLAIM_knots_unset,        \
    .is_u_periodic = 0, .is_v_periodic = 0, .is_u_closed = 0, .is_v_closed = 0,                    \
    .self_int = MX_SPLINE_CLAIM_self_int_unset, .convexity = MX_SPLINE_CLAIM_convexity_unset       \
  }

MX_ERROR_t MX_BSURF_create(const MX_BSURF_form_t* form, MX_BSURF_t* bsurf);
MX_ERROR_t MX_BSURF_ask(MX_BSURF_t bsurf, MX_BSURF_form_t* form);

typedef struct MX_BCURVE_ask_knots_o_t {
  int o_t_version;
  MX_LOGICAL_t reserved;
} MX_BCURVE_ask_knots_o_t;
#define MX_BCURVE_ask_knots_o_defaults \
  { .o_t_version = 1, .reserved = 0 }

// The distinct knots of a B-curve, or of the B-curve of an SP-curve.
MX_ERROR_t MX_BCURVE_ask_knots(MX_BCURVE_t bcurve, const MX_BCURVE_ask_knots_o_t* options,
                               int* n_knots, double** knots, int** multiplicities);

// The interior knots at which the tangent or the normal jumps, ascending.
MX_ERROR_t MX_BCURVE_find_g1_discontinuity(MX_BCURVE_t bcurve, int* n_breaks, double** breaks);
MX_ERROR_t MX_BSURF_find_g1_discontinuity(MX_BSURF_t bsurf, int* n_u_breaks, double** u_breaks,
                                          int* n_v_breaks, double** v_breaks);

// Adds one knot inside the range (else 120), up to a multiplicity of the degree (else 978). The
// shape does not change.
MX_ERROR_t MX_BCURVE_add_knot(MX_BCURVE_t bcurve, double t);
MX_ERROR_t MX_BSURF_add_u_knot(MX_BSURF_t bsurf, double u);
MX_ERROR_t MX_BSURF_add_v_knot(MX_BSURF_t bsurf, double v);

typedef struct MX_BSURF_remove_knots_o_t {
  int o_t_version;
  MX_LOGICAL_t has_tolerance;  // else the length resolution holds
  double tolerance;
  int n_knots;
  const int* indices;         // into the distinct knots
  const int* multiplicities;  // that each is to have left
} MX_BSURF_remove_knots_o_t;
#define MX_BSURF_remove_knots_o_defaults                                              \
  {                                                                                   \
    .o_t_version = 1, .has_tolerance = 0, .tolerance = 0, .n_knots = 0, .indices = 0, \
    .multiplicities = 0                                                               \
  }

// Lowers the multiplicities of the named knots as far as the tolerance allows, and gives the knots
// that the direction has afterwards.
MX_ERROR_t MX_BSURF_remove_knots(MX_BSURF_t bsurf, MX_DIRECTION_t direction,
                                 const MX_BSURF_remove_knots_o_t* options, int* n_knots,
                                 double** knots, int** multiplicities);

typedef struct MX_BCURVE_clamp_knots_o_t {
  int o_t_version;
} MX_BCURVE_clamp_knots_o_t, MX_BSURF_clamp_knots_o_t;
#define MX_BCURVE_clamp_knots_o_defaults \
  { .o_t_version = 1 }
#define MX_BSURF_clamp_knots_o_defaults \
  { .o_t_version = 1 }

// Gives the end knots full multiplicity. The shape and the flags stay.
MX_ERROR_t MX_BCURVE_clamp_knots(MX_BCURVE_t bcurve, const MX_BCURVE_clamp_knots_o_t* options);
MX_ERROR_t MX_BSURF_clamp_knots(MX_BSURF_t bsurf, const MX_BSURF_clamp_knots_o_t* options);

typedef struct MX_BCURVE_raise_degree_o_t {
  int o_t_version;
} MX_BCURVE_raise_degree_o_t, MX_BSURF_raise_degree_o_t;
#define MX_BCURVE_raise_degree_o_defaults \
  { .o_t_version = 1 }
#define MX_BSURF_raise_degree_o_defaults \
  { .o_t_version = 1 }

// The shape and the parameters stay.
MX_ERROR_t MX_BCURVE_raise_degree(MX_BCURVE_t bcurve, int increase,
                                  const MX_BCURVE_raise_degree_o_t* options);
MX_ERROR_t MX_BSURF_raise_degree(MX_BSURF_t bsurf, MX_DIRECTION_t direction, int increase,
                                 const MX_BSURF_raise_degree_o_t* options);

typedef struct MX_BSURF_reparameterise_o_t {
  int o_t_version;
  MX_LOGICAL_t has_u_range;
  MX_INTERVAL_t u_range;
  MX_LOGICAL_t has_v_range;
  MX_INTERVAL_t v_range;
  MX_LOGICAL_t transpose;  // done last
  MX_LOGICAL_t reverse_u;
  MX_LOGICAL_t reverse_v;
} MX_BSURF_reparameterise_o_t;
#define MX_BSURF_reparameterise_o_defaults                                                      \
  {                                                                                             \
    .o_t_version = 2, .has_u_range = 0, .u_range = {0, 1}, .has_v_range = 0, .v_range = {0, 1}, \
    .transpose = 0, .reverse_u = 0, .reverse_v = 0                                              \
  }

// Maps the parameters linearly. Refuses (34) a surface that faces or other geometry use.
MX_ERROR_t MX_BSURF_reparameterise(MX_BSURF_t bsurf, const MX_BSURF_reparameterise_o_t* options);

// The exact B-curve at constant u, or at constant v. A collapsed side is refused (914).
MX_ERROR_t MX_BSURF_make_bcurve_u_isoparam(MX_BSURF_t bsurf, double u, MX_BCURVE_t* bcurve);
MX_ERROR_t MX_BSURF_make_bcurve_v_isoparam(MX_BSURF_t bsurf, double v, MX_BCURVE_t* bcurve);

typedef struct MX_BCURVE_join_o_t {
  int o_t_version;
  MX_LOGICAL_t reserved;
} MX_BCURVE_join_o_t;
#define MX_BCURVE_join_o_defaults \
  { .o_t_version = 1, .reserved = 0 }

// A new curve of the given ones end to end, with the parameters at which they meet. Each keeps its
// parameter length, and corners stay. Error 984 if two of them do not meet.
MX_ERROR_t MX_BCURVE_join(int n_bcurves, const MX_BCURVE_t* bcurves,
                          const MX_BCURVE_join_o_t* options, MX_BCURVE_t* joined, int* n_joins,
                          double** joins);

typedef int MX_BCURVE_EXTEND_t;
enum {
  MX_BCURVE_EXTEND_none = 23080,
  MX_BCURVE_EXTEND_by_length = 23081,
  MX_BCURVE_EXTEND_by_fraction = 23083,  // of the curve's length
  MX_BCURVE_EXTEND_usual_behaviour = 23450
};

typedef int MX_BCURVE_EXTENDED_t;
enum { MX_BCURVE_EXTENDED_fully = 23070, MX_BCURVE_EXTENDED_refused = 23073 };

typedef struct MX_BCURVE_extension_t {
  MX_EXTENSION_SHAPE_t shape;
  MX_BCURVE_EXTEND_t measure;
  double amount;  // a negative one shortens the curve
} MX_BCURVE_extension_t;

typedef struct MX_BCURVE_extend_o_t {
  int o_t_version;
  MX_BCURVE_extension_t start, end;
  MX_BCURVE_EXTEND_t behaviour;
} MX_BCURVE_extend_o_t;
#define MX_BCURVE_extend_o_defaults                                                   \
  {                                                                                   \
    .o_t_version = 2, .start = {MX_EXTENSION_SHAPE_linear, MX_BCURVE_EXTEND_none, 0}, \
    .end = {MX_EXTENSION_SHAPE_linear, MX_BCURVE_EXTEND_none, 0},                     \
    .behaviour = MX_BCURVE_EXTEND_usual_behaviour                                     \
  }

// The old part keeps its parameters. A closed curve is refused through the status.
MX_ERROR_t MX_BCURVE_extend(MX_BCURVE_t bcurve, const MX_BCURVE_extend_o_t* options,
                            MX_BCURVE_EXTENDED_t* status);

MX_END_DECLS
