// Fidelity information: test points stored on faces, edges and vertices before a repair and checked
// against the body after it.
#pragma once

#include <mendrix/base.h>

// The test points of one entity of the application.
typedef struct MND_TOPOL_fidelity_info_t {
  // The application's own name for the entity.
  int application_entity_id;
  int n_test_points;
  MX_VECTOR_t* test_points;
  // Where each point lies on its geometry; may be null.
  double* test_parameters;
} MND_TOPOL_fidelity_info_t;

// Options of MND_TOPOL_generate_fidelity_info.
typedef struct MND_TOPOL_generate_fidelity_info_o_t {
  int o_t_version;
  int mnd_version;
  // The fewest test points to make. Default: 0.
  int quantity_lower_bound;
  // The most test points to make. Default: 0.
  int quantity_upper_bound;
  // Test points per unit of length or area, within those bounds; a face of a mesh gets one at
  // each mesh vertex and facet whatever the bounds. Default: 10.0.
  double preferred_density;
  MND_thread_safety_t thread_safety_policy;
} MND_TOPOL_generate_fidelity_info_o_t;

#define MND_TOPOL_generate_fidelity_info_o_defaults                                           \
  {                                                                                           \
    .o_t_version = 3, .mnd_version = 0, .quantity_lower_bound = 0, .quantity_upper_bound = 0, \
    .preferred_density = 10.0, .thread_safety_policy = MND_thread_safety_chain                \
  }

// Which infidelities a check reports.
typedef int MND_BODY_find_infidelity_t;
enum {
  MND_BODY_find_infidelity_first = 1010,             // the first one found
  MND_BODY_find_infidelity_worst = 1011,             // the largest of the call
  MND_BODY_find_infidelity_worst_per_entity = 1012,  // the largest of each application entity
  MND_BODY_find_infidelity_all = 1013                // one per test point
};

