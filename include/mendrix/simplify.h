// Replacing splines and procedural geometry by planes, cylinders, cones, spheres, tori, lines,
// circles and ellipses.
#pragma once

#include <stddef.h>

#include <mendrix/base.h>

// How SP-curves are simplified.
typedef struct MND_SPCURVE_simplify_o_t {
  int o_t_version;
  // Straighten a curve that runs along a parameter line. Default: true.
  MX_LOGICAL_t make_const_uv;
  // Merge segments of a polyline that lie in line. Default: true.
  MX_LOGICAL_t merge_segments;
} MND_SPCURVE_simplify_o_t;

#define MND_SPCURVE_simplify_o_defaults \
  { .o_t_version = 1, .make_const_uv = MX_LOGICAL_true, .merge_segments = MX_LOGICAL_true }

// Options of MND_GEOM_simplify.
typedef struct MND_GEOM_simplify_o_t {
  int o_t_version;
  int mnd_version;
  // Without these options, SP-curves are left alone. Default: none.
  const MND_SPCURVE_simplify_o_t* spcurve_simplification;
  // How far the new geometry may lie from the old (m). Default: 1e-6.
  double tolerance;
  MND_thread_safety_t thread_safety_policy;
} MND_GEOM_simplify_o_t;

#define MND_GEOM_simplify_o_defaults                                                       \
  {                                                                                        \
    .o_t_version = 3, .mnd_version = 0, .spcurve_simplification = NULL, .tolerance = 1e-6, \
    .thread_safety_policy = MND_thread_safety_chain                                        \
  }

// Whether a face with no analytic form is remade as a blend.
typedef int MND_BODY_simplify_to_blends_t;
enum {
  MND_BODY_simplify_to_blends_no = 10080,
  MND_BODY_simplify_to_blends_face = 10081,  // the face alone
  MND_BODY_simplify_to_blends_chain = 10082  // with the other faces of its blend
};

// What must hold for the normals of a replaced surface.
typedef int MND_SURF_normal_constraint_t;
enum {
  MND_SURF_normal_constraint_none = 10220,
  MND_SURF_normal_constraint_keep_smooth = 10221  // smooth edges stay smooth
};

// Options of MND_BODY_simplify_geom.
typedef struct MND_BODY_simplify_geom_o_t {
  int o_t_version;
  int mnd_version;
  // Work on faces that lie on B-surfaces. Default: true.
  MX_LOGICAL_t simplify_bsurfs;
  // Work on faces that lie on swept and spun surfaces. Default: true.
  MX_LOGICAL_t simplify_swept_spun_surfs;
  // Work on edges that lie on B-curves. Default: true.
  MX_LOGICAL_t simplify_bcurves;
  // With simplify_bsurfs and simplify_bcurves, let the kernel simplify the body first; on its own,
  // have the edge curves simplified even when simplify_bcurves is false. The faces' rational
  // B-surfaces are simplified like the others whatever its value. Default: true.
  MX_LOGICAL_t simplify_rational_bgeometry;
  // Lower the degree of splines that have no analytic form. Default: false.
  MX_LOGICAL_t simplify_bgeometry;
  // Without these options, their defaults apply. Default: none.
  const MND_SPCURVE_simplify_o_t* spcurve_simplification;
  // How far the new geometry may lie from the old (m). Default: 1e-6.
  double tolerance;
  // Put new geometry in place with repair_tolerance, not tolerance. Default: false.
  MX_LOGICAL_t use_repair_tolerance;
  // The largest gap left at the edges of a changed face (m). Default: 1e-6.
  double repair_tolerance;
  MND_BODY_simplify_to_blends_t simplify_to_blends;
  MND_SURF_normal_constraint_t normal_constraint;
  // The angle up to which an edge counts as smooth (rad). Default: 0.008726646.
  double normal_tolerance;
  MX_PMARK_t shared_pmark;
  MND_thread_safety_t thread_safety_policy;
} MND_BODY_simplify_geom_o_t;

#define MND_BODY_simplify_geom_o_defaults                                                        \
  {                                                                                              \
    .o_t_version = 8, .mnd_version = 0, .simplify_bsurfs = MX_LOGICAL_true,                      \
    .simplify_swept_spun_surfs = MX_LOGICAL_true, .simplify_bcurves = MX_LOGICAL_true,           \
    .simplify_rational_bgeometry = MX_LOGICAL_true, .simplify_bgeometry = MX_LOGICAL_false,      \
    .spcurve_simplification = NULL, .tolerance = 1e-6, .use_repair_tolerance = MX_LOGICAL_false, \
    .repair_tolerance = 1e-6, .simplify_to_blends = MND_BODY_simplify_to_blends_no,              \
    .normal_constraint = MND_SURF_normal_constraint_none, .normal_tolerance = 0.008726646,       \
    .shared_pmark = 0, .thread_safety_policy = MND_thread_safety_chain                           \
  }

// A simpler geometry of the same shape within the tolerance, in place of a B-surface, swept or spun
// surface, B-curve or SP-curve: a plane, cylinder, cone, sphere or torus, a line, circle or
// ellipse, or a simpler SP-curve. The new geometry is the caller's, 0 when none was found; `sense`
// tells whether it runs or faces the way the given geometry does. The given geometry is not
// changed.
MND_API MND_ERROR_t MND_GEOM_simplify(MX_GEOM_t geom, const MND_GEOM_simplify_o_t* options,
                                      MX_GEOM_t* simplified_geom, MX_LOGICAL_t* sense);

// Simplifies the surfaces, edge curves and SP-curves of a body in place and lists the new
// geometry in an array that the caller frees with MX_MEMORY_free; with none, the array is left as
// it was.
MND_API MND_ERROR_t MND_BODY_simplify_geom(MX_BODY_t body,
                                           const MND_BODY_simplify_geom_o_t* options,
                                           int* n_new_geoms, MX_GEOM_t** new_geoms);
