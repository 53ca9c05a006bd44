// A sheet lofted through wire profiles, and one curve along a chain of edges.
#pragma once

#include <vormel/geom.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_LOFT_BEHAVE_t;
enum {
  MX_LOFT_BEHAVE_current = 22523,
  MX_LOFT_BEHAVE_as_24_1 = 22524,
  MX_LOFT_BEHAVE_as_26_0 = 22525,
  MX_LOFT_BEHAVE_as_26_1 = 22526,
  MX_LOFT_BEHAVE_as_27_1 = 22527,
  MX_LOFT_BEHAVE_as_28_0 = 22529,
};

typedef struct MX_BODY_make_lofted_body_o_t {
  int o_t_version;
  MX_PERIODICITY_t periodicity;  // whether the loft closes on its first profile
  int reserved_1[4];
  int n_guides;
  const MX_BODY_t* guides;  // wire bodies that the loft passes through
  int reserved_2[3];
  double tolerance;
  MX_LOFT_BEHAVE_t behaviour;
  int reserved_3[2];
} MX_BODY_make_lofted_body_o_t;
#define MX_BODY_make_lofted_body_o_defaults                                                      \
  {                                                                                              \
    .o_t_version = 16, .periodicity = MX_PERIODICITY_none,                                       \
    .reserved_1 = {21531, 21540, 21531, 21540}, .n_guides = 0, .guides = 0,                      \
    .reserved_2 = {21520, 21830, 27580}, .tolerance = 1e-5, .behaviour = MX_LOFT_BEHAVE_current, \
    .reserved_3 = {                                                                              \
      22770,                                                                                     \
      23020                                                                                      \
    }                                                                                            \
  }

typedef int MX_LOFT_t;
enum {
  MX_LOFT_done = 21550,
  MX_LOFT_failed = 21551,
  MX_LOFT_no_profiles = 21552,
  MX_LOFT_vertex_count_differs = 22004,
};

typedef struct MX_BODY_tracked_loft_r_t {
  MX_BODY_t body;
  MX_LOFT_t status;
  MX_TOPOL_track_r_t tracking;
} MX_BODY_tracked_loft_r_t;

// A sheet of one face on a B-surface through the profiles, each entered at its start vertex. The
// first profile may be a minimum body. The surface, once detached, outlives the sheet.
MX_ERROR_t MX_BODY_make_lofted_body(int n_profiles, const MX_BODY_t* profiles,
                                    const MX_VERTEX_t* start_vertices,
                                    const MX_BODY_make_lofted_body_o_t* options,
                                    MX_BODY_tracked_loft_r_t* result);

MX_ERROR_t MX_BODY_tracked_loft_r_f(MX_BODY_tracked_loft_r_t* result);

typedef int MX_CHAIN_DIRECTION_t;
enum {
  MX_CHAIN_DIRECTION_as_reference_fin = 25241,
};

typedef struct MX_EDGE_make_curve_o_t {
  int o_t_version;
  MX_CHAIN_DIRECTION_t direction;
  MX_EDGE_t reference_edge;
  MX_FIN_t reference_fin;  // a fin of that edge
  double reserved[6];
} MX_EDGE_make_curve_o_t;
#define MX_EDGE_make_curve_o_defaults                                                        \
  {                                                                                          \
    .o_t_version = 2, .direction = MX_CHAIN_DIRECTION_as_reference_fin, .reference_edge = 0, \
    .reference_fin = 0, .reserved = {                                                        \
      0.0,                                                                                   \
      0.0,                                                                                   \
      0.0,                                                                                   \
      1.0,                                                                                   \
      0.0,                                                                                   \
      0.0                                                                                    \
    }                                                                                        \
  }

// Makes one orphan curve along each connected chain of the edges, within the tolerance. The curves
// are the products in the tracking.
MX_ERROR_t MX_EDGE_make_curve(int n_edges, const MX_EDGE_t* edges, double tolerance,
                              const MX_EDGE_make_curve_o_t* options, MX_ENTITY_track_r_t* tracking);

MX_END_DECLS
