// Rotation of vectors by quaternions.
#pragma once

#include <vormel/types.h>

#include "core/util/vector/double_double.h"

namespace mendrix {

template <typename Number>
struct QuaternionOf {
  constexpr QuaternionOf Conjugate() const { return {w, -x, -y, -z}; }

  Number w{};  // the scalar part
  Number x{};
  Number y{};
  Number z{};
};
using Quaternion = QuaternionOf<double>;
using PreciseQuaternion = QuaternionOf<DoubleDouble>;

// Hamilton products.
Quaternion QuaternionProduct(const Quaternion& p, const Quaternion& q);
PreciseQuaternion PreciseQuaternionProduct(const PreciseQuaternion& p, const PreciseQuaternion& q);

// v turned by angle about a unit axis, by the right-hand rule.
MX_VECTOR_t RotateAboutAxis(const MX_VECTOR_t& v, const MX_VECTOR_t& axis, double angle);

// The same in double-double arithmetic, rounded once at the end.
MX_VECTOR_t PreciseRotateAboutAxis(const MX_VECTOR_t& v, const MX_VECTOR_t& axis, double angle);

}  // namespace mendrix
