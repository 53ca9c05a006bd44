// Vectors in double-double arithmetic, for directions that must be right to the last bit.
#pragma once

#include <vormel/types.h>

#include "core/util/vector/double_double.h"

namespace mendrix {

struct ExactVector {
  static constexpr ExactVector From(const MX_VECTOR_t& v) { return {{v.x}, {v.y}, {v.z}}; }
  constexpr MX_VECTOR_t Rounded() const { return {x.hi, y.hi, z.hi}; }

  DoubleDouble x;
  DoubleDouble y;
  DoubleDouble z;
};

ExactVector operator+(const ExactVector& a, const ExactVector& b);
ExactVector operator-(const ExactVector& a, const ExactVector& b);

DoubleDouble PreciseDot(const ExactVector& a, const ExactVector& b);
double PreciseDotOfVectors(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

// Unlike UnitVector, these leave a vector with no coordinate above 1e-20 as it is.
void PreciseNormalise(ExactVector& v);
MX_VECTOR_t PreciseUnitVector(const MX_VECTOR_t& v);
void PreciseMakeUnit(MX_VECTOR_t& v);

// The direction of a x b, accurate for nearly parallel vectors; zero for parallel ones.
MX_VECTOR_t PreciseUnitCross(const MX_VECTOR_t& a, const MX_VECTOR_t& b);

}  // namespace mendrix
