// Cutting faces along curves, parameter lines and frames. Every array output may be null.
#pragma once

#include <vormel/geom.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Imprints the stretch of a curve that lies on the face. A closed curve splits even a loopless
// face.
MX_ERROR_t MX_FACE_imprint_curve(MX_FACE_t face, MX_CURVE_t curve, MX_INTERVAL_t interval,
                                 int* n_new_edges, MX_EDGE_t** new_edges, int* n_new_faces,
                                 MX_FACE_t** new_faces);

typedef struct MX_FACE_imprint_cus_normal_o_t {
  int o_t_version;
  int reserved_1[3];
  double reserved_2;
  int reserved_3;
  MX_CONTINUITY_t continuity;  // of the new edges
} MX_FACE_imprint_cus_normal_o_t;
#define MX_FACE_imprint_cus_normal_o_defaults                                                  \
  {                                                                                            \
    .o_t_version = 6, .reserved_1 = {22781, 23330, 23430}, .reserved_2 = 0.0, .reserved_3 = 0, \
    .continuity = MX_CONTINUITY_g1                                                             \
  }

// Projects the curves onto the faces along the surface normals and imprints them. New edges and
// faces are the products in the tracking.
MX_ERROR_t MX_FACE_imprint_cus_normal(int n_faces, const MX_FACE_t* faces, int n_curves,
                                      const MX_CURVE_t* curves, const MX_INTERVAL_t* intervals,
                                      double tolerance,
                                      const MX_FACE_imprint_cus_normal_o_t* options,
                                      MX_TOPOL_track_r_t* tracking);

// The same for all the faces of a body.
MX_ERROR_t MX_BODY_imprint_curves_normal(MX_BODY_t body, int n_curves, const MX_CURVE_t* curves,
                                         const MX_INTERVAL_t* intervals, double tolerance,
                                         int* n_new_edges, MX_EDGE_t** new_edges, int* n_new_faces,
                                         MX_FACE_t** new_faces);

typedef struct MX_FACE_split_at_param_o_t {
  int o_t_version;
} MX_FACE_split_at_param_o_t;
#define MX_FACE_split_at_param_o_defaults \
  { .o_t_version = 1 }

// Cuts the face along a parameter line, which may be a seam or run into a pole. The face survives;
// the first cut of a band makes an edge and no face. Edges already on the line are reported too.
MX_ERROR_t MX_FACE_split_at_param(MX_FACE_t face, double param, MX_DIRECTION_t direction,
                                  const MX_FACE_split_at_param_o_t* options, int* n_new_edges,
                                  MX_EDGE_t** new_edges, int* n_new_faces, MX_FACE_t** new_faces);

typedef int MX_FRAME_OPTION_t;
enum {
  MX_FRAME_OPTION_on = 27180,
  MX_FRAME_OPTION_off = 27181,
};

typedef struct MX_TOPOL_imprint_frames_o_t {
  int o_t_version;
  double tolerance;
  MX_FRAME_OPTION_t second_option;
  MX_FRAME_OPTION_t first_option;
} MX_TOPOL_imprint_frames_o_t;
#define MX_TOPOL_imprint_frames_o_defaults                                    \
  {                                                                           \
    .o_t_version = 1, .tolerance = 0.0, .second_option = MX_FRAME_OPTION_off, \
    .first_option = MX_FRAME_OPTION_off                                       \
  }

typedef struct MX_TOPOL_imprint_frames_r_t {
  int n_new_topols;
  MX_TOPOL_t* new_topols;
} MX_TOPOL_imprint_frames_r_t;

// Imprints the frames that the topologies carry. This may make a body general.
MX_ERROR_t MX_TOPOL_imprint_frames(int n_topols, const MX_TOPOL_t* topols,
                                   const MX_TOPOL_imprint_frames_o_t* options,
                                   MX_TOPOL_imprint_frames_r_t* result);

MX_ERROR_t MX_TOPOL_imprint_frames_r_f(MX_TOPOL_imprint_frames_r_t* result);

MX_END_DECLS
