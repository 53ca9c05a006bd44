/*
 * Finds the points of curves and surfaces closest to a position: globally, downhill from a hint,
 * or as a list of local minima. Global queries use a formula where the geometry has one; otherwise
 * a box tree over pieces or patches proposes candidates for descents, and the best distance so far
 * prunes the rest. Queries from a hint usually need just a formula or a descent, and the
 * preferring ones turn to the global search unless the local minimum already touches the position.
 */
#include "geometry/closest_point.h"

#include "geometry/analytic_surfaces.h"
#include "geometry/derived_curves.h"
#include "geometry/descent.h"
#include "geometry/pieces.h"
#include "geometry/recent_answers.h"

namespace standin {
namespace {

// A search need not follow up anything that promises less of a gain than this.
constexpr double kNegligibleGain = 1e-13;
// A minimum this close to the global one is as good.
constexpr double kAsNear = 1e-11;
// The most patches that a search of a whole surface descends from. Patches near a collapsed side,
// or of a surface within a few resolutions of the point, can all promise a gain too small to
// matter.
constexpr int kMostPatchDescents = 4096;
// How often a descent on an uneven patch goes on from where it stopped.
constexpr int kMostGoingsOn = 8;

// Evaluation may yield values that are not finite; as infinity they lose against a real distance
// instead of upsetting the comparisons.
double DistanceOrInfinity(Vec3 a, Vec3 b) {
  const double distance = Distance(a, b);
  return std::isfinite(distance) ? distance : kInfinity;
}

CurvePoint PointAt(const Curve& curve, double t, Vec3 position) {
  const Vec3 point = curve.Point(t);
  return {t, point, DistanceOrInfinity(point, position)};
}

SurfacePoint PointAt(const Surface& surface, Uv uv, Vec3 position) {
  const Vec3 point = surface.Point(uv);
  return {uv, point, DistanceOrInfinity(point, position)};
}

CurvePoint Downhill(const Curve& curve, Vec3 position, double start, Interval limits) {
  const auto [t, point] = Descend(curve, Objective::DistanceFrom(position), start, limits);
  return {t, point, DistanceOrInfinity(point, position)};
}

SurfacePoint Downhill(const Surface& surface, Vec3 position, Uv start, const UvBox& limits) {
  const auto [uv, point] = Descend(surface, Objective::DistanceFrom(position), start, limits);
  return {uv, point, DistanceOrInfinity(point, position)};
}

template <class Point>
void Keep(Point& best, const Point& candidate) {
  if (candidate.distance < best.distance) best = candidate;
}

// Where a descent may go when the caller sets no limits.
Interval FreeRange(const ParamRange& param, double hint) {
  // A periodic parameter may go one period either way from the hint, past the seam if need be.
  return param.periodic ? Interval{hint, hint}.Grown(param.Period()) : param.range;
}

// The parts of `limits` that are the interval `cell` of the range, in this period or another.
struct Overlaps {
  // The shift is the fewest whole periods that bring the cell's end up to the start of the limits.
  // With period 10, cell [0, 4] and limits [2, 12] it is 0, and the two turns give [2, 4] and [10,
  // 12]. Two turns suffice for limits no longer than a period.
  Overlaps(const ParamRange& param, Interval cell, Interval limits) {
    const double period = param.Period();
    const double shift = param.periodic ? period * std::ceil((limits.low - cell.high) / period) : 0;
    for (int turn = 0; turn < (param.periodic ? 2 : 1); ++turn) {
      const Interval part = Common(cell.Shifted(shift + turn * period), limits);
      // A part of no length is where the cell only touches the limits, and the neighbouring cell
      // covers that point; it counts only if the limits are themselves a single point.
      if (part.Length() > 0 || (part.Length() == 0 && limits.Length() == 0)) parts[count++] = part;
    }
  }
  // These point into the object itself, which a range-based for keeps alive when it is a
  // temporary.
  const Interval* begin() const { return parts; }
  const Interval* end() const { return parts + count; }

