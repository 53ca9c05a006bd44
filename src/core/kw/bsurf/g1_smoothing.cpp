// Rounding off the creases of a B-surface.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include <vormel/errors.h>

#include "core/fit/surface_deviation.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/bsurf/repair_level.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Outcomes of the repairs in one direction.
enum class DirectionOutcome {
  kSkipped = 2,  // a parameter could not be repaired where it lies
  // Needs at least one failed attempt and no skip: a skip before or after the failure turns the
  // outcome into kSkipped.
  kAllFailed = 3,
  kNothingAttempted = 4,
  kSomeRepaired = 5,
  kAllRepaired = 6
};

// A parameter this share of the range from both ends is well inside.
constexpr double kRangeMargin = 0.05;
// The deviation is measured over this share of the spans on either side of the crease.
constexpr double kMeasuredBand = 0.05;
constexpr int kGridAcross = 3;
constexpr int kGridAlong = 7;
// A deviation this much larger would break the tolerance: look closer at the worst point.
constexpr double kDeviationMargin = 1.3;

ParamInterval Interval(const PeriodicUVBox& box, ParamDirection direction) {
  return direction == ParamDirection::kU ? box.u : box.v;
}

ParamInterval OtherInterval(const PeriodicUVBox& box, ParamDirection direction) {
  return direction == ParamDirection::kU ? box.v : box.u;
}

// The parameters (along the direction, across it) as (u, v).
MX_UV_t UvOf(ParamDirection direction, double along, double across) {
  return direction == ParamDirection::kU ? MX_UV_t{along, across} : MX_UV_t{across, along};
}

// How far the smoothed surface lies from the surface over the band about the crease at t, on lines
// across the direction at the band's two sides and on the crease itself, with the parameters of
// the farthest point. Lines spread evenly over the band would put the middle one off the crease
// wherever the spans on either side differ, and a rounding narrower than that offset would pass
// unmeasured.
double BandDeviation(MX_SURF_t surf, MX_BSURF_t smoothed, ParamDirection direction, double t,
                     const MX_INTERVAL_t& band, const ParamInterval& other, MX_UV_t& worst) {
  const bool inU = direction == ParamDirection::kU;
  const auto over = [&](double low, double high) {
    return inU ? MX_UVBOX_t{low, other.low, high, other.high}
               : MX_UVBOX_t{other.low, low, other.high, high};
  };
  const auto deviationOver = [&](const MX_UVBOX_t& box, int across, MX_UV_t& farthest) {
    return SurfGridDeviationFromGeomBox(surf, smoothed, inU ? across : kGridAlong,
                                        inU ? kGridAlong : across, &box, farthest);
  };
  // Splitting needs t strictly inside the band, or one half would have no width.
  if (!(band.low < t && t < band.high))
    return deviationOver(over(band.low, band.high), kGridAcross, worst);
  MX_UV_t worstAfter{};
  // Each half gets two lines: the low side and the crease, then the crease and the high side. The
  // crease is measured twice, so the band still has kGridAcross distinct lines.
  const double before = deviationOver(over(band.low, t), kGridAcross - 1, worst);
  const double after = deviationOver(over(t, band.high), kGridAcross - 1, worstAfter);
  if (after <= before) return before;
  worst = worstAfter;
  return after;
}

}  // namespace

bool EvalSurfPoint(MX_SURF_t surf, double u, double v, MX_VECTOR_t& point) {
  return ToMXApi::Surf::EvalAt(surf, u, v, point) == MX_ERROR_none;
}

