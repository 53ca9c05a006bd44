/*
 * Supplies what curves of all classes share: identity numbers, tangent and curvature derived from
 * Eval, defaults for the virtual functions, and the cached cutting into pieces. The caches are
 * mutable members filled by const methods without a lock of their own, so callers must hold the
 * session lock.
 */
#include "geometry/curve.h"

#include <algorithm>
#include <atomic>

#include "geometry/pieces.h"

namespace standin {
namespace {

// A derivative vanishes if, over the whole range, it would move the point less than this part of
// the point's distance from the origin.
constexpr double kRelativeRounding = 1e-13;
// How many intervals other than the range keep their pieces.
constexpr std::size_t kKeptIntervals = 4;

}  // namespace

// Numbers start at 1. Relaxed order is enough, as they need only be distinct and guard no other
// memory.
std::uint64_t GeometryId::Next() {
  static std::atomic<std::uint64_t> last{0};
  return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

Vec3 Curve::Tangent(double t, Side side) const {
  const double length = Range().Length();
  const CurveJet first = Eval(t, 1, side);
  const double rounding = kRelativeRounding * Length(first.point);
  // Multiplying by the range turns the derivative into a distance: 1000 from the origin, on a
  // range of length 10, a derivative of up to 1e-11 counts as vanished.
  if (Length(first.d1) * length > rounding) return Unit(first.d1);

  const CurveJet jet = Eval(t, kMaxDerivative, side);
  const bool fromBelow = t == Range().high || (side == Side::kBelow && t != Range().low);
  // Where d1 vanishes, it is about h * d2 at t + h, so its direction flips for negative h.
  if (Length(jet.d2) * length * length > rounding) return Unit(fromBelow ? -jet.d2 : jet.d2);
  // The next term grows with h * h and points the same way on both sides.
  if (Length(jet.d3) * length * length * length > rounding) return Unit(jet.d3);
  for (double step = 1e-4 * length; step < length; step *= 4) {
    const Vec3 chord = Point(Range().Clamp(fromBelow ? t - step : t + step)) - jet.point;
    if (Length(chord) > 1e3 * rounding) return Unit(fromBelow ? -chord : chord);
  }
  return {};
}

double Curve::Curvature(double t, Side side) const {
  const CurveJet jet = Eval(t, 2, side);
  const double cubedSpeed = Length(jet.d1) * SquaredLength(jet.d1);
  return cubedSpeed > 0 ? Length(Cross(jet.d1, jet.d2)) / cubedSpeed : kInfinity;
}

std::vector<double> Curve::Breaks(Interval interval) const { return {interval.low, interval.high}; }

std::optional<double> Curve::ClosestByFormula(Vec3) const { return std::nullopt; }

double Curve::ParamScale(const Transform&) const { return 1; }

const CurvePieces& Curve::Pieces() const {
  if (!pieces_) pieces_ = std::make_shared<const CurvePieces>(CutIntoPiecesAnew(*this, Range()));
  return *pieces_;
}

// Only an identical interval is a hit. The entry added first is dropped when the store is full;
// shared ownership keeps its pieces alive for callers that still hold them.
std::shared_ptr<const CurvePieces> Curve::PiecesOver(Interval interval) const {
  const auto known =
      std::ranges::find(piecesOver_, interval, [](const auto& kept) { return kept.first; });
  if (known != piecesOver_.end()) return known->second;
  if (piecesOver_.size() >= kKeptIntervals) piecesOver_.erase(piecesOver_.begin());
  auto pieces = std::make_shared<const CurvePieces>(CutIntoPiecesAnew(*this, interval));
  piecesOver_.emplace_back(interval, pieces);
  return pieces;
}

}  // namespace standin
