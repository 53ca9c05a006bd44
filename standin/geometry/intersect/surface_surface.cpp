#include "geometry/intersect/surface_surface.h"

#include <algorithm>

#include "geometry/closest_approach.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/intersect/analytic_pairs.h"
#include "geometry/intersect/contact_search.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/intersect/tracing.h"
#include "geometry/pieces.h"

namespace standin {
namespace {

// Branches of unbounded surfaces are followed this far, which is beyond any model.
constexpr Box kModelSpace = Box::Around({}, 1000);
// A seed at a smaller angle than this may be a point at which the surfaces merely touch.
constexpr double kLeastSeedSine = 1e-4;
constexpr double kOnBranch = 10 * kLengthResolution;
constexpr int kMaxFailures = 8;
constexpr std::size_t kMaxTouches = 8;
// A curve of contact is followed in steps of this share of the surfaces' bounds at most.
constexpr double kContactStepShare = 0.01;
constexpr int kMaxContactSteps = 4000;

double DistanceTo(const Branch& branch, Vec3 point) {
  return (branch.interval == branch.curve->Range()
              ? ClosestPoint(*branch.curve, point)
              : ClosestPoint(*branch.curve, point, branch.interval))
      .distance;
}

bool PassesThrough(const Branch& branch, const Box& box) {
  const GapFunction gap = [&](double t) {
    Vec3 point = branch.curve->Point(t);
    for (int i = 0; i < 3; ++i) point[i] -= std::clamp(point[i], box.low[i], box.high[i]);
    return point;
  };
  std::vector<Contact> contacts;
  for (const CurvePiece& piece : CutIntoPieces(*branch.curve, branch.interval).pieces) {
    if (!piece.box.Overlaps(box, kLengthResolution)) continue;
    FindContacts(gap, piece.interval, 2 * piece.box.Diagonal(), kLengthResolution, contacts);
    if (!contacts.empty()) return true;
  }
  return false;
}

bool ReachesInto(const Branch& branch, const SurfacePair& pair, int side) {
  return pair.Limits(side) == pair[side].Range() ||
         ClosestApproach(*branch.curve, branch.interval, pair[side], pair.Limits(side))
                 .Distance() <= kOnBranch;
}

// A box that holds the whole intersection, with room to spare.
Box BoundsOf(const SurfacePair& pair) {
  Box bounds = kModelSpace;
  for (const int side : {0, 1}) {
    if (!pair[side].U().IsBounded() || !pair[side].V().IsBounded()) continue;
    const Box own = pair[side].Patches().tree.Bounds();
    bounds = Common(bounds, own.Grown(0.01 * own.Diagonal()));
  }
  return bounds;
}

// Adds the branches that no formula gives.
class BranchCollector {
 public:
  BranchCollector(const SurfacePtr& first, const SurfacePtr& second, const SurfacePair& pair,
                  SurfaceIntersection& result)
      : surfaces_{first, second}, pair_(pair), bounds_(BoundsOf(pair)), result_(result) {
    result_.complete = true;
  }

  // Whether the seed leads to a branch at once.
  bool TrySeed(Vec3 point) {
    const PairPoint start = pair_.At(point);
    const PairPoint seed = pair_.Settled(start, {}, 100 * start.Gap() + kOnBranch);
    if (seed.Gap() <= kOnBothSurfaces) Add(seed);
    return IsOnBranch(seed.point, kOnBranch);
  }

  void Search(const Box& wanted) {
    const Box region = Common(bounds_, wanted.Grown(kLengthResolution));
    if (region.IsEmpty()) return;
    for (const int side : {0, 1}) {
      for (const ParamDir dir : kParamDirs) SearchSides(side, dir);
    }
    if (!ForEachSeed(pair_, region, [&](const PairPoint& seed) { Add(seed); })) {
      result_.complete = false;
    }
    FollowContacts();
    CheckUnfollowed();
    KeepIsolatedTouches();
  }

 private:
  bool IsOnBranch(Vec3 point, double tolerance) const {
    return std::ranges::any_of(result_.branches, [&](const Branch& branch) {
      return DistanceTo(branch, point) <= tolerance;
    });
  }

  // The sides of a surface find the branches that only clip a corner of it, and are themselves the
  // branch where it ends on the other surface, as a fillet does.
  void SearchSides(int side, ParamDir fixed) {
    const Surface& surface = pair_[side];
    if (surface.IsAnalytic() || !surface.Param(fixed).IsBounded()) return;
    const UvBox& limits = pair_.Limits(side);
    for (const double value : {limits[fixed].low, limits[fixed].high}) {
      const CurvePtr curve = surface.IsoCurve(fixed, value);
      if (!curve) continue;
      for (const SurfaceMeeting& meeting :
           IntersectCurveWithSurface(*curve, limits[Other(fixed)], pair_[1 - side])) {
        const PairPoint seed = pair_.Settled(pair_.At(meeting.point), {}, kOnBranch);
        if (meeting.kind == MeetingKind::kOverlap && Length(seed.Heading()) < kLeastSeedSine) {
          AddTouchingSide(*curve, meeting);
        } else if (seed.Gap() <= kOnBothSurfaces) {
          Add(seed);
        }
      }
    }
  }

