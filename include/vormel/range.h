// Least distances between geometry, topology and positions.
//
// Searches are global. Geometry counts whole (a trimmed curve between its ends, a point as its
// position); topology counts within its boundaries. The code is MX_ERROR_none whatever the result
// token, and the record is filled whatever the result.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_RANGE_result_t;
enum {
  MX_RANGE_found = 18270,        // within the bounds given, if any
  MX_RANGE_under_lower = 18271,  // at or under the lower bound
  MX_RANGE_over_upper = 18272,   // over the upper bound
  MX_RANGE_not_found = 18273     // only ever a caller's preset
};

typedef int MX_RANGE_guess_kind_t;
enum { MX_RANGE_guess_none = 18260, MX_RANGE_guess_parameters = 18261 };

// Both ask for the least distance.
typedef int MX_RANGE_kind_t;
enum { MX_RANGE_kind_usual = 22820, MX_RANGE_kind_alternative = 22821 };

typedef int MX_RANGE_effort_t;
enum { MX_RANGE_effort_usual = 23760, MX_RANGE_effort_thorough = 23761 };

// Whose parameters a topology's record holds.
typedef int MX_RANGE_parameters_t;
enum { MX_RANGE_parameters_of_entity = 24990 };

typedef int MX_RANGE_extent_kind_t;
enum { MX_RANGE_extent_whole = 500, MX_RANGE_extent_interval = 516 };

typedef struct MX_RANGE_limit_t {
  MX_LOGICAL_t is_set;
  double value;
} MX_RANGE_limit_t;

// The three option pairs with which the option records begin.
typedef struct MX_RANGE_limits_t {
  MX_RANGE_limit_t accuracy;  // pair 1
  MX_RANGE_limit_t upper;     // pair 2
  MX_RANGE_limit_t lower;     // pair 3
} MX_RANGE_limits_t;

// Where to start: among equally near solutions the one near the guess is preferred.
typedef struct MX_RANGE_guess_t {
  MX_RANGE_guess_kind_t kind;
  double parameters[2];  // t on a curve; u and v on a surface
} MX_RANGE_guess_t;

// The part of a curve that counts.
typedef struct MX_RANGE_extent_t {
  MX_LOGICAL_t is_set;
  MX_RANGE_extent_kind_t kind;
  MX_INTERVAL_t interval;
} MX_RANGE_extent_t;

// The nearest point of one entity.
typedef struct MX_RANGE_end_t {
  MX_ENTITY_t entity;      // as it was given
  MX_ENTITY_t sub_entity;  // the lesser topology that holds the point; 0 in the entity's interior
  MX_VECTOR_t position;
  double parameters[2];  // t on a curve, edge or fin; u and v on a surface or face
  int reserved[2];
} MX_RANGE_end_t;

typedef struct MX_RANGE_record_t {
  double distance;
  MX_RANGE_end_t end;
} MX_RANGE_record_t;

typedef struct MX_RANGE_pair_record_t {
  double distance;
  MX_RANGE_end_t ends[2];  // in the order of the arguments
} MX_RANGE_pair_record_t;

typedef struct MX_GEOM_range_o_t {
  int o_t_version;  // 3
  MX_RANGE_limits_t limits;
  MX_RANGE_guess_t guesses[2];
  MX_RANGE_kind_t kind;
  MX_RANGE_extent_t extents[2];
  MX_RANGE_effort_t effort;
} MX_GEOM_range_o_t;

// Between two points, curves or surfaces.
MX_ERROR_t MX_GEOM_range(MX_GEOM_t first, MX_GEOM_t second, const MX_GEOM_range_o_t* options,
                         MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record);

typedef struct MX_GEOM_range_vector_o_t {
  int o_t_version;  // 2
  MX_RANGE_limits_t limits;
  MX_RANGE_guess_t guess;
  MX_RANGE_effort_t effort;
} MX_GEOM_range_vector_o_t;

// From a position to a point, curve or surface.
MX_ERROR_t MX_GEOM_range_vector(MX_GEOM_t geom, MX_VECTOR_t position,
                                const MX_GEOM_range_vector_o_t* options, MX_RANGE_result_t* result,
                                MX_RANGE_record_t* record);

typedef struct MX_GEOM_range_array_vector_o_t {
  int o_t_version;  // 2
  MX_RANGE_limits_t limits;
  MX_RANGE_effort_t effort;
} MX_GEOM_range_array_vector_o_t;

// From a position to the nearest of several geometries.
MX_ERROR_t MX_GEOM_range_array_vector(int n_geoms, const MX_GEOM_t* geoms, MX_VECTOR_t position,
                                      const MX_GEOM_range_array_vector_o_t* options,
                                      MX_RANGE_result_t* result, MX_RANGE_record_t* record);

typedef struct MX_GEOM_range_local_vector_o_t {
  int o_t_version;  // 2
  MX_RANGE_limit_t accuracy;
  MX_RANGE_effort_t effort;
} MX_GEOM_range_local_vector_o_t;

