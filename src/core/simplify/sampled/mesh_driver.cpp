// Analytic surfaces for meshes, all fitted together.

#include <memory>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/sampled/candidates.h"
#include "core/simplify/sampled/helical_fit.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/common/entity.h"
#include "kernel/common/mesh.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Candidates = VHL_SurfSimplifier::Candidates;

bool ChecksFacetCentres(int version) { return IsVersionAtLeast(version, Release(33, 1, 4)); }
bool RefitsOnFacets(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }
bool OrientsSpheres(int version) { return IsVersionAtLeast(version, Release(38, 0, 0)); }

double Diagonal(const VHL_NonAlignedBox& box) {
  // The box stores half extents, so the length is doubled: halves of 1, 2 and 2 give 2 * 3 = 6.
  return 2.0 * Length({box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]});
}

// The candidate's deviation from the mesh's own vertices, and from its facet centres from release
// 33.1.4; false when it is not below the tolerance or cannot be measured.
bool FitsMesh(const VHL_SurfSimplifier& simplifier, MX_MESH_t mesh, const Candidate& candidate,
              double& deviation) {
  VHL_analytic_surface surface;
  if (!VHL_SurfSimplifier::CandidateToAnalytic(candidate, surface, nullptr) ||
      surface.type == MX_CLASS_none) {
    return false;
  }
  std::vector<MX_VECTOR_t> points;
  if (ToMXApi::Common::AskMeshVertexPositions(mesh, points) != MX_ERROR_none) return false;
  // The centroids join the vertices already in `points`, so the one deviation below covers both
  // sets.
  if (ChecksFacetCentres(simplifier.version) &&
      ToMXApi::Common::AskMeshFacetCentroids(mesh, points, Existing::kKeep) != MX_ERROR_none) {
    return false;
  }
  // The comparison is strict, so a deviation equal to the tolerance fails. `deviation` may have
  // been written even when the result is false.
  return VHL_SurfSimplifier::CandidateDeviation(surface, points, deviation) &&
         deviation < simplifier.tolerance;
}

// One mesh whose first fit is to be improved. `mesh` indexes both the mesh list and the results,
// not the list of refits, which shrinks. The sampler is kept beside the samples obtained from it
// so that they stay usable until the joint fit has run.
struct Refit {
  int mesh;
  Candidate candidate;
  std::unique_ptr<mesh_sampler> sampler;
  const SamplePoints* samples = nullptr;
};

// Fits the candidates again, all together, to samples of the meshes' facets, and keeps each new fit
// that is plausible and fits its mesh. A mesh that gives no samples keeps its first fit.
void RefitOnFacets(const VHL_SurfSimplifier& simplifier, const std::vector<int>& meshes,
                   const std::vector<int>* counts, std::vector<Refit>& refits,
                   Candidates& results) {
  // Meshes without samples go before the parallel lists are built, because FitSurf dereferences
  // each sample pointer and pairs points and candidates by index.
  std::erase_if(refits, [&](Refit& refit) {
    refit.sampler =
        std::make_unique<mesh_sampler>(simplifier.version, meshes[refit.mesh], counts, true);
    return !refit.sampler->GetSamples(refit.sampler->Count() - 1, refit.samples) || !refit.samples;
  });
  std::vector<const SamplePoints*> points;
  Candidates refitted;
  for (const Refit& refit : refits) {
    points.push_back(refit.samples);
    refitted.push_back(refit.candidate);
  }
  // If the joint run fails, the results have not been touched and the first fits stand.
  if (!VHL_SurfSimplifier::FitSurf(points, refitted)) return;
  for (std::size_t k = 0; k < refits.size(); ++k) {
    Candidate& candidate = refitted[k];
    double deviation = 0.0;
    // The new fit replaces the first whenever it passes both tests, even if its deviation is the
    // larger of the two. Otherwise the first fit stays in `results`.
    if (simplifier.IsPlausibleCandidate(*refits[k].sampler, candidate) &&
        FitsMesh(simplifier, meshes[refits[k].mesh], candidate, deviation)) {
      candidate.maxDeviation = deviation;
      results[refits[k].mesh] = candidate;
    }
  }
}

// The surface of the chosen candidate, framed about the reference, with its sense against the
// mesh's; 0 for no candidate, or where the surface or its sense cannot be made.
MX_SURF_t SurfaceOfCandidate(const VHL_SurfSimplifier& simplifier, MX_MESH_t mesh,
                             const Candidate& chosen, const MX_VECTOR_t& reference,
                             VHL_SurfSampler& sampler, bool& sense) {
  VHL_analytic_surface surface;
  MX_SURF_t made = MX_ENTITY_null;
  sense = false;
  const bool described =
      VHL_SurfSimplifier::CandidateToAnalytic(chosen, surface, &reference) &&
      (!OrientsSpheres(simplifier.version) || OrientSphereFrame(surface, sampler, &reference));
  // A surface whose sense cannot be found is deleted here, since the caller gets only a null tag
  // and could not delete it itself.
  if (described && CreateAnalyticSurf(surface, made) &&
      !HelicalSurfSense(mesh, reference, made, sense)) {
    ToMXApi::Common::DeleteEntity(made);
    made = MX_ENTITY_null;
    sense = false;
  }
  return made;
}

}  // namespace