// Reads the creases from the working surface but puts the repairs into the cache alone. When the
// kernel lists no crease in either direction, knots of full multiplicity are not examined either.
StepResult KW_BSurf::SmoothG1Discontinuities(double angleTolerance, double tolerance) {
  std::vector<double> kernelU, kernelV;
  if (ToMXApi::Common::FindBSurfG1Discontinuities(WorkingTag(), kernelU, kernelV) !=
          MX_ERROR_none ||
      (kernelU.empty() && kernelV.empty())) {
    return StepResult::kNothingDone;
  }
  LoadCache();
  const PeriodicUVBox box = SurfUVBoxWithPeriodicity(WorkingTag());
  std::vector<double> fullU, fullV;
  CollectFullMultiplicityKnots(kernelU, kernelV, fullU, fullV);

  const auto repair = [&](ParamDirection direction, const std::vector<double>& params) {
    return static_cast<DirectionOutcome>(
        RepairDiscontinuitiesInDirection(direction, box, params, angleTolerance, tolerance));
  };
  // The braces fix the order from left to right, and each call starts from the cache that the one
  // before it left. The box holds for all of them, because the working surface does not change
  // meanwhile.
  const DirectionOutcome outcomes[] = {
      repair(ParamDirection::kU, fullU), repair(ParamDirection::kV, fullV),
      repair(ParamDirection::kU, kernelU), repair(ParamDirection::kV, kernelV)};
  const auto repairedAny = [](DirectionOutcome outcome) {
    return outcome == DirectionOutcome::kSomeRepaired || outcome == DirectionOutcome::kAllRepaired;
  };
  if (std::ranges::any_of(outcomes, repairedAny)) return StepResult::kChanged;
  const auto leftKernelCrease = [](DirectionOutcome outcome) {
    return outcome == DirectionOutcome::kSkipped || outcome == DirectionOutcome::kAllFailed;
  };
  // Only the passes over the kernel's own lists count here. A knot of full multiplicity that the
  // kernel did not list may stay unrepaired without being reported.
  if (leftKernelCrease(outcomes[2]) || leftKernelCrease(outcomes[3]))
    return StepResult::kDoneInPlace;
  return StepResult::kNothingDone;
}

// Adds the knots where the net allows a crease although the kernel reported none. The cache must
// be loaded before the call, as it is read without a check.
void KW_BSurf::CollectFullMultiplicityKnots(const std::vector<double>& kernelU,
                                            const std::vector<double>& kernelV,
                                            std::vector<double>& uKnots,
                                            std::vector<double>& vKnots) {
  const auto collect = [](const KnotVector& knots, bool periodic, const std::vector<double>& listed,
                          std::vector<double>& full) {
    const int start = knots.StartKnotIndex();
    const int end = knots.EndKnotIndex();
    for (int k = 0; k < static_cast<int>(knots.knots.size()); ++k) {
      const KnotRecord& knot = knots.knots[k];
      // A knot repeated as often as the degree guarantees no more than that the surface is
      // connected there. With degree 3, a multiplicity of 3 is taken and one of 2 is passed over.
      if (knot.multiplicity < static_cast<int>(knots.degree)) continue;
      // The kernel's parameters get a pass of their own, so one with exactly the same value is
      // left out here.
      if (std::ranges::find(listed, knot.value) != listed.end()) continue;
      const bool inside = start < k && k < end;
      // The end knots bound the surface and have nothing beyond them to be smooth with, except in
      // a periodic direction, where the surface continues across them.
      const bool atPeriodicEnd = periodic && (k == start || k == end);
      if (inside || atPeriodicEnd) full.push_back(knot.value);
    }
  };
  collect(cache_->uKnots, cache_->uPeriodic, kernelU, uKnots);
  collect(cache_->vKnots, cache_->vPeriodic, kernelV, vKnots);
}

