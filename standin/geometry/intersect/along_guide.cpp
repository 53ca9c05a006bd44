// The intersection of two surfaces beside a guide curve.
#include <algorithm>
#include <cmath>

#include "geometry/bform.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/derived_curves.h"
#include "geometry/intersect/analytic_pairs.h"
#include "geometry/intersect/surface_pair.h"
#include "geometry/pieces.h"
#include "geometry/sampling.h"

namespace standin {
namespace {

// Surfaces that meet at a smaller angle all along may really be touching.
constexpr double kShallowSine = 0.05;
// How far the intersection may be from its guide: a share of the guide's length, but at least this.
constexpr double kReachShare = 0.25;
constexpr double kLeastReach = 1e-4;

// Points of the guide at even distances, so that its parameterisation does not matter.
struct Guide {
  Guide(const Curve& curve, Interval stretch) {
    const int pieces = static_cast<int>(CutIntoPieces(curve, stretch).pieces.size());
    const std::vector<double> fractions = EvenParams({0, 1}, std::clamp(2 * pieces, 8, 400));
    for (const double t : ParamsAtLengthFractions(curve, stretch, fractions)) {
      const Vec3 point = curve.Point(t);
      if (!points.empty()) length += Distance(points.back(), point);
      points.push_back(point);
    }
    closed = Distance(points.front(), points.back()) <= kLengthResolution;
  }

  double Reach() const { return std::max(kReachShare * length, kLeastReach); }
  Vec3 DirectionAt(std::size_t index) const {
    return Unit(points[std::min(index + 1, points.size() - 1)] - points[index > 0 ? index - 1 : 0]);
  }

  std::vector<Vec3> points;
  double length = 0;
  bool closed = false;
};

double DistanceFrom(const Guide& guide, const Branch& branch) {
  double farthest = 0;
  for (const Vec3 point : guide.points) {
    farthest = std::max(farthest, ClosestPoint(*branch.curve, point, branch.interval).distance);
  }
  return farthest;
}

// The stretch of a known curve that lies beside the guide.
std::optional<Branch> StretchBeside(Branch branch, const Guide& guide, const BranchEnds& ends) {
  const std::size_t middle = guide.points.size() / 2;
  const Vec3 tangent = branch.curve->Tangent(ClosestPoint(*branch.curve, guide.points[middle]).t);
  if (Dot(tangent, guide.DirectionAt(middle)) < 0) branch.curve = branch.curve->Reversed();

  const Curve& curve = *branch.curve;
  const double start = ClosestPoint(curve, ends.start.value_or(guide.points.front())).t;
  double end = start;
  const auto follow = [&](Vec3 point) {
    end = curve.Param().Nearest(ClosestPoint(curve, point).t, end);
  };
  for (const Vec3 point : guide.points) follow(point);
  if (ends.end) follow(*ends.end);
  if (curve.Param().periodic && (guide.closed || end > start + curve.Param().Period())) {
    end = start + curve.Param().Period();
  }
  branch.interval = guide.closed && !curve.Param().periodic ? curve.Range() : Interval{start, end};
  return branch.interval.Length() > 0 ? std::optional(branch) : std::nullopt;
}

std::optional<Branch> FormulaBeside(const Surface& first, const Surface& second, const Guide& guide,
                                    const BranchEnds& ends) {
  const SurfaceIntersection known = IntersectByFormula(first, second);
  // Where there may be other branches, one by formula has to be the obvious choice.
  double least = known.complete ? guide.Reach() : 0.1 * guide.Reach();
  const Branch* nearest = nullptr;
  for (const Branch& branch : known.branches) {
    const double distance = DistanceFrom(guide, branch);
    if (distance < least) {
      least = distance;
      nearest = &branch;
    }
  }
  return nearest ? StretchBeside(*nearest, guide, ends) : std::nullopt;
}

// Whether no point of the side can be within `reach` of `point`. A spline curve lies within the box
// of its vertices while its weights are positive, to rounding, so a side that is far from the point
// needs no search.
bool IsFarFrom(const Curve& side, Vec3 point, double reach) {
  const auto* spline = side.As<BCurve>();
  if (!spline) return false;
  const BCurveForm& form = spline->form;
  Box box;
  for (int index = 0; index < form.VertexCount(); ++index) {
    const Vec3 vertex = form.Vertex(index);
    if (!(form.Weight(index) > 0) || !std::isfinite(vertex.x + vertex.y + vertex.z)) return false;
    box.Add(vertex);
  }
  return Distance(box.Grown(kLengthResolution), point) > reach;
}

// A fillet ends on its neighbours, so its side is the intersection, and nothing lies beyond that
// side for a fit to settle on.
BCurvePtr SideBeside(const Surface& surface, const Surface& other, const Guide& guide,
                     const BranchEnds& ends) {
  if (surface.IsAnalytic()) return nullptr;
  const double reach = 0.1 * guide.Reach();
  for (const ParamDir fixed : kParamDirs) {
    const ParamRange& param = surface.Param(fixed);
    if (!param.IsBounded() || param.IsClosed()) continue;
    for (const double value : {param.range.low, param.range.high}) {
      const CurvePtr side = surface.IsoCurve(fixed, value);
      if (!side || IsFarFrom(*side, guide.points[1], reach) ||
          ClosestPoint(*side, guide.points[1]).distance > reach)
        continue;
      const std::optional<Branch> stretch = StretchBeside({side, side->Range()}, guide, ends);
      if (!stretch || DistanceFrom(guide, *stretch) > reach) continue;
      const CurveBForm chart = ToBForm(*stretch->curve, stretch->interval);
      const double gap = GreatestDistance(*stretch->curve, stretch->interval, other);
      if (gap + chart.deviation <= 0.5 * kLengthResolution) return chart.curve;
    }
  }
  return nullptr;
}

// Makes `end` the last point, dropping those that lie beyond it or crowd it.
void EndAt(std::vector<PairPoint>& points, const PairPoint& end) {
  while (points.size() > 1) {
    const Vec3 last = points.back().point;
    const Vec3 step = last - points[points.size() - 2].point;
    if (Dot(end.point - last, step) > 0.5 * SquaredLength(step)) break;
    points.pop_back();
  }
  points.push_back(end);
}

// The guide may overshoot the side of a surface; the intersection then ends on that side.
PairPoint LastPointTowards(const SurfacePair& pair, PairPoint inside, Vec3 outside, double reach,
                           Settling settling) {
  const Vec3 along = Unit(outside - inside.point);
  for (double step = 0.5 * Distance(outside, inside.point); step > 0.1 * kOnBothSurfaces;
       step *= 0.5) {
    const PairPoint next =
        pair.Settled(pair.MovedTo(inside, inside.point + step * along), along, reach, settling);
    if (next.Gap() <= 0.5 * kOnBothSurfaces) inside = next;
  }
  return inside;
}

// The points of both surfaces nearest to those of the guide, each found when it is first asked for:
// a settling that fails near the start of the guide needs no more of them.
class Starts {
 public:
  Starts(const SurfacePair& pair, const Guide& guide)
      : pair_(pair), guide_(guide), starts_(guide.points.size()) {}

