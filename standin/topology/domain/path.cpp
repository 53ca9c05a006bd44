/*
 * Gives a path its tangent and the parameters at which to sample it, both by the curve's own
 * direction and ascending parameter; only the tangent's sign depends on which way the path runs.
 */
#include "topology/domain/path.h"

#include "geometry/derived_curves.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr double kLongestConicStep = kPi / 4;
constexpr int kFewestFreeFormSteps = 8;

}  // namespace

Vec3 Path::Tangent(double t) const {
  // Between the ends, a kink gives the tangent of the curve's stretch above it, for a backward
  // path too.
  const Vec3 tangent = curve->Tangent(t, t >= interval.high ? Side::kBelow : Side::kAbove);
  return forward ? tangent : -tangent;
}

std::vector<double> Path::Stations() const {
  if (!(interval.Length() > 0)) return {interval.low, interval.low};
  switch (Untrimmed(*curve).Kind()) {
    case CurveKind::kLine: return {interval.low, interval.high};
    case CurveKind::kCircle:
    case CurveKind::kEllipse: {
      // The cap keeps a full circle whose length rounds to just over a turn at 8 steps, not 9.
      const double turn = std::min(interval.Length(), kTwoPi);
      return EvenParams(interval, static_cast<int>(std::ceil(turn / kLongestConicStep)));
    }
    default: {
      const std::vector<double> breaks = curve->Breaks(interval);
      const int spans = static_cast<int>(breaks.size()) - 1;
      // Rounded up for each span: 3 spans get 3 steps each, 9 in all.
      return Subdivided(breaks, (kFewestFreeFormSteps + spans - 1) / spans);
    }
  }
}

}  // namespace standin
