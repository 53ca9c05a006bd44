// Options and results of finding and removing short edges, small faces, slivers, spikes and gashes.
#pragma once

#include <stddef.h>

#include <mendrix/base.h>
#include <vormel/tracking.h>

// Options of MND_BODY_find_small_edges.
typedef struct MND_BODY_find_small_edges_o_t {
  int o_t_version;
  int mnd_version;
  // The length below which an edge is small (m). Default: 1e-6.
  double tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_find_small_edges_o_t;

#define MND_BODY_find_small_edges_o_defaults               \
  {                                                        \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6, \
    .thread_safety_policy = MND_thread_safety_chain        \
  }

// Options of MND_BODY_find_small_faces.
typedef struct MND_BODY_find_small_faces_o_t {
  int o_t_version;
  int mnd_version;
  // The size below which a face is small (m). Default: 1e-6.
  double face_size;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_find_small_faces_o_t;

#define MND_BODY_find_small_faces_o_defaults               \
  {                                                        \
    .o_t_version = 3, .mnd_version = 0, .face_size = 1e-6, \
    .thread_safety_policy = MND_thread_safety_chain        \
  }

// Options of MND_BODY_find_sliver_faces.
typedef struct MND_BODY_find_sliver_faces_o_t {
  int o_t_version;
  int mnd_version;
  // The width below which a face is a sliver (m). Default: 1e-6.
  double tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_find_sliver_faces_o_t;

#define MND_BODY_find_sliver_faces_o_defaults              \
  {                                                        \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6, \
    .thread_safety_policy = MND_thread_safety_chain        \
  }

// Options of MND_BODY_find_spikes.
typedef struct MND_BODY_find_spikes_o_t {
  int o_t_version;
  int mnd_version;
  // The width below which a corner is a spike (m). Default: 1e-6.
  double tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_find_spikes_o_t;

#define MND_BODY_find_spikes_o_defaults                    \
  {                                                        \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6, \
    .thread_safety_policy = MND_thread_safety_chain        \
  }

// Options of MND_BODY_find_gashes.
typedef struct MND_BODY_find_gashes_o_t {
  int o_t_version;
  int mnd_version;
  // The width below which an opening is a gash (m). Default: 1e-6.
  double gash_width_bound;
  // The largest ratio of a gash's width to its length. Default: 0.1.
  double gash_aspect_bound;
  int n_seed_edges;
  // Where to start the search; without any, the whole body is searched. Default: none.
  const MX_EDGE_t* seed_edges;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_find_gashes_o_t;

#define MND_BODY_find_gashes_o_defaults                                                     \
  {                                                                                         \
    .o_t_version = 2, .mnd_version = 0, .gash_width_bound = 1e-6, .gash_aspect_bound = 0.1, \
    .n_seed_edges = 0, .seed_edges = NULL, .thread_safety_policy = MND_thread_safety_chain  \
  }

// One chain of short edges.
typedef struct MND_BODY_edge_chain_r_t {
  int n_edges;
  // In chain order.
  MX_EDGE_t* edges;
  // Of each edge (m).
  double* length;
} MND_BODY_edge_chain_r_t;

// One spike.
typedef struct MND_BODY_spikes_r_t {
  int n_edges;
  MX_EDGE_t* edges;
  // At its base (m).
  double width;
} MND_BODY_spikes_r_t;

// One gash: a narrow opening with two long sides.
typedef struct MND_BODY_gashes_r_t {
  int n_tip_edges;
  // The edges that close its first end.
  MX_EDGE_t* tip_edges;
  int n_edges_on_inward_side;
  MX_EDGE_t* edges_on_inward_side;
  int n_edges_on_outward_side;
  MX_EDGE_t* edges_on_outward_side;
  int n_tail_edges;
  // The edges that close its second end.
  MX_EDGE_t* tail_edges;
  // In metres.
  double width;
} MND_BODY_gashes_r_t;

// Whether the wound that a removal leaves is healed.
typedef int MND_EDGE_heal_wound_t;
enum { MND_EDGE_heal_wound_no = 10350, MND_EDGE_heal_wound_yes = 10351 };

// Options of MND_BODY_remove_small_entity. Each list takes the results of the matching find call.
typedef struct MND_BODY_remove_small_entity_o_t {
  int o_t_version;
  int mnd_version;
  // Remove spikes narrower than spike_tolerance. Default: true.
  MX_LOGICAL_t remove_spikes;
  // The width below which a corner is a spike (m). Default: 1e-6.
  double spike_tolerance;
  int n_spikes;
  // The spikes to remove. Default: none.
  const MND_BODY_spikes_r_t* spikes;
  // Remove edges shorter than min_length. Default: true.
  MX_LOGICAL_t remove_small_edges;
  // The length below which an edge is small (m). Default: 1e-6.
  double min_length;
  int n_edge_chains;
  // The chains to remove. Default: none.
  const MND_BODY_edge_chain_r_t* edge_chains;
  // Remove faces smaller than face_size. Default: true.
  MX_LOGICAL_t remove_small_faces;
  // The size below which a face is small (m). Default: 1e-6.
  double face_size;
  int n_small_faces;
  // The small faces to remove. Default: none.
  const MX_FACE_t* small_faces;
  // Remove faces narrower than sliver_tolerance. Default: true.
  MX_LOGICAL_t remove_sliver_faces;
  // The width below which a face is a sliver (m). Default: 1e-6.
  double sliver_tolerance;
  int n_sliver_faces;
  // The slivers to remove. Default: none.
  const MX_FACE_t* sliver_faces;
  // Has no effect. Default: true.
  MX_LOGICAL_t remove_edge_pinches;
  // Has no effect. Default: 1e-6.
  double edge_pinch_tolerance;
  // Close gashes. Default: false.
  MX_LOGICAL_t remove_gashes;
  // The width below which an opening is a gash (m). Default: 1e-6.
  double gash_width_bound;
  // The largest ratio of a gash's width to its length. Default: 0.1.
  double gash_aspect_bound;
  int n_gashes;
  // The gashes to close. Default: none.
  const MND_BODY_gashes_r_t* gashes;
  MND_EDGE_heal_wound_t heal_wound;
  // How far a curve may move when a short edge goes (m). Default: 1e-6.
  double fitting_tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_remove_small_entity_o_t;

#define MND_BODY_remove_small_entity_o_defaults                                                    \
  {                                                                                                \
    .o_t_version = 6, .mnd_version = 0, .remove_spikes = MX_LOGICAL_true, .spike_tolerance = 1e-6, \
    .n_spikes = 0, .spikes = NULL, .remove_small_edges = MX_LOGICAL_true, .min_length = 1e-6,      \
    .n_edge_chains = 0, .edge_chains = NULL, .remove_small_faces = MX_LOGICAL_true,                \
    .face_size = 1e-6, .n_small_faces = 0, .small_faces = NULL,                                    \
    .remove_sliver_faces = MX_LOGICAL_true, .sliver_tolerance = 1e-6, .n_sliver_faces = 0,         \
    .sliver_faces = NULL, .remove_edge_pinches = MX_LOGICAL_true, .edge_pinch_tolerance = 1e-6,    \
    .remove_gashes = MX_LOGICAL_false, .gash_width_bound = 1e-6, .gash_aspect_bound = 0.1,         \
    .n_gashes = 0, .gashes = NULL, .heal_wound = MND_EDGE_heal_wound_no,                           \
    .fitting_tolerance = 1e-6, .thread_safety_policy = MND_thread_safety_chain                     \
  }

// The kinds of small entity.
typedef int MND_small_entity_type_t;
enum {
  MND_small_entity_type_edge_chain = 1001,
  MND_small_entity_type_small_face = 1002,
  MND_small_entity_type_sliver_face = 1003,
  MND_small_entity_type_spike = 1004,
  MND_small_entity_type_gash = 1007,
  MND_small_entity_type_short_narrow_face = 1009  // narrow, but not slender
};

// What became of a small entity.
typedef int MND_small_entity_status_t;
enum {
  MND_small_entity_status_removed = 1005,
  MND_small_entity_status_kept = 1006,
  MND_small_entity_status_not_recognised = 1008  // named by the caller, but not small
};

// The topology of one small entity.
typedef struct MND_small_entity_topols_r_t {
  int n_topols;
  MX_TOPOL_t* topols;
} MND_small_entity_topols_r_t;

// Results of MND_BODY_remove_small_entity: four parallel arrays.
typedef struct MND_BODY_remove_small_entity_r_t {
  int n_small_entities;
  MND_small_entity_type_t* entity_type;
  MND_small_entity_topols_r_t* small_entity_topols;
  // Length, size or width, by kind (m).
  double* size;
  MND_small_entity_status_t* status;
} MND_BODY_remove_small_entity_r_t;

// Whether small faces are searched for.
typedef int MND_find_small_face_t;
enum { MND_find_small_face_no = 10380, MND_find_small_face_yes = 10381 };

// Whether slivers and other narrow faces are searched for.
typedef int MND_find_sliver_face_t;
enum { MND_find_sliver_face_no = 10370, MND_find_sliver_face_yes = 10371 };

// Whether chains of short edges are searched for.
typedef int MND_find_small_edge_t;
enum { MND_find_small_edge_no = 10400, MND_find_small_edge_yes = 10401 };

// How slivers are reported.
typedef int MND_find_small_method_t;
enum {
  MND_find_small_method_regions = 10390,  // as narrow regions with their edges
  MND_find_small_method_whole_faces = 10391
};

// Options of MND_TOPOL_find_small_ents.
typedef struct MND_TOPOL_find_small_ents_o_t {
  int o_t_version;
  int mnd_version;
  // The size below which an entity is small (m). Default: 1e-6.
  double tolerance;
  MND_find_small_face_t identify_small_faces;
  MND_find_sliver_face_t identify_sliver_faces;
  MND_find_small_edge_t identify_small_edges;
  MND_find_small_method_t method;
  MX_PMARK_t shared_pmark;
  MND_thread_safety_t thread_safety_policy;
} MND_TOPOL_find_small_ents_o_t;

#define MND_TOPOL_find_small_ents_o_defaults                                                 \
  {                                                                                          \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6,                                   \
    .identify_small_faces = MND_find_small_face_yes,                                         \
    .identify_sliver_faces = MND_find_sliver_face_yes,                                       \
    .identify_small_edges = MND_find_small_edge_no, .method = MND_find_small_method_regions, \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain                       \
  }

// One small feature.
typedef struct MND_small_feature_r_t {
  MND_small_entity_type_t feature_type;
  // The face; for a chain, the body.
  MX_TOPOL_t topol;
  // Radius, width or length, by kind (m).
  double scale;
  // The half length of a short narrow face; otherwise as scale.
  double tolerance;
  // 0, 1 for a chain, or 4 for a region: tip, inward side, outward side, tail.
  int n_sub_topol_arrays;
  // The length of each array.
  int* n_sub_topols;
  // An empty array is null.
  MX_TOPOL_t** sub_topol_array;
  // The one allocation that the arrays point into.
  MX_TOPOL_t* sub_topol_block;
} MND_small_feature_r_t;

// Results of MND_TOPOL_find_small_ents.
typedef struct MND_TOPOL_find_small_ents_r_t {
  int n_small_features;
  MND_small_feature_r_t* small_features;
  // The cluster of each feature, or null.
  int* feature_cluster;
} MND_TOPOL_find_small_ents_r_t;

// The chains of short edges of a body. The records go to the caller in kernel memory: free each
// with MND_BODY_edge_chain_r_f, then the array with MX_MEMORY_free. None gives 0 and null.
MND_API MND_ERROR_t MND_BODY_find_small_edges(MX_BODY_t body,
                                              const MND_BODY_find_small_edges_o_t* options,
                                              int* n_returned_edge_chains,
                                              MND_BODY_edge_chain_r_t** returned_edge_chains);

// Frees the arrays of one chain; a chain without edges is left alone.
MND_API MND_ERROR_t MND_BODY_edge_chain_r_f(MND_BODY_edge_chain_r_t* chain);

// The small faces of a solid or sheet, each with its area or size, in two arrays of kernel memory
// that the caller frees with MX_MEMORY_free. The faces keep attributes that mark them small.
MND_API MND_ERROR_t MND_BODY_find_small_faces(MX_BODY_t body,
                                              const MND_BODY_find_small_faces_o_t* options,
                                              int* n_returned_faces, MX_FACE_t** returned_faces,
                                              double** face_sizes);

// The sliver faces of a solid or sheet with their widths, in two arrays of kernel memory that the
// caller frees with MX_MEMORY_free. The body is left as it was.
MND_API MND_ERROR_t MND_BODY_find_sliver_faces(MX_BODY_t body,
                                               const MND_BODY_find_sliver_faces_o_t* options,
                                               int* n_returned_faces, MX_FACE_t** returned_faces,
                                               double** sliver_widths);

// The spikes of a body. Free each record with MND_BODY_spikes_r_f, then the array with
// MX_MEMORY_free.
MND_API MND_ERROR_t MND_BODY_find_spikes(MX_BODY_t body, const MND_BODY_find_spikes_o_t* options,
                                         int* n_returned_spikes,
                                         MND_BODY_spikes_r_t** returned_spikes);

// Frees the edges of one spike; a spike without edges is left alone.
MND_API MND_ERROR_t MND_BODY_spikes_r_f(MND_BODY_spikes_r_t* spike);

// The gashes of a solid, sheet or wire. Free each record with MND_BODY_gashes_r_f, then the array
// with MX_MEMORY_free.
MND_API MND_ERROR_t MND_BODY_find_gashes(MX_BODY_t body, const MND_BODY_find_gashes_o_t* options,
                                         int* n_returned_gashes,
                                         MND_BODY_gashes_r_t** returned_gashes);

// Frees the four edge lists of one gash.
MND_API MND_ERROR_t MND_BODY_gashes_r_f(MND_BODY_gashes_r_t* gash);

// Removes the small entities of a solid or sheet in place, those the options give or, where none
// are given, those it finds, and tells what became of each. `tracking` comes back empty. Free the
// results with MND_BODY_remove_small_entity_r_f.
MND_API MND_ERROR_t MND_BODY_remove_small_entity(MX_BODY_t body,
                                                 const MND_BODY_remove_small_entity_o_t* options,
                                                 MX_TOPOL_track_r_t* tracking,
                                                 MND_BODY_remove_small_entity_r_t* results);

// Frees the arrays of the results and empties them.
MND_API MND_ERROR_t MND_BODY_remove_small_entity_r_f(MND_BODY_remove_small_entity_r_t* results);

// The small features of bodies, or of faces of one body, with the model left as it was. Null
// options are the defaults. Free the results with MND_TOPOL_find_small_ents_r_f.
MND_API MND_ERROR_t MND_TOPOL_find_small_ents(int n_topols, const MX_TOPOL_t* topols,
                                              const MND_TOPOL_find_small_ents_o_t* options,
                                              MND_TOPOL_find_small_ents_r_t* results);

// Frees the arrays of the results and empties them.
MND_API MND_ERROR_t MND_TOPOL_find_small_ents_r_f(MND_TOPOL_find_small_ents_r_t* results);
