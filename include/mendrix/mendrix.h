// The whole of the library's C interface.
//
// Start each options structure from its initialiser, then change what you need:
//
//   MND_BODY_inspect_o_t options = MND_BODY_inspect_o_defaults;
//
// Lengths are in metres (m) and angles in radians (rad). A field named shared_pmark takes the
// newest mark of the partition worked on, for the call to use in place of one of its own; 0 for
// none.
#pragma once

#include <mendrix/base.h>
#include <mendrix/clean.h>
#include <mendrix/debug.h>
#include <mendrix/error.h>
#include <mendrix/fidelity.h>
#include <mendrix/fit.h>
#include <mendrix/heal.h>
#include <mendrix/inspect.h>
#include <mendrix/optimise.h>
#include <mendrix/preprocess.h>
#include <mendrix/report.h>
#include <mendrix/session.h>
#include <mendrix/simplify.h>
#include <mendrix/small_entities.h>
