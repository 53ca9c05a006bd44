#include "topology/domain/trace.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <tuple>

#include "geometry/derived_curves.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// A curve this near to a pole passes through it.
constexpr double kPoleReach = 2 * kLengthResolution;
// The share of a path next to a pole in which the trace is taken to be straight.
constexpr double kPoleStepShare = 1.0 / 256;
// However large a vertex's precision, it joins a path to a pole over this share of its size only.
constexpr double kLongestPoleGapShare = 0.05;
// An end a little off a pole takes its idle parameter from where the path is this many times
// further from the pole, where the feet no longer swing round it.
constexpr double kArrivalDistances = 8;

constexpr double kMostSagPerChord = 0.06;
// A step that bends evenly lies off its chord at a quarter of the way by this share of its sag.
constexpr double kQuarterSag = 0.75;
// A step whose quarters show it bending this many times as much as its middle does is uneven.
constexpr double kUnevenSag = 2;
constexpr double kLongestStepPerPeriod = 0.13;
constexpr int kDeepestRefinement = 30;
constexpr size_t kMostSamples = 20000;
constexpr double kRounding = 8 * std::numeric_limits<double>::epsilon();
// A foot this share of the range from an open side of it is held there.
constexpr double kHeldShare = 1e-9;

const SpCurve* SpCurveOn(const Curve& curve, const Surface& surface) {
  const auto* spCurve = Untrimmed(curve).As<SpCurve>();
  return spCurve && spCurve->surface.get() == &surface ? spCurve : nullptr;
}

// The parameters at which the path passes through the pole, its ends apart.
void AddPolePassages(const Path& path, const Pole& pole, std::vector<double>& passages) {
  const CurvePoint nearest = ClosestPoint(*path.curve, pole.position, path.interval);
  if (nearest.distance > kPoleReach) return;
  // A path that runs a little past the pole and ends within its vertex's reach of it ends on the
  // pole, as one that stops short of it does (see FindEndPoles): that stretch is no passage.
  const auto endsNear = [&](bool atLow) {
    const std::optional<Corner>& corner = atLow == path.forward ? path.start : path.end;
    const Vec3 end = path.curve->Point(atLow ? path.interval.low : path.interval.high);
    const double size = Distance(end, path.curve->Point(path.interval.Middle()));
    const double reach = std::max(kPoleReach, corner ? 2 * corner->precision : 0);
    return Distance(end, pole.position) <= std::min(reach, kLongestPoleGapShare * size);
  };
  if (endsNear(true) || endsNear(false)) return;
  const Vec3 before = path.curve->Point(0.5 * (path.interval.low + nearest.t));
  const Vec3 after = path.curve->Point(0.5 * (path.interval.high + nearest.t));
  const double room = std::min(Distance(before, pole.position), Distance(after, pole.position));
  if (room > std::max(2 * kPoleReach, path.precision)) passages.push_back(nearest.t);
}

// How the middle of a step lies to its chord, measured with the surface's speeds there.
struct Bend {
  Uv offset;
  double sag = 0;
  double chord = 0;
  double noise = 0;
};

Bend MeasureBend(const Chart& chart, Uv start, Uv middle, Uv end) {
  const SurfaceJet jet = chart.Eval(middle, 1);
  const Uv speed{Length(jet.du), Length(jet.dv)};
  const auto scaled = [&](Uv uv) { return Vec3{uv.u * speed.u, uv.v * speed.v, 0}; };
  const double fraction = ClosestFractionOnSegment(scaled(middle - start), {}, scaled(end - start));
  const Uv offset = middle - Lerp(start, end, fraction);
  return {.offset = {std::abs(offset.u), std::abs(offset.v)},
          .sag = Length(scaled(offset)),
          .chord = Length(scaled(end - start)),
          .noise = kRounding * (Length(jet.point) + Length(scaled(middle)))};
}

bool IsLongStep(const Chart& chart, Uv step) {
  return std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
    return chart.Period(dir) > 0 && std::abs(step[dir]) > kLongestStepPerPeriod * chart.Period(dir);
  });
}

Uv Larger(Uv a, Uv b) { return {std::max(a.u, b.u), std::max(a.v, b.v)}; }

}  // namespace

