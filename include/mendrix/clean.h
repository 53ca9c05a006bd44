// Options and results of cleaning and sewing bodies.
#pragma once

#include <stddef.h>

#include <mendrix/base.h>
#include <mendrix/simplify.h>
#include <vormel/tracking.h>

// Whether self-intersections of a mesh are repaired.
typedef int MND_MESH_fix_self_int_t;
enum { MND_MESH_fix_self_int_no = 10800, MND_MESH_fix_self_int_yes = 10801 };

// Whether facets that fold back over their neighbours are repaired.
typedef int MND_MESH_fix_foldover_t;
enum { MND_MESH_fix_foldover_no = 10900, MND_MESH_fix_foldover_yes = 10901 };

// What counts as a defect of a mesh.
typedef struct MND_BODY_facet_quality_o_t {
  int o_t_version;
  // The size below which a facet is degenerate (m). Default: 1e-8.
  double degen_tolerance;
  MND_MESH_fix_self_int_t mesh_fix_self_ints;
  // The width below which a gap is a slit (m). Default: 5e-5.
  double slit_tolerance;
  MND_MESH_fix_foldover_t mesh_fix_foldovers;
  // The angle below which two facets are folded over (rad). Default: 0.2.
  double max_foldover_angle;
  // The height below which a facet is flat (m). Default: 1e-8.
  double height_tolerance;
} MND_BODY_facet_quality_o_t;

#define MND_BODY_facet_quality_o_defaults                                                       \
  {                                                                                             \
    .o_t_version = 1, .degen_tolerance = 1e-8, .mesh_fix_self_ints = MND_MESH_fix_self_int_yes, \
    .slit_tolerance = 5e-5, .mesh_fix_foldovers = MND_MESH_fix_foldover_no,                     \
    .max_foldover_angle = 0.2, .height_tolerance = 1e-8                                         \
  }

// How a self-intersecting surface is repaired.
typedef int MND_BODY_clean_self_int_t;
enum {
  MND_BODY_clean_self_int_refit = 10230,     // by fitting a new surface
  MND_BODY_clean_self_int_fix_first = 10231  // by the kernel's fix, with the refit as fallback
};

// Whether a faulty face is remade as a blend.
typedef int MND_BODY_clean_to_blends_t;
enum {
  MND_BODY_clean_to_blends_no = 10090,
  MND_BODY_clean_to_blends_face = 10091,  // the face alone
  MND_BODY_clean_to_blends_chain = 10092  // with the other faces of its blend
};

// Whether nominal curves are healed.
typedef int MND_BODY_clean_nmnl_geom_t;
enum { MND_BODY_clean_nmnl_geom_no = 10110, MND_BODY_clean_nmnl_geom_yes = 10111 };

// Whether the call works on a copy and leaves its input as it is.
typedef int MND_ENTITY_copy_input_t;
enum { MND_ENTITY_copy_input_no = 10120, MND_ENTITY_copy_input_yes = 10121 };

// How the changed entities are reported.
typedef int MND_clean_tracking_t;
enum {
  MND_clean_tracking_none = 10300,
  MND_clean_tracking_returned = 10301,  // as kernel tracking records
  MND_clean_tracking_report = 10302     // as track records in the library report
};

// Whether the faults that remain are written to the library report.
typedef int MND_clean_report_t;
enum { MND_clean_report_no = 10330, MND_clean_report_yes = 10331 };

