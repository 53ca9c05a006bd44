// The whole of the library's C interface.
#pragma once

#include <vormel/types.h>
