#include "geometry/descent.h"

#include "geometry/recent_answers.h"

namespace standin {
namespace {

constexpr int kMaxIterations = 60;
constexpr int kMaxCutbacks = 12;
constexpr double kCutback = 0.35;
// The least stiffness that a step assumes where the objective is flat or curves downwards.
constexpr double kLeastStiffness = 1e-9;
// A step covers at most this part of a bounded range, so that it stays in its valley.
constexpr double kLongestStep = 0.25;
// Descents from one start towards one point after another, as from the middle of a patch, or
// towards one point within other limits, or from where another ended, evaluate the same parameters
// again soon after, so each thread keeps the jets of its latest starts and ends in this many
// slots, by their bits and sides.
constexpr int kJetSlotBits = 8;

// How far a computed position may be off.
double PositionNoise(Vec3 point) {
  return 1e-15 * (std::abs(point.x) + std::abs(point.y) + std::abs(point.z)) + 1e-17;
}

// What a descent reads of a jet: the position and its derivatives up to the second.
struct DescentJet {
  Vec3 point, du, dv, duu, duv, dvv;
};

struct CurveDescentJet {
  Vec3 point, d1, d2;
};

// The objective near one position. It is worked out once or twice for each evaluation, so it is
// taken into the descent.
class LocalModel {
 public:
  [[gnu::always_inline]] LocalModel(const DescentJet& jet, const Objective& objective) : jet_(jet) {
    const Vec3 gradient = objective.Gradient(jet.point);
    const double stiffness = objective.Stiffness();
    positionNoise_ = PositionNoise(jet.point);
    gradientLength_ = Length(gradient);
    const double noise = stiffness * positionNoise_ + 1e-15 * gradientLength_;
    metric_ = {SquaredLength(jet.du), SquaredLength(jet.dv)};
    skew_ = Dot(jet.du, jet.dv);
    slope_ = {Dot(gradient, jet.du), Dot(gradient, jet.dv)};
    bend_ = stiffness * metric_ + Uv{Dot(gradient, jet.duu), Dot(gradient, jet.dvv)};
    twist_ = stiffness * skew_ + Dot(gradient, jet.duv);
    slopeNoise_ = noise * Uv{std::sqrt(metric_.u), std::sqrt(metric_.v)};
  }

  // How far the position may be off, and the length of the objective's gradient there.
  double PositionNoiseHere() const { return positionNoise_; }
  double GradientLength() const { return gradientLength_; }

  // Zero at a minimum.
  [[gnu::always_inline]] Uv Step(Uv at, const UvBox& limits) const {
    const auto isBlocked = [&](ParamDir dir, double motion) {
      return motion > 0 ? at[dir] >= limits[dir].high : at[dir] <= limits[dir].low;
    };
    const auto isFree = [&](ParamDir dir) {
      return metric_[dir] > 1e-26 * metric_[Other(dir)] && !isBlocked(dir, -slope_[dir]);
    };
    const bool isFreeU = isFree(ParamDir::kU), isFreeV = isFree(ParamDir::kV);
    const bool isDownhillU = isFreeU && std::abs(slope_.u) > slopeNoise_.u;
    const bool isDownhillV = isFreeV && std::abs(slope_.v) > slopeNoise_.v;
    if (!isDownhillU && !isDownhillV) return {};

    ParamDir alone = isDownhillU ? ParamDir::kU : ParamDir::kV;
    if (isFreeU && isFreeV && !AreParallel(jet_.du, jet_.dv, 1e-7)) {
      const Uv step = JointStep();
      if (isBlocked(ParamDir::kU, step.u)) {
        alone = ParamDir::kV;
      } else if (isBlocked(ParamDir::kV, step.v)) {
        alone = ParamDir::kU;
      } else {
        return step;
      }
    }
    const double bend = std::max(std::abs(bend_[alone]), kLeastStiffness * metric_[alone]);
    return UvAlong(alone, -slope_[alone] / bend, 0);
  }

 private:
  // Newton's step, with the Hessian raised by a multiple of the metric until it is positive.
  Uv JointStep() const {
    const double area = metric_.u * metric_.v - skew_ * skew_;
    const double mean =
        (bend_.u * metric_.v + bend_.v * metric_.u - 2 * twist_ * skew_) / (2 * area);
    const double product = (bend_.u * bend_.v - twist_ * twist_) / area;
    const double spread = std::sqrt(std::max(0.0, mean * mean - product));
    const double least = mean - spread;
    const double raise =
        std::max({std::abs(least), kLeastStiffness, 1e-7 * (std::abs(mean) + spread)}) - least;
    const Uv bend = bend_ + raise * metric_;
    const double twist = twist_ + raise * skew_;
    return (1 / (bend.u * bend.v - twist * twist)) *
           Uv{twist * slope_.v - bend.v * slope_.u, twist * slope_.u - bend.u * slope_.v};
  }

