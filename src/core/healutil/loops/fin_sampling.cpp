/*
 * Turns fins into polylines, either at even parameter steps or within chord limits. Both ways ask
 * for the fin's geometry, sample in the curve's own direction, and only then reverse the points
 * and clip them at the vertex spheres. The chordal way can also look its points up in a store of
 * the current thread, which a ScopedFinCurveSamples installs. What is stored is the state before
 * reversing and clipping, so fins of either sense can share it.
 */
#include "core/healutil/loops/fin_sampling.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <vormel/analytic.h>
#include <vormel/derived_geom.h>
#include <vormel/errors.h>

#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/sampling/curve_points.h"
#include "core/healutil/curves/sphere_clipping.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/fin/geometry.h"

namespace mendrix {
namespace {

// The fin's curve and interval, with the spheres at its ends when trimming.
struct FinGeometry {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  // Filled only when trimming is asked for; otherwise both spheres stay at the origin with radius
  // zero and are not used.
  std::array<MX_VECTOR_t, 2> ends{};
  std::array<double, 2> radii{};
};

bool AskFinGeometry(MX_FIN_t fin, bool trimAtVertices, FinGeometry& geometry) {
  using namespace ToMXApi;
  double edgePrecision = 0.0;
  const int code =
      trimAtVertices
          ? Fin::EvalEnd(fin, geometry.curve, geometry.interval, geometry.sense, edgePrecision,
                         geometry.ends, geometry.radii)
          : Fin::AskOrientedGeometry(fin, geometry.curve, geometry.interval, geometry.sense);
  // A fin without a curve counts as a failure, so callers can sample the curve without another
  // test.
  return code == MX_ERROR_none && geometry.curve != MX_ENTITY_null;
}

// Orders the points along the fin and keeps them out of the spheres unless those overlap.
void FinishFinPoints(const FinGeometry& geometry, bool trimAtVertices,
                     std::vector<MX_VECTOR_t>& points) {
  // Reversing comes before clipping, so that the clipping sees the points in the fin's order.
  if (!geometry.sense) std::ranges::reverse(points);
  if (trimAtVertices) ClipPolylineAtEndSpheres(points, geometry.ends, geometry.radii);
}

}  // namespace

bool SampleFinPoints(MX_FIN_t fin, int steps, std::vector<MX_VECTOR_t>& points,
                     bool trimAtVertices) {
  points.clear();
  FinGeometry geometry;
  // The tests stop at the first failure, so a step count below 1 never reaches the kernel and
  // leaves the points empty.
  if (steps < 1 || !AskFinGeometry(fin, trimAtVertices, geometry) ||
      !SampleCurveEvenly(geometry.curve, geometry.interval, steps, points))
    return false;
  FinishFinPoints(geometry, trimAtVertices, points);
  return true;
}

bool SampleLoopFinsEvenly(const std::vector<int>& fins, int steps,
                          std::vector<MX_VECTOR_t>& points) {
  points.clear();
  std::vector<MX_VECTOR_t> finPoints;
  for (const MX_FIN_t fin : fins) {
    if (!SampleFinPoints(fin, steps, finPoints, /*trimAtVertices=*/true)) return false;
    // The end of one fin and the start of the next are both kept, even where they coincide. Three
    // fins at 50 steps give 153 points before trimming.
    points.insert(points.end(), finPoints.begin(), finPoints.end());
  }
  return true;
}

struct ScopedFinCurveSamples::Kept {
  // The numbers of what was asked: the forms, interval, limits and budget.
  struct Key {
    std::vector<double> reals;
    std::vector<int> ints;