  std::size_t Count() const { return starts_.size(); }

  const PairPoint& operator[](std::size_t index) {
    std::optional<PairPoint>& start = starts_[index];
    if (!start) {
      start = pair_.At(guide_.points[index]);
      isSteep_ = isSteep_ || Length(start->Heading()) >= kShallowSine;
    }
    return *start;
  }

  // Whether one of the starts found so far shows the surfaces meeting at a larger angle.
  bool ShowSteep() const { return isSteep_; }
  // Whether none does, all along the guide.
  bool AreShallow() {
    for (std::size_t index = 0; index < Count() && !isSteep_; ++index) (*this)[index];
    return !isSteep_;
  }

 private:
  const SurfacePair& pair_;
  const Guide& guide_;
  std::vector<std::optional<PairPoint>> starts_;
  bool isSteep_ = false;
};

// Surfaces are settled as touching only where they meet at a small angle all along the guide, so
// such a settling stops at the first start that shows them steeper.
std::optional<Branch> SettleBeside(const SurfacePair& pair, const Guide& guide, Starts& starts,
                                   const BranchEnds& ends, Settling settling) {
  const bool isTouching = settling != Settling::kCrossing;
  std::vector<PairPoint> points;
  for (std::size_t i = 0; i < starts.Count(); ++i) {
    const PairPoint& start = starts[i];
    if (isTouching && starts.ShowSteep()) return std::nullopt;
    points.push_back(pair.Settled(start, guide.DirectionAt(i), guide.Reach(), settling));
    const bool isEnd = i == 0 || i + 1 == starts.Count();
    if (points.back().Gap() > kOnBothSurfaces && (!isEnd || guide.closed)) return std::nullopt;
  }
  for (const std::optional<Vec3>& end : {ends.end, ends.start}) {
    if (end) {
      EndAt(points, pair.At(*end));
    } else if (const PairPoint last = points.back(); last.Gap() > kOnBothSurfaces) {
      points.pop_back();
      EndAt(points, LastPointTowards(pair, points.back(), last.point, guide.Reach(), settling));
    }
    std::ranges::reverse(points);
  }
  if (guide.closed) EndAt(points, PairPoint(points.front()));
  return pair.BranchThrough(points, guide.closed, settling);
}

}  // namespace

std::optional<Branch> IntersectAlong(const SurfacePtr& first, const SurfacePtr& second,
                                     const Curve& guideCurve, Interval stretch,
                                     const BranchEnds& ends) {
  const Guide guide(guideCurve, stretch);
  if (!(guide.length > kLengthResolution && std::isfinite(guide.length))) return std::nullopt;
  if (auto exact = FormulaBeside(*first, *second, guide, ends)) return exact;

  const SurfacePair pair(first, second);
  Starts starts(pair, guide);
  BCurvePtr side = SideBeside(*first, *second, guide, ends);
  if (!side) side = SideBeside(*second, *first, guide, ends);
  if (side) {
    return Branch{std::make_shared<IntersectionCurve>(first, second, side), side->Range(),
                  starts.AreShallow()};
  }
  for (const Settling settling : {Settling::kMidway, Settling::kRidge}) {
    if (auto touching = SettleBeside(pair, guide, starts, ends, settling)) return touching;
  }
  return SettleBeside(pair, guide, starts, ends, Settling::kCrossing);
}

}  // namespace standin
