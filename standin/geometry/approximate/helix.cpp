/*
 * Fits B-curves and B-surfaces to the path of a point or a profile under a screw motion.
 * Screw::Moved gives the exact position, and the fits sample it with the number of turns as a
 * parameter.
 */
#include "geometry/approximate/helix.h"

#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr int kSpansPerTurn = 8;
// More turns than this start with fewer spans each, and then fail their tolerance.
constexpr double kMostFirstSpans = 8192;

// Starts with eight spans a turn and lets the fit refine to 64 times as many: 2.5 turns give 20
// spans and at most 1280.
FitDomain DomainOfTurns(Interval turns, int degree) {
  const double spans = std::min(std::ceil(kSpansPerTurn * turns.Length()), kMostFirstSpans);
  return {.breaks = EvenParams(turns, static_cast<int>(spans)),
          .degree = degree,
          .maxSpans = 64 * static_cast<int>(spans)};
}

}  // namespace

// The growth is added before the rotation. A left-handed screw reverses the angle but not the
// advance.
Vec3 Screw::Moved(Vec3 point, double turns) const {
  const Vec3 radial = axis.RadialTo(point);
  const Vec3 grown = radial + turns * radialGrowth * Unit(radial);
  const double angle = kTwoPi * (rightHanded ? turns : -turns);
  return point - radial + turns * pitch * axis.direction + Rotated(grown, axis.direction, angle);
}

CurveFit HelicalCurve(Vec3 point, const Screw& screw, Interval turns, double tolerance) {
  return FitCurve([&](double turn) { return screw.Moved(point, turn); }, DomainOfTurns(turns, 5),
                  tolerance);
}

SurfaceFit HelicalSurface(const Curve& profile, Interval interval, const Screw& screw,
                          Interval turns, double tolerance) {
  return FitSurface([&](Uv uv) { return screw.Moved(profile.Point(uv.u), uv.v); },
                    DomainOf(profile, interval), DomainOfTurns(turns, 5), tolerance);
}

}  // namespace standin
