/*
 * Classifies a face as narrow or not by testing sample points against its boundary. The points
 * come from a faceting or, failing that, from a grid, and quick tests on the whole set may settle
 * the answer as narrow before distances are measured. Otherwise the points not marked as boundary
 * are checked in turn, either by asking the kernel for the nearest edge or by searching a tree of
 * sampled loop segments, and the first one too far away ends the search. The behaviour number
 * decides which of these steps run.
 */
#include "core/healutil/faces/face_narrowness.h"

#include <algorithm>
#include <set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/range.h>

#include "api/version.h"
#include "core/fit/sampling/face_points.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/geometry/segments.h"
#include "kernel/codes.h"
#include "kernel/face/facets.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/range.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Also gates the box test in MeasureFaceByFacets, so below this release a face is judged by grid
// points and edge distances alone.
bool FacetsFirst(int behaviour) { return IsVersionAtLeast(behaviour, Release(26, 0, 0)); }
bool TestsFlatness(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 0, 4)); }
bool UsesSegmentTree(int behaviour) { return IsVersionAtLeast(behaviour, Release(31, 1, 0)); }
bool RefusesAmbiguousFacets(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(31, 1, 1));
}

constexpr int kInteriorGrid = 17;
// Above this many points the boundary is sampled into a tree instead of asked of the kernel.
constexpr std::size_t kMostPointsForEdgeTest = 300;
constexpr int kLoopSampleBudget = 50000;
// The faceting and the loop samples follow the face within these shares of the width, clamped.
constexpr double kFacetShare = 0.05;
// For a width of 1e-4 facets get 5e-6 and loops 1e-6. For 1e-2 the shares of 5e-4 and 1e-4 become
// 5e-4 and 1e-5, since loops have the tighter cap. For 1e-7 both rise to the floor of 5e-8.
constexpr double kLoopShare = 0.01;
constexpr double kFinestSampling = 5e-8;
constexpr double kCoarsestFacets = 5e-4;
constexpr double kCoarsestLoopSamples = 1e-5;
// Points spread this many times wider than they stand out of their plane lie flat.
constexpr double kFlatnessRatio = 20.0;

double Clamped(double value, double low, double high) { return std::clamp(value, low, high); }

using Points = std::vector<MX_VECTOR_t>;

// A fitted box has its half extents largest first.
double MedianHalfExtent(const VHL_NonAlignedBox& box) { return box.halfExtents[1]; }

// The set refers to the points by index, so the two must be replaced or emptied together.
struct CoverPoints {
  Points points;
  std::set<int> boundary;  // indices of the points on the face's boundary

  // Also true when both are empty, so a face that yields no points counts as narrow unless
  // MeasureFaceByFacets has dealt with the empty case before.
  bool OnlyBoundary() const { return points.size() == boundary.size(); }
};

enum class Sampled { kPoints, kFailed };

Sampled SampleCover(MX_FACE_t face, double width, int behaviour, CoverPoints& cover) {
  if (FacetsFirst(behaviour)) {
    const double tolerance = Clamped(kFacetShare * width, kFinestSampling, kCoarsestFacets);
    const int code =
        Face::FacetInUVBox(face, tolerance, tolerance, cover.points, &cover.boundary, 0.0);
    if (code == MX_ERROR_none) return Sampled::kPoints;
    // Too small to facet is an answer, not a failure: the cover goes back empty and the caller
    // decides what that means. Falling through to the grid would lose this.
    if (code == MX_ERROR_too_small_to_facet) {
      cover = {};
      return Sampled::kPoints;
    }
    // Any other faceting error, and this one below the release, falls through to the grid.
    if (code == MX_ERROR_no_unique_answer && RefusesAmbiguousFacets(behaviour))
      return Sampled::kFailed;
  }
  // Indices left by a failed faceting would name unrelated grid points and exempt them from the
  // distance test. With the set empty, each grid point is tested as an interior one.
  cover.boundary.clear();
  return SampleFaceInterior(face, cover.points, kInteriorGrid, false) ? Sampled::kPoints
                                                                      : Sampled::kFailed;
}

// Whether the boxes of the points, or of their two halves, are thin enough to settle it.
bool ThinByBoxes(const Points& points, double width, int behaviour) {
  const VHL_NonAlignedBox box(points);
  // The middle extent is the width of a strip, as the largest is its length. With width 0.2 and
  // half extents 5, 0.08 and 0.01, 0.1 exceeds 0.08 and the face is thin.
  if (width / 2 > MedianHalfExtent(box)) return true;
  const std::array<double, 3>& h = box.halfExtents;
  if (TestsFlatness(behaviour) && h[1] > kFlatnessRatio * h[2]) return true;
  unsigned axis = 0;
  // A bent strip can fill a wide box although it is thin all along. Halving the points across the
  // longest axis gives each part its own fitted box, and both must pass the same test as the
  // whole.
  if (!box.LongestAxis(2 * width, axis)) return false;
  VHL_NonAlignedBox lower, upper;
  return box.SplitPoints(behaviour, points, axis, 0.5, lower, upper) &&
         width / 2 > MedianHalfExtent(lower) && width / 2 > MedianHalfExtent(upper);
}

