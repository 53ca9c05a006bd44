/*
 * Carries B-curve data between the kernel and an editable cache, and replaces the wrapper's
 * working curve. Edits stay in the cache until a curve is made from it; the trims start from the
 * cached data when it is loaded, so they include pending edits, and then load the cache afresh
 * from the trimmed curve. Each replacement goes through SetWorkingCurve, which deletes the curve
 * it supersedes unless that is the original.
 */
#include "core/kw/bcurve/bcurve.h"

#include <algorithm>

#include <vormel/bspline.h>
#include <vormel/errors.h>

#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spline_form.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Stretches no longer than this, beyond the resolution, are not worth keeping.
constexpr double kTrimSlack = 1e-11;

// Never null: a failed query gives an empty cache, which lets callers use the cache without a test
// after LoadCache.
std::unique_ptr<BCurveCache> LoadFrom(MX_BCURVE_t bcurve) {
  auto cache = std::make_unique<BCurveCache>();
  Common::ScopedBCurveForm form;
  static_cast<MX_BCURVE_form_t&>(form) = MX_BCURVE_form_defaults;
  if (Common::AskBCurve(bcurve, form) != MX_ERROR_none) return cache;
  cache->knots.degree = static_cast<unsigned>(form.degree);
  cache->closed = form.is_closed;
  cache->periodic = form.is_periodic;
  cache->rational = form.is_rational;
  const int dimension = form.dimension;
  // Only curves in space reach this wrapper; the points of any other stay behind.
  if (dimension == Common::VertexDimension(Common::kSpatialCoordinates, cache->rational) &&
      form.vertices) {
    for (int i = 0; i < form.n_vertices; ++i) {
      const double* vertex = form.vertices + i * dimension;
      // The weight is the last coordinate of a rational vertex; other points get weight 1, which
      // CreateFrom leaves out again.
      cache->points.emplace_back(MX_VECTOR_t{vertex[0], vertex[1], vertex[2]},
                                 cache->rational ? vertex[dimension - 1] : 1.0);
    }
  }
  for (int k = 0; k < form.n_knots; ++k) {
    // Knots are kept as distinct values with multiplicities: 0 and 1, each of multiplicity 4,
    // stand for eight knots.
    cache->knots.knots.push_back({form.knots[k], form.multiplicities[k]});
  }
  return cache;
}

MX_BCURVE_t CreateFrom(const BCurveCache& cache) {
  const int dimension = Common::VertexDimension(Common::kSpatialCoordinates, cache.rational);
  // The form below only points into these vectors, so they must live until the kernel call has
  // returned.
  std::vector<double> vertices;
  vertices.reserve(cache.points.size() * dimension);
  for (const ControlPoint& point : cache.points) {
    vertices.insert(vertices.end(), {point.x, point.y, point.z});
    if (cache.rational) vertices.push_back(point.w);
  }
  std::vector<double> values;
  std::vector<int> multiplicities;
  for (const KnotRecord& knot : cache.knots.knots) {
    values.push_back(knot.value);
    multiplicities.push_back(knot.multiplicity);
  }
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  form.degree = cache.Degree();
  form.n_vertices = cache.PointCount();
  form.dimension = dimension;
  form.is_rational = cache.rational;
  form.vertices = vertices.empty() ? nullptr : vertices.data();
  form.n_knots = cache.knots.DistinctCount();
  form.multiplicities = multiplicities.empty() ? nullptr : multiplicities.data();
  form.knots = values.empty() ? nullptr : values.data();
  form.is_periodic = cache.periodic;
  form.is_closed = cache.closed;
  MX_BCURVE_t made = MX_ENTITY_null;
  return Common::CreateBCurve(form, made) == MX_ERROR_none ? made : MX_ENTITY_null;
}

}  // namespace

MX_BCURVE_t CreateBCurveFromCache(const BCurveCache& cache) { return CreateFrom(cache); }

KW_BCurve::~KW_BCurve() { DeleteRebuiltEntity(); }

bool KW_BCurve::LoadCache() {
  if (cache_) return false;
  cache_ = LoadFrom(WorkingTag());
  return true;
}