  Interval parts[2];
  int count = 0;
};

bool CacheCovers(const ParamRange& param, Interval limits) {
  // Overlaps can shift the kept pieces to another period, but beyond the range of an open
  // parameter there are none to use.
  return param.periodic || param.range.Contains(limits);
}

CurvePoint ClosestOnPiece(const Curve& curve, Vec3 position, const CurvePiece& piece,
                          Interval part) {
  // The stored ends and the chord belong to the whole piece, so for a mere part of it the descent
  // starts in the middle.
  const bool isWhole = part == piece.interval;
  const double fraction =
      isWhole ? ClosestFractionOnSegment(position, piece.start, piece.end) : 0.5;
  // Starting strictly inside keeps clear of an end at which the derivative vanishes.
  CurvePoint best = Downhill(curve, position, part.At(std::clamp(fraction, 1e-3, 1 - 1e-3)), part);
  // A descent can settle in an inner minimum although an end is nearer. For a whole piece the
  // stored end point tells whether the end is worth evaluating; for a part, both ends are
  // evaluated.
  for (const auto& [t, end] : {std::pair(part.low, piece.start), std::pair(part.high, piece.end)}) {
    if (!isWhole || Distance(end, position) < best.distance)
      Keep(best, PointAt(curve, t, position));
  }
  return best;
}

CurvePoint SearchPieces(const Curve& curve, const CurvePieces& pieces, Vec3 position,
                        Interval limits) {
  CurvePoint best{.t = limits.low, .point = {}};
  pieces.tree.SearchNearest(position, kInfinity, [&](int index) {
    const CurvePiece& piece = pieces.pieces[index];
    // The sag bounds how far the piece strays from its chord. With the chord at 5, a sag of 0.5
    // and a best of 4.4, the piece is at least 4.5 away and is passed over.
    if (!(DistanceToSegment(position, piece.start, piece.end) - piece.sag >= best.distance)) {
      for (Interval part : Overlaps(curve.Param(), piece.interval, limits)) {
        Keep(best, ClosestOnPiece(curve, position, piece, part));
      }
    }
    return best.distance - kNegligibleGain;
  });
  return best;
}

SurfacePoint SearchPatches(const Surface& surface, const SurfacePatches& patches, Vec3 position,
                           const UvBox& limits) {
  SurfacePoint best{.uv = limits.At(0, 0), .point = {}};
  int descents = 0;
  patches.tree.SearchNearest(position, kInfinity, [&](int index) {
    const SurfacePatch& patch = patches.patches[index];
    // The patch lies in a slab about its centre: 3 from the middle plane with a thickness of 0.2
    // means at least 2.8 away.
    if (!(std::abs(Dot(position - patch.centre, patch.normal)) - patch.thickness >=
          best.distance)) {
      for (Interval u : Overlaps(surface.U(), patch.uvBox.u, limits.u)) {
        for (Interval v : Overlaps(surface.V(), patch.uvBox.v, limits.v)) {
          SurfacePoint reached = Downhill(surface, position, {u.Middle(), v.Middle()}, {u, v});
          ++descents;
          // On an uneven patch a descent may run out of steps, each too short for how fast the
          // surface skews there, before it arrives; it goes on while that brings it nearer.
          for (int more = 0; patch.isUneven && more < kMostGoingsOn; ++more) {
            const SurfacePoint further = Downhill(surface, position, reached.uv, {u, v});
            ++descents;
            if (!(further.distance < reached.distance - kAsNear)) break;
            reached = further;
          }
          Keep(best, reached);
        }
      }
    }
    // A negative bound ends the search, as no box is nearer than that, and the best so far is
    // returned. The count is checked between patches, so the last patch is always finished.
    return descents < kMostPatchDescents ? best.distance - kNegligibleGain : -1.0;
  });
  return best;
}

// Edges and faces are asked for the closest points of the same positions again and again, so each
// thread keeps its latest whole searches of the pieces or patches that the geometry keeps.
CurvePoint SearchPiecesOver(const Curve& curve, Vec3 position, Interval limits) {
  using Memo = RecentAnswers<Curve, CurvePoint, 5>;
  thread_local Memo memo;
  // The key must hold all that the answer depends on besides the curve: the position and both
  // limits.
  const Memo::Key key = Memo::KeyOf(position.x, position.y, position.z, limits.low, limits.high);
  return memo.Find(curve, key, [&] {
    if (CacheCovers(curve.Param(), limits))
      return SearchPieces(curve, curve.Pieces(), position, limits);
    return SearchPieces(curve, *curve.PiecesOver(limits), position, limits);
  });
}

SurfacePoint SearchAllPatches(const Surface& surface, Vec3 position, const UvBox& limits) {
  using Memo = RecentAnswers<Surface, SurfacePoint, 7>;
  // Callers must first make sure that the patches of the whole surface cover the limits, as none
  // are cut anew here.
  thread_local Memo memo;
  const Memo::Key key = Memo::KeyOf(position.x, position.y, position.z, limits.u.low, limits.u.high,
                                    limits.v.low, limits.v.high);
  return memo.Find(surface, key,
                   [&] { return SearchPatches(surface, surface.Patches(), position, limits); });
}

// The best meridian is the one nearest in angle, wherever the point lies on it.
SurfacePoint ClosestOnRound(const RoundSurface& surface, Vec3 position, double u,
                            Interval vLimits) {
  const Vec3 offset = position - surface.frame.location;
  const double v = surface.ClosestOnMeridian(Dot(offset, surface.frame.Radial(u)),
                                             Dot(offset, surface.frame.axis));
  // On an arc v is an angle, and the nearer end must be found the short way round. For v = -3 and
  // limits [0, 1] the counterpart 3.28 leads to 1; without the period the result would be 0, which
  // is farther along the circle.
  const bool isArc = surface.As<Sphere>() || surface.As<Torus>();
  const ParamRange param = isArc ? ParamRange::Periodic({-kPi, kPi}) : surface.V();
  return PointAt(surface, {u, NearestWithin(param, v, vLimits)}, position);
}

const RoundSurface* AsRound(const Surface& surface) {
  // The cast relies on every analytic surface but the plane being a RoundSurface.
  return surface.IsAnalytic() && !surface.As<Plane>() ? static_cast<const RoundSurface*>(&surface)
                                                      : nullptr;
}

// The counterpart of `t` that is nearest to `hint`, if that is within the limits.
double NearHintWithin(const ParamRange& param, double t, double hint, Interval limits) {
  return limits.Clamp(param.Nearest(t, hint));
}

bool IsOnAxis(const Frame& frame, Vec3 position) {
  // The tolerance grows with the distance from the origin, as rounding does: it is 1e-12 at 99.
  return Length(frame.MainAxis().RadialTo(position)) <= 1e-14 * (1 + Length(position));
}

// At a pole the way on may lie along another meridian, which a descent cannot find.
SurfacePoint LeavePole(const Surface& surface, Vec3 position, SurfacePoint best,
                       const UvBox& limits) {
  constexpr int kMeridians = 6;
  for (ParamDir dir : kParamDirs) {
    if (best.distance <= kAsNear || !surface.Param(dir).IsCollapsedAt(best.uv[dir])) continue;
    const ParamRange& idle = surface.Param(Other(dir));
    // Copied because best may leave the pole while the other meridians are still being tried from
    // it.
    const Uv pole = best.uv;
    const double here = pole[Other(dir)];
    const Interval round =
        Common(limits[Other(dir)],
               idle.periodic ? Interval{here, here}.Grown(0.5 * idle.Period()) : idle.range);
    for (int k = 0; k < kMeridians; ++k) {
      // The starts lie in the middles of six equal sectors, at 1/12, 3/12 and so on to 11/12 of
      // the way round.
      const Uv start = UvAlong(dir, pole[dir], round.At((k + 0.5) / kMeridians));
      const SurfacePoint candidate = Downhill(surface, position, start, limits);
      if (candidate.distance < best.distance - kAsNear) best = candidate;
    }
  }
  return best;
}

// Sorts the points and drops those that repeat a position.
template <class Point>
std::vector<Point> DistinctByDistance(std::vector<Point> points) {
  // Stable, so that among equal distances the global minimum, which both callers put first, stays
  // first.
  std::stable_sort(points.begin(), points.end(),
                   [](const Point& a, const Point& b) { return a.distance < b.distance; });
  std::vector<Point> distinct;
  for (const Point& point : points) {
    // Compares places and not parameters, so a point met on both sides of a seam counts once.
    const auto repeats = [&](const Point& known) {
      return Distance(known.point, point.point) <= 10 * kLengthResolution;
    };
    if (point.distance < kInfinity && std::none_of(distinct.begin(), distinct.end(), repeats)) {
      distinct.push_back(point);
    }
  }
  return distinct;
}

}  // namespace

double NearestWithin(const ParamRange& param, double t, Interval limits) {
  // The counterpart nearest to the middle lies inside the limits if any does; otherwise clamping
  // gives the nearer end. With period 10 and limits [12, 21], 5 becomes 15.
  return limits.Contains(t) ? t : limits.Clamp(param.Nearest(t, limits.Middle()));
}

CurvePoint ClosestPoint(const Curve& curve, Vec3 position) {
  return ClosestPoint(curve, position, curve.Range());
}

CurvePoint ClosestPoint(const Curve& curve, Vec3 position, Interval limits) {
  if (!IsFinite(position)) return {};
  const Curve& basis = Untrimmed(curve);
  // Lines and circles have one minimum, from which the distance only grows.
  if (const std::optional<double> t = basis.ClosestByFormula(position)) {
    return PointAt(basis, NearestWithin(basis.Param(), *t, limits), position);
  }
  return SearchPiecesOver(basis, position, limits);
}

SurfacePoint ClosestPoint(const Surface& surface, Vec3 position) {
  if (!IsFinite(position)) return {};
  if (const std::optional<Uv> uv = surface.ClosestByFormula(position)) {
    return PointAt(surface, *uv, position);
  }
  return SearchAllPatches(surface, position, surface.Range());
}

SurfacePoint ClosestPoint(const Surface& surface, Vec3 position, const UvBox& limits) {
  if (!IsFinite(position)) return {};
  if (const std::optional<Uv> free = surface.ClosestByFormula(position)) {
    // Clamping u and v one by one suits a plane but not surfaces in general, so the kinds are told
    // apart below.
    const Uv uv{NearestWithin(surface.U(), free->u, limits.u),
                NearestWithin(surface.V(), free->v, limits.v)};
    if (const auto* round = AsRound(surface))
      return ClosestOnRound(*round, position, uv.u, limits.v);
    if (surface.As<Plane>()) return PointAt(surface, uv, position);
    if (surface.Kind() == SurfaceKind::kMesh) return PointAt(surface, *free, position);
    // The formula's answer holds if fitting it into the limits moved it by whole periods at most.
    // Otherwise the nearest point within the limits may be elsewhere, and the patches are
    // searched.
    if (Distance(surface.Nearest(*free, uv), uv) < kAngleResolution) {
      return PointAt(surface, uv, position);
    }
  }
  const bool isBounded = surface.U().IsBounded() && surface.V().IsBounded();
  if (isBounded && CacheCovers(surface.U(), limits.u) && CacheCovers(surface.V(), limits.v)) {
    return SearchAllPatches(surface, position, limits);
  }
  // Reached for unbounded surfaces and for limits beyond the range, where the kept patches do not
  // serve. This result is not remembered.
  return SearchPatches(surface, CutIntoPatches(surface, limits), position, limits);
}

CurvePoint ClosestPointFrom(const Curve& curve, Vec3 position, double hint) {
  return ClosestPointFrom(curve, position, hint, FreeRange(curve.Param(), hint));
}

CurvePoint ClosestPointFrom(const Curve& curve, Vec3 position, double hint, Interval limits) {
  const Curve& basis = Untrimmed(curve);
  if (const std::optional<double> t = basis.ClosestByFormula(position); t && IsFinite(position)) {
    return PointAt(basis, NearHintWithin(basis.Param(), *t, hint, limits), position);
  }
  return Downhill(basis, position, hint, limits);
}

SurfacePoint ClosestPointFrom(const Surface& surface, Vec3 position, Uv hint) {
  return ClosestPointFrom(surface, position, hint,
                          {FreeRange(surface.U(), hint.u), FreeRange(surface.V(), hint.v)});
}

SurfacePoint ClosestPointFrom(const Surface& surface, Vec3 position, Uv hint, const UvBox& limits) {
  if (!IsFinite(position)) return {};
  if (surface.Kind() == SurfaceKind::kMesh) return ClosestPoint(surface, position);
  if (surface.IsAnalytic()) {
    Uv uv = surface.Nearest(*surface.ClosestByFormula(position), hint);
    const auto* round = AsRound(surface);
    // On the axis or at a pole all meridians are equally near, so the formula's u means nothing
    // and the hint's is kept.
    if (round && (IsOnAxis(round->frame, position) || surface.V().IsCollapsedAt(uv.v)))
      uv.u = hint.u;
    // An answer outside the limits is not clamped but dropped in favour of a descent within them.
    if (limits.Contains(uv)) return PointAt(surface, uv, position);
  }
  SurfacePoint found =
      LeavePole(surface, position, Downhill(surface, position, hint, limits), limits);
  for (ParamDir dir : kParamDirs) {
    if (!surface.Param(dir).IsCollapsedAt(found.uv[dir])) continue;
    // The whole side is one point, so this parameter can change while the point and its distance
    // stay valid.
    found.uv[Other(dir)] = limits.Clamp(hint)[Other(dir)];
  }
  return found;
}

CurvePoint ClosestPointPreferring(const Curve& curve, Vec3 position, double hint) {
  const CurvePoint local = ClosestPointFrom(curve, position, hint);
  // No other point can be nearer by more than kAsNear, so the global search is spared.
  if (local.distance <= kAsNear) return local;
  CurvePoint global = ClosestPoint(curve, position);
  global.t = curve.Param().Nearest(global.t, hint);
  return local.distance <= global.distance + kAsNear ? local : global;
}

SurfacePoint ClosestPointPreferring(const Surface& surface, Vec3 position, Uv hint) {
  const SurfacePoint local = ClosestPointFrom(surface, position, hint);
  if (local.distance <= kAsNear) return local;
  SurfacePoint global = ClosestPoint(surface, position);
  global.uv = surface.Nearest(global.uv, hint);
  return local.distance <= global.distance + kAsNear ? local : global;
}

// The minimum of a piece counts if looking a little beyond the piece finds nothing nearer.
std::vector<CurvePoint> LocalClosestPoints(const Curve& curve, Vec3 position) {
  // The global minimum goes in first, so that it is a candidate whatever the tests below reject.
  std::vector<CurvePoint> minima{ClosestPoint(curve, position)};
  for (const CurvePiece& piece : curve.Pieces().pieces) {
    const CurvePoint best = ClosestOnPiece(curve, position, piece, piece.interval);
    // For a piece of length 2 the look goes 0.002 each way, but not past the end of an open curve.
    const Interval around = Common(Interval{best.t, best.t}.Grown(1e-3 * piece.interval.Length()),
                                   FreeRange(curve.Param(), best.t));
    const double nearby = std::min(PointAt(curve, around.low, position).distance,
                                   PointAt(curve, around.high, position).distance);
    // The two evaluations can rule out a minimum that is merely the cut between pieces before a
    // descent is spent on it.
    if (nearby >= best.distance &&
        Downhill(curve, position, best.t, around).distance >= best.distance - kNegligibleGain) {
      minima.push_back(best);
    }
  }
  return DistinctByDistance(std::move(minima));
}

std::vector<SurfacePoint> LocalClosestPoints(const Surface& surface, Vec3 position) {
  std::vector<SurfacePoint> minima{ClosestPoint(surface, position)};
  if (surface.IsAnalytic() || surface.Kind() == SurfaceKind::kMesh) return minima;
  for (const SurfacePatch& patch : surface.Patches().patches) {
    const SurfacePoint best = Downhill(surface, position, patch.uvBox.Middle(), patch.uvBox);
    UvBox around;
    for (ParamDir dir : kParamDirs) {
      around[dir] =
          Common(Interval{best.uv[dir], best.uv[dir]}.Grown(1e-3 * patch.uvBox[dir].Length()),
                 FreeRange(surface.Param(dir), best.uv[dir]));
    }
    const auto isNoNearer = [&](const SurfacePoint& other) {
      return other.distance >= best.distance - kNegligibleGain;
    };
    // A descent from best itself may not move off a saddle, hence the starts to either side of it.
    // The last test lets the descent leave the small box.
    if (isNoNearer(Downhill(surface, position, around.At(0.25, 0.25), around)) &&
        isNoNearer(Downhill(surface, position, around.At(0.75, 0.75), around)) &&
        isNoNearer(ClosestPointFrom(surface, position, best.uv))) {
      minima.push_back(best);
    }
  }
  return DistinctByDistance(std::move(minima));
}

}  // namespace standin
