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
// towards one point within other limits, evaluate the same parameters again soon after, so each
// thread keeps the jets of its latest evaluations in this many slots, by their bits and sides.
constexpr int kJetSlotBits = 8;

// How far a computed position may be off.
double PositionNoise(Vec3 point) {
  return 1e-15 * (std::abs(point.x) + std::abs(point.y) + std::abs(point.z)) + 1e-17;
}

// What a descent reads of a jet: the position and its derivatives up to the second. A curve is a
// surface whose v has no effect.
struct DescentJet {
  Vec3 point, du, dv, duu, duv, dvv;
};

// The objective near one position.
class LocalModel {
 public:
  LocalModel(const DescentJet& jet, const Objective& objective) : jet_(jet) {
    const Vec3 gradient = objective.Gradient(jet.point);
    const double stiffness = objective.Stiffness();
    const double noise = stiffness * PositionNoise(jet.point) + 1e-15 * Length(gradient);
    metric_ = {SquaredLength(jet.du), SquaredLength(jet.dv)};
    skew_ = Dot(jet.du, jet.dv);
    slope_ = {Dot(gradient, jet.du), Dot(gradient, jet.dv)};
    bend_ = stiffness * metric_ + Uv{Dot(gradient, jet.duu), Dot(gradient, jet.dvv)};
    twist_ = stiffness * skew_ + Dot(gradient, jet.duv);
    slopeNoise_ = noise * Uv{std::sqrt(metric_.u), std::sqrt(metric_.v)};
  }

  // Zero at a minimum.
  Uv Step(Uv at, const UvBox& limits) const {
    const auto isBlocked = [&](ParamDir dir, double motion) {
      return motion > 0 ? at[dir] >= limits[dir].high : at[dir] <= limits[dir].low;
    };
    const auto isFree = [&](ParamDir dir) {
      return metric_[dir] > 1e-26 * metric_[Other(dir)] && !isBlocked(dir, -slope_[dir]);
    };
    const auto isDownhill = [&](ParamDir dir) {
      return isFree(dir) && std::abs(slope_[dir]) > slopeNoise_[dir];
    };
    if (!isDownhill(ParamDir::kU) && !isDownhill(ParamDir::kV)) return {};

    ParamDir alone = isDownhill(ParamDir::kU) ? ParamDir::kU : ParamDir::kV;
    if (isFree(ParamDir::kU) && isFree(ParamDir::kV) && !AreParallel(jet_.du, jet_.dv, 1e-7)) {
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
  double skew_, twist_;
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

template <class Evaluate>
Descent<Uv> Iterate(const Evaluate& evaluate, const Objective& objective, Uv start,
                    const UvBox& limits, Uv longest) {
  Uv at = limits.Clamp(start);
  DescentJet jet = evaluate(at);
  for (int iteration = 0; iteration < kMaxIterations; ++iteration) {
    const Uv step = LocalModel(jet, objective).Step(at, limits);
    const double noise = PositionNoise(jet.point);
    const double move = Length(step.u * jet.du + step.v * jet.dv);
    if (!(move > noise) || !std::isfinite(move)) break;

    const double ceiling =
        objective.Value(jet.point) + 4 * noise * Length(objective.Gradient(jet.point));
    double fraction = UsableFraction(at, step, limits, longest);
    bool moved = false;
    for (int cutback = 0; cutback < kMaxCutbacks && !moved; ++cutback, fraction *= kCutback) {
      const Uv next = limits.Clamp(at + fraction * step);
      if (next == at) break;
      const DescentJet there = evaluate(next);
      moved = objective.Value(there.point) <= ceiling;
      if (moved) {
        at = next;
        jet = there;
      }
    }
    if (!moved || move < 100 * noise) break;
  }
  return {at, jet.point};
}

double LongestStep(const ParamRange& param) {
  return param.IsBounded() ? kLongestStep * param.range.Length() : kInfinity;
}

// Each thread's latest descents and evaluations on one kind of geometry, and what both know a
// geometry by.
template <class Geometry, class Answer, int kAnswerWords, int kJetWords>
struct Recall {
  using Memo = RecentAnswers<Geometry, Answer, kAnswerWords>;
  using Jets = RecentAnswers<Geometry, DescentJet, kJetWords, kJetSlotBits>;

  explicit Recall(const Geometry& geometry)
      : id(geometry.Id()), keeps(Memo::Keeps(geometry)), memo(Memos()), jets(JetMemos()) {}

  static Memo& Memos() {
    thread_local Memo memo;
    return memo;
  }
  static Jets& JetMemos() {
    thread_local Jets jets;
    return jets;
  }

  std::uint64_t id;
  bool keeps;
  Memo& memo;
  Jets& jets;
};

}  // namespace

Descent<double> Descend(const Curve& curve, const Objective& objective, double start,
                        Interval limits) {
  using Kept = Recall<Curve, Descent<double>, 7, 2>;
  const Kept kept(curve);
  const auto evaluate = [&](Uv at) {
    const Side side = at.u >= limits.high ? Side::kBelow : Side::kAbove;
    return kept.jets.Find(kept.id, kept.keeps, Kept::Jets::KeyOf(at.u, side == Side::kBelow), [&] {
      const CurveJet along = curve.Eval(at.u, 2, side);
      return DescentJet{.point = along.point, .du = along.d1, .duu = along.d2};
    });
  };
  const Vec3 vector = objective.Vector();
  const Kept::Memo::Key key = Kept::Memo::KeyOf(
      vector.x, vector.y, vector.z, objective.IsDistance(), start, limits.low, limits.high);
  return kept.memo.Find(kept.id, kept.keeps, key, [&] {
    const Descent<Uv> end =
        Iterate(evaluate, objective, {start, 0}, {limits, {0, 0}}, {LongestStep(curve.Param()), 0});
    return Descent<double>{end.at.u, end.point};
  });
}

Descent<Uv> Descend(const Surface& surface, const Objective& objective, Uv start,
                    const UvBox& limits) {
  using Kept = Recall<Surface, Descent<Uv>, 10, 3>;
  const Kept kept(surface);
  const auto evaluate = [&](Uv at) {
    const Sides sides = Sides::Towards(limits, at);
    const int below = (sides.u == Side::kBelow ? 1 : 0) + (sides.v == Side::kBelow ? 2 : 0);
    return kept.jets.Find(kept.id, kept.keeps, Kept::Jets::KeyOf(at.u, at.v, below), [&] {
      const SurfaceJet jet = surface.Eval(at, 2, sides);
      return DescentJet{jet.point, jet.du, jet.dv, jet.duu, jet.duv, jet.dvv};
    });
  };
  const Vec3 vector = objective.Vector();
  const Kept::Memo::Key key =
      Kept::Memo::KeyOf(vector.x, vector.y, vector.z, objective.IsDistance(), start.u, start.v,
                        limits.u.low, limits.u.high, limits.v.low, limits.v.high);
  return kept.memo.Find(kept.id, kept.keeps, key, [&] {
    return Iterate(evaluate, objective, start, limits,
                   {LongestStep(surface.U()), LongestStep(surface.V())});
  });
}

}  // namespace standin
