/*
 * Edits an SP-curve through a cache of its parameter-space B-curve and makes new kernel curves
 * from it. LoadCache reads control points, weights and knots from the working entity, and the
 * control point edits change only that cache until CreateEntity builds a B-curve and an SP-curve
 * on the same surface from it. Trimming and replacing skip the commit: they make the new SP-curve
 * at once and install it through SetCurve, which disposes of the old one and reads the cache
 * again. Scoped tags own each new B-curve until an SP-curve has taken it over.
 */
#include "core/kw/spcurve/kw_spcurve.h"

#include <algorithm>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/queries/geom_queries.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/common/spline_form.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/closest_point.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

// Before 31.1.3 a replaced SP-curve was deleted even while an edge used it.
bool KeepsUsedCurves() { return BehaviourAtLeast(Release(31, 1, 3)); }

}  // namespace

bool KW_SPCurve::LoadCache() {
  // An existing cache may hold edits that are not committed, so it is never read over. True means
  // that a new cache was made, even if a query below fails and leaves it empty.
  if (cache_) return false;
  cache_ = std::make_unique<SPCurveCache>();
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Common::AskSPCurveValues(WorkingTag(), bcurve, surf) != MX_ERROR_none) return true;
  ToMXApi::Common::ScopedBCurveForm form;
  static_cast<MX_BCURVE_form_t&>(form) = MX_BCURVE_form_defaults;
  if (ToMXApi::Common::AskBCurve(bcurve, form) != MX_ERROR_none) return true;

  SPCurveCache& cache = *cache_;
  cache.knots.degree = static_cast<unsigned>(form.degree);
  cache.rational = form.is_rational == 1;
  cache.closed = form.is_closed == 1;
  cache.periodic = form.is_periodic == 1;
  const int dimension = form.dimension;
  for (int i = 0; i < form.n_vertices && form.vertices != nullptr; ++i) {
    // The vertices lie one after another in a flat array, with the weight last in each. With a
    // dimension of 3, vertex 2 starts at index 6 and its weight is at 3 * 3 - 1 = 8. A polynomial
    // curve has no weight there and gets 1.
    const double* vertex = form.vertices + i * dimension;
    cache.points.push_back(
        {vertex[0], vertex[1], cache.rational ? form.vertices[(i + 1) * dimension - 1] : 1.0});
  }
  for (int k = 0; k < form.n_knots; ++k) {
    cache.knots.knots.push_back({form.knots[k], form.multiplicities[k]});
  }
  return true;
}

void KW_SPCurve::ReloadCache() {
  // Without the drop, LoadCache would find a cache and do nothing.
  DropCache();
  LoadCache();
}

MX_BCURVE_t KW_SPCurve::CreateBCurveFromCache() {
  if (!cache_) return MX_ENTITY_null;
  const SPCurveCache& cache = *cache_;
  // Always rational: the weights of a polynomial curve are all 1.
  std::vector<double> vertices;
  // Three numbers for each point, u, v and the weight, in the layout that LoadCache reads back
  // from a rational curve.
  vertices.reserve(cache.points.size() * 3);
  for (const auto& [u, v, w] : cache.points) vertices.insert(vertices.end(), {u, v, w});
  std::vector<double> knots;
  std::vector<int> multiplicities;
  for (const KnotRecord& knot : cache.knots.knots) {
    knots.push_back(knot.value);
    multiplicities.push_back(knot.multiplicity);
  }
  const auto dataOrNull = [](auto& values) { return values.empty() ? nullptr : values.data(); };
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  form.degree = static_cast<int>(cache.knots.degree);
  form.n_vertices = static_cast<int>(cache.points.size());
  form.dimension =
      ToMXApi::Common::VertexDimension(ToMXApi::Common::kPlanarCoordinates, /*rational=*/true);
  form.is_rational = true;
  form.vertices = dataOrNull(vertices);
  form.n_knots = static_cast<int>(knots.size());
  form.multiplicities = dataOrNull(multiplicities);
  form.knots = dataOrNull(knots);
  form.is_periodic = cache.periodic;
  form.is_closed = cache.closed;
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  return ToMXApi::Common::CreateBCurve(form, bcurve) == MX_ERROR_none ? bcurve : MX_ENTITY_null;
}

