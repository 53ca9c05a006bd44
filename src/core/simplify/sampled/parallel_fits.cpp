// The fits of the surface simplifier that try many starts, spread over parallel tasks.

#include "core/simplify/sampled/parallel_fits.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include <vormel/errors.h>

#include "core/fit/shapes/cone_fit.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/flat_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_fit.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/vector/angles.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Used in two ways: in FittSphereAxis a later start must win by more than this, so rounding noise
// cannot change the choice, and in SuFit it is slack added to the bound.
constexpr double kBetterAxisMargin = 1e-8;

// The coordinate axes and the four body diagonals of a cube, one of each opposite pair, since a
// cylinder's axis line is the same for both signs.
constexpr std::array<MX_VECTOR_t, 7> kSphereAxisStarts{{{1, 0, 0},
                                                        {0, 1, 0},
                                                        {0, 0, 1},
                                                        {-kInvSqrt3, kInvSqrt3, kInvSqrt3},
                                                        {kInvSqrt3, -kInvSqrt3, kInvSqrt3},
                                                        {kInvSqrt3, kInvSqrt3, -kInvSqrt3},
                                                        {kInvSqrt3, kInvSqrt3, kInvSqrt3}}};

// Weights of the box axes in the start directions of SuFit.
constexpr std::array<std::array<double, 3>, 13> kBoxAxisWeights{{{1, 0, 0},
                                                                 {0, 1, 0},
                                                                 {0, 0, 1},
                                                                 {1, 1, 0},
                                                                 {1, 0, 1},
                                                                 {0, 1, 1},
                                                                 {1, -1, 0},
                                                                 {1, 0, -1},
                                                                 {0, 1, -1},
                                                                 {-1, 1, 1},
                                                                 {1, -1, 1},
                                                                 {1, 1, -1},
                                                                 {1, 1, 1}}};

// The type is what marks the failure for later steps, such as EarlyRefits::Offer, which turns it
// away. The location, axis and radii keep their old values.
void MarkFailed(Candidate& candidate) {
  candidate.type = MX_CLASS_none;
  candidate.maxDeviation = kFailedDeviation;
  candidate.meanDeviation = kFailedDeviation;
}

bool RefitTorus(PointSpan points, Candidate& candidate) {
  TorusShape torus{candidate.location, candidate.axis, candidate.majorRadius, candidate.radius};
  Deviation deviation;
  // With radii 10 and 9.9 and a largest deviation of 0.06, 0.12 exceeds the gap of 0.1, so a torus
  // with both radii near 9.95 is tried. It is kept if its largest deviation is at most 0.24.
  if (!FitTorus(points, torus, deviation)) return false;
  // Nearly equal radii are better fitted as one.
  if (2.0 * deviation.largest > std::abs(torus.majorRadius - torus.minorRadius)) {
    // The shared-radius fit works on copies, so that when it fails or is too far off, the first
    // torus is still whole for TakeTorus.
    MX_VECTOR_t centre = torus.centre;
    MX_VECTOR_t axis = torus.axis;
    double radius = 0.5 * (torus.majorRadius + torus.minorRadius);
    Deviation shared;
    if (FitTorusFixedRadius(points, centre, axis, radius, shared) &&
        shared.largest <= 4.0 * deviation.largest) {
      candidate.location = centre;
      candidate.axis = axis;
      candidate.radius = candidate.majorRadius = radius;
      TakeDeviation(candidate, shared);
      return true;
    }
  }
  TakeTorus(candidate, torus, deviation);
  return true;
}

