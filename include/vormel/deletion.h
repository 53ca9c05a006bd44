// Deleting faces, edges, loops and redundant topology. Lists may repeat an entity. All the faces of
// a shell or body may be deleted; an emptied body lives on as an empty one.
#pragma once

#include <vormel/local_edit.h>
#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// How the wound that deleted faces leave is healed.
typedef int MX_HEAL_t;
enum {
  MX_HEAL_none = 18080,  // the edges round it keep their tags, for a knit or a fill to follow
  MX_HEAL_grow = 18084,  // the neighbours grow or shrink to close it
};

// Deletes faces of one body. With `may_split` pieces that fall apart become bodies; `bodies` lists
// all that result, the original included. Both outputs may be null.
MX_ERROR_t MX_FACE_delete(int n_faces, const MX_FACE_t* faces, MX_HEAL_t heal, MX_LOGICAL_t check,
                          MX_LOGICAL_t may_split, int* n_bodies, MX_BODY_t** bodies);

typedef struct MX_FACE_delete_2_o_t {
  int o_t_version;
  MX_BEHAVE_t behaviour;
  MX_HEAL_t heal;
  unsigned char reserved_1[3];
  MX_CLASH_CURE_t clash_cure;
  int reserved_2;
} MX_FACE_delete_2_o_t;
#define MX_FACE_delete_2_o_defaults                                               \
  {                                                                               \
    .o_t_version = 3, .behaviour = MX_BEHAVE_current, .heal = MX_HEAL_grow,       \
    .reserved_1 = {2, 1, 0}, .clash_cure = MX_CLASH_CURE_off, .reserved_2 = 26340 \
  }

// Deletes faces and heals the wound, or refuses.
MX_ERROR_t MX_FACE_delete_2(int n_faces, const MX_FACE_t* faces,
                            const MX_FACE_delete_2_o_t* options, MX_TOPOL_track_r_t* tracking);

typedef struct MX_FACE_delete_from_sheet_o_t {
  int o_t_version;
  MX_LOGICAL_t allow_disconnected;  // pieces that fall apart stay in the one body
} MX_FACE_delete_from_sheet_o_t;
#define MX_FACE_delete_from_sheet_o_defaults \
  { .o_t_version = 1, .allow_disconnected = 1 }

// Leaves holes: the faces' laminar edges go, and shared ones keep their tags and become laminar.
// `bodies` lists those that result.
MX_ERROR_t MX_FACE_delete_from_sheet(int n_faces, const MX_FACE_t* faces,
                                     const MX_FACE_delete_from_sheet_o_t* options, int* n_bodies,
                                     MX_BODY_t** bodies);

// The same for one face; the body stays one.
MX_ERROR_t MX_FACE_delete_from_sheet_body(MX_FACE_t face);

// The same for a general body.
MX_ERROR_t MX_FACE_delete_from_gen_body(int n_faces, const MX_FACE_t* faces);

// Moves the faces out of their body into new solids. `remainders` lists what is left of that body.
MX_ERROR_t MX_FACE_remove_to_solid_bodies(int n_faces, const MX_FACE_t* faces,
                                          MX_HEAL_t heal_remainder, MX_HEAL_t heal_removed,
                                          MX_LOGICAL_t check, int* n_remainders,
                                          MX_BODY_t** remainders, int* n_solids,
                                          MX_BODY_t** solids);

// Closes holes in a sheet by deleting the laminar loops round them.
MX_ERROR_t MX_LOOP_delete_from_sheet_body(int n_loops, const MX_LOOP_t* loops);

typedef struct MX_EDGE_delete_o_t {
  int o_t_version;
  MX_BEHAVE_t behaviour;
} MX_EDGE_delete_o_t;
#define MX_EDGE_delete_o_defaults \
  { .o_t_version = 2, .behaviour = MX_BEHAVE_current }

// Deletes edges, merging the faces or loops on either side. Accepts wire edges, spurs, and a bare
// bridge between two fins at one vertex.
MX_ERROR_t MX_EDGE_delete(int n_edges, const MX_EDGE_t* edges, const MX_EDGE_delete_o_t* options,
                          MX_TOPOL_track_r_t* tracking, MX_TOPOL_local_r_t* result);

typedef int MX_REDUNDANT_SCOPE_t;
enum {
  MX_REDUNDANT_SCOPE_narrow = 24340,  // for mesh faces
  MX_REDUNDANT_SCOPE_wide = 24343,    // the redundant edges and vertices of the given topology
};

// The smoothness that merged geometry must have.
typedef int MX_REDUNDANT_JOIN_t;
enum {
  MX_REDUNDANT_JOIN_tangent = 23153,
  MX_REDUNDANT_JOIN_same_geometry = 23156,
};

typedef struct MX_TOPOL_delete_redundant_2_o_t {
  int o_t_version;
  MX_REDUNDANT_SCOPE_t scope;
  int reserved;
  MX_REDUNDANT_JOIN_t join;
  MX_LOGICAL_t have_mesh_angle;
  double mesh_angle;  // radians; a sharper crease between mesh faces is kept
  int n_protected;
  const MX_TOPOL_t* protected_topols;  // never deleted
} MX_TOPOL_delete_redundant_2_o_t;
#define MX_TOPOL_delete_redundant_2_o_defaults                                        \
  {                                                                                   \
    .o_t_version = 2, .scope = MX_REDUNDANT_SCOPE_wide, .reserved = 24351,            \
    .join = MX_REDUNDANT_JOIN_same_geometry, .have_mesh_angle = 0, .mesh_angle = 0.0, \
    .n_protected = 0, .protected_topols = 0                                           \
  }

// Merges neighbours on one surface, removes edges with both fins in one face and drops needless
// vertices. Each face that goes is tracked as deleted or as merged into the survivor.
MX_ERROR_t MX_TOPOL_delete_redundant_2(int n_topols, const MX_TOPOL_t* topols,
                                       const MX_TOPOL_delete_redundant_2_o_t* options,
                                       MX_TOPOL_track_r_t* tracking);

// The same for one topology, with the default options.
MX_ERROR_t MX_TOPOL_delete_redundant(MX_TOPOL_t topol);

MX_END_DECLS
