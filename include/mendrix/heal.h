// Options and results of healing curves, surfaces, trim data and edges.
#pragma once

#include <mendrix/base.h>
#include <vormel/sheets.h>
#include <vormel/tracking.h>

// Options of MND_GEOM_heal.
typedef struct MND_GEOM_heal_o_t {
  int o_t_version;
  int mnd_version;
  // How far the healed geometry may lie from the old (m). Default: 1e-6.
  double tolerance;
  // Repair geometry that crosses itself. Default: true.
  MX_LOGICAL_t remove_self_intersections;
  // Repair geometry that is not G1. Default: true.
  MX_LOGICAL_t remove_discontinuity;
  // The largest corner that is smoothed away (rad). Default: 0.1.
  double angular_tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_GEOM_heal_o_t;

#define MND_GEOM_heal_o_defaults                                                           \
  {                                                                                        \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6,                                 \
    .remove_self_intersections = MX_LOGICAL_true, .remove_discontinuity = MX_LOGICAL_true, \
    .angular_tolerance = 0.1, .thread_safety_policy = MND_thread_safety_chain              \
  }

// Options of MND_SURF_heal_trim_data.
typedef struct MND_SURF_heal_trim_data_o_t {
  int o_t_version;
  int mnd_version;
  // Remove curves shorter than min_length. Default: true.
  MX_LOGICAL_t remove_small_spcurves;
  // The length below which a curve is small (m). Default: 1e-6.
  double min_length;
  // Make consecutive curves meet. Default: true.
  MX_LOGICAL_t close_gaps;
  // Trim curves that cross. Default: true.
  MX_LOGICAL_t remove_intersections;
  // Remove spikes narrower than spike_tolerance. Default: true.
  MX_LOGICAL_t remove_spikes;
  // The width below which a corner is a spike (m). Default: 1e-6.
  double spike_tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_SURF_heal_trim_data_o_t;

#define MND_SURF_heal_trim_data_o_defaults                                                      \
  {                                                                                             \
    .o_t_version = 3, .mnd_version = 0, .remove_small_spcurves = MX_LOGICAL_true,               \
    .min_length = 1e-6, .close_gaps = MX_LOGICAL_true, .remove_intersections = MX_LOGICAL_true, \
    .remove_spikes = MX_LOGICAL_true, .spike_tolerance = 1e-6,                                  \
    .thread_safety_policy = MND_thread_safety_chain                                             \
  }

// Heals one B-curve, SP-curve, B-surface, offset, swept or spun surface into new geometry, and
// splits a healed B-curve, SP-curve or B-surface at the corners that remain. The given geometry is
// left as it was; one that needs no healing comes back as a copy. `new_geoms` is an array that
// the caller frees with MX_MEMORY_free, null when there is no geometry. A failure leaves both
// outputs as they were passed.
MND_API MND_ERROR_t MND_GEOM_heal(MX_GEOM_t geom, const MND_GEOM_heal_o_t* options,
                                  int* n_new_geoms, MX_GEOM_t** new_geoms);

// Repairs the trim data of a surface: SP-curves that are too short, that coincide with a
// neighbour or that run back along one are removed, and consecutive SP-curves of a loop that cross
// are trimmed or, across a small gap, extended to meet. The SP-curves of `trim_data` may be deleted
// or replaced; its arrays are only read. `healed_trim_data` gets four new arrays, which the caller
// frees with MX_MEMORY_free, with the loops and sets numbered from 1. A failure leaves it as it
// was.
MND_API MND_ERROR_t MND_SURF_heal_trim_data(MX_SURF_t surf, MX_SURF_trim_data_t trim_data,
                                            double tolerance,
                                            const MND_SURF_heal_trim_data_o_t* options,
                                            MX_SURF_trim_data_t* healed_trim_data);

// Options of MND_BODY_heal_edges.
typedef struct MND_BODY_heal_edges_o_t {
  int o_t_version;
  int mnd_version;
  // How far a surface or an edge may move (m). Default: 1e-6.
  double tolerance;
  // Delete edges that become redundant. Default: true.
  MX_LOGICAL_t merge_edges;
  MX_PMARK_t shared_pmark;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_heal_edges_o_t;

#define MND_BODY_heal_edges_o_defaults                                                     \
  {                                                                                        \
    .o_t_version = 4, .mnd_version = 0, .tolerance = 1e-6, .merge_edges = MX_LOGICAL_true, \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain                     \
  }

// Results of MND_BODY_heal_edges.
typedef struct MND_BODY_heal_edges_r_t {
  int n_healed_edges;
  // In the order of the body's edges.
  MX_EDGE_t* healed_edges;
} MND_BODY_heal_edges_r_t;

// Repairs the bad edges between the analytic faces of a solid or sheet body: the relations between
// neighbouring analytic surfaces that nearly hold are made exact by moving surfaces rigidly, and
// the bad edges are rebuilt from the exact surfaces. `results` lists the healed edges, in an array
// that MND_BODY_heal_edges_r_f frees; `tracking` records each edge removed as redundant, and is
// freed with MX_TOPOL_track_r_f. A refusal leaves both as they were passed.
MND_API MND_ERROR_t MND_BODY_heal_edges(MX_BODY_t body, const MND_BODY_heal_edges_o_t* options,
                                        MND_BODY_heal_edges_r_t* results,
                                        MX_TOPOL_track_r_t* tracking);

// Frees the array of healed edges and empties the results; results without edges are left alone.
MND_API MND_ERROR_t MND_BODY_heal_edges_r_f(MND_BODY_heal_edges_r_t* results);
