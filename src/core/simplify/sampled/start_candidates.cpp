// Seeds of every class for fits to a point cloud or a mesh, and the passes that refine them.

#include "core/simplify/sampled/start_candidates.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/cone_anchor.h"
#include "core/simplify/sampled/candidates.h"
#include "core/simplify/sampled/parallel_fits.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr double kLargestStartRadius = 300.0;
constexpr double kLargestConeStartRadius = 200.0;
constexpr double kLeastConeAngle = std::numbers::pi / 2000;  // 0.0015707963267948967
constexpr double kTypeBiasOfOthers = 1000.0;

// Switches both the radius formula of the round seeds and the choice between the two torus
// seeders.
bool SizesStartsByAspect(int version) { return IsVersionAtLeast(version, Release(33, 1, 0)); }
bool ConeStartsInside(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

double TypeBias(int type) {
  switch (type) {
    case MX_CLASS_plane: return 0.0;
    case MX_CLASS_cyl: return 1.0;
    case MX_CLASS_sphere: return 2.0;
    case MX_CLASS_torus: return 3.0;
    case MX_CLASS_cone: return 4.0;
    default: return kTypeBiasOfOthers;
  }
}

// The two box axes across axis k: the narrower one and the other.
struct AcrossAxis {
  // An index into the box's axes and extents, 0 to 2.
  int narrow;
  double narrowExtent;  // h
  double otherExtent;   // c
};

// Takes the other two axes in cyclic order, the second winning a tie. For extents {10, 4, 1}, axis
// 0 gives narrow 2 with h = 1 and c = 4, and axis 2 gives narrow 1 with h = 4 and c = 10.
AcrossAxis Across(const double extents[3], int k) {
  static constexpr int kFirst[3] = {1, 2, 0};
  static constexpr int kSecond[3] = {2, 0, 1};
  const int first = kFirst[k], second = kSecond[k];
  const bool secondNarrow = extents[second] <= extents[first];
  const int narrow = secondNarrow ? second : first;
  return {narrow, extents[narrow], extents[secondNarrow ? first : second]};
}

// The radius of a round shape whose arc spans c and bulges h.
double RoundRadius(const AcrossAxis& across, int version, double cap) {
  const double h = across.narrowExtent, c = across.otherExtent;
  // Divides by h, so callers must have turned away flat boxes first.
  double radius = c * c / (8 * h) + c / 2;
  // An arc with chord c and rise h has radius c²/(8h) + h/2: c = 8 and h = 2 give 5, where the
  // older formula gives 8. Once h exceeds c/2 the arc is more than a half circle and its full
  // width c is the diameter, so h = 6 gives 4. The two branches meet at 2h = c.
  if (SizesStartsByAspect(version)) radius = 2 * h > c ? c / 2 : c * c / (8 * h) + h / 2;
  return std::min(radius, cap);
}

Candidate Start(int type) {
  Candidate candidate;
  candidate.type = type;
  return candidate;
}

// Keeps, in order of deviation, those within the tolerance that are not near-duplicates. Equal
// keys keep their order, so that which of two equal candidates stays does not depend on the others.
void KeepBest(Candidates& candidates, double tolerance, bool stopAtFailure) {
  std::vector<double> keys;
  for (const Candidate& candidate : candidates) keys.push_back(RefinementKey(candidate));
  std::vector<int> order(candidates.size());
  std::iota(order.begin(), order.end(), 0);
  std::ranges::stable_sort(order, [&keys](int a, int b) { return keys[a] < keys[b]; });
  Candidates kept;
  for (const int i : order) {
    const Candidate& candidate = candidates[i];
    if (candidate.type == MX_CLASS_none) {
      // The bias of 1000 sorts candidates without a class behind the others. Stopping here also
      // drops whatever sorts after the first of them.
      if (stopAtFailure) break;
      continue;
    }
    if (candidate.maxDeviation > tolerance) continue;
    // Comparing with the last kept candidate is enough while the tolerance is below 1: the
    // survivors of one class then stand together, with rising deviation. After a kept deviation of
    // 0 only another 0 counts as a duplicate.
    if (!kept.empty() && kept.back().type == candidate.type &&
        candidate.maxDeviation <= kDuplicateRatio * kept.back().maxDeviation) {
      continue;
    }
    kept.push_back(candidate);
  }
  candidates = std::move(kept);
}

}  // namespace

