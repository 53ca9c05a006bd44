// Conversion of any curve or surface to a new B-curve or B-surface, over any interval or box, also
// across a seam. The result has that interval or box as its range. It is exact for B-geometry,
// conics and quadrics unless the options forbid that.
#pragma once

#include <vormel/geom.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Whether the continuity level of an options record is demanded of the result.
typedef int MX_BFORM_SMOOTHING_t;
enum {
  MX_BFORM_SMOOTHING_none = 23610,
  MX_BFORM_SMOOTHING_wanted = 23611,
  MX_BFORM_SMOOTHING_enforced = 23612
};

// Whether the result has the continuity that was demanded.
typedef int MX_BFORM_SMOOTHED_t;
enum { MX_BFORM_SMOOTHED_yes = 23630, MX_BFORM_SMOOTHED_no = 23631 };

typedef int MX_BCURVE_MADE_t;
enum {
  MX_BCURVE_MADE_exact = 24900,
  MX_BCURVE_MADE_within_tolerance = 24901,
  MX_BCURVE_MADE_within_deviation = 24902  // the tolerance was not met
};

typedef int MX_BSURF_MADE_t;
enum {
  MX_BSURF_MADE_exact = 23620,
  MX_BSURF_MADE_within_tolerance = 23621,
  MX_BSURF_MADE_within_deviation = 23622  // the tolerance was not met
};

// `cubic` asks for degree 3 and `polynomial` for no weights. Error 1064 if the tolerance cannot be
// met; it may be 0 where the result is exact.
MX_ERROR_t MX_CURVE_make_bcurve(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_LOGICAL_t cubic,
                                MX_LOGICAL_t polynomial, double tolerance, MX_BCURVE_t* bcurve,
                                MX_LOGICAL_t* exact);

typedef int MX_BCURVE_BEHAVE_t;
enum { MX_BCURVE_BEHAVE_current = 25580 };

typedef struct MX_CURVE_make_bcurve_2_o_t {
  int o_t_version;
  double tolerance;
  MX_LOGICAL_t has_degree;
  int degree;
  MX_BFORM_SMOOTHING_t smoothing;
  MX_CONTINUITY_t continuity;
  MX_LOGICAL_t polynomial;
  MX_LOGICAL_t reserved;
  MX_BCURVE_BEHAVE_t behaviour;
} MX_CURVE_make_bcurve_2_o_t, MX_CURVE_make_bcurve_array_o_t;
#define MX_CURVE_make_bcurve_2_o_defaults                                                  \
  {                                                                                        \
    .o_t_version = 2, .tolerance = 1e-6, .has_degree = 0, .degree = 3,                     \
    .smoothing = MX_BFORM_SMOOTHING_none, .continuity = MX_CONTINUITY_c1, .polynomial = 0, \
    .reserved = 0, .behaviour = MX_BCURVE_BEHAVE_current                                   \
  }
#define MX_CURVE_make_bcurve_array_o_defaults                                              \
  {                                                                                        \
    .o_t_version = 1, .tolerance = 1e-6, .has_degree = 0, .degree = 3,                     \
    .smoothing = MX_BFORM_SMOOTHING_none, .continuity = MX_CONTINUITY_c1, .polynomial = 0, \
    .reserved = 0, .behaviour = MX_BCURVE_BEHAVE_current                                   \
  }

// Corners are rounded off, within the tolerance, where continuity is demanded.
MX_ERROR_t MX_CURVE_make_bcurve_2(MX_CURVE_t curve, MX_INTERVAL_t interval,
                                  const MX_CURVE_make_bcurve_2_o_t* options,
                                  MX_BCURVE_MADE_t* status, MX_BCURVE_t* bcurve, double* deviation,
                                  MX_BFORM_SMOOTHED_t* smoothed);

typedef struct MX_CURVE_make_bcurve_array_r_t {
  MX_BCURVE_MADE_t status;
  MX_BCURVE_t bcurve;
  double deviation;
} MX_CURVE_make_bcurve_array_r_t;

// The same for several curves. The caller provides one result for each.
MX_ERROR_t MX_CURVE_make_bcurve_array(int n_curves, const MX_CURVE_t* curves,
                                      const MX_INTERVAL_t* intervals,
                                      const MX_CURVE_make_bcurve_array_o_t* options,
                                      MX_CURVE_make_bcurve_array_r_t* results);

typedef int MX_BSURF_BEHAVE_t;
enum {
  MX_BSURF_BEHAVE_current = 24970,
  MX_BSURF_BEHAVE_older_1 = 24971,
  MX_BSURF_BEHAVE_older_2 = 24972
};

typedef struct MX_SURF_make_bsurf_2_o_t {
  int o_t_version;
  double tolerance;
  MX_LOGICAL_t cubic;
  MX_LOGICAL_t polynomial;
  MX_BFORM_SMOOTHING_t smoothing;
  MX_CONTINUITY_t continuity;
  MX_BSURF_BEHAVE_t behaviour;
} MX_SURF_make_bsurf_2_o_t;
#define MX_SURF_make_bsurf_2_o_defaults                                   \
  {                                                                       \
    .o_t_version = 2, .tolerance = 1e-6, .cubic = 0, .polynomial = 0,     \
    .smoothing = MX_BFORM_SMOOTHING_none, .continuity = MX_CONTINUITY_c1, \
    .behaviour = MX_BSURF_BEHAVE_current                                  \
  }

// Creases are rounded off, within the tolerance, where continuity is demanded.
MX_ERROR_t MX_SURF_make_bsurf_2(MX_SURF_t surf, MX_UVBOX_t box,
                                const MX_SURF_make_bsurf_2_o_t* options, MX_BSURF_MADE_t* status,
                                MX_BSURF_t* bsurf, double* deviation,
                                MX_BFORM_SMOOTHED_t* smoothed);

typedef struct MX_SURF_make_bsurf_array_o_t {
  int o_t_version;
  double tolerance;
  MX_LOGICAL_t has_u_degree;
  int u_degree;
  MX_LOGICAL_t has_v_degree;
  int v_degree;
  MX_LOGICAL_t polynomial;
  MX_BFORM_SMOOTHING_t smoothing;
  MX_CONTINUITY_t continuity;
  int reserved;
} MX_SURF_make_bsurf_array_o_t;
#define MX_SURF_make_bsurf_array_o_defaults                                                   \
  {                                                                                           \
    .o_t_version = 1, .tolerance = 1e-6, .has_u_degree = 0, .u_degree = 0, .has_v_degree = 0, \
    .v_degree = 0, .polynomial = 0, .smoothing = MX_BFORM_SMOOTHING_none,                     \
    .continuity = MX_CONTINUITY_c1, .reserved = 0                                             \
  }

typedef struct MX_SURF_make_bsurf_array_r_t {
  MX_BSURF_MADE_t status;
  MX_BSURF_t bsurf;
  double deviation;
} MX_SURF_make_bsurf_array_r_t;

// The same for several surfaces. The caller provides one result for each.
MX_ERROR_t MX_SURF_make_bsurf_array(int n_surfs, const MX_SURF_t* surfs, const MX_UVBOX_t* boxes,
                                    const MX_SURF_make_bsurf_array_o_t* options,
                                    MX_SURF_make_bsurf_array_r_t* results);

MX_END_DECLS
