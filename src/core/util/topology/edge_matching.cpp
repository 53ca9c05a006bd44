/*
 * Pairs up edges of two faces that coincide or nearly do, and splits an edge so that a piece of it
 * ends where its neighbour ends. Matching compares edges by their deviation from each other, with
 * a box tree to thin out the candidates when there are many. Splitting compares vertex positions:
 * it counts the ends that meet, imprints the free end of the shorter edge on the longer, then
 * picks the piece that matches. Failed kernel queries mostly count as no match. Imprints made
 * before a failure stay in the model.
 */
#include "core/util/topology/edge_matching.h"

#include <algorithm>
#include <array>
#include <optional>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/codes.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/imprint.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/topology.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/boxes.h"
#include "kernel/topol/range.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Compared with the product of the two edge counts: 70 by 70 edges make 4900 pairs and are
// searched plainly, 80 by 80 make 6400 and may use the tree.
constexpr std::size_t kMostPairsForPlainSearch = 5000;
constexpr double kNearFraction = 0.01;
constexpr double kLeastBoxMargin = 1e-7;
constexpr double kRebuildPrecision = 1e-5;

using Ends = std::array<MX_VECTOR_t, 2>;

// The caller's version decides, so callers that ask for an older one keep the plain search
// whatever the number of edges.
bool SearchesByBoxTree(int version) { return IsVersionAtLeast(version, Release(37, 0, 7)); }

bool HasOneFace(MX_EDGE_t edge) {
  int faceCount = 0;
  return Edge::CountFaces(edge, faceCount) == MX_ERROR_none && faceCount == 1;
}

std::vector<int> EdgesOf(MX_FACE_t face) {
  std::vector<int> edges;
  Face::AskEdgesVector(face, edges);
  return edges;
}

// Edges that cannot be measured are skipped, and on a tie the earlier edge stays. The null entity
// comes back when no edge qualifies.
MX_EDGE_t NearestEdge(MX_FACE_t face, const MX_VECTOR_t& position, bool freeOnly) {
  MX_EDGE_t nearest = MX_ENTITY_null;
  double least = kHugeValue;
  for (const MX_EDGE_t edge : EdgesOf(face)) {
    double distance = 0.0;
    if ((freeOnly && !HasOneFace(edge)) ||
        Topol::RangeVectorDistance(edge, position, distance) != MX_ERROR_none || distance >= least)
      continue;
    nearest = edge;
    least = distance;
  }
  return nearest;
}

// Sorts each of `edges` into the common ones, or pairs it with the first near one of its
// candidates.
template <class Candidates>
void MatchEdges(const std::vector<int>& edges, Candidates candidatesOf, double gap,
                std::vector<int>& common, std::vector<int>& near, std::vector<int>& partners) {
  for (const MX_EDGE_t edge : edges) {
    // The reference serves both kinds of source: it binds to a list that lives elsewhere, or
    // extends the life of the list that EdgeTree returns by value.
    const std::vector<int>& candidates = candidatesOf(edge);
    // Looked for first, so that a shared edge is listed as common and never paired with a
    // neighbour that also runs close to it.
    if (std::ranges::count(candidates, edge) > 0) {
      common.push_back(edge);
      continue;
    }
    const auto partner = std::ranges::find_if(
        candidates, [&](MX_EDGE_t other) { return EdgesCloserThan(edge, other, gap); });
    if (partner == candidates.end()) continue;
    // Both lists grow together, so equal positions in them make a pair. The same partner can
    // appear more than once.
    near.push_back(edge);
    partners.push_back(*partner);
  }
}

// A source of candidates for MatchEdges that offers just the edges whose boxes come within the
// margin. An edge without a box is left out of the tree, and asking for one gives an empty list.
class EdgeTree {
 public:
  EdgeTree(const std::vector<int>& edges, double margin, int version)
      : tree_(version), margin_(margin) {
    for (const MX_EDGE_t edge : edges) {
      if (MX_BOX_t box; Topol::FindBox(edge, box) == MX_ERROR_none) tree_.Insert(edge, box);
    }
  }

  std::vector<int> operator()(MX_EDGE_t edge) const {
    std::vector<int> overlapping;
    if (MX_BOX_t box; Topol::FindBox(edge, box) == MX_ERROR_none)
      tree_.FindOverlapsOfBox(box, overlapping, margin_);
    return overlapping;
  }

 private:
  BoxTree tree_;
  double margin_;
};

// Empty for a ring as well as for a failed query, so the callers refuse both in one test.
std::optional<Ends> EndsOf(MX_EDGE_t edge) {
  Ends ends;
  bool isRing = false;
  if (Edge::AskVertexPositions(edge, ends, isRing) != MX_ERROR_none || isRing) return std::nullopt;
  return ends;
}

