// Gluing fins together.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Fin {

// Makes the edges of the two fins one; 547 when they cannot be glued.
int EulerGlue(MX_FIN_t first, MX_FIN_t second, bool sameDirection);

}  // namespace mendrix::ToMXApi::Fin