// The boundary as segments in a tree. A loop's samples are joined among themselves only, never to
// those of the next loop.
struct BoundarySegments {
  explicit BoundarySegments(int behaviour) : tree(behaviour) {}

  void AddLoop(const Points& samples) {
    for (std::size_t k = 1; k < samples.size(); ++k) {
      const MX_VECTOR_t& a = samples[k - 1];
      const MX_VECTOR_t& b = samples[k];
      // This keeps the two end points for PointSegmentDistance, while the tree needs a box with
      // its corners sorted by coordinate, so the two are built separately.
      segments.push_back(BoxFromCorners(a, b));
      const MX_BOX_t box{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z),
                         std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
      // The id is the count after the push, so ids start at 1. The third segment gets id 3 and
      // sits at index 2, which is why the lookup subtracts one.
      tree.Insert(static_cast<int>(segments.size()), box);
    }
  }

  BoxTree tree;
  std::vector<MX_BOX_t> segments;  // segment k - 1 under id k
};

// Writes the state only when it returns true. Without any segment, the first interior point finds
// nothing close and the face is not narrow.
bool NarrowBySegmentTree(MX_FACE_t face, const CoverPoints& cover, double width, int behaviour,
                         FaceNarrowness& state) {
  const double loopTolerance = Clamped(kLoopShare * width, kFinestSampling, kCoarsestLoopSamples);
  std::vector<int> loops;
  if (Face::AskLoopsVector(face, loops) != MX_ERROR_none) return false;
  BoundarySegments boundary(behaviour);
  Points buffer;
  for (const MX_LOOP_t loop : loops) {
    // Older samplers add to what the buffer holds; the earlier loops would only come again.
    buffer.clear();
    if (!SampleLoopPoints(loop, loopTolerance, buffer, behaviour,
                          {.trimAtVertices = true, .budget = kLoopSampleBudget}))
      return false;
    boundary.AddLoop(buffer);
  }
  std::vector<int> ids;
  for (std::size_t i = 0; i < cover.points.size(); ++i) {
    if (cover.boundary.contains(static_cast<int>(i))) continue;
    const MX_VECTOR_t& point = cover.points[i];
    // The tree only narrows the candidates to boxes near the point, so the exact distance still
    // has to be measured for each id.
    boundary.tree.FindOverlapsOfBox(BoxFromCorners(point, point), ids, width);
    const bool close = std::ranges::any_of(ids, [&](int id) {
      // The segments may stray from the true boundary by the sampling tolerance, so it is added to
      // the distance. With width 1e-3 the tolerance is 1e-5, and a point passes up to 9.9e-4.
      return PointSegmentDistance(point, boundary.segments[id - 1]) + loopTolerance <= width;
    });
    if (!close) {
      state = FaceNarrowness::kNotNarrow;
      return true;
    }
  }
  state = FaceNarrowness::kNarrow;
  return true;
}

bool NarrowByEdges(MX_FACE_t face, const CoverPoints& cover, double width, FaceNarrowness& state) {
  std::vector<int> edges;
  if (Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  for (std::size_t i = 0; i < cover.points.size(); ++i) {
    if (cover.boundary.contains(static_cast<int>(i))) continue;
    MX_RANGE_record_t nearest{};
    if (Topol::RangeArrayVector(edges, cover.points[i], nearest, 0.0) != MX_ERROR_none)
      return false;
    // Here the slack goes the other way: the kernel measures the edges themselves, and a point is
    // too far only from the width plus the linear resolution on.
    if (nearest.distance - width >= kLinearResolution) {
      state = FaceNarrowness::kNotNarrow;
      return true;
    }
  }
  state = FaceNarrowness::kNarrow;
  return true;
}

}  // namespace

bool MeasureFaceByFacets(MX_FACE_t face, double width, FaceNarrowness& state, int behaviour,
                         bool emptyIsSpecial) {
  // The helpers set the state only on success, so a false return always leaves it unclassified.
  state = FaceNarrowness::kUnclassified;
  CoverPoints cover;
  if (SampleCover(face, width, behaviour, cover) == Sampled::kFailed) return false;

  // This must come before OnlyBoundary, which would call an empty cover narrow on a closed surface
  // too.
  if (emptyIsSpecial && cover.points.empty() && cover.boundary.empty()) {
    MX_SURF_t surf = 0;
    bool closed = false;
    if (Face::AskSurf(face, surf) != MX_ERROR_none ||
        Surf::IsPeriodicOrClosed(surf, closed) != MX_ERROR_none)
      return false;
    state = closed ? FaceNarrowness::kUnclassified : FaceNarrowness::kNarrow;
    return true;
  }
  // OnlyBoundary goes first, which also keeps an empty cover from reaching the box fit.
  if (cover.OnlyBoundary() ||
      (FacetsFirst(behaviour) && ThinByBoxes(cover.points, width, behaviour))) {
    state = FaceNarrowness::kNarrow;
    return true;
  }
  // Exactly 300 points still go to the kernel. A failure in the tree path is returned as it is,
  // without trying the edges instead.
  if (cover.points.size() > kMostPointsForEdgeTest && UsesSegmentTree(behaviour))
    return NarrowBySegmentTree(face, cover, width, behaviour, state);
  return NarrowByEdges(face, cover, width, state);
}

}  // namespace mendrix
