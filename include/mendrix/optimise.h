// Options and results of optimising the faces and edges of a body.
#pragma once

#include <mendrix/base.h>

// Whether the geometry of faces is simplified.
typedef int MND_optimise_simplify_t;
enum { MND_optimise_simplify_no = 10250, MND_optimise_simplify_yes = 10251 };

// Whether tolerant edges are made more accurate.
typedef int MND_optimise_edge_acc_t;
enum { MND_optimise_edge_acc_no = 10260, MND_optimise_edge_acc_yes = 10261 };

// What is merged.
typedef int MND_optimise_merge_t;
enum {
  MND_optimise_merge_none = 10280,
  MND_optimise_merge_geoms = 10281,   // coincident surfaces
  MND_optimise_merge_topols = 10282,  // redundant faces, edges and vertices
  MND_optimise_merge_both = 10283
};

// How blend faces are treated.
typedef int MND_optimise_blend_t;
enum {
  MND_optimise_blend_ignore = 10270,    // like any other face
  MND_optimise_blend_identify = 10271,  // told apart from the faces under them
  MND_optimise_blend_merge = 10272      // also merged into chains of one radius
};

// Whether changes that make faces clash are avoided.
typedef int MND_avoid_fa_fa_t;
enum { MND_avoid_fa_fa_no = 10320, MND_avoid_fa_fa_yes = 10321 };

// Whether simplified faces may share a surface.
typedef int MND_GEOM_share_t;
enum { MND_GEOM_share_no = 10360, MND_GEOM_share_yes = 10361 };

// Whether surfaces are reparameterised.
typedef int MND_SURF_reparam_t;
enum { MND_SURF_reparam_no = 10410, MND_SURF_reparam_yes = 10411 };

// Whether mesh faces are given analytic surfaces.
typedef int MND_mesh_simplify_t;
enum { MND_mesh_simplify_no = 10700, MND_mesh_simplify_yes = 10701 };

// Options of MND_TOPOL_optimise.
typedef struct MND_TOPOL_optimise_o_t {
  int o_t_version;
  int mnd_version;
  MND_optimise_simplify_t simplify_faces;
  // How far a surface may move (m). Default: 1e-5.
  double surface_fit_tolerance;
  MND_optimise_edge_acc_t improve_edge_accuracy;
  // The largest gap left at an edge (m). Default: 1e-5.
  double edge_tolerance;
  MND_optimise_merge_t merge_geoms_topols;
  MND_optimise_blend_t blend_treatment;
  MND_avoid_fa_fa_t avoid_fa_fa;
  MX_PMARK_t shared_pmark;
  MND_GEOM_share_t surface_sharing;
  MND_SURF_reparam_t reparam_surfaces;
  MND_mesh_simplify_t simplify_mesh;
  // How far a new surface may lie from a mesh (m). Default: 1e-5.
  double mesh_fit_tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_TOPOL_optimise_o_t;

#define MND_TOPOL_optimise_o_defaults                                                  \
  {                                                                                    \
    .o_t_version = 8, .mnd_version = 0, .simplify_faces = MND_optimise_simplify_yes,   \
    .surface_fit_tolerance = 1e-5, .improve_edge_accuracy = MND_optimise_edge_acc_yes, \
    .edge_tolerance = 1e-5, .merge_geoms_topols = MND_optimise_merge_both,             \
    .blend_treatment = MND_optimise_blend_merge, .avoid_fa_fa = MND_avoid_fa_fa_no,    \
    .shared_pmark = 0, .surface_sharing = MND_GEOM_share_no,                           \
    .reparam_surfaces = MND_SURF_reparam_no, .simplify_mesh = MND_mesh_simplify_no,    \
    .mesh_fit_tolerance = 1e-5, .thread_safety_policy = MND_thread_safety_chain        \
  }

// What became of an entity.
typedef int MND_optimise_status_t;
enum { MND_optimise_status_optimised = 10290 };

// Results of MND_TOPOL_optimise: three parallel arrays, edges before faces.
typedef struct MND_TOPOL_optimise_r_t {
  int n_optimised_entities;
  MND_optimise_status_t* optimisation_statuses;
  MX_ENTITY_t* optimised_entities;
  MX_CLASS_t* entity_classes;
} MND_TOPOL_optimise_r_t;

// Optimises the given faces of one body, or all the faces of the body when it is given alone:
// blends are told apart, face geometry is made analytic where it fits, near relations between
// analytic surfaces are made exact, edges are made accurate, faces and shared geometry are merged,
// redundant topology is removed and, when asked, surfaces are reparameterised. `options` may be
// null for the defaults. `results` lists the changed edges and faces, in arrays that
// MND_TOPOL_optimise_r_f frees; it is written only when the call succeeds.
MND_API MND_ERROR_t MND_TOPOL_optimise(int n_topols, const MX_TOPOL_t* topols,
                                       const MND_TOPOL_optimise_o_t* options,
                                       MND_TOPOL_optimise_r_t* results);

// Frees the arrays of the results and sets their pointers to null.
MND_API MND_ERROR_t MND_TOPOL_optimise_r_f(MND_TOPOL_optimise_r_t* results);