std::vector<Trace> Trace::Of(const Path& path, const std::shared_ptr<const Chart>& chart) {
  std::vector<double> cuts{path.interval.low, path.interval.high};
  if (!path.isChord && !SpCurveOn(*path.curve, chart->Base())) {
    for (const Pole& pole : chart->Poles()) AddPolePassages(path, pole, cuts);
    std::ranges::sort(cuts);
  }
  std::vector<Trace> traces;
  for (size_t i = 1; i < cuts.size(); ++i) {
    traces.push_back(Trace(path, chart, {cuts[i - 1], cuts[i]}));
  }
  if (!path.forward) std::ranges::reverse(traces);
  return traces;
}

Trace::Trace(const Path& path, std::shared_ptr<const Chart> chart, Interval params)
    : path_(path), chart_(std::move(chart)), ownCurve_(SpCurveOn(*path.curve, chart_->Base())) {
  FindEndPoles(params);
  if (path_.isChord) {
    JoinEnds(params);
  } else {
    for (const TraceSample& sample : CoarseSamples(params)) {
      if (samples_.empty() || sample.onPole || samples_.back().onPole) {
        Append(sample);
      } else {
        RefineUpTo(sample, 0);
      }
    }
  }
  ShareBulges();
  samples_.shrink_to_fit();
  for (int step = 0; step < StepCount(); ++step) {
    const Uv bulge = samples_[step].bulge;
    for (const Uv uv : {samples_[step].uv, samples_[step + 1].uv}) {
      looseBox_.Add(uv - bulge);
      looseBox_.Add(uv + bulge);
    }
  }
}

const Stretches& Trace::StepsAlong(ParamDir dir) const {
  std::optional<Stretches>& steps = stepsAlong_[static_cast<int>(dir)];
  if (steps) return *steps;
  std::vector<Interval> reaches(StepCount());
  for (int step = 0; step < StepCount(); ++step) {
    const double from = samples_[step].uv[dir];
    const double to = samples_[step + 1].uv[dir];
    const double bulge = samples_[step].bulge[dir];
    if (std::isfinite(from) && std::isfinite(to) && std::isfinite(bulge)) {
      const Interval chord = Interval::Between(from, to);
      reaches[step] = {chord.low - bulge, chord.high + bulge};
    } else {
      reaches[step] = {-kInfinity, kInfinity};
    }
  }
  return steps.emplace(reaches);
}

void Trace::FindEndPoles(Interval params) {
  const auto poleAt = [&](double t, const std::optional<Corner>& corner) -> const Pole* {
    for (const Pole& pole : chart_->Poles()) {
      const Vec3 end = path_.curve->Point(t);
      const double size = Distance(end, path_.curve->Point(params.Middle()));
      const double reach = std::max(kPoleReach, corner ? 2 * corner->precision : 0);
      if (Distance(end, pole.position) <= std::min(reach, kLongestPoleGapShare * size)) {
        return &pole;
      }
    }
    return nullptr;
  };
  startPole_ = poleAt(path_.forward ? params.low : params.high, path_.start);
  endPole_ = poleAt(path_.forward ? params.high : params.low, path_.end);
}

// A chord says nothing of the way between its vertices, and where it passes near an axis of the
// surface its feet swing round to the far side. An end on a pole takes the idle parameter of the
// other end, as a meridian to the pole does.
void Trace::JoinEnds(Interval params) {
  Path stretch = path_;
  stretch.interval = params;
  TraceSample start = Sample(stretch.ParamAt(0), chart_->Base().Range().Middle());
  TraceSample end = Sample(stretch.ParamAt(1), start.uv);
  for (const auto& [pole, onPole, other] :
       {std::tuple{startPole_, &start, &end}, std::tuple{endPole_, &end, &start}}) {
    if (!pole || (startPole_ && endPole_)) continue;
    const ParamDir idle = Other(pole->fixed);
    onPole->uv[pole->fixed] = pole->value;
    onPole->uv[idle] = other->uv[idle];
    onPole->onPole = true;
  }
  Append(start);
  Append(end);
}

