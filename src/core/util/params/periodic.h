// Periodic parameters: bringing them into one period and making runs of them continuous.
// The Wrap functions leave a value that is not finite, or whose period is below kParamResolution,
// as it is.
#pragma once

#include <span>

#include <vormel/types.h>

namespace mendrix {

// Into the period [low, high), both ends lowered by kParamResolution: high itself becomes low.
void WrapPeriodicParam(double low, double high, double& param);

// The same; follower moves by as much as param does.
void WrapPeriodicParamWithShift(double low, double high, double& param, double& follower);

// Into [low, high], both ends included, by whole periods. Returns whether it then lies there
// (within kParamResolution); it may not when the range is shorter than the period.
bool WrapParamIntoRange(double& param, double low, double high, double period);

// To within half a period of reference.
void WrapParamNear(double reference, double period, double& param);

// Shifts coordinate axis (0 for u, 1 for v) of each point by whole periods so that neighbours are
// at most half a period apart and the smallest value lies in the period that starts at low.
void UnwrapPeriodicSequence(std::span<MX_UV_t> points, int axis, double period, double low);

// Finds the shortest stretch [start, end] of the period [low, high] that holds all the params; it
// may run past high. With apply, the params that it holds beyond high are raised by one period.
// False, with start = end = low and nothing moved, for no params or for one outside the period.
bool UnwrapPeriodicParams(std::span<double> params, double low, double high, double& start,
                          double& end, bool apply);

// Lengthens [start, end] about its middle by the fraction growth. It stays inside [low, high], or,
// when that range is periodic, starts inside it and spans one period at most.
void WidenParamInterval(double low, double high, double& start, double& end, double growth,
                        bool periodic);

}  // namespace mendrix
