#include "api/trace.h"

namespace mendrix {

void DebugTrace(int /*level*/, const char* /*format*/, ...) noexcept {}
void DebugTrace(const char* /*format*/, ...) noexcept {}

}  // namespace mendrix
