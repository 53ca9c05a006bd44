/*
 * Chooses exact directions for the model's directions to snap onto and registers them as extra
 * property ids. AddSeedDirections first accepts the fixed seeds that some model direction nearly
 * matches, in either sense. From 38.0.1 AddPerpendicularDirections then takes the model directions
 * in the plane of each seed, turns them into angles, groups these into runs and derives further
 * candidates from seeds, right-angled pairs or single runs. Both steps share one candidate list,
 * which CandidateDirections keeps free of near duplicates during the second. Ids are created only
 * after the directory queries, so new directions never influence the search.
 */
#include "core/asolver/properties/seed_directions.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <ranges>

#include "api/version.h"
#include "core/asolver/properties/property_directory.h"
#include "core/asolver/properties/property_evaluator.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/relations/comparators.h"
#include "core/util/sort/sort.h"
#include "core/util/vector/angles.h"
#include "core/util/vector/exact_vector.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kPerpendicularClusters = Release(38, 0, 1);
// References include the seed's plane's own reference at angle 0, and runs are matched to
// references and partners more loosely.
constexpr int kLooserClusters = Release(38, 0, 4);

// A model direction this near a seed makes it a candidate.
constexpr double kSeedQueryTolerance = 1e-7;
// The final test of a seed, ten times tighter than the directory query that supplies the
// directions to test.
constexpr double kSeedAngle = 1e-8;
constexpr double kSeedBoxHalfSize = 5e-9;
// A direction is perpendicular to a seed when their dot product is below this.
constexpr double kPerpendicularDot = 1e-8;
constexpr double kOldReferenceTolerance = 1e-8;
// Absorbs rounding when run ends are compared, and counts as no spread at all within a run.
constexpr double kSameAngle = 1e-11;
// Larger than any angle difference, for "nearer than every earlier member".
constexpr double kNoNearest = 4.0;
// Starting distance for FindValueClosestToMid, above any distance between two plane angles, which
// stay at or only slightly above pi.
constexpr double kNoMiddle = 8.0;
constexpr double kPi = std::numbers::pi;

// One over the square root of 2 and of 3, which give the diagonals unit length.
constexpr double kR = 0.7071067811865476;
constexpr double kC = 0.5773502691896257;

// Each line appears in one sense only, so comparisons must allow for the opposite.
// kPerpendicularSeeds refers to these entries by position; reordering them means renumbering that
// table.
constexpr SeedDirections kSeeds{{{1, 0, 0},
                                 {0, 1, 0},
                                 {0, 0, 1},
                                 {kR, kR, 0},
                                 {kR, 0, kR},
                                 {0, kR, kR},
                                 {kR, -kR, 0},
                                 {kR, 0, -kR},
                                 {0, kR, -kR},
                                 {-kC, kC, kC},
                                 {kC, -kC, kC},
                                 {kC, kC, -kC},
                                 {kC, kC, kC}}};

// For each seed, the seeds perpendicular to it, -1 for none; the first is the reference of the
// seed's plane.
constexpr int kNoSeed = -1;
// Axes and face diagonals have four perpendicular seeds, space diagonals three, hence the padding.
// Row 3 belongs to (kR, kR, 0) and lists seed 9, (-kC, kC, kC), as their dot product is zero. The
// first entry must be a real seed, since it is used without a check.
constexpr std::array<std::array<int, 4>, 13> kPerpendicularSeeds{{{1, 2, 5, 8},
                                                                  {2, 0, 4, 7},
                                                                  {0, 1, 3, 6},
                                                                  {2, 6, 9, 10},
                                                                  {1, 7, 9, 11},
                                                                  {0, 8, 10, 11},
                                                                  {2, 3, 11, 12},
                                                                  {1, 4, 10, 12},
                                                                  {0, 5, 9, 12},
                                                                  {3, 4, 8, kNoSeed},
                                                                  {3, 7, 5, kNoSeed},
                                                                  {4, 5, 6, kNoSeed},
                                                                  {6, 7, 8, kNoSeed}}};

