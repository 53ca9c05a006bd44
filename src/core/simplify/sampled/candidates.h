// The candidates that the search of the surface simplifier fits to one sample set, and the starts
// they are fitted from. A candidate that fails leaves the record's content meaningless.
#pragma once

#include <array>
#include <set>
#include <span>
#include <vector>

#include "api/version.h"
#include "core/fit/deviation.h"
#include "core/fit/shapes/shapes.h"
#include "core/simplify/surf_simplifier.h"

namespace mendrix {

class VHL_NonAlignedBox;

using Candidate = VHL_SurfSimplifier::analytic_su_t;

// Within this ratio of deviations the refinement passes take two candidates of a class for one.
inline constexpr double kDuplicateRatio = 1.001;
// A fit this close counts as exact.
inline constexpr double kExactDeviation = 5e-8;
inline constexpr double kInvSqrt3 = 0.5773502691896257;
// A round shape whose radius is at most this many times its deviation is too thin to believe.
inline constexpr double kThinShapeRatio = 20.0;
// A cone whose end radii add up to at most this many times its deviation is too small to believe.
inline constexpr double kLargeConeRatio = 40.0;
// A refit on a spun surface's own axis is taken unless it is this many times worse than the free
// one.
inline constexpr double kExactAxisGain = 100.0;
// Coarse samples spread over the 4 × 4 grid.
inline constexpr std::array<int, 8> kSpreadCoarseSamples{0, 2, 5, 7, 8, 10, 13, 15};

inline bool RefitsOnExactAxis(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }

inline bool WithinTolerance(const VHL_SurfSimplifier& simplifier, bool fitted,
                            const Deviation& deviation) {
  return fitted && deviation.largest <= simplifier.tolerance;
}

inline void TakeDeviation(Candidate& candidate, const Deviation& deviation) {
  candidate.maxDeviation = deviation.largest;
  candidate.meanDeviation = deviation.mean;
}

inline void TakeTorus(Candidate& candidate, const TorusShape& torus, const Deviation& deviation) {
  candidate.location = torus.centre;
  candidate.axis = torus.axis;
  candidate.radius = torus.minorRadius;
  candidate.majorRadius = torus.majorRadius;
  TakeDeviation(candidate, deviation);
}

// The order of the candidates that a refinement pass keeps, equal keys in their given order: the
// deviation, the classes one after another.
double RefinementKey(const Candidate& candidate);

bool PlaneCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                    Candidate& candidate);
bool CylinderCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                       Candidate& candidate);
bool SphereCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                     Candidate& candidate);
bool ConeCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                   Candidate& candidate);
bool TorusCandidate(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                    Candidate& candidate);

// These make the surface in the kernel at once; it is the caller's. The deviation is its largest
// distance from the fine samples.
bool ExtrudedCandidate(const VHL_SurfSimplifier& simplifier, SurfSampleSet& samples, int n,
                       MX_SURF_t& surf, double& deviation);
bool SpunCandidate(const VHL_SurfSimplifier& simplifier, SurfSampleSet& samples, int n,
                   MX_SURF_t& surf, double& deviation);
// The common direction of one family of straight grid lines.
bool ExtrusionDirection(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points,
                        int n, MX_VECTOR_t& direction);

// Starts.
bool CylinderStart(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                   MX_VECTOR_t& point, MX_VECTOR_t& direction, double& radius);
bool SphereStart(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
                 MX_VECTOR_t& centre, double& radius);
bool ConeStart(const VHL_SurfSimplifier& simplifier, const SurfSampleSet& samples,
               std::span<const MX_VECTOR_t> points, int n, MX_VECTOR_t& point,
               MX_VECTOR_t& direction, double& halfAngle, double& radius);
// Both give the apex as the point.
bool LegacyConeStart(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points,
                     int n, bool secondFamily, const MX_VECTOR_t& axisPoint,
                     const MX_VECTOR_t& axisDir, MX_VECTOR_t& point, MX_VECTOR_t& direction,
                     double& halfAngle);
bool LegacyConeStartByTriples(const VHL_SurfSimplifier& simplifier,
                              std::span<const MX_VECTOR_t> points, int n, bool secondFamily,
                              const MX_VECTOR_t& axisPoint, const MX_VECTOR_t& axisDir,
                              MX_VECTOR_t& point, MX_VECTOR_t& direction, double& halfAngle);
// The widest unused triple, which is then marked used.
bool PickGeneratorTriple(std::span<const MX_VECTOR_t> directions, std::vector<bool>& used,
                         std::array<int, 3>& triple);
// The normal of the plane through the three tips, on their side.
bool AxisFromThreeDirections(const std::array<MX_VECTOR_t, 3>& directions, MX_VECTOR_t& axis);
bool TorusStartFromProfile(const VHL_SurfSimplifier& simplifier,
                           std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& axisPoint,
                           const MX_VECTOR_t& axisDir, MX_VECTOR_t& centre, MX_VECTOR_t& axis,
                           double& majorRadius, double& minorRadius);
bool TorusStartFromCircles(const VHL_SurfSimplifier& simplifier,
                           std::span<const MX_VECTOR_t> points, int n, bool secondFamily,
                           const MX_VECTOR_t& axisPoint, const MX_VECTOR_t& axisDir,
                           MX_VECTOR_t& centre, MX_VECTOR_t& axis, double& majorRadius,
                           double& minorRadius);

// A pole axis for a sphere about the centre that keeps the points away from the poles; written only
// on success.
bool FindAxisAroundCentre(std::span<const MX_VECTOR_t> points, const MX_VECTOR_t& centre,
                          MX_VECTOR_t& axis, double threshold);
// Gives a sphere the pole axis of FindAxisAroundCentre on the sampler's densest set, and turns
// u = 0 away from the reference point. True, unchanged, when that axis cannot be found.
bool OrientSphereFrame(VHL_analytic_surface& surface, VHL_SurfSampler& sampler,
                       const MX_VECTOR_t* reference);

// The rotation axis of the fine grid, estimated once per record. True when it was tried before.
bool EnsureAxisEstimate(const VHL_SurfSimplifier& simplifier, SurfSampleSet& samples, int n);
// Fits circles to the rows and to the columns, and takes the family whose normals agree best.
bool EstimateAxisFromGrid(const VHL_SurfSimplifier& simplifier, std::span<const MX_VECTOR_t> points,
                          int n, MX_VECTOR_t& axisPoint, MX_VECTOR_t& axisDir, bool& secondFamily);

// Moves the point to the middle of the points along the axis, turns the direction to where the cone
// widens, and gives the half angle and the radius at the point.
void ConeFromMeridianLine(std::span<const MX_VECTOR_t> points, MX_VECTOR_t& point,
                          MX_VECTOR_t& direction, double& halfAngle, double& radius);

// The best cylinder or cone from thirteen start directions about the box's axes, pruned on the
// coarse points when given. Only starts that end below `bound` count.
bool SuFit(std::span<const MX_VECTOR_t> points, std::span<const MX_VECTOR_t> coarse, double bound,
           const VHL_NonAlignedBox& box, bool cone, VHL_analytic_surface& surface,
           double& deviation);

}  // namespace mendrix
