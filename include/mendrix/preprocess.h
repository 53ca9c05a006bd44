// Options of preparing a body for output to a system that accepts less than the kernel does.
#pragma once

#include <stddef.h>

#include <mendrix/base.h>
#include <mendrix/simplify.h>

// Which geometry is converted to B-splines.
typedef struct MND_GEOM_convert_to_bspline_o_t {
  int o_t_version;
  // How far a spline may lie from the geometry it replaces (m). Default: 1e-6.
  double tolerance;
  // Blend surfaces. Default: false.
  MX_LOGICAL_t blend_surf_to_bsurf;
  // Offset surfaces. Default: false.
  MX_LOGICAL_t offset_surf_to_bsurf;
  // Foreign surfaces. Default: false.
  MX_LOGICAL_t foreign_surf_to_bsurf;
  // Swept and spun surfaces. Default: false.
  MX_LOGICAL_t swept_and_spun_surf_to_bsurf;
  // All surfaces. Default: false.
  MX_LOGICAL_t surfs_to_bsurfs;
  // Foreign curves. Default: false.
  MX_LOGICAL_t foreign_curves_to_bcurves;
  // Intersection curves. Default: false.
  MX_LOGICAL_t intersection_curves_to_bcurves;
  // All curves. Default: false.
  MX_LOGICAL_t curves_to_bcurves;
  // Nominal curves too. Default: false.
  MX_LOGICAL_t nominal_geom;
  // Tori that touch or cross their axis. Default: false.
  MX_LOGICAL_t degenerate_tori_to_bsurf;
} MND_GEOM_convert_to_bspline_o_t;

#define MND_GEOM_convert_to_bspline_o_defaults                                                 \
  {                                                                                            \
    .o_t_version = 3, .tolerance = 1e-6, .blend_surf_to_bsurf = MX_LOGICAL_false,              \
    .offset_surf_to_bsurf = MX_LOGICAL_false, .foreign_surf_to_bsurf = MX_LOGICAL_false,       \
    .swept_and_spun_surf_to_bsurf = MX_LOGICAL_false, .surfs_to_bsurfs = MX_LOGICAL_false,     \
    .foreign_curves_to_bcurves = MX_LOGICAL_false,                                             \
    .intersection_curves_to_bcurves = MX_LOGICAL_false, .curves_to_bcurves = MX_LOGICAL_false, \
    .nominal_geom = MX_LOGICAL_false, .degenerate_tori_to_bsurf = MX_LOGICAL_false             \
  }

// The geometry that is made continuous.
typedef int MND_GEOM_continuity_level_t;
enum {
  MND_GEOM_continuity_level_all = 10100,
  MND_GEOM_continuity_level_spcurves = 10101  // above all the curves in parameter space
};

// How geometry is made continuous.
typedef struct MND_GEOM_ensure_continuity_o_t {
  int o_t_version;
  // How far smoothing may move it (m). Default: 1e-6.
  double tolerance;
  // The largest corner that is smoothed away (rad). Default: 0.1.
  double angular_tolerance;
  MND_GEOM_continuity_level_t level;
  // Treat nominal curves too. Default: false.
  MX_LOGICAL_t nominal_geom;
  // Cut a curve down to the stretch in use. Default: true.
  MX_LOGICAL_t trim;
  // Smooth piece by piece. Default: true.
  MX_LOGICAL_t smooth_piecewise;
  // Split at the discontinuities that remain. Default: true.
  MX_LOGICAL_t split_last;
} MND_GEOM_ensure_continuity_o_t;

#define MND_GEOM_ensure_continuity_o_defaults                                                   \
  {                                                                                             \
    .o_t_version = 1, .tolerance = 1e-6, .angular_tolerance = 0.1,                              \
    .level = MND_GEOM_continuity_level_all, .nominal_geom = MX_LOGICAL_false,                   \
    .trim = MX_LOGICAL_true, .smooth_piecewise = MX_LOGICAL_true, .split_last = MX_LOGICAL_true \
  }

// Limits on the form of B-curves and B-surfaces.
typedef struct MND_GEOM_rep_constraints_o_t {
  int o_t_version;
  // How far meeting the limits may move the geometry (m). Default: 1e-6.
  double constraint_tolerance;
  // Clamp the knots at both ends. Default: false.
  MX_LOGICAL_t impose_clamping;
  // Make each surface cover its whole face without wrapping or extension. Default: false.
  MX_LOGICAL_t fully_explicit;
  // Keep degrees within degree_bounds. Default: false.
  MX_LOGICAL_t degree_bounded;
  // The lowest and the highest degree. Default: {1, 32}.
  int degree_bounds[2];
  // Keep weights within weights_bounds. Default: false.
  MX_LOGICAL_t weights_bounded;
  // The lowest and the highest weight. Default: {-1000.0, 1000.0}.
  double weights_bounds[2];
} MND_GEOM_rep_constraints_o_t;

