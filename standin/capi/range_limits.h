// What the bounds in a range's options make of the distance that was found.
#pragma once

#include <vormel/range.h>

namespace standin {

constexpr MX_RANGE_result_t ResultFor(double distance, const MX_RANGE_limits_t& limits) {
  if (limits.lower.is_set && distance <= limits.lower.value) return MX_RANGE_under_lower;
  if (limits.upper.is_set && distance > limits.upper.value) return MX_RANGE_over_upper;
  return MX_RANGE_found;
}

}  // namespace standin
