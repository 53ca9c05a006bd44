// Fitting a B-curve to a sequence of positions.
#pragma once

#include <mendrix/base.h>

// Options of MND_VECTOR_fit_bcurve.
typedef struct MND_VECTOR_fit_bcurve_o_t {
  int o_t_version;
  int mnd_version;
  // Join the positions by straight segments and heal that polyline into one curve. Default: true.
  MX_LOGICAL_t use_line_fit;
  // Pass a cubic spline through the positions. Default: false.
  MX_LOGICAL_t use_interpolation;
  MND_thread_safety_t thread_safety_policy;
} MND_VECTOR_fit_bcurve_o_t;

#define MND_VECTOR_fit_bcurve_o_defaults                                                   \
  {                                                                                        \
    .o_t_version = 3, .mnd_version = 0, .use_line_fit = MX_LOGICAL_true,                   \
    .use_interpolation = MX_LOGICAL_false, .thread_safety_policy = MND_thread_safety_chain \
  }

MX_BEGIN_DECLS

// Makes a new B-curve from the positions, in their order; 0 if the options choose neither method.
// Fails with MND_ERROR_wrong_entity for one position and MND_ERROR_unsuitable_entity if all
// coincide. A failure leaves `bcurve` untouched.
MND_API MND_ERROR_t MND_VECTOR_fit_bcurve(int n_vectors, const MX_VECTOR_t* vectors,
                                          const MND_VECTOR_fit_bcurve_o_t* options,
                                          MX_BCURVE_t* bcurve);

MX_END_DECLS
