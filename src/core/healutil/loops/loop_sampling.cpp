/*
 * Turns the loops of a face into point polylines and maps these into the parameter space of the
 * surface, where it also tells whether a loop winds round a periodic direction. Sampling goes fin
 * by fin or along one chain of curves, as the behaviour release asks. The mapping then drops
 * samples near collapsed sides and, when the two ends of a polyline lie far apart, refines it
 * before judging the winding. Points and parameters are edited together so that equal indices keep
 * belonging together. A further function fits one box to the samples of a whole face.
 */
#include "core/healutil/loops/loop_sampling.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/sampling/chordal_sampling.h"
#include "core/fit/surface_queries.h"
#include "core/healutil/curves/sphere_exit.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/loops/loop_classification.h"
#include "kernel/curve/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool ReplacesPoints(int behaviour) { return IsVersionAtLeast(behaviour, Release(37, 1, 8)); }
bool SamplesLoopsInOnePass(int behaviour) { return IsVersionAtLeast(behaviour, Release(30, 0, 0)); }
bool ShrinksByCollapsedSpeed(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(28, 0, 0));
}
bool ClassifiesFinsForFaceSamples(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(37, 1, 0));
}

// The chordal samplers never make a chord longer than this.
constexpr double kLoopMaxChord = kModelSize;
// How close to a collapsed side a sample may lie: a share of the parameter range, and the least
// speed there, before and from release 28.
constexpr double kCollapsedShare = 1e-5;
constexpr double kCollapsedSpeed = 5e-8;
// A parameter polyline that runs this share of a period from its first point to its last winds.
constexpr double kWindingShare = 0.66;
constexpr int kSeamSubdivision = 2;
constexpr int kFaceBoxBudget = 500;

// A loop without fins is accepted only if it has exactly one vertex. The position goes in twice,
// so the result still has a first and a last point.
bool LoneVertexSamples(MX_LOOP_t loop, std::vector<MX_VECTOR_t>& points) {
  std::vector<int> vertices;
  MX_VECTOR_t position{};
  if (Loop::AskVerticesVector(loop, vertices) != MX_ERROR_none || vertices.size() != 1 ||
      Vertex::AskPosition(vertices.front(), position) != MX_ERROR_none)
    return false;
  points.insert(points.end(), 2, position);
  return true;
}

// The fin's curve, moved off the vertex spheres when asked.
bool FinChainPiece(MX_FIN_t fin, bool trim, ChainedCurve& piece) {
  double edgePrecision = 0.0;
  std::array<MX_VECTOR_t, 2> ends{};
  std::array<double, 2> radii{};
  bool sense = true;
  const int code =
      trim ? Fin::EvalEnd(fin, piece.curve, piece.interval, sense, edgePrecision, ends, radii)
           : Fin::AskOrientedGeometry(fin, piece.curve, piece.interval, sense);
  if (code != MX_ERROR_none || piece.curve == 0) return false;
  piece.forward = sense;
  MX_INTERVAL_t& interval = piece.interval;
  // An interval of almost no length is replaced by the curve's full one, as it would give nothing
  // to sample.
  if (std::abs(interval.high - interval.low) < kParamResolution &&
      Curve::AskInterval(piece.curve, interval) != MX_ERROR_none)
    return false;
  // Ends that coincide mean a closed fin, which is left whole. Otherwise the ends come in the
  // direction of the fin while the interval follows the curve, so for a reversed fin the low
  // parameter belongs to ends[1].
  if (!trim || DistanceSquared(ends[0], ends[1]) < kLinearResolutionSquared) return true;
  // Each end moves inwards, off the sphere of the vertex that lies there.
  const int lowVertex = sense ? 0 : 1;
  return ParameterAtSphereExit(piece.curve, interval.low, ends[lowVertex], radii[lowVertex],
                               /*forward=*/true, interval.low) &&
         ParameterAtSphereExit(piece.curve, interval.high, ends[1 - lowVertex],
                               radii[1 - lowVertex], /*forward=*/false, interval.high);
}

// Neither the budget nor the behaviour reaches this path. A failure at a later fin leaves the
// points of the earlier ones in the list.
bool SampleFinsOneByOne(const std::vector<int>& fins, double tolerance, bool trim,
                        std::vector<MX_VECTOR_t>& points) {
  std::vector<MX_VECTOR_t> finPoints;
  for (const MX_FIN_t fin : fins) {
    if (!SampleFinCurve(fin, {.tolerance = tolerance, .maxChord = kLoopMaxChord}, finPoints, trim))
      return false;
    points.insert(points.end(), finPoints.begin(), finPoints.end());
  }
  return true;
}

