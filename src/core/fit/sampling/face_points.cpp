/*
 * Builds point clouds for a face from its boundary and from cells in the parameter space of its
 * surface. SampleFaceForFit and SampleFaceBoundaryForFit find the boundary fins, enclose their uv
 * parameters in a region, set the cell sizes and hand over to a cell sampler, which receives the
 * boundary points already in the list. SampleFaceInterior filters a plain grid instead and can
 * fall back on SampleFaceForFit. The behaviour number passed along selects the steps that a
 * release takes.
 */
#include "core/fit/sampling/face_points.h"

#include <algorithm>
#include <array>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/fit/sampling/uv_cells.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/util/bounds/non_aligned_box.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/parameters.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Points = std::vector<MX_VECTOR_t>;

constexpr int kParamsPerFin = 30;
constexpr double kMinLength = 1e-7;
constexpr double kNoFraction = 1e-11;
constexpr double kDefaultCell = 0.001;
constexpr double kBoundaryChord = 0.001;
constexpr double kBoundarySpacingShare = 0.1;
constexpr double kMinSpacingShare = 0.001;  // of the largest cell
constexpr double kSmallestCellShare = 0.05;
constexpr double kThinNetArea = 1e-13;
constexpr double kThinNetWidth = 2.5e-6;
constexpr double kLongAndThinRatio = 1000.0;
constexpr double kLongAndThinDivisor = 20.0;
constexpr FaceSampling kFallbackSampling{.spacing = 1e-7, .fraction = 0.02};

bool SamplesFinCurves(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 0, 0)); }
bool FallsBackOnBoxes(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 0, 4)); }
bool BudgetsFins(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 0, 10)); }
bool AsksFineBox(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 1, 0)); }
bool AcceptsOnlyLoop(int behaviour) { return IsVersionAtLeast(behaviour, Release(32, 1, 2)); }
bool RefinesThinFaces(int behaviour) { return IsVersionAtLeast(behaviour, Release(34, 0, 5)); }
bool SpotsThinNets(int behaviour) { return IsVersionAtLeast(behaviour, Release(34, 1, 7)); }

bool FindBoundary(MX_FACE_t face, bool orOnlyLoop, MX_SURF_t& surf, std::vector<int>& fins) {
  MX_LOOP_t loop = MX_ENTITY_null;
  if (Face::AskSurf(face, surf) != MX_ERROR_none ||
      Face::FindOuterLoop(face, loop) != MX_ERROR_none)
    return false;
  // Without an outer loop, the only loop of the face may stand in, but not on a periodic surface,
  // where a loop can run round the surface without enclosing a region.
  if (loop == MX_ENTITY_null) {
    bool inU = false, inV = false;
    double uPeriod = 0.0, vPeriod = 0.0;
    if (!orOnlyLoop || Face::AskOnlyLoop(face, loop) != MX_ERROR_none) return false;
    if (Surf::AskPeriodsAndRanges(surf, inU, inV, uPeriod, vPeriod) != MX_ERROR_none || inU || inV)
      return false;
  }
  return Loop::AskFinsVector(loop, fins) == MX_ERROR_none;
}

bool SampleFinsForFit(const std::vector<int>& fins, const ChordLimits& limits, Points& points,
                      int budget) {
  Points along;
  for (const MX_FIN_t fin : fins) {
    // The budget holds for each fin and not for the whole loop. A failure leaves the points of the
    // fins before it in place.
    if (!SampleFinCurve(fin, limits, along, true, budget)) return false;
    points.insert(points.end(), along.begin(), along.end());
  }
  return true;
}

bool FindUVBoxCorners(MX_FACE_t face, std::vector<MX_UV_t>& uvs) {
  MX_UVBOX_t box{};
  if (Face::FindUVBox(face, box) != MX_ERROR_none) return false;
  uvs = {{box.umin, box.vmin}, {box.umax, box.vmin}, {box.umax, box.vmax}, {box.umin, box.vmax}};
  return true;
}

bool HasThinNet(MX_SURF_t surf) {
  Points net;
  VHL_NonAlignedBox box;
  if (Common::AskEntityClass(surf) != MX_CLASS_bsurf ||
      Common::AskBSurfControlPoints(surf, net) != MX_ERROR_none || !box.Fit(net)) {
    return false;
  }
  // Half extents are doubled to give full sizes, and both tests must hold. A width of 1e-6 with a
  // depth of 1e-8 is thin, while a width of 1 with a depth of 1e-9 is not, as its area is too
  // large.
  const double width = 2.0 * box.halfExtents[1];
  const double depth = 2.0 * box.halfExtents[2];
  return width * depth < kThinNetArea && depth < kThinNetWidth;
}

// Zero when no box can be found.
MX_VECTOR_t FaceExtents(MX_FACE_t face, MX_SURF_t surf, int behaviour) {
  MX_NABOX_t oriented{};
  // A thin net skips the oriented box even where the kernel could find one, and goes on to the
  // plain box below.
  if (!(SpotsThinNets(behaviour) && HasThinNet(surf)) &&
      Topol::FindNonAlignedBox(face, oriented, AsksFineBox(behaviour)) == MX_ERROR_none) {
    return MaxCorner(oriented.box) - MinCorner(oriented.box);
  }
  MX_BOX_t box{};
  if (!FallsBackOnBoxes(behaviour) || Topol::FindBox(face, box) != MX_ERROR_none) return {};
  return MaxCorner(box) - MinCorner(box);
}

