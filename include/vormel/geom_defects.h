// The check of a single geometry, and finding and fixing its degeneracies and self-intersections.
// A fix makes new orphans and leaves the given geometry as it is.
#pragma once

#include <vormel/check.h>
#include <vormel/faults.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef struct MX_GEOM_check_o_t {
  int o_t_version;  // 3
  int max_faults;
  MX_CHECK_geometry_t geometry;
  MX_CHECK_scope_t scope;
  MX_CHECK_detail_t detail;
} MX_GEOM_check_o_t;

// Checks a point, curve or surface. The array of faults is freed with MX_MEMORY_free.
MX_ERROR_t MX_GEOM_check(MX_GEOM_t geom, const MX_GEOM_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults);

// Outcomes of a fix.

// What stands in the way of a complete fix.
typedef int MX_FIX_fault_t;
enum { MX_FIX_fault_none = 24030, MX_FIX_fault_remains = 24031 };

typedef int MX_FIX_status_t;
enum {
  MX_FIX_status_curve_complete = 24040,
  MX_FIX_status_curve_incomplete = 24041,
  MX_FIX_status_surf_fixed = 24060,
  MX_FIX_status_surf_failed = 24062
};

typedef int MX_FIX_method_t;
enum {
  MX_FIX_method_reshape = 24020,  // smooth the defect away, in one piece
  MX_FIX_method_cut_out = 24021   // leave the defect out
};

typedef struct MX_SURF_fixed_t {
  MX_SURF_t surf;  // 0 after a failure
  MX_FIX_status_t status;
  double deviation;
} MX_SURF_fixed_t;

// Degenerate curves: stretches or points at which the derivative vanishes.

typedef struct MX_CURVE_find_degens_o_t {
  int o_t_version;  // 1
} MX_CURVE_find_degens_o_t;

typedef struct MX_CURVE_degen_t {
  MX_INTERVAL_t range;
  MX_VECTOR_t position;
} MX_CURVE_degen_t;

typedef struct MX_CURVE_degens_t {
  int n_degens;
  MX_CURVE_degen_t* degens;
} MX_CURVE_degens_t;

MX_ERROR_t MX_CURVE_find_degens(MX_CURVE_t curve, const MX_CURVE_find_degens_o_t* options,
                                MX_CURVE_degens_t* degens);
MX_ERROR_t MX_CURVE_degens_f(MX_CURVE_degens_t* degens);

typedef struct MX_CURVE_fix_degens_o_t {
  int o_t_version;  // 1
  double tolerance;
} MX_CURVE_fix_degens_o_t;

typedef struct MX_CURVE_fix_degens_r_t {
  int n_curves;
  MX_CURVE_t* curves;  // in order, end to end; none if the whole curve is a point
} MX_CURVE_fix_degens_r_t;

MX_ERROR_t MX_CURVE_fix_degens(MX_CURVE_t curve, const MX_CURVE_degens_t* degens,
                               const MX_CURVE_fix_degens_o_t* options,
                               MX_CURVE_fix_degens_r_t* result);
MX_ERROR_t MX_CURVE_fix_degens_r_f(MX_CURVE_fix_degens_r_t* result);

// Self-intersecting curves.

typedef struct MX_CURVE_find_self_int_o_t {
  int o_t_version;  // 1
} MX_CURVE_find_self_int_o_t;

// Two parameters of one position.
typedef struct MX_PARAM_pair_t {
  double first;  // the smaller
  double second;
} MX_PARAM_pair_t;

typedef struct MX_CURVE_self_int_t {
  int n_pairs;  // one for a crossing; two, its ends, for a stretch that is run twice
  MX_PARAM_pair_t* pairs;
} MX_CURVE_self_int_t;

typedef struct MX_CURVE_self_ints_t {
  int n_self_ints;
  MX_CURVE_self_int_t* self_ints;
} MX_CURVE_self_ints_t;

MX_ERROR_t MX_CURVE_find_self_int(MX_CURVE_t curve, const MX_CURVE_find_self_int_o_t* options,
                                  MX_CURVE_self_ints_t* self_ints);
MX_ERROR_t MX_CURVE_self_ints_f(MX_CURVE_self_ints_t* self_ints);

typedef int MX_CURVE_fix_behaviour_t;
enum {
  MX_CURVE_fix_behaviour_until_27_1 = 25710,
  MX_CURVE_fix_behaviour_current = 25711,
  MX_CURVE_fix_behaviour_28_0 = 25712
};

