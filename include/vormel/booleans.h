// Uniting and subtracting bodies. The target keeps its tag and the tools are consumed.
#pragma once

#include <vormel/tracking.h>
#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_BOOLEAN_FUNCTION_t;
enum {
  MX_BOOLEAN_FUNCTION_unite = 15903,
};

typedef int MX_BOOLEAN_BEHAVE_t;
enum {
  MX_BOOLEAN_BEHAVE_as_23_1 = 24940,
  MX_BOOLEAN_BEHAVE_current = 24941,
  MX_BOOLEAN_BEHAVE_as_24_0 = 24942,
  MX_BOOLEAN_BEHAVE_as_24_1 = 24943,
  MX_BOOLEAN_BEHAVE_as_25_0 = 24944,
  MX_BOOLEAN_BEHAVE_as_25_1 = 24945,
  MX_BOOLEAN_BEHAVE_as_26_0 = 24946,
  MX_BOOLEAN_BEHAVE_as_26_1 = 24947,
  MX_BOOLEAN_BEHAVE_as_27_0 = 24948,
  MX_BOOLEAN_BEHAVE_as_27_1 = 24949,
  MX_BOOLEAN_BEHAVE_as_28_0 = 25750,
};

typedef int MX_BOOLEAN_MATCH_BEHAVE_t;
enum {
  MX_BOOLEAN_MATCH_BEHAVE_current = 23391,
};

// How coincident topology of target and tools is matched.
typedef struct MX_boolean_match_o_t {
  int o_t_version;
  MX_BOOLEAN_MATCH_BEHAVE_t behaviour;
} MX_boolean_match_o_t;
#define MX_boolean_match_o_defaults \
  { .o_t_version = 1, .behaviour = MX_BOOLEAN_MATCH_BEHAVE_current }

typedef struct MX_BODY_boolean_2_o_t {
  int o_t_version;
  MX_BOOLEAN_FUNCTION_t function;
  MX_boolean_match_o_t* match;  // may be null
  int reserved_1[3];
  double tolerance;
  int reserved_2[7];
  double max_tolerance;
  int reserved_3[2];
  MX_BOOLEAN_BEHAVE_t behaviour;
  int reserved_4[4];
} MX_BODY_boolean_2_o_t;
#define MX_BODY_boolean_2_o_defaults                                                        \
  {                                                                                         \
    .o_t_version = 19, .function = MX_BOOLEAN_FUNCTION_unite, .match = 0,                   \
    .reserved_1 = {18212, 1, 21800}, .tolerance = 1e-5,                                     \
    .reserved_2 = {22780, 22780, 22832, 22832, 22922, 23160, 23470}, .max_tolerance = 1e-5, \
    .reserved_3 = {23540, 26640}, .behaviour = MX_BOOLEAN_BEHAVE_current, .reserved_4 = {   \
      24343,                                                                                \
      24343,                                                                                \
      26780,                                                                                \
      26790                                                                                 \
    }                                                                                       \
  }

typedef int MX_BOOLEAN_t;
enum {
  MX_BOOLEAN_done = 21650,
  MX_BOOLEAN_failed = 21653,  // with return code 0; the caller rolls back
};

typedef struct MX_boolean_r_t {
  MX_BOOLEAN_t status;
  int n_bodies;
  MX_BODY_t* bodies;
  int n_culprits;
  MX_ENTITY_t* culprits;  // those to blame for a failure
} MX_boolean_r_t;

// Under general topology this also unites sheets on one surface that touch, abut or overlap;
// overlaps are imprinted, not merged away.
MX_ERROR_t MX_BODY_boolean_2(MX_BODY_t target, int n_tools, const MX_BODY_t* tools,
                             const MX_BODY_boolean_2_o_t* options, MX_TOPOL_track_r_t* tracking,
                             MX_boolean_r_t* result);

MX_ERROR_t MX_boolean_r_f(MX_boolean_r_t* result);

// Takes the tools' material away from the target and lists the bodies that are left.
MX_ERROR_t MX_BODY_subtract_bodies(MX_BODY_t target, int n_tools, const MX_BODY_t* tools,
                                   int* n_bodies, MX_BODY_t** bodies);

MX_END_DECLS
