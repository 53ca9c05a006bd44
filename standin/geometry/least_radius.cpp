/*
 * Finds the sharpest bends by coarse sampling followed by a local search. A curve is cut into
 * pieces, each non-straight piece is sampled, and only the pieces that come near the smallest
 * sampled radius are refined, while cusps are looked for separately. A surface is sampled patch by
 * patch for the greatest curvature of either sign, and the best sample of each sign is then
 * climbed from. Both halves treat radii of kStraightRadius and more as straight and leave them
 * out.
 */
#include "geometry/least_radius.h"

#include "geometry/analytic_curves.h"
#include "geometry/derived_curves.h"
#include "geometry/pieces.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// Radii beyond this are rounding noise on something straight.
constexpr double kStraightRadius = 1e7;
constexpr int kStepsPerPiece = 4;

// At the upper end the derivatives are taken from below, so that those of the next span, across a
// break, do not leak into this piece.
Side SideWithin(Interval interval, double t) {
  return t >= interval.high ? Side::kBelow : Side::kAbove;
}

// Where the derivative vanishes at a piece's end, as by a doubled vertex, noise has any radius.
double RadiusAt(const Curve& curve, Interval piece, double t) {
  const CurveJet jet = curve.Eval(t, 2, SideWithin(piece, t));
  const double speed = Length(jet.d1), turning = Length(Cross(jet.d1, jet.d2));
  const double noise = 1e-14 * Length(jet.point) / curve.Range().Length();
  // The noise term grows with the distance from the origin, where positions round more coarsely.
  // Written as a negation, the test also sends values that are not numbers to infinity.
  if (!(turning > (noise + 1e-12 * speed) * Length(jet.d2))) return kInfinity;
  // A circle of radius 2 run by its angle has speed 2 and turning 4, which gives 8 / 4 = 2.
  return speed * speed * speed / turning;
}

// A piece that still turns back on itself holds a cusp, at which the speed is least.
std::optional<CurveRadius> CuspIn(const Curve& curve, Interval piece) {
  if (Dot(curve.Tangent(piece.low), curve.Tangent(piece.high, Side::kBelow)) >= 0)
    return std::nullopt;
  const Minimum slowest =
      FindMinimum([&](double t) { return SquaredLength(curve.Eval(t, 1).d1); }, piece);
  // The minimum is of the squared speed. Where the speed is least inside the piece, the first
  // derivative is square to the second, so speed cubed over turning reduces to squared speed over
  // the length of the second derivative. At a true cusp that is 0.
  return CurveRadius{slowest.value / Length(curve.Eval(slowest.at, 2).d2), slowest.at};
}

bool IsStraight(const Curve& curve, Interval piece) {
  constexpr double kNoTurn = 1e-10;
  // Both ends are compared with a tangent inside the piece and not with each other, since an
  // S-shaped piece can have parallel ends.
  const Vec3 middle = curve.Tangent(piece.At(0.4));
  return AngleBetween(curve.Tangent(piece.low), middle) < kNoTurn &&
         AngleBetween(curve.Tangent(piece.high, Side::kBelow), middle) < kNoTurn;
}

// The greatest curvature of one sign, as a magnitude.
double Bend(const PrincipalCurvatures& at, double sign) {
  return std::max(sign * at.curvatures[0], sign * at.curvatures[1]);
}

// A bend of 0 means that no sample curves with the sign in question. The step is kept separately
// for each parameter, as their scales may differ.
struct Peak {
  double bend = 0;
  Uv uv, step;
};

