/*
 * Answers questions about the session and stores its settings. Fixed answers go through
 * AskConstant, and on/off switches through AskFlag and SetFlag, which reach the field by a pointer
 * to member. Most other values sit in the InertSettings of the session, where this code only
 * checks them, stores them and reads them back. The state belongs to the session and not to a
 * call, so a value that has been set is what the matching ask returns until it is set again.
 */
#include "model/session.h"

#include <vormel/session.h>

#include "capi/call.h"
#include "capi/text.h"
#include "geometry/vector.h"

using namespace standin;

namespace {

constexpr MX_SESSION_kernel_version_t kKernelVersion{38, 1, 0};

// Returns a reference, so the setters below change the session's own copy by assigning to it.
InertSettings& Inert() { return TheSession().inertSettings; }

// The type_identity keeps value out of template deduction, so T comes from the answer pointer
// alone. That lets a plain 0 serve for a size_t answer, where deducing from both arguments would
// give two types and fail to compile.
template <class T>
MX_ERROR_t AskConstant(const char* function, T* answer, const std::type_identity_t<T>& value) {
  return Call(function, [&] { Out(answer) = value; });
}

// The entry point's name is passed in as an argument because __func__ used inside this helper
// would give the helper's own name.
MX_ERROR_t AskFlag(const char* function, bool Settings::*flag, MX_LOGICAL_t* whether) {
  return Call(function, [&] { Out(whether) = SessionSettings().*flag; });
}

// Reduces the input to a bool: anything other than MX_LOGICAL_false is stored as true, so an odd
// value such as 7 reads back as plain true.
MX_ERROR_t SetFlag(const char* function, bool Settings::*flag, MX_LOGICAL_t whether) {
  return Call(function, [&] { SessionSettings().*flag = whether != MX_LOGICAL_false; });
}

}  // namespace

MX_ERROR_t MX_SESSION_comment(const char* comment) {
  // Each comment is added to the end of the journal and closed with a newline, so earlier ones are
  // kept and an empty comment still leaves a blank line.
  return Call(__func__, [&] { TheSession().journal.append(InText(comment)).push_back('\n'); });
}

MX_ERROR_t MX_SESSION_ask_kernel_version(MX_SESSION_kernel_version_t* version) {
  return AskConstant(__func__, version, kKernelVersion);
}

MX_ERROR_t MX_SESSION_ask_precision(double* precision) {
  // The answer is a compile-time constant shared with the geometry code; there is no setter for it
  // here, nor for the angle precision below.
  return AskConstant(__func__, precision, kLengthResolution);
}

MX_ERROR_t MX_SESSION_ask_angle_precision(double* precision) {
  return AskConstant(__func__, precision, kAngleResolution);
}

MX_ERROR_t MX_SESSION_is_rollback_on(MX_LOGICAL_t* is_on) {
  // Fixed, as is the answer on rolling forward: no setting is consulted for either.
  return AskConstant(__func__, is_on, MX_LOGICAL_true);
}

MX_ERROR_t MX_SESSION_is_roll_forward_on(MX_LOGICAL_t* is_on) {
  return AskConstant(__func__, is_on, MX_LOGICAL_false);
}

MX_ERROR_t MX_SESSION_ask_tag_limit(int* limit) { return AskConstant(__func__, limit, 0); }

MX_ERROR_t MX_SESSION_ask_user_field_len(int* length) { return AskConstant(__func__, length, 0); }

MX_ERROR_t MX_SESSION_ask_unicode(MX_LOGICAL_t* whether) {
  return AskConstant(__func__, whether, MX_LOGICAL_false);
}

MX_ERROR_t MX_SESSION_ask_facet_geometry(MX_FACET_GEOMETRY_t* facet_geometry) {
  return AskConstant(__func__, facet_geometry, MX_FACET_GEOMETRY_on);
}

// The int 0 becomes a size_t on its way into AskConstant.
MX_ERROR_t MX_SESSION_ask_smp_stacksize(size_t* size) { return AskConstant(__func__, size, 0); }

MX_ERROR_t MX_SESSION_ask_check_arguments(MX_LOGICAL_t* whether) {
  return AskFlag(__func__, &Settings::checkArguments, whether);
}

MX_ERROR_t MX_SESSION_set_check_arguments(MX_LOGICAL_t whether) {
  return SetFlag(__func__, &Settings::checkArguments, whether);
}

MX_ERROR_t MX_SESSION_ask_check_continuity(MX_LOGICAL_t* whether) {
  return AskFlag(__func__, &Settings::checkContinuity, whether);
}

MX_ERROR_t MX_SESSION_set_check_continuity(MX_LOGICAL_t whether) {
  return SetFlag(__func__, &Settings::checkContinuity, whether);
}

MX_ERROR_t MX_SESSION_ask_check_self_int(MX_LOGICAL_t* whether) {
  return AskFlag(__func__, &Settings::checkSelfIntersection, whether);
}

MX_ERROR_t MX_SESSION_set_check_self_int(MX_LOGICAL_t whether) {
  return SetFlag(__func__, &Settings::checkSelfIntersection, whether);
}

MX_ERROR_t MX_SESSION_ask_close_knots(MX_LOGICAL_t* whether) {
  return AskFlag(__func__, &Settings::closeKnots, whether);
}