    // Reals are compared by their bytes, in line with the hash. Thus 0.0 and -0.0 make different
    // keys, which costs a fresh sampling but never gives a wrong match. The sizes are compared
    // first, so that memcmp stays within both arrays.
    bool operator==(const Key& other) const {
      return ints == other.ints && reals.size() == other.reals.size() &&
             std::memcmp(reals.data(), other.reals.data(), reals.size() * sizeof(double)) == 0;
    }
  };
  struct KeyHash {
    // Mixes in every byte of the reals and then of the integers. Equal keys have equal bytes and
    // so equal hashes; keys that merely collide are told apart by operator==.
    std::size_t operator()(const Key& key) const {
      std::uint64_t hash = 1469598103934665603ULL;
      const auto add = [&](const void* data, std::size_t bytes) {
        const auto* byte = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < bytes; ++i) hash = (hash ^ byte[i]) * 1099511628211ULL;
      };
      add(key.reals.data(), key.reals.size() * sizeof(double));
      add(key.ints.data(), key.ints.size() * sizeof(int));
      return hash;
    }
  };

  std::unordered_map<Key, std::vector<MX_VECTOR_t>, KeyHash> chords;
};

namespace {

// The store of the innermost scope on this thread, or null outside any scope, when nothing is
// kept.
thread_local ScopedFinCurveSamples::Kept* keptFinSamples = nullptr;

void AddBCurveForm(const MX_BCURVE_form_t& form, ScopedFinCurveSamples::Kept::Key& key) {
  // The counts go in along with the arrays they measure, so forms of different layout cannot pass
  // for each other. Four vertices of dimension 3 add 12 reals, and the cast widens the product
  // before it could overflow an int.
  key.ints.insert(key.ints.end(),
                  {form.degree, form.n_vertices, form.dimension, form.is_rational, form.shape,
                   form.n_knots, form.knot_kind, form.is_periodic, form.is_closed, form.self_int});
  key.reals.insert(key.reals.end(), form.vertices,
                   form.vertices + static_cast<std::size_t>(form.n_vertices) * form.dimension);
  key.reals.insert(key.reals.end(), form.knots, form.knots + form.n_knots);
  key.ints.insert(key.ints.end(), form.multiplicities, form.multiplicities + form.n_knots);
}

void AddBSurfForm(const MX_BSURF_form_t& form, ScopedFinCurveSamples::Kept::Key& key) {
  key.ints.insert(key.ints.end(),
                  {form.u_degree, form.v_degree, form.n_u_vertices, form.n_v_vertices,
                   form.dimension, form.is_rational, form.shape, form.n_u_knots, form.n_v_knots,
                   form.u_knot_kind, form.v_knot_kind, form.is_u_periodic, form.is_v_periodic,
                   form.is_u_closed, form.is_v_closed, form.self_int, form.convexity});
  const std::size_t count =
      static_cast<std::size_t>(form.n_u_vertices) * form.n_v_vertices * form.dimension;
  key.reals.insert(key.reals.end(), form.vertices, form.vertices + count);
  key.reals.insert(key.reals.end(), form.u_knots, form.u_knots + form.n_u_knots);
  key.reals.insert(key.reals.end(), form.v_knots, form.v_knots + form.n_v_knots);
  key.ints.insert(key.ints.end(), form.u_multiplicities, form.u_multiplicities + form.n_u_knots);
  key.ints.insert(key.ints.end(), form.v_multiplicities, form.v_multiplicities + form.n_v_knots);
}

// An analytic form is numbers alone, and its ask gives back those of the creation bit for bit.
template <class Form>
bool AddAnalyticForm(MX_ERROR_t (*ask)(int, Form*), MX_SURF_t surf,
                     ScopedFinCurveSamples::Kept::Key& key) {
  // The form is read as a row of doubles, so its size must be a whole number of them.
  static_assert(std::is_trivially_copyable_v<Form> && sizeof(Form) % sizeof(double) == 0);
  Form form{};
  if (ask(surf, &form) != MX_ERROR_none) return false;
  const auto* numbers = reinterpret_cast<const double*>(&form);
  key.reals.insert(key.reals.end(), numbers, numbers + sizeof(Form) / sizeof(double));
  return true;
}

bool AddSurfForm(MX_SURF_t surf, ScopedFinCurveSamples::Kept::Key& key) {
  const MX_CLASS_t surfClass = ToMXApi::Common::AskEntityClass(surf);
  // The class goes in ahead of the numbers, so that two kinds of surface with the same numbers get
  // different keys.
  key.ints.push_back(surfClass);
  switch (surfClass) {
    case MX_CLASS_plane: return AddAnalyticForm(MX_PLANE_ask, surf, key);
    case MX_CLASS_cyl: return AddAnalyticForm(MX_CYL_ask, surf, key);
    case MX_CLASS_cone: return AddAnalyticForm(MX_CONE_ask, surf, key);
    case MX_CLASS_sphere: return AddAnalyticForm(MX_SPHERE_ask, surf, key);
    case MX_CLASS_torus: return AddAnalyticForm(MX_TORUS_ask, surf, key);
    case MX_CLASS_bsurf: {
      ToMXApi::Common::ScopedBSurfForm form;
      if (ToMXApi::Common::AskBSurf(surf, form) != MX_ERROR_none) return false;
      AddBSurfForm(form, key);
      return true;
    }
    default: return false;
  }
}

// The whole definition of a B-curve in the parameters of an analytic surface or a B-surface; false
// for other curves or where a form cannot be had.
bool AskSampledForm(MX_CURVE_t curve, ScopedFinCurveSamples::Kept::Key& key) {
  using namespace ToMXApi::Common;
  // On false the key may be half filled; the caller then drops it and samples without the store.
  if (AskEntityClass(curve) != MX_CLASS_spcurve) return false;
  MX_SPCURVE_form_t parts{};
  ScopedBCurveForm bcurve;
  if (AskSPCurve(curve, parts) != MX_ERROR_none ||
      AskEntityClass(parts.bcurve) != MX_CLASS_bcurve ||
      AskBCurve(parts.bcurve, bcurve) != MX_ERROR_none)
    return false;
  AddBCurveForm(bcurve, key);
  return AddSurfForm(parts.surf, key);
}

}  // namespace