// Each case copies the candidate into a shape, fits that, and copies back only on success, so a
// failed fit leaves the candidate as it was. The plane case alone passes no starting values. The
// torus case returns directly because RefitTorus records its own deviation.
bool RefitShape(PointSpan points, Candidate& candidate) {
  Deviation deviation;
  switch (candidate.type) {
    case MX_CLASS_plane: {
      PlaneShape plane{};
      if (!FitPlane(points, plane, deviation)) return false;
      candidate.location = plane.point;
      candidate.axis = plane.normal;
      break;
    }
    case MX_CLASS_cyl: {
      CylinderShape cylinder{candidate.location, candidate.axis, candidate.radius};
      if (!FitCylinder(points, cylinder, deviation)) return false;
      candidate.location = cylinder.point;
      candidate.axis = cylinder.direction;
      candidate.radius = cylinder.radius;
      break;
    }
    case MX_CLASS_cone: {
      ConeShape cone{candidate.location, candidate.axis, candidate.halfAngle, candidate.radius};
      if (!FitCone(points, cone, deviation)) return false;
      candidate.location = cone.point;
      candidate.axis = cone.direction;
      candidate.halfAngle = cone.halfAngle;
      candidate.radius = cone.radius;
      break;
    }
    case MX_CLASS_sphere: {
      SphereShape sphere{candidate.location, candidate.radius};
      if (!FitSphere(points, sphere, deviation)) return false;
      candidate.location = sphere.centre;
      candidate.radius = sphere.radius;
      break;
    }
    case MX_CLASS_torus: return RefitTorus(points, candidate);
  }
  TakeDeviation(candidate, deviation);
  return true;
}

// The sign that makes the largest coordinate of the axis positive, x before y before z.
MX_VECTOR_t WithLeadingCoordinatePositive(const MX_VECTOR_t& axis) {
  int lead = 0;
  for (int k = 1; k < 3; ++k) {
    if (std::abs(Coordinate(axis, k)) > std::abs(Coordinate(axis, lead))) lead = k;
  }
  // (0.6, -0.8, 0) becomes (-0.6, 0.8, 0), so an axis and its opposite give the same result.
  return Coordinate(axis, lead) < 0.0 ? -axis : axis;
}

double MeanDistanceFrom(PointSpan points, const MX_VECTOR_t& centre) {
  double sum = 0.0;
  for (const MX_VECTOR_t& p : points) sum += Distance(p, centre);
  return points.empty() ? 0.0 : sum / static_cast<double>(points.size());
}

// One start of SuFit, with its own result slot.
struct SuFitItem {
  MX_VECTOR_t point;
  MX_VECTOR_t direction;
  double halfAngle = 0.0;
  double radius = 0.0;
  // Stays at the failed value unless the full fit succeeds, and SuFit judges an item by this
  // alone. The other members may already have changed in a start that was given up.
  double deviation = kFailedDeviation;
};

// The fits of one start; the largest distance when it ends below the shared best.
bool SuFitStart(PointSpan points, PointSpan coarse, bool cone, std::atomic<double>& best,
                SuFitItem& item) {
  // Once some start has reached an exact fit, the starts not yet begun are skipped.
  if (best.load() <= kExactDeviation) return false;
  Deviation deviation;
  // The deviation is taken by reference, so the value compared is the one the fit has just
  // written, although both are arguments of the same call.
  const auto beatsBest = [&best](bool fitted, const Deviation& d) {
    return fitted && best.load() > d.largest;
  };
  if (cone) {
    ConeFromMeridianLine(points, item.point, item.direction, item.halfAngle, item.radius);
    ConeShape shape{item.point, item.direction, item.halfAngle, item.radius};
    // The coarse points give a cheap first fit, and a start that does not beat the best on them
    // never reaches the full set. `shape` carries over, so the full fit begins where the coarse
    // one ended.
    if (!coarse.empty() && !beatsBest(FitCone(coarse, shape, deviation), deviation)) return false;
    if (!beatsBest(FitCone(points, shape, deviation), deviation)) return false;
    item = {shape.point, shape.direction, shape.halfAngle, shape.radius, item.deviation};
  } else {
    // Distances to a point on the axis are at least the distances to the axis itself, so this
    // start radius is on the large side.
    item.radius = MeanDistanceFrom(points, item.point);
    CylinderShape shape{item.point, item.direction, item.radius};
    if (!coarse.empty() && !beatsBest(FitCylinder(coarse, shape, deviation), deviation)) {
      return false;
    }
    if (!beatsBest(FitCylinder(points, shape, deviation), deviation)) return false;
    item.point = shape.point;
    item.direction = shape.direction;
    item.radius = shape.radius;
  }
  item.deviation = deviation.largest;
  best.exchange(deviation.largest);
  return true;
}

