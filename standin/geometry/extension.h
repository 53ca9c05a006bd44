// Extension of B-curves and B-surfaces beyond their ends. The old part keeps its parameters.
#pragma once

#include "geometry/bsurface.h"

namespace standin {

enum class ExtensionShape {
  kLinear,  // along the end derivative
  kSmooth   // with the end's curvature too
};

// Over `range`, which may also cut an end short. Null if a weight would not stay positive.
BCurvePtr Extended(const BCurve& curve, Interval range, ExtensionShape shape);
BSurfacePtr Extended(const BSurface& surface, const UvBox& range, ExtensionShape shape);

}  // namespace standin
