// What the distance wrappers of geometry and of topology share.
#pragma once

#include <vormel/errors.h>
#include <vormel/range.h>

namespace mendrix {

// Limits that only ask for distances of at most `bound`, if `wanted`.
constexpr MX_RANGE_limits_t UpperBound(double bound, bool wanted = true) {
  return wanted ? MX_RANGE_limits_t{.upper = {true, bound}} : MX_RANGE_limits_t{};
}

inline constexpr MX_RANGE_guess_t kNoGuess{.kind = MX_RANGE_guess_none};
inline constexpr MX_RANGE_extent_t kWholeExtent{.kind = MX_RANGE_extent_whole};

// The code of call(&result), or MX_ERROR_no_range if it succeeds without finding a distance.
template <class Call>
int RequireRange(Call call) {
  MX_RANGE_result_t result = MX_RANGE_not_found;
  if (const int code = call(&result)) return code;
  return result == MX_RANGE_found ? MX_ERROR_none : MX_ERROR_no_range;
}

constexpr MX_UV_t ParametersOf(const MX_RANGE_end_t& end) {
  return {end.parameters[0], end.parameters[1]};
}

}  // namespace mendrix
