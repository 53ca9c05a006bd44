// Transforms, and operations on plain vectors.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// Rows of a 4 x 4 matrix: a rotation, with the translation in the last column and one over the
// scale in the last corner. A position p becomes (rotation p + translation) / corner.
typedef struct MX_TRANSF_form_t {
  double matrix[4][4];
} MX_TRANSF_form_t;

MX_ERROR_t MX_TRANSF_create(const MX_TRANSF_form_t* form, MX_TRANSF_t* transf);
MX_ERROR_t MX_TRANSF_create_translation(MX_VECTOR_t shift, MX_TRANSF_t* transf);

// A right-handed turn about the line through `location` along `axis`, which must not be zero.
MX_ERROR_t MX_TRANSF_create_rotation(MX_VECTOR_t location, MX_VECTOR_t axis, double angle,
                                     MX_TRANSF_t* transf);

typedef int MX_TRANSFORM_t;
enum { MX_TRANSFORM_into_copies = 23821 };

typedef struct MX_GEOM_transform_2_o_t {
  int o_t_version;
  double tolerance;  // for geometry that cannot be transformed exactly
  MX_TRANSFORM_t mode;
  MX_LOGICAL_t want_results;
  MX_LOGICAL_t want_exactness;
} MX_GEOM_transform_2_o_t;
#define MX_GEOM_transform_2_o_defaults                                                        \
  {                                                                                           \
    .o_t_version = 1, .tolerance = 1e-8, .mode = MX_TRANSFORM_into_copies, .want_results = 1, \
    .want_exactness = 0                                                                       \
  }

// Makes a moved copy of each geometry and of all that it is built on. The caller provides
// `results` and `exact` (which may be null), one for each geometry.
MX_ERROR_t MX_GEOM_transform_2(int n_geoms, const MX_GEOM_t* geoms, MX_TRANSF_t transf,
                               const MX_GEOM_transform_2_o_t* options, MX_GEOM_t* results,
                               MX_LOGICAL_t* exact);

// Moves a position.
MX_ERROR_t MX_VECTOR_transform(MX_VECTOR_t position, MX_TRANSF_t transf, MX_VECTOR_t* result);

// Refuses the zero vector.
MX_ERROR_t MX_VECTOR_normalise(MX_VECTOR_t vector, MX_VECTOR_t* unit);

// Whether the vectors point the same way or opposite ways, to the angle resolution. Refuses the
// zero vector.
MX_ERROR_t MX_VECTOR_is_parallel(MX_VECTOR_t first, MX_VECTOR_t second, MX_LOGICAL_t* parallel);

MX_END_DECLS
