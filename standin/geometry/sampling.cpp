#include "geometry/sampling.h"

#include <algorithm>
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

// A chord with the curve's points at its ends, which the chords on either side share.
struct Chord {
  Interval interval;
  Vec3 start, end;
};

bool IsChordGood(const Curve& curve, const Chord& chord, const ChordLimits& limits) {
  const Interval interval = chord.interval;
  const Vec3 start = chord.start, end = chord.end;
  const Vec3 across = end - start;
  if (Length(across) > limits.length * (1 + kLengthRounding)) return false;
  if (limits.sag == kInfinity && limits.angle == kInfinity) return true;

  // Each gap between breaks is divided into four, as Subdivided would.
  constexpr int kSteps = 4;
  double sag = 0, reach = 0;
  const auto isNear = [&](double t) {
    const Vec3 point = t == interval.low ? start : t == interval.high ? end : curve.Point(t);
    sag = std::max(sag, DistanceToSegment(point, start, end));
    reach = std::max(reach, Distance(point, start));
    return !(sag > std::max(limits.sag, kLeastSag));
  };
  const std::vector<double> breaks = curve.Breaks(interval);
  if (!isNear(breaks.front())) return false;
  for (std::size_t k = 1; k < breaks.size(); ++k) {
    const Interval gap{breaks[k - 1], breaks[k]};
    for (int step = 1; step <= kSteps; ++step) {
      if (!isNear(gap.At(1.0 * step / kSteps))) return false;
    }
  }
  if (reach <= kLengthResolution || limits.angle >= kTwoPi) return true;
  // The sag tells of turns between the ends, and of a chord that is short because the curve closes.
  const double turn = std::max(AngleBetween(curve.Tangent(interval.low), across) +
                                   AngleBetween(curve.Tangent(interval.high, Side::kBelow), across),
                               2 * std::atan2(2 * sag, Length(across)));
  return !(turn > std::max(limits.angle, kLeastAngle));
}

// Appends the end of each chord, and its point where `points` is given. A halving evaluates the
// curve at its middle only.
void AddChords(const Curve& curve, const Chord& chord, const ChordLimits& limits, int halvingsLeft,
               std::vector<double>& params, std::vector<Vec3>* points) {
  const Interval interval = chord.interval;
  const double middle = interval.Middle();
  if (halvingsLeft == 0 || !(middle > interval.low && middle < interval.high) ||
      IsChordGood(curve, chord, limits)) {
    params.push_back(interval.high);
    if (points) points->push_back(chord.end);
    return;
  }
  const Vec3 point = curve.Point(middle);
  AddChords(curve, {{interval.low, middle}, chord.start, point}, limits, halvingsLeft - 1, params,
            points);
  AddChords(curve, {{middle, interval.high}, point, chord.end}, limits, halvingsLeft - 1, params,
            points);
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

// Where a search for a length within a stretch without breaks starts: its middle, with the length
// up to there and the speed, which serve every length sought in the stretch.
struct SearchStart {
  SearchStart(const Curve& curve, Interval span)
      : at(span.At(0.5)), length(RuleLength(curve, {span.low, at})) {}

  double at, length;
  std::optional<double> speed;  // found when first needed
};

// The lengths from the start of a stretch to marks that cut each gap between its breaks into four.
struct LengthTable {
  std::vector<double> marks;
  std::vector<double> lengths;

  LengthTable(const Curve& curve, Interval interval, GapMeasure measure)
      : marks(Subdivided(curve.Breaks(interval), 4)), lengths{0}, starts_(marks.size()) {
    for (std::size_t k = 1; k < marks.size(); ++k) {
      const Interval gap{marks[k - 1], marks[k]};
      lengths.push_back(lengths.back() + (measure == GapMeasure::kToTheRounding
                                              ? SmoothLength(curve, gap)
                                              : RuleLength(curve, gap)));
    }
  }

  double Total() const { return lengths.back(); }
  Interval Gap(std::size_t k) const { return {marks[k - 1], marks[k]}; }

  // The start of the searches in the gap that ends at mark k, for the table's curve. Samplings of
  // one stretch at other spacings search the same gaps again.
  SearchStart& StartIn(const Curve& curve, std::size_t k) const {
    if (!starts_[k]) starts_[k].emplace(curve, Gap(k));
    return *starts_[k];
  }

 private:
  mutable std::vector<std::optional<SearchStart>> starts_;
};

}  // namespace

// What a curve keeps of its lengths, for the last few intervals asked for: edges ask for the same
// one again and again, and sample it again at other spacings.
struct KeptLengths {
  struct TableKey {
    Interval interval;
    GapMeasure measure;
  };

  std::vector<std::pair<Interval, double>> arcLengths;
  std::vector<std::pair<TableKey, std::shared_ptr<const LengthTable>>> tables;
};