// All fins share one budget here, and the caller's list grows only after the whole chain has been
// sampled.
bool SampleFinsAsChain(const std::vector<int>& fins, double tolerance, int behaviour, bool trim,
                       int budget, std::vector<MX_VECTOR_t>& points) {
  std::vector<ChainedCurve> chain(fins.size());
  for (std::size_t i = 0; i < fins.size(); ++i)
    if (!FinChainPiece(fins[i], trim, chain[i])) return false;
  std::vector<MX_VECTOR_t> sampled;
  if (!SampleCurvesChordalForCompare(chain, {.tolerance = tolerance, .maxChord = kLoopMaxChord},
                                     sampled, behaviour, budget))
    return false;
  points.insert(points.end(), sampled.begin(), sampled.end());
  return true;
}

struct SurfParamSpace {
  bool uPeriodic = false;
  bool vPeriodic = false;
  std::array<bool, 2> uCollapsed{};
  std::array<bool, 2> vCollapsed{};
  MX_UVBOX_t box{};

  bool AnyCollapsed() const {
    return uCollapsed[0] || uCollapsed[1] || vCollapsed[0] || vCollapsed[1];
  }
  double USpan() const { return box.umax - box.umin; }
  double VSpan() const { return box.vmax - box.vmin; }
};

bool CollapsedLimits(MX_SURF_t surf, const SurfParamSpace& space, int behaviour,
                     MX_UVBOX_t& limits) {
  if (ShrinksByCollapsedSpeed(behaviour))
    return ShrinkBoxAtDegenerateBounds(surf, space.box, kCollapsedSpeed,
                                       {.uLow = space.uCollapsed[0],
                                        .uHigh = space.uCollapsed[1],
                                        .vLow = space.vCollapsed[0],
                                        .vHigh = space.vCollapsed[1]},
                                       limits);
  // With a v range of 0 to 3 collapsed at the low side, dv is 3e-5, unless kParamResolution is
  // larger, and vmin moves from 0 to that value. Sides that are not collapsed keep their bound.
  const double du = std::max(kParamResolution, kCollapsedShare * space.USpan());
  const double dv = std::max(kParamResolution, kCollapsedShare * space.VSpan());
  limits = space.box;
  if (space.uCollapsed[0]) limits.umin += du;
  if (space.uCollapsed[1]) limits.umax -= du;
  if (space.vCollapsed[0]) limits.vmin += dv;
  if (space.vCollapsed[1]) limits.vmax -= dv;
  return true;
}

// The limits are widened by kParamResolution, so a sample on a limit, or off it by rounding alone,
// is kept.
bool OutsideLimits(double value, double low, double high) {
  return value <= low - kParamResolution || value >= high + kParamResolution;
}

// Drops, together with their points, the samples beyond the limits at a collapsed side.
void DropCollapsedSamples(const SurfParamSpace& space, const MX_UVBOX_t& limits,
                          std::vector<MX_VECTOR_t>& points, std::vector<MX_UV_t>& uvs) {
  // A direction without a collapsed side is not tested at all: its unwrapped parameters may
  // rightly run past the box, as on a loop that crosses the seam. Where one side is collapsed,
  // both limits of that direction apply.
  const bool uCollapsed = space.uCollapsed[0] || space.uCollapsed[1];
  const bool vCollapsed = space.vCollapsed[0] || space.vCollapsed[1];
  std::size_t kept = 0;
  for (std::size_t i = 0; i < uvs.size(); ++i) {
    const bool dropped = (uCollapsed && OutsideLimits(uvs[i].u, limits.umin, limits.umax)) ||
                         (vCollapsed && OutsideLimits(uvs[i].v, limits.vmin, limits.vmax));
    if (dropped) continue;
    uvs[kept] = uvs[i];
    points[kept] = points[i];
    ++kept;
  }
  uvs.resize(kept);
  points.resize(kept);
}

// Gives the direction alone, not the number of turns. A travel of exactly the share counts as not
// winding.
int WindingSign(double travel, double span) {
  if (std::abs(travel) <= kWindingShare * span) return 0;
  return travel > 0 ? 1 : -1;
}

}  // namespace

bool SampleLoopPoints(MX_LOOP_t loop, double tolerance, std::vector<MX_VECTOR_t>& points,
                      int behaviour, LoopSampling how) {
  // Earlier releases append to what the list holds, so a caller that wants this loop alone must
  // clear it first, as SampleFaceLoopPoints does.
  if (ReplacesPoints(behaviour)) points.clear();
  std::vector<int> fins;
  if (Loop::AskFinsVector(loop, fins) != MX_ERROR_none) return false;
  if (how.classifyFins && !ClassifyLoopFins(fins)) return false;
  if (fins.empty()) return LoneVertexSamples(loop, points);
  if (!SamplesLoopsInOnePass(behaviour))
    return SampleFinsOneByOne(fins, tolerance, how.trimAtVertices, points);
  return SampleFinsAsChain(fins, tolerance, behaviour, how.trimAtVertices, how.budget, points);
}

