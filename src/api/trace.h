// Diagnostic messages of the repair code.
#pragma once

namespace mendrix {

// Takes a printf-style message, with or without a level of detail, and prints nothing: the library
// has no console. It is the place for a breakpoint or a temporary vprintf.
[[gnu::format(printf, 2, 3)]] void DebugTrace(int level, const char* format, ...) noexcept;
[[gnu::format(printf, 1, 2)]] void DebugTrace(const char* format, ...) noexcept;

}  // namespace mendrix
