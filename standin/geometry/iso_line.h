// Recognising curves that follow a parameter line of a surface.
#pragma once

#include "geometry/surface.h"

namespace standin {

struct IsoLine {
  ParamDir fixed = ParamDir::kU;
  double value = 0;
  double start = 0, end = 0;  // of the other parameter, unwrapped
};

// The line that the stretch follows to the length resolution, if there is one.
std::optional<IsoLine> FindIsoLine(const Curve& curve, Interval interval, const Surface& surface);

}  // namespace standin
