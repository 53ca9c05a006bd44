#include "modelling/sewing/sewing.h"

#include <map>

#include "geometry/box_tree.h"
#include "modelling/precision/vertex_precision.h"
#include "modelling/sewing/knitting.h"
#include "modelling/sewing/matching.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/attach.h"
#include "topology/boundaries.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/euler.h"

namespace standin {
namespace {

bool IsOpen(Edge edge) { return IsLive(edge) && edge.IsLaminar(); }

// Whether every edge of the first face lies on the boundary of the second.
bool BoundaryLiesOn(const TrimmedSurface& first, const TrimmedSurface& second, double tolerance) {
  return std::ranges::all_of(first.Fins(), [&](const Path* fin) {
    return second.LocateOnBoundary(fin->PointAt(0), tolerance) &&
           second.LocateOnBoundary(fin->PointAt(0.5), tolerance);
  });
}

// Which bodies are single faces that repeat an earlier one.
std::vector<bool> FindDuplicates(std::span<const Body> bodies, double tolerance) {
  std::vector<TrimmedSurfacePtr> sheets(bodies.size());
  std::vector<Box> boxes(bodies.size());
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    if (FacesOfBody::Size(bodies[i]) == 1) sheets[i] = FindTrimmedSurface(bodies[i].Faces()[0]);
    if (sheets[i]) boxes[i] = sheets[i]->Bounds();
  }
  const BoxTree tree(boxes);
  std::vector<bool> isDuplicate(bodies.size());
  tree.ForEachOverlappingPair(tree, tolerance, [&](int earlier, int later) {
    if (earlier >= later || isDuplicate[later]) return;
    const TrimmedSurface &one = *sheets[earlier], &other = *sheets[later];
    isDuplicate[later] = BoundaryLiesOn(one, other, tolerance) &&
                         BoundaryLiesOn(other, one, tolerance) &&
                         Overlie(Face(one.FaceTag()), Face(other.FaceTag()), tolerance);
  });
  return isDuplicate;
}

class Sewer {
 public:
  explicit Sewer(std::span<const Body> bodies) : bodies_(bodies), joiner_(bodies) {}

  // Whole edges go first, so that nothing is split or collapsed that has a partner of its own.
  void SewAt(double tolerance) {
    JoinMatches(tolerance, ShortEdges::kKeep);
    SplitAtJunctions(BordersOf(bodies_), tolerance);
    if (JoinMatches(tolerance, ShortEdges::kKeep)) JoinMatches(tolerance, ShortEdges::kCollapse);
  }

  std::vector<Joiner::Result> Finish() { return joiner_.Finish(); }

  // The matched edges that are still open, by what kept them so.
  std::vector<SewingProblem> Setbacks() const {
    std::map<MX_SEW_PROBLEM_t, std::vector<Edge>> edgesByKind;
    for (const auto& [edge, kind] : setbacks_) {
      if (IsOpen(Edge(edge))) edgesByKind[kind].emplace_back(edge);
    }
    std::vector<SewingProblem> problems;
    for (auto& [kind, edges] : edgesByKind) problems.push_back({kind, std::move(edges)});
    return problems;
  }

 private:
  enum class ShortEdges { kKeep, kCollapse };

  // Returns whether a seam was put off because it would pinch an edge.
  bool JoinMatches(double tolerance, ShortEdges shortEdges) {
    bool hasPutOff = false;
    for (const Seam& seam : FindSeams(BordersOf(bodies_), tolerance)) {
      if (!IsOpen(seam.kept.edge) || !IsOpen(seam.absorbed.edge)) {
        NoteSetback(seam, MX_SEW_PROBLEM_non_manifold);
      } else if (!joiner_.KeepsOrientable(seam)) {
        NoteSetback(seam, MX_SEW_PROBLEM_orientation);
      } else if (EdgesPinchedBy(seam).empty()) {
        if (!joiner_.Join(seam)) NoteSetback(seam, MX_SEW_PROBLEM_unspecified);
      } else if (shortEdges == ShortEdges::kKeep) {
        hasPutOff = true;
      } else if (!Try([&] { return CollapsePinched(seam, tolerance) && joiner_.Join(seam); })) {
        NoteSetback(seam, MX_SEW_PROBLEM_unspecified);
      }
    }
    return hasPutOff;
  }

