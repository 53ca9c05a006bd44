// Intersections of curves and surfaces with one another.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// How a curve meets another curve or a surface at one point.
typedef int MX_MEETING_t;
enum {
  MX_MEETING_crossing = 14611,
  MX_MEETING_tangent = 14612,
  MX_MEETING_overlap_start = 14613,  // the two coincide from here to the next overlap_end
  MX_MEETING_overlap_end = 14614
};

typedef struct MX_CURVE_intersect_curve_o_t {
  int o_t_version;  // 1
  MX_LOGICAL_t have_box;
  MX_BOX_t box;           // only meetings inside it are wanted
  MX_SURF_t common_surf;  // a surface on which both curves lie, or 0
} MX_CURVE_intersect_curve_o_t;

// Finds where two bounded curves meet, in ascending order on the first. Each array has n_meetings
// entries and is freed with MX_MEMORY_free. Curves that do not meet give a count of 0.
MX_ERROR_t MX_CURVE_intersect_curve(MX_CURVE_t curve_1, MX_INTERVAL_t interval_1,
                                    MX_CURVE_t curve_2, MX_INTERVAL_t interval_2,
                                    const MX_CURVE_intersect_curve_o_t* options, int* n_meetings,
                                    MX_VECTOR_t** positions, double** params_1, double** params_2,
                                    MX_MEETING_t** kinds);

typedef struct MX_SURF_intersect_curve_o_t {
  int o_t_version;  // 1
  MX_LOGICAL_t have_box;
  MX_BOX_t box;
} MX_SURF_intersect_curve_o_t;

// Finds where a bounded curve meets a surface, in ascending order on the curve.
MX_ERROR_t MX_SURF_intersect_curve(MX_SURF_t surf, MX_CURVE_t curve, MX_INTERVAL_t interval,
                                   const MX_SURF_intersect_curve_o_t* options, int* n_meetings,
                                   MX_VECTOR_t** positions, MX_UV_t** uvs, double** params,
                                   MX_MEETING_t** kinds);

// How two surfaces meet along a curve.
typedef int MX_BRANCH_t;
enum { MX_BRANCH_crossing = 14651, MX_BRANCH_tangent = 14652 };

typedef int MX_INTERSECT_method_t;
enum { MX_INTERSECT_method_default = 26650 };

typedef struct MX_SURF_intersect_surf_o_t {
  int o_t_version;  // 3
  MX_LOGICAL_t have_box;
  MX_BOX_t box;  // only branches that pass through it are wanted
  MX_LOGICAL_t have_uvboxes;
  MX_UVBOX_t uvbox_1;  // all zero: no limit on this surface
  MX_UVBOX_t uvbox_2;
  MX_LOGICAL_t have_seed;
  MX_VECTOR_t seed;  // only the branches nearest to it are wanted
  MX_INTERSECT_method_t method;
  double tolerance;  // the most that a curve may be off; exact curves are made where possible
} MX_SURF_intersect_surf_o_t;

// Intersects two surfaces. Gives the isolated points of contact, and one new orphan curve per
// connected branch, with the interval of it that belongs to the intersection. Surfaces that
// coincide give nothing. All arrays are freed with MX_MEMORY_free.
MX_ERROR_t MX_SURF_intersect_surf(MX_SURF_t surf_1, MX_SURF_t surf_2,
                                  const MX_SURF_intersect_surf_o_t* options, int* n_positions,
                                  MX_VECTOR_t** positions, int* n_curves, MX_CURVE_t** curves,
                                  MX_INTERVAL_t** intervals, MX_BRANCH_t** kinds);

MX_END_DECLS