  const DescentJet& jet_;
  Uv metric_, slope_, bend_, slopeNoise_;
  double skew_, twist_, positionNoise_, gradientLength_;
};

// The part of the step that keeps within the limits and the longest step.
double UsableFraction(Uv at, Uv step, const UvBox& limits, Uv longest) {
  double fraction = 1;
  for (ParamDir dir : kParamDirs) {
    if (step[dir] == 0) continue;
    const double room = step[dir] > 0 ? limits[dir].high - at[dir] : at[dir] - limits[dir].low;
    // A hair more than the room, so that clamping lands exactly on the limit.
    fraction = std::min(fraction, std::min(room * (1 + 1e-9), longest[dir]) / std::abs(step[dir]));
  }
  return fraction;
}

// What a position is to the descent that evaluates it.
enum class Visit { kStart, kStep };

// `evaluate(at, jet, visit)` writes the jet at `at` into `jet`. The jet of the position reached
// and that of the one tried next take turns in two places, so that neither is copied.
// Where a descent starts: the start brought within the limits, with its jet worked out there.
template <class Evaluate, class Param, class Limits, class Jet>
Param StartAt(const Evaluate& evaluate, const Limits& limits, Param start, Jet& jet) {
  const Param at = limits.Clamp(start);
  evaluate(at, jet, Visit::kStart);
  return at;
}

// Takes the fraction of the step from `at`, cut back while the objective there lies above the
// ceiling; where it comes under, moves `at` there and swaps the jets, so that `jet` holds the jet
// reached. Whether it moved.
template <class Evaluate, class Param, class Limits, class Jet>
bool TryStep(const Evaluate& evaluate, const Objective& objective, const Limits& limits, Param step,
             double fraction, double ceiling, Param& at, Jet*& jet, Jet*& there) {
  for (int cutback = 0; cutback < kMaxCutbacks; ++cutback, fraction *= kCutback) {
    const Param next = limits.Clamp(at + fraction * step);
    if (next == at) return false;
    evaluate(next, *there, Visit::kStep);
    if (objective.Value(there->point) <= ceiling) {
      at = next;
      std::swap(jet, there);
      return true;
    }
  }
  return false;
}

// `reached(at, jet)` is told the position where the descent ends and its jet.
template <class Evaluate, class Reached>
Descent<Uv> Iterate(const Evaluate& evaluate, const Reached& reached, const Objective& objective,
                    Uv start, const UvBox& limits, Uv longest) {
  DescentJet jets[2];
  DescentJet* jet = &jets[0];
  DescentJet* there = &jets[1];
  Uv at = StartAt(evaluate, limits, start, *jet);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    const LocalModel model(*jet, objective);
    const Uv step = model.Step(at, limits);
    const double noise = model.PositionNoiseHere();
    const double move = Length(step.u * jet->du + step.v * jet->dv);
    if (!(move > noise) || !std::isfinite(move)) break;

    const double ceiling = objective.Value(jet->point) + 4 * noise * model.GradientLength();
    double fraction = UsableFraction(at, step, limits, longest);
    const bool moved =
        TryStep(evaluate, objective, limits, step, fraction, ceiling, at, jet, there);
    if (!moved || move < 100 * noise) break;
  }
  reached(at, *jet);
  return {at, jet->point};
}

// The same along a curve, with each number worked out as for a surface whose v has no effect: the
// terms of v are zeros there, which change no sum, and never free to move.
template <class Evaluate, class Reached>
Descent<double> IterateAlong(const Evaluate& evaluate, const Reached& reached,
                             const Objective& objective, double start, Interval limits,
                             double longest) {
  CurveDescentJet jets[2];
  CurveDescentJet* jet = &jets[0];
  CurveDescentJet* there = &jets[1];
  double at = StartAt(evaluate, limits, start, *jet);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    const Vec3 gradient = objective.Gradient(jet->point);
    const double stiffness = objective.Stiffness();
    const double noise = PositionNoise(jet->point);
    const double gradientLength = Length(gradient);
    const double metric = SquaredLength(jet->d1);
    const double slope = Dot(gradient, jet->d1);
    const double slopeNoise = (stiffness * noise + 1e-15 * gradientLength) * std::sqrt(metric);
    const bool isBlocked = -slope > 0 ? at >= limits.high : at <= limits.low;
    double step = 0;
    if (metric > 0 && !isBlocked && std::abs(slope) > slopeNoise) {
      const double bend = stiffness * metric + Dot(gradient, jet->d2);
      step = -slope / std::max(std::abs(bend), kLeastStiffness * metric);
    }
    const double move = Length(step * jet->d1);
    if (!(move > noise) || !std::isfinite(move)) break;

    const double ceiling = objective.Value(jet->point) + 4 * noise * gradientLength;
    const double room = step > 0 ? limits.high - at : at - limits.low;
    double fraction = std::min(1.0, std::min(room * (1 + 1e-9), longest) / std::abs(step));
    const bool moved =
        TryStep(evaluate, objective, limits, step, fraction, ceiling, at, jet, there);
    if (!moved || move < 100 * noise) break;
  }
  reached(at, *jet);
  return {at, jet->point};
}

