// The size of topology: boxes and mass properties.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// The box along the coordinate axes: tight for analytic geometry, nearly so for the rest.
MX_ERROR_t MX_TOPOL_find_box(MX_TOPOL_t topol, MX_BOX_t* box);

typedef int MX_NABOX_quality_t;
enum { MX_NABOX_quality_ordinary = 26470, MX_NABOX_quality_fine = 26471 };

// The closing token of the options below, with one known value.
typedef int MX_MEASURE_scope_t;
enum { MX_MEASURE_scope_default = 26960 };

typedef struct MX_TOPOL_find_nabox_o_t {
  int o_t_version;         // 5
  MX_LOGICAL_t has_frame;  // use the axes of `frame` in place of finding the best
  MX_PLACEMENT_t frame;
  MX_NABOX_quality_t quality;
  MX_MEASURE_scope_t scope;
} MX_TOPOL_find_nabox_o_t;

// A box in the coordinates of a frame: x along its reference direction, z along its axis.
typedef struct MX_NABOX_t {
  MX_PLACEMENT_t frame;
  MX_BOX_t box;
} MX_NABOX_t;

// A box round the topologies that need not lie along the coordinate axes. A frame that is found has
// the box's longest side along x and its shortest along z, and is placed so that the box's centre
// has the same coordinates in it as in model space. `transforms` is null, or 0 for each topology.
MX_ERROR_t MX_TOPOL_find_nabox(int n_topols, const MX_TOPOL_t* topols,
                               const MX_TRANSF_t* transforms,
                               const MX_TOPOL_find_nabox_o_t* options, MX_NABOX_t* box);

typedef int MX_MASS_wanted_t;
enum {
  MX_MASS_wanted_nothing = 14001,
  MX_MASS_wanted_amount = 14002,
  MX_MASS_wanted_all = 14004  // amount, mass, centre of gravity and moments of inertia
};

typedef int MX_MASS_periphery_t;
enum { MX_MASS_periphery_no = 14005, MX_MASS_periphery_yes = 14006 };

// Fields with one known value each.
enum {
  MX_MASS_error_bounds_no = 14007,
  MX_MASS_density_default = 25083,
  MX_MASS_method_default = 26570,
  MX_MASS_variant_default = 27270
};

typedef struct MX_TOPOL_eval_mass_props_o_t {
  int o_t_version;  // 7
  MX_MASS_wanted_t wanted;
  MX_MASS_periphery_t periphery;
  int error_bounds;
  int densities[2];
  int method;
  int variant;
  MX_MEASURE_scope_t scope;
} MX_TOPOL_eval_mass_props_o_t;

// The sums over topologies of one dimension, at unit density. The amount is a solid's volume, the
// area of a face or sheet, or the length of an edge or wire; the periphery is a solid's area, or
// the length of the boundary of a face or sheet. The moments are about the centre of gravity, 3 by
// 3, row by row. `accuracy` runs from 0 (rough) to 1. Outputs that are not wanted may be null.
MX_ERROR_t MX_TOPOL_eval_mass_props(int n_topols, const MX_TOPOL_t* topols, double accuracy,
                                    const MX_TOPOL_eval_mass_props_o_t* options, double* amount,
                                    double* mass, MX_VECTOR_t* centre, double* moments,
                                    double* periphery);

MX_END_DECLS
