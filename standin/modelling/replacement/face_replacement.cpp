/*
 * Gives a set of faces new surfaces and refits the vertices and edges round them, first as a plan
 * and then as a change to the model. Run plans vertices before edges, because a moved vertex draws
 * its other edges into the work and the edge fits start from the vertices' new places. The plan is
 * held in vertexFits_, edgeFits_ and dissolving_, which Apply then carries out. The faces are
 * checked after that, from a list drawn up beforehand. ReplaceSurfaces makes one attempt or two,
 * with a fresh Replacer for each.
 */
#include "modelling/replacement/face_replacement.h"

#include <algorithm>

#include <vormel/report.h>

#include "check/checker.h"
#include "geometry/sampling.h"
#include "model/geom.h"
#include "model/kernel_report.h"
#include "modelling/replacement/boundary_fit.h"
#include "topology/attach.h"
#include "topology/distinct.h"
#include "topology/euler.h"

namespace standin {
namespace {

// Topology without a hint gets a default one, so callers need no case of their own for it.
template <class Hint>
Hint HintFor(const std::map<Tag, Hint>& hints, Tag topol) {
  const auto found = hints.find(topol);
  return found == hints.end() ? Hint{} : found->second;
}

bool IsFaulty(Face face) { return !CheckFace(face, {.limit = 1}).empty(); }

// The negated comparison makes a length that is not a number count as degenerate too.
bool IsDegenerate(Tag curve) {
  const CurvePtr& value = CurveOf(curve);
  return !(ArcLength(*value, value->Range()) > kLengthResolution);
}

// A closed edge has no free end, even when it is the only edge at its vertex; the result is then a
// null handle.
Vertex FreeEndOf(Edge edge) {
  for (Vertex vertex : edge.Vertices()) {
    if (!edge.IsClosed() && vertex.Edges().size() == 1) return vertex;
  }
  return {};
}

// Spurs go first, so that a chain of edges leaves no lone vertex behind.
void DissolveEdges(std::vector<Edge> edges, const FutureSurfaces& surfaces) {
  while (!edges.empty()) {
    // Searched afresh each round, since removing one edge can free the end of the next. If two
    // faces meet along a chain a, b, c with nothing else at its inner vertices, no end is free at
    // first, so a goes by merging the faces; b then has a free tip and goes as a spur, and c
    // follows likewise.
    auto next = std::ranges::find_if(edges, [](Edge edge) { return FreeEndOf(edge) != 0; });
    if (next == edges.end()) next = edges.begin();
    const Edge edge = *next;
    edges.erase(next);
    const Fin fin = edge.FirstFin();
    if (fin.Loop() != fin.Mate().Loop()) {
      RemoveEdgeAndMerge(surfaces.Changes(fin.Face()) ? fin : fin.Mate());
    } else if (const Vertex tip = FreeEndOf(edge)) {
      KillSpur(tip);
    } else {
      // With both fins in one loop and no free end, the edge is a bridge, and taking it out leaves
      // two loops.
      SplitLoop(edge, true);
    }
  }
}

class Replacer {
 public:
  Replacer(const ReplacementRequest& request, Sliding sliding)
      : request_(request), sliding_(sliding) {
    for (const FaceReplacement& replacement : request.faces) {
      // A face listed twice is refused, as it can get only one surface.
      Require(faces_.Add(replacement.face), MX_ERROR_bad_argument, replacement.face);
      surfaces_.Set(replacement.face, replacement.surface);
      replacements_[replacement.face] = replacement;
      edges_.AddAll(replacement.face.Edges());
      vertices_.AddAll(replacement.face.Vertices());
    }
  }

  LocalOutcome Run() {
    if (auto lost = FitVertices(); !lost.empty()) return {MX_LOCAL_failed, lost};
    if (auto refused = EdgesOfferedDegenerateCurves(); !refused.empty())
      return {MX_LOCAL_unusable_curve, refused};
    if (auto lost = FitEdges(); !lost.empty()) return {MX_LOCAL_no_edge_curve, lost};

    // Must come before Apply: it compares the fits with the positions, precisions and curves still
    // in the model, and afterwards no vertex would seem to have moved.
    const std::vector<Face> watched = FacesToCheck();
    Apply();
    std::vector<Tag> faulty;
    for (Face face : watched) {
      // Dissolving edges may have merged a watched face away, so its tag is tested first.
      if (Is(face, MX_CLASS_face) && IsFaulty(face)) faulty.push_back(face);
    }
    if (!faulty.empty()) return {MX_LOCAL_faulty_faces, faulty};
    if (auto clashing = ClashingFaces(); !clashing.empty())
      return {MX_LOCAL_clashing_faces, clashing};
    return {};
  }