// Options of MND_BODY_check_fidelity.
typedef struct MND_BODY_check_fidelity_o_t {
  int o_t_version;
  int mnd_version;
  // How far a test point may lie from the model (m). Default: 1e-6.
  double tolerance;
  // Faces, edges or vertices; MX_CLASS_topol for all three. Default: MX_CLASS_topol.
  MX_CLASS_t topology_class;
  MND_BODY_find_infidelity_t find_infidelity;
  // Do not report topology that carries no information. Default: true.
  MX_LOGICAL_t ignore_missing_info;
  // Only measure the points; leave out the kernel's checks. Default: false.
  MX_LOGICAL_t check_geometrically_only;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_check_fidelity_o_t;

#define MND_BODY_check_fidelity_o_defaults                                                        \
  {                                                                                               \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6, .topology_class = MX_CLASS_topol,      \
    .find_infidelity = MND_BODY_find_infidelity_first, .ignore_missing_info = MX_LOGICAL_true,    \
    .check_geometrically_only = MX_LOGICAL_false, .thread_safety_policy = MND_thread_safety_chain \
  }

// Options of MND_TOPOL_check_fidelity.
typedef struct MND_TOPOL_check_fidelity_o_t {
  int o_t_version;
  int mnd_version;
  // How far a test point may lie from the model (m). Default: 1e-6.
  double tolerance;
  MND_BODY_find_infidelity_t find_infidelity;
  // Do not report topology that carries no information. Default: true.
  MX_LOGICAL_t ignore_missing_info;
  // Only measure the points; leave out the kernel's checks. Default: false.
  MX_LOGICAL_t check_geometrically_only;
  MND_thread_safety_t thread_safety_policy;
} MND_TOPOL_check_fidelity_o_t;

#define MND_TOPOL_check_fidelity_o_defaults                                                       \
  {                                                                                               \
    .o_t_version = 3, .mnd_version = 0, .tolerance = 1e-6,                                        \
    .find_infidelity = MND_BODY_find_infidelity_first, .ignore_missing_info = MX_LOGICAL_true,    \
    .check_geometrically_only = MX_LOGICAL_false, .thread_safety_policy = MND_thread_safety_chain \
  }

// What a check found.
typedef int MND_BODY_infidelity_type_t;
enum {
  MND_BODY_infidelity_type_deviation = 1020,    // a test point is off the model
  MND_BODY_infidelity_type_missing_info = 1021  // a topology carries no information
};

// One infidelity.
typedef struct MND_BODY_check_fidelity_r_t {
  MND_BODY_infidelity_type_t type;
  // The face, edge or vertex nearest the test point, or the one without information. Where the
  // points were measured against the bare geometry (check_geometrically_only, or topology that the
  // kernel's check finds at fault), the nearest geometry instead: a face's surface, an edge's
  // curve, a vertex's point.
  MX_ENTITY_t vormel_tag;
  // -1 for missing information.
  int application_entity_id;
  // The nearest position on the model.
  MX_VECTOR_t vormel_position;
  // The test point.
  MX_VECTOR_t application_position;
} MND_BODY_check_fidelity_r_t;

// Options of MND_TOPOL_delete_fidelity_info.
typedef struct MND_TOPOL_delete_fidelity_o_t {
  int o_t_version;
  int mnd_version;
  // Leave the information on the topology's own edges and vertices. Default: true.
  MX_LOGICAL_t specified_topol_only;
  MND_thread_safety_t thread_safety_policy;
} MND_TOPOL_delete_fidelity_o_t;

#define MND_TOPOL_delete_fidelity_o_defaults                                     \
  {                                                                              \
    .o_t_version = 3, .mnd_version = 0, .specified_topol_only = MX_LOGICAL_true, \
    .thread_safety_policy = MND_thread_safety_chain                              \
  }

MX_BEGIN_DECLS

// Samples a vertex, edge or face into test points, by the density within the bounds, and stores
// them on it for the application's entity. MND_ERROR_cant_generate_test_points if it cannot be
// sampled.
MND_API MND_ERROR_t
MND_TOPOL_generate_fidelity_info(MX_TOPOL_t topology, int application_entity_id,
                                 const MND_TOPOL_generate_fidelity_info_o_t* options);

// Stores the given test points on a vertex, edge or face; with null points, that many generated
// ones.
MND_API MND_ERROR_t MND_TOPOL_attach_fidelity_info(MX_TOPOL_t topology, int application_entity_id,
                                                   int n_test_points,
                                                   const MX_VECTOR_t* test_points);
// The same, with the parameters of the points on the topology's geometry if they are given.
MND_API MND_ERROR_t MND_TOPOL_attach_fidelity_info_2(
    MX_TOPOL_t topology, const MND_TOPOL_fidelity_info_t* fidelity_info);

// The information stored on a topology, one record for each time it was stored, in an array of
// kernel memory that the caller frees with the arrays in it; null when there is none.
MND_API MND_ERROR_t MND_TOPOL_ask_fidelity_info(MX_TOPOL_t topology,
                                                MND_TOPOL_fidelity_info_t** fidelity_info);

// Measures the stored test points of the body's faces, edges or vertices against the body as it is
// now. The infidelities are in an array of kernel memory that the caller frees; null for none.
MND_API MND_ERROR_t MND_BODY_check_fidelity(MX_BODY_t body,
                                            const MND_BODY_check_fidelity_o_t* options,
                                            int* n_infidelities,
                                            MND_BODY_check_fidelity_r_t** infidelities);
// The same for one vertex, edge or face, and the others that carry its application entities.
MND_API MND_ERROR_t MND_TOPOL_check_fidelity(MX_TOPOL_t topology,
                                             const MND_TOPOL_check_fidelity_o_t* options,
                                             int* n_infidelities,
                                             MND_BODY_check_fidelity_r_t** infidelities);
// Clears one record; it frees nothing.
MND_API MND_ERROR_t MND_BODY_check_fidelity_r_f(MND_BODY_check_fidelity_r_t* infidelity);

// Removes all fidelity information from a body, that of earlier releases too.
MND_API MND_ERROR_t MND_BODY_delete_fidelity_info(MX_BODY_t body);
// Removes it from a topology and, unless only that one is asked for, from the topology within.
MND_API MND_ERROR_t MND_TOPOL_delete_fidelity_info(MX_TOPOL_t topology,
                                                   const MND_TOPOL_delete_fidelity_o_t* options);

MX_END_DECLS