// The directions of the model perpendicular to one seed, by their angle in the seed's plane.
struct PlaneDirections {
  // Runs parallel to vectors: entry k of both describes the same direction, so they must be
  // reordered together.
  std::vector<double> angles;
  std::vector<MX_VECTOR_t> vectors;
  std::vector<int> bounds;  // run j is [bounds[j], bounds[j + 1])

  int RunCount() const { return bounds.empty() ? 0 : static_cast<int>(bounds.size()) - 1; }
  double Lo(int run) const { return angles[bounds[run]]; }
  // The last member is the largest only because the angles are sorted.
  double Hi(int run) const { return angles[bounds[run + 1] - 1]; }

  // Sorts a list of indices along with the angles and then rebuilds vectors in that order. Bounds
  // are not adjusted, so they must be built after the last sort.
  void Sort() {
    std::vector<int> order(angles.size());
    std::iota(order.begin(), order.end(), 0);
    SortWithCompanion(angles, order);
    std::vector<MX_VECTOR_t> sorted;
    for (const int index : order) sorted.push_back(vectors[index]);
    vectors = std::move(sorted);
  }
};

// The candidates, with a box tree over them and their opposites, so that whether a direction is
// far from all of them is asked of the few whose boxes lie near it. A chord is shorter than its
// angle, so none that is near is missed.
class CandidateDirections {
 public:
  // Keeps a reference to the caller's list and appends to it. The list must outlive this object
  // and change only through it, because tree items refer to positions in it.
  CandidateDirections(std::vector<MX_VECTOR_t>& list, double tolerance)
      : list_(list), tolerance_(tolerance) {
    for (std::size_t i = 0; i < list_.size(); ++i) Index(static_cast<int>(i));
  }

  void AppendIfFar(const MX_VECTOR_t& direction) {
    std::vector<int> near;
    const MX_VECTOR_t unit = UnitVector(direction);
    // The tree only narrows the choice; the angle test below decides.
    tree_.FindOverlapsOfBox(BoxFromCorners(unit, unit), near, tolerance_);
    for (const int item : near) {
      if (!IsFarFromDirections(direction, {list_[std::abs(item) - 1]}, tolerance_)) return;
    }
    list_.push_back(direction);
    // Indexed at once, so the next direction is also compared with this one.
    Index(static_cast<int>(list_.size()) - 1);
  }

 private:
  // Item i + 1 for candidate i, and -(i + 1) for its opposite.
  void Index(int i) {
    // Counting from 1 lets the sign mark the opposite, which item 0 could not show.
    const MX_VECTOR_t unit = UnitVector(list_[i]);
    tree_.Insert(i + 1, BoxFromCorners(unit, unit));
    tree_.Insert(-(i + 1), BoxFromCorners(-unit, -unit));
  }

  std::vector<MX_VECTOR_t>& list_;
  double tolerance_;
  BoxTree tree_{0};
};

// The representative of a run without a partner: the member nearest the run's mean angle.
int RunRepresentative(const PlaneDirections& plane, int run) {
  const int begin = plane.bounds[run], end = plane.bounds[run + 1];
  // With one or two members, or a negligible spread, the mean favours none, so the first is taken.
  // Otherwise angles 0.1, 0.2 and 0.6 have mean 0.3 and the member at 0.2 is chosen, so the result
  // is an actual model direction and not an average.
  if (end - begin <= 2 || plane.Hi(run) - plane.Lo(run) <= kSameAngle) return begin;
  double mean = 0.0;
  for (int k = begin; k < end; ++k) mean += plane.angles[k];
  mean /= end - begin;
  int best = begin;
  double nearest = kNoNearest;
  for (int k = begin; k < end; ++k) {
    const double distance = std::fabs(plane.angles[k] - mean);
    if (distance < nearest) {
      nearest = distance;
      best = k;
    }
  }
  return best;
}

