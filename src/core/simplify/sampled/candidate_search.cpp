// The search of the surface simplifier over one sample set.

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/sampled/candidates.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/common/entity.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Replaces a sampled surface by a simpler one: a plane, cylinder, sphere, cone or torus, or else
// an extruded or spun surface. SimplifySurf drives a Search over one sample set, which lists every
// analytic candidate that fits and turns to the swept kinds when that list stays empty. Choose
// then picks one listed candidate, and its natural normal is compared with the sampled normals to
// set sameSense or refuse it. A swept result skips that comparison and has sameSense set to true.
// The caller receives ownership of the surface through surf.
constexpr double kExactSlack = 1e-15;
constexpr int kRefusingVotes = 2;  // both sides with more votes than this refuse

bool SkipsUnsampledRecords(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool ChoosesBySize(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }
bool VotesWithCoarseNormals(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }
bool LeansSpherePoint(int version) { return IsVersionAtLeast(version, Release(32, 1, 1)); }

// The slack keeps a deviation that exceeds 5e-8 by rounding alone on the exact side.
bool IsExact(double deviation) { return deviation - kExactDeviation <= kExactSlack; }

// Whether the normal at the point agrees with the candidate's natural normal; false for a class
// that has none.
bool NormalAgrees(const Candidate& candidate, const MX_VECTOR_t& point, const MX_VECTOR_t& normal,
                  bool& agrees) {
  const MX_VECTOR_t& location = candidate.location;
  const MX_VECTOR_t& axis = candidate.axis;
  switch (candidate.type) {
    case MX_CLASS_plane: agrees = Dot(normal, axis) > 0.0; return true;
    case MX_CLASS_cyl:
      agrees = Dot(normal, UnitVector(point - ProjectPointOnLine(point, location, axis))) > 0.0;
      return true;
    // The axis points to where the cone widens, so the outward normal leans back against it: at a
    // half angle of 30 degrees their dot product is -0.5.
    case MX_CLASS_cone: agrees = Dot(normal, axis) < 0.0; return true;
    case MX_CLASS_sphere: agrees = Dot(normal, UnitVector(point - location)) > 0.0; return true;
    case MX_CLASS_torus: {
      const MX_VECTOR_t inPlane = ProjectPointOnPlane(point, location, axis);
      // The centre of the tube's circle nearest to the point; the natural normal runs from there
      // to the point.
      const MX_VECTOR_t tube = location + UnitVector(inPlane - location) * candidate.majorRadius;
      agrees = Dot(normal, UnitVector(point - tube)) > 0.0;
      return true;
    }
    default: return false;
  }
}

struct Search {
  const VHL_SurfSimplifier& simplifier;
  SurfSampleSet& samples;
  VHL_SurfSimplifier::Candidates listed;
  Candidate working;

  // Lists the working candidate when its fit succeeded and its radii are acceptable.
  bool TryListing(bool (*fit)(const VHL_SurfSimplifier&, const SurfSampleSet&, Candidate&)) {
    // The working record is not reset between fits, so a listed candidate can carry leftovers in
    // fields its own fit does not write, such as halfAngle in a torus. Read only the fields that
    // belong to its type.
    if (!fit(simplifier, samples, working) || !simplifier.AcceptCandidate(working)) return false;
    listed.push_back(working);
    return true;
  }

  // Plane first: an exact plane ends the search.
  void TryAnalytic() {
    if (TryListing(PlaneCandidate) && IsExact(working.maxDeviation)) return;
    // Must come before the cone and torus fits, which read axisValid. The result is ignored
    // because a missing axis is dealt with in each fit.
    EnsureAxisEstimate(simplifier, samples, simplifier.sampleCount);
    TryListing(CylinderCandidate);
    if (samples.surfClass == MX_CLASS_swept) return;
    TryListing(SphereCandidate);
    TryListing(ConeCandidate);
    TryListing(TorusCandidate);
  }

  // The extruded surface, then the spun one if that is closer.
  void TrySwept(ScopedEntity& result, bool& sameSense) {
    const int n = simplifier.sampleCount;
    double best = kModelSize;
    MX_SURF_t made = MX_ENTITY_null;
    double deviation = 0.0;
    if (ExtrudedCandidate(simplifier, samples, n, made, deviation)) {
      // The surface is owned here as soon as it is made, before its deviation is judged, so the
      // rejecting path needs no cleanup of its own.
      ScopedEntity extruded(made);
      if (deviation < kModelSize) {
        result = std::move(extruded);
        best = deviation;
        sameSense = true;
        if (IsExact(deviation)) return;
      }
    }
    if (SpunCandidate(simplifier, samples, n, made, deviation)) {
      ScopedEntity spun(made);
      // Strictly closer, so the extruded surface keeps a tie.
      if (deviation < best) {
        result = std::move(spun);
        sameSense = true;
      }
    }
  }

  // The listed candidate to make, or type 500.
  Candidate Choose() const {
    Candidate chosen;
    if (listed.size() == 1) return listed.front();
    if (listed.size() < 2) return chosen;
    if (!ChoosesBySize(simplifier.version)) {
      for (const Candidate& candidate : listed) {
        if (chosen.type == MX_CLASS_none || candidate.maxDeviation < chosen.maxDeviation) {
          chosen = candidate;
        }
        // The first exact candidate wins even if a later one is closer: with deviations 3e-5, 4e-8
        // and 1e-9 the second is taken and the third is not looked at.
        if (IsExact(candidate.maxDeviation)) break;
      }
      return chosen;
    }
    const VHL_NonAlignedBox box(samples.finePoints);
    // The full diagonal of the box: half extents 1, 2 and 2 give 2 × 3 = 6.
    const double size = 2.0 * Length({box.halfExtents[0], box.halfExtents[1], box.halfExtents[2]});
    simplifier.SelectCandidate(listed, size, chosen, nullptr);
    return chosen;
  }
};

}  // namespace