// Tries the parameters one after another, each on the result of the earlier successes. The outcome
// is returned as an int because its enum is local to this source file, so the header cannot name
// it; the caller casts it back.
int KW_BSurf::RepairDiscontinuitiesInDirection(ParamDirection direction, const PeriodicUVBox& box,
                                               const std::vector<double>& params,
                                               double angleTolerance, double tolerance) {
  LoadCache();
  const ParamInterval range = Interval(box, direction);
  const ParamInterval other = OtherInterval(box, direction);
  const bool closed = cache_->IsClosed(direction);
  // Two tallies are kept: skip records what was left alone or failed, repair what succeeded. The
  // first matters only while the second is still kNothingAttempted.
  auto skip = DirectionOutcome::kNothingAttempted;
  auto repair = DirectionOutcome::kNothingAttempted;
  for (const double t : params) {
    const bool atSeam =
        std::abs(t - range.low) < kParamResolution || std::abs(t - range.high) < kParamResolution;
    // The test looks at the working surface, not at the cache, so earlier repairs in this loop do
    // not influence it.
    if ((closed && atSeam) || !IsDiscontinuityRepairable(WorkingTag(), direction, t, box)) {
      skip = DirectionOutcome::kSkipped;
      continue;
    }
    std::unique_ptr<BSurfCache> smoothed =
        TryRepairDiscontinuityAt(direction, t, other, angleTolerance, tolerance);
    if (!smoothed) {
      if (repair != DirectionOutcome::kNothingAttempted) repair = DirectionOutcome::kSomeRepaired;
      if (skip == DirectionOutcome::kNothingAttempted) skip = DirectionOutcome::kAllFailed;
      continue;
    }
    repair =
        repair == DirectionOutcome::kNothingAttempted || repair == DirectionOutcome::kAllRepaired
            ? DirectionOutcome::kAllRepaired
            : DirectionOutcome::kSomeRepaired;
    // The next parameter builds on this repair. After a failure the cache is as it was, since the
    // attempt worked on a copy.
    cache_ = std::move(smoothed);
  }
  // A single success outweighs all skips and failures.
  return static_cast<int>(repair == DirectionOutcome::kNothingAttempted ? skip : repair);
}

// Answers true for a crease well inside the range without evaluating anything; nearer to an end,
// the positions of its two end points decide.
bool KW_BSurf::IsDiscontinuityRepairable(MX_BSURF_t bsurf, ParamDirection direction, double t,
                                         const PeriodicUVBox& box) {
  const ParamInterval range = Interval(box, direction);
  const ParamInterval other = OtherInterval(box, direction);
  // For a range of 0 to 10 the margin is 0.5: a crease at 0.6 passes at once, while one at 0.5 or
  // 9.8 goes on to the corner test.
  const double margin = (range.high - range.low) * kRangeMargin;
  if (margin < t - range.low && margin < range.high - t) return true;

  // Near an end, a crease whose isoparameter ends at a corner, as on a collapsed side, stays.
  MX_VECTOR_t ends[2]{};
  MX_VECTOR_t corners[4]{};
  const MX_UV_t endParams[] = {UvOf(direction, t, other.low), UvOf(direction, t, other.high)};
  const MX_UV_t cornerParams[] = {
      UvOf(direction, range.low, other.low), UvOf(direction, range.high, other.low),
      UvOf(direction, range.low, other.high), UvOf(direction, range.high, other.high)};
  for (int k = 0; k < 2; ++k) {
    // A point that cannot be evaluated gives no ground for refusing, so the repair is attempted
    // and the deviation check decides.
    if (!EvalSurfPoint(bsurf, endParams[k].u, endParams[k].v, ends[k])) return true;
  }
  for (int k = 0; k < 4; ++k) {
    if (!EvalSurfPoint(bsurf, cornerParams[k].u, cornerParams[k].v, corners[k])) return true;
  }
  const auto meets = [](const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
    return DistanceSquared(a, b) < kLinearResolutionSquared;
  };
  // Each end is compared only with the two corners on its own side: the first end with those at
  // other.low, the second with those at other.high. If the side at other.low has shrunk to a
  // point, the first end meets both of its corners and the crease is refused.
  return !(meets(ends[0], corners[0]) || meets(ends[0], corners[1]) || meets(ends[1], corners[2]) ||
           meets(ends[1], corners[3]));
}

