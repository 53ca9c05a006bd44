// Transforms, and the kernel's operations on plain vectors. A transform is 0 after a failure.
#pragma once

#include <vormel/types.h>

namespace mendrix::ToMXApi::Common {

int CreateTranslation(const MX_VECTOR_t& shift, MX_TRANSF_t& transform);
// The shortest turn about `centre` that takes the direction `from` to `to`. Parallel directions
// leave no axis, which the kernel refuses.
int CreateRotation(const MX_VECTOR_t& centre, const MX_VECTOR_t& from, const MX_VECTOR_t& to,
                   MX_TRANSF_t& transform);

int NormaliseVector(const MX_VECTOR_t& vector, MX_VECTOR_t& unit);

// Opposite vectors count as parallel in both. The first leaves the flag alone when it fails.
int IsVectorParallel(const MX_VECTOR_t& a, const MX_VECTOR_t& b, bool& parallel);
void AreVectorsParallelWithin(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double angle,
                              bool& parallel);

}  // namespace mendrix::ToMXApi::Common