// The class steps of 1 outweigh deviations below 1, so simpler classes come first: a plane off by
// 0.5 has key 0.5 and precedes a cylinder off by 0.001 with key 1.001. Larger deviations can
// reverse this, as a cylinder off by 1.2 has key 2.2 and follows a sphere off by 0.1 with key 2.1.
double RefinementKey(const Candidate& candidate) {
  return candidate.maxDeviation + TypeBias(candidate.type);
}

// Gives six seeds, two for each box axis, because the arc may bulge either way along the narrow
// axis. The shift makes the wall touch a face of the box: with h = 2 and radius 5 the axis lies 4
// from the centre, so the wall passes 1 beyond the centre. This also holds for a capped radius,
// since the shift is taken from it.
void CylinderStartCandidates(const VHL_SurfSimplifier& simplifier, const MX_VECTOR_t& centre,
                             const MX_VECTOR_t axes[3], const double extents[3],
                             Candidates& candidates) {
  for (int k = 0; k < 3; ++k) {
    const AcrossAxis across = Across(extents, k);
    const double radius = RoundRadius(across, simplifier.version, kLargestStartRadius);
    const MX_VECTOR_t shift = axes[across.narrow] * (radius - across.narrowExtent / 2);
    for (const MX_VECTOR_t& location : {centre - shift, centre + shift}) {
      Candidate cylinder = Start(MX_CLASS_cyl);
      cylinder.location = location;
      cylinder.axis = axes[k];
      cylinder.radius = radius;
      candidates.push_back(cylinder);
    }
  }
}

// Gives twelve seeds: each box axis, each side of the box, and each direction in which the cone
// can widen.
void ConeStartCandidates(const VHL_SurfSimplifier& simplifier, const MX_VECTOR_t& centre,
                         const MX_VECTOR_t axes[3], const double extents[3],
                         Candidates& candidates) {
  const bool inside = ConeStartsInside(simplifier.version);
  for (int k = 0; k < 3; ++k) {
    const AcrossAxis across = Across(extents, k);
    const double radius = RoundRadius(across, simplifier.version, kLargestConeStartRadius);
    const double length = extents[k];
    const double halfAngle = std::atan(radius / (2 * length));
    // Both placements describe the same cone, widening along its axis. With radius 4 and length 10
    // the slope is 0.2: the older location is the apex, 15 before the centre, and the newer one
    // lies 5 before the centre, where the radius has grown to 10 × 0.2 = 2, half the start radius.
    const double shift = inside ? length / 2 : 1.5 * length;
    const MX_VECTOR_t across0 = axes[across.narrow] * (radius - across.narrowExtent / 2);
    for (const MX_VECTOR_t& p : {centre - across0, centre + across0}) {
      for (const double sense : {-1.0, 1.0}) {
        Candidate cone = Start(MX_CLASS_cone);
        cone.axis = axes[k] * sense;
        cone.location = p - cone.axis * shift;
        cone.halfAngle = halfAngle;
        cone.radius = inside ? radius / 2 : 0.0;
        candidates.push_back(cone);
      }
    }
  }
}

// Gives twelve seeds. For each axis and side, `major` is the radius of the outline seen along the
// axis, and the tube is put once inside that outline and once outside it.
void TorusStartCandidates(const VHL_SurfSimplifier&, const MX_VECTOR_t& centre,
                          const MX_VECTOR_t axes[3], const double extents[3],
                          Candidates& candidates) {
  if (std::abs(extents[2]) < kLinearResolution) return;
  for (int k = 0; k < 3; ++k) {
    const AcrossAxis across = Across(extents, k);
    const double h = across.narrowExtent, c = across.otherExtent;
    const double minor = std::min(extents[k] / 2, kLargestStartRadius);
    const bool wide = 2 * h > c;
    // The narrow case is the arc formula with a rise of h/3 in place of h, so the outline runs
    // through the middle third of the box: c = 12 and h = 2 give 27.33, with the centre 27 away.
    // The wide case takes c as the diameter and touches the box face, like the cylinder seeds.
    const double major = std::min(wide ? c / 2 : 3 * c * c / (8 * h) + h / 6, kLargestStartRadius);
    const double offset = major - (wide ? h / 2 : h / 6);
    const MX_VECTOR_t shift = axes[across.narrow] * offset;
    for (const MX_VECTOR_t& location : {centre - shift, centre + shift}) {
      // The difference turns negative when the tube is thicker than the outline: extents {10, 4,
      // 4} along axis 0 give major 2 and minor 5, hence −3.
      for (const double majorRadius : {major - minor, major + minor}) {
        Candidate torus = Start(MX_CLASS_torus);
        torus.location = location;
        torus.axis = axes[k];
        torus.radius = minor;
        torus.majorRadius = majorRadius;
        candidates.push_back(torus);
      }
    }
  }
}