 private:
  // The largest wins, so a hint can loosen the request but not tighten it, and the result is at
  // least the present precision. A request of 0.01, a hint of 0.002 and a precision of 0.05 give
  // 0.05.
  double ToleranceOf(double hinted, double precision) const {
    return std::max({request_.tolerance, hinted, precision});
  }

  // Gives those that have no place. The edges at a vertex that moves need refitting too.
  std::vector<Tag> FitVertices() {
    std::vector<Tag> lost;
    Distinct<Tag> tooSmall;
    for (Vertex vertex : vertices_.Items()) {
      const auto hint = HintFor(request_.vertices, vertex);
      const Vec3 seed = hint.position ? *hint.position : vertex.Position();
      const auto fit = FitVertex(vertex, surfaces_, seed,
                                 ToleranceOf(hint.tolerance, vertex.Precision()), sliding_);
      // Gathered only on the run that lets vertices slide, so a second attempt does not repeat the
      // record. A vertex without a fit is judged at its seed.
      if (request_.reportSmallSurfaces && sliding_ == Sliding::kAllowed)
        tooSmall.AddAll(FacesFallingShort(vertex, surfaces_, fit ? fit->position : seed));
      if (!fit) {
        lost.push_back(vertex);
        continue;
      }
      vertexFits_[vertex] = *fit;
      if (Moves(vertex)) edges_.AddAll(vertex.Edges());
    }
    if (!tooSmall.Items().empty()) ReportEntities(MX_RECORD_surfaces_too_small, tooSmall.Items());
    return lost;
  }

  // Needs an entry in vertexFits_. Any distance above zero counts, and so does a vertex that had
  // no position.
  bool Moves(Vertex vertex) const {
    const std::optional<Vec3> old = vertex.FindPosition();
    return !old || Distance(*old, vertexFits_.at(vertex).position) > 0;
  }

  std::optional<VertexFit> PlaceOf(Vertex vertex) const {
    if (!vertex) return std::nullopt;
    const auto found = vertexFits_.find(vertex);
    // An edge drawn in by a moving vertex may end at a vertex on none of the replaced faces; that
    // end has no fit and stays where it is.
    if (found != vertexFits_.end()) return found->second;
    return VertexFit{vertex.Position(), vertex.Precision()};
  }

  std::vector<Tag> EdgesOfferedDegenerateCurves() const {
    std::vector<Tag> edges;
    for (const auto& [edge, hint] : request_.edges) {
      if (hint.curve && IsDegenerate(hint.curve)) edges.push_back(edge);
    }
    return edges;
  }

  FaceReplacement FutureOf(Face face) const {
    return faces_.Contains(face) ? replacements_.at(face)
                                 : FaceReplacement{face, face.SurfaceTag(), face.Sense()};
  }

  // One side's wish to merge is enough, but surface and sense must agree. Surfaces are compared by
  // tag, so two equal planes with different tags keep the edge between them.
  bool Dissolves(Edge edge) const {
    const std::vector<Face> sides = edge.Faces();
    if (edge.FinCount() != 2 || sides.size() != 2) return false;
    const FaceReplacement first = FutureOf(sides[0]), second = FutureOf(sides[1]);
    return (first.merge || second.merge) && first.surface == second.surface &&
           first.sense == second.sense;
  }

  // Gives those that have no curve.
  std::vector<Tag> FitEdges() {
    std::vector<Tag> lost;
    for (Edge edge : edges_.Items()) {
      const auto hint = HintFor(request_.edges, edge);
      if (Dissolves(edge)) {
        dissolving_.push_back(edge);
      } else if (auto fit = FitEdge(edge, surfaces_,
                                    {hint.curve, ToleranceOf(hint.tolerance, edge.Precision()),
                                     PlaceOf(edge.Start()), PlaceOf(edge.End())})) {
        edgeFits_.emplace_back(edge, *fit);
      } else {
        lost.push_back(edge);
      }
    }
    return lost;
  }

  // Whether the fit shows on the faces that keep their surfaces.
  bool ReachesNeighbours(Edge edge, const EdgeFit& fit) const {
    if (fit.precision != edge.Precision()) return true;
    // Keeping the edge's own curve changes nothing for the neighbours; tag 0 means a new curve.
    if (fit.own) return !fit.own.tag || fit.own.tag != edge.OwnCurve().tag;
    // FitEdge fills ofFins in the order of Fins(), so the index pairs each curve with its fin.
    for (std::size_t i = 0; Fin fin : edge.Fins()) {
      const CurveUse& use = fit.ofFins[i++];
      if (!use.tag && !surfaces_.Changes(fin.Face())) return true;
      // Foretells where ApplyFit widens a vertex because a curve ends outside its precision; a
      // vertex without a point counts as widened.
      const auto widens = [](Vertex vertex, Vec3 end) {
        return vertex &&
               !(vertex.PointTag() && Distance(vertex.Position(), end) <= vertex.Precision());
      };
      if (widens(edge.Start(), use.Start()) || widens(edge.End(), use.End())) return true;
    }
    return false;
  }

