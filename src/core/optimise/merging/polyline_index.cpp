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

MX_BOX_t BoxOf(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z),
          std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
}

MX_BOX_t Union(const MX_BOX_t& a, const MX_BOX_t& b) {
  return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::min(a.zmin, b.zmin),
          std::max(a.xmax, b.xmax), std::max(a.ymax, b.ymax), std::max(a.zmax, b.zmax)};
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
  double bestSquared = polyline.empty() ? 0.0 : DistanceSquared(point, polyline.front());
  double bestParam = 0.0;
  const auto offer = [&](double distanceSquared, std::size_t vertex, double fraction) {
    if (!(distanceSquared < bestSquared)) return;
    bestSquared = std::max(distanceSquared, 0.0);
    bestParam = static_cast<double>(vertex) + fraction;
  };
  // The items are offered in the order of the plain scan, so that ties go the same way; a subtree
  // none of whose items could be taken is passed over whole.
  const auto walk = [&](const std::vector<Node>& nodes, auto&& visit, auto&& stop) {
    if (nodes.empty()) return;
    std::vector<int> pending{0};
    while (!pending.empty() && !stop()) {
      const Node& node = nodes[pending.back()];
      pending.pop_back();
      if (CannotBeat(point, node.box, bestSquared)) continue;
      if (node.left < 0) {
        visit(node.low);
        continue;
      }
      pending.push_back(node.right);
      pending.push_back(node.left);
    }
  };
  walk(
      vertexNodes_,
      [&](int k) {
        if (k >= 1) offer(DistanceSquared(point, polyline[k]), k, 0.0);
      },
      [] { return false; });
  walk(
      chordNodes_,
      [&](int k) {
        const MX_VECTOR_t offset = point - polyline[k];
        const MX_VECTOR_t chord = polyline[k + 1] - polyline[k];
        const double along = Dot(offset, chord);
        if (along > kOnPolylineSquared && LengthSquared(chord) - along > kOnPolylineSquared) {
          const double fraction = along / LengthSquared(chord);
          offer(LengthSquared(offset) - fraction * along, k, fraction);
        }
      },
      [&] { return bestSquared < kOnPolylineSquared; });
  if (param) *param = bestParam;
  return std::sqrt(bestSquared);
}

}  // namespace mendrix