double LongestStep(const ParamRange& param) {
  return param.IsBounded() ? kLongestStep * param.range.Length() : kInfinity;
}

// Each thread's latest evaluations in descents on one kind of geometry, and what they know a
// geometry by.
template <class Geometry, class Jet, int kJetWords>
struct KeptJets {
  using Jets = RecentAnswers<Geometry, Jet, kJetWords, kJetSlotBits>;

  explicit KeptJets(const Geometry& geometry)
      : id(geometry.Id()), keeps(Jets::Keeps(geometry)), jets(Memo()) {}

  static Jets& Memo() {
    thread_local Jets jets;
    return jets;
  }

  std::uint64_t id;
  bool keeps;
  Jets& jets;
};

}  // namespace

Descent<double> Descend(const Curve& curve, const Objective& objective, double start,
                        Interval limits) {
  using Kept = KeptJets<Curve, CurveDescentJet, 2>;
  const Kept kept(curve);
  const auto sideAt = [&](double at) { return at >= limits.high ? Side::kBelow : Side::kAbove; };
  const auto evaluate = [&](double at, CurveDescentJet& jet, Visit visit) {
    const Side side = sideAt(at);
    const auto work = [&](CurveDescentJet& found) {
      const CurveJet along = curve.Eval(at, 2, side);
      found = {along.point, along.d1, along.d2};
    };
    // As on surfaces.
    if (visit == Visit::kStep) return work(jet);
    kept.jets.FindInto(kept.id, kept.keeps, Kept::Jets::KeyOf(at, side == Side::kBelow), jet, work);
  };
  const auto reached = [&](double at, const CurveDescentJet& jet) {
    kept.jets.Keep(kept.id, kept.keeps, Kept::Jets::KeyOf(at, sideAt(at) == Side::kBelow), jet);
  };
  // A thread also keeps its latest descents on curves, a fifth of which repeat one. On surfaces
  // too few do to pay for keeping them.
  using Descents = RecentAnswers<Curve, Descent<double>, 7>;
  thread_local Descents descents;
  const Vec3 vector = objective.Vector();
  const Descents::Key key = Descents::KeyOf(vector.x, vector.y, vector.z, objective.IsDistance(),
                                            start, limits.low, limits.high);
  return descents.Find(kept.id, kept.keeps, key, [&] {
    return IterateAlong(evaluate, reached, objective, start, limits, LongestStep(curve.Param()));
  });
}

Descent<Uv> Descend(const Surface& surface, const Objective& objective, Uv start,
                    const UvBox& limits) {
  using Kept = KeptJets<Surface, DescentJet, 3>;
  const Kept kept(surface);
  const auto keyOf = [&](Uv at, Sides sides) {
    const int below = (sides.u == Side::kBelow ? 1 : 0) + (sides.v == Side::kBelow ? 2 : 0);
    return Kept::Jets::KeyOf(at.u, at.v, below);
  };
  const auto evaluate = [&](Uv at, DescentJet& jet, Visit visit) {
    const Sides sides = Sides::Towards(limits, at);
    const auto work = [&](DescentJet& found) {
      const SurfaceJet evaluated = surface.Eval(at, 2, sides);
      found = {evaluated.point, evaluated.du,  evaluated.dv,
               evaluated.duu,   evaluated.duv, evaluated.dvv};
    };
    // Few steps land where a jet was kept, so only starts are looked for, and kept with the
    // positions that descents end at, from which others start again.
    if (visit == Visit::kStep) return work(jet);
    kept.jets.FindInto(kept.id, kept.keeps, keyOf(at, sides), jet, work);
  };
  const auto reached = [&](Uv at, const DescentJet& jet) {
    kept.jets.Keep(kept.id, kept.keeps, keyOf(at, Sides::Towards(limits, at)), jet);
  };
  return Iterate(evaluate, reached, objective, start, limits,
                 {LongestStep(surface.U()), LongestStep(surface.V())});
}

}  // namespace standin
