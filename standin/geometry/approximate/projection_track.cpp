#include "geometry/approximate/projection_track.h"

#include <algorithm>
#include <array>

#include "geometry/pieces.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

constexpr int kLeastSteps = 8;
// No step crosses more than this share of a bounded parameter's range.
constexpr double kLongestStepShare = 0.125;
constexpr int kMaxHalvings = 60;
constexpr int kMaxPoints = 200000;

// A side of a surface that is one point.
struct Pole {
  ParamDir dir;  // the parameter that has `value` there; the other is idle
  double value;
  Vec3 point;
};

std::vector<Pole> PolesOf(const Surface& surface) {
  std::vector<Pole> poles;
  for (const ParamDir dir : kParamDirs) {
    const ParamRange& param = surface.Param(dir);
    for (const auto& [bound, value] :
         {std::pair{param.low, param.range.low}, std::pair{param.high, param.range.high}}) {
      if (bound != Bound::kCollapsed) continue;
      const double idle = surface.Param(Other(dir)).range.Middle();
      poles.push_back({dir, value, surface.Point(UvAlong(dir, value, idle))});
    }
  }
  return poles;
}

std::vector<double> StepsAlong(const Curve& curve, Interval interval) {
  std::vector<double> ends{interval.low};
  for (const CurvePiece& piece : CutIntoPieces(curve, interval).pieces) {
    ends.push_back(piece.interval.high);
  }
  if (ends.size() == 1) ends.push_back(interval.high);
  return Subdivided(ends, 1 + (kLeastSteps - 1) / static_cast<int>(ends.size() - 1));
}

class Tracker {
 public:
  Tracker(const Curve& curve, const Surface& surface, double snap)
      : curve_(curve), surface_(surface), poles_(PolesOf(surface)), snap_(snap) {}

  // The step near the middle whose projection leaves no doubt about its parameters.
  std::size_t ChooseStart(const std::vector<double>& steps, bool seamIsSettled) const {
    const std::size_t middle = steps.size() / 2;
    std::optional<std::size_t> offPole;
    for (const std::size_t index : {middle, middle - 1, middle + 1, middle / 2, middle * 3 / 2}) {
      const SurfacePoint foot = ClosestPoint(surface_, curve_.Point(steps[index]));
      if (PoleAt(foot.point, 2 * snap_)) continue;
      if (seamIsSettled || !IsOnSeam(foot)) return index;
      if (!offPole) offPole = index;
    }
    return offPole.value_or(middle);
  }

  // Takes the last run on to `t`, which may lie on either side, starting new runs at jumps.
  bool Advance(std::vector<TrackRun>& runs, double t, int depth = 0) {
    const TrackPoint last = runs.back().back();
    const Vec3 point = curve_.Point(t);
    TrackPoint next{t, ClosestPointFrom(surface_, point, last.foot.uv)};
    if (!std::isfinite(next.foot.distance) || ++points_ > kMaxPoints) return false;
    bool jumps = PreferBetterFoot(point, next.foot);
    if (const Pole* pole = PoleAt(next.foot.point, snap_)) {
      next.foot.uv[Other(pole->dir)] = last.foot.uv[Other(pole->dir)];
      jumps = false;
    }
    jumps = jumps || IsLongStep(last.foot.uv, next.foot.uv);
    if (jumps && depth < kMaxHalvings && Distance(curve_.Point(last.t), point) > 0.1 * snap_) {
      return Advance(runs, 0.5 * (last.t + t), depth + 1) && Advance(runs, t, depth + 1);
    }
    if (jumps) runs.emplace_back();
    runs.back().push_back(next);
    return true;
  }

  // Moves an end of a run to `t`, and onto a pole that is near.
  void SetEnd(TrackRun& run, bool atStart, double t) const {
    TrackPoint& end = atStart ? run.front() : run.back();
    const double inwards = (atStart ? run.back() : run.front()).t - t;
    if (end.t != t) end = {t, ClosestPointFrom(surface_, curve_.Point(t), end.foot.uv)};
    const Pole* pole = PoleAt(end.foot.point, 1.2 * snap_);
    if (!pole) return;
    constexpr double kInset = 1e-3;
    const ParamDir idle = Other(pole->dir);
    const double near = ProjectOnRun(curve_, surface_, run, t + kInset * inwards).uv[idle];
    const double far = ProjectOnRun(curve_, surface_, run, t + 2 * kInset * inwards).uv[idle];
    const ParamRange& param = surface_.Param(idle);
    const double limit = param.periodic ? 2 * near - far : param.range.Clamp(2 * near - far);
    end.foot = {UvAlong(pole->dir, pole->value, limit), pole->point,
                Distance(pole->point, curve_.Point(t))};
  }