// Searches for a repair level whose result stays within the tolerance of the working surface.
// Returns the edited copy of the cache, or null; the wrapper's own cache is left alone either way.
std::unique_ptr<BSurfCache> KW_BSurf::TryRepairDiscontinuityAt(ParamDirection direction, double t,
                                                               const ParamInterval& other,
                                                               double angleTolerance,
                                                               double tolerance) {
  // The deviation is measured in a narrow band about the crease, across the whole other range.
  MX_INTERVAL_t band{0.0, 0.0};
  const std::vector<KnotRecord>& knots = cache_->Knots(direction).knots;
  int k = 0;
  // With knots at 0, 4 and 10 and a crease at 4, the band runs from 3.8 to 4.3: 5% of the span of
  // 4 below and of the span of 6 above.
  if (cache_->Knots(direction).FindKnot(t, k) && k > 0 && k + 1 < static_cast<int>(knots.size())) {
    band = {t - kMeasuredBand * (t - knots[k - 1].value),
            t + kMeasuredBand * (knots[k + 1].value - t)};
  }
  const bool inU = direction == ParamDirection::kU;
  const MX_INTERVAL_t uRange = inU ? band : MX_INTERVAL_t{other.low, other.high};
  const MX_INTERVAL_t vRange = inU ? MX_INTERVAL_t{other.low, other.high} : band;
  const int uCount = inU ? kGridAcross : kGridAlong;
  const int vCount = inU ? kGridAlong : kGridAcross;
  // Half the distance between neighbouring grid lines: a quarter of the width for 3 lines, a
  // twelfth for 7.
  const auto halfStep = [](const MX_INTERVAL_t& range, int count) {
    const double width = range.high - range.low;
    return count == 1 ? width * 0.5 * 0.5 : width * 0.5 / (count - 1);
  };

  std::unique_ptr<BSurfCache> candidate;
  RepairLevelSearch search;
  while (true) {
    // Every level starts from a fresh copy, so the smoothing of one level never adds to that of
    // another.
    candidate = std::make_unique<BSurfCache>(*cache_);
    // A level that cannot be smoothed ends the search with no result, whatever earlier levels
    // gave.
    if (candidate->SmoothKinkAtKnot(direction, t, angleTolerance, search.level) !=
        KinkSmoothing::kSmoothed) {
      search.accepted = false;
      break;
    }
    // This surface serves only for measuring and is deleted before the next level; what the caller
    // receives is the cache it was made from.
    const MX_BSURF_t smoothed = CreateEntity(candidate.get());
    MX_UV_t worst{};
    double deviation = BandDeviation(WorkingTag(), smoothed, direction, t, band, other, worst);
    search.accepted = deviation - tolerance <= kLinearResolution;
    // With a tolerance of 0.01, a deviation of 0.007 gives 0.0091 and is accepted at once. One of
    // 0.008 gives 0.0104, so the surroundings of the worst point are measured before the level is
    // accepted.
    if (search.accepted && kDeviationMargin * deviation - tolerance > kLinearResolution) {
      const double hu = halfStep(uRange, uCount);
      const double hv = halfStep(vRange, vCount);
      MX_UVBOX_t close{worst.u - hu, worst.v - hv, worst.u + hu, worst.v + hv};
      if (inU) {
        // The worst point may lie on the edge of the other range. With a range of 0 to 12 and the
        // point at 12, the half step of 1 would reach 13, so the box is cut back to 11 to 12.
        close.vmin = std::max(close.vmin, other.low);
        close.vmax = std::min(close.vmax, other.high);
      } else {
        close.umin = std::max(close.umin, other.low);
        close.umax = std::min(close.umax, other.high);
      }
      deviation = SurfGridDeviationFromGeom(WorkingTag(), smoothed, 2, 2, &close);
      search.accepted = deviation - tolerance <= kLinearResolution;
    }
    if (smoothed != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(smoothed);
    if (!NextRepairLevel(search)) break;
  }
  // The flag belongs to the candidate built last, which is the one returned.
  if (!search.accepted) return nullptr;
  return candidate;
}

}  // namespace mendrix
