// Whether two surfaces were built from the same numbers.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// Equal to one part in 1e15, or both smaller than 1e-15.
bool ValuesEqualRelative(double a, double b);
bool VectorsEqualRelative(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// Compares the standard forms of analytic surfaces, B-surfaces and their offsets. A surface of any
// other class is the same only as itself; one that cannot be asked is the same as no other.
bool SurfsHaveSameData(MX_SURF_t first, MX_SURF_t second);

}  // namespace mendrix
