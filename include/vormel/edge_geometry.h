// Edges in space: end tangents, smoothness, and the gap between two edges.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// The ends of the edge's curve, with unit tangents in the direction of the edge.
MX_ERROR_t MX_EDGE_find_end_tangents(MX_EDGE_t edge, MX_VECTOR_t* start, MX_VECTOR_t* start_tangent,
                                     MX_VECTOR_t* end, MX_VECTOR_t* end_tangent);

// Whether the normals of the edge's two faces differ by at most `angle` radians all along it. An
// edge without exactly two fins is not smooth.
MX_ERROR_t MX_EDGE_is_smooth(MX_EDGE_t edge, double angle, MX_LOGICAL_t* is_smooth);

// The gaps at `n_samples` places spread along the stretch where two edges run side by side; one
// sample is the place of the largest gap. There are no points if there is no such stretch. Each
// array is freed with MX_MEMORY_free.
MX_ERROR_t MX_EDGE_find_deviation(MX_EDGE_t first, MX_EDGE_t second, int n_samples, int* n_points,
                                  double** deviations, MX_VECTOR_t** first_positions,
                                  MX_VECTOR_t** second_positions);

typedef struct MX_EDGE_find_deviation_o_t {
  int o_t_version;  // 1
} MX_EDGE_find_deviation_o_t;

// One stretch along which two edges run side by side. The samples run from one end of it to the
// other and include the largest gap.
typedef struct MX_EDGE_deviation_t {
  int n_points;
  double* deviations;
  MX_VECTOR_t* first_positions;
  MX_VECTOR_t* second_positions;
  MX_INTERVAL_t first_interval;  // on the curve that MX_EDGE_ask_geometry gives
  MX_INTERVAL_t second_interval;
} MX_EDGE_deviation_t;

typedef struct MX_EDGE_find_deviation_r_t {
  int n_records;  // at most 2
  MX_EDGE_deviation_t* records;
} MX_EDGE_find_deviation_r_t;

// The stretches along which two edges (or fins) run side by side. Edges that only meet at a corner
// give none, or one of no length; an edge against itself gives none.
MX_ERROR_t MX_EDGE_find_deviation_2(MX_EDGE_t first, MX_EDGE_t second,
                                    const MX_EDGE_find_deviation_o_t* options,
                                    MX_EDGE_find_deviation_r_t* results);

MX_ERROR_t MX_EDGE_find_deviation_r_f(MX_EDGE_find_deviation_r_t* results);

MX_END_DECLS
