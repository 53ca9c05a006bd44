/*
 * Fits a surface to points, starting from an analytic seed and refining it into a B-surface only
 * where the seed is not close enough. FitSurfaceToPoints leads: FindSeed supplies the seed, for
 * later behaviours through GetFittingUVSurf, which weighs the simplifier's candidates by deviation
 * and by how evenly they parameterise the points. A loose fit to the coarse points may then seed
 * the final fit to the fine ones. The behaviour number decides which of these steps run.
 */
#include "core/fit/surface_fit.h"

#include <algorithm>
#include <cmath>

#include "api/session_guards.h"
#include "api/version.h"
#include "core/fit/analytic_surface_fit.h"
#include "core/simplify/surf_simplifier.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Points = std::vector<MX_VECTOR_t>;

constexpr double kMinAim = 2e-8;
constexpr double kOneStageAimShare = 0.2;
constexpr double kTwoStageAimShare = 0.33;
constexpr double kFirstStageSlack = 5.0;
constexpr std::size_t kManyCoarsePoints = 400;
constexpr double kBoxThicknessShare = 0.6;
constexpr double kMostDistortion = 5.0;
constexpr double kNearBestFactor = 10.0;
constexpr double kLeastSpeedSquared = 1e-16;
// Where the search for the least squared speed starts, before a point has been measured.
constexpr double kUnmeasuredSpeedSquared = 1e6;

bool KeepsCloseSeed(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool FitsSmoothly(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool FitsInTwoStages(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 0, 4)); }
bool SeedsBySimplifier(int behaviour) { return IsVersionAtLeast(behaviour, Release(32, 1, 0)); }
bool TriesCoarseAlone(int behaviour) { return IsVersionAtLeast(behaviour, Release(34, 1, 1)); }

struct Seed {
  ScopedSingleGeomTag surf;
  double deviation = 0.0;
};

// False means that no seed was found, which ends the whole fit.
bool FindSeed(const Points& fine, const Points& coarse, double tolerance, int behaviour,
              Seed& seed) {
  if (!SeedsBySimplifier(behaviour)) {
    return FitAnalyticSurface(coarse, fine, tolerance, seed.surf.Out(), seed.deviation, behaviour);
  }
  const auto fit = [&](const Points* more, Seed& result) {
    return GetFittingUVSurf(coarse, more, tolerance, result.surf.Out(), result.deviation,
                            behaviour);
  };
  // With more than 400 coarse points, they are tried alone first. If that seed misses the
  // tolerance, the fit that also takes the fine points is skipped; if it meets it, the fit with
  // both replaces it whenever it succeeds, whatever its own deviation.
  if (coarse.size() <= kManyCoarsePoints || !TriesCoarseAlone(behaviour)) return fit(&fine, seed);
  if (!fit(nullptr, seed)) return false;
  if (Seed closer; seed.deviation <= tolerance && fit(&fine, closer)) seed = std::move(closer);
  return true;
}

// The one or two point sets of a fit, the sparser first.
class s_sampler : public VHL_SurfSampler {
 public:
  // Keeps pointers to the sets, which must outlive the sampler. A null `second` leaves one set,
  // and index 1 must then not be asked for.
  s_sampler(const Points& first, const Points* second)
      : count_(second ? 2 : 1), first_(&first), second_(second) {}

  bool GetSamples(int index, const Points*& samples) override {
    samples = index != 0 ? second_ : first_;
    return true;
  }
  int Count() const override { return count_; }
  bool HoldsEverySet() const override { return true; }

 private:
  int count_;
  const Points* first_;
  const Points* second_;
};

bool IsEvenEnough(const VHL_analytic_surface& candidate, const Points& points) {
  double distortion = 0.0;
  return UVDistortion(candidate, points, &distortion) && distortion < kMostDistortion;
}

// The best candidate when it is close enough or parameterises the points evenly enough, else the
// first nearly as good one that does.
std::size_t ChooseFittingSurf(const std::vector<VHL_analytic_surface>& candidates,
                              const std::vector<double>& deviations, std::size_t best,
                              const Points& points, double tolerance) {
  if (deviations[best] < tolerance || IsEvenEnough(candidates[best], points)) return best;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    // Takes the first in list order, not the closest: with a best deviation of 0.02, one of 0.15
    // that is even enough wins over a later one of 0.03.
    if (i != best && deviations[i] <= kNearBestFactor * deviations[best] &&
        IsEvenEnough(candidates[i], points)) {
      return i;
    }
  }
  return best;
}

}  // namespace