bool LoopSamplesToParamSpace(MX_SURF_t surf, std::vector<MX_VECTOR_t>& points,
                             std::vector<MX_UV_t>& uvs, LoopWindings& windings, int behaviour) {
  uvs.clear();
  windings = {};
  if (Surf::ParameterisePositions(surf, points, uvs, /*unwrap=*/true) != MX_ERROR_none)
    return false;
  SurfParamSpace space;
  if (Surf::AskParams(surf, space.uPeriodic, space.vPeriodic, space.uCollapsed, space.vCollapsed,
                      &space.box) != MX_ERROR_none)
    return false;
  // With no seam and no collapsed side the first mapping is final, and the windings stay zero.
  if (!space.uPeriodic && !space.vPeriodic && !space.AnyCollapsed()) return true;

  if (space.AnyCollapsed()) {
    MX_UVBOX_t limits{};
    if (!CollapsedLimits(surf, space, behaviour, limits)) return false;
    DropCollapsedSamples(space, limits, points, uvs);
    // A loop that lies wholly at collapsed sides has no usable parameters left, which is a
    // failure. An empty list on a surface without such sides passes as a success below.
    if (uvs.empty()) return false;
  }

  if (uvs.empty()) return true;
  const double du = space.USpan(), dv = space.VSpan();
  // Half a span is only a first filter, because coarse samples make the ends of a loop look far
  // apart or hide how far it runs. Both windings stay zero if neither direction passes it.
  const bool crossesUSeam = space.uPeriodic && std::abs(uvs.back().u - uvs.front().u) > 0.5 * du;
  const bool crossesVSeam = space.vPeriodic && std::abs(uvs.back().v - uvs.front().v) > 0.5 * dv;
  if (!crossesUSeam && !crossesVSeam) return true;

  // Refining shortens the open gap between last and first sample, so the travel of a winding loop
  // nears a full period. Four even samples round 360 degrees travel 270; with two points added per
  // chord there are twelve, travelling 330, well above 0.66 of the period (237.6). The caller gets
  // the denser points too, and the parameters must be computed afresh to match them.
  SubdivideClosedPolyline(points, kSeamSubdivision);
  if (Surf::ParameterisePositions(surf, points, uvs, /*unwrap=*/true) != MX_ERROR_none)
    return false;
  if (space.uPeriodic) windings.u = WindingSign(uvs.back().u - uvs.front().u, du);
  if (space.vPeriodic) windings.v = WindingSign(uvs.back().v - uvs.front().v, dv);
  return true;
}

bool SampleFaceLoopPoints(MX_LOOP_t loop, double tolerance, int behaviour,
                          std::vector<MX_UV_t>& uvs, LoopWindings& windings, int budget,
                          std::vector<MX_VECTOR_t>* points, MX_SURF_t surf) {
  uvs.clear();
  windings = {};
  std::vector<MX_VECTOR_t> ownPoints;
  // Samples go straight into the caller's list when there is one, so after a failure it may hold
  // part of the loop.
  std::vector<MX_VECTOR_t>& samples = points != nullptr ? *points : ownPoints;
  samples.clear();
  const LoopSampling how{.trimAtVertices = true,
                         .budget = budget,
                         .classifyFins = ClassifiesFinsForFaceSamples(behaviour)};
  if (!SampleLoopPoints(loop, tolerance, samples, behaviour, how)) return false;
  // A caller that knows the surface can pass it and spare this query; zero means take the loop's
  // own.
  if (surf == 0 && Loop::AskSurf(loop, surf) != MX_ERROR_none) return false;
  return LoopSamplesToParamSpace(surf, samples, uvs, windings, behaviour);
}

// The chord from the last point back to the first is divided as well. A count of 2 adds points at
// 1/3 and 2/3 of each chord and triples the list. They lie on the straight chords, not on the
// curves that were sampled.
bool SubdivideClosedPolyline(std::vector<MX_VECTOR_t>& points, int count) {
  std::vector<MX_VECTOR_t> dense;
  dense.reserve(points.size() * (count + 1));
  for (std::size_t i = 0; i < points.size(); ++i) {
    const MX_VECTOR_t& from = points[i];
    const MX_VECTOR_t& to = points[(i + 1) % points.size()];
    dense.push_back(from);
    for (int k = 1; k <= count; ++k)
      dense.push_back(from + (to - from) * (static_cast<double>(k) / (count + 1)));
  }
  points = std::move(dense);
  return true;
}

// One box covers the loops together, while the budget applies to each loop by itself. A face
// without loops gives false, and the box is reset even when the call fails.
bool FaceLoopBoxes(MX_FACE_t face, int behaviour, double tolerance, VHL_NonAlignedBox& box) {
  box.Reset();
  std::vector<int> loops;
  if (Face::AskLoopsVector(face, loops) != MX_ERROR_none) return false;
  std::vector<MX_VECTOR_t> all, loopPoints;
  for (const MX_LOOP_t loop : loops) {
    if (!SampleLoopPoints(loop, tolerance, loopPoints, behaviour,
                          {.trimAtVertices = true, .budget = kFaceBoxBudget}))
      return false;
    all.insert(all.end(), loopPoints.begin(), loopPoints.end());
  }
  if (all.empty()) return false;
  box.Fit(all);
  return true;
}

}  // namespace mendrix
