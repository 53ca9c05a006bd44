// Joining laminar edges: sewing finds the pairs itself, knitting is told them.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

// The type that the joined bodies are to have.
typedef int MX_SEW_TYPE_t;
enum {
  MX_SEW_TYPE_any = 18070,   // solid where closed, else sheet
  MX_SEW_TYPE_keep = 18073,  // sheets stay sheets and a solid stays solid
};

typedef int MX_SEW_DUPLICATES_t;
enum {
  MX_SEW_DUPLICATES_keep = 18076,
  MX_SEW_DUPLICATES_remove = 18078,  // duplicate sheets are taken out first and come back unsewn
};

// How sheets are chosen where more than two meet at an edge.
typedef int MX_SEW_CHOICE_t;
enum {
  MX_SEW_CHOICE_any = 24190,
  MX_SEW_CHOICE_outermost = 24191,
  MX_SEW_CHOICE_innermost = 24192,
};

typedef struct MX_BODY_sew_bodies_o_t {
  int o_t_version;
  MX_LOGICAL_t reserved_1[2];
  MX_LOGICAL_t allow_general;  // a sewn body may be non-manifold
  MX_SEW_TYPE_t type;
  MX_SEW_DUPLICATES_t duplicates;
  int n_tolerances;
  const double* tolerances;  // rising, one pass each; null for one pass at the call's tolerance
  MX_SEW_CHOICE_t choice;
  int reserved_2[3];
} MX_BODY_sew_bodies_o_t;
#define MX_BODY_sew_bodies_o_defaults                                                    \
  {                                                                                      \
    .o_t_version = 8, .reserved_1 = {0, 1}, .allow_general = 0, .type = MX_SEW_TYPE_any, \
    .duplicates = MX_SEW_DUPLICATES_keep, .n_tolerances = 1, .tolerances = 0,            \
    .choice = MX_SEW_CHOICE_any, .reserved_2 = {                                         \
      24240,                                                                             \
      25500,                                                                             \
      26450                                                                              \
    }                                                                                    \
  }

typedef int MX_SEW_PROBLEM_t;
enum {
  MX_SEW_PROBLEM_unspecified = 18060,
  MX_SEW_PROBLEM_open_gap = 18061,  // the laminar edges round one gap, possibly of several bodies
  MX_SEW_PROBLEM_non_manifold = 18062,
  MX_SEW_PROBLEM_orientation = 18063,
};

typedef struct MX_SEW_problem_group_t {
  MX_SEW_PROBLEM_t problem;
  MX_ENTITY_t* entities;  // edges or vertices; freed by the caller, like the array of groups
  int n_entities;
} MX_SEW_problem_group_t;

// Matches laminar edges within the tolerance, splitting at T-junctions, making edges tolerant and
// orienting the sheets alike. Joined bodies are absorbed by one of them. Accepts one body, sewn
// bodies and faulty sheets; an empty list gives 1041.
MX_ERROR_t MX_BODY_sew_bodies(int n_bodies, const MX_BODY_t* bodies, double tolerance,
                              const MX_BODY_sew_bodies_o_t* options, int* n_sewn, MX_BODY_t** sewn,
                              int* n_unsewn, MX_BODY_t** unsewn, int* n_problems,
                              MX_SEW_problem_group_t** problems);

// Pairs of laminar edges to be joined; the first of each pair survives.
typedef struct MX_KNIT_pattern_t {
  int n_pairs;
  const MX_EDGE_t* edges;
  const MX_EDGE_t* partners;
} MX_KNIT_pattern_t;

typedef struct MX_BODY_apply_knit_pattern_o_t {
  int o_t_version;
  MX_SEW_TYPE_t type;
  MX_LOGICAL_t rebuild_shells;
  MX_LOGICAL_t close_faces;  // the knit is meant to close the wound that deleted faces left
} MX_BODY_apply_knit_pattern_o_t;
#define MX_BODY_apply_knit_pattern_o_defaults \
  { .o_t_version = 2, .type = MX_SEW_TYPE_keep, .rebuild_shells = 0, .close_faces = 0 }

typedef int MX_KNIT_t;
enum {
  MX_KNIT_done = 15701,
  MX_KNIT_incomplete = 15702,
};

typedef struct MX_BODY_apply_knit_pattern_r_t {
  MX_KNIT_t status;
  int n_edges;
  MX_EDGE_t* edges;  // those left unjoined; freed by the caller
} MX_BODY_apply_knit_pattern_r_t;

// Joins each pair, whether it shares no, one or two vertices, finding its relative direction and
// merging its ends. A partner in another body makes one of the two bodies absorb the other.
MX_ERROR_t MX_BODY_apply_knit_pattern(MX_BODY_t body, const MX_KNIT_pattern_t* pattern,
                                      const MX_BODY_apply_knit_pattern_o_t* options,
                                      MX_BODY_apply_knit_pattern_r_t* result);

typedef struct MX_BODY_knit_o_t {
  int o_t_version;
  int reserved_1;
  MX_LOGICAL_t have_tolerance;
  double tolerance;
  int reserved_2;
} MX_BODY_knit_o_t;
#define MX_BODY_knit_o_defaults                                                   \
  {                                                                               \
    .o_t_version = 4, .reserved_1 = 26530, .have_tolerance = 0, .tolerance = 0.0, \
    .reserved_2 = 27490                                                           \
  }

// Joins edges[i] with partners[i]; the first survives. The face between them, if any, goes, also
// when it has lost its geometry.
MX_ERROR_t MX_BODY_knit(MX_BODY_t body, int n_pairs, const MX_EDGE_t* edges,
                        const MX_EDGE_t* partners, const MX_BODY_knit_o_t* options,
                        MX_TOPOL_track_r_t* tracking);

MX_END_DECLS
