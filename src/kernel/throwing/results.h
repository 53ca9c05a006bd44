// Turning the output of a call that returns a code into a result, or into mnd_unexpected.
#pragma once

#include <type_traits>

#include <vormel/types.h>

#include "kernel/kernel_array.h"
#include "kernel/unexpected.h"

namespace mendrix::MXCall {

// The last argument of call(arguments..., output), which is a wrapper's reference or a kernel
// function's pointer.
template <class Result, class Call, class... Arguments>
Result ResultOf(Call call, const Arguments&... arguments) {
  Result result{};
  if constexpr (std::is_invocable_v<Call, Arguments..., Result*>) {
    ThrowIfFailed(call(arguments..., &result));
  } else {
    ThrowIfFailed(call(arguments..., result));
  }
  return result;
}

inline KernelIntArray ArrayOf(int (*query)(MX_ENTITY_t, int*, MX_ENTITY_t**), MX_ENTITY_t subject) {
  KernelIntArray tags;
  ThrowIfFailed(query(subject, tags.CountOut(), tags.DataOut()));
  return tags;
}

}  // namespace mendrix::MXCall