 private:
  const Pole* PoleAt(Vec3 point, double reach) const {
    const auto pole = std::ranges::find_if(
        poles_, [&](const Pole& candidate) { return Distance(candidate.point, point) <= reach; });
    return pole == poles_.end() ? nullptr : &*pole;
  }

  bool IsOnSeam(const SurfacePoint& foot) const {
    return std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
      const ParamRange& param = surface_.Param(dir);
      Uv onSeam = foot.uv;
      onSeam[dir] = param.range.low;
      return param.IsClosed() && !param.periodic &&
             Distance(surface_.Point(onSeam), foot.point) <= snap_;
    });
  }

  // Replaces a foot that is only a local minimum, and tells whether it did.
  bool PreferBetterFoot(Vec3 point, SurfacePoint& foot) const {
    if (foot.distance <= snap_) return false;
    const SurfacePoint best = ClosestPoint(surface_, point);
    if (best.distance >= foot.distance - snap_) return false;
    foot = {surface_.Nearest(best.uv, foot.uv), best.point, best.distance};
    return true;
  }

  bool IsLongStep(Uv from, Uv to) const {
    return std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
      const ParamRange& param = surface_.Param(dir);
      return param.IsBounded() &&
             std::abs(to[dir] - from[dir]) > kLongestStepShare * param.range.Length();
    });
  }

  const Curve& curve_;
  const Surface& surface_;
  std::vector<Pole> poles_;
  double snap_;
  int points_ = 0;
};

// The pass beside a pole is widened to this share of the reach, beyond the reach of the snap.
constexpr double kPassShare = 1.1;
// The curve is moved aside over the stretch in which it travels this many times the widened pass
// either way, so that it bends gently.
constexpr double kBendTravel = 4;

// Its value and first three derivatives at s: 1 at 0, and 0 from -1 and 1 outwards, where all
// four vanish.
std::array<double, 4> Bump(double s) {
  const double rest = 1 - s * s;
  if (!(rest > 0)) return {};
  return {Square(Square(rest)), -8 * s * rest * Square(rest),
          -8 * rest * Square(rest) + 48 * s * s * Square(rest),
          144 * s * Square(rest) - 192 * s * s * s * rest};
}

// A curve moved aside from a pole by a bump.
struct Detour {
  double at, halfWidth;
  Vec3 shift;  // at the middle
};

class DetouredCurve final : public Curve {
 public:
  DetouredCurve(const Curve& curve, std::vector<Detour> detours)
      : Curve(CurveKind::kAuxiliary, curve.Param()), curve_(curve), detours_(std::move(detours)) {}

  std::vector<double> Breaks(Interval interval) const override { return curve_.Breaks(interval); }
  CurvePtr Reversed() const override { return nullptr; }
  CurvePtr Transformed(const Transform&) const override { return nullptr; }

 private:
  CurveJet Evaluate(double t, int order, Side side) const override {
    CurveJet jet = curve_.Eval(t, order, side);
    for (const Detour& detour : detours_) {
      const std::array<double, 4> bump = Bump((t - detour.at) / detour.halfWidth);
      double rate = 1;
      for (int k = 0; k <= std::min(order, kMaxDerivative); ++k) {
        jet[k] = jet[k] + bump[k] * rate * detour.shift;
        rate /= detour.halfWidth;
      }
    }
    return jet;
  }

  const Curve& curve_;
  std::vector<Detour> detours_;
};

bool Reaches(const TrackRun& run, double distance) {
  return std::ranges::any_of(run, [&](const TrackPoint& point) {
    return Distance(point.foot.point, run.front().foot.point) > distance;
  });
}

}  // namespace

