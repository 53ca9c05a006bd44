/*
 * Normalises vectors and tests them for parallelism, by the kernel's own tolerance or by an angle
 * from the caller.
 */
#include "kernel/common/vectors.h"

#include <cmath>

#include <vormel/errors.h>
#include <vormel/transform.h>

#include "kernel/values/vector.h"

namespace mendrix::ToMXApi::Common {

int NormaliseVector(const MX_VECTOR_t& vector, MX_VECTOR_t& unit) {
  return MX_VECTOR_normalise(vector, &unit);
}

int IsVectorParallel(const MX_VECTOR_t& a, const MX_VECTOR_t& b, bool& parallel) {
  MX_LOGICAL_t answer = MX_LOGICAL_false;
  if (const int code = MX_VECTOR_is_parallel(a, b, &answer)) return code;
  parallel = answer == MX_LOGICAL_true;
  return MX_ERROR_none;
}

void AreVectorsParallelWithin(const MX_VECTOR_t& a, const MX_VECTOR_t& b, double angle,
                              bool& parallel) {
  // The cross product's length is |a||b| times the sine of the angle between them, so nothing is
  // divided and a zero vector counts as parallel. The bound grows with `angle` only up to a
  // quarter turn.
  parallel = Length(Cross(a, b)) <= std::sin(angle) * Length(a) * Length(b);
}

}  // namespace mendrix::ToMXApi::Common
