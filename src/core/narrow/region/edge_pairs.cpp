// Whether two edges face each other across a region within the tolerance.
#include <algorithm>
#include <cmath>
#include <memory>
#include <set>

#include "api/version.h"
#include "core/fit/principal_frame.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/util/boxtree/chord_and_facet_trees.h"
#include "core/util/geometry/clipping.h"
#include "core/util/geometry/segments.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// Sorts a pair of edges into within tolerance, apart or not measured. The manager's distance query
// comes first, and its code decides how far the measured value is used. If it gives no distance,
// later releases try a range test and then a separation test on chord trees of both edges. That
// test samples each edge against the other and looks at how far the foot points spread.
constexpr double kWithin = 1e-8;
constexpr double kLengthShare = 0.05;  // of the distance: sides shorter than this run apart
constexpr double kWholeChord = 0.9999;
constexpr int kSamplesPerChord = 9;
constexpr double kClosestTolerance = 1e-15;

bool IsOld(int version) { return !IsVersionAtLeast(version, Release(16, 1, 0)); }
bool TestsRange(int version) { return IsVersionAtLeast(version, Release(28, 0, 0)); }
bool TestsSeparation(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

MX_VECTOR_t PointOf(const MX_BOX_t& segment, double fraction) {
  const MX_VECTOR_t from = MinCorner(segment);
  return from + fraction * (MaxCorner(segment) - from);
}

// One pass of the separation test: the foot points, on the other edge's chords, of samples of the
// reference chords that lie within the tolerance of it. True when they show the edges running
// apart: their spread is smaller than the gap.
bool RunsApart(const ChordBoxTree& reference, const ChordBoxTree& other,
               const std::vector<int>& referenceIds, const std::vector<int>& otherIds,
               double tolerance) {
  std::set<int> finished;
  std::vector<MX_VECTOR_t> feet;
  double largest = 0.0;
  // The chords only approximate the curves, so the tolerances of both trees widen the search; the
  // samples below are still held to the plain tolerance.
  const double reach = tolerance + reference.tolerance + other.tolerance;
  for (std::size_t k = 0; k < referenceIds.size(); ++k) {
    // The id lists run in parallel, one clashing pair per index, so a chord can occur several
    // times. Once it has been sampled over its whole length, another pass would only repeat the
    // same feet, as the nearest search covers the whole other tree.
    if (finished.contains(referenceIds[k])) continue;
    const MX_BOX_t chord = reference.Chord(referenceIds[k]);
    MX_INTERVAL_t within{};
    if (!SegmentDistanceWithin(other.Chord(otherIds[k]), reach, chord, within)) continue;
    if (within.high - within.low >= kWholeChord) finished.insert(referenceIds[k]);
    for (int s = 0; s < kSamplesPerChord; ++s) {
      // Nine samples include both ends of the interval: from 0.2 to 0.6 they lie 0.05 apart.
      const double fraction = within.low + (within.high - within.low) * s / (kSamplesPerChord - 1);
      const MX_VECTOR_t sample = PointOf(chord, fraction);
      std::vector<int> nearest;
      double distance = tolerance;
      if (!FindClosestChord(other, sample, nearest, distance, tolerance, kClosestTolerance) ||
          distance >= tolerance) {
        continue;
      }
      largest = std::max(largest, distance);
      for (const int id : nearest) {
        double foot = 0.0;
        const MX_BOX_t near = other.Chord(id);
        PointSegmentDistance(sample, near, &foot);
        feet.push_back(PointOf(near, foot));
      }
    }
  }
  MX_VECTOR_t centre{};
  std::array<MX_VECTOR_t, 3> axes{};
  std::array<double, 3> extents{};
  // Edges that merely pass close by leave their feet bunched together, while edges that run
  // alongside spread them out. An extent of 0.002 against a largest gap of 0.008 means apart; an
  // extent of 0.5 does not. With no feet largest stays 0.0, and the answer is false.
  return PrincipalFrame(feet, centre, axes, extents) && extents[0] < largest;
}

}  // namespace

EdgePairCode NarrowRegion::ClassifyEdgePair(MX_EDGE_t a, MX_EDGE_t b, NarrowFeatureManager& manager,
                                            double& distance, MX_EDGE_t& nearEdge,
                                            std::array<bool, 4>& endFlags) {
  distance = 1000.0;
  double measured = 1000.0;
  std::array<double, 2> lengths{};
  const int code = manager.EdgeToEdgeDistance(a, b, measured, &nearEdge, &lengths, &endFlags);
  const double tolerance = manager.tolerance;
  if (code == MX_ERROR_none) {
    distance = measured;
    // With tolerance 0.01, a distance of 0.010000005 still counts as within.
    return measured - tolerance <= kWithin ? kPairWithin : kPairApart;
  }
  if (code == kDistanceByFallback) {
    distance = measured;
    if (measured - tolerance > kWithin) return kPairApartByFallback;
    const double shorter = std::min(lengths[0], lengths[1]);
    // At a distance of 0.1 the limit is 0.005: a shorter length of 0.02 gives the newer code from
    // 16.1.0 on, and one of 0.004 gives the older code in all releases.
    if (kLengthShare * measured <= std::abs(shorter)) {
      return IsOld(version) ? kPairWithinByFallback : kPairWithinByFallbackNew;
    }
    return kPairWithinByFallback;
  }
  if (TestsRange(version) && manager.IsBeyondTolerance(a, b)) return kPairApart;
  if (!TestsSeparation(version)) return kPairNotMeasured;
  bool apart = false;
  // A test that fails and one that does not show the edges apart end alike, as not measured. In
  // these last branches distance keeps its 1000.0 and is no measurement.
  if (!TestEdgeSeparation(a, b, tolerance, apart) || !apart) return kPairNotMeasured;
  return kPairApartByFallback;
}

bool NarrowRegion::TestEdgeSeparation(MX_EDGE_t a, MX_EDGE_t b, double tolerance, bool& apart) {
  apart = false;
  const std::unique_ptr<ChordBoxTree> treeA(BuildEdgeChordBoxTree(a, nullptr));
  const std::unique_ptr<ChordBoxTree> treeB(BuildEdgeChordBoxTree(b, nullptr));
  if (!treeA || !treeB) return false;
  std::vector<int> idsA, idsB;
  // Without a clash there is nothing to sample, so the test reports failure and not separation.
  if (!ClashChordTrees(*treeA, *treeB, idsA, idsB, tolerance) || idsA.empty()) return false;
  // Either direction is enough; the id lists swap along with the trees to keep the pairs matched.
  apart = RunsApart(*treeA, *treeB, idsA, idsB, tolerance) ||
          RunsApart(*treeB, *treeA, idsB, idsA, tolerance);
  return true;
}

}  // namespace mendrix