MX_GEOM_t KW_BCurve::CreateEntity() { return cache_ ? CreateFrom(*cache_) : MX_ENTITY_null; }

bool KW_BCurve::RefreshData() {
  if (WorkingTag() == MX_ENTITY_null) return false;
  // Edits not yet made into a curve are lost here. The answer is true even when the kernel query
  // fails and the new cache is empty.
  cache_.reset();
  LoadCache();
  return cache_ != nullptr;
}

bool KW_BCurve::SetWorkingCurve(MX_BCURVE_t bcurve, bool reload) {
  // The old curve goes before the new tag is stored, so `bcurve` must not be the present working
  // curve unless that is the original.
  if (WorkingTag() != MX_ENTITY_null && WorkingTag() != OriginalTag()) {
    Common::DeleteEntity(WorkingTag());
  }
  SetWorkingTag(bcurve);
  MX_INTERVAL_t interval{};
  Curve::AskInterval(bcurve, interval);
  StoreInterval(interval);
  // The old cache describes the replaced curve; kept, it would be taken for the new one by
  // CurrentCurve and CreateEntity.
  cache_.reset();
  if (reload) LoadCache();
  return true;
}

// `made` must outlive the use of the returned tag. It stays empty when the working curve itself is
// returned, so that curve is not deleted with it.
MX_BCURVE_t KW_BCurve::CurrentCurve(ScopedGeomTag& made) {
  if (!cache_) return WorkingTag();
  made.Reset(CreateEntity());
  return made.Get();
}

namespace {

// Replaces the wrapper's curve by the exact B-curve of `curve` over the interval, if there is one.
bool KeepExactPart(KW_BCurve& wrapper, MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  // The part is made before the working curve is replaced, since `curve` may be that working curve
  // and would be deleted by the replacement.
  MX_BCURVE_t part = MX_ENTITY_null;
  bool exact = false;
  if (Curve::MakeBCurveExact(curve, interval, /*cubic=*/false, /*polynomial=*/false, 0.0, part,
                             exact) != MX_ERROR_none)
    return false;
  // An inexact result is still a new kernel entity, so it is deleted here; the wrapper and its
  // cache stay as they were.
  if (!exact) {
    Common::DeleteEntity(part);
    return false;
  }
  return wrapper.SetWorkingCurve(part, /*reload=*/true);
}

}  // namespace

bool KW_BCurve::TrimAt(double t, bool keepStart) {
  ScopedGeomTag made;
  const MX_BCURVE_t curve = CurrentCurve(made);
  MX_INTERVAL_t interval{};
  if (Curve::AskInterval(curve, interval) != MX_ERROR_none) return false;
  if (keepStart) {
    // The difference is signed, so a t past the end to be cut off also gives false. On 0 to 1 with
    // `keepStart`, t = 0.4 keeps 0 to 0.4, while t = 1.2 gives -0.2 and changes nothing.
    if (interval.high - t <= kLinearResolution) return false;
    interval.high = t;
  } else {
    if (t - interval.low <= kLinearResolution) return false;
    interval.low = t;
  }
  return KeepExactPart(*this, curve, interval);
}

void KW_BCurve::TrimToInterval(MX_INTERVAL_t& interval) {
  ScopedGeomTag made;
  const MX_BCURVE_t curve = CurrentCurve(made);
  MX_INTERVAL_t whole{};
  if (Curve::AskInterval(curve, whole) != MX_ERROR_none) return;
  // Written back even when no trim follows. An interval clear of the curve comes out reversed: 2
  // to 3 against 0 to 1 becomes 2 to 1, whose negative length fails the test below and leaves the
  // curve alone.
  interval.low = std::max(interval.low, whole.low);
  interval.high = std::min(interval.high, whole.high);
  if (interval.high - interval.low - kTrimSlack > kLinearResolution) {
    KeepExactPart(*this, curve, interval);
  }
}

bool KW_BCurve::SeparateCoincidentControlPoints(const MX_VECTOR_t& p) {
  LoadCache();
  // The qualifier picks the free function, which the member of the same name would otherwise hide.
  // Only the cached points change.
  return mendrix::SeparateCoincidentControlPoints(cache_->points, p);
}

}  // namespace mendrix