// Marches out from the middle, where a foot is least likely to be ambiguous.
std::vector<TraceSample> Trace::CoarseSamples(Interval params) {
  Path stretch = path_;
  stretch.interval = params;
  std::vector<double> stations = stretch.Stations();
  if (stations.size() == 2 && !chart_->Base().IsAnalytic()) {
    stations = {params.low, params.At(0.25), params.Middle(), params.At(0.75), params.high};
  }
  if (!path_.forward) std::ranges::reverse(stations);

  // An end that found a pole is on it, however far within its reach: the idle parameter of its
  // foot, or of a fin's own curve in the surface's parameters, says nothing of the way the path
  // arrives.
  const bool startsOnPole = startPole_ != nullptr;
  const bool endsOnPole = endPole_ != nullptr;
  const double middleStation = stations[stations.size() / 2];
  // Near a pole the feet's idle parameter moves as the inverse of the distance from it, so the
  // stations close in on the step off it geometrically, each twice as near as the one before.
  const auto stepOffPole = [&](bool atStart) {
    const double end = atStart ? stations.front() : stations.back();
    const double gap = (atStart ? stations[1] : stations[stations.size() - 2]) - end;
    std::vector<double> added;
    for (double offset = std::min(kPoleStepShare * params.Length(), 0.25 * std::abs(gap));
         added.empty() || offset < 0.5 * std::abs(gap); offset *= 2) {
      added.push_back(end + std::copysign(offset, gap));
    }
    if (atStart) {
      stations.erase(stations.begin());
      stations.insert(stations.begin(), added.begin(), added.end());
    } else {
      stations.pop_back();
      stations.insert(stations.end(), added.rbegin(), added.rend());
    }
  };
  if (startsOnPole) stepOffPole(true);
  if (endsOnPole) stepOffPole(false);

  const int count = static_cast<int>(stations.size());
  const auto kept = std::ranges::find(stations, middleStation);
  const int middle = kept != stations.end() ? static_cast<int>(kept - stations.begin()) : count / 2;
  Uv hint = chart_->Base().Range().Middle();
  if (!ownCurve_) {
    const SurfacePoint foot = ClosestPoint(chart_->Base(), path_.curve->Point(stations[middle]));
    if (std::isfinite(foot.distance)) {
      hint = foot.uv;
      gap_ = foot.distance;
    }
  }
  std::vector<TraceSample> coarse(count);
  coarse[middle] = Sample(stations[middle], hint);
  for (int i = middle + 1; i < count; ++i) coarse[i] = Sample(stations[i], coarse[i - 1].uv);
  for (int i = middle - 1; i >= 0; --i) coarse[i] = Sample(stations[i], coarse[i + 1].uv);

  // A path that ends a little off the pole, or runs a little past it, swings round it next to its
  // end: the way it arrives shows only further out.
  const auto arriving = [&](const Pole& pole, double t, bool atStart) -> const TraceSample& {
    const double reach = kArrivalDistances * Distance(path_.curve->Point(t), pole.position);
    const auto at = [&](int i) -> const TraceSample& {
      return coarse[atStart ? i : count - 1 - i];
    };
    int i = 0;
    while (i + 1 < count && Distance(path_.curve->Point(at(i).t), pole.position) < reach) ++i;
    return at(i);
  };
  const TraceSample startSample =
      startsOnPole ? SampleOnPole(*startPole_, stretch.ParamAt(0),
                                  arriving(*startPole_, stretch.ParamAt(0), true))
                   : TraceSample{};
  if (endsOnPole) {
    coarse.push_back(SampleOnPole(*endPole_, stretch.ParamAt(1),
                                  arriving(*endPole_, stretch.ParamAt(1), false)));
  }
  if (startsOnPole) coarse.insert(coarse.begin(), startSample);
  return coarse;
}

// The idle parameter is extrapolated from two points on the way to the pole.
TraceSample Trace::SampleOnPole(const Pole& pole, double t, const TraceSample& inner) {
  const TraceSample further = Sample(inner.t + (inner.t - t), inner.uv);
  Uv uv = inner.uv + (inner.uv - further.uv);
  uv[pole.fixed] = pole.value;
  return {.t = t, .uv = uv, .onPole = true};
}