#define MND_GEOM_rep_constraints_o_defaults                                              \
  {                                                                                      \
    .o_t_version = 1, .constraint_tolerance = 1e-6, .impose_clamping = MX_LOGICAL_false, \
    .fully_explicit = MX_LOGICAL_false, .degree_bounded = MX_LOGICAL_false,              \
    .degree_bounds = {1, 32}, .weights_bounded = MX_LOGICAL_false, .weights_bounds = {   \
      -1000.0,                                                                           \
      1000.0                                                                             \
    }                                                                                    \
  }

// How strictly the gaps of a loop are closed in parameter space. From level 2 on, periodic faces
// are split first.
typedef int MND_LOOP_2d_continuity_t;
enum {
  MND_LOOP_2d_continuity_none = 10190,
  MND_LOOP_2d_continuity_level_1 = 10191,
  MND_LOOP_2d_continuity_level_2 = 10192,
  MND_LOOP_2d_continuity_level_3 = 10193,
  MND_LOOP_2d_continuity_level_4 = 10194
};

// Whether fin curves must lie within the base period of their surface.
typedef int MND_LOOP_2d_confinement_t;
enum { MND_LOOP_2d_confinement_no = 10200, MND_LOOP_2d_confinement_yes = 10201 };

// What loops must meet in parameter space.
typedef struct MND_LOOP_2d_constraints_o_t {
  int o_t_version;
  MND_LOOP_2d_continuity_t continuity;
  MND_LOOP_2d_confinement_t confinement;
  // The largest gap left, in parameters. Default: 1e-6.
  double gap_limit_in_2_space;
} MND_LOOP_2d_constraints_o_t;

#define MND_LOOP_2d_constraints_o_defaults                                  \
  {                                                                         \
    .o_t_version = 2, .continuity = MND_LOOP_2d_continuity_none,            \
    .confinement = MND_LOOP_2d_confinement_no, .gap_limit_in_2_space = 1e-6 \
  }

// Whether geometry is converted to facets.
typedef int MND_GEOM_make_facet_t;
enum { MND_GEOM_make_facet_no = 10600, MND_GEOM_make_facet_yes = 10601 };

// How geometry is converted to facets.
typedef struct MND_GEOM_convert_to_facet_o_t {
  int o_t_version;
  MND_GEOM_make_facet_t make_facet;
  // How far a facet may lie from its surface (m). Default: 1e-4.
  double distance_tolerance;
  // Whether angular_tolerance applies. Default: false.
  MX_LOGICAL_t have_angular_tolerance;
  // The largest turn of the normal across a facet (rad). Default: 0.0.
  double angular_tolerance;
  // Whether max_chord_length applies. Default: false.
  MX_LOGICAL_t have_max_chord_length;
  // The longest chord of an edge (m). Default: 0.0.
  double max_chord_length;
  // Whether max_facet_width applies. Default: false.
  MX_LOGICAL_t have_max_facet_width;
  // The widest facet (m). Default: 0.0.
  double max_facet_width;
  // Keep the surface normals with the mesh. Default: false.
  MX_LOGICAL_t store_normals;
} MND_GEOM_convert_to_facet_o_t;

#define MND_GEOM_convert_to_facet_o_defaults                                            \
  {                                                                                     \
    .o_t_version = 1, .make_facet = MND_GEOM_make_facet_no, .distance_tolerance = 1e-4, \
    .have_angular_tolerance = MX_LOGICAL_false, .angular_tolerance = 0.0,               \
    .have_max_chord_length = MX_LOGICAL_false, .max_chord_length = 0.0,                 \
    .have_max_facet_width = MX_LOGICAL_false, .max_facet_width = 0.0,                   \
    .store_normals = MX_LOGICAL_false                                                   \
  }

// Where a closed edge or face is cut.
typedef int MND_periodic_split_type_t;
enum {
  MND_periodic_split_type_seam = 10180,
  MND_periodic_split_type_seam_and_half = 10181,  // at the seam and half a period on
  MND_periodic_split_type_half_if_seam = 10182  // half a period on, only where the seam needs a cut
};

// Whether fin curves are cut down to the stretch in use.
typedef int MND_LOOP_trim_geom_t;
enum { MND_LOOP_trim_geom_no = 10240, MND_LOOP_trim_geom_yes = 10241 };

// Whether a seam is moved out of its face to spare a cut.
typedef int MND_seam_conceal_t;
enum { MND_seam_conceal_no = 10310, MND_seam_conceal_yes = 10311 };

// Whether a face without loops is given one.
typedef int MND_FACE_trim_loop_t;
enum { MND_FACE_trim_loop_no = 10332, MND_FACE_trim_loop_yes = 10333 };

// Whether tolerant edges are given a curve in space.
typedef int MND_EDGE_ensure_3d_curve_t;
enum { MND_EDGE_ensure_3d_curve_no = 10340, MND_EDGE_ensure_3d_curve_yes = 10341 };