  void AddTouchingSide(const Curve& side, const SurfaceMeeting& overlap) {
    if (IsOnBranch(overlap.point, kOnBranch)) return;
    if (auto branch = IntersectAlong(surfaces_[0], surfaces_[1], side, overlap.zone)) {
      result_.branches.push_back(*branch);
    } else {
      result_.complete = false;
    }
  }

  void Add(const PairPoint& seed) {
    // Beside a place where the surfaces touch they are close enough to pass for meeting, and at
    // an angle, but they do not cross there.
    const double sine = Length(seed.Heading());
    const double height = std::abs(seed.Height(0)) + std::abs(seed.Height(1));
    if (sine < kLeastSeedSine || height > kLengthResolution * sine) {
      return touches_.push_back(seed.point);
    }
    const double spread = kOnBranch + seed.Gap() / sine;
    if (!bounds_.Contains(seed.point) || IsOnBranch(seed.point, spread)) return;
    if (failures_ == kMaxFailures) return unfollowed_.push_back(seed.point);
    const std::vector<TracedBranch> pieces = ApartAtTouches(TraceBranch(pair_, seed, bounds_));
    bool hasLength = false;
    for (const TracedBranch& piece : pieces) {
      if (std::ranges::none_of(piece.points, [&](const PairPoint& point) {
            return Distance(point.point, seed.point) > spread;
          })) {
        continue;
      }
      hasLength = true;
      if (auto branch = pair_.BranchThrough(piece.points, piece.closed, Settling::kCrossing)) {
        result_.branches.push_back(*branch);
      } else {
        ++failures_;
        unfollowed_.push_back(seed.point);
      }
    }
    if (!hasLength) touches_.push_back(seed.point);
  }

  // Where surfaces that cross at a shallow angle close in on a place where they touch, as the two
  // sides of a thin lens do at its tips, the crossing is lost in the touch: there they lie within
  // the resolution of each other, and the curve of contact is followed instead. So a trace is cut
  // into the stretches along which the surfaces cross at a clear angle.
  static std::vector<TracedBranch> ApartAtTouches(TracedBranch trace) {
    std::vector<PairPoint>& points = trace.points;
    const auto touches = [](const PairPoint& point) {
      return Length(point.Heading()) < kLeastSeedSine;
    };
    const auto touch = std::ranges::find_if(points, touches);
    if (touch == points.end()) return {std::move(trace)};
    if (trace.closed) {
      // Opened at a touch, so that no stretch runs across the join.
      const std::size_t at = touch - points.begin();
      points.pop_back();
      std::ranges::rotate(points, points.begin() + static_cast<std::ptrdiff_t>(at % points.size()));
      points.push_back(points.front());
    }
    std::vector<TracedBranch> pieces;
    for (auto at = points.begin(); at != points.end();) {
      at = std::find_if_not(at, points.end(), touches);
      const auto end = std::find_if(at, points.end(), touches);
      if (end - at > 1) pieces.push_back({{at, end}});
      at = end;
    }
    return pieces;
  }

  // Seeds that could not be followed are lost, unless another seed's branch runs through them,
  // or they lie beside a curve of contact: where surfaces touch within the resolution they may
  // also cross at a shallow angle on either side.
  void CheckUnfollowed() {
    for (const Vec3 point : unfollowed_) {
      if (IsOnBranch(point, kOnBranch)) continue;
      const bool besideContact = std::ranges::any_of(result_.branches, [&](const Branch& branch) {
        return branch.tangent && DistanceTo(branch, point) <= TouchRadius();
      });
      if (!besideContact) result_.complete = false;
    }
  }

  // Surfaces of this size stay within the resolution of each other that far from a touch.
  double TouchRadius() const {
    return std::sqrt(kLengthResolution * std::min(bounds_.Diagonal(), 100.0));
  }

  // Touches that reach beyond a single point lie on a curve along which the surfaces touch, a
  // valley of the gap between them at about zero. Each is followed from one of its touches.
  void FollowContacts() {
    for (const Vec3 touch : touches_) {
      if (contactFailures_ == kMaxFailures || IsOnBranch(touch, TouchRadius())) continue;
      if (std::optional<Branch> branch = FollowContact(touch)) {
        result_.branches.push_back(*branch);
      }
    }
  }

