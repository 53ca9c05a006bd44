// Projection of curves onto surfaces and faces.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Makes the SP-curve of a bounded curve on a surface: the curve's normal projection, good to the
// tolerance. It runs with the curve if same_sense is set, else against it, and has the range of
// the interval. The array of new orphans is freed with MX_MEMORY_free.
MX_ERROR_t MX_CURVE_make_spcurves(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_SURF_t surf,
                                  MX_LOGICAL_t allow_degenerate, MX_LOGICAL_t same_sense,
                                  double tolerance, int* n_spcurves, MX_SPCURVE_t** spcurves);

typedef int MX_SPCURVES_degenerate_t;
enum { MX_SPCURVES_degenerate_omit = 23670 };  // no curve is made along a collapsed side

typedef int MX_SPCURVES_continuity_t;
enum { MX_SPCURVES_continuity_any = 23640, MX_SPCURVES_continuity_smooth = 23641 };

typedef struct MX_CURVE_make_spcurves_2_o_t {
  int o_t_version;  // 1
  MX_SPCURVES_degenerate_t degenerate;
  MX_LOGICAL_t same_sense;
  MX_SPCURVES_continuity_t continuity;
} MX_CURVE_make_spcurves_2_o_t;

MX_ERROR_t MX_CURVE_make_spcurves_2(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_SURF_t surf,
                                    double tolerance, const MX_CURVE_make_spcurves_2_o_t* options,
                                    int* n_spcurves, MX_SPCURVE_t** spcurves);

typedef int MX_PROJECT_method_t;
enum { MX_PROJECT_method_normal = 26523 };

typedef int MX_PROJECT_reach_t;
enum { MX_PROJECT_reach_unlimited = 25160, MX_PROJECT_reach_limited = 25161 };

// The form of the results; both give SP-curves.
typedef int MX_PROJECT_form_t;
enum { MX_PROJECT_form_default = 25170, MX_PROJECT_form_spcurve = 25172 };

typedef int MX_PROJECT_action_t;
enum { MX_PROJECT_action_make_curves = 25360, MX_PROJECT_action_imprint = 25361 };

typedef int MX_PROJECT_completion_t;
enum { MX_PROJECT_completion_none = 25340, MX_PROJECT_completion_to_edges = 25341 };

// Settings of which the kernel knows one value each.
enum {
  MX_PROJECT_tracking_default = 25152,
  MX_PROJECT_banned_classes_listed = 25140,
  MX_PROJECT_nominal_none = 25180,
  MX_PROJECT_connection_none = 25380,
  MX_PROJECT_split_default = 25351,
  MX_PROJECT_imprint_precision_default = 26210,
  MX_PROJECT_hidden_kept = 25370,
  MX_PROJECT_behaviour_current = 25520,
  MX_PROJECT_report_none = 25000
};

typedef struct MX_CURVE_project_o_t {
  int o_t_version;  // 6
  MX_PROJECT_method_t method;
  MX_LOGICAL_t have_direction;  // must be false
  MX_VECTOR_t direction;
  MX_LOGICAL_t both_ways;
  MX_PROJECT_reach_t reach;
  double max_distance;  // with a limited reach: a curve farther off gives nothing
  int tracking;
  int banning;
  const MX_CLASS_t* banned_classes;  // classes that a result may not have
  int n_banned_classes;
  MX_PROJECT_form_t form;
  int nominal;
  MX_LOGICAL_t have_tolerance;  // without it, 1e-6
  double tolerance;
  MX_PROJECT_action_t action;
  int connection;
  int split;
  MX_PROJECT_completion_t completion;
  int imprint_precision;
  double imprint_precision_value;
  int hidden;
  int behaviour;
  int report;
  MX_LOGICAL_t keep_points;
} MX_CURVE_project_o_t;

typedef struct MX_CURVE_projection_t {
  MX_CURVE_t curve;
  MX_INTERVAL_t interval;
} MX_CURVE_projection_t;

typedef struct MX_CURVE_project_r_t {
  int n_projections;
  MX_CURVE_projection_t* projections;
} MX_CURVE_project_r_t;

// Projects bounded curves along the normals onto targets (surfaces or faces). Either makes orphan
// SP-curves, or imprints the projections on the target faces. The tracking is freed with
// MX_ENTITY_track_r_f.
MX_ERROR_t MX_CURVE_project(int n_curves, const MX_CURVE_t* curves, const MX_INTERVAL_t* intervals,
                            int n_targets, const MX_ENTITY_t* targets,
                            const MX_CURVE_project_o_t* options, MX_CURVE_project_r_t* result,
                            MX_ENTITY_track_r_t* tracking);
MX_ERROR_t MX_CURVE_project_r_f(MX_CURVE_project_r_t* result);

MX_END_DECLS