TraceSample Trace::Sample(double t, Uv hint) {
  if (ownCurve_) {
    const Uv uv = ownCurve_->UvAt(t);
    return {.t = t, .uv = IsFinite(uv) ? uv : hint};
  }
  const double expectedGap = 4 * std::max(gap_, path_.precision);
  const SurfacePoint foot = chart_->FootNear(path_.curve->Point(t), hint, expectedGap);
  if (std::isfinite(foot.distance)) gap_ = std::max(gap_, foot.distance);
  return {.t = t, .uv = foot.uv};
}

void Trace::Append(TraceSample sample) {
  if (!samples_.empty() && !ownCurve_) sample.uv = chart_->Nearest(sample.uv, End());
  samples_.push_back(sample);
}

// Halves the step from the last sample to `end` until it is nearly straight. Both halves take the
// bulge of the whole, which is about four times their own.
void Trace::RefineUpTo(TraceSample end, int depth) {
  const TraceSample start = samples_.back();
  if (!ownCurve_) end.uv = chart_->Nearest(end.uv, start.uv);
  const TraceSample middle = Sample(0.5 * (start.t + end.t), Lerp(start.uv, end.uv, 0.5));
  Bend bend = MeasureBend(*chart_, start.uv, middle.uv, end.uv);

  const auto isBent = [&] {
    return bend.sag > kMostSagPerChord * bend.chord && bend.sag > kLengthResolution / 100;
  };
  const bool isLong = IsLongStep(*chart_, end.uv - start.uv);
  const bool canHalve = depth < kDeepestRefinement && samples_.size() < kMostSamples;
  if ((isBent() || isLong) && canHalve) {
    RefineUpTo(middle, depth + 1);
    RefineUpTo(end, depth + 1);
    return;
  }
  // The middle alone says nothing of a step that bends one way and then the other, as the feet of
  // a curve do on a surface whose parameters run unevenly between its knots: its middle can lie on
  // the chord. Its quarters show such a step, and they lie off the chord of one that bends evenly
  // by three quarters of what its middle does. An uneven step is halved until its halves bend
  // evenly, as a winding's ray takes each half of a step to bend a quarter as much as the whole;
  // one shorter than the length resolution is not looked into.
  const double middleSag = bend.sag;
  for (const auto& [fraction, near] : {std::pair{0.25, start.uv}, std::pair{0.75, end.uv}}) {
    const TraceSample quarter =
        Sample(start.t + fraction * (end.t - start.t), Lerp(near, middle.uv, 0.5));
    const Bend aside = MeasureBend(*chart_, start.uv, quarter.uv, end.uv);
    bend.offset = Larger(bend.offset, (1 / kQuarterSag) * aside.offset);
    bend.sag = std::max(bend.sag, aside.sag / kQuarterSag);
    bend.noise = std::max(bend.noise, aside.noise);
  }
  const bool isUneven = bend.sag > kUnevenSag * middleSag + kLengthResolution / 100;
  if ((isBent() || isUneven) && canHalve && bend.chord > kLengthResolution) {
    RefineUpTo(middle, depth + 1);
    RefineUpTo(end, depth + 1);
    return;
  }
  if (bend.sag > bend.noise) {
    samples_.back().bulge = bend.offset;
    Append(middle);
    samples_.back().bulge = bend.offset;
  }
  Append(end);
}

// A step with an inflection can have its middle on the chord; its neighbours show how it bends.
void Trace::ShareBulges() {
  Uv previous;
  for (int step = 0; step < StepCount(); ++step) {
    const Uv own = samples_[step].bulge;
    const Uv next = samples_[step + 1].bulge;
    if (!samples_[step].onPole && !samples_[step + 1].onPole) {
      samples_[step].bulge = Larger(own, Larger(previous, next));
    }
    previous = own;
  }
}

Uv Trace::UvAt(double t) const {
  const auto after = std::partition_point(
      samples_.begin() + 1, samples_.end() - 1,
      [&](const TraceSample& sample) { return path_.forward ? sample.t < t : sample.t > t; });
  return UvInStep(static_cast<int>(after - samples_.begin()) - 1, t);
}