  std::optional<Branch> FollowContact(Vec3 touch) {
    const PairPoint start = pair_.Settled(pair_.At(touch), {}, 0, Settling::kMidway);
    if (!(start.Gap() <= kOnBothSurfaces)) return std::nullopt;
    const double longest = kContactStepShare * std::min(bounds_.Diagonal(), 100.0);
    // Steps shrink to this next to the side of a surface, where the contact ends.
    const double least = 0.1 * kOnBothSurfaces;
    if (!(longest > TouchRadius())) return std::nullopt;

    // Off the curve the normals turn apart, so a step settled sideways to where they agree lands
    // on it; the way it runs is the way the first such step went.
    const Vec3 normal = start.feet[0].normal;
    const Vec3 first =
        Unit(Across(std::abs(normal.x) < 0.6 ? Vec3{1, 0, 0} : Vec3{0, 1, 0}, normal));
    std::optional<Vec3> heading;
    double straightest = 0;
    for (const Vec3 along : {first, Cross(normal, first)}) {
      const PairPoint next = pair_.Settled(pair_.MovedTo(start, start.point + longest * along),
                                           along, longest, Settling::kRidge);
      if (!(next.Gap() <= kOnBothSurfaces)) continue;
      const Vec3 way = Unit(next.point - start.point);
      if (std::abs(Dot(way, along)) > straightest) {
        straightest = std::abs(Dot(way, along));
        heading = way;
      }
    }
    if (!heading) return std::nullopt;

    bool closed = false;
    const auto march = [&](Vec3 way) {
      std::vector<PairPoint> points{start};
      double step = longest;
      for (int i = 0; i < kMaxContactSteps && step >= least; ++i) {
        const PairPoint& last = points.back();
        const PairPoint next = pair_.Settled(pair_.MovedTo(last, last.point + step * way), way,
                                             step, Settling::kRidge);
        const Vec3 advance = next.point - last.point;
        if (!(next.Gap() <= kOnBothSurfaces) || !bounds_.Contains(next.point) ||
            Dot(advance, way) < 0.5 * step) {
          step *= 0.5;
          continue;
        }
        if (points.size() > 2 && Distance(next.point, start.point) <= step) {
          closed = true;
          points.push_back(start);
          break;
        }
        way = Unit(advance);
        points.push_back(next);
        step = std::min(2 * step, longest);
      }
      return points;
    };
    std::vector<PairPoint> points = march(*heading);
    if (!closed) {
      std::vector<PairPoint> back = march(-*heading);
      std::ranges::reverse(back);
      back.pop_back();
      points.insert(points.begin(), back.begin(), back.end());
    }
    const bool hasLength = std::ranges::any_of(points, [&](const PairPoint& point) {
      return Distance(point.point, start.point) > 2 * TouchRadius();
    });
    if (!hasLength) return std::nullopt;
    std::optional<Branch> branch = pair_.BranchThrough(points, closed, Settling::kRidge);
    if (!branch) {
      ++contactFailures_;
      result_.complete = false;
    }
    return branch;
  }

  // Many separate touches are an area of contact, which cannot be traced.
  void KeepIsolatedTouches() {
    const double radius = TouchRadius();
    for (const Vec3 touch : touches_) {
      const auto isNear = [&](Vec3 known) { return Distance(known, touch) <= radius; };
      if (std::ranges::any_of(result_.touches, isNear) || IsOnBranch(touch, radius)) continue;
      result_.touches.push_back(touch);
      if (result_.touches.size() > kMaxTouches) {
        result_.touches.clear();
        result_.complete = false;
        return;
      }
    }
  }

  std::array<SurfacePtr, 2> surfaces_;
  const SurfacePair& pair_;
  Box bounds_;
  SurfaceIntersection& result_;
  std::vector<Vec3> touches_;
  std::vector<Vec3> unfollowed_;
  int failures_ = 0, contactFailures_ = 0;
};

void KeepNearest(std::vector<Branch>& branches, Vec3 seed) {
  double least = kInfinity;
  for (const Branch& branch : branches) least = std::min(least, DistanceTo(branch, seed));
  std::erase_if(branches,
                [&](const Branch& branch) { return DistanceTo(branch, seed) > least + kOnBranch; });
}

}  // namespace

SurfaceIntersection IntersectSurfaces(const SurfacePtr& first, const SurfacePtr& second,
                                      const IntersectionLimits& limits) {
  const SurfacePair pair(first, second, limits);
  if (pair.Limits(0).IsEmpty() || pair.Limits(1).IsEmpty()) return {};
  SurfaceIntersection result = IntersectByFormula(*first, *second);
  std::erase_if(result.branches, [&](const Branch& branch) {
    return !ReachesInto(branch, pair, 0) || !ReachesInto(branch, pair, 1);
  });
  if (!result.complete) {
    if (AreCoincident(*first, *second)) return {};
    BranchCollector collector(first, second, pair, result);
    if (!limits.seed || !collector.TrySeed(*limits.seed)) {
      collector.Search(limits.box.value_or(kModelSpace));
    }
  }
  if (const std::optional<Box>& box = limits.box) {
    std::erase_if(result.branches,
                  [&](const Branch& branch) { return !PassesThrough(branch, *box); });
    std::erase_if(result.touches,
                  [&](Vec3 touch) { return !box->Contains(touch, kLengthResolution); });
  }
  if (limits.seed) KeepNearest(result.branches, *limits.seed);
  return result;
}

}  // namespace standin
