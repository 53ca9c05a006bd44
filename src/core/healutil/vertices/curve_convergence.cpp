/*
 * Tests whether enough of the curves of a vertex's edges run close together in one common region.
 * Curves with a box go into a box tree whole; lines, which have no end, are first clipped to a
 * region around the other boxes and cut into short pieces. Overlaps in the tree then give each
 * edge a count of neighbours, and the edges with the highest counts are tried as the centre of an
 * agreeing group. Too little evidence to judge gives true.
 */
#include "core/healutil/vertices/curve_convergence.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include <vormel/errors.h>

#include "core/util/bounds/aligned_box.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/geometry/clipping.h"
#include "kernel/common/analytic_values.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/values/box.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr int kFewestEdges = 4;
constexpr int kPiecesPerLine = 16;
constexpr int kPiecesPerLineAlone = 256;
// The region for lines when no other curve has a box.
constexpr double kDefaultRegion = 500.0;
constexpr double kBoxPadding = 0.1;       // of a box's diagonal
constexpr double kTolerancePadding = 10;  // tolerances, at least
constexpr double kRegionGrowth = 0.1;     // of the region's diagonal
constexpr double kPiecePadding = 0.125;   // of a piece's length
constexpr double kOverlapSlack = kNullLength;

struct Line {
  MX_VECTOR_t location{};
  MX_VECTOR_t direction{};
};

// Good for one Run: the tree, counts and region are filled step by step and not reset. It refers
// to the caller's edge list, which must outlive it.
class ConvergenceTest {
 public:
  ConvergenceTest(const std::vector<int>& edges, int behaviour, double tolerance)
      : edges_(edges), tree_(behaviour), tolerance_(tolerance) {}

  bool Run() {
    BoxFiniteCurves();
    BoxLines();
    CountNeighbours();
    const int n = static_cast<int>(edges_.size());
    // Up to a third of the edges, rounded up, may disagree, and edges without a curve are taken
    // off too. Six edges with curves need 6 - 2 = 4 agreeing neighbours; if one has no curve, 3
    // do.
    required_ = n - (n + 2) / 3 - withoutCurve_;
    if (required_ < 2) return true;
    std::vector<std::size_t> order(edges_.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::ranges::stable_sort(order,
                             [&](std::size_t a, std::size_t b) { return counts_[a] < counts_[b]; });
    // Walks from the highest count down and stops at the first that is too low, as the rest cannot
    // be higher. A count includes the edge itself, so this is a coarse filter before the real
    // test.
    for (auto candidate = order.rbegin();
         candidate != order.rend() && counts_[*candidate] >= required_; ++candidate)
      if (EnoughAgreeWith(*candidate)) return true;
    return false;
  }

 private:
  void BoxFiniteCurves() {
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      MX_CURVE_t curve = 0;
      MX_BOX_t box{};
      if (Edge::AskAnyCurve(edges_[i], curve) != MX_ERROR_none || curve == 0) {
        ++withoutCurve_;
      } else if (Curve::FindBox(curve, box) == MX_ERROR_none) {
        GrowBox(box, std::max(kBoxPadding * SegmentLength(box), kTolerancePadding * tolerance_));
        Insert(i, 0, box);
        region_ = hasRegion_ ? (UniteBoxes(region_, box), region_) : box;
        hasRegion_ = true;
      } else {
        // No box is taken as a sign of an unbounded curve; BoxLines finds out whether it is a
        // line.
        lineEdges_.push_back(i);
      }
    }
  }

  void BoxLines() {
    if (lineEdges_.empty()) return;
    std::map<std::size_t, Line> lines;
    for (const std::size_t i : lineEdges_) {
      MX_CURVE_t curve = 0;
      Line line;
      if (Edge::AskOrientedCurve(edges_[i], curve) == MX_ERROR_none &&
          Common::AskLine(curve, line.location, line.direction) == MX_ERROR_none)
        lines[i] = line;
    }
    if (!hasRegion_) {
      region_ = GrownBox(BoxFromCorners({}, {}), kDefaultRegion);
      // Changing the number of pieces alters the item numbering. It is possible here because
      // without a region no finite curve has been inserted yet.
      piecesPerLine_ = kPiecesPerLineAlone;
    } else {
      // Each line is projected from this copy and not from the growing region, so the result does
      // not depend on the order of the lines.
      const MX_BOX_t others = region_;
      for (const auto& [i, line] : lines) {
        MX_VECTOR_t start{}, end{};
        ProjectBoxOnLine(line.location, line.direction, others, start, end);
        ExtendBoxByPoint(region_, start);
        ExtendBoxByPoint(region_, end);
      }
      GrowBox(region_, kRegionGrowth * SegmentLength(region_));
    }
    for (const auto& [i, line] : lines) {
      MX_VECTOR_t start{}, end{};
      if (!ClipLineToBox(line.location, line.direction, region_, start, end)) continue;
      // One box around a slanting line would fill much of the region and overlap nearly
      // everything; short pieces follow the line. A clipped length of 32 in 16 pieces gives steps
      // of 2 and a padding of 0.25, which also gives thickness to pieces parallel to an axis.
      const MX_VECTOR_t step = (end - start) / piecesPerLine_;
      const double padding = kPiecePadding * Length(step);
      for (int k = 0; k < piecesPerLine_; ++k) {
        const MX_VECTOR_t a = start + step * k, b = start + step * (k + 1);
        MX_BOX_t box{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z),
                     std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
        GrowBox(box, padding);
        Insert(i, k, box);
      }
    }
  }