void LegacyTorusStartCandidates(const VHL_SurfSimplifier&, const MX_VECTOR_t& centre,
                                const MX_VECTOR_t axes[3], const double extents[3],
                                Candidates& candidates) {
  if (std::abs(extents[2]) < kLinearResolution) return;
  for (int k = 0; k < 3; ++k) {
    const AcrossAxis across = Across(extents, k);
    const double h = across.narrowExtent, c = across.otherExtent;
    const double minor = std::min(extents[k] / 2, kLargestStartRadius);
    const double major = std::min(c * c / (8 * h) + h / 2, kLargestStartRadius);
    // The radius of the tube's centre line is itself fitted to the box here, with no correction
    // for the tube's thickness, and that line touches the box face.
    const MX_VECTOR_t shift = axes[across.narrow] * (major - h / 2);
    for (const MX_VECTOR_t& location : {centre - shift, centre + shift}) {
      Candidate torus = Start(MX_CLASS_torus);
      torus.location = location;
      torus.axis = axes[k];
      torus.radius = minor;
      torus.majorRadius = major;
      candidates.push_back(torus);
    }
  }
}

// An empty set of allowed classes admits every class. A box with thickness then yields 33 seeds
// from release 33.1 and 27 before it. The extents must come largest first, as extents[2] is taken
// for the thickness.
bool VHL_SurfSimplifier::MakeStartCandidates(const MX_VECTOR_t& centre, const MX_VECTOR_t axes[3],
                                             const double extents[3],
                                             Candidates& candidates) const {
  candidates.clear();
  const auto allowed = [this](int type) {
    return allowedClasses.empty() || allowedClasses.contains(type);
  };
  if (allowed(MX_CLASS_plane)) candidates.push_back(Start(MX_CLASS_plane));
  // Returning here also keeps the formulas below from dividing by a vanishing thickness. If planes
  // are not allowed, the list is empty and the result still true.
  if (extents[2] < kLinearResolution) return true;  // flat: the refit finds the plane
  if (allowed(MX_CLASS_cyl)) CylinderStartCandidates(*this, centre, axes, extents, candidates);
  if (allowed(MX_CLASS_sphere)) {
    const double e0 = extents[0], e2 = extents[2];
    // The sphere is seen as a cap over the longest extent that rises by the shortest: e0 = 8 and
    // e2 = 2 give radius 5 and centres 4 from the box centre, one on each side.
    double radius = e0 * e0 / (8 * e2) + e2 / 2;
    if (SizesStartsByAspect(version) && 2 * e2 > e0) radius = e0 / 2;
    radius = std::min(radius, kLargestStartRadius);
    const MX_VECTOR_t shift = axes[2] * (radius - e2 / 2);
    for (const MX_VECTOR_t& location : {centre - shift, centre + shift}) {
      Candidate sphere = Start(MX_CLASS_sphere);
      sphere.location = location;
      sphere.radius = radius;
      candidates.push_back(sphere);
    }
  }
  if (allowed(MX_CLASS_torus)) {
    (SizesStartsByAspect(version) ? TorusStartCandidates : LegacyTorusStartCandidates)(
        *this, centre, axes, extents, candidates);
  }
  if (allowed(MX_CLASS_cone)) ConeStartCandidates(*this, centre, axes, extents, candidates);
  return true;
}

// Joins the candidates of all sets into one batch for a single fitting call, then cuts the batch
// apart again. `samples` needs an entry for each list in `candidates`, and the batch must keep its
// size and order. When fitting fails, the caller's lists stay as they were.
bool VHL_SurfSimplifier::FitSurfOnSamplerSets(std::span<const SamplePoints* const> samples,
                                              std::vector<Candidates>& candidates) const {
  std::vector<const SamplePoints*> points;
  Candidates all;
  std::vector<std::size_t> starts;
  for (std::size_t mesh = 0; mesh < candidates.size(); ++mesh) {
    // Offsets of the lists in the batch, closed by its total size: lists of 2, 0 and 3 candidates
    // give 0, 2, 2, 5.
    starts.push_back(all.size());
    for (const Candidate& candidate : candidates[mesh]) {
      all.push_back(candidate);
      points.push_back(samples[mesh]);
    }
  }
  starts.push_back(all.size());
  if (!FitSurf(points, all)) return false;
  for (std::size_t mesh = 0; mesh < candidates.size(); ++mesh) {
    candidates[mesh].assign(all.begin() + starts[mesh], all.begin() + starts[mesh + 1]);
    KeepBest(candidates[mesh], tolerance, true);
  }
  return true;
}