namespace {

KeptLengths& Kept(const Curve& curve) {
  if (!curve.keptLengths) curve.keptLengths = std::make_shared<KeptLengths>();
  return *curve.keptLengths;
}

bool IsIdentical(const KeptLengths::TableKey& a, const KeptLengths::TableKey& b) {
  return IsIdentical(a.interval, b.interval) && a.measure == b.measure;
}

template <class Key, class Value, class Make>
Value KeptOrMade(std::vector<std::pair<Key, Value>>& kept, const Key& key, const Make& make) {
  constexpr std::size_t kKeptIntervals = 4;
  const auto known =
      std::ranges::find_if(kept, [&](const auto& pair) { return IsIdentical(pair.first, key); });
  if (known != kept.end()) return known->second;
  Value made = make();
  if (kept.size() >= kKeptIntervals) kept.erase(kept.begin());
  kept.emplace_back(key, made);
  return made;
}

std::shared_ptr<const LengthTable> TableOf(const Curve& curve, Interval interval,
                                           GapMeasure measure) {
  return KeptOrMade(Kept(curve).tables, KeptLengths::TableKey{interval, measure},
                    [&] { return std::make_shared<const LengthTable>(curve, interval, measure); });
}

// Where the length from the start of a stretch without breaks reaches `wanted`, to within
// `tolerance`. The length grows at the curve's speed, so Newton's method finds it in a few steps;
// a step that leaves the bracket halves it instead.
double ParamAtLength(const Curve& curve, Interval span, SearchStart& start, double wanted,
                     double tolerance) {
  constexpr int kMostSteps = 60;
  Interval bracket = span;
  double t = start.at;
  for (int step = 0; step < kMostSteps; ++step) {
    const double over = (step == 0 ? start.length : RuleLength(curve, {span.low, t})) - wanted;
    if (std::abs(over) < tolerance) break;
    (over > 0 ? bracket.high : bracket.low) = t;
    if (step == 0 && !start.speed) start.speed = Length(curve.Eval(t, 1).d1);
    const double speed = step == 0 ? *start.speed : Length(curve.Eval(t, 1).d1);
    const double next = speed > 0 ? t - over / speed : bracket.Middle();
    t = next > bracket.low && next < bracket.high ? next : bracket.Middle();
    if (!(bracket.Middle() > bracket.low && bracket.Middle() < bracket.high)) break;
  }
  return t;
}

std::vector<double> ParamsInTable(const Curve& curve, Interval interval, const LengthTable& table,
                                  const std::vector<double>& fractions) {
  std::vector<double> params;
  params.reserve(fractions.size());
  const std::vector<double>& lengths = table.lengths;
  for (double fraction : fractions) {
    if (fraction <= 0 || fraction >= 1 || !(table.Total() > 0)) {
      params.push_back(interval.At(std::clamp(fraction, 0.0, 1.0)));
      continue;
    }
    const double wanted = fraction * table.Total();
    const auto k = static_cast<std::size_t>(
        std::lower_bound(lengths.begin() + 1, lengths.end() - 1, wanted) - lengths.begin());
    params.push_back(ParamAtLength(curve, table.Gap(k), table.StartIn(curve, k),
                                   wanted - lengths[k - 1], 1e-13 * table.Total()));
  }
  return params;
}

// Steps of one length, as few as the limit allows.
std::vector<double> EvenLengths(const Curve& curve, Interval interval, double longest) {
  if (longest == kInfinity) return {interval.low, interval.high};
  std::shared_ptr<const LengthTable> table;
  if (!HasEvenSpeed(curve)) table = TableOf(curve, interval, GapMeasure::kByRule);
  const double needed = (table ? table->Total() : ArcLength(curve, interval)) / longest;
  if (!(needed > 1)) return {interval.low, interval.high};
  const double steps = std::min(std::ceil(needed * (1 - kLengthRounding)), kMostEvenSteps);
  const std::vector<double> fractions = EvenParams({0, 1}, static_cast<int>(steps));
  return table ? ParamsInTable(curve, interval, *table, fractions)
               : ParamsAtLengthFractions(curve, interval, fractions);
}

}  // namespace

std::vector<double> SampleByChords(const Curve& curve, Interval interval, const ChordLimits& limits,
                                   std::vector<Vec3>* points) {
  std::vector<double> corners = FindDiscontinuities(curve, interval, Continuity::kG1);
  corners.push_back(interval.high);
  std::vector<double> params{interval.low};
  Vec3 reached = curve.Point(interval.low);
  if (points) *points = {reached};
  for (double corner : corners) {
    const std::vector<double> steps = EvenLengths(curve, {params.back(), corner}, limits.length);
    const int halvings = std::max(2, kMaxHalvings - std::ilogb(steps.size()));
    for (std::size_t k = 1; k < steps.size(); ++k) {
      const Vec3 point = curve.Point(steps[k]);
      AddChords(curve, {{steps[k - 1], steps[k]}, reached, point}, limits, halvings, params,
                points);
      reached = point;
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
  return KeptOrMade(Kept(curve).arcLengths, interval, [&] {
    const std::vector<double> breaks = curve.Breaks(interval);
    double length = 0;
    for (std::size_t k = 1; k < breaks.size(); ++k) {
      length += SmoothLength(curve, {breaks[k - 1], breaks[k]});
    }
    return length;
  });
}

std::vector<double> ParamsAtLengthFractions(const Curve& curve, Interval interval,
                                            const std::vector<double>& fractions) {
  if (!HasEvenSpeed(curve)) {
    return ParamsInTable(curve, interval, *TableOf(curve, interval, GapMeasure::kToTheRounding),
                         fractions);
  }
  std::vector<double> params;
  for (double fraction : fractions) params.push_back(interval.At(fraction));
  return params;
}

}  // namespace standin