// The first later run at a right angle to run j; lo and hi become the overlap. Runs are sorted by
// angle, so only those whose ends lie within a right angle of run j's, a range found by binary
// search, can overlap it; the rest are never looked at.
int FindPartner(const PlaneDirections& plane, int j, const std::vector<bool>& used, bool looser,
                double& lo, double& hi) {
  // Looking at later runs is enough: angles are folded into a half turn, so of two perpendicular
  // lines one lies a quarter turn above the other.
  const auto later = std::views::iota(j + 1, plane.RunCount());
  const auto first = std::ranges::partition_point(
      later, [&](int m) { return !(plane.Hi(m) - kPi / 2 + kSameAngle > plane.Lo(j)); });
  const auto last = std::ranges::partition_point(
      first, later.end(), [&](int m) { return plane.Lo(m) - kPi / 2 < plane.Hi(j) + kSameAngle; });
  // A true overlap with any run is preferred; only then are runs accepted that merely touch within
  // kSameAngle. Two single-angle runs exactly a right angle apart have low == high and so match in
  // the second pass.
  for (const double slack : {0.0, kSameAngle}) {
    for (auto run = first; run != last; ++run) {
      const int m = *run;
      if (looser && used[m]) continue;
      // The later run is turned back by a quarter turn, so both intervals are compared at run j's
      // angles.
      const double low = std::max(plane.Lo(j), plane.Lo(m) - kPi / 2);
      const double high = std::min(plane.Hi(j), plane.Hi(m) - kPi / 2);
      if (slack == 0.0 ? high > low : high + slack > low) {
        lo = low;
        hi = high;
        // Within the slack low may exceed high, so the overlap is reduced to its midpoint to keep
        // lo <= hi.
        if (slack != 0.0) lo = hi = (low + high) / 2;
        return m;
      }
    }
  }
  return -1;
}

