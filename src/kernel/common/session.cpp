/*
 * Asks and sets the session's precisions and flags, with one kernel call for each. Flags can be
 * read in two forms: AskFlag gives a bool, while AskLogical keeps the kernel's own logical type.
 * What a setter changes stays changed after it returns, until it is set again.
 */
#include "kernel/common/session.h"

#include <vormel/session.h>

#include "kernel/collect.h"

namespace mendrix::ToMXApi::Common {
namespace {

int AskLogical(int (*query)(MX_LOGICAL_t*), MX_LOGICAL_t& logical) {
  // Set beforehand, so that a query which fails without writing still leaves a defined value.
  logical = MX_LOGICAL_false;
  return query(&logical);
}

}  // namespace

// Unlike the flags, the precisions get no preset value, so the caller's number survives a failure.
int AskSessionPrecision(double& precision) { return MX_SESSION_ask_precision(&precision); }
int AskSessionAnglePrecision(double& precision) {
  return MX_SESSION_ask_angle_precision(&precision);
}

int AskSessionCheckContinuity(bool& isOn) { return AskFlag(MX_SESSION_ask_check_continuity, isOn); }
int AskSessionCheckSelfInt(bool& isOn) { return AskFlag(MX_SESSION_ask_check_self_int, isOn); }
int AskSessionCloseKnots(bool& isOn) { return AskFlag(MX_SESSION_ask_close_knots, isOn); }
int AskSessionGeneralTopology(bool& isOn) { return AskFlag(MX_SESSION_ask_general_topology, isOn); }

int AskSessionCheckContinuityLogical(MX_LOGICAL_t& isOn) {
  return AskLogical(MX_SESSION_ask_check_continuity, isOn);
}

int AskSessionCheckSelfIntLogical(MX_LOGICAL_t& isOn) {
  return AskLogical(MX_SESSION_ask_check_self_int, isOn);
}

int AskSessionCloseKnotsLogical(MX_LOGICAL_t& isOn) {
  return AskLogical(MX_SESSION_ask_close_knots, isOn);
}

int SetSessionCheckContinuity(bool isOn) { return MX_SESSION_set_check_continuity(isOn); }
int SetSessionCheckSelfInt(bool isOn) { return MX_SESSION_set_check_self_int(isOn); }
int SetSessionCloseKnots(bool isOn) { return MX_SESSION_set_close_knots(isOn); }
int SetSessionGeneralTopology(bool isOn) { return MX_SESSION_set_general_topology(isOn); }

}  // namespace mendrix::ToMXApi::Common