Uv Trace::UvInStep(int step, double t) const {
  const TraceSample& start = samples_[step];
  const TraceSample& end = samples_[step + 1];
  if (t == start.t || start.t == end.t) return start.uv;
  if (t == end.t) return end.uv;
  const auto onChord = [&] { return Lerp(start.uv, end.uv, (t - start.t) / (end.t - start.t)); };
  if (start.onPole || end.onPole || path_.isChord) return onChord();
  return between_.FindOrAdd(step, t, [&] {
    const Uv hint = onChord();
    if (!ownCurve_) {
      return chart_->FootNear(path_.curve->Point(t), hint, 4 * std::max(gap_, path_.precision)).uv;
    }
    const Uv own = ownCurve_->UvAt(t);
    return IsFinite(own) ? chart_->Nearest(own, hint) : hint;
  });
}

// One search finds the point or the slot that it goes in.
template <class Work>
Uv Trace::PointsBetween::FindOrAdd(int step, double t, const Work& work) {
  if (slots_.empty()) {
    const Uv uv = work();
    Add(step, t, uv);
    return uv;
  }
  std::size_t slot = HomeOf(step, t);
  for (;; slot = (slot + 1) & (slots_.size() - 1)) {
    const Slot& entry = slots_[slot];
    if (entry.step < 0) break;
    if (entry.step == step && entry.t == t) return entry.uv;
  }
  const Uv uv = work();
  if (4 * (count_ + 1) > 3 * slots_.size()) {
    Add(step, t, uv);
  } else {
    slots_[slot] = {.t = t, .step = step, .uv = uv};
    ++count_;
  }
  return uv;
}

const Uv* Trace::PointsBetween::Find(int step, double t) const {
  if (slots_.empty()) return nullptr;
  for (std::size_t slot = HomeOf(step, t);; slot = (slot + 1) & (slots_.size() - 1)) {
    const Slot& entry = slots_[slot];
    if (entry.step < 0) return nullptr;
    if (entry.step == step && entry.t == t) return &entry.uv;
  }
}

// The caller has found no point for the step and parameter.
void Trace::PointsBetween::Add(int step, double t, Uv uv) {
  if (4 * (count_ + 1) > 3 * slots_.size()) Grow();
  std::size_t slot = HomeOf(step, t);
  while (slots_[slot].step >= 0) slot = (slot + 1) & (slots_.size() - 1);
  slots_[slot] = {.t = t, .step = step, .uv = uv};
  ++count_;
}

void Trace::PointsBetween::Merge(const PointsBetween& other) {
  if (count_ == 0) {
    *this = other;
    return;
  }
  for (const Slot& entry : other.slots_) {
    if (entry.step >= 0 && !Find(entry.step, entry.t)) Add(entry.step, entry.t, entry.uv);
  }
}

void Trace::PointsBetween::Clear() {
  slots_.clear();
  count_ = 0;
  shift_ = 64;
}

std::size_t Trace::PointsBetween::HomeOf(int step, double t) const {
  // 0 and -0 are the same parameter.
  const std::uint64_t bits = t == 0 ? 0 : std::bit_cast<std::uint64_t>(t);
  const std::uint64_t key = bits ^ (std::uint64_t{static_cast<std::uint32_t>(step)} << 7);
  return static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ull) >> shift_);
}

void Trace::PointsBetween::Grow() {
  constexpr std::size_t kFewestSlots = 16;
  std::vector<Slot> old =
      std::exchange(slots_, std::vector<Slot>(std::max(kFewestSlots, 2 * slots_.size())));
  shift_ = 64;
  for (std::size_t size = slots_.size(); size > 1; size >>= 1) --shift_;
  // Each point is placed as Add() would place it, without its test of room.
  for (const Slot& entry : old) {
    if (entry.step < 0) continue;
    std::size_t slot = HomeOf(entry.step, entry.t);
    while (slots_[slot].step >= 0) slot = (slot + 1) & (slots_.size() - 1);
    slots_[slot] = entry;
  }
}