// Handles one seed: projects the perpendicular model directions into its plane, groups their
// angles into runs, and lets each run become a seed, half of a right-angled pair or a
// representative.
void ClusterAroundSeed(const SeedDirections& seeds, int index, bool looser, double angularTolerance,
                       double referenceTolerance, CandidateDirections& candidates,
                       const NormalPropertyDirectory& directory, const NormalEvaluator& evaluator) {
  const MX_VECTOR_t& seed = seeds[index];
  std::vector<int> found;
  directory.FindNearDirection(seed, kSeedQueryTolerance, found);
  if (found.empty()) return;
  const auto& row = kPerpendicularSeeds[index];
  const MX_VECTOR_t& reference = seeds[row[0]];
  // Together with reference this forms a right-angled frame of the plane, reference at angle 0 and
  // across at a quarter turn.
  const MX_VECTOR_t across = PreciseUnitVector(Cross(seed, reference));
  const auto planeAngle = [&](const MX_VECTOR_t& v) {
    return std::atan2(Dot(v, across), Dot(v, reference));
  };

  PlaneDirections plane;
  for (const int id : found) {
    const MX_VECTOR_t d = evaluator.GetDirection(id);
    if (std::fabs(Dot(d, seed)) >= kPerpendicularDot) continue;
    // The two cross products remove the small component along the seed. For seed (0, 0, 1) and d =
    // (1, 0, 1e-9), u is (0, 1, 0) and v is (1, 0, 0).
    const MX_VECTOR_t u = PreciseUnitVector(Cross(seed, d));
    const MX_VECTOR_t v = PreciseUnitVector(Cross(u, seed));
    double angle = planeAngle(v);
    // A direction and its opposite are the same line, so negative angles move up by a half turn.
    // The vector keeps its sense.
    if (angle < 0.0) angle += kPi;
    plane.angles.push_back(angle);
    plane.vectors.push_back(v);
  }
  const int n = static_cast<int>(plane.angles.size());
  if (n == 0) return;
  if (n == 1 && !looser) {
    candidates.AppendIfFar(plane.vectors[0]);
    return;
  }
  plane.Sort();
  // Angles near 0 and near pi describe nearly the same line but would sort to opposite ends. The
  // low ones are lifted by pi so that they can join the same run.
  if (plane.angles[0] < angularTolerance) {
    plane.angles[0] += kPi;
    // Follows the chain while neighbours are closer than the tolerance; pi is subtracted because
    // the previous angle is already lifted. With tolerance t, angles 0.2t, 0.9t and 3t lift the
    // first two and leave the third.
    for (int k = 1; k < n && plane.angles[k] - (plane.angles[k - 1] - kPi) < angularTolerance;
         ++k) {
      plane.angles[k] += kPi;
    }
    plane.Sort();
  }
  if (n >= 2) {
    plane.bounds.push_back(0);
    for (int k = 1; k < n; ++k) {
      // A run ends where the gap to the next angle exceeds the tolerance. Only neighbours are
      // compared, so a chain of small gaps can make a run wider than the tolerance, which is why
      // widths are tested later.
      if (plane.angles[k] > plane.angles[k - 1] + angularTolerance) plane.bounds.push_back(k);
    }
    plane.bounds.push_back(n);
  }

  // The angles of the seeds in this plane, each with its seed.
  std::vector<double> references;
  std::vector<int> referenceSeeds;
  if (looser) {
    // The loop below places this seed at pi. A run starting just above angularTolerance was not
    // lifted, yet may lie within the wider referenceTolerance of 0, so it needs this entry too.
    references.push_back(0.0);
    referenceSeeds.push_back(row[0]);
  }
  for (const int other : row) {
    if (other == kNoSeed) continue;
    double angle = planeAngle(seeds[other]);
    // Folds negative angles and those near 0 the way the directions were folded. For seed 0, seed
    // 8 lies at -pi/4 and becomes 3 pi/4.
    if (angle < angularTolerance) angle += kPi;
    references.push_back(angle);
    referenceSeeds.push_back(other);
  }

  std::vector<bool> used(plane.RunCount(), false);
  for (int j = 0; j < plane.RunCount(); ++j) {
    const double lo = plane.Lo(j), hi = plane.Hi(j);
    // A run wider than the tolerance has no single direction, so no seed replaces it; it can still
    // find a partner below.
    if (hi - lo > angularTolerance) continue;
    for (std::size_t r = 0; r < references.size(); ++r) {
      if (lo - references[r] < referenceTolerance && references[r] - hi < referenceTolerance) {
        // The exact seed stands in for the measured run. Marking the run used keeps it out of the
        // next pass, and the first matching reference wins.
        candidates.AppendIfFar(seeds[referenceSeeds[r]]);
        used[j] = true;
        break;
      }
    }
  }

  for (int j = 0; j < plane.RunCount(); ++j) {
    if (used[j]) continue;
    double lo = 0.0, hi = 0.0;
    const int m = FindPartner(plane, j, used, looser, lo, hi);
    if (m >= 0) {
      // Prefers a measured direction from run j inside the overlap, then one from its partner a
      // quarter turn on, and only failing both the computed middle angle.
      int k = FindValueClosestToMid(plane.angles, plane.bounds[j], plane.bounds[j + 1],
                                    lo - kSameAngle, hi + kSameAngle);
      if (k < 0) {
        k = FindValueClosestToMid(plane.angles, plane.bounds[m], plane.bounds[m + 1],
                                  lo - kSameAngle + kPi / 2, hi + kSameAngle + kPi / 2);
      }
      const double alpha = k >= 0 ? plane.angles[k] : (lo + hi) / 2;
      const MX_VECTOR_t first =
          k >= 0 ? plane.vectors[k] : reference * std::cos(alpha) + across * std::sin(alpha);
      candidates.AppendIfFar(first);
      // The second direction is computed a quarter turn from the first and not taken from the
      // partner, so the pair is perpendicular up to rounding. If alpha came from the partner, this
      // lands on run j's line, since a half turn changes only the sense.
      candidates.AppendIfFar(reference * std::cos(alpha + kPi / 2) +
                             across * std::sin(alpha + kPi / 2));
      // The partner always comes later in the loop, so this stops it from producing a pair of its
      // own.
      used[m] = true;
      continue;
    }
    // Without a partner, a run too wide to stand for one direction contributes nothing.
    if (plane.Hi(j) - plane.Lo(j) > angularTolerance) continue;
    candidates.AppendIfFar(plane.vectors[RunRepresentative(plane, j)]);
  }
}

}  // namespace

const SeedDirections& SeedDirectionTable() { return kSeeds; }