MX_GEOM_t KW_SPCurve::CreateEntity() {
  if (!cache_) return MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Common::AskSPCurveSurf(WorkingTag(), surf) != MX_ERROR_none) return MX_ENTITY_null;
  // Deletes the B-curve if the SP-curve cannot be made. The release below must wait until that has
  // succeeded.
  ScopedSingleGeomTag bcurve(CreateBCurveFromCache());
  if (!bcurve) return MX_ENTITY_null;
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  if (ToMXApi::Common::CreateSPCurveOn(surf, bcurve.Get(), spcurve, /*unchecked=*/true) !=
      MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  bcurve.Release();  // the SP-curve's now
  return spcurve;
}

bool KW_SPCurve::RefreshData() {
  if (WorkingTag() == MX_ENTITY_null) return false;
  ReloadCache();
  return true;
}

bool KW_SPCurve::SetCurve(MX_SPCURVE_t spcurve, bool reload) {
  // Setting the same curve again must not reach the deletion below, which could remove the curve
  // that is about to be the working one. The cache stays as it is too.
  if (spcurve == WorkingTag()) return true;
  const MX_SPCURVE_t old = WorkingTag();
  if (old != MX_ENTITY_null) {
    std::vector<int> owners;
    ToMXApi::Geom::AskOwnersVector(old, owners);
    bool used = false;
    const bool usable = ToMXApi::Geom::IsUsed(old, used) == MX_ERROR_none;
    // A curve with owners is kept under every release. One without owners goes if it is unused or
    // if its use cannot be asked; if it is in use, the release decides.
    if (owners.empty() && (!usable || !used || !KeepsUsedCurves())) {
      ToMXApi::Common::DeleteEntity(old);
    }
  }
  SetWorkingTag(spcurve);
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(spcurve, interval);
  StoreInterval(interval);
  // The cache describes the previous curve. Without a reload it stays empty-handed until the next
  // LoadCache.
  DropCache();
  if (reload) LoadCache();
  return true;
}

StepResult KW_SPCurve::Rebuild(double /*tolerance*/) {
  std::vector<FaultRecord> faults;
  FindDegeneracies(faults);
  if (faults.empty()) return StepResult::kNothingDone;
  MX_SURF_t surf = MX_ENTITY_null;
  ToMXApi::Common::AskSPCurveSurf(WorkingTag(), surf);
  MX_UV_t uv{};
  // The fault gives a point in space, while the control points are in the surface's parameters, so
  // the point is converted first. Only the first degeneracy is treated in a call.
  if (ToMXApi::Surf::ParameteriseVector(surf, faults.front().point, uv) != MX_ERROR_none) {
    return StepResult::kNothingDone;
  }
  LoadCache();
  cache_->SeparateCoincidentControlPoints(uv);
  // A trial entity, made only to be checked and deleted on return. The edit itself remains in the
  // cache, and kChanged tells the caller to commit it.
  const ScopedEntity trial(CreateEntity());
  if (CountGeomFaults(trial.Get()) == 0) return StepResult::kChanged;
  // Lets a subclass drop what it derives from the curve.
  SetCurve(WorkingTag(), false);
  return StepResult::kFailed;
}

MX_BCURVE_t KW_SPCurve::ParameterCurve(MX_BCURVE_t& owned) {
  owned = MX_ENTITY_null;
  // With a cache, the curve is built from it so that uncommitted edits count, and the caller must
  // delete it through `owned`. Otherwise the result belongs to the SP-curve, `owned` stays null
  // and the caller must not delete it.
  if (cache_) return owned = CreateBCurveFromCache();
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  ToMXApi::Common::AskSPCurveBCurve(WorkingTag(), bcurve);
  return bcurve;
}