  void Insert(std::size_t edge, int piece, const MX_BOX_t& box) {
    // Packs edge and piece into one number that EdgeOfItem undoes by division: edge 3, piece 5 of
    // 16 is 53, and 53 / 16 is 3. The piece must stay below piecesPerLine_.
    const int id = static_cast<int>(edge) * piecesPerLine_ + piece;
    if (tree_.Insert(id, box)) itemsOf_[edge].push_back(id);
  }

  std::size_t EdgeOfItem(int id) const { return static_cast<std::size_t>(id / piecesPerLine_); }

  void CountNeighbours() {
    counts_.assign(edges_.size(), 0);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
      // A set, so that several touching pieces of one line count as one neighbour.
      std::set<std::size_t> near{i};
      std::vector<int> overlaps;
      // The lookup also creates an empty entry for an edge without boxes, which the at() calls in
      // EnoughAgreeWith rely on.
      for (const int id : itemsOf_[i]) {
        tree_.FindOverlapsOfItem(id, overlaps, 0.0);
        for (const int other : overlaps) near.insert(EdgeOfItem(other));
      }
      counts_[i] = static_cast<int>(near.size());
    }
  }

  // Whether enough neighbours of the candidate share one region with it.
  bool EnoughAgreeWith(std::size_t candidate) const {
    MX_BOX_t region{};
    bool hasBox = false;
    std::set<std::size_t> neighbours;
    std::vector<int> overlaps;
    for (const int id : itemsOf_.at(candidate)) {
      tree_.FindOverlapsOfItem(id, overlaps, 0.0);
      // Pieces of a line that meet nothing are left out, which keeps the region to the stretch
      // where other curves are.
      if (overlaps.empty()) continue;
      MX_BOX_t box{};
      tree_.AskItemBox(id, box);
      region = hasBox ? (UniteBoxes(region, box), region) : box;
      hasBox = true;
      for (const int other : overlaps) neighbours.insert(EdgeOfItem(other));
    }
    // Pieces of one line overlap each other, so the candidate can turn up as its own neighbour.
    neighbours.erase(candidate);
    std::vector<std::size_t> byCount(neighbours.begin(), neighbours.end());
    std::ranges::stable_sort(byCount,
                             [&](std::size_t a, std::size_t b) { return counts_[a] > counts_[b]; });
    int agreeing = 0;
    // The same region goes through the intersection for each neighbour in turn, so the order
    // matters and the best connected come first.
    for (const std::size_t j : byCount) {
      MX_BOX_t box{};
      bool meets = false;
      for (const int id : itemsOf_.at(j)) {
        MX_BOX_t item{};
        tree_.AskItemBox(id, item);
        if (!BoxesOverlap(item, region, kOverlapSlack)) continue;
        box = meets ? (UniteBoxes(box, item), box) : item;
        meets = true;
      }
      if (meets && IntersectBoxesWithTolerance(region, box, tolerance_)) ++agreeing;
    }
    return agreeing >= required_;
  }

  const std::vector<int>& edges_;
  BoxTree tree_;
  double tolerance_;
  int piecesPerLine_ = kPiecesPerLine;
  int withoutCurve_ = 0;
  int required_ = 0;
  bool hasRegion_ = false;
  MX_BOX_t region_{};
  std::vector<std::size_t> lineEdges_;
  std::map<std::size_t, std::vector<int>> itemsOf_;
  std::vector<int> counts_;
};

}  // namespace

// True also when the edges cannot be read or are too few to judge, so only false is a finding.
// `minEdges` can raise the limit of four but not lower it, and an edge that meets the vertex at
// both ends counts once.
bool CurveBoxTreePairs(MX_VERTEX_t vertex, int behaviour, double tolerance, int minEdges) {
  std::set<int> edgeSet;
  if (ToMXApi::Vertex::AskEdgesSet(vertex, edgeSet) != MX_ERROR_none) return true;
  if (static_cast<int>(edgeSet.size()) < std::max(kFewestEdges, minEdges)) return true;
  const std::vector<int> edges(edgeSet.begin(), edgeSet.end());
  return ConvergenceTest(edges, behaviour, tolerance).Run();
}

}  // namespace mendrix