// Which entities are tracked.
typedef int MND_preproc_tracking_t;
enum {
  MND_preproc_tracking_none = 10920,
  MND_preproc_tracking_faces = 10921,
  MND_preproc_tracking_faces_and_laminar_edges = 10922
};

// Whether the frames of the body are imprinted on it.
typedef int MND_FRAME_imprint_t;
enum { MND_FRAME_imprint_no = 10930, MND_FRAME_imprint_yes = 10931 };

// Options of MND_BODY_output_preprocess. A step whose options are null is left out.
typedef struct MND_BODY_output_preprocess_o_t {
  int o_t_version;
  int mnd_version;
  // Remove edges shorter than min_length. Default: false.
  MX_LOGICAL_t remove_small_edges;
  // The length below which an edge is small (m). Default: 1e-6.
  double min_length;
  // Split edges on closed periodic curves. Default: true.
  MX_LOGICAL_t split_ring_edges;
  MND_periodic_split_type_t split_ring_edge_method;
  // Split edges at the singular points of their surfaces. Default: false.
  MX_LOGICAL_t split_singular_edges;
  // How near such a point an edge must pass (m). Default: 1e-6.
  double singular_tolerance;
  // Split faces that wrap round their surface. Default: true.
  MX_LOGICAL_t split_periodic_faces;
  MND_periodic_split_type_t split_periodic_face_method;
  const MND_BODY_simplify_geom_o_t* simplify_spline_geometry;
  const MND_GEOM_convert_to_bspline_o_t* spline_conversion;
  const MND_GEOM_ensure_continuity_o_t* ensure_continuity;
  const MND_GEOM_rep_constraints_o_t* representation_constraints;
  const MND_LOOP_2d_constraints_o_t* constraints_in_2d;
  // Give every fin a curve in parameter space. Default: false.
  MX_LOGICAL_t ensure_pspace_loops;
  // How far such a curve may lie from its edge (m). Default: 1e-6. Refused with
  // MX_ERROR_request_refused below 2e-8, the least precision of a tolerant edge, unless the
  // fallback tolerance reaches it.
  double pspace_curve_tolerance;
  // Try a failed edge again at larger tolerances. Default: false.
  MX_LOGICAL_t use_fallback_tolerance;
  // The largest of those tolerances (m). Default: 1e-5.
  double fallback_tolerance;
  MND_LOOP_trim_geom_t trim_fin_geom;
  MND_seam_conceal_t conceal_face_seam;
  MX_PMARK_t shared_pmark;
  MND_FACE_trim_loop_t force_trim_loop;
  MND_EDGE_ensure_3d_curve_t ensure_3d_curve;
  const MND_GEOM_convert_to_facet_o_t* facet_conversion;
  MND_thread_safety_t thread_safety_policy;
  MND_preproc_tracking_t tracking_type;
  MND_FRAME_imprint_t imprint_frames;
} MND_BODY_output_preprocess_o_t;

#define MND_BODY_output_preprocess_o_defaults                                                    \
  {                                                                                              \
    .o_t_version = 15, .mnd_version = 0, .remove_small_edges = MX_LOGICAL_false,                 \
    .min_length = 1e-6, .split_ring_edges = MX_LOGICAL_true,                                     \
    .split_ring_edge_method = MND_periodic_split_type_seam_and_half,                             \
    .split_singular_edges = MX_LOGICAL_false, .singular_tolerance = 1e-6,                        \
    .split_periodic_faces = MX_LOGICAL_true,                                                     \
    .split_periodic_face_method = MND_periodic_split_type_seam_and_half,                         \
    .simplify_spline_geometry = NULL, .spline_conversion = NULL, .ensure_continuity = NULL,      \
    .representation_constraints = NULL, .constraints_in_2d = NULL,                               \
    .ensure_pspace_loops = MX_LOGICAL_false, .pspace_curve_tolerance = 1e-6,                     \
    .use_fallback_tolerance = MX_LOGICAL_false, .fallback_tolerance = 1e-5,                      \
    .trim_fin_geom = MND_LOOP_trim_geom_no, .conceal_face_seam = MND_seam_conceal_no,            \
    .shared_pmark = 0, .force_trim_loop = MND_FACE_trim_loop_no,                                 \
    .ensure_3d_curve = MND_EDGE_ensure_3d_curve_no, .facet_conversion = NULL,                    \
    .thread_safety_policy = MND_thread_safety_chain, .tracking_type = MND_preproc_tracking_none, \
    .imprint_frames = MND_FRAME_imprint_no                                                       \
  }

// Prepares a body in place for output to a system with a narrower geometry model. What changed is
// reported through the library's report when tracking is asked for. Fails with
// MND_ERROR_cant_clean_body, the body left as it was, when the preparation would leave it checking
// with more faults, or a kind of fault, than it had.
MND_API MND_ERROR_t MND_BODY_output_preprocess(MX_BODY_t body,
                                               const MND_BODY_output_preprocess_o_t* options);
