// What the local edits (face changes, offsets, deletions) share: their result record and the
// tokens that several of their options take.
//
// Every options record of a modelling call comes with an initialiser, <function>_o_defaults.
// Fields named "reserved" take tokens that no caller varies; leave them as initialised.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// The release whose behaviour an edit is to have.
typedef int MX_BEHAVE_t;
enum {
  MX_BEHAVE_current = 24330,
  MX_BEHAVE_as_22_0 = 24332,
  MX_BEHAVE_as_22_1 = 24333,
  MX_BEHAVE_as_23_0 = 24334,
  MX_BEHAVE_as_23_1 = 24335,
  MX_BEHAVE_as_24_0 = 24336,
  MX_BEHAVE_as_24_1 = 24337,
  MX_BEHAVE_as_25_0 = 24338,
  MX_BEHAVE_as_25_1 = 24339,
  MX_BEHAVE_as_26_0 = 25540,
  MX_BEHAVE_as_26_1 = 25591,
  MX_BEHAVE_as_27_0 = 25592,
  MX_BEHAVE_as_27_1 = 25593,
  MX_BEHAVE_as_28_0 = 25594,
};

// Whether an edit tries to avoid or resolve the clashes that it would cause.
typedef int MX_CLASH_CURE_t;
enum {
  MX_CLASH_CURE_off = 24360,
  MX_CLASH_CURE_on = 24361,
};

// The outcome of a local edit. A geometric failure is reported here, with return code 0.
typedef int MX_LOCAL_t;
enum {
  MX_LOCAL_done = 21450,  // made, and it passed its checks
  MX_LOCAL_done_with_remarks = 21451,
  MX_LOCAL_failed = 21452,          // for no particular reason
  MX_LOCAL_no_edge_curve = 21454,   // no curve was found for the named edges
  MX_LOCAL_faulty_faces = 21460,    // made and kept, but the named faces fail the face check
  MX_LOCAL_clashing_faces = 21461,  // made and kept, but the named faces clash
  MX_LOCAL_unusable_curve = 21468,  // the curve supplied for the named edges is degenerate
};

typedef struct MX_TOPOL_local_r_t {
  MX_LOCAL_t status;
  int n_entities;
  MX_ENTITY_t* entities;  // those to blame for the status
} MX_TOPOL_local_r_t;

// Frees the entity array. Accepts a zeroed record.
MX_ERROR_t MX_TOPOL_local_r_f(MX_TOPOL_local_r_t* result);

MX_END_DECLS