ScopedFinCurveSamples::ScopedFinCurveSamples()
    : kept_(std::make_unique<Kept>()), outer_(std::exchange(keptFinSamples, kept_.get())) {}

// The outer store is put back before kept_ is freed, so the thread's pointer does not dangle.
// Scopes must therefore end in the reverse order of their making, on the thread that made them.
ScopedFinCurveSamples::~ScopedFinCurveSamples() { keptFinSamples = outer_; }

bool SampleFinCurve(MX_FIN_t fin, const ChordLimits& limits, std::vector<MX_VECTOR_t>& points,
                    bool trimAtVertices, int budget) {
  FinGeometry geometry;
  if (!AskFinGeometry(fin, trimAtVertices, geometry)) return false;
  MX_INTERVAL_t& interval = geometry.interval;
  const bool empty = std::abs(interval.high - interval.low) < kParamResolution;
  // An interval of no length, such as 0.3 to 0.3, is replaced by the curve's whole interval. This
  // happens before the key is made, so the key holds the interval really sampled.
  if (empty && ToMXApi::Curve::AskInterval(geometry.curve, interval) != MX_ERROR_none) return false;
  ScopedFinCurveSamples::Kept* const kept = keptFinSamples;
  ScopedFinCurveSamples::Kept::Key key;
  const bool keyed = kept && AskSampledForm(geometry.curve, key);
  if (keyed) {
    key.reals.insert(key.reals.end(),
                     {interval.low, interval.high, limits.tolerance, limits.maxChord});
    key.ints.push_back(budget);
  }
  // Without a key the iterator is a mere placeholder; the test of keyed below keeps it from being
  // compared.
  const auto known = keyed ? kept->chords.find(key) : decltype(kept->chords)::iterator{};
  if (keyed && known != kept->chords.end()) {
    points = known->second;
  } else {
    if (!SampleCurveChordal(geometry.curve, interval, limits, {points}, {.maxSegments = budget}))
      return false;
    // Only successful samplings get here, so a failure is tried again next time.
    if (keyed) kept->chords.emplace(std::move(key), points);
  }
  FinishFinPoints(geometry, trimAtVertices, points);
  return true;
}

}  // namespace mendrix