double FaceSize(MX_FACE_t face, MX_SURF_t surf, const Points& boundary, int behaviour) {
  const MX_VECTOR_t extents = FaceExtents(face, surf, behaviour);
  std::array<double, 3> sides{extents.x, extents.y, extents.z};
  std::ranges::sort(sides);
  // The diagonal is compared with the middle side, so a wide sheet of no depth does not count.
  // Sides of 2, 0.001 and 0.0001 do, since 2 exceeds 1000 times 0.001.
  const bool longAndThin = Length(extents) > kLongAndThinRatio * sides[1];
  const std::array<double, 3> half = VHL_NonAlignedBox(boundary).halfExtents;
  // The box of the boundary points still gives a size when the extents are zero.
  const double size = std::max(Length(extents), 2.0 * std::hypot(half[0], half[1], half[2]));
  return longAndThin && RefinesThinFaces(behaviour) ? size / kLongAndThinDivisor : size;
}

}  // namespace

bool SampleFaceForFit(MX_FACE_t face, FaceSampling sampling, Points& points, int budget,
                      int behaviour) {
  points.clear();
  CellSampling cells{.spacing = sampling.spacing, .largest = kDefaultCell, .behaviour = behaviour};
  std::vector<int> fins;
  if (!FindBoundary(face, AcceptsOnlyLoop(behaviour), cells.surf, fins)) return false;

  // The boundary is held to a tenth of the spacing asked for: 1e-5 gives a tolerance of 1e-6. The
  // raise of the cell spacing further down does not affect it.
  const ChordLimits limits{std::max(kBoundarySpacingShare * sampling.spacing, kMinLength),
                           kBoundaryChord};
  // A budget of 400 points allows each fin 40. Zero means no limit.
  const int finBudget = BudgetsFins(behaviour) ? 2 * static_cast<int>(std::sqrt(budget)) : 0;
  std::vector<MX_UV_t> uvs;
  // The points must come first, because the second way to find uvs works from them. It is tried
  // only if the fins give no parameters themselves.
  const bool traced = SampleFinsForFit(fins, limits, points, finBudget) &&
                      (Fin::FindSurfParamsOfFins(fins, kParamsPerFin, uvs, true) == MX_ERROR_none ||
                       Surf::ParameterisePositions(cells.surf, points, uvs, true) == MX_ERROR_none);
  if (!traced && !(FallsBackOnBoxes(behaviour) && FindUVBoxCorners(face, uvs))) return false;
  if (!Kdop2D::FromPoints(uvs, cells.region)) return false;

  // A fraction of practically zero keeps the default largest cell and the given spacing.
  // Otherwise, 0.02 of a face of size 0.5 gives a largest cell of 0.01, a spacing of at least 1e-5
  // and, below, a smallest cell of 5e-4. FaceSize reads the boundary points, so this has to follow
  // the tracing.
  if (sampling.fraction > kNoFraction) {
    cells.largest =
        std::max(sampling.fraction * FaceSize(face, cells.surf, points, behaviour), kMinLength);
    cells.spacing = std::max(cells.spacing, kMinSpacingShare * cells.largest);
  }
  cells.smallest = std::max(kSmallestCellShare * cells.largest, kMinLength);
  return SampleUVCellsForFit(cells, budget, points);
}

bool SampleFaceBoundaryForFit(MX_FACE_t face, FaceSampling sampling, Points& points,
                              int behaviour) {
  points.clear();
  CellSampling cells{.spacing = sampling.spacing,
                     .smallest = kMinLength,
                     .largest = kDefaultCell,
                     .behaviour = behaviour};
  if (sampling.fraction > kNoFraction) {
    // If the kernel finds no box, the default largest cell stays.
    if (MX_NABOX_t oriented{}; Topol::FindNonAlignedBox(face, oriented, false) == MX_ERROR_none) {
      const double diagonal = Distance(MinCorner(oriented.box), MaxCorner(oriented.box));
      cells.largest = std::max(kMinLength, sampling.fraction * diagonal);
    }
    cells.spacing = std::max(cells.spacing, kMinSpacingShare * cells.largest);
  }
  std::vector<int> fins;
  std::vector<MX_UV_t> uvs;
  if (!FindBoundary(face, false, cells.surf, fins) ||
      Fin::FindSurfParamsOfFins(fins, kParamsPerFin, uvs, true) != MX_ERROR_none ||
      !Kdop2D::FromPoints(uvs, cells.region)) {
    return false;
  }
  // The fins are sampled with the cell limits themselves, so the spacing must have been raised by
  // now. Older behaviour evaluates the surface at the uvs that made the region.
  const bool traced = SamplesFinCurves(behaviour)
                          ? SampleFinsForFit(fins, {cells.spacing, cells.largest}, points, 0)
                          : Surf::EvalUVList(cells.surf, uvs, points) == MX_ERROR_none;
  return traced && SampleUVCellsDepthFirst(cells, points);
}

bool SampleFaceInterior(MX_FACE_t face, Points& points, int grid, bool fallback) {
  points.clear();
  MX_UVBOX_t box{};
  MX_SURF_t surf = MX_ENTITY_null;
  Points positions;
  std::vector<int> holders;
  if (Face::FindUVBox(face, box) != MX_ERROR_none || Face::AskSurf(face, surf) != MX_ERROR_none ||
      Surf::EvalGrid(surf, grid, grid, box, positions) != MX_ERROR_none ||
      Face::ContainsVectorsVector(face, positions, holders, true) != MX_ERROR_none) {
    // The number of grid points becomes the budget, so a grid of 10 allows 100.
    return fallback &&
           SampleFaceForFit(face, kFallbackSampling, points, grid * grid, BehaviourInEffect());
  }
  for (std::size_t i = 0; i < holders.size(); ++i) {
    // Holders run parallel to the positions. If none of them is this face, the result is an empty
    // list and still a success.
    if (holders[i] == face) points.push_back(positions[i]);
  }
  return true;
}

}  // namespace mendrix
