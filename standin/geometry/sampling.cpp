#include "geometry/sampling.h"

#include <optional>

#include "geometry/continuity.h"
#include "geometry/derived_curves.h"
#include "geometry/quadrature.h"

namespace standin {
namespace {

constexpr int kMaxHalvings = 18;
constexpr double kMostEvenSteps = 1e6;
constexpr double kLeastSag = 0.1 * kLengthResolution;
constexpr double kLeastAngle = 1e-4;
constexpr double kLengthRounding = 1e-9;  // relative

bool HasEvenSpeed(const Curve& curve) {
  const CurveKind kind = Untrimmed(curve).Kind();
  return kind == CurveKind::kLine || kind == CurveKind::kCircle;
}

// The length of a stretch without breaks.
double SmoothLength(const Curve& curve, Interval interval) {
  if (HasEvenSpeed(curve)) return Length(curve.Eval(interval.low, 1).d1) * interval.Length();
  const CurveJet middle = curve.Eval(interval.Middle(), 1);
  const double tolerance =
      1e-12 * Length(middle.d1) * interval.Length() + 1e-14 * Length(middle.point);
  return Integrate([&](double t) { return Length(curve.Eval(t, 1).d1); }, interval, tolerance);
}

bool IsChordGood(const Curve& curve, Interval interval, const ChordLimits& limits) {
  const Vec3 start = curve.Point(interval.low), end = curve.Point(interval.high);
  const Vec3 chord = end - start;
  if (Length(chord) > limits.length * (1 + kLengthRounding)) return false;
  if (limits.sag == kInfinity && limits.angle == kInfinity) return true;

  double sag = 0, reach = 0;
  for (double t : Subdivided(curve.Breaks(interval), 4)) {
    const Vec3 point = curve.Point(t);
    sag = std::max(sag, DistanceToSegment(point, start, end));
    reach = std::max(reach, Distance(point, start));
    if (sag > std::max(limits.sag, kLeastSag)) return false;
  }
  if (reach <= kLengthResolution || limits.angle >= kTwoPi) return true;
  // The sag tells of turns between the ends, and of a chord that is short because the curve closes.
  const double turn = std::max(AngleBetween(curve.Tangent(interval.low), chord) +
                                   AngleBetween(curve.Tangent(interval.high, Side::kBelow), chord),
                               2 * std::atan2(2 * sag, Length(chord)));
  return !(turn > std::max(limits.angle, kLeastAngle));
}

// Appends the end of each chord.
void AddChords(const Curve& curve, Interval interval, const ChordLimits& limits, int halvingsLeft,
               std::vector<double>& params) {
  const double middle = interval.Middle();
  if (halvingsLeft == 0 || !(middle > interval.low && middle < interval.high) ||
      IsChordGood(curve, interval, limits)) {
    params.push_back(interval.high);
    return;
  }
  AddChords(curve, {interval.low, middle}, limits, halvingsLeft - 1, params);
  AddChords(curve, {middle, interval.high}, limits, halvingsLeft - 1, params);
}

constexpr int kLengthNodes = 16;

// The length of a stretch without breaks by one Gauss rule: its speed is smooth there, and its
// error stays within the stretch.
double RuleLength(const Curve& curve, Interval span) {
  return IntegrateByRule([&](double at) { return Length(curve.Eval(at, 1).d1); }, span,
                         kLengthNodes);
}

// How a table measures its gaps: to the rounding where its lengths are asked for, since the errors
// of a rule add up along it; by the rule for steps that chords follow, which are measured again.
enum class GapMeasure { kToTheRounding, kByRule };

// The lengths from the start of a stretch to marks that cut each gap between its breaks into four.
struct LengthTable {
  std::vector<double> marks;
  std::vector<double> lengths;

  LengthTable(const Curve& curve, Interval interval, GapMeasure measure)
      : marks(Subdivided(curve.Breaks(interval), 4)), lengths{0} {
    for (std::size_t k = 1; k < marks.size(); ++k) {
      const Interval gap{marks[k - 1], marks[k]};
      lengths.push_back(lengths.back() + (measure == GapMeasure::kToTheRounding
                                              ? SmoothLength(curve, gap)
                                              : RuleLength(curve, gap)));
    }
  }

