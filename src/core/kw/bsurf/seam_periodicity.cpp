// Seams of closed B-surfaces made periodic.
#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/fit/surface_deviation.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"

namespace mendrix {
namespace {

constexpr int kSeamSamples = 50;
// The seam is compared over this share of the spans on either side of it, divided by the factor:
// the conversion changes the surface within a band that narrows as the factor grows, and a grid
// over the band of the first factor would find no point in the band of the later ones.
constexpr double kSeamBand = 0.075;
constexpr int kGridAlongSeam = 3;
// Factors 1, 11, ... 91 bring the change of the conversion ever closer to the seam.
constexpr int kFirstFactor = 1;
constexpr int kFactorStep = 10;
constexpr int kLastFactor = 99;
constexpr double kUnmeasured = 1000.0;

// Before 37.0.0 the seam was compared at 7 points across it, since then at 13.
int GridAcrossSeam() { return BehaviourAtLeast(Release(37, 0, 0)) ? 13 : 7; }

bool ClosedNotPeriodic(const BSurfCache& cache, ParamDirection direction) {
  return cache.IsClosed(direction) && !cache.IsPeriodic(direction);
}

// How far the boundary isoparameters at the two ends of the direction are apart.
double SeamGap(MX_BSURF_t bsurf, ParamDirection direction, const KnotVector& knots) {
  const bool inU = direction == ParamDirection::kU;
  ScopedSingleGeomTag first;
  ScopedSingleGeomTag last;
  ToMXApi::Common::MakeBSurfIsoparam(bsurf, inU, knots.knots.front().value, first.Out());
  ToMXApi::Common::MakeBSurfIsoparam(bsurf, inU, knots.knots.back().value, last.Out());
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(first.Get(), interval);
  return MaxDeviationFromGeom(first.Get(), interval, last.Get(), kSeamSamples, false, 0);
}

// The surface's box, narrowed in the direction to the band about the seam that the conversion with
// the factor changes.
MX_UVBOX_t SeamBox(MX_UVBOX_t box, ParamDirection direction, const KnotVector& knots, int factor) {
  const std::vector<KnotRecord>& distinct = knots.knots;
  const double start = distinct.front().value;
  const double firstSpan = distinct[1].value - start;
  const double lastSpan = distinct.back().value - distinct[distinct.size() - 2].value;
  const double band = kSeamBand / factor;
  const double low = start - band * lastSpan;
  const double high = start + band * firstSpan;
  if (direction == ParamDirection::kU) {
    box.umin = low;
    box.umax = high;
  } else {
    box.vmin = low;
    box.vmax = high;
  }
  return box;
}

}  // namespace

StepResult KW_BSurf::RepairWithIsoparams(double tolerance) {
  const int gridCount = GridAcrossSeam();
  LoadCache();
  const BSurfCache& cache = *cache_;
  const auto unclampedSeam = [&](ParamDirection direction) {
    return ClosedNotPeriodic(cache, direction) && !cache.Knots(direction).IsClamped();
  };
  if (unclampedSeam(ParamDirection::kU) || unclampedSeam(ParamDirection::kV)) {
    return MarkClosedAsPeriodic();
  }
  if (ClosedNotPeriodic(cache, ParamDirection::kU)) {
    return RepairSeam(ParamDirection::kU, tolerance, gridCount);
  }
  if (ClosedNotPeriodic(cache, ParamDirection::kV)) {
    return RepairSeam(ParamDirection::kV, tolerance, gridCount);
  }
  return StepResult::kNothingDone;
}

StepResult KW_BSurf::RepairSeam(ParamDirection direction, double tolerance, int gridCount) {
  const KnotVector knots = cache_->Knots(direction);
  if (knots.knots.size() < 2) return StepResult::kNothingDone;
  if (SeamGap(WorkingTag(), direction, knots) > tolerance) return StepResult::kNothingDone;

  const int baseline = CountGeomFaults(WorkingTag());
  MX_UVBOX_t surfaceBox{};
  ToMXApi::Surf::AskUVBox(WorkingTag(), surfaceBox);
  const bool inU = direction == ParamDirection::kU;
  ScopedSingleGeomTag candidate;
  double deviation = kUnmeasured;
  for (int factor = kFirstFactor;;) {
    // Every try starts from the working surface's data.
    if (factor != kFirstFactor) ReloadCache();
    cache_->MakePeriodic(direction, factor);
    candidate.Reset(CreateEntity(nullptr));
    if (!candidate) break;
    const int faults = CountGeomFaults(candidate.Get());
    const MX_UVBOX_t box = SeamBox(surfaceBox, direction, knots, factor);
    deviation = faults > baseline || faults < 0
                    ? kUnmeasured
                    : SurfGridDeviationFromGeom(candidate.Get(), WorkingTag(),
                                                inU ? gridCount : kGridAlongSeam,
                                                inU ? kGridAlongSeam : gridCount, &box);
    factor += kFactorStep;
    if (factor > kLastFactor || deviation <= tolerance) break;
  }
  // A deviation of exactly the tolerance ends the tries but is not accepted.
  if (deviation >= tolerance || !candidate) {
    candidate.Reset();
    ReloadCache();
    return StepResult::kFailed;
  }
  ReplaceWorkingSurface(candidate.Release());
  return StepResult::kChanged;
}

StepResult KW_BSurf::MarkClosedAsPeriodic() {
  LoadCache();
  BSurfCache marked = *cache_;
  if (ClosedNotPeriodic(marked, ParamDirection::kU)) marked.uPeriodic = true;
  if (ClosedNotPeriodic(marked, ParamDirection::kV)) marked.vPeriodic = true;
  ScopedSingleGeomTag periodic(CreateEntity(&marked));
  std::vector<double> uCreases, vCreases;
  if (!periodic ||
      ToMXApi::Common::FindBSurfG1Discontinuities(periodic.Get(), uCreases, vCreases) !=
          MX_ERROR_none ||
      !uCreases.empty() || !vCreases.empty()) {
    return StepResult::kNothingDone;
  }
  ReplaceWorkingEntity(periodic.Get());
  ReloadCache();
  // The periodic data live in the cache alone; the caller's commit makes the surface.
  SetWorkingTag(MX_ENTITY_null);
  return StepResult::kChanged;
}

}  // namespace mendrix
