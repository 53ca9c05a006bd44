// Every analytic surface that fits a cloud of points, for the point-cloud surface fit.

#include <algorithm>
#include <memory>

#include <vormel/errors.h>

#include "core/simplify/sampled/candidates.h"
#include "core/simplify/sampled/parallel_fits.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/sort/sort.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Candidates = VHL_SurfSimplifier::Candidates;

// The sort keys of the passes are a candidate's deviation plus its class's place: plane 0,
// cylinder 1, sphere 2, torus 3, cone 4.
constexpr double kClassKeyStep = 1.0;

bool IsSimplerClass(const Candidate& candidate) {
  return candidate.type == MX_CLASS_plane || candidate.type == MX_CLASS_cyl ||
         candidate.type == MX_CLASS_sphere;
}

double DiagonalOf(const VHL_NonAlignedBox& box) {
  return 2.0 * Length({box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]});
}

// Every set of the sampler in turn, then the plausibility test. Where the sampler holds every set,
// the refits on a set begin while the pass on the set before it still runs, so each set after the
// first is asked for, once, as the pass before it starts; a set that cannot be had ends the
// refinement only when it is reached. Any other sampler is asked for a set only when it is reached.
bool RefineOnSets(const VHL_SurfSimplifier& simplifier, VHL_SurfSampler& sampler,
                  Candidates& candidates) {
  const bool ahead = sampler.HoldsEverySet();
  std::unique_ptr<EarlyRefits> begun;
  const SamplePoints* samples = nullptr;
  bool sampled = false;
  for (int s = 0;; ++s) {
    if (candidates.empty()) return true;
    if (s == sampler.Count()) {
      // The plausibility test moves a cone to its samples, so it works on each candidate itself.
      Candidates plausible;
      for (Candidate& candidate : candidates) {
        if (simplifier.IsPlausibleCandidate(sampler, candidate)) plausible.push_back(candidate);
      }
      candidates = std::move(plausible);
      return true;
    }
    if (s == 0 || !ahead) sampled = sampler.GetSamples(s, samples);
    if (!sampled || !samples) return false;
    const SamplePoints* following = nullptr;
    const bool last = s + 1 == sampler.Count();
    const bool followingSampled = ahead && !last && sampler.GetSamples(s + 1, following);
    std::unique_ptr<EarlyRefits> next;
    if (followingSampled && following) {
      next = std::make_unique<EarlyRefits>(*following, simplifier.tolerance);
    }
    if (!simplifier.FitSurfOnPoints(*samples, candidates, begun.get(), next.get())) return false;
    begun = std::move(next);
    samples = following;
    sampled = followingSampled;
  }
}

}  // namespace

bool VHL_SurfSimplifier::BuildPointCandidates(VHL_SurfSampler* sampler,
                                              const VHL_NonAlignedBox* box, Candidates& candidates,
                                              double accepted) const {
  candidates.clear();
  const double extents[3] = {2 * box->halfExtents[0], 2 * box->halfExtents[1],
                             2 * box->halfExtents[2]};
  if (extents[1] < kLinearResolution) return false;  // the points lie on a line
  MakeStartCandidates(box->centre, box->axes.data(), extents, candidates);
  // Within a tolerance below the step between the classes' keys, no class's survivors mix with
  // another's in a pass, so each class is refined alone and the lists follow one another in
  // class order. The choice stops at the first candidate that ends it; when that is a plane, a
  // cylinder or a sphere that the caller accepts, nothing the tori and cones give can come before
  // it or change it.
  if (!(accepted > 0.0 && tolerance < kClassKeyStep)) {
    return RefineOnSets(*this, *sampler, candidates);
  }
  const auto later = std::ranges::stable_partition(candidates, IsSimplerClass);
  Candidates rounder(later.begin(), later.end());
  candidates.erase(later.begin(), later.end());
  if (!RefineOnSets(*this, *sampler, candidates)) return false;
  const double size = DiagonalOf(*box);
  const auto ending = std::ranges::find_if(
      candidates, [&](const Candidate& candidate) { return EndsChoice(candidate, size); });
  if (ending != candidates.end() && ending->maxDeviation < accepted) return true;
  if (!RefineOnSets(*this, *sampler, rounder)) return false;
  candidates.insert(candidates.end(), rounder.begin(), rounder.end());
  return true;
}

bool VHL_SurfSimplifier::FitCandidates(VHL_SurfSampler* sampler, const VHL_NonAlignedBox* box,
                                       int& chosen, std::vector<VHL_analytic_surface>& surfaces,
                                       std::vector<double>& deviations, double accepted) const {
  chosen = 0;
  surfaces.clear();
  deviations.clear();
  Candidates candidates;
  if (!BuildPointCandidates(sampler, box, candidates, accepted)) return false;
  Candidate choice;
  int choiceIndex = 0;
  if (!SelectCandidate(candidates, DiagonalOf(*box), choice, &choiceIndex)) return false;
  std::vector<VHL_analytic_surface> unsorted(candidates.size());
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (!CandidateToAnalytic(candidates[i], unsorted[i], &box->centre)) return false;
    deviations.push_back(candidates[i].maxDeviation);
  }
  std::vector<int> order(candidates.size());
  for (int i = 0; i < static_cast<int>(order.size()); ++i) order[i] = i;
  SortWithCompanion(deviations, order);
  for (int position = 0; position < static_cast<int>(order.size()); ++position) {
    surfaces.push_back(unsorted[order[position]]);
    if (order[position] == choiceIndex) chosen = position;
  }
  return true;
}

}  // namespace mendrix
