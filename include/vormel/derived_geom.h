// Curves and surfaces that are built on other geometry, and polylines. Creation takes the given
// geometry itself, not a copy, and asks give back those very tags.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// A two-dimensional B-curve in the parameter plane of a surface, with that B-curve's parameter.
typedef struct MX_SPCURVE_form_t {
  MX_SURF_t surf;
  MX_BCURVE_t bcurve;
} MX_SPCURVE_form_t;
MX_ERROR_t MX_SPCURVE_create(const MX_SPCURVE_form_t* form, MX_SPCURVE_t* spcurve);
MX_ERROR_t MX_SPCURVE_ask(MX_SPCURVE_t spcurve, MX_SPCURVE_form_t* form);

typedef int MX_EMBED_t;
enum { MX_EMBED_usual_1 = 24772, MX_EMBED_usual_2 = 26750, MX_EMBED_usual_3 = 26800 };

typedef struct MX_CURVE_embed_in_surf_2_o_t {
  int o_t_version;
  MX_LOGICAL_t has_interval;
  MX_INTERVAL_t interval;
  MX_EMBED_t reserved[3];
} MX_CURVE_embed_in_surf_2_o_t;
#define MX_CURVE_embed_in_surf_2_o_defaults                                \
  {                                                                        \
    .o_t_version = 3, .has_interval = 0, .interval = {0, 1}, .reserved = { \
      MX_EMBED_usual_1,                                                    \
      MX_EMBED_usual_2,                                                    \
      MX_EMBED_usual_3                                                     \
    }                                                                      \
  }

// Makes one SP-curve of a two-dimensional B-curve: of that curve itself, or of a copy of the
// interval if one is given.
MX_ERROR_t MX_CURVE_embed_in_surf_2(MX_CURVE_t curve, MX_SURF_t surf,
                                    const MX_CURVE_embed_in_surf_2_o_t* options, int* n_spcurves,
                                    MX_SPCURVE_t** spcurves);

typedef struct MX_TRCURVE_form_t {
  MX_CURVE_t basis;
  MX_INTERVAL_t interval;
} MX_TRCURVE_form_t;
MX_ERROR_t MX_TRCURVE_ask(MX_TRCURVE_t trcurve, MX_TRCURVE_form_t* form);

// The parameter that MX_CURVE_make_trimmed takes for `t`.
MX_ERROR_t MX_CURVE_convert_parm_to_internal(MX_CURVE_t curve, double t, double* internal);

// Makes a trimmed curve; of a trimmed curve, on the same basis. `failure` repeats the returned
// code. The interval must ascend (5028).
MX_ERROR_t MX_CURVE_make_trimmed(MX_CURVE_t curve, double low, double high, MX_TRCURVE_t* trcurve,
                                 MX_ERROR_t* failure);

// Position i has the parameter first_parameter + i. A closed polyline does not repeat its first
// position. An ask hands out `positions` for MX_MEMORY_free.
typedef struct MX_PLINE_form_t {
  int n_positions;
  MX_VECTOR_t* positions;
  MX_LOGICAL_t is_closed;
  double first_parameter;
} MX_PLINE_form_t;
MX_ERROR_t MX_PLINE_create(const MX_PLINE_form_t* form, MX_PLINE_t* pline);
MX_ERROR_t MX_PLINE_ask(MX_PLINE_t pline, MX_PLINE_form_t* form);

// The base moved along its normal, with the base's parameters.
typedef struct MX_OFFSET_form_t {
  MX_SURF_t base;
  double distance;
} MX_OFFSET_form_t;
MX_ERROR_t MX_OFFSET_create(const MX_OFFSET_form_t* form, MX_OFFSET_t* offset);
MX_ERROR_t MX_OFFSET_ask(MX_OFFSET_t offset, MX_OFFSET_form_t* form);

// profile(u) + v direction; the direction is unit.
typedef struct MX_SWEPT_form_t {
  MX_CURVE_t profile;
  MX_VECTOR_t direction;
} MX_SWEPT_form_t;
MX_ERROR_t MX_SWEPT_create(const MX_SWEPT_form_t* form, MX_SWEPT_t* swept);
MX_ERROR_t MX_SWEPT_ask(MX_SWEPT_t swept, MX_SWEPT_form_t* form);

// The surface that a curve sweeps: a plane for a line, a cylinder for a circle along its axis,
// otherwise a swept surface on that curve.
MX_ERROR_t MX_CURVE_sweep(MX_CURVE_t curve, MX_VECTOR_t direction, MX_SURF_t* surf);

// profile(u) turned about the axis by the angle v.
typedef struct MX_SPUN_form_t {
  MX_CURVE_t profile;
  MX_AXIS_t axis;
} MX_SPUN_form_t;
MX_ERROR_t MX_SPUN_create(const MX_SPUN_form_t* form, MX_SPUN_t* spun);
MX_ERROR_t MX_SPUN_ask(MX_SPUN_t spun, MX_SPUN_form_t* form);

// The spun surface of the whole curve.
MX_ERROR_t MX_CURVE_spin(MX_CURVE_t curve, MX_AXIS_t axis, MX_SURF_t* surf);

typedef struct MX_CURVE_spin_2_o_t {
  int o_t_version;
  MX_LOGICAL_t reserved;
  MX_LOGICAL_t has_range;
  MX_INTERVAL_t range;
} MX_CURVE_spin_2_o_t;
#define MX_CURVE_spin_2_o_defaults                                     \
  {                                                                    \
    .o_t_version = 1, .reserved = 0, .has_range = 0, .range = { 0, 0 } \
  }

// With a range, spins the whole stretch between two meetings with the axis that holds its middle.
MX_ERROR_t MX_CURVE_spin_2(MX_CURVE_t curve, MX_AXIS_t axis, const MX_CURVE_spin_2_o_t* options,
                           MX_SURF_t* surf);

// The envelope of a ball that rolls along the spine touching two surfaces. u is the spine's
// parameter; v runs from 0 on the first support to 1 on the second.
typedef struct MX_BLENDSF_form_t {
  MX_SURF_t supports[2];
  double offsets[2];  // from each support to the spine, along the support's normal
  MX_CURVE_t spine;
  MX_INTERVAL_t spine_interval;
} MX_BLENDSF_form_t;
MX_ERROR_t MX_BLENDSF_ask(MX_BLENDSF_t blendsf, MX_BLENDSF_form_t* form);

MX_END_DECLS
