#include "core/optimise/merging/polyline_index.h"

#include <algorithm>
#include <cmath>

#include "kernel/values/vector.h"

namespace mendrix {
namespace {

// As in PointPolylineDistance.
constexpr double kOnPolylineSquared = 1e-22;
// How much a computed squared distance may fall below the true one, relative to the squared
// distance of the farthest corner: a node is passed over only when even that cannot let one of
// its items win.
constexpr double kRoundingShare = 1e-12;
constexpr std::size_t kLeastIndexed = 64;

MX_BOX_t BoxOf(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z),
          std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

MX_BOX_t Union(const MX_BOX_t& a, const MX_BOX_t& b) {
  return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::min(a.zmin, b.zmin),
          std::max(a.xmax, b.xmax), std::max(a.ymax, b.ymax), std::max(a.zmax, b.zmax)};
}

// The squared distance to the nearest point of the box.
double LowerBound(const MX_VECTOR_t& p, const MX_BOX_t& box) {
  const double gaps[3] = {std::max({box.xmin - p.x, p.x - box.xmax, 0.0}),
                          std::max({box.ymin - p.y, p.y - box.ymax, 0.0}),
                          std::max({box.zmin - p.z, p.z - box.zmax, 0.0})};
  return gaps[0] * gaps[0] + gaps[1] * gaps[1] + gaps[2] * gaps[2];
}

// Whether nothing in the box can come below `best`.
bool CannotBeat(const MX_VECTOR_t& p, const MX_BOX_t& box, double best) {
  const double c[3] = {p.x, p.y, p.z};
  const double lows[3] = {box.xmin, box.ymin, box.zmin};
  const double highs[3] = {box.xmax, box.ymax, box.zmax};
  double nearest = 0.0, farthest = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double low = lows[i], high = highs[i];
    const double gap = c[i] < low ? low - c[i] : c[i] > high ? c[i] - high : 0.0;
    const double far = std::max(std::abs(c[i] - low), std::abs(c[i] - high));
    nearest += gap * gap;
    farthest += far * far;
  }
  return nearest - kRoundingShare * farthest > best;
}

}  // namespace

PolylineIndex::PolylineIndex(std::span<const MX_VECTOR_t> polyline) : polyline_(polyline) {
  std::vector<MX_BOX_t> boxes;
  for (const MX_VECTOR_t& vertex : polyline) boxes.push_back(BoxOf(vertex, vertex));
  Build(boxes, vertexNodes_, 0, static_cast<int>(boxes.size()));
  boxes.clear();
  for (std::size_t k = 0; k + 1 < polyline.size(); ++k) {
    boxes.push_back(BoxOf(polyline[k], polyline[k + 1]));
  }
  Build(boxes, chordNodes_, 0, static_cast<int>(boxes.size()));
}

int PolylineIndex::Build(const std::vector<MX_BOX_t>& boxes, std::vector<Node>& nodes, int low,
                         int high) {
  if (low >= high) return -1;
  const int id = static_cast<int>(nodes.size());
  nodes.push_back({boxes[low], low, high});
  if (high - low == 1) return id;
  const int middle = low + (high - low) / 2;
  const int left = Build(boxes, nodes, low, middle);
  const int right = Build(boxes, nodes, middle, high);
  nodes[id].left = left;
  nodes[id].right = right;
  nodes[id].box = Union(nodes[left].box, nodes[right].box);
  return id;
}

double PolylineIndex::Distance(const MX_VECTOR_t& point, double* param) const {
  const std::span<const MX_VECTOR_t> polyline = polyline_;
  // What the plain scan measures for each item: a vertex, or the inside of a chord (none when the
  // foot of the point lies off it).
  const auto vertexValue = [&](int k) { return DistanceSquared(point, polyline[k]); };
  const auto chordValue = [&](int k, double& value, double& fraction) {
    const MX_VECTOR_t offset = point - polyline[k];
    const MX_VECTOR_t chord = polyline[k + 1] - polyline[k];
    const double along = Dot(offset, chord);
    if (!(along > kOnPolylineSquared && LengthSquared(chord) - along > kOnPolylineSquared)) {
      return false;
    }
    fraction = along / LengthSquared(chord);
    value = LengthSquared(offset) - fraction * along;
    return true;
  };
  const auto plainScan = [&]() {
    double bestSquared = polyline.empty() ? 0.0 : vertexValue(0);
    double bestParam = 0.0;
    const auto offer = [&](double distanceSquared, std::size_t vertex, double fraction) {
      if (!(distanceSquared < bestSquared)) return;
      bestSquared = std::max(distanceSquared, 0.0);
      bestParam = static_cast<double>(vertex) + fraction;
    };
    for (std::size_t k = 1; k < polyline.size(); ++k) offer(vertexValue(k), k, 0.0);
    for (std::size_t k = 0; k + 1 < polyline.size() && bestSquared >= kOnPolylineSquared; ++k) {
      double value = 0.0, fraction = 0.0;
      if (chordValue(static_cast<int>(k), value, fraction)) offer(value, k, fraction);
    }
    if (param) *param = bestParam;
    return std::sqrt(bestSquared);
  };
  // Short polylines are scanned faster than searched.
  if (polyline.size() < kLeastIndexed) return plainScan();

  // First the least value of any item, searching the nearer subtree first.
  double least = vertexValue(0);
  const auto search = [&](const std::vector<Node>& nodes, auto&& value) {
    std::vector<int> pending{0};
    while (!pending.empty()) {
      const Node& node = nodes[pending.back()];
      pending.pop_back();
      if (CannotBeat(point, node.box, least)) continue;
      if (node.left < 0) {
        double v = 0.0;
        if (value(node.low, v)) least = std::min(least, v);
        continue;
      }
      const bool leftFirst =
          LowerBound(point, nodes[node.left].box) <= LowerBound(point, nodes[node.right].box);
      pending.push_back(leftFirst ? node.right : node.left);
      pending.push_back(leftFirst ? node.left : node.right);
    }
  };
  const auto vertexItem = [&](int k, double& v) {
    v = vertexValue(k);
    return true;
  };
  const auto chordItem = [&](int k, double& v) {
    double fraction = 0.0;
    return chordValue(k, v, fraction);
  };
  search(vertexNodes_, vertexItem);
  search(chordNodes_, chordItem);
  // Where the scan would stop early or clamp, it is followed as it stands.
  if (!(least >= kOnPolylineSquared)) return plainScan();

  // The scan keeps the first item, in its order, that has the least value: vertices, then chords.
  const auto first = [&](const std::vector<Node>& nodes, auto&& value, int& found) {
    std::vector<int> pending{0};
    while (!pending.empty()) {
      const Node& node = nodes[pending.back()];
      pending.pop_back();
      if (CannotBeat(point, node.box, least)) continue;
      if (node.left < 0) {
        double v = 0.0;
        if (value(node.low, v) && v == least) {
          found = node.low;
          return;
        }
        continue;
      }
      pending.push_back(node.right);
      pending.push_back(node.left);
    }
  };
  int vertex = -1, chord = -1;
  first(vertexNodes_, vertexItem, vertex);
  double bestParam = 0.0;
  if (vertex >= 0) {
    bestParam = static_cast<double>(vertex);
  } else {
    first(chordNodes_, chordItem, chord);
    if (chord < 0) return plainScan();
    double value = 0.0, fraction = 0.0;
    chordValue(chord, value, fraction);
    bestParam = static_cast<double>(chord) + fraction;
  }
  if (param) *param = bestParam;
  return std::sqrt(least);
}

}  // namespace mendrix