bool IsAtAnEnd(const MX_VECTOR_t& position, const Ends& ends, double tolerance) {
  return Distance(position, ends[0]) <= tolerance || Distance(position, ends[1]) <= tolerance;
}

int CountEndsAt(const Ends& tested, const Ends& ends, double tolerance) {
  // Each true adds 1, so the result is 0, 1 or 2.
  return IsAtAnEnd(tested[0], ends, tolerance) + IsAtAnEnd(tested[1], ends, tolerance);
}

bool BothPiecesAreLonger(MX_EDGE_t edge, double param, double tolerance) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  // Captures the curve and interval by reference. They are filled by AskGeometry below, which the
  // chain runs before the first use of this test.
  const auto isLonger = [&](const MX_INTERVAL_t& piece) {
    double length = 0.0;
    return Curve::FindLength(curve, piece, length) == MX_ERROR_none && length > tolerance;
  };
  return Edge::AskGeometry(edge, curve, interval) == MX_ERROR_none &&
         isLonger({interval.low, param}) && isLonger({param, interval.high});
}

// Splits `longer` at each end of `shorter` that is not at one of its own.
bool ImprintFreeEnds(MX_EDGE_t shorter, MX_EDGE_t longer, const Ends& longerEnds, double tolerance,
                     MX_EDGE_t& longPiece, MX_EDGE_t& shortEdge) {
  std::array<MX_VERTEX_t, 2> vertices;
  Edge::AskVertices(shorter, vertices);
  bool imprinted = false;
  for (const MX_VERTEX_t vertex : vertices) {
    MX_POINT_t point = MX_ENTITY_null;
    MX_VERTEX_t newVertex = MX_ENTITY_null;
    MX_EDGE_t newEdge = MX_ENTITY_null;
    // An end that already meets one of the longer edge's ends needs no split. A vertex whose
    // imprint fails is skipped too, and the other one is still tried.
    if (IsAtAnEnd(VertexPosition(vertex), longerEnds, tolerance) ||
        Vertex::AskPoint(vertex, point) != MX_ERROR_none ||
        !ImprintPointOnEdge(longer, point, {.atClosest = true, .bothLonger = true}, tolerance,
                            newVertex, newEdge))
      continue;
    // After the split the two pieces are `longer` and newEdge. The one whose ends both meet the
    // shorter edge's is taken, or `longer` if neither can be shown to fit.
    if (!ChooseCoincidentEdge(shorter, longer, newEdge, longPiece, tolerance)) longPiece = longer;
    shortEdge = shorter;
    imprinted = true;
  }
  return imprinted;
}

}  // namespace

bool EdgesCloserThan(MX_EDGE_t first, MX_EDGE_t second, double tolerance) {
  double gap = 0.0;
  // The comparison is strict, so a gap equal to the tolerance is not closer. A deviation that
  // cannot be found gives false.
  return Edge::FindEdgeDeviation(first, second, gap, /*relative=*/false, 1.0) == MX_ERROR_none &&
         gap < tolerance;
}

bool FindNearestEdgesOfTwoFaces(MX_FACE_t firstFace, MX_FACE_t secondFace,
                                const MX_VECTOR_t& position, double tolerance, bool freeOnly,
                                MX_EDGE_t& firstEdge, MX_EDGE_t& secondEdge) {
  firstEdge = secondEdge = MX_ENTITY_null;
  if (LengthSquared(position) < kLinearResolutionSquared) return false;
  firstEdge = NearestEdge(firstFace, position, freeOnly);
  secondEdge = NearestEdge(secondFace, position, freeOnly);
  // The edges found stay in the outputs even when the answer is false because they lie too far
  // apart.
  return firstEdge != MX_ENTITY_null && secondEdge != MX_ENTITY_null &&
         EdgesCloserThan(firstEdge, secondEdge, tolerance);
}

bool FindCommonAndNearEdges(MX_FACE_t firstFace, MX_FACE_t secondFace, double tolerance,
                            int version, std::vector<int>& common, std::vector<int>& nearOfFirst,
                            std::vector<int>& nearOfSecond) {
  const std::vector<int> first = EdgesOf(firstFace), second = EdgesOf(secondFace);
  // The lists may hold entries from earlier calls, so the answer rests on growth. Counting one of
  // the near lists is enough, as they grow in step.
  const std::size_t foundBefore = common.size() + nearOfFirst.size();
  // A tolerance of 0.001 pairs edges less than 0.00001 apart. The margin for the boxes stays at
  // the full tolerance, so the coarse filter is wider than the real test.
  const double gap = tolerance * kNearFraction;
  const double margin = std::max(tolerance, kLeastBoxMargin);
  if (first.size() * second.size() <= kMostPairsForPlainSearch || !SearchesByBoxTree(version)) {
    MatchEdges(
        first, [&](MX_EDGE_t) -> const auto& { return second; }, gap, common, nearOfFirst,
        nearOfSecond);
  } else if (first.size() > second.size()) {
    // The tree holds the longer list and the shorter one is walked, which keeps the number of
    // queries low: with 100 and 60 edges, 60 queries. The near lists swap places along with the
    // faces, so each still receives the edges of its own face.
    MatchEdges(second, EdgeTree(first, margin, version), gap, common, nearOfSecond, nearOfFirst);
  } else {
    MatchEdges(first, EdgeTree(second, margin, version), gap, common, nearOfFirst, nearOfSecond);
  }
  return common.size() + nearOfFirst.size() > foundBefore;
}