bool VHL_SurfSimplifier::FitSurfOnPoints(const SamplePoints& samples,
                                         Candidates& candidates) const {
  return FitSurfOnPoints(samples, candidates, nullptr, nullptr);
}

bool VHL_SurfSimplifier::FitSurfOnPoints(const SamplePoints& samples, Candidates& candidates,
                                         EarlyRefits* begun, EarlyRefits* next) const {
  // The candidates whose refit on these samples is not under way already, then those whose refit
  // was begun but failed.
  std::vector<int> left;
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    if (!begun || !begun->Begun(candidates[i])) left.push_back(i);
  }
  // Each task writes only its own slot. The index offered is the position before the list is
  // sorted and thinned at the end of the pass.
  const auto refit = [&](int i) {
    RefitCandidate(samples, candidates[i]);
    if (next) next->Offer(candidates[i], i);
  };
  if (!RunFittingTasks(static_cast<int>(left.size()), [&](int k) { refit(left[k]); })) {
    return false;
  }
  if (begun && left.size() < candidates.size()) {
    // A refit that threw fails the pass, as it would have on a task of the pass. One taken
    // already, by a record that repeats another, is worked out again.
    std::vector<int> again;
    // `left` is in rising order, so one cursor is enough to pass over what was refitted above:
    // with five candidates and left = {0, 3}, the loop takes 1, 2 and 4.
    for (int i = 0, k = 0; i < static_cast<int>(candidates.size()); ++i) {
      if (k < static_cast<int>(left.size()) && left[k] == i) {
        ++k;
        continue;
      }
      // Working on a copy leaves the start values in the list, which the second round of refits
      // needs when there is nothing to take.
      Candidate taken = candidates[i];
      switch (begun->Take(taken)) {
        case EarlyRefit::kTaken:
          if (next) next->Offer(taken, i);
          candidates[i] = taken;
          break;
        case EarlyRefit::kNotBegun: again.push_back(i); break;
        case EarlyRefit::kThrew: return false;
      }
    }
    if (!RunFittingTasks(static_cast<int>(again.size()), [&](int k) { refit(again[k]); })) {
      return false;
    }
  }
  // Thinning waits until all results are in, since it reorders the list and would break the
  // indices used above. Here a failed refit is skipped and does not end the list.
  KeepBest(candidates, tolerance, false);
  return true;
}

// Tests whether the fitted shape has a usable size compared with its deviation. For a cone this
// also rewrites the candidate.
bool VHL_SurfSimplifier::IsPlausibleCandidate(VHL_SurfSampler& sampler,
                                              analytic_su_t& candidate) const {
  const double deviation = candidate.maxDeviation;
  switch (candidate.type) {
    case MX_CLASS_cyl:
    case MX_CLASS_sphere:
      return candidate.radius < kModelSize && candidate.radius > kThinShapeRatio * deviation;
    case MX_CLASS_cone: {
      // Accepts half angles between 0.09 and 89.91 degrees, outside which a cone is nearly a
      // cylinder or a plane. The negated form also turns away a NaN.
      if (!(candidate.halfAngle > kLeastConeAngle &&
            candidate.halfAngle < std::numbers::pi / 2 - kLeastConeAngle)) {
        return false;
      }
      const SamplePoints* samples = nullptr;
      // The last set is the densest. An empty sampler is asked for index −1 and has to answer
      // false.
      if (!sampler.GetSamples(sampler.Count() - 1, samples) || !samples) return false;
      MX_VECTOR_t anchor{};
      double radius = 0.0, farRadius = 0.0;
      if (!ReanchorConeOnSamples(*samples, candidate.location, candidate.axis, candidate.halfAngle,
                                 candidate.radius, version, anchor, radius, &farRadius)) {
        return false;
      }
      // Location and radius are replaced before the size test, so a cone rejected by that test has
      // been changed too.
      candidate.location = anchor;
      candidate.radius = radius;
      return radius < kModelSize && radius + farRadius > kLargeConeRatio * deviation;
    }
    case MX_CLASS_torus: {
      // The major radius may be negative, as some torus seeds already are, so its size is compared
      // without the sign.
      const double major = std::abs(candidate.majorRadius);
      return candidate.radius < kModelSize && major < kModelSize &&
             candidate.radius > kThinShapeRatio * deviation && major > kThinShapeRatio * deviation;
    }
    default: return true;
  }
}

}  // namespace mendrix