// Comparing bits makes a NaN equal to itself and tells 0.0 from -0.0, which == would not do.
bool SameBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}
bool SameBits(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return SameBits(a.x, b.x) && SameBits(a.y, b.y) && SameBits(a.z, b.z);
}
// This is the key under which early refits are found again, so a candidate must reach Begun or
// Take with every one of these values just as it was offered.
bool SameRecord(const Candidate& a, const Candidate& b) {
  return a.type == b.type && SameBits(a.maxDeviation, b.maxDeviation) &&
         SameBits(a.meanDeviation, b.meanDeviation) && SameBits(a.location, b.location) &&
         SameBits(a.axis, b.axis) && SameBits(a.radius, b.radius) &&
         SameBits(a.majorRadius, b.majorRadius) && SameBits(a.halfAngle, b.halfAngle);
}

// Compares only the type and the largest deviations, each within the ratio of the other. Location
// and axis play no part.
bool NearlyRepeats(const Candidate& a, const Candidate& b) {
  return a.type == b.type && a.maxDeviation <= kDuplicateRatio * b.maxDeviation &&
         b.maxDeviation <= kDuplicateRatio * a.maxDeviation;
}

}  // namespace

EarlyRefits::EarlyRefits(const SamplePoints& points, double tolerance, RefitWork refit)
    : points_(points), tolerance_(tolerance), refit_(refit) {}

// The tasks read `points_` through a reference, so none may outlive this object. Futures that Take
// has moved out are no longer valid and are passed over.
EarlyRefits::~EarlyRefits() {
  for (Refit& refit : refits_) {
    if (refit.refitted.valid()) refit.refitted.wait();
  }
}

void EarlyRefits::Offer(const Candidate& candidate, int position) {
  // Written as a negated <= so that a NaN deviation is turned away as well.
  if (candidate.type == MX_CLASS_none || !(candidate.maxDeviation <= tolerance_)) return;
  const std::lock_guard lock(mutex_);
  for (const Refit& refit : refits_) {
    if (SameRecord(refit.start, candidate)) return;
    // Of near-duplicates the pass keeps the first in its order.
    const double begunKey = RefinementKey(refit.start), key = RefinementKey(candidate);
    // Order is by key, then by position. With equal keys and a refit begun at position 3, a
    // near-duplicate at position 5 is dropped, but one at position 2 gets its own refit, since it
    // comes first in the pass.
    const bool later = begunKey < key || (begunKey == key && refit.position < position);
    if (later && NearlyRepeats(refit.start, candidate)) return;
  }
  TryOrElse(
      [&] {
        // The task works on its own copy of the candidate and refers to no element of `refits_`,
        // so the vector may grow while it runs. If the thread cannot be started, nothing has been
        // added yet.
        refits_.push_back(
            {candidate, position,
             std::async(std::launch::async, [&points = points_, refit = refit_, candidate] {
               Candidate refitted = candidate;
               refit(points, refitted);
               return refitted;
             })});
      },
      [] {});  // without a thread for it the next pass refits it
}

// Stays true after Take, because the record of the start is kept when its result has gone.
bool EarlyRefits::Begun(const Candidate& candidate) const {
  const std::lock_guard lock(mutex_);
  return std::ranges::any_of(
      refits_, [&](const Refit& refit) { return SameRecord(refit.start, candidate); });
}

