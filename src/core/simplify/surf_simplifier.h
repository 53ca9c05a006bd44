// Recognition of planes, cylinders, cones, spheres and tori, and of swept and spun surfaces, from
// samples alone: grids over a face or a surface, the points of a mesh, or a cloud of points.
// Candidates are fitted by least squares, from many starts where the samples give no lead, and the
// fits run on parallel tasks that touch no kernel state.
#pragma once

#include <set>
#include <span>
#include <vector>

#include <vormel/types.h>

#include "core/fit/deviation.h"
#include "core/simplify/sampled/analytic_surface.h"
#include "core/simplify/sampled/sample_sets.h"

namespace mendrix {

class EarlyRefits;
class VHL_NonAlignedBox;

using SamplePoints = std::vector<MX_VECTOR_t>;

// Which candidates a search over one sample set tries.
enum class SurfSearchMode { kAnyCandidate = 0, kAnalyticOnly = 1, kSweptOrSpunOnly = 2 };

class VHL_SurfSimplifier {
 public:
  // One fitted candidate. A type uses only its own fields.
  struct analytic_su_t {
    double maxDeviation = kFailedDeviation;
    double meanDeviation = kFailedDeviation;
    int type = MX_CLASS_none;
    MX_VECTOR_t location = kUnsetVector;  // on the axis, or the centre
    MX_VECTOR_t axis = kUnsetVector;      // unset for a sphere without a preferred pole
    double radius = 0.0;                  // a cone's at the location; the minor radius of a torus
    double majorRadius = 0.0;             // may be negative
    double halfAngle = 0.0;
  };
  using Candidates = std::vector<analytic_su_t>;

  // The tolerance is at least 1e-8 and the fine one at least 1e-11.
  VHL_SurfSimplifier(double tolerance, int version);
  VHL_SurfSimplifier(double tolerance, double fineTolerance, int version);

  // The choice rules.
  bool AcceptCandidate(const analytic_su_t& candidate) const;
  // The size is that of the samples; a candidate much larger than it is chosen only when it fits
  // far better. `index` gets the position of the choice, 0 when there is none.
  bool SelectCandidate(std::span<const analytic_su_t> candidates, double size,
                       analytic_su_t& chosen, int* index) const;
  static bool CandidateFitsSize(const analytic_su_t& candidate, double size, double angleLimit);
  // Whether SelectCandidate takes this candidate, whatever follows it, once it gets to it.
  bool EndsChoice(const analytic_su_t& candidate, double size) const;
  // A new kernel surface for a plane, cylinder, cone, sphere or torus; 0 and false otherwise.
  bool CreateSurf(const analytic_su_t& candidate, MX_SURF_t& surf) const;

  // The search over one sample set. On success `surf` is new, and `sameSense` says whether its
  // normal agrees with the sampled normals.
  bool SimplifySurf(SurfSampleSet& samples, SurfSearchMode mode, MX_SURF_t& surf,
                    bool& sameSense) const;
  // A vote of the coarse normals; false refuses the candidate.
  bool CheckCandidateNormals(const SurfSampleSet& samples, const analytic_su_t& candidate,
                             bool& sameSense) const;
  bool CheckCandidateNormalAtPoint(const analytic_su_t& candidate, MX_SURF_t surf,
                                   const MX_UVBOX_t& uvBox, bool& sameSense) const;

  // A new surface for the face, fitted on the surface's box, the faces' box or the face's own.
  // `sameSense` relates it to the face's orientation; `fitsAllFaces` tells whether it may replace
  // the surface for every face on it. `filter` limits the faces that count.
  bool SimplifyFace(MX_FACE_t face, bool keepShared, const std::set<int>* filter, MX_SURF_t& surf,
                    bool& sameSense, bool& fitsAllFaces) const;

  // One new surface or 0 per mesh, with its sense against the mesh and its deviation. False, with
  // empty outputs, when a mesh has no box or a pass fails.
  bool SimplifyMesh(const std::vector<int>& meshes, const std::vector<int>* counts,
                    std::vector<int>& surfaces, std::vector<bool>& senses,
                    std::vector<double>& deviations) const;
  bool BuildMeshCandidates(std::span<VHL_SurfSampler* const> samplers,
                           std::span<const VHL_NonAlignedBox> boxes,
                           std::vector<Candidates>& candidates) const;

  // Every candidate that fits the sampler's points, in increasing deviation, and the position of
  // the one that SelectCandidate prefers. A caller that takes that one alone whenever it lies
  // within `accepted` may give that bound: a plane, cylinder or sphere chosen within it then
  // comes without the tori and cones, which are not fitted.
  bool FitCandidates(VHL_SurfSampler* sampler, const VHL_NonAlignedBox* box, int& chosen,
                     std::vector<VHL_analytic_surface>& surfaces, std::vector<double>& deviations,
                     double accepted = 0.0) const;
  bool BuildPointCandidates(VHL_SurfSampler* sampler, const VHL_NonAlignedBox* box,
                            Candidates& candidates, double accepted = 0.0) const;

  // Seeds of every allowed class for data in the box, given by its centre, axes and full extents.
  bool MakeStartCandidates(const MX_VECTOR_t& centre, const MX_VECTOR_t axes[3],
                           const double extents[3], Candidates& candidates) const;
  // Refits the candidates and keeps those within the tolerance, the best first, without
  // near-duplicates. False only when a fitting task failed.
  bool FitSurfOnSamplerSets(std::span<const SamplePoints* const> samples,
                            std::vector<Candidates>& candidates) const;
  bool FitSurfOnPoints(const SamplePoints& samples, Candidates& candidates) const;
  // The same, taking the refits that `begun` holds for these samples, and offering each candidate
  // that this pass brings within the tolerance to `next`, for the next set.
  bool FitSurfOnPoints(const SamplePoints& samples, Candidates& candidates, EarlyRefits* begun,
                       EarlyRefits* next) const;
  // Whether the fit is believable for its size; moves a cone's location to its samples.
  bool IsPlausibleCandidate(VHL_SurfSampler& sampler, analytic_su_t& candidate) const;

  // Refits each candidate on its own points, in parallel. False only when a task failed.
  static bool FitSurf(std::span<const SamplePoints* const> points,
                      std::span<analytic_su_t> candidates);
  // The axis through the centre about which the points lie nearest to the radius. The margin is
  // the radius less the largest error.
  static bool FittSphereAxis(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& centre,
                             double radius, MX_VECTOR_t& axis, double& margin);

  static bool CandidateToAnalytic(const analytic_su_t& candidate, VHL_analytic_surface& surface,
                                  const MX_VECTOR_t* reference);
  // The largest distance of the positions from the surface; 10000 and false for an unknown class.
  static bool CandidateDeviation(const VHL_analytic_surface& surface,
                                 std::span<const MX_VECTOR_t> positions, double& deviation);

  std::set<int> allowedClasses;  // of the mesh and point-cloud paths; empty allows all
  int sampleCount = 20;          // of the fine grid in each direction
  bool allowSwept = true;
  bool allowAnalytic = true;
  double tolerance;
  double fineTolerance;
  int version;  // 0 for the current behaviour
};

// Always true; a failed fit leaves the type MX_CLASS_none and the deviations kFailedDeviation.
bool RefitCandidate(std::span<const MX_VECTOR_t> points,
                    VHL_SurfSimplifier::analytic_su_t& candidate);

}  // namespace mendrix
