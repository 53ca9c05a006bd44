// Recognising constant-radius blends and the faces that support them.
#pragma once

#include <vormel/local_edit.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_BLEND_REQUEST_t;
enum {
  MX_BLEND_REQUEST_which = 22240,          // which of the given faces are blends
  MX_BLEND_REQUEST_chains_within = 22241,  // the chains among the given faces
  MX_BLEND_REQUEST_chains_through =
      22243,                            // the rolling-ball chains that pass through the given faces
  MX_BLEND_REQUEST_resting_on = 22244,  // the blends that rest on the given faces
};

typedef int MX_BLEND_CONVEXITY_t;
enum {
  MX_BLEND_CONVEXITY_unset = 8600,
  MX_BLEND_CONVEXITY_convex = 8602,  // like a cylinder's face of positive sense
  MX_BLEND_CONVEXITY_concave = 8603,
};

// Whether faces on meshes can be taken for blends.
typedef int MX_BLEND_SURFS_t;
enum {
  MX_BLEND_SURFS_ordinary = 25270,
  MX_BLEND_SURFS_any = 25271,
};

typedef struct MX_FACE_identify_blends_o_t {
  int o_t_version;
  int reserved_1;
  MX_BLEND_CONVEXITY_t convexity;  // the only kind wanted, if set
  double tolerance;
  MX_LOGICAL_t want_radii;
  MX_LOGICAL_t want_convexities;
  int reserved_2;
  MX_BEHAVE_t behaviour;
  MX_BLEND_SURFS_t surfs;
  int reserved_3[2];
} MX_FACE_identify_blends_o_t;
#define MX_FACE_identify_blends_o_defaults                                            \
  {                                                                                   \
    .o_t_version = 6, .reserved_1 = 22220, .convexity = MX_BLEND_CONVEXITY_unset,     \
    .tolerance = 0.0, .want_radii = 0, .want_convexities = 0, .reserved_2 = 24160,    \
    .behaviour = MX_BEHAVE_current, .surfs = MX_BLEND_SURFS_ordinary, .reserved_3 = { \
      25471,                                                                          \
      25481                                                                           \
    }                                                                                 \
  }

typedef struct MX_FACE_list_t {
  MX_FACE_t* faces;
  int n_faces;
} MX_FACE_list_t;

typedef struct MX_FACE_identify_blends_r_t {
  int n_chains;
  MX_FACE_list_t* chains;
  double* radii;                      // one per chain; null unless wanted
  MX_BLEND_CONVEXITY_t* convexities;  // likewise
} MX_FACE_identify_blends_r_t;

// Finds faces of any surface class that have a constant radius and are tangent to their supports,
// within the tolerance. Finding none is success.
MX_ERROR_t MX_FACE_identify_blends(int n_faces, const MX_FACE_t* faces, MX_BLEND_REQUEST_t request,
                                   const MX_FACE_identify_blends_o_t* options,
                                   MX_FACE_identify_blends_r_t* result);

MX_ERROR_t MX_FACE_identify_blends_r_f(MX_FACE_identify_blends_r_t* result);

typedef struct MX_FACE_find_blend_unders_o_t {
  int o_t_version;
  double tolerance;
  MX_BEHAVE_t behaviour;
} MX_FACE_find_blend_unders_o_t;
#define MX_FACE_find_blend_unders_o_defaults \
  { .o_t_version = 2, .tolerance = 0.0, .behaviour = MX_BEHAVE_current }

typedef struct MX_FACE_find_blend_unders_r_t {
  int n_groups;
  MX_FACE_list_t* groups;  // one per side of the blend
} MX_FACE_find_blend_unders_r_t;

// Lists the faces that support a blend face.
MX_ERROR_t MX_FACE_find_blend_unders(MX_FACE_t face, const MX_FACE_find_blend_unders_o_t* options,
                                     MX_FACE_find_blend_unders_r_t* result);

MX_ERROR_t MX_FACE_find_blend_unders_r_f(MX_FACE_find_blend_unders_r_t* result);

MX_END_DECLS