  // Only a short laminar edge may go, and only from a loop that keeps two others.
  static bool CollapsePinched(const Seam& seam, double tolerance) {
    for (Edge edge : EdgesPinchedBy(seam)) {
      if (!edge.IsLaminar() || edge.IsClosed()) return false;
      const double reach = tolerance + edge.Start().Precision() + edge.End().Precision();
      if (edge.Length() > 2 * reach || edge.FirstFin().Loop().Fins().size() < 3) return false;
      CollapseEdge(edge, edge.End());
    }
    return true;
  }

  void NoteSetback(const Seam& seam, MX_SEW_PROBLEM_t kind) {
    setbacks_.try_emplace(seam.kept.edge, kind);
    setbacks_.try_emplace(seam.absorbed.edge, kind);
  }

  std::span<const Body> bodies_;
  Joiner joiner_;
  std::map<Tag, MX_SEW_PROBLEM_t> setbacks_;
};

// Sewing widens each vertex to hold the curve ends that it brings together. Where that leaves the
// two vertices of an edge within each other's precision, the edge is shorter than the gaps closed
// round it, and it goes: its vertices merge into one, put where the curve ends need the least
// precision, and given that. A merge that would need a vertex wider than a seam at the tolerance
// gives, and than both were, closes more than the tolerance allows and is undone; so one merge
// cannot widen a vertex until it swallows the next edge, and that the next, across a whole region.
void CollapseSwallowedEdges(Body body, double tolerance) {
  const auto isSwallowed = [](Edge edge) {
    if (!IsLive(edge) || edge.IsClosed()) return false;
    const Vertex start = edge.Start(), end = edge.End();
    const bool touch =
        Distance(start.Position(), end.Position()) <= start.Precision() + end.Precision();
    // Each loop keeps two edges, and a vertex with a loop of its own keeps it.
    return touch && end.IsolatedLoops().empty() &&
           std::ranges::all_of(edge.Fins(), [](Fin fin) { return fin.Loop().Fins().size() >= 3; });
  };
  const double widestPrecision = WidestSewnPrecision(tolerance);
  for (bool collapsed = true; collapsed;) {
    collapsed = false;
    for (Edge edge : body.Edges()) {
      if (!isSwallowed(edge)) continue;
      const Vertex survivor = edge.Start();
      const double allowed =
          std::max({widestPrecision, survivor.Precision(), edge.End().Precision()});
      collapsed |= Try([&] {
        CollapseEdge(edge, edge.End());
        const auto [position, precision] = BestPosition(survivor);
        if (precision > allowed) return false;
        if (Distance(position, survivor.Position()) > 0) SetPosition(survivor, position);
        StorePrecision(survivor, precision);
        return true;
      });
    }
  }
}

bool HoldsSeam(Body body) {
  return std::ranges::any_of(body.Edges(), [](Edge edge) { return edge.Fins().size() >= 2; });
}

}  // namespace

Sewing Sew(std::span<const Body> bodies, const SewingRequest& request) {
  const std::vector<bool> isDuplicate = request.removesDuplicates
                                            ? FindDuplicates(bodies, request.tolerances.back())
                                            : std::vector<bool>(bodies.size());
  Sewing sewing;
  std::vector<Body> sheets;
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    (isDuplicate[i] ? sewing.unsewn : sheets).push_back(bodies[i]);
  }

  Sewer sewer(sheets);
  for (const double tolerance : request.tolerances) sewer.SewAt(tolerance);
  sewing.problems = sewer.Setbacks();
  for (const auto& [body, joined] : sewer.Finish()) {
    // A body sewn before and given again comes back as it went the first time, with its gaps.
    const bool isClosed = IsClosed(body);
    if (!joined && !isClosed && !HoldsSeam(body)) {
      sewing.unsewn.push_back(body);
      continue;
    }
    if (joined) CollapseSwallowedEdges(body, request.tolerances.back());
    if (joined || (isClosed && body.Type() == MX_BODY_type_sheet)) {
      SettleJoinedBody(body, request.closesToSolid);
    }
    sewing.sewn.push_back(body);
    for (std::vector<Edge>& chain : LaminarChains(body)) {
      sewing.problems.push_back({MX_SEW_PROBLEM_open_gap, std::move(chain)});
    }
  }
  return sewing;
}

}  // namespace standin