std::vector<TrackRun> TrackProjection(const Curve& curve, Interval interval, const Surface& surface,
                                      std::optional<Uv> hint, double snap) {
  const std::vector<double> steps = StepsAlong(curve, interval);
  Tracker tracker(curve, surface, snap);
  const std::size_t start = tracker.ChooseStart(steps, hint.has_value());
  const Vec3 point = curve.Point(steps[start]);
  SurfacePoint foot = ClosestPoint(surface, point);
  if (hint) {
    const SurfacePoint hinted = ClosestPointFrom(surface, point, *hint);
    if (hinted.distance <= foot.distance + snap) foot = hinted;
    foot.uv = surface.Nearest(foot.uv, *hint);
  }

  std::vector<TrackRun> runs{{{steps[start], foot}}};
  for (std::size_t i = start; i-- > 0;) {
    if (!tracker.Advance(runs, steps[i])) return {};
  }
  std::ranges::reverse(runs);
  for (TrackRun& run : runs) std::ranges::reverse(run);
  for (std::size_t i = start + 1; i < steps.size(); ++i) {
    if (!tracker.Advance(runs, steps[i])) return {};
  }

  // What is left beside a jump is too short to be a curve of its own.
  const double shortest = runs.size() > 1 ? 4 * snap : 0.1 * kLengthResolution;
  std::erase_if(runs, [&](const TrackRun& run) { return !Reaches(run, shortest); });
  for (std::size_t i = 0; i < runs.size(); ++i) {
    tracker.SetEnd(runs[i], true, i == 0 ? interval.low : runs[i - 1].back().t);
    tracker.SetEnd(runs[i], false, i + 1 == runs.size() ? interval.high : runs[i].back().t);
  }
  return runs;
}

PoleDetours DetourPastPoles(const Curve& curve, Interval interval, const Surface& surface,
                            double reach) {
  const double pass = kPassShare * reach;
  std::vector<Detour> detours;
  double moved = 0;
  for (const Pole& pole : PolesOf(surface)) {
    const CurvePoint nearest = ClosestPoint(curve, pole.point, interval);
    const Vec3 foot = ClosestPoint(surface, nearest.point).point;
    const double beside = Distance(foot, pole.point);
    if (!(beside < reach)) continue;
    // Aside the way the curve already passes, or square to it across the surface.
    Vec3 aside = foot - pole.point;
    if (!(beside > 0.01 * reach)) {
      const ParamDir idle = Other(pole.dir);
      const Interval across = surface.Param(idle).range;
      const auto outwards = [&](double at) {
        return surface.Eval(UvAlong(pole.dir, pole.value, across.At(at)), 1).Derivative(pole.dir);
      };
      const Vec3 normal = Unit(Cross(outwards(0.25), outwards(0.5)));
      aside = Cross(normal, Across(curve.Tangent(nearest.t), normal));
      if (!(Length(aside) > 0)) aside = outwards(0.25);
    }
    double halfWidth = 0.5 * std::min(nearest.t - interval.low, interval.high - nearest.t);
    const auto travels = [&](double half) {
      return Interval::Between(Distance(curve.Point(nearest.t - half), nearest.point),
                               Distance(curve.Point(nearest.t + half), nearest.point));
    };
    for (int i = 0; i < kMaxHalvings && travels(halfWidth).high > kBendTravel * pass; ++i) {
      halfWidth *= 0.5;
    }
    // Near an end of the curve there is no room to bend gently.
    if (!(travels(halfWidth).low >= 0.5 * kBendTravel * pass)) continue;
    detours.push_back({nearest.t, halfWidth, (pass - beside) * Unit(aside)});
    moved = std::max(moved, pass - beside);
  }
  if (detours.empty()) return {};
  return {std::make_shared<DetouredCurve>(curve, std::move(detours)), moved};
}

SurfacePoint ProjectOnRun(const Curve& curve, const Surface& surface, const TrackRun& run,
                          double t) {
  if (t <= run.front().t) return run.front().foot;
  if (t >= run.back().t) return run.back().foot;
  const auto after = std::ranges::upper_bound(run, t, {}, &TrackPoint::t);
  const auto before = after - 1;
  const double fraction = Interval{before->t, after->t}.FractionOf(t);
  return ClosestPointFrom(surface, curve.Point(t), Lerp(before->foot.uv, after->foot.uv, fraction));
}

}  // namespace standin