// A foot at an open side of the surface's range stays there while the path runs beyond the side,
// so it moves only along the side, however steeply the path leaves or comes back.
Uv Trace::Velocity(double t, Uv uv) const {
  if (ownCurve_) return AsUv(ownCurve_->uvCurve->Eval(t, 1).d1);
  const SurfaceJet jet = chart_->Eval(uv, 1);
  const CurveJet path = path_.curve->Eval(t, 1);
  Uv velocity = ParamStepFor(jet, path.d1);
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = chart_->Base().Param(dir);
    if (chart_->Period(dir) > 0 || !param.IsBounded()) continue;
    const double slack = kHeldShare * param.range.Length();
    const Vec3 across = dir == ParamDir::kU ? jet.du : jet.dv;
    const auto isHeld = [&](Bound bound, double side, double sign) {
      return bound == Bound::kOpen && sign * (uv[dir] - side) >= -slack &&
             (sign * velocity[dir] > 0 || sign * Dot(path.point - jet.point, across) > 0);
    };
    if (!isHeld(param.low, param.range.low, -1) && !isHeld(param.high, param.range.high, 1)) {
      continue;
    }
    const ParamDir free = Other(dir);
    const Vec3 along = free == ParamDir::kU ? jet.du : jet.dv;
    const double speed = SquaredLength(along);
    velocity[free] = speed > 0 ? Dot(path.d1, along) / speed : 0;
    velocity[dir] = 0;
  }
  return velocity;
}

// The greatest value of `sign` times the parameter. Only the steps next to a sample that is a peak,
// and near enough to the highest, can exceed the samples.
double Trace::Extreme(ParamDir dir, double sign) const {
  const auto height = [&](int index) { return sign * samples_[index].uv[dir]; };
  const int last = StepCount();
  double highest = -kInfinity;
  for (int index = 0; index <= last; ++index) highest = std::max(highest, height(index));

  const auto isPeak = [&](int index) {
    return height(index) >=
           std::max(height(std::max(index - 1, 0)), height(std::min(index + 1, last)));
  };
  const double negligible = kAngleResolution / 10 * looseBox_[dir].Length() + 1e-13;
  for (int step = 0; step < last; ++step) {
    const double bulge = samples_[step].bulge[dir];
    const double rise = std::abs(height(step + 1) - height(step));
    const double reach = std::max(height(step), height(step + 1)) + bulge;
    if (reach <= highest + negligible || rise > 4 * bulge) continue;
    if (!isPeak(step) && !isPeak(step + 1)) continue;
    const Minimum peak =
        FindMinimum([&](double t) { return -sign * UvInStep(step, t)[dir]; },
                    Interval::Between(samples_[step].t, samples_[step + 1].t), 1e-6);
    highest = std::max(highest, -peak.value);
  }
  return highest;
}

UvBox Trace::TightBox() const {
  UvBox box;
  for (const ParamDir dir : kParamDirs) box[dir] = {-Extreme(dir, -1), Extreme(dir, 1)};
  return box;
}

void Trace::MoveEnd(Uv shift) {
  samples_.back().uv += shift;
  looseBox_.Add(samples_.back().uv);
  stepsAlong_ = {};
  between_.Clear();
}

// The points between two samples are a value of the samples, the path and the chart. The samples
// must agree to the bit, signs of zero included, as the points are worked out from them.
void Trace::TakePointsFrom(const Trace& copy, bool copyGoes) {
  const auto bitsOf = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  const auto isSame = [&](const TraceSample& a, const TraceSample& b) {
    return bitsOf(a.t) == bitsOf(b.t) && bitsOf(a.uv.u) == bitsOf(b.uv.u) &&
           bitsOf(a.uv.v) == bitsOf(b.uv.v) && bitsOf(a.bulge.u) == bitsOf(b.bulge.u) &&
           bitsOf(a.bulge.v) == bitsOf(b.bulge.v) && a.onPole == b.onPole;
  };
  if (chart_ != copy.chart_ || !(path_ == copy.path_) || bitsOf(gap_) != bitsOf(copy.gap_) ||
      !std::ranges::equal(samples_, copy.samples_, isSame)) {
    return;
  }
  if (copyGoes && between_.IsEmpty()) {
    between_ = std::exchange(copy.between_, {});
  } else {
    between_.Merge(copy.between_);
  }
}

void Trace::Shift(Uv shift) {
  for (TraceSample& sample : samples_) sample.uv += shift;
  looseBox_ = {looseBox_.u.Shifted(shift.u), looseBox_.v.Shifted(shift.v)};
  stepsAlong_ = {};
  between_.Clear();
}

}  // namespace standin
