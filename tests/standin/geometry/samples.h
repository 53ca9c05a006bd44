// Seeded random splines, and one curve and surface of every class, a few centimetres in size.
#pragma once

#include <random>
#include <string>

#include "geometry/bsurface.h"

namespace samples {

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}

  double In(standin::Interval interval) { return interval.At(engine_() / 4294967296.0); }
  standin::Uv Inside(const standin::UvBox& box) { return {In(box.u), In(box.v)}; }
  standin::Vec3 Vector(double reach) {
    return {In({-reach, reach}), In({-reach, reach}), In({-reach, reach})};
  }

  // Uneven knots, some of them multiple.
  standin::SplineBasis Basis(int degree, int spans, bool clamped);
  // Wildly shaped, inside a cube of side 0.2.
  standin::BCurvePtr Curve(int degree, bool rational, bool clamped = true);
  // A bumpy sheet of side 0.1.
  standin::BSurfacePtr Surface(int uDegree, int vDegree, bool rational, bool clamped = true);

 private:
  std::mt19937 engine_;
};

struct NamedCurve {
  std::string name;
  standin::CurvePtr curve;
  standin::Interval interval;  // the range, or a model-sized part of an unbounded one
};

struct NamedSurface {
  std::string name;
  standin::SurfacePtr surface;
  standin::UvBox box;
};

std::vector<NamedCurve> Curves();
std::vector<NamedSurface> Surfaces();

// Cubic, unclamped and periodic.
standin::BCurvePtr PeriodicCurve();

}  // namespace samples
