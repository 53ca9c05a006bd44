// The precision of edges and vertices: setting, lowering and resetting it, rebuilding bad edges and
// closing the gaps between fin curves. Exact topology has precision 5e-9; more is tolerant.
#pragma once

#include <vormel/local_edit.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_FIN_CURVES_t;
enum {
  MX_FIN_CURVES_any = 23550,
  MX_FIN_CURVES_smooth = 23551,  // new fin curves have no second-order breaks
};

// Whether a refusal with error 5164 names the edges that are too short: in a record of type 25922
// in the kernel's report, or else as the group of the thread's last error.
typedef int MX_SHORT_EDGES_t;
enum {
  MX_SHORT_EDGES_unnamed = 23730,
  MX_SHORT_EDGES_named = 23731,
};

typedef struct MX_EDGE_set_precision_2_o_t {
  int o_t_version;
  MX_FIN_CURVES_t fin_curves;
  MX_SHORT_EDGES_t short_edges;
} MX_EDGE_set_precision_2_o_t;
#define MX_EDGE_set_precision_2_o_defaults \
  { .o_t_version = 2, .fin_curves = MX_FIN_CURVES_any, .short_edges = MX_SHORT_EDGES_unnamed }

// Gives the edge a precision (2e-8 or more, or 5e-9 once its fin curves are detached), makes the
// missing fin curves, drops its own curve and raises its vertices to match. It may split the edge.
// Refuses with 1043 a precision that does not cover the fin curves, and with 5164 one whose grown
// vertices would swallow an edge.
MX_ERROR_t MX_EDGE_set_precision_2(MX_EDGE_t edge, double precision,
                                   const MX_EDGE_set_precision_2_o_t* options, int* n_new_edges,
                                   MX_EDGE_t** new_edges);

// MX_EDGE_set_precision_2 with the default options.
MX_ERROR_t MX_EDGE_set_precision(MX_EDGE_t edge, double precision, int* n_new_edges,
                                 MX_EDGE_t** new_edges);

// Where the exact curve of a reset edge comes from.
typedef int MX_RESET_METHOD_t;
enum {
  MX_RESET_METHOD_nominal_first =
      25090,  // the nominal curve if it fits the faces; serves every kind of edge
  MX_RESET_METHOD_recompute = 25091,  // from the surfaces of both faces
  MX_RESET_METHOD_intersect =
      25092,  // by intersecting the surfaces of both faces, which must differ
};

// The outcome of a reset. The model changes only with MX_RESET_done.
typedef int MX_RESET_t;
enum {
  MX_RESET_done = 17201,
  MX_RESET_no_exact_curve = 17202,  // the surfaces give none, being tangent for example
  MX_RESET_refused = 17203,
  MX_RESET_not_done = 17204,  // the edge was exact, or no curve lies within its precision
};

typedef struct MX_EDGE_reset_precision_2_o_t {
  int o_t_version;
  MX_RESET_METHOD_t method;
} MX_EDGE_reset_precision_2_o_t;
#define MX_EDGE_reset_precision_2_o_defaults \
  { .o_t_version = 1, .method = MX_RESET_METHOD_nominal_first }

// Makes a tolerant edge exact under the same tag, searching within its present precision.
MX_ERROR_t MX_EDGE_reset_precision_2(MX_EDGE_t edge, const MX_EDGE_reset_precision_2_o_t* options,
                                     MX_RESET_t* outcome);

// The largest precision that an optimised edge may end with.
typedef int MX_EDGE_LIMIT_t;
enum {
  MX_EDGE_LIMIT_own = 22880,
  MX_EDGE_LIMIT_given = 22881,
};

typedef int MX_EDGE_OPTIMISE_t;
enum {
  MX_EDGE_OPTIMISE_done = 22870,
  MX_EDGE_OPTIMISE_not_done = 22871,
};

typedef int MX_EDGE_OPTIMISE_BEHAVE_t;
enum {
  MX_EDGE_OPTIMISE_BEHAVE_as_27_0 = 25640,
  MX_EDGE_OPTIMISE_BEHAVE_current = 25641,
};

typedef struct MX_EDGE_optimise_o_t {
  int o_t_version;
  double max_precision;  // read with MX_EDGE_LIMIT_given
  MX_EDGE_LIMIT_t limit;
  MX_EDGE_OPTIMISE_BEHAVE_t behaviour;
} MX_EDGE_optimise_o_t;
#define MX_EDGE_optimise_o_defaults                                     \
  {                                                                     \
    .o_t_version = 2, .max_precision = 0.0, .limit = MX_EDGE_LIMIT_own, \
    .behaviour = MX_EDGE_OPTIMISE_BEHAVE_as_27_0                        \
  }