// Gives each mesh its start candidates from its box, passes them through the sample sets one after
// another, and keeps the plausible ones. The three spans run in parallel by index. A mesh may end
// with no candidates and the call still succeeds; false means that a fitting pass failed.
bool VHL_SurfSimplifier::BuildMeshCandidates(std::span<VHL_SurfSampler* const> samplers,
                                             std::span<const VHL_NonAlignedBox> boxes,
                                             std::vector<Candidates>& candidates) const {
  const std::size_t count = samplers.size();
  candidates.assign(count, {});
  std::vector<bool> flat(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    const VHL_NonAlignedBox& box = boxes[i];
    const double extents[3] = {2 * box.halfExtents[0], 2 * box.halfExtents[1],
                               2 * box.halfExtents[2]};
    // The tests take the extents as falling in size. Extents of 10, 5 and 0 mark the mesh flat,
    // while 10, 0 and 0 leave it with neither candidates nor a plane, as such a box fixes no
    // normal.
    if (extents[1] < kLinearResolution) continue;
    if (extents[2] < kLinearResolution) {
      flat[i] = true;
    } else {
      MakeStartCandidates(box.centre, box.axes.data(), extents, candidates[i]);
    }
  }
  // The first sampler's count serves for all of them, so the samplers must offer the same number
  // of sets.
  const int sets = count == 0 ? 0 : samplers.front()->Count();
  for (int s = 0; s < sets; ++s) {
    std::vector<const SamplePoints*> samples(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
      if (candidates[i].empty()) continue;
      if (!samplers[i]->GetSamples(s, samples[i]) || !samples[i]) {
        // A mesh that fails to give one set drops out of the later sets too. Its slot stays null,
        // which keeps the samples aligned with the candidates.
        candidates[i].clear();
        samples[i] = nullptr;
      }
    }
    if (!FitSurfOnSamplerSets(samples, candidates)) return false;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (candidates[i].empty()) {
      // Only a flat box earns a plane here. A mesh that lost its candidates in the loop above is
      // not flat and stays empty.
      if (!flat[i]) continue;
      const VHL_NonAlignedBox& box = boxes[i];
      Candidate plane;
      plane.type = MX_CLASS_plane;
      plane.location = box.centre;
      plane.axis = UnitVector(Cross(box.axes[0], box.axes[1]));
      // The full thickness of the box stands in for both deviations, as no fit is run; it is below
      // kLinearResolution by the test that set `flat`.
      plane.maxDeviation = plane.meanDeviation = 2 * box.halfExtents[2];
      candidates[i].push_back(plane);
      continue;
    }
    Candidates plausible;
    for (Candidate& candidate : candidates[i]) {
      if (IsPlausibleCandidate(*samplers[i], candidate)) plausible.push_back(candidate);
    }
    candidates[i] = std::move(plausible);
  }
  return true;
}

// Runs box, start candidates, selection and check for each mesh, then the joint refit, then makes
// the surfaces. The joint refit has to wait until every mesh has been through selection. When a
// box or the candidate pass fails, it returns false with the three output lists empty.
bool VHL_SurfSimplifier::SimplifyMesh(const std::vector<int>& meshes,
                                      const std::vector<int>* counts, std::vector<int>& surfaces,
                                      std::vector<bool>& senses,
                                      std::vector<double>& deviations) const {
  surfaces.clear();
  senses.clear();
  deviations.clear();
  const std::size_t count = meshes.size();
  std::vector<std::unique_ptr<mesh_sampler>> samplers;
  std::vector<VHL_SurfSampler*> samplerViews;
  std::vector<VHL_NonAlignedBox> boxes(count);
  for (std::size_t i = 0; i < count; ++i) {
    samplers.push_back(std::make_unique<mesh_sampler>(version, meshes[i], counts, false));
    // The views borrow from `samplers`, which keeps ownership and must outlive them.
    samplerViews.push_back(samplers.back().get());
    if (!boxes[i].FromSurfaceUVBox(meshes[i])) return false;
  }
  std::vector<Candidates> candidates;
  if (count > 0 && !BuildMeshCandidates(samplerViews, boxes, candidates)) return false;

  Candidates results(count);
  std::vector<Refit> refits;
  for (std::size_t i = 0; i < count; ++i) {
    Candidate& chosen = results[i];
    if (!SelectCandidate(candidates[i], Diagonal(boxes[i]), chosen, nullptr)) continue;
    double deviation = 0.0;
    if (!FitsMesh(*this, meshes[i], chosen, deviation)) continue;
    chosen.maxDeviation = deviation;
    // Planes keep their first fit and take no part in the refit.
    if (chosen.type != MX_CLASS_plane) refits.push_back({static_cast<int>(i), chosen, nullptr});
  }

  if (RefitsOnFacets(version) && !refits.empty()) {
    RefitOnFacets(*this, meshes, counts, refits, results);
  }

  for (std::size_t i = 0; i < count; ++i) {
    bool sense = false;
    const MX_SURF_t made =
        SurfaceOfCandidate(*this, meshes[i], results[i], boxes[i].centre, *samplers[i], sense);
    // Each mesh adds one entry to each list, so the outputs line up with `meshes`. A mesh without
    // a surface gets a null tag, false and 0.
    surfaces.push_back(made);
    senses.push_back(made != MX_ENTITY_null && sense);
    deviations.push_back(made != MX_ENTITY_null ? results[i].maxDeviation : 0.0);
  }
  return true;
}

}  // namespace mendrix