// Hands over the result of a refit once; a second call for the same candidate finds the future
// empty and reports kNotBegun.
EarlyRefit EarlyRefits::Take(Candidate& candidate) {
  std::future<Candidate> refitted;
  {
    const std::lock_guard lock(mutex_);
    const auto begun = std::ranges::find_if(
        refits_, [&](const Refit& refit) { return SameRecord(refit.start, candidate); });
    if (begun == refits_.end() || !begun->refitted.valid()) return EarlyRefit::kNotBegun;
    // The future is moved out under the lock and waited for after it is released, so a long refit
    // does not hold up Offer or Begun on other threads.
    refitted = std::move(begun->refitted);
  }
  return TryOrElse(
      [&] {
        // If the refit threw, get() throws again before the assignment, so the candidate keeps its
        // values and kThrew is reported.
        candidate = refitted.get();
        return EarlyRefit::kTaken;
      },
      [] { return EarlyRefit::kThrew; });
}

// The result is true in every case: a failed fit shows in the candidate's type, and types outside
// the range from plane to torus pass through unchanged.
bool RefitCandidate(std::span<const MX_VECTOR_t> points, Candidate& candidate) {
  if (candidate.type < MX_CLASS_plane || candidate.type > MX_CLASS_torus) return true;
  if (!RefitShape(points, candidate)) MarkFailed(candidate);
  return true;
}

bool VHL_SurfSimplifier::FitSurf(std::span<const SamplePoints* const> points,
                                 std::span<analytic_su_t> candidates) {
  // Each task writes only its own candidate, so the tasks need no lock. The pointers in `points`
  // must not be null.
  return RunFittingTasks(static_cast<int>(candidates.size()),
                         [&](int i) { RefitCandidate(*points[i], candidates[i]); });
}

// Finds an axis through a sphere's centre that stays clear of the points, by fitting cylinders of
// the sphere's radius from several directions. On failure the axis is zero and the margin is the
// radius.
bool VHL_SurfSimplifier::FittSphereAxis(std::span<const MX_VECTOR_t> points,
                                        const MX_VECTOR_t& centre, double radius, MX_VECTOR_t& axis,
                                        double& margin) {
  axis = {};
  margin = radius;
  struct Item {
    MX_VECTOR_t axis;
    Deviation deviation;
    bool fitted = false;
  };
  std::array<Item, kSphereAxisStarts.size()> items;
  const bool finished = RunFittingTasks(static_cast<int>(items.size()), [&](int i) {
    CylinderShape cylinder{centre, kSphereAxisStarts[i], radius};
    items[i].fitted =
        FitCylinderConstrained(points, {.direction = true}, cylinder, items[i].deviation);
    items[i].axis = cylinder.direction;
  });
  if (!finished) return false;
  const Item* best = nullptr;
  // The choice is made in list order after all the tasks have ended, so it does not depend on
  // which finished first.
  for (const Item& item : items) {
    const double bestLargest = best ? best->deviation.largest : kFailedDeviation;
    if (item.fitted && item.deviation.largest + kBetterAxisMargin < bestLargest) best = &item;
  }
  if (!best) return false;
  // A point on the sphere lies inside the cylinder by the radius less its distance from the axis.
  // With radius 10 and a largest deviation of 4, the nearest point is 6 from the axis.
  margin = radius - best->deviation.largest;
  axis = WithLeadingCoordinatePositive(best->axis);
  return true;
}