bool VHL_SurfSimplifier::SimplifySurf(SurfSampleSet& samples, SurfSearchMode mode, MX_SURF_t& surf,
                                      bool& sameSense) const {
  surf = MX_ENTITY_null;
  sameSense = true;
  // An unsampled record would be read out of range.
  if (samples.finePoints.empty()) return false;
  Search search{*this, samples, {}, {}};
  ScopedEntity result;
  const bool analytic = mode != SurfSearchMode::kSweptOrSpunOnly;
  const bool swept = mode != SurfSearchMode::kAnalyticOnly && samples.surfClass != MX_CLASS_swept &&
                     samples.surfClass != MX_CLASS_spun;
  if ((analytic || swept) && (samples.sampled || !SkipsUnsampledRecords(version))) {
    if (analytic) search.TryAnalytic();
    // Swept kinds are a fallback. If a listed candidate is later refused by its normals or cannot
    // be created, they are not tried and the result is 0 and false.
    if (search.listed.empty() && swept) search.TrySwept(result, sameSense);
  }
  const Candidate chosen = search.Choose();
  if (chosen.type != MX_CLASS_none && CheckCandidateNormals(samples, chosen, sameSense)) {
    MX_SURF_t made = MX_ENTITY_null;
    if (CreateSurf(chosen, made)) result = ScopedEntity(made);
  }
  surf = result.Release();
  return surf != MX_ENTITY_null;
}

bool VHL_SurfSimplifier::CheckCandidateNormals(const SurfSampleSet& samples,
                                               const analytic_su_t& candidate,
                                               bool& sameSense) const {
  if (!VotesWithCoarseNormals(version)) {
    return CheckCandidateNormalAtPoint(candidate, samples.surf, samples.uvBox, sameSense);
  }
  // A range test on the class codes, which relies on the five analytic classes lying between plane
  // and torus.
  if (candidate.type < MX_CLASS_plane || candidate.type > MX_CLASS_torus) {
    sameSense = false;
    return false;
  }
  if (samples.coarsePoints.empty()) {
    sameSense = false;
    return true;
  }
  int agreeing = 0, disagreeing = 0;
  const std::size_t count = std::min(samples.coarsePoints.size(), samples.coarseNormals.size());
  for (std::size_t i = 0; i < count; ++i) {
    bool agrees = false;
    NormalAgrees(candidate, samples.coarsePoints[i], samples.coarseNormals[i], agrees);
    ++(agrees ? agreeing : disagreeing);
  }
  // A few stray normals are tolerated: 14 against 2 passes with sameSense true, while 13 against 3
  // refuses the candidate.
  if (agreeing > kRefusingVotes && disagreeing > kRefusingVotes) return false;
  sameSense = agreeing > disagreeing;
  return true;
}

bool VHL_SurfSimplifier::CheckCandidateNormalAtPoint(const analytic_su_t& candidate, MX_SURF_t surf,
                                                     const MX_UVBOX_t& uvBox,
                                                     bool& sameSense) const {
  // The weight belongs to the lower bound, so 0.571 moves a sphere's test point towards it: on a
  // range from 0 to 2 the parameter is 0.858 instead of 1.
  const double t = candidate.type == MX_CLASS_sphere && LeansSpherePoint(version) ? 0.571 : 0.5;
  MX_VECTOR_t point{}, normal{};
  if (ToMXApi::Surf::EvalWithNormal(surf, t * uvBox.umin + (1 - t) * uvBox.umax,
                                    t * uvBox.vmin + (1 - t) * uvBox.vmax, point,
                                    normal) != MX_ERROR_none) {
    return false;
  }
  return NormalAgrees(candidate, point, normal, sameSense);
}

}  // namespace mendrix