// Fits a tolerant edge's precision to the gap between its fin curves. `achievable` is the least
// precision that holds the curves, which a limit may keep the edge from getting.
MX_ERROR_t MX_EDGE_optimise(MX_EDGE_t edge, const MX_EDGE_optimise_o_t* options,
                            MX_EDGE_OPTIMISE_t* outcome, double* achievable);

typedef struct MX_EDGE_repair_o_t {
  int o_t_version;
  MX_LOGICAL_t have_tolerance;  // otherwise each edge's own precision is the limit
  double tolerance;
  MX_LOGICAL_t thorough;  // set for edges whose geometry is known to be bad
  MX_LOGICAL_t reserved;
} MX_EDGE_repair_o_t;
#define MX_EDGE_repair_o_defaults \
  { .o_t_version = 3, .have_tolerance = 0, .tolerance = 0.0, .thorough = 0, .reserved = 1 }

// Rebuilds the geometry of the edges from their faces, within the tolerance: exact where the
// surfaces allow it, else tolerant. Short edges in the way give 1043 or 1063; a tolerant rebuild
// next to a face without its surface gives 96.
MX_ERROR_t MX_EDGE_repair(int n_edges, const MX_EDGE_t* edges, const MX_EDGE_repair_o_t* options,
                          MX_TOPOL_track_r_t* tracking);

// Refuses with 1043 a sphere that would touch that of a vertex one edge away. The present value is
// always accepted.
MX_ERROR_t MX_VERTEX_set_precision(MX_VERTEX_t vertex, double precision);

// The largest precision that an optimised vertex may end with.
typedef int MX_VERTEX_LIMIT_t;
enum {
  MX_VERTEX_LIMIT_none = 22420,
  MX_VERTEX_LIMIT_given = 22421,
};

typedef int MX_VERTEX_OPTIMISE_t;
enum {
  MX_VERTEX_OPTIMISE_done = 22410,  // also when nothing had to change
  MX_VERTEX_OPTIMISE_not_done = 22411,
};

typedef struct MX_VERTEX_optimise_o_t {
  int o_t_version;
  double max_precision;  // read with MX_VERTEX_LIMIT_given
  MX_VERTEX_LIMIT_t limit;
  MX_BEHAVE_t behaviour;
} MX_VERTEX_optimise_o_t;
#define MX_VERTEX_optimise_o_defaults                                      \
  {                                                                        \
    .o_t_version = 2, .max_precision = 0.0, .limit = MX_VERTEX_LIMIT_none, \
    .behaviour = MX_BEHAVE_current                                         \
  }

// Shrinks the precision to what the curve ends and surfaces at the vertex need; may move its point.
MX_ERROR_t MX_VERTEX_optimise(MX_VERTEX_t vertex, const MX_VERTEX_optimise_o_t* options,
                              MX_VERTEX_OPTIMISE_t* outcome, double* achievable);

typedef int MX_GAP_METHOD_t;
enum {
  MX_GAP_METHOD_plain = 23680,
  MX_GAP_METHOD_thorough = 23681,
};

// Which gaps are closed. The three parameter levels, of rising strictness, close those in
// parameter space too, within the tolerance.
typedef int MX_GAP_MODE_t;
enum {
  MX_GAP_MODE_model_space = 23690,
  MX_GAP_MODE_parameter_loose = 23691,
  MX_GAP_MODE_parameter_strict = 23692,
  MX_GAP_MODE_parameter_strictest = 23693,
};

typedef int MX_GAP_REPORT_t;
enum {
  MX_GAP_REPORT_none = 24200,
  MX_GAP_REPORT_remaining = 24201,  // return the fins at the gaps that remain
};

typedef struct MX_LOOP_close_gaps_o_t {
  int o_t_version;
  MX_GAP_METHOD_t method;
  MX_GAP_MODE_t mode;
  double tolerance;
  MX_GAP_REPORT_t report;
} MX_LOOP_close_gaps_o_t;
#define MX_LOOP_close_gaps_o_defaults                                                 \
  {                                                                                   \
    .o_t_version = 4, .method = MX_GAP_METHOD_plain, .mode = MX_GAP_MODE_model_space, \
    .tolerance = 1e-6, .report = MX_GAP_REPORT_none                                   \
  }

// Makes the curves of adjacent fins of the loop meet.
MX_ERROR_t MX_LOOP_close_gaps(MX_LOOP_t loop, const MX_LOOP_close_gaps_o_t* options, int* n_fins,
                              MX_FIN_t** fins);

MX_END_DECLS