// Compares the greatest with the least speed along u, and likewise along v, and gives the larger
// ratio; u is never compared with v. If the length of du runs from 1 to 3 and that of dv from 2 to
// 4, the squared ratios are 9 and 4, and the distortion is 3. When a point cannot be measured the
// result is false, and `distortion` covers only the points before it.
bool UVDistortion(const VHL_analytic_surface& candidate, const Points& points, double* distortion) {
  double leastU = kUnmeasuredSpeedSquared, leastV = kUnmeasuredSpeedSquared;
  double greatestU = 0.0, greatestV = 0.0;
  bool measured = true;
  for (const MX_VECTOR_t& point : points) {
    double u = 0.0, v = 0.0;
    MX_VECTOR_t du{}, dv{};
    if (!ProjectToCandidate(candidate, point, u, v) ||
        !CandidateDerivatives(candidate, u, v, du, dv)) {
      measured = false;
      break;
    }
    leastU = std::min(leastU, LengthSquared(du));
    greatestU = std::max(greatestU, LengthSquared(du));
    leastV = std::min(leastV, LengthSquared(dv));
    greatestV = std::max(greatestV, LengthSquared(dv));
  }
  // Where a derivative vanishes the division would be by zero. With the floor, speeds from 0 to 1
  // give a distortion of 1e8, far beyond what counts as even.
  leastU = std::max(leastU, kLeastSpeedSquared);
  leastV = std::max(leastV, kLeastSpeedSquared);
  *distortion = std::sqrt(std::max(greatestU / leastU, greatestV / leastV));
  return measured;
}

bool GetFittingUVSurf(const Points& points, const Points* morePoints, double tolerance,
                      MX_SURF_t& surf, double& deviation, int behaviour) {
  surf = MX_ENTITY_null;
  deviation = kModelSize;
  VHL_NonAlignedBox box;
  if (!box.Fit(morePoints ? *morePoints : points)) return false;
  // The extent is a half one, so it is doubled to the full thickness: a half extent of 0.5 passes
  // on 0.6.
  const VHL_SurfSimplifier simplifier(kBoxThicknessShare * 2.0 * box.halfExtents[2], behaviour);
  s_sampler sampler(points, morePoints);
  int best = 0;
  std::vector<VHL_analytic_surface> candidates;
  std::vector<double> deviations;
  // ChooseFittingSurf takes the simplifier's choice alone when it lies within the tolerance.
  if (!simplifier.FitCandidates(&sampler, &box, best, candidates, deviations, tolerance)) {
    return false;
  }
  // Evenness is judged on `points` alone, though the box was fitted to `morePoints` when given.
  const std::size_t chosen = ChooseFittingSurf(candidates, deviations, best, points, tolerance);
  deviation = deviations[chosen];
  return CreateAnalyticSurf(candidates[chosen], surf);
}

bool FitSurfaceToPoints(const Points& fine, const Points& coarse, double tolerance,
                        double secondTolerance, MX_SURF_t& surf, int behaviour) {
  using ToMXApi::Surf::CreateConstrainedBSurfSeeded;
  surf = MX_ENTITY_null;
  const bool twoStages = FitsInTwoStages(behaviour);
  // A tolerance of 0.01 gives an aim of 0.0033 in two stages and 0.002 in one. With two stages the
  // floor takes over below a tolerance of about 6e-8.
  const double aim =
      std::max(kMinAim, (twoStages ? kTwoStageAimShare : kOneStageAimShare) * tolerance);
  // The second tolerance can only loosen what is accepted, never tighten it.
  const double accepted = std::max(tolerance, secondTolerance);
  const SmpSessionGuard oneThread(twoStages);

  Seed seed;
  if (!FindSeed(fine, coarse, tolerance, behaviour, seed)) return false;
  // The seed itself is the answer here, so it is released from its scoped tag to the caller.
  if (KeepsCloseSeed(behaviour) && seed.deviation < accepted) {
    surf = seed.surf.Release();
    return true;
  }
  ScopedSingleGeomTag rough;
  // The first stage is five times looser: for a tolerance of 0.01 it aims at 0.0165 and accepts
  // 0.05. Its result only seeds the next stage, so `rough` must live until that has run.
  if (twoStages && CreateConstrainedBSurfSeeded(
                       coarse, kFirstStageSlack * aim, kFirstStageSlack * tolerance, rough.Out(),
                       seed.surf.Get(), nullptr, MX_CONSTRAINED_aim_speed) != 0) {
    return false;
  }
  // The closeness asked for is the tight aim, but a result within `accepted` will do.
  return CreateConstrainedBSurfSeeded(fine, aim, accepted, surf,
                                      twoStages ? rough.Get() : seed.surf.Get(), nullptr,
                                      FitsSmoothly(behaviour) ? MX_CONSTRAINED_aim_smoothness
                                                              : MX_CONSTRAINED_aim_speed) == 0;
}

}  // namespace mendrix
