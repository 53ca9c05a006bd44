// Regions, shells and body types. A body's first region is the void outside it.
#pragma once

#include <vormel/body.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// Making the second region of a closed sheet solid gives a solid body with outward normals.
MX_ERROR_t MX_REGION_make_solid(MX_REGION_t region);
MX_ERROR_t MX_REGION_make_void(MX_REGION_t region);

// Moves the body's topology, tags intact, into the region and ends that body. The result may be
// disconnected.
MX_ERROR_t MX_REGION_combine_bodies(MX_REGION_t region, MX_BODY_t body);

typedef struct MX_BODY_set_type_o_t {
  int o_t_version;
} MX_BODY_set_type_o_t;
#define MX_BODY_set_type_o_defaults \
  { .o_t_version = 1 }

// Refuses a type that the topology does not fit. Turns a solid into a sheet, and a closed sheet
// into a solid.
MX_ERROR_t MX_BODY_set_type(MX_BODY_t body, MX_BODY_type_t type,
                            const MX_BODY_set_type_o_t* options);

typedef int MX_SHELL_TRACKING_t;
enum {
  MX_SHELL_TRACKING_off = 24590,
  MX_SHELL_TRACKING_on = 24591,
};

typedef int MX_SHELL_REPAIR_t;
enum {
  MX_SHELL_REPAIR_done = 24600,
  MX_SHELL_REPAIR_failed = 24601,
  MX_SHELL_REPAIR_not_needed = 24602,
};

typedef struct MX_BODY_repair_shells_o_t {
  int o_t_version;
  MX_BODY_type_t type;  // the type to impose, if any
  MX_SHELL_TRACKING_t tracking;
} MX_BODY_repair_shells_o_t;
#define MX_BODY_repair_shells_o_defaults \
  { .o_t_version = 1, .type = MX_BODY_type_unspecified, .tracking = MX_SHELL_TRACKING_off }

// Rebuilds shells and regions by connectivity and containment, tracking both.
MX_ERROR_t MX_BODY_repair_shells(MX_BODY_t body, const MX_BODY_repair_shells_o_t* options,
                                 MX_SHELL_REPAIR_t* status, MX_TOPOL_track_r_t* tracking);

// Makes a body of each disconnected piece. The given body is among the results.
MX_ERROR_t MX_BODY_disjoin(MX_BODY_t body, int* n_bodies, MX_BODY_t** bodies);

// Splits the body in place at its non-manifold edges and vertices. It is among the results.
MX_ERROR_t MX_BODY_make_manifold_bodies(MX_BODY_t body, int* n_bodies, MX_BODY_t** bodies);

MX_END_DECLS