bool KW_SPCurve::RemakeOver(MX_BCURVE_t curve, const MX_INTERVAL_t& interval) {
  ScopedSingleGeomTag remade;
  bool exact = false;
  // An approximation is refused: the piece must reproduce the curve exactly, or the working curve
  // is left alone.
  if (ToMXApi::Curve::MakeBCurveExact(curve, interval, false, false, 0.0, remade.Out(), exact) !=
          MX_ERROR_none ||
      !exact) {
    return false;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  ToMXApi::Common::AskSPCurveSurf(WorkingTag(), surf);
  MX_SPCURVE_t spcurve = MX_ENTITY_null;
  if (ToMXApi::Common::CreateSPCurveOn(surf, remade.Get(), spcurve, /*unchecked=*/true) !=
      MX_ERROR_none) {
    return false;
  }
  remade.Release();
  return SetCurve(spcurve, true);
}

bool KW_SPCurve::TrimAt(double t, bool atEnd) {
  MX_BCURVE_t owned = MX_ENTITY_null;
  const MX_BCURVE_t curve = ParameterCurve(owned);
  const ScopedSingleGeomTag made(owned);
  MX_INTERVAL_t interval{};
  if (ToMXApi::Curve::AskInterval(curve, interval) != MX_ERROR_none) return false;
  // t is not tested against the interval.
  double& moved = atEnd ? interval.high : interval.low;
  // The cut must take off more than the linear resolution. On 0 to 10, t = 7 at the end leaves 0
  // to 7, while t = 10 or 12 takes nothing off and answers false.
  if ((atEnd ? interval.high - t : t - interval.low) <= kLinearResolution) return false;
  moved = t;
  return RemakeOver(curve, interval);
}

void KW_SPCurve::RebuildAsBCurveSPCurve(MX_INTERVAL_t& interval) {
  MX_BCURVE_t owned = MX_ENTITY_null;
  const MX_BCURVE_t curve = ParameterCurve(owned);
  const ScopedSingleGeomTag made(owned);
  MX_INTERVAL_t range{};
  if (ToMXApi::Curve::AskInterval(curve, range) != MX_ERROR_none) return;
  // Clamps the caller's own interval to the curve, and it stays clamped whether or not a curve is
  // made. With a range of 0 to 1, -0.5 to 0.4 becomes 0 to 0.4.
  interval.low = std::max(interval.low, range.low);
  interval.high = std::min(interval.high, range.high);
  if ((interval.high - interval.low) - kParamResolution > kLinearResolution) {
    RemakeOver(curve, interval);
  }
}

bool KW_SPCurve::ReplaceBCurve(MX_BCURVE_t bcurve) {
  // Takes ownership at once, so the caller's B-curve is deleted on each early return before the
  // SP-curve takes it over.
  ScopedSingleGeomTag given(bcurve);
  if (bcurve == MX_ENTITY_null || CountGeomFaults(bcurve) != 0) {
    SetCurve(WorkingTag(), false);
    return false;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  ToMXApi::Common::AskSPCurveSurf(WorkingTag(), surf);
  ScopedEntity spcurve;
  if (ToMXApi::Common::CreateSPCurveOn(surf, bcurve, spcurve.Out(), /*unchecked=*/true) !=
      MX_ERROR_none) {
    return false;
  }
  given.Release();  // the SP-curve's now, and deleted with it
  // The new SP-curve is still scoped here, so one with faults is deleted and the working curve
  // stays.
  if (CountGeomFaults(spcurve.Get()) != 0) return false;
  SetCurve(spcurve.Release(), true);
  return true;
}

void KW_SPCurve::RemoveControlPointAt(const MX_UV_t& uv) {
  // Makes sure there is a cache to edit; edits made earlier are kept, so several removals can
  // precede one commit.
  LoadCache();
  cache_->RemoveControlPointAt(uv);
}

void KW_SPCurve::SeparateControlPointsAt(const MX_UV_t& uv) {
  LoadCache();
  cache_->SeparateCoincidentControlPoints(uv);
}

}  // namespace mendrix