// Options of MND_BODY_clean.
typedef struct MND_BODY_clean_o_t {
  int o_t_version;
  int mnd_version;
  // Remove edges shorter than min_length. Default: false.
  MX_LOGICAL_t remove_small_edges;
  // The length below which an edge is small (m). Default: 0.0.
  double min_length;
  // How far a repair may move the model (m). Default: 1e-5.
  double tolerance;
  // Put repaired geometry in place with repair_tolerance, not tolerance. Default: false.
  MX_LOGICAL_t use_repair_tolerance;
  // The largest gap that a repair may leave (m). Default: 1e-5.
  double repair_tolerance;
  // Repair geometry that crosses itself. Default: true.
  MX_LOGICAL_t remove_self_intersections;
  MND_BODY_clean_self_int_t self_int_repair;
  // Repair geometry that is not G1. Default: true.
  MX_LOGICAL_t remove_discontinuity;
  // Leave surfaces and curves as they are. Default: false.
  MX_LOGICAL_t suppress_surf_modification;
  // Keep an edge's curve as its nominal curve when the edge becomes tolerant. Default: false.
  MX_LOGICAL_t preserve_nominal_geom;
  // The largest corner that is smoothed away (rad). Default: 0.1.
  double angular_tolerance;
  // Repair faces that clash. Default: false.
  MX_LOGICAL_t clean_fa_fa_error;
  // Simplify the geometry too. Default: false.
  MX_LOGICAL_t simplify;
  // Options of that simplification. Default: none.
  const MND_BODY_simplify_geom_o_t* simplify_geometry_options;
  // What counts as a defect of a mesh. Default: none.
  const MND_BODY_facet_quality_o_t* facet_quality_options;
  MND_BODY_clean_to_blends_t clean_to_blends;
  MND_BODY_clean_nmnl_geom_t clean_nmnl_geom;
  MND_ENTITY_copy_input_t clean_copy;
  MND_clean_tracking_t tracking_type;
  MND_clean_report_t clean_report;
  MX_PMARK_t shared_pmark;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_clean_o_t;

#define MND_BODY_clean_o_defaults                                                                  \
  {                                                                                                \
    .o_t_version = 15, .mnd_version = 0, .remove_small_edges = MX_LOGICAL_false,                   \
    .min_length = 0.0, .tolerance = 1e-5, .use_repair_tolerance = MX_LOGICAL_false,                \
    .repair_tolerance = 1e-5, .remove_self_intersections = MX_LOGICAL_true,                        \
    .self_int_repair = MND_BODY_clean_self_int_refit, .remove_discontinuity = MX_LOGICAL_true,     \
    .suppress_surf_modification = MX_LOGICAL_false, .preserve_nominal_geom = MX_LOGICAL_false,     \
    .angular_tolerance = 0.1, .clean_fa_fa_error = MX_LOGICAL_false, .simplify = MX_LOGICAL_false, \
    .simplify_geometry_options = NULL, .facet_quality_options = NULL,                              \
    .clean_to_blends = MND_BODY_clean_to_blends_no,                                                \
    .clean_nmnl_geom = MND_BODY_clean_nmnl_geom_no, .clean_copy = MND_ENTITY_copy_input_yes,       \
    .tracking_type = MND_clean_tracking_returned, .clean_report = MND_clean_report_no,             \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain                             \
  }

// Options of MND_BODY_clean_sheet.
typedef struct MND_BODY_clean_sheet_o_t {
  int o_t_version;
  int mnd_version;
  // Remove edges shorter than min_length. Default: false.
  MX_LOGICAL_t remove_small_edges;
  // The length below which an edge is small (m). Default: 0.0.
  double min_length;
  // Repair geometry that crosses itself. Default: true.
  MX_LOGICAL_t remove_self_intersections;
  MND_BODY_clean_self_int_t self_int_repair;
  // Remove spikes narrower than spike_tolerance. Default: true.
  MX_LOGICAL_t remove_spikes;
  // The width below which a corner is a spike (m). Default: 1e-6.
  double spike_tolerance;
  // How far a repair may move the model (m). Default: 1e-6.
  double tolerance;
  // Put repaired geometry in place with repair_tolerance, not tolerance. Default: false.
  MX_LOGICAL_t use_repair_tolerance;
  // The largest gap that a repair may leave (m). Default: 1e-6.
  double repair_tolerance;
  // Repair geometry that is not G1. Default: true.
  MX_LOGICAL_t remove_discontinuity;
  // Leave surfaces and curves as they are. Default: false.
  MX_LOGICAL_t suppress_surf_modification;
  // Keep an edge's curve as its nominal curve when the edge becomes tolerant. Default: false.
  MX_LOGICAL_t preserve_nominal_geom;
  // The largest corner that is smoothed away (rad). Default: 0.1.
  double angular_tolerance;
  // Simplify the geometry too. Default: false.
  MX_LOGICAL_t simplify;
  // Options of that simplification. Default: none.
  const MND_BODY_simplify_geom_o_t* simplify_geometry_options;
  // What counts as a defect of a mesh. Default: none.
  const MND_BODY_facet_quality_o_t* facet_quality_options;
  MND_BODY_clean_to_blends_t clean_to_blends;
  MND_BODY_clean_nmnl_geom_t clean_nmnl_geom;
  MND_ENTITY_copy_input_t clean_copy;
  MND_clean_tracking_t tracking_type;
  MND_clean_report_t clean_report;
  MX_PMARK_t shared_pmark;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_clean_sheet_o_t;

#define MND_BODY_clean_sheet_o_defaults                                                        \
  {                                                                                            \
    .o_t_version = 14, .mnd_version = 0, .remove_small_edges = MX_LOGICAL_false,               \
    .min_length = 0.0, .remove_self_intersections = MX_LOGICAL_true,                           \
    .self_int_repair = MND_BODY_clean_self_int_refit, .remove_spikes = MX_LOGICAL_true,        \
    .spike_tolerance = 1e-6, .tolerance = 1e-6, .use_repair_tolerance = MX_LOGICAL_false,      \
    .repair_tolerance = 1e-6, .remove_discontinuity = MX_LOGICAL_true,                         \
    .suppress_surf_modification = MX_LOGICAL_false, .preserve_nominal_geom = MX_LOGICAL_false, \
    .angular_tolerance = 0.1, .simplify = MX_LOGICAL_false, .simplify_geometry_options = NULL, \
    .facet_quality_options = NULL, .clean_to_blends = MND_BODY_clean_to_blends_no,             \
    .clean_nmnl_geom = MND_BODY_clean_nmnl_geom_no, .clean_copy = MND_ENTITY_copy_input_yes,   \
    .tracking_type = MND_clean_tracking_none, .clean_report = MND_clean_report_no,             \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain                         \
  }

// Options of MND_BODY_heal_and_sew.
typedef struct MND_BODY_heal_and_sew_o_t {
  int o_t_version;
  int mnd_version;
  // The largest corner that is smoothed away (rad). Default: 0.1.
  double angular_tolerance;
  // Fill the holes that sewing leaves. Default: true.
  MX_LOGICAL_t replace_missing_geometry;
  MND_ENTITY_copy_input_t heal_and_sew_copies;
  MX_PMARK_t shared_pmark;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_heal_and_sew_o_t;

#define MND_BODY_heal_and_sew_o_defaults                                                           \
  {                                                                                                \
    .o_t_version = 5, .mnd_version = 0, .angular_tolerance = 0.1,                                  \
    .replace_missing_geometry = MX_LOGICAL_true, .heal_and_sew_copies = MND_ENTITY_copy_input_yes, \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain                             \
  }

// What sewing left undone. The three numbered problems are those of the kernel's sewing, which says
// no more of them. Any other type but 0 is the token of a fault that the kernel's body check still
// finds on the returned body (an MX_FAULT_t), which heal-and-sew leaves unfixed.
typedef int MND_BODY_fault_type_t;
enum {
  MND_BODY_fault_type_unknown = 0,
  MND_BODY_fault_type_sewing_problem_1 = 10060,
  MND_BODY_fault_type_gap = 10061,  // the laminar edges round an open gap
  MND_BODY_fault_type_sewing_problem_2 = 10062,
  MND_BODY_fault_type_sewing_problem_3 = 10063,
  MND_BODY_fault_type_gap_at_vertex = 10064  // the vertex where all edges of a gap meet
};

// One fault of a sewn body.
typedef struct MND_BODY_fault_r_t {
  MND_BODY_fault_type_t type;
  int n_entities;
  // Its edges, or its one vertex; for a fault of the body check, the one or two entities that the
  // check names.
  MX_ENTITY_t* entities;
  // All 0 for a sewing fault; for a fault of the body check, the point at which it was found.
  MX_BOX_t location;
  // 0 in every fault that heal-and-sew lists.
  double value;
} MND_BODY_fault_r_t;

// The faults of one sewn body.
typedef struct MND_BODY_fault_list_r_t {
  int n_faults;
  MND_BODY_fault_r_t* faults;
} MND_BODY_fault_list_r_t;

// The sense of a parent-child relation of MND_TOPOL_clean.
typedef int MND_TOPOL_sense_t;
enum {
  MND_TOPOL_sense_none = 18540,     // every relation but loop to edge
  MND_TOPOL_sense_against = 18541,  // the loop runs against the edge
  MND_TOPOL_sense_with = 18542      // the loop runs with the edge
};

MX_BEGIN_DECLS

// Repairs the faults of a solid or sheet body, by default on a copy. The cleaned body comes back
// in cleaned_body, and with tracking_type MND_clean_tracking_returned what changed in tracking,
// whose arrays the caller frees with MX_TOPOL_track_r_f. A failed call leaves the body as it was.
MND_API MND_ERROR_t MND_BODY_clean(MX_BODY_t body, const MND_BODY_clean_o_t* options,
                                   MX_BODY_t* cleaned_body, MX_TOPOL_track_r_t* tracking);

// Repairs the faults of a sheet body. Once the options are accepted, the working body is written
// to cleaned_body also when the clean fails, or 0 when the failed clean left no such body (a copy
// is deleted, and a body that the undone work made is gone).
MND_API MND_ERROR_t MND_BODY_clean_sheet(MX_BODY_t body, const MND_BODY_clean_sheet_o_t* options,
                                         MX_BODY_t* cleaned_body);

// Heals the sheets and sews them into as few bodies as it can, filling holes if asked. Each
// returned body has a fault list at the same index: the sewing faults that remain on it, then the
// faults that the body check still finds on it. The caller releases each list with
// MND_BODY_fault_list_r_f, then frees both arrays with MX_MEMORY_free.
MND_API MND_ERROR_t MND_BODY_heal_and_sew(int n_bodies, const MX_BODY_t* bodies, double tolerance,
                                          const MND_BODY_heal_and_sew_o_t* options,
                                          int* n_sewn_bodies, MX_BODY_t** sewn_bodies,
                                          MND_BODY_fault_list_r_t** fault_lists);

// Frees the entities of every fault and the faults of the list, and empties it. A list with no
// faults is left as it is.
MND_API MND_ERROR_t MND_BODY_fault_list_r_f(MND_BODY_fault_list_r_t* fault_list);

// Orders a topology given by classes and parent-child relations (indices into classes) the way
// the kernel expects it: fins chained round their loops, loops oriented alike across the edges
// they share. The output arrays are the caller's, of n_topols and n_relations entries; nothing is
// written when the relations cannot describe a topology (15106).
MND_API MND_ERROR_t MND_TOPOL_clean(int n_topols, const MX_CLASS_t* classes, int n_relations,
                                    const int* parents, const int* children, const int* senses,
                                    int* clean_n_topols, MX_CLASS_t* clean_classes,
                                    int* clean_n_relations, int* clean_parents, int* clean_children,
                                    int* clean_senses);

MX_END_DECLS