// Every local minimum of the distance from a position. The array is freed with MX_MEMORY_free.
MX_ERROR_t MX_GEOM_range_local_vector(MX_GEOM_t geom, MX_VECTOR_t position,
                                      const MX_GEOM_range_local_vector_o_t* options, int* n_records,
                                      MX_RANGE_record_t** records);

typedef struct MX_GEOM_range_vector_many_o_t {
  int o_t_version;  // 1
  MX_RANGE_limits_t limits;
  const MX_RANGE_guess_t* guesses;  // one per position, or null
  MX_RANGE_effort_t effort;
} MX_GEOM_range_vector_many_o_t;

// From each position to one geometry, or to a face. The caller provides both output arrays.
MX_ERROR_t MX_GEOM_range_vector_many(MX_GEOM_t geom, int n_positions, const MX_VECTOR_t* positions,
                                     const MX_GEOM_range_vector_many_o_t* options,
                                     MX_RANGE_result_t* results, MX_RANGE_record_t* records);

typedef struct MX_TOPOL_range_o_t {
  int o_t_version;  // 3
  MX_RANGE_limits_t limits;
  MX_RANGE_guess_t guesses[2];
  MX_RANGE_kind_t kind;
  MX_RANGE_effort_t effort;
} MX_TOPOL_range_o_t;

// Between two topologies of any class. A body, region or shell counts as its faces, wire edges and
// lone vertices, not as its material.
MX_ERROR_t MX_TOPOL_range(MX_TOPOL_t first, MX_TOPOL_t second, const MX_TOPOL_range_o_t* options,
                          MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record);

typedef struct MX_TOPOL_range_array_o_t {
  int o_t_version;  // 3
  MX_RANGE_limits_t limits;
  MX_RANGE_kind_t kind;
  MX_RANGE_effort_t effort;
} MX_TOPOL_range_array_o_t;

// Between the nearest members of two lists of topologies.
MX_ERROR_t MX_TOPOL_range_array(int n_first, const MX_TOPOL_t* first, int n_second,
                                const MX_TOPOL_t* second, const MX_TOPOL_range_array_o_t* options,
                                MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record);

typedef struct MX_TOPOL_range_geom_o_t {
  int o_t_version;  // 2
  MX_RANGE_limits_t limits;
  MX_RANGE_guess_t guesses[2];
  MX_RANGE_kind_t kind;
  MX_RANGE_extent_t extent;
  MX_RANGE_effort_t effort;
} MX_TOPOL_range_geom_o_t;

// Between a topology and a geometry; the extent is the geometry's.
MX_ERROR_t MX_TOPOL_range_geom(MX_TOPOL_t topol, MX_GEOM_t geom,
                               const MX_TOPOL_range_geom_o_t* options, MX_RANGE_result_t* result,
                               MX_RANGE_pair_record_t* record);

typedef struct MX_TOPOL_range_geom_array_o_t {
  int o_t_version;  // 2
  MX_RANGE_limits_t limits;
  MX_RANGE_kind_t kind;
  const MX_RANGE_extent_t* extents;  // one per member of the second list, or null
  MX_RANGE_effort_t effort;
} MX_TOPOL_range_geom_array_o_t;

// Between the nearest members of two lists, each of topologies or of geometries.
MX_ERROR_t MX_TOPOL_range_geom_array(int n_first, const MX_ENTITY_t* first, int n_second,
                                     const MX_ENTITY_t* second,
                                     const MX_TOPOL_range_geom_array_o_t* options,
                                     MX_RANGE_result_t* result, MX_RANGE_pair_record_t* record);

typedef struct MX_TOPOL_range_vector_o_t {
  int o_t_version;  // 3
  MX_RANGE_limits_t limits;
  MX_RANGE_guess_t guess;
  MX_RANGE_effort_t effort;
  MX_RANGE_parameters_t parameters;
} MX_TOPOL_range_vector_o_t;

// From a position to a topology.
MX_ERROR_t MX_TOPOL_range_vector(MX_TOPOL_t topol, MX_VECTOR_t position,
                                 const MX_TOPOL_range_vector_o_t* options,
                                 MX_RANGE_result_t* result, MX_RANGE_record_t* record);

typedef struct MX_TOPOL_range_array_vector_o_t {
  int o_t_version;  // 3
  MX_RANGE_limits_t limits;
  MX_RANGE_effort_t effort;
  MX_RANGE_parameters_t parameters;
} MX_TOPOL_range_array_vector_o_t;

// From a position to the nearest of several topologies.
MX_ERROR_t MX_TOPOL_range_array_vector(int n_topols, const MX_TOPOL_t* topols, MX_VECTOR_t position,
                                       const MX_TOPOL_range_array_vector_o_t* options,
                                       MX_RANGE_result_t* result, MX_RANGE_record_t* record);

MX_END_DECLS
