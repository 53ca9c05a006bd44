// Every analytic surface that fits a cloud of points, for the point-cloud surface fit.

#include <vormel/errors.h>

#include "core/simplify/sampled/candidates.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/sort/sort.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool VHL_SurfSimplifier::BuildPointCandidates(VHL_SurfSampler* sampler,
                                              const VHL_NonAlignedBox* box,
                                              Candidates& candidates) const {
  candidates.clear();
  const double extents[3] = {2 * box->halfExtents[0], 2 * box->halfExtents[1],
                             2 * box->halfExtents[2]};
  if (extents[1] < kLinearResolution) return false;  // the points lie on a line
  MakeStartCandidates(box->centre, box->axes.data(), extents, candidates);
  for (int s = 0;; ++s) {
    if (candidates.empty()) return true;
    if (s == sampler->Count()) {
      // The plausibility test moves a cone to its samples, so it works on each candidate itself.
      Candidates plausible;
      for (Candidate& candidate : candidates) {
        if (IsPlausibleCandidate(*sampler, candidate)) plausible.push_back(candidate);
      }
      candidates = std::move(plausible);
      return true;
    }
    const SamplePoints* samples = nullptr;
    if (!sampler->GetSamples(s, samples) || !samples || !FitSurfOnPoints(*samples, candidates)) {
      return false;
    }
  }
}

bool VHL_SurfSimplifier::FitCandidates(VHL_SurfSampler* sampler, const VHL_NonAlignedBox* box,
                                       int& chosen, std::vector<VHL_analytic_surface>& surfaces,
                                       std::vector<double>& deviations) const {
  chosen = 0;
  surfaces.clear();
  deviations.clear();
  Candidates candidates;
  if (!BuildPointCandidates(sampler, box, candidates)) return false;
  const double size = 2.0 * Length({box->halfExtents[0], box->halfExtents[1], box->halfExtents[2]});
  Candidate choice;
  int choiceIndex = 0;
  if (!SelectCandidate(candidates, size, choice, &choiceIndex)) return false;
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
