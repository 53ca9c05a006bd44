// How far samples lie from a shape.
#pragma once

#include "kernel/values/thresholds.h"

namespace mendrix {

// What a failed fit or measure reports: beyond every tolerance.
inline constexpr double kFailedDeviation = kModelSize;

struct Deviation {
  double largest = kFailedDeviation;
  double mean = kFailedDeviation;
};

}  // namespace mendrix