// Works in two stages, choosing candidates and then registering them, so the directory is
// unchanged while it is being searched.
bool AddSeedDirections(const int& version, std::vector<int>& propertyIds,
                       std::set<int>& eligibleIds, NormalEvaluator& evaluator,
                       NormalPropertyDirectory& directory, std::map<int, int>& category,
                       std::map<int, std::set<int>>& surfaceFaces) {
  std::vector<MX_VECTOR_t> candidates;
  std::vector<int> found;
  for (const MX_VECTOR_t& seed : kSeeds) {
    directory.FindNearDirection(seed, kSeedQueryTolerance, found);
    for (const int id : found) {
      const MX_VECTOR_t d = evaluator.GetDirection(id);
      // Both senses are tested because the table holds only one of each opposite pair. One match
      // is enough, and the break keeps the seed from being added twice.
      if (PreciseAngleBetween(seed, d) < kSeedAngle || PreciseAngleBetween(seed, -d) < kSeedAngle) {
        candidates.push_back(seed);
        break;
      }
    }
  }
  if (IsVersionAtLeast(version, kPerpendicularClusters) &&
      !AddPerpendicularDirections(version, kSeeds, candidates, directory, evaluator)) {
    return false;
  }
  // Goes backwards, so cluster directions are registered before the plain seeds, and the order of
  // propertyIds follows from that.
  for (auto candidate = candidates.rbegin(); candidate != candidates.rend(); ++candidate) {
    int id = 0;
    evaluator.AddDirection(*candidate, id);
    // Stored in both senses, the opposite under the negated id, so either sense leads back to the
    // same id.
    if (!directory.InsertDirection(id, *candidate, false, kSeedBoxHalfSize) ||
        !directory.InsertDirection(-id, -*candidate, false, kSeedBoxHalfSize)) {
      return false;
    }
    propertyIds.push_back(id);
    surfaceFaces[id] = {};
    category[id] = kSeedCategory;
    eligibleIds.insert(id);
  }
  return true;
}

bool AddPerpendicularDirections(const int& version, const SeedDirections& seeds,
                                std::vector<MX_VECTOR_t>& candidates,
                                NormalPropertyDirectory& directory,
                                const NormalEvaluator& evaluator) {
  const bool looser = IsVersionAtLeast(version, kLooserClusters);
  const double angularTolerance = ThreadRelationTolerances().angular;
  // From 38.0.4 a run may lie ten times the angular tolerance from a seed and still snap to it;
  // before, the limit was fixed.
  const double referenceTolerance = looser ? 10.0 * angularTolerance : kOldReferenceTolerance;
  // The cluster queries need the directory out of parallel mode. No path in between returns early,
  // so the mode is restored below for the caller.
  directory.SetParallelMode(false);
  // The seeds already accepted are indexed first, so a cluster lying along one of them is not
  // added again.
  CandidateDirections indexed(candidates, angularTolerance);
  for (int index = 0; index < static_cast<int>(seeds.size()); ++index) {
    ClusterAroundSeed(seeds, index, looser, angularTolerance, referenceTolerance, indexed,
                      directory, evaluator);
  }
  directory.SetParallelMode(true);
  return true;
}

// Scans the whole range, so it does not depend on sorted values. For 0.1, 0.4 and 0.55 with limits
// 0.3 and 0.6 the middle is 0.45 and the result is index 1.
int FindValueClosestToMid(const std::vector<double>& values, int begin, int end, double lo,
                          double hi) {
  if (begin >= end) return -1;
  const double mid = (lo + hi) / 2;
  double best = kNoMiddle;
  int result = -1;
  for (int k = begin; k < end; ++k) {
    if (lo <= values[k] && values[k] <= hi && std::fabs(mid - values[k]) < best) {
      best = std::fabs(mid - values[k]);
      result = k;
    }
  }
  return result;
}

// An empty list counts as far. The limit itself also does, since only a strictly smaller angle is
// near.
bool IsFarFromDirections(const MX_VECTOR_t& v, const std::vector<MX_VECTOR_t>& list,
                         double tolerance) {
  for (const MX_VECTOR_t& c : list) {
    double angle = AngleBetweenStable(v, c);
    // Folds the angle to at most a right angle, so a nearly opposite direction counts as near.
    if (angle > kPi / 2) angle = kPi - angle;
    if (angle < tolerance) return false;
  }
  return true;
}

}  // namespace mendrix
