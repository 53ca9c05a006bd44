// Strings on their way into and out of the kernel.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>

#include "capi/call.h"

namespace standin {

// A required string; refuses null.
inline std::string_view InText(const char* text) { return &In(text); }

// A terminated copy in kernel memory.
inline char* KernelString(std::string_view text) {
  char* const copy = Allocate<char>(text.size() + 1);
  text.copy(copy, text.size());
  return copy;
}

// Fills a fixed field with as much of the text as leaves room for the terminator.
template <std::size_t kSize>
void FillText(char (&field)[kSize], std::string_view text) {
  std::memset(field, 0, kSize);
  text.copy(field, kSize - 1);
}

}  // namespace standin