MX_ERROR_t MX_SESSION_set_close_knots(MX_LOGICAL_t whether) {
  return SetFlag(__func__, &Settings::closeKnots, whether);
}

MX_ERROR_t MX_SESSION_ask_general_topology(MX_LOGICAL_t* whether) {
  return AskFlag(__func__, &Settings::generalTopology, whether);
}

MX_ERROR_t MX_SESSION_set_general_topology(MX_LOGICAL_t whether) {
  return SetFlag(__func__, &Settings::generalTopology, whether);
}

MX_ERROR_t MX_SESSION_ask_behaviour(const MX_SESSION_behaviour_o_t*,
                                    MX_SESSION_behaviour_t* behaviour) {
  return Call(__func__, [&] { Out(behaviour) = Inert().behaviour; });
}

MX_ERROR_t MX_SESSION_set_behaviour(MX_SESSION_behaviour_t behaviour,
                                    const MX_SESSION_behaviour_o_t*,
                                    MX_SESSION_behaviour_t* in_effect,
                                    MX_SESSION_behaviour_status_t* status) {
  return Call(__func__, [&] {
    // A version has meaning only with MX_SESSION_behave_as_version. For the default kind it is
    // cleared, so {default, 30} is stored and returned as {default, 0}, while {as_version, 30} is
    // kept whole. Any other kind is refused before anything is stored.
    if (behaviour.kind != MX_SESSION_behave_as_version) {
      Require(behaviour.kind == MX_SESSION_behave_default, MX_ERROR_bad_token);
      behaviour.version = 0;
    }
    Inert().behaviour = behaviour;
    // Reports the value after the clearing above, which can differ from what the caller passed in.
    // The parameter is a copy, so the caller's own struct is untouched.
    SetOptional(in_effect, behaviour);
    SetOptional(status, MX_SESSION_behaviour_as_asked);
  });
}

MX_ERROR_t MX_SESSION_ask_rebuild_history(int* n_versions, int** versions) {
  return Call(__func__, [&] { HandOut(Inert().rebuildHistory, n_versions, versions); });
}

MX_ERROR_t MX_SESSION_set_rebuild_history(int n_versions, const int* versions) {
  return Call(__func__, [&] {
    const std::span<const int> history = InArray(n_versions, versions);
    // Replaces the former history and does not add to it; a count of zero leaves it empty.
    Inert().rebuildHistory.assign(history.begin(), history.end());
  });
}

MX_ERROR_t MX_SESSION_ask_software_option(MX_SESSION_software_option_t option, int* value) {
  return Call(__func__, [&] {
    const auto& options = Inert().softwareOptions;
    // An option that was not set answers 0, just like one that was set to 0, and asking does not
    // add an entry to the map.
    Out(value) = options.contains(option) ? options.at(option) : 0;
  });
}

MX_ERROR_t MX_SESSION_set_software_option(MX_SESSION_software_option_t option, int value) {
  return Call(__func__, [&] {
    // Zero means the same as not set, so it is stored as no entry at all and the map holds only
    // non-zero values. Setting 5 and then 0 removes the entry, and the ask gives 0 again.
    Inert().softwareOptions.erase(option);
    if (value != 0) Inert().softwareOptions[option] = value;
  });
}

MX_ERROR_t MX_SESSION_ask_cellular_guise(MX_CELLULAR_GUISE_t* guise) {
  return Call(__func__, [&] { Out(guise) = Inert().cellularGuise; });
}

MX_ERROR_t MX_SESSION_set_cellular_guise(MX_CELLULAR_GUISE_t guise) {
  return Call(__func__, [&] {
    // Checked before the assignment, so a bad token leaves the earlier guise in force.
    Require(guise == MX_CELLULAR_GUISE_off || guise == MX_CELLULAR_GUISE_on, MX_ERROR_bad_token);
    Inert().cellularGuise = guise;
  });
}

MX_ERROR_t MX_SESSION_ask_smp(MX_SESSION_smp_r_t* settings) {
  return Call(__func__, [&] { Out(settings) = Inert().smp; });
}

MX_ERROR_t MX_SESSION_set_smp(const MX_SESSION_smp_o_t* options) {
  return Call(__func__, [&] {
    // Zero threads is accepted and stored; only a negative number is refused. The options pointer
    // goes through In here, ahead of the direct reads on the next line.
    Require(In(options).n_threads >= 0, MX_ERROR_bad_argument);
    // Filled by position, so the three values must follow the order of the fields in the stored
    // struct.
    Inert().smp = {options->thread_format, options->n_threads, options->on_single_processor};
  });
}

MX_ERROR_t MX_BB_ask_status(MX_BB_status_t* status) {
  return Call(__func__, [&] { Out(status) = Inert().bulletinBoard; });
}

MX_ERROR_t MX_BB_set_status(MX_BB_status_t status) {
  return Call(__func__, [&] {
    // As with the guise, only the two known tokens reach the stored status.
    Require(status == MX_BB_status_on || status == MX_BB_status_off, MX_ERROR_bad_token);
    Inert().bulletinBoard = status;
  });
}

MX_ERROR_t MX_SESSION_ask_file_callbacks(MX_SESSION_file_callbacks_t* callbacks) {
  // Read from the session itself and not from the inert settings.
  return Call(__func__, [&] { Out(callbacks) = TheSession().fileCallbacks; });
}