  double Total() const { return lengths.back(); }
};

// Where the length from the start of a stretch without breaks reaches `wanted`, to within
// `tolerance`. The length grows at the curve's speed, so Newton's method finds it in a few steps;
// a step that leaves the bracket halves it instead.
double ParamAtLength(const Curve& curve, Interval span, double wanted, double tolerance) {
  constexpr int kMostSteps = 60;
  Interval bracket = span;
  double t = span.At(0.5);
  for (int step = 0; step < kMostSteps; ++step) {
    const double over = RuleLength(curve, {span.low, t}) - wanted;
    if (std::abs(over) < tolerance) break;
    (over > 0 ? bracket.high : bracket.low) = t;
    const double speed = Length(curve.Eval(t, 1).d1);
    const double next = speed > 0 ? t - over / speed : bracket.Middle();
    t = next > bracket.low && next < bracket.high ? next : bracket.Middle();
    if (!(bracket.Middle() > bracket.low && bracket.Middle() < bracket.high)) break;
  }
  return t;
}

std::vector<double> ParamsInTable(const Curve& curve, Interval interval, const LengthTable& table,
                                  const std::vector<double>& fractions) {
  std::vector<double> params;
  const std::vector<double>& lengths = table.lengths;
  for (double fraction : fractions) {
    if (fraction <= 0 || fraction >= 1 || !(table.Total() > 0)) {
      params.push_back(interval.At(std::clamp(fraction, 0.0, 1.0)));
      continue;
    }
    const double wanted = fraction * table.Total();
    const auto k =
        std::lower_bound(lengths.begin() + 1, lengths.end() - 1, wanted) - lengths.begin();
    params.push_back(ParamAtLength(curve, {table.marks[k - 1], table.marks[k]},
                                   wanted - lengths[k - 1], 1e-13 * table.Total()));
  }
  return params;
}

// Steps of one length, as few as the limit allows.
std::vector<double> EvenLengths(const Curve& curve, Interval interval, double longest) {
  if (longest == kInfinity) return {interval.low, interval.high};
  std::optional<LengthTable> table;
  if (!HasEvenSpeed(curve)) table.emplace(curve, interval, GapMeasure::kByRule);
  const double needed = (table ? table->Total() : ArcLength(curve, interval)) / longest;
  if (!(needed > 1)) return {interval.low, interval.high};
  const double steps = std::min(std::ceil(needed * (1 - kLengthRounding)), kMostEvenSteps);
  const std::vector<double> fractions = EvenParams({0, 1}, static_cast<int>(steps));
  return table ? ParamsInTable(curve, interval, *table, fractions)
               : ParamsAtLengthFractions(curve, interval, fractions);
}

}  // namespace

std::vector<double> SampleByChords(const Curve& curve, Interval interval,
                                   const ChordLimits& limits) {
  std::vector<double> corners = FindDiscontinuities(curve, interval, Continuity::kG1);
  corners.push_back(interval.high);
  std::vector<double> params{interval.low};
  for (double corner : corners) {
    const std::vector<double> steps = EvenLengths(curve, {params.back(), corner}, limits.length);
    const int halvings = std::max(2, kMaxHalvings - std::ilogb(steps.size()));
    for (std::size_t k = 1; k < steps.size(); ++k) {
      AddChords(curve, {steps[k - 1], steps[k]}, limits, halvings, params);
    }
  }
  return params;
}

std::vector<double> EvenParams(Interval interval, int steps) {
  return Subdivided({interval.low, interval.high}, steps);
}

std::vector<double> Subdivided(const std::vector<double>& breaks, int steps) {
  std::vector<double> params{breaks.front()};
  params.reserve((breaks.size() - 1) * steps + 1);
  for (std::size_t k = 1; k < breaks.size(); ++k) {
    for (int step = 1; step <= steps; ++step) {
      params.push_back(Interval{breaks[k - 1], breaks[k]}.At(1.0 * step / steps));
    }
  }
  return params;
}

double ArcLength(const Curve& curve, Interval interval) {
  const std::vector<double> breaks = curve.Breaks(interval);
  double length = 0;
  for (std::size_t k = 1; k < breaks.size(); ++k) {
    length += SmoothLength(curve, {breaks[k - 1], breaks[k]});
  }
  return length;
}

std::vector<double> ParamsAtLengthFractions(const Curve& curve, Interval interval,
                                            const std::vector<double>& fractions) {
  if (!HasEvenSpeed(curve)) {
    return ParamsInTable(curve, interval, LengthTable(curve, interval, GapMeasure::kToTheRounding),
                         fractions);
  }
  std::vector<double> params;
  for (double fraction : fractions) params.push_back(interval.At(fraction));
  return params;
}

}  // namespace standin