typedef struct MX_CURVE_fix_self_int_o_t {
  int o_t_version;  // 2
  MX_FIX_method_t method;
  MX_LOGICAL_t allow_partial;  // give curves even if they still have faults
  double tolerance;            // for reshaping; a loop of any size can be cut out
  MX_LOGICAL_t have_angular_tolerance;
  double angular_tolerance;  // accepted and ignored
  MX_CURVE_fix_behaviour_t behaviour;
} MX_CURVE_fix_self_int_o_t;

typedef struct MX_CURVE_fix_self_int_r_t {
  int n_curves;
  MX_CURVE_t* curves;  // in order, end to end
  MX_FIX_fault_t fault;
  MX_FIX_status_t status;
} MX_CURVE_fix_self_int_r_t;

MX_ERROR_t MX_CURVE_fix_self_int(MX_CURVE_t curve, const MX_CURVE_self_ints_t* self_ints,
                                 const MX_CURVE_fix_self_int_o_t* options,
                                 MX_CURVE_fix_self_int_r_t* result);
MX_ERROR_t MX_CURVE_fix_self_int_r_f(MX_CURVE_fix_self_int_r_t* result);

// Degenerate surfaces: places without a normal, other than a proper pole.

typedef struct MX_SURF_find_degens_o_t {
  int o_t_version;  // 1
} MX_SURF_find_degens_o_t;

typedef struct MX_SURF_degen_t {
  MX_UVBOX_t uvbox;
  MX_VECTOR_t position;
} MX_SURF_degen_t;

typedef struct MX_SURF_degens_t {
  int n_degens;
  MX_SURF_degen_t* degens;
} MX_SURF_degens_t;

MX_ERROR_t MX_SURF_find_degens(MX_SURF_t surf, const MX_SURF_find_degens_o_t* options,
                               MX_SURF_degens_t* degens);
MX_ERROR_t MX_SURF_degens_f(MX_SURF_degens_t* degens);

typedef struct MX_SURF_fix_degens_o_t {
  int o_t_version;  // 1
  double tolerance;
} MX_SURF_fix_degens_o_t;

MX_ERROR_t MX_SURF_fix_degens(MX_SURF_t surf, const MX_SURF_degens_t* degens,
                              const MX_SURF_fix_degens_o_t* options, MX_SURF_fixed_t* result);

// Self-intersecting surfaces, folds included.

typedef struct MX_SURF_find_self_int_o_t {
  int o_t_version;  // 1
} MX_SURF_find_self_int_o_t;

typedef struct MX_SURF_self_int_t {
  MX_VECTOR_t position;
  int n_uvboxes;  // one for a fold, two for sheets that cross
  MX_UVBOX_t* uvboxes;
} MX_SURF_self_int_t;

typedef struct MX_SURF_self_ints_t {
  int n_self_ints;
  MX_SURF_self_int_t* self_ints;
} MX_SURF_self_ints_t;

MX_ERROR_t MX_SURF_find_self_int(MX_SURF_t surf, const MX_SURF_find_self_int_o_t* options,
                                 MX_SURF_self_ints_t* self_ints);
MX_ERROR_t MX_SURF_self_ints_f(MX_SURF_self_ints_t* self_ints);

typedef int MX_SURF_fix_scope_t;
enum { MX_SURF_fix_scope_whole = 24050 };

typedef struct MX_SURF_fix_self_int_o_t {
  int o_t_version;  // 1
  MX_FIX_method_t method;
  MX_LOGICAL_t allow_partial;  // accepted and ignored
  MX_SURF_fix_scope_t scope;
  double tolerance;
} MX_SURF_fix_self_int_o_t;

typedef struct MX_SURF_fix_self_int_r_t {
  int n_surfs;
  MX_SURF_fixed_t* surfs;
  MX_FIX_fault_t fault;
} MX_SURF_fix_self_int_r_t;

MX_ERROR_t MX_SURF_fix_self_int(MX_SURF_t surf, const MX_SURF_self_ints_t* self_ints,
                                const MX_SURF_fix_self_int_o_t* options,
                                MX_SURF_fix_self_int_r_t* result);
MX_ERROR_t MX_SURF_fix_self_int_r_f(MX_SURF_fix_self_int_r_t* result);

MX_END_DECLS
