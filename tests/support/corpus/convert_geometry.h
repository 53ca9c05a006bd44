// Open CASCADE's curves and surfaces as new orphans of the kernel.
#pragma once

#include <vormel/types.h>

class Geom_Curve;
class Geom_Surface;
class Geom2d_Curve;
class gp_Pnt;

namespace support {

inline constexpr double kMetresPerUnit = 1e-3;

// Throws std::runtime_error, naming what was being done, unless the code is 0.
void Succeed(MX_ERROR_t code, const char* what);

MX_VECTOR_t InMetres(const gp_Pnt& point);

struct ConvertedCurve {
  MX_CURVE_t curve = 0;
  MX_INTERVAL_t interval{};
};

// The stretch that is used has to be given, as some classes become splines of just that stretch.
ConvertedCurve ConvertCurve(const Geom_Curve& curve, double first, double last);

// Takes Open CASCADE's parameters of a surface to the kernel's: first scaled and shifted, and then
// perhaps exchanged.
struct UvMap {
  MX_UV_t scale{1, 1};
  MX_UV_t shift{0, 0};
  bool exchanges = false;

  MX_UV_t operator()(double u, double v) const;
  bool TurnsOver() const { return (scale.u * scale.v < 0) != exchanges; }
};

struct ConvertedSurface {
  MX_SURF_t surface = 0;
  UvMap map;
};

// Where the kernel has only one sheet of a surface, it is the one that holds the box `used`.
ConvertedSurface ConvertSurface(const Geom_Surface& surface, const MX_UVBOX_t& used);

// An SP-curve of just the stretch.
ConvertedCurve ConvertUvCurve(const Geom2d_Curve& curve, double first, double last,
                              const ConvertedSurface& surface);

}  // namespace support