// Compass search from the best sample.
Peak Climb(const Surface& surface, const UvBox& box, double sign, Peak peak) {
  constexpr int kMaxMoves = 200, kHalvings = 22;
  for (int move = 0, halvings = 0; move < kMaxMoves && halvings < kHalvings; ++move) {
    const Uv from = peak.uv;
    // All four ways start from the same point, and the best of them is kept. The step is halved
    // only when none gains, so 22 halvings shrink it about four million times. The relative margin
    // keeps rounding noise from passing for a gain where the curvature is constant.
    for (Uv way : {Uv{1, 0}, Uv{-1, 0}, Uv{0, 1}, Uv{0, -1}}) {
      const Uv uv = box.Clamp(from + Uv{way.u * peak.step.u, way.v * peak.step.v});
      const double bend = Bend(surface.Curvatures(uv), sign);
      if (bend > peak.bend * (1 + 1e-12)) peak = {bend, uv, peak.step};
    }
    if (peak.uv == from) {
      peak.step = 0.5 * peak.step;
      ++halvings;
    }
  }
  return peak;
}

}  // namespace

std::optional<CurveRadius> LeastRadius(const Curve& curve, Interval interval) {
  // The radius is the same all along a circle, so the middle stands for the whole stretch.
  if (const auto* circle = Untrimmed(curve).As<Circle>())
    return {{circle->radius, interval.Middle()}};
  CurveRadius best;
  const auto keep = [&](CurveRadius found) {
    if (found.radius < best.radius) best = found;
  };
  std::vector<std::pair<double, Interval>> sampled;
  for (const CurvePiece& piece : CutIntoPieces(curve, interval).pieces) {
    if (IsStraight(curve, piece.interval)) continue;
    if (const std::optional<CurveRadius> cusp = CuspIn(curve, piece.interval)) keep(*cusp);
    double least = kInfinity;
    for (int step = 0; step <= kStepsPerPiece; ++step) {
      least = std::min(
          least, RadiusAt(curve, piece.interval, piece.interval.At(1.0 * step / kStepsPerPiece)));
    }
    sampled.emplace_back(least, piece.interval);
  }
  std::stable_sort(sampled.begin(), sampled.end(),
                   [](auto& a, auto& b) { return a.first < b.first; });
  for (const auto& [least, piece] : sampled) {
    // The list is sorted, so the first piece beyond twice the smallest sampled radius ends the
    // search: with 3 in front, pieces sampled above 6 are not refined.
    if (least > 2 * sampled.front().first) break;
    const auto radiusAt = [&, piece = piece](double t) { return RadiusAt(curve, piece, t); };
    const Minimum found = FindSampledMinimum(radiusAt, piece, kStepsPerPiece, 1e-7);
    keep({found.value, found.at});
  }
  return best.radius < kStraightRadius ? std::optional(best) : std::nullopt;
}

std::vector<SurfaceRadius> LeastRadii(const Surface& surface, const UvBox& box) {
  constexpr double kSigns[] = {1, -1};
  Peak peaks[2];
  for (const SurfacePatch& patch : CutIntoPatches(surface, box).patches) {
    const Uv step{0.5 * patch.uvBox.u.Length(), 0.5 * patch.uvBox.v.Length()};
    // The outer fractions stay a little inside the patch, clear of breaks and of poles on its
    // sides.
    for (double uFraction : {0.02, 0.5, 0.98}) {
      for (double vFraction : {0.02, 0.5, 0.98}) {
        const Uv uv = patch.uvBox.At(uFraction, vFraction);
        const PrincipalCurvatures at = surface.Curvatures(uv);
        for (int k = 0; k < 2; ++k) {
          if (Bend(at, kSigns[k]) > peaks[k].bend) peaks[k] = {Bend(at, kSigns[k]), uv, step};
        }
      }
    }
  }
  std::vector<SurfaceRadius> radii;
  for (int k = 0; k < 2; ++k) {
    if (peaks[k].bend * kStraightRadius <= 1) continue;
    const Peak top = Climb(surface, box, kSigns[k], peaks[k]);
    radii.push_back({kSigns[k] / top.bend, top.uv});
  }
  // With both signs found, the second entry is the negative one, so its magnitude is compared: {5,
  // -2} becomes {-2, 5}.
  if (radii.size() == 2 && -radii[1].radius < radii[0].radius) std::swap(radii[0], radii[1]);
  return radii;
}

}  // namespace standin
