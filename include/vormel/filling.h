// Filling a hole in a body with new faces.
#pragma once

#include <vormel/check.h>
#include <vormel/geom.h>
#include <vormel/local_edit.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_FILL_SOURCE_t;
enum {
  MX_FILL_SOURCE_sheet =
      22100,  // the surface of the given sheet, trimmed to the hole; a patch if none is given
  MX_FILL_SOURCE_patch = 22102,  // a surface made from the hole's edges
};

typedef int MX_FILL_PATCH_t;
enum {
  MX_FILL_PATCH_simple = 22370,  // a plane where one fits
  MX_FILL_PATCH_free_form = 22373,
};

typedef int MX_FILL_BEHAVE_t;
enum {
  MX_FILL_BEHAVE_current = 22615,
  MX_FILL_BEHAVE_as_22_0 = 22616,
  MX_FILL_BEHAVE_as_23_0 = 22617,
  MX_FILL_BEHAVE_as_23_1 = 22618,
  MX_FILL_BEHAVE_as_24_0 = 22619,
  MX_FILL_BEHAVE_as_25_0 = 25330,
  MX_FILL_BEHAVE_as_25_1 = 25331,
  MX_FILL_BEHAVE_as_26_0 = 25332,
  MX_FILL_BEHAVE_as_26_1 = 25333,
  MX_FILL_BEHAVE_as_27_0 = 25334,
  MX_FILL_BEHAVE_as_27_1 = 25335,
  MX_FILL_BEHAVE_as_28_0 = 25336,
};

typedef struct MX_BODY_fill_hole_o_t {
  int o_t_version;
  MX_FILL_SOURCE_t source;
  MX_BODY_t sheet;
  MX_CHECK_face_pairs_t clash_test;
  MX_LOGICAL_t attach;  // join the new faces to the body
  MX_FILL_PATCH_t patch;
  MX_CONTINUITY_t continuity;  // within the patch
  int reserved_1[2];
  MX_FILL_BEHAVE_t behaviour;
  int reserved_2[6];
} MX_BODY_fill_hole_o_t;
#define MX_BODY_fill_hole_o_defaults                                                  \
  {                                                                                   \
    .o_t_version = 15, .source = MX_FILL_SOURCE_sheet, .sheet = 0,                    \
    .clash_test = MX_CHECK_face_pairs_on, .attach = 1, .patch = MX_FILL_PATCH_simple, \
    .continuity = MX_CONTINUITY_g1, .reserved_1 = {25540, 25540},                     \
    .behaviour = MX_FILL_BEHAVE_current, .reserved_2 = {                              \
      22740,                                                                          \
      24510,                                                                          \
      24980,                                                                          \
      24910,                                                                          \
      24961,                                                                          \
      26580                                                                           \
    }                                                                                 \
  }

typedef int MX_FILL_t;
enum {
  MX_FILL_ok = 22080,  // nothing to report beyond the return code
  MX_FILL_faulty_faces = 22091,
  MX_FILL_clashing_faces = 22092,
};

// Fills the planar or non-planar hole that the laminar edges bound. A hole that cannot be filled
// gives a mild error and status MX_FILL_ok.
MX_ERROR_t MX_BODY_fill_hole(MX_BODY_t body, int n_edges, const MX_EDGE_t* edges, double tolerance,
                             const MX_BODY_fill_hole_o_t* options, MX_TOPOL_track_r_t* tracking,
                             MX_FILL_t* status, int* n_new_faces, MX_FACE_t** new_faces);

MX_END_DECLS
