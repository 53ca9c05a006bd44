/*
 * Puts unordered samples into a sequence along the shape they trace, with an increasing parameter
 * for each, and cleans up such sequences. FitBCurveToSamples does the ordering and fits no curve
 * itself: it divides the cloud until each part is thin, sorts each part along its main axis and
 * joins the parts, in a way that depends on the behaviour. MergeCoincidentSamples relies on
 * neighbours having close parameters, and SmoothSampleSpikes works on the order of the points
 * alone.
 */
#include "core/fit/sampling/sample_order.h"

#include <algorithm>
#include <numeric>
#include <span>

#include "api/version.h"
#include "core/util/bounds/non_aligned_box.h"
#include "core/util/polyline/point_cloud.h"
#include "core/util/sort/sort.h"
#include "core/util/spline/bezier.h"
#include "core/util/vector/measures.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Points = std::vector<MX_VECTOR_t>;

constexpr double kThinRatio = 0.1;
constexpr double kSameParam = 1e-8;
constexpr int kPassesPerStage = 3;

bool ChainsChunks(int behaviour) { return IsVersionAtLeast(behaviour, Release(28, 1, 0)); }

// Points in order along a direction.
struct Run {
  void Reverse() {
    std::ranges::reverse(points);
    std::ranges::reverse(params);
    // Negating the reversed parameters keeps them increasing: 1, 2, 4 becomes -4, -2, -1.
    for (double& param : params) param = -param;
    direction = -direction;
  }

  // Adds the next run after a smooth join, and takes on its direction.
  void Append(const Run& next) {
    // The gap is estimated with the old direction, so `direction` may change only at the end. If
    // this run stops at 5 and the gap is 0.5, parameters -2 and -1.5 become 5.5 and 6. An empty
    // run takes the next one from zero.
    const double offset = points.empty() ? 0.0
                                         : params.back() + HermiteArcLengthEstimate(
                                                               points.back(), direction,
                                                               next.points.front(), next.direction);
    for (const double param : next.params) params.push_back(param - next.params.front() + offset);
    points.insert(points.end(), next.points.begin(), next.points.end());
    direction = next.direction;
  }

  // The points before the parameter, and the rest.
  std::pair<Points, Points> SplitAt(double param) const {
    // The parameters must be increasing for this search. A point exactly at the cut goes to the
    // second part.
    const auto cut = points.begin() + (std::ranges::lower_bound(params, param) - params.begin());
    return {{points.begin(), cut}, {cut, points.end()}};
  }

  Points points;
  std::vector<double> params;
  MX_VECTOR_t direction{};
};

// A cloud sorted along the main axis of its box, with parameters measured from the centre.
struct SortedCloud {
  bool Sort(const Points& points) {
    if (!box.Fit(points)) return false;
    run.direction = UnitVector(HalfAxis());
    for (const MX_VECTOR_t& point : points) {
      run.params.push_back(Dot(point - box.centre, run.direction));
    }
    sources.resize(points.size());
    std::iota(sources.begin(), sources.end(), 0);
    if (!SortWithCompanion(run.params, sources)) return false;
    for (const int source : sources) run.points.push_back(points[source]);
    return true;
  }

  MX_VECTOR_t HalfAxis() const { return box.axes[0] * box.halfExtents[0]; }

  bool IsThin(double thickness) const {
    // A box also counts as thin when it is over ten times as long as it is wide, whatever the
    // thickness.
    return 2.0 * box.halfExtents[1] < thickness ||
           box.halfExtents[1] < kThinRatio * box.halfExtents[0];
  }

  bool OpposesInputOrder() const {
    int votes = 0;
    // Each pair of sorted neighbours votes on whether the input ran the same way. Sources 3, 2, 0,
    // 1 give two votes against and one for, so the run opposes the input. A tie does not.
    for (std::size_t i = 1; i < sources.size(); ++i) votes += sources[i] > sources[i - 1] ? 1 : -1;
    return votes < 0;
  }

  VHL_NonAlignedBox box;
  Run run;
  std::vector<int> sources;  // where each sorted point stood in the input
};