// Estimates a cone about a given axis by turning each point about it into one half-plane, where
// the points of a cone fall on a straight line. If they run from radius 2 at z = 0 to radius 6 at
// z = 4, the result is a point at z = 2, a half angle of 45 degrees and a radius of 4.
void ConeFromMeridianLine(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& point,
                          MX_VECTOR_t& direction, double& halfAngle, double& radius) {
  const MX_VECTOR_t across = PerpendicularUnitVector(direction);
  std::vector<MX_VECTOR_t> meridian;
  meridian.reserve(points.size());
  double low = points.empty() ? 0.0 : Dot(points.front() - point, direction);
  double high = low;
  for (const MX_VECTOR_t& p : points) {
    const double t = Dot(p - point, direction);
    const MX_VECTOR_t foot = point + direction * t;
    // Keeps the height along the axis and the distance from it and drops the angle around it:
    // about the z axis, (3, 4, 5) goes to height 5 and distance 5.
    meridian.push_back(foot + across * Distance(p, foot));
    low = std::min(low, t);
    high = std::max(high, t);
  }
  LineShape generator{};
  FitLine3D(meridian, generator);
  const double lowGap =
      PointLineDistance(point + direction * low, generator.point, generator.direction);
  const double highGap =
      PointLineDistance(point + direction * high, generator.point, generator.direction);
  // The gaps must be measured before this move, because `low` and `high` count from the old point.
  point += direction * (0.5 * (low + high));
  // Turns the direction towards the wider end, so the radius grows along it.
  if (lowGap > highGap) direction = -direction;
  halfAngle = AngleBetweenDirections(direction, generator.direction);
  // The fitted line may run either way, so an angle of 170 degrees is read as 10.
  if (halfAngle > std::numbers::pi / 2) halfAngle = std::numbers::pi - halfAngle;
  MX_VECTOR_t onRadial{}, onGenerator{};
  bool parallel = false;
  // The radius is read where the line across the axis at the new point meets the generator; the
  // midpoint evens out any small gap between the two.
  LineLineClosestPoints(point, across, generator.point, generator.direction, onRadial, onGenerator,
                        parallel);
  radius = Distance(point, Midpoint(onRadial, onGenerator));
}

// Fits a cylinder or cone from 13 directions through the box centre and returns the closest one
// within the bound. On failure the surface type stays none.
bool SuFit(std::span<const MX_VECTOR_t> points, std::span<const MX_VECTOR_t> coarse, double bound,
           const VHL_NonAlignedBox& box, bool cone, VHL_analytic_surface& surface,
           double& deviation) {
  surface.type = MX_CLASS_none;
  deviation = kFailedDeviation;
  std::array<SuFitItem, kBoxAxisWeights.size()> items;
  for (std::size_t i = 0; i < items.size(); ++i) {
    const auto& [w0, w1, w2] = kBoxAxisWeights[i];
    items[i].point = box.centre;
    // The weights give the three box axes, the six diagonals of axis pairs and the four of all
    // three, one of each opposite pair. They are not unit length, hence the normalising.
    items[i].direction = UnitVector(box.axes[0] * w0 + box.axes[1] * w1 + box.axes[2] * w2);
  }
  // Only prunes: the choice below reads the items' own slots.
  std::atomic<double> best{bound};
  if (!RunFittingTasks(static_cast<int>(items.size()),
                       [&](int i) { SuFitStart(points, coarse, cone, best, items[i]); })) {
    return false;
  }
  const SuFitItem* chosen = nullptr;
  for (const SuFitItem& item : items) {
    // The strict comparison between items leaves the earlier start in place on a tie.
    if (item.deviation < bound + kBetterAxisMargin &&
        (!chosen || item.deviation < chosen->deviation)) {
      chosen = &item;
    }
  }
  if (!chosen) return false;
  const MX_VECTOR_t& p = chosen->point;
  const MX_VECTOR_t& d = chosen->direction;
  if (cone) {
    // The cone is placed midway between the heights of the first and last points, so the order of
    // `points` affects the location.
    const double middle = 0.5 * (Dot(points.front() - p, d) + Dot(points.back() - p, d));
    surface.location = p + d * middle;
    // The radius has to follow the move along the axis: with a half angle of 45 degrees, a radius
    // of 4 and a move of 2, it becomes 6.
    surface.radius = std::tan(chosen->halfAngle) * middle + chosen->radius;
    surface.halfAngle = chosen->halfAngle;
    surface.type = MX_CLASS_cone;
  } else {
    surface.location = p;
    surface.radius = chosen->radius;
    surface.type = MX_CLASS_cyl;
  }
  surface.axis = d;
  surface.refDirection = PerpendicularUnitVector(d);
  surface.thirdDirection = Cross(surface.axis, surface.refDirection);
  deviation = chosen->deviation;
  return true;
}

}  // namespace mendrix
