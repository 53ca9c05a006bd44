// The session's flags, which all threads share. To change one for a scope, use ScopedSessionFlag.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

// The session's resolutions of length and of angle. A failure leaves the output untouched.
int AskSessionPrecision(double& precision);
int AskSessionAnglePrecision(double& precision);

// False on failure.
int AskSessionCheckContinuity(bool& isOn);
int AskSessionCheckSelfInt(bool& isOn);
int AskSessionCloseKnots(bool& isOn);
int AskSessionGeneralTopology(bool& isOn);

int AskSessionCheckContinuityLogical(MX_LOGICAL_t& isOn);
int AskSessionCheckSelfIntLogical(MX_LOGICAL_t& isOn);
int AskSessionCloseKnotsLogical(MX_LOGICAL_t& isOn);

int SetSessionCheckContinuity(bool isOn);
int SetSessionCheckSelfInt(bool isOn);
int SetSessionCloseKnots(bool isOn);
int SetSessionGeneralTopology(bool isOn);

}  // namespace mendrix::ToMXApi::Common
