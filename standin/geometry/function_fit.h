// Splines that follow a function, parameter for parameter, within a tolerance. Only values are
// asked for, in no particular order. Each result carries the greatest error that was measured; it
// exceeds the tolerance when refinement gave up, and is infinite for values that are not finite.
#pragma once

#include <functional>

#include "geometry/bsurface.h"

namespace standin {

// What is known of the function in one parameter.
struct FitDomain {
  std::vector<double> breaks;        // ascending, with both ends: the first knots
  std::vector<double> corners = {};  // interior parameters at which the derivative may jump
  bool periodic = false;             // the ends join smoothly; ignored if there are corners
  int degree = 3;                    // 5 needs far fewer spans below about 1e-7
  int maxSpans = 4096;
  std::vector<double> joints = {};  // parameters at which only the second derivative may jump
};

struct SplineFit {
  Spline spline;
  double error = 0;
  bool periodic = false;  // unclamped, with the first `degree` coefficients repeated
};

// How far the spline's value `fitted` at t is from being right; `exact` is the function's value.
using FitError = std::function<double(double t, const double* exact, const double* fitted)>;

// function(t, values) writes `dimension` numbers. The error is their Euclidean distance by default.
// A spline that is not periodic takes the function's values at the ends and corners exactly.
SplineFit FitSpline(const std::function<void(double, double*)>& function, int dimension,
                    const FitDomain& domain, double tolerance, const FitError& error = {});

struct CurveFit {
  BCurvePtr curve;
  double error = 0;
};

CurveFit FitCurve(const std::function<Vec3(double)>& function, const FitDomain& domain,
                  double tolerance);

// A two-dimensional curve. The error is measured in model space, on `surface`.
CurveFit FitUvCurve(const std::function<Uv(double)>& function, const Surface& surface,
                    const FitDomain& domain, double tolerance);

struct SurfaceFit {
  BSurfacePtr surface;
  double error = 0;
};

SurfaceFit FitSurface(const std::function<Vec3(Uv)>& function, const FitDomain& u,
                      const FitDomain& v, double tolerance);

// The domain for a function that is as smooth as the given geometry.
FitDomain DomainOf(const Curve& curve, Interval interval, int degree = 3);
FitDomain DomainOf(const Surface& surface, ParamDir dir, const UvBox& box, int degree = 3);

}  // namespace standin