bool EdgeCurveLength(MX_EDGE_t edge, double& length) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  if (Edge::AskGeometry(edge, curve, interval) != MX_ERROR_none) return false;
  const int code = Curve::FindLength(curve, interval, length);
  // The kernel reports these for a stretch too short to measure, which counts as a length of 0 and
  // not as a failure.
  const bool tooShort = code == MX_ERROR_interval_too_short || code == MX_ERROR_bad_interval;
  if (tooShort) length = 0.0;
  return code == MX_ERROR_none || tooShort;
}

bool ChooseCoincidentEdge(MX_EDGE_t reference, MX_EDGE_t first, MX_EDGE_t second, MX_EDGE_t& chosen,
                          double tolerance) {
  const auto referenceEnds = EndsOf(reference), firstEnds = EndsOf(first),
             secondEnds = EndsOf(second);
  if (!referenceEnds || !firstEnds || !secondEnds) return false;
  // The second candidate is tested first and so wins when both fit. `chosen` is left alone when
  // neither does.
  if (CountEndsAt(*secondEnds, *referenceEnds, tolerance) == 2) {
    chosen = second;
  } else if (CountEndsAt(*firstEnds, *referenceEnds, tolerance) == 2) {
    chosen = first;
  } else {
    return false;
  }
  return true;
}

bool ImprintPointOnEdge(MX_EDGE_t edge, MX_POINT_t point, ImprintRules rules, double tolerance,
                        MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge) {
  const int code = Edge::ImprintPointRaw(edge, point, newVertex, newEdge);
  // A point on a vertex needs no split, and a second try would not help, so it gives false at
  // once. Other failures go on to the closest point only if the rules allow it.
  if (code == MX_ERROR_none || code == MX_ERROR_point_on_vertex || !rules.atClosest)
    return code == MX_ERROR_none;
  MX_POINT_form_t form{};
  MX_RANGE_record_t nearest{};
  if (Common::AskPoint(point, form) != MX_ERROR_none ||
      Topol::RangeVector(edge, form.position, nearest) != MX_ERROR_none ||
      nearest.distance > tolerance)
    return false;
  // Checked before the imprint because nothing here undoes one. It keeps a point near an end from
  // cutting off a sliver.
  if (rules.bothLonger && !BothPiecesAreLonger(edge, nearest.end.parameters[0], tolerance))
    return false;
  return Edge::ImprintPoint(edge, nearest.end.position, newVertex, newEdge) == MX_ERROR_none;
}

bool MatchOrImprintEdgeEnds(MX_EDGE_t first, MX_EDGE_t second, double tolerance,
                            MX_EDGE_t& longPiece, MX_EDGE_t& shortEdge) {
  const auto firstEnds = EndsOf(first), secondEnds = EndsOf(second);
  if (!firstEnds || !secondEnds) return false;
  const int matched = CountEndsAt(*firstEnds, *secondEnds, tolerance);
  // Both ends meet already, so nothing is split and the edges are given back in the order they
  // came, whatever their lengths.
  if (matched == 2) {
    longPiece = first;
    shortEdge = second;
    return true;
  }
  double firstLength = 0.0, secondLength = 0.0;
  if (matched == 0 || !EdgeCurveLength(first, firstLength) ||
      !EdgeCurveLength(second, secondLength))
    return false;
  // On equal lengths the first edge is the one that is split.
  return secondLength > firstLength
             ? ImprintFreeEnds(first, second, *secondEnds, tolerance, longPiece, shortEdge)
             : ImprintFreeEnds(second, first, *firstEnds, tolerance, longPiece, shortEdge);
}

int SetAndResetEdgePrecision(MX_EDGE_t edge) {
  if (!HasOneFace(edge)) return kGoalNotReached;
  // Setting a precision and then resetting it is what makes the kernel rebuild the curve, so the
  // order matters. If setting fails there is nothing to reset, and its code is returned.
  if (const int code = Edge::SetPrecision(edge, kRebuildPrecision)) return code;
  return Edge::ResetPrecisionGuarded(edge, /*requireReset=*/false);
}

}  // namespace mendrix
