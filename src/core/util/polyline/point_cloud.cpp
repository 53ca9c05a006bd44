/*
 * Turns a cloud of points into a polyline in two stages. FitSegmentsToPoints splits the cloud
 * recursively along its fitted box until each part is thin, and appends one segment and one group
 * per part, so both lists share an index. ChainSegments then links segment ends that are mutually
 * nearest and walks from a free end. FitPolylineToPoints runs both and uses the resulting order
 * and directions to arrange segments and groups alike.
 */
#include "core/util/polyline/point_cloud.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

#include "core/util/bounds/non_aligned_box.h"
#include "core/util/sort/sort.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Points = std::vector<MX_VECTOR_t>;
using End = std::optional<std::size_t>;

// A part narrower than this is a segment however short it is.
constexpr double kThinWidth = 1e-6;

// Flips the lowest bit, so that 2k and 2k + 1 give each other.
std::size_t OtherEnd(std::size_t end) { return end ^ 1U; }

// The points in order along a direction, with how far each lies from origin along it.
Points SortedAlong(const Points& points, const MX_VECTOR_t& origin, const MX_VECTOR_t& direction,
                   std::vector<double>& offsets) {
  // Appends, so offsets must come in empty to stay in step with the indices sorted beside it.
  for (const MX_VECTOR_t& point : points) offsets.push_back(Dot(point - origin, direction));
  std::vector<int> indices(points.size());
  std::iota(indices.begin(), indices.end(), 0);
  SortWithCompanion(offsets, indices);

  Points sorted;
  for (const int index : indices) sorted.push_back(points[static_cast<std::size_t>(index)]);
  return sorted;
}

struct EndLinks {
  std::vector<End> nearest;  // for each end, the nearest end of another segment
  End loneliest;             // the end whose nearest is farthest away
};

EndLinks LinkNearestEnds(const Points& ends, std::size_t count) {
  EndLinks links{.nearest = std::vector<End>(count)};
  double widestGap = 0.0;
  for (std::size_t i = 0; i < count; ++i) {
    // An end with no other segment's end nearer than the model size gets no link, and counts with
    // that size as its gap. On equal distances the lower index wins.
    double gapSquared = kModelSizeSquared;
    for (std::size_t j = 0; j < count; ++j) {
      const double distanceSquared = DistanceSquared(ends[i], ends[j]);
      if (j == i || j == OtherEnd(i) || !(distanceSquared < gapSquared)) continue;
      gapSquared = distanceSquared;
      links.nearest[i] = j;
    }
    if (std::sqrt(gapSquared) - widestGap > kNullLength) {
      widestGap = std::sqrt(gapSquared);
      links.loneliest = i;
    }
  }
  return links;
}

// Cuts the links that are not mutual, or opens a ring; gives the end to walk from, if there is one.
End OpenChain(EndLinks& links) {
  std::vector<std::size_t> freeEnds;
  for (std::size_t i = 0; i < links.nearest.size(); ++i) {
    End& partner = links.nearest[i];
    // An empty link compares unequal to any index, so cutting during the pass is harmless to later
    // tests: neither end of a mutual pair is ever cut.
    if (partner && links.nearest[*partner] == i) continue;
    partner.reset();
    freeEnds.push_back(i);
  }
  // An open chain has exactly two free ends. More mean several chains, and none means that every
  // end is paired, as in a ring.
  if (freeEnds.size() == 2) return freeEnds.front();
  if (!freeEnds.empty() || !links.loneliest) return std::nullopt;
  // Clears only the partner's link. The walk starts at loneliest and leaves its last segment
  // through that partner, so without this it would go round for ever.
  links.nearest[*links.nearest[*links.loneliest]].reset();
  return links.loneliest;
}

}  // namespace

bool FitPolylineToPoints(const Points& points, Points* polyline, PointGroups* groups,
                         double thinness) {
  if (polyline) polyline->clear();
  if (groups) groups->clear();
  Points segments;
  PointGroups parts;
  std::vector<int> order;
  std::vector<int> directions;
  if (!FitSegmentsToPoints(points, segments, &parts, thinness)) return false;
  if (!ChainSegments(segments, order, directions)) return false;

  for (std::size_t i = 0; i < order.size(); ++i) {
    const auto k = static_cast<std::size_t>(order[i]);
    if (directions[i] < 0) {
      // The group is reversed with its segment, so that its points still run from the segment's
      // first end to its second.
      std::swap(segments[2 * k], segments[2 * k + 1]);
      std::reverse(parts[k].begin(), parts[k].end());
    }
    if (polyline) polyline->insert(polyline->end(), {segments[2 * k], segments[2 * k + 1]});
    if (groups) groups->push_back(std::move(parts[k]));
  }
  return true;
}

bool FitSegmentsToPoints(const Points& points, Points& segments, PointGroups* groups,
                         double thinness) {
  VHL_NonAlignedBox box;
  if (!box.Fit(points)) return false;
  const MX_VECTOR_t halfAxis = box.axes[0] * box.halfExtents[0];
  std::vector<double> offsets;
  Points sorted = SortedAlong(points, box.centre, UnitVector(halfAxis), offsets);

  const double length = 2.0 * box.halfExtents[0];
  const double width = 2.0 * box.halfExtents[1];
  // With thinness 0.1, a part of length 10 and width 0.5 becomes a segment, while one of width 2
  // is split.
  if (width < kThinWidth || length * thinness > width) {
    segments.insert(segments.end(), {box.centre - halfAxis, box.centre + halfAxis});
    if (groups) groups->push_back(std::move(sorted));
    return true;
  }
  // Offsets are measured from the box's centre, so their sign tells the halves apart: for -2, -1,
  // 0, 3 the split comes after two points, and a point at 0 goes to the second half.
  const auto behindCentre = std::lower_bound(offsets.begin(), offsets.end(), 0.0) - offsets.begin();
  const auto middle = sorted.begin() + behindCentre;
  return FitSegmentsToPoints({sorted.begin(), middle}, segments, groups, thinness) &&
         FitSegmentsToPoints({middle, sorted.end()}, segments, groups, thinness);
}

bool ChainSegments(const Points& segments, std::vector<int>& order, std::vector<int>& directions) {
  order.clear();
  directions.clear();
  const std::size_t segmentCount = segments.size() / 2;
  EndLinks links = LinkNearestEnds(segments, 2 * segmentCount);
  // Entry is the end at which a segment is entered. Entry 5 means segment 2 walked backwards; it
  // is left by end 4, whose link gives the next entry.
  for (End entry = OpenChain(links); entry; entry = links.nearest[OtherEnd(*entry)]) {
    order.push_back(static_cast<int>(*entry / 2));
    directions.push_back(*entry % 2 == 0 ? 1 : -1);
  }
  // A closed ring beside the open chain has no free ends and shows up only here, as segments that
  // were not visited.
  return order.size() == segmentCount;
}

}  // namespace mendrix
