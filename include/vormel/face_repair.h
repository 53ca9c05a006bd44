// Repairs of a face's own surface: splitting at its defects, fitting one, reparameterising it.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef struct MX_FACE_repair_o_t {
  int o_t_version;
  MX_LOGICAL_t discontinuities;
  MX_LOGICAL_t self_intersections;
} MX_FACE_repair_o_t;
#define MX_FACE_repair_o_defaults \
  { .o_t_version = 1, .discontinuities = 1, .self_intersections = 1 }

// Splits or trims the face's surface to rid it of the chosen defects; the resulting faces are the
// products in the tracking.
MX_ERROR_t MX_FACE_repair(MX_FACE_t face, const MX_FACE_repair_o_t* options,
                          MX_TOPOL_track_r_t* tracking);

// Fits a surface to the boundary curves of a face that has none and attaches it. With `check` a
// result that fails the face check is refused.
MX_ERROR_t MX_FACE_attach_surf_fitting(MX_FACE_t face, MX_LOGICAL_t check);

typedef int MX_REPARAM_METHOD_t;
enum {
  MX_REPARAM_METHOD_to_ranges = 25731,
  MX_REPARAM_METHOD_free = 25732,  // as the kernel sees fit
};

typedef struct MX_FACE_reparameterise_surf_o_t {
  int o_t_version;
  MX_REPARAM_METHOD_t method;
  MX_LOGICAL_t have_u_range;
  MX_INTERVAL_t u_range;
  MX_LOGICAL_t have_v_range;
  MX_INTERVAL_t v_range;
} MX_FACE_reparameterise_surf_o_t;
#define MX_FACE_reparameterise_surf_o_defaults                                                    \
  {                                                                                               \
    .o_t_version = 1, .method = MX_REPARAM_METHOD_free, .have_u_range = 0, .u_range = {0.0, 0.0}, \
    .have_v_range = 0, .v_range = {                                                               \
      0.0,                                                                                        \
      0.0                                                                                         \
    }                                                                                             \
  }

typedef int MX_REPARAM_t;
enum {
  MX_REPARAM_changed = 25740,
  MX_REPARAM_unchanged = 25742,
};

typedef struct MX_FACE_reparam_outcome_t {
  MX_FACE_t face;
  MX_REPARAM_t status;
} MX_FACE_reparam_outcome_t;

typedef struct MX_FACE_reparameterise_surf_r_t {
  int n_outcomes;
  MX_FACE_reparam_outcome_t* outcomes;
} MX_FACE_reparameterise_surf_r_t;

// Changes the parameters of the faces' surfaces, and their fin curves with them, but not their
// shape. Error 5225 may leave the model altered.
MX_ERROR_t MX_FACE_reparameterise_surf(int n_faces, const MX_FACE_t* faces,
                                       const MX_FACE_reparameterise_surf_o_t* options,
                                       MX_FACE_reparameterise_surf_r_t* result);

MX_ERROR_t MX_FACE_reparameterise_surf_r_f(MX_FACE_reparameterise_surf_r_t* result);

MX_END_DECLS