// Appends thin chunks, and two ends for each.
bool SplitSamplesIntoChunks(double thickness, const Points& points, std::vector<Run>& chunks,
                            Points& ends) {
  SortedCloud cloud;
  if (!cloud.Sort(points)) return false;
  if (cloud.IsThin(thickness)) {
    // Chunk i owns ends 2i and 2i + 1, the low one first. The order and senses of the chain are
    // applied to the chunks by that index, so ends and chunks must be appended together.
    ends.push_back(cloud.box.centre - cloud.HalfAxis());
    ends.push_back(cloud.box.centre + cloud.HalfAxis());
    chunks.push_back(std::move(cloud.run));
    return true;
  }
  // Parameters are measured from the centre of the box, so zero cuts its length in half.
  const auto [first, second] = cloud.run.SplitAt(0.0);
  return !second.empty() && SplitSamplesIntoChunks(thickness, first, chunks, ends) &&
         SplitSamplesIntoChunks(thickness, second, chunks, ends);
}

Run JoinSampleChunks(std::vector<Run>& chunks, std::span<const int> order,
                     std::span<const int> senses) {
  Run joined;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Run& chunk = chunks[order[i]];
    if (senses[i] < 0) chunk.Reverse();
    joined.Append(chunk);
  }
  return joined;
}

bool OrderSamplesByChunks(double thickness, const Points& points, Run& ordered) {
  std::vector<Run> chunks;
  Points ends;
  std::vector<int> order, senses;
  if (!SplitSamplesIntoChunks(thickness, points, chunks, ends)) return false;
  if (!ChainSegments(ends, order, senses)) return false;
  ordered = JoinSampleChunks(chunks, order, senses);
  return true;
}

// Each half keeps the way that most of its points were given in.
bool OrderSamplesByHalving(double thickness, const Points& points, Run& ordered) {
  SortedCloud cloud;
  if (!cloud.Sort(points)) return false;
  // The halves below are cut from this run, so their votes follow its order and not that of the
  // original samples.
  if (cloud.OpposesInputOrder()) cloud.run.Reverse();
  Run whole;
  whole.Append(cloud.run);
  if (cloud.IsThin(thickness)) {
    ordered = std::move(whole);
    return true;
  }
  // Append has moved the parameters to start at zero, so half of the last one is the middle.
  const auto [first, second] = whole.SplitAt(0.5 * whole.params.back());
  Run rest;
  if (second.empty() || !OrderSamplesByHalving(thickness, first, ordered) ||
      !OrderSamplesByHalving(thickness, second, rest)) {
    return false;
  }
  ordered.Append(rest);
  // Append left the direction of the second half here. The next join up uses that of the whole run
  // instead.
  ordered.direction = whole.direction;
  return true;
}

bool PullInCorners(Points& points, double angle) {
  bool moved = false;
  for (std::size_t i = 1; i + 1 < points.size(); ++i) {
    if (!(AngleBetween(points[i - 1] - points[i], points[i + 1] - points[i]) < angle)) continue;
    // The ends never move. Points (0,0), (1,3), (2,0) bring the middle one to (1,1), and the next
    // corner is measured from there because the change is made in place.
    points[i] = (points[i - 1] + points[i] + points[i + 1]) / 3.0;
    moved = true;
  }
  return moved;
}

}  // namespace

bool FitBCurveToSamples(Points& samples, std::vector<double>& params, int behaviour,
                        double thickness) {
  const auto order = ChainsChunks(behaviour) ? OrderSamplesByChunks : OrderSamplesByHalving;
  Run ordered;
  // The samples and parameters are replaced only after the ordering succeeds.
  if (!order(thickness, samples, ordered)) return false;
  samples = std::move(ordered.points);
  params = std::move(ordered.params);
  return true;
}

void MergeCoincidentSamples(Points& samples, std::vector<double>& params) {
  std::size_t kept = 0;
  for (std::size_t first = 0, end = 0; first < samples.size(); first = end, ++kept) {
    // Each group is compared with its first parameter and not with the neighbour, so it cannot
    // creep on: of 0, 0.6e-8 and 1.2e-8, the third starts a new group. Writing in place works
    // because `kept` never passes `first`.
    end = first + 1;
    while (end < samples.size() && std::abs(params[first] - params[end]) < kSameParam) ++end;
    samples[kept] = Centroid(std::span(samples).subspan(first, end - first));
    params[kept] = Mean(std::span(params).subspan(first, end - first));
  }
  samples.resize(kept);
  params.resize(kept);
}

bool SmoothSampleSpikes(Points& samples, double angle) {
  bool changed = false;
  // The sharpest spikes go first, so that milder corners beside them are judged after they have
  // been pulled in. A stage ends early once a pass moves nothing.
  for (const double share : {0.125, 0.25, 0.5, 1.0}) {
    for (int pass = 0; pass < kPassesPerStage && PullInCorners(samples, share * angle); ++pass) {
      changed = true;
    }
  }
  return changed;
}

}  // namespace mendrix
