// Sheet and wire bodies from geometry or from faces, and a face as a trimmed surface.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// A wire body of one edge over the interval. The body adopts the curve.
MX_ERROR_t MX_CURVE_make_wire_body(MX_CURVE_t curve, MX_INTERVAL_t interval, MX_BODY_t* body);

// A sheet of one face over the box.
MX_ERROR_t MX_SURF_make_sheet_body(MX_SURF_t surf, MX_UVBOX_t box, MX_BODY_t* body);

// The curves that bound a trimmed surface; each array has one entry per curve. When the kernel
// fills the record, the caller frees the four arrays.
typedef struct MX_SURF_trim_data_t {
  int n_spcurves;
  MX_CURVE_t* spcurves;
  MX_INTERVAL_t* intervals;
  int* trim_loop;  // which loop the curve belongs to; all 0 leaves the chaining to the kernel
  int* trim_set;   // which connected piece of the surface the loop bounds
} MX_SURF_trim_data_t;

typedef struct MX_SURF_make_sheet_trimmed_o_t {
  int o_t_version;
  MX_LOGICAL_t check_edges;
  MX_LOGICAL_t check_self_contact;
  MX_LOGICAL_t check_loops;
} MX_SURF_make_sheet_trimmed_o_t;
#define MX_SURF_make_sheet_trimmed_o_defaults \
  { .o_t_version = 4, .check_edges = 0, .check_self_contact = 0, .check_loops = 0 }

typedef int MX_SHEET_t;
enum {
  MX_SHEET_valid = 16401,
  MX_SHEET_faulty = 16402,
};

// A sheet of one face that uses the very surface and curves given, with gaps closed within the
// tolerance. A faulty sheet is returned too.
MX_ERROR_t MX_SURF_make_sheet_trimmed(MX_SURF_t surf, MX_SURF_trim_data_t trim_data,
                                      double tolerance,
                                      const MX_SURF_make_sheet_trimmed_o_t* options,
                                      MX_BODY_t* body, MX_SHEET_t* status);

// How far the trimming curves are confined to the surface's parameter box. A kernel may treat all
// alike.
typedef int MX_TRIM_STYLE_t;
enum {
  MX_TRIM_STYLE_unconfined = 13905,
  MX_TRIM_STYLE_confined = 13906,
  MX_TRIM_STYLE_confined_closed = 13907,
  MX_TRIM_STYLE_confined_split = 13908,
};

typedef struct MX_FACE_output_surf_trimmed_o_t {
  int o_t_version;
  int reserved_1[3];
  double surf_tolerance;
  int reserved_2;
  MX_TRIM_STYLE_t style;
  double curve_tolerance;
  int reserved_3[3];
} MX_FACE_output_surf_trimmed_o_t;
#define MX_FACE_output_surf_trimmed_o_defaults                                              \
  {                                                                                         \
    .o_t_version = 1, .reserved_1 = {18370, 0, 0}, .surf_tolerance = 1e-5, .reserved_2 = 1, \
    .style = MX_TRIM_STYLE_confined_closed, .curve_tolerance = 1e-4, .reserved_3 = {        \
      13910,                                                                                \
      0,                                                                                    \
      1                                                                                     \
    }                                                                                       \
  }

// Describes the face by new orphans: a surface, the face's sense against it, and SP-curves that run
// in the surface's sense. `originals` (may be null) gets the fin or vertex behind each curve.
MX_ERROR_t MX_FACE_output_surf_trimmed(MX_FACE_t face,
                                       const MX_FACE_output_surf_trimmed_o_t* options,
                                       MX_SURF_t* surf, MX_LOGICAL_t* sense,
                                       MX_SURF_trim_data_t* trim_data, MX_TOPOL_t** originals);

// One sheet of copies of the faces; their body stays whole.
MX_ERROR_t MX_FACE_make_sheet_body(int n_faces, const MX_FACE_t* faces, MX_BODY_t* body);

typedef struct MX_FACE_make_sheet_bodies_o_t {
  int o_t_version;
  MX_LOGICAL_t allow_disconnected;  // one body for all faces, not one per connected set
  int reserved[5];
} MX_FACE_make_sheet_bodies_o_t;
#define MX_FACE_make_sheet_bodies_o_defaults                                                 \
  {                                                                                          \
    .o_t_version = 4, .allow_disconnected = 1, .reserved = { 26510, 1, 26551, 23981, 23991 } \
  }

// Sheets of copies of the faces, tracked from their originals; their body stays whole.
MX_ERROR_t MX_FACE_make_sheet_bodies(int n_faces, const MX_FACE_t* faces,
                                     const MX_FACE_make_sheet_bodies_o_t* options, int* n_bodies,
                                     MX_BODY_t** bodies, MX_TOPOL_track_r_t* tracking);

MX_END_DECLS
