// Geometry of any class: points, how geometry builds on geometry, copying and deleting, and the
// tokens that curves and surfaces share.
#pragma once

#include <vormel/category.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// How a parameter ends.
typedef int MX_BOUND_t;
enum {
  MX_BOUND_infinite = 18000,  // the range given is no real limit
  MX_BOUND_open = 18001,
  MX_BOUND_joined = 18003,    // to the opposite end, periodic or not
  MX_BOUND_collapsed = 18004  // the whole side of a surface is one point
};

typedef int MX_PERIODICITY_t;
enum {
  MX_PERIODICITY_none = 18020,      // also a surface direction that is merely closed
  MX_PERIODICITY_periodic = 18021,  // the period is the length of the range
  MX_PERIODICITY_closed = 18022     // a curve that is merely closed
};

// How a curve's parameter, or one of a surface's, runs.
typedef struct MX_PARAM_RANGE_t {
  MX_INTERVAL_t range;
  MX_BOUND_t low_bound, high_bound;
  MX_PERIODICITY_t periodicity;
} MX_PARAM_RANGE_t;

// A parameter of a surface. A curve or break "in u" lies at constant u.
typedef int MX_DIRECTION_t;
enum { MX_DIRECTION_u = 22070, MX_DIRECTION_v = 22071 };

typedef int MX_CONTINUITY_t;
enum {
  MX_CONTINUITY_c1 = 23150,  // of first derivatives
  MX_CONTINUITY_c2 = 23151,  // of first and second derivatives
  MX_CONTINUITY_g1 = 23153   // of tangents or tangent planes: the weakest
};

// The sense of a helix, and the side of a one-sided tangent (left is from lower parameters).
typedef int MX_HAND_t;
enum { MX_HAND_left = 32760, MX_HAND_right = 32761 };

typedef int MX_EXTENSION_SHAPE_t;
enum {
  MX_EXTENSION_SHAPE_linear = 22750,  // along the tangent
  MX_EXTENSION_SHAPE_smooth = 22751   // continuing the curvature too
};

typedef struct MX_POINT_form_t {
  MX_VECTOR_t position;
} MX_POINT_form_t;

MX_ERROR_t MX_POINT_create(const MX_POINT_form_t* form, MX_POINT_t* point);
MX_ERROR_t MX_POINT_ask(MX_POINT_t point, MX_POINT_form_t* form);

// The geometry that this one is directly built on: a basis, profile, surface or uv curve.
MX_ERROR_t MX_GEOM_ask_dependents(MX_GEOM_t geom, int* n_dependents, MX_GEOM_t** dependents);

// The geometry that is directly built on this one, oldest first; never topology.
MX_ERROR_t MX_GEOM_ask_geom_owners(MX_GEOM_t geom, int* n_owners, MX_GEOM_t** owners);

typedef struct MX_GEOM_ask_geom_category_o_t {
  int o_t_version;
} MX_GEOM_ask_geom_category_o_t;
#define MX_GEOM_ask_geom_category_o_defaults \
  { .o_t_version = 1 }

MX_ERROR_t MX_GEOM_ask_geom_category(MX_GEOM_t geom, const MX_GEOM_ask_geom_category_o_t* options,
                                     MX_CATEGORY_t* category);

// Whether two points, two curves or two surfaces are the same to the length resolution, whatever
// their classes, directions and extents.
MX_ERROR_t MX_GEOM_is_coincident(MX_GEOM_t first, MX_GEOM_t second, MX_LOGICAL_t* coincident);

typedef int MX_GEOM_COPY_t;
enum { MX_GEOM_COPY_usual_dependents = 24770, MX_GEOM_COPY_usual_attributes = 24771 };

typedef struct MX_GEOM_copy_o_t {
  int o_t_version;
  MX_PARTITION_t partition;  // of the copies; 0 for the current one
  MX_GEOM_COPY_t dependents;
  MX_GEOM_COPY_t attributes;
} MX_GEOM_copy_o_t;
#define MX_GEOM_copy_o_defaults                                                    \
  {                                                                                \
    .o_t_version = 1, .partition = 0, .dependents = MX_GEOM_COPY_usual_dependents, \
    .attributes = MX_GEOM_COPY_usual_attributes                                    \
  }

// Copies each geometry with its basis, profile or uv curve; the surface under a curve is shared.
// The caller provides `copies`, one for each geometry. `tracking` may be null.
MX_ERROR_t MX_GEOM_copy(int n_geoms, const MX_GEOM_t* geoms, const MX_GEOM_copy_o_t* options,
                        MX_GEOM_t* copies, MX_ENTITY_track_r_t* tracking);

// Deletes this geometry and nothing that it is built on. Refuses (34) geometry that topology or
// other geometry uses.
MX_ERROR_t MX_GEOM_delete_single(MX_GEOM_t geom);

MX_END_DECLS
