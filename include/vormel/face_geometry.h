// Faces, loops and fins on their surfaces: parameter boxes, loop types, coincidence and
// intersections. All need the face's surface and give MX_ERROR_missing_geometry without it.
#pragma once

#include <vormel/geom.h>
#include <vormel/intersect.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// A loop is judged by its own direction, so a faulty face may have several outer loops or none.
typedef int MX_LOOP_type_t;
enum {
  MX_LOOP_type_vertex = 5410,   // one isolated vertex
  MX_LOOP_type_wire = 5411,     // has edges, but passes each of them both ways
  MX_LOOP_type_outer = 5412,    // the face lies inside it
  MX_LOOP_type_inner = 5413,    // the face lies outside it
  MX_LOOP_type_winding = 5414,  // goes round a closed direction of the surface
  MX_LOOP_type_outer_2 = 5416,  // a second kind of outer loop
  MX_LOOP_type_inner_2 = 5417,  // a second kind of inner loop
  MX_LOOP_type_unknown = 5418,
  MX_LOOP_type_faulty = 5419  // cannot be classified
};

MX_ERROR_t MX_LOOP_ask_type(MX_LOOP_t loop, MX_LOOP_type_t* type);

typedef struct MX_FACE_find_outer_loop_o_t {
  int o_t_version;  // 1
} MX_FACE_find_outer_loop_o_t;

// The face's outer loop; 0 when it has none, as on a band. Of several, the largest.
MX_ERROR_t MX_FACE_find_outer_loop(MX_FACE_t face, const MX_FACE_find_outer_loop_o_t* options,
                                   MX_LOOP_t* loop);

// The tight parameter box: one period wide for a band, and past the surface's range only where the
// face crosses the seam.
MX_ERROR_t MX_FACE_find_uvbox(MX_FACE_t face, MX_UVBOX_t* box);

// Whether the face fills its parameter box, and that box.
MX_ERROR_t MX_FACE_is_uvbox(MX_FACE_t face, MX_LOGICAL_t* is_uvbox, MX_UVBOX_t* box);

// Whether the face closes on itself in u and in v.
MX_ERROR_t MX_FACE_is_periodic(MX_FACE_t face, MX_PERIODICITY_t* in_u, MX_PERIODICITY_t* in_v);

typedef struct MX_FACE_find_interior_vec_o_t {
  int o_t_version;  // 1
} MX_FACE_find_interior_vec_o_t;

// A point well inside the face, and its surface parameters.
MX_ERROR_t MX_FACE_find_interior_vec(MX_FACE_t face, const MX_FACE_find_interior_vec_o_t* options,
                                     MX_VECTOR_t* position, MX_UV_t* uv);

// The tight parameter box of a fin on its face's surface.
MX_ERROR_t MX_FIN_find_uvbox(MX_FIN_t fin, MX_UVBOX_t* box);

// The surface parameters at parameter `t` of the curve that MX_FIN_ask_geometry gives. They vary
// continuously along the fin, but for the seam of a surface that is closed and not periodic.
MX_ERROR_t MX_FIN_find_surf_parameters(MX_FIN_t fin, double t, MX_UV_t* uv);

typedef int MX_COINCIDENCE_t;
enum {
  MX_COINCIDENCE_same_sense = 21880,
  MX_COINCIDENCE_opposite_sense = 21881,
  MX_COINCIDENCE_none = 21882
};

typedef struct MX_FACE_is_coincident_o_t {
  int o_t_version;  // 2
} MX_FACE_is_coincident_o_t;

// Whether each face lies everywhere within `tolerance` of the other. If not, `position` is a point
// of one that is too far from the other.
MX_ERROR_t MX_FACE_is_coincident(MX_FACE_t first, MX_FACE_t second, double tolerance,
                                 const MX_FACE_is_coincident_o_t* options, MX_COINCIDENCE_t* result,
                                 MX_VECTOR_t* position);

// Where an interval of a curve meets the face or its boundary, ascending on the curve: positions,
// surface and curve parameters, the face, edge or vertex met, and the kinds of meeting (as for
// MX_CURVE_intersect_curve). Each array is freed with MX_MEMORY_free.
MX_ERROR_t MX_FACE_intersect_curve(MX_FACE_t face, MX_CURVE_t curve, MX_INTERVAL_t interval,
                                   int* n_points, MX_VECTOR_t** positions, MX_UV_t** uvs,
                                   double** parameters, MX_TOPOL_t** topols, MX_MEETING_t** kinds);

typedef int MX_FACE_intersect_method_t;
enum { MX_FACE_intersect_method_usual = 26650 };

typedef struct MX_FACE_intersect_surf_o_t {
  int o_t_version;  // 3
  MX_FACE_intersect_method_t method;
  double tolerance;  // of the curves made; it does not widen the face
} MX_FACE_intersect_surf_o_t;

typedef MX_FACE_intersect_surf_o_t MX_FACE_intersect_face_o_t;

// Where a face meets a surface: isolated points, and new orphan curves, each with the interval that
// lies in the face and whether the two are tangent along it. Each array is freed with
// MX_MEMORY_free.
MX_ERROR_t MX_FACE_intersect_surf(MX_FACE_t face, MX_SURF_t surf,
                                  const MX_FACE_intersect_surf_o_t* options, int* n_points,
                                  MX_VECTOR_t** points, int* n_curves, MX_CURVE_t** curves,
                                  MX_INTERVAL_t** intervals, MX_LOGICAL_t** tangent);

// The same for two faces.
MX_ERROR_t MX_FACE_intersect_face(MX_FACE_t first, MX_FACE_t second,
                                  const MX_FACE_intersect_face_o_t* options, int* n_points,
                                  MX_VECTOR_t** points, int* n_curves, MX_CURVE_t** curves,
                                  MX_INTERVAL_t** intervals, MX_LOGICAL_t** tangent);

MX_END_DECLS
