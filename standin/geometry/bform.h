// Conversion of any curve or surface to B-spline form.
#pragma once

#include "geometry/bsurface.h"
#include "geometry/continuity.h"

namespace standin {

struct BFormRequest {
  double tolerance = 0.1 * kLengthResolution;
  bool polynomial = false;  // no weights
  // Equal parameters are to give equal positions, which the exact form of an arc cannot do.
  bool sameParameter = false;
  // To hold all over the result; corners that break it are rounded off.
  std::optional<Continuity> continuity = {};
  int degree = 0;  // in each direction; 0 leaves it open
};

// The result has the given interval or box as its range, and is exact where the request allows it.
// `deviation` is measured; it exceeds the tolerance when that could not be met.
struct CurveBForm {
  BCurvePtr curve;
  bool exact = false;
  double deviation = 0;
};

struct SurfaceBForm {
  BSurfacePtr surface;
  bool exact = false;
  double deviation = 0;
};

CurveBForm ToBForm(const Curve& curve, Interval interval, const BFormRequest& request = {});
SurfaceBForm ToBForm(const Surface& surface, const UvBox& box, const BFormRequest& request = {});

}  // namespace standin
