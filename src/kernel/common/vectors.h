// The kernel's operations on plain vectors.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

int NormaliseVector(const MX_VECTOR_t& vector, MX_VECTOR_t& unit);

// Opposite vectors count as parallel in both. The first leaves the flag alone when it fails.
int IsVectorParallel(const MX_VECTOR_t& a, const MX_VECTOR_t& b, bool& parallel);
void AreVectorsParallelWithin(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double angle,
                              bool& parallel);

}  // namespace mendrix::ToMXApi::Common