  // A neighbour answers only for faults that the edit gives it. It may be as large as the body, so
  // one whose boundary stays as it is is not even looked at.
  std::vector<Face> FacesToCheck() const {
    if (!request_.checkFaces) return {};
    Distinct<Face> near = faces_;
    for (Vertex vertex : vertices_.Items()) {
      if (Moves(vertex) || vertexFits_.at(vertex).precision != vertex.Precision())
        near.AddAll(vertex.Faces());
    }
    for (Edge edge : dissolving_) near.AddAll(edge.Faces());
    for (const auto& [edge, fit] : edgeFits_) {
      if (ReachesNeighbours(edge, fit)) near.AddAll(edge.Faces());
    }
    std::vector<Face> faces = near.Take();
    // Replaced faces stay on the list whatever their state; only neighbours are tested here, while
    // the model is still unchanged.
    std::erase_if(faces, [&](Face face) { return !faces_.Contains(face) && IsFaulty(face); });
    return faces;
  }

  void Apply() {
    // One face's old surface may be the next one's new surface, and likewise with curves, so none
    // is let go before all are in place.
    std::vector<std::pair<Tag, Tag>> holds;
    for (Face face : faces_.Items()) holds.emplace_back(face.SurfaceTag(), face);
    for (const auto& [edge, fit] : edgeFits_) holds.emplace_back(fit.own.tag, edge);
    for (const auto& [geom, user] : holds) AddUser(geom, user);

    for (const FaceReplacement& given : request_.faces)
      SetSurface(given.face, given.surface, given.sense);
    // Vertices must be stored before ApplyFit, which measures curve ends from their new positions
    // and may widen them. With a precision of 0.01 and a curve ending 0.02 away, ApplyFit raises
    // it to at least 1.05 * 0.02 = 0.021; storing the vertex fit afterwards would put back 0.01.
    for (Vertex vertex : vertices_.Items()) {
      const VertexFit& fit = vertexFits_.at(vertex);
      if (Moves(vertex)) SetPosition(vertex, fit.position);
      StorePrecision(vertex, fit.precision);
    }
    for (const auto& [edge, fit] : edgeFits_) ApplyFit(edge, fit, surfaces_);

    for (const auto& [geom, user] : holds) RemoveUser(geom, user);
    // The holds name faces as users, so they are released before a merge can remove those faces.
    // Deletion waits until after, when merging may have dropped further uses of a surface.
    DissolveEdges(dissolving_, surfaces_);
    for (const auto& [geom, user] : holds) DeleteIfUnused(geom);
  }

  // Goes through the whole body for each replaced face. A pair of replaced faces comes up from
  // both sides, but each face is listed once.
  std::vector<Tag> ClashingFaces() const {
    if (!request_.checkClashes) return {};
    Distinct<Tag> clashing;
    for (Face face : faces_.Items()) {
      if (!Is(face, MX_CLASS_face)) continue;
      for (Face other : face.Body().Faces()) {
        if (CheckFacePair(face, other, 1).empty()) continue;
        clashing.Add(face);
        clashing.Add(other);
      }
    }
    return clashing.Take();
  }

  // Held by reference, so the request must outlive the Replacer.
  const ReplacementRequest& request_;
  const Sliding sliding_;
  std::map<Tag, FaceReplacement> replacements_;
  FutureSurfaces surfaces_;
  Distinct<Face> faces_;
  Distinct<Edge> edges_;
  Distinct<Vertex> vertices_;
  // Complete for vertices_ once FitVertices reports none lost; Moves and Apply rely on that.
  std::map<Tag, VertexFit> vertexFits_;
  std::vector<std::pair<Edge, EdgeFit>> edgeFits_;
  std::vector<Edge> dissolving_;
};

}  // namespace

// Between faces that are nearly tangent, a vertex that slides to become exact can draw its edges
// off their surfaces or across each other. So the edit is tried again with the vertices in place.
LocalOutcome ReplaceSurfaces(const ReplacementRequest& request) {
  LocalOutcome outcome;
  const bool isSettled = Try([&] {
    outcome = Replacer(request, Sliding::kAllowed).Run();
    // Only these two outcomes lead to a second try. Forbidding sliding cannot help a vertex that
    // found no place, since FitVertex already lets one within its tolerance stay at its seed.
    return outcome.status != MX_LOCAL_no_edge_curve && outcome.status != MX_LOCAL_faulty_faces;
  });
  return isSettled ? outcome : Replacer(request, Sliding::kForbidden).Run();
}

}  // namespace standin
