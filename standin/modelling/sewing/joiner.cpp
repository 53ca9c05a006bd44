/*
 * Joins bodies edge to edge, and records which bodies and which face orientations belong together,
 * so that faces are turned over and bodies merged only in Finish. Face i has two members in
 * `orientations_`, 2i as it is and 2i + 1 turned over, and members in one set hold together.
 * KeepsOrientable has to be asked before Join, which does not ask it itself. EdgesPinchedBy
 * likewise reads a seam whose two edges are still separate.
 */
#include "modelling/sewing/joiner.h"

#include "modelling/sewing/seam_geometry.h"
#include "topology/attach.h"
#include "topology/distinct.h"
#include "topology/edit.h"

namespace standin {
namespace {

constexpr int kCoincidenceSteps = 16;

std::vector<Face> FacesOf(std::span<const Body> bodies) {
  std::vector<Face> faces;
  for (Body body : bodies) std::ranges::copy(body.Faces(), std::back_inserter(faces));
  return faces;
}

bool CanTakeUvCurve(const Border& border) {
  const SurfacePtr surface = border.OnlyFin().Face().Surface();
  return border.shape && surface && surface->Kind() != SurfaceKind::kMesh;
}

void JoinSeam(const Seam& seam) {
  const auto& [kept, absorbed, sameDirection] = seam;
  bool needsFinCurves = CanTakeUvCurve(kept) && CanTakeUvCurve(absorbed);
  if (needsFinCurves) {
    const double gap = GapBetween(kept.shape, absorbed.shape, kInfinity, kCoincidenceSteps);
    // An infinite gap is refused before either edge is changed.
    Require(std::isfinite(gap), MX_ERROR_tolerance_not_met, kept.edge);
    const double precision = std::max(kept.edge.Precision(), absorbed.edge.Precision());
    needsFinCurves = std::max(gap, precision) > kExactPrecision;
    if (needsFinCurves) {
      for (const Border* border : {&kept, &absorbed}) {
        ProjectOntoFin(border->OnlyFin(), border->shape, FitToleranceFor(gap));
      }
      // The kept curve may be deleted only now, as both projections are done with the shapes.
      Detach(kept.edge, Leftover::kDelete);
      StorePrecision(kept.edge, precision);
    }
  } else if (!kept.shape && absorbed.edge.OwnCurve()) {
    const CurveUse& shape = absorbed.shape;
    // A curve that runs along the absorbed edge runs against the kept one if the edges are
    // opposed: true == false stores false.
    SetCurve(kept.edge, shape.tag, shape.sense == sameDirection, shape.interval);
  }
  JoinEdges(kept.edge, absorbed.edge, sameDirection);
  // This follows JoinEdges because the kept edge must have both fins, each with its curve.
  if (needsFinCurves) SpanFinCurves(kept.edge);
  WidenVertices(kept.edge);
}

}  // namespace

Joiner::Joiner(std::span<const Body> bodies)
    : bodies_(bodies.begin(), bodies.end()),
      faces_(FacesOf(bodies)),
      joined_(bodies.size()),
      bodySets_(bodies.size()),
      orientations_(2 * faces_.size()) {
  for (int i = 0; i < std::ssize(bodies_); ++i) indices_[bodies_[i]] = i;
  for (int i = 0; i < std::ssize(faces_); ++i) indices_[faces_[i]] = i;
  // Faces that are joined already turn over together, whether or not they agree.
  for (Body body : bodies_) {
    for (Edge edge : body.Edges()) {
      for (Fin fin : edge.Fins()) {
        Link(2 * indices_.at(fin.Face()), 2 * indices_.at(edge.FirstFin().Face()));
      }
    }
  }
}

// The state of the fin's face in which the fin runs along its edge, or against it.
int Joiner::MemberOf(Fin fin, bool alongEdge) const {
  // For face 3, a positive fin gives 6 along the edge and 7 against it.
  return 2 * indices_.at(fin.Face()) + (fin.IsPositive() != alongEdge);
}

void Joiner::Link(int member, int other) {
  orientations_.Unite(member, other);
  // The opposite states are tied as well: linking 6 with 9 also links 7 with 8.
  orientations_.Unite(member ^ 1, other ^ 1);
}

// Mated fins must run opposite ways, so the seam fails if the state with both running the same way
// is already tied together. On one face 0 with two positive fins, edges in the same direction
// compare 0 with 0 and fail, while opposed edges compare 0 with 1 and pass.
bool Joiner::KeepsOrientable(const Seam& seam) {
  return orientations_.Find(MemberOf(seam.kept.OnlyFin(), true)) !=
         orientations_.Find(MemberOf(seam.absorbed.OnlyFin(), seam.sameDirection));
}

bool Joiner::Join(const Seam& seam) {
  // Members and bodies are looked up first, since after JoinSeam the kept edge has more than one
  // fin. A failed join leaves the sets as they were.
  const int keptMember = MemberOf(seam.kept.OnlyFin(), true);
  const int absorbedMember = MemberOf(seam.absorbed.OnlyFin(), !seam.sameDirection);
  const int keptBody = indices_.at(seam.kept.edge.Body());
  const int absorbedBody = indices_.at(seam.absorbed.edge.Body());
  if (!Try([&] { JoinSeam(seam); })) return false;
  Link(keptMember, absorbedMember);
  bodySets_.Unite(keptBody, absorbedBody);
  // A body joined to itself does not change `bodySets_`, so this flag alone records it.
  joined_[keptBody] = joined_[absorbedBody] = true;
  return true;
}

std::vector<Joiner::Result> Joiner::Finish() {
  // A set goes by its least member, which is even in the set that leaves the first face as it is.
  for (int i = 0; i < std::ssize(faces_); ++i) {
    // If 0 is tied to 3 and 1 to 2, face 1 finds 1 for its member 2 and is reversed, while face 0
    // finds 0 and stays.
    if (orientations_.Find(2 * i) % 2 == 1) ReverseFace(faces_[i]);
  }
  std::vector<Result> results;
  for (const std::vector<int>& set : bodySets_.Sets()) {
    const Body survivor = bodies_[set.front()];
    for (std::size_t i = 1; i < set.size(); ++i) AbsorbBody(survivor, bodies_[set[i]]);
    results.push_back({survivor, joined_[set.front()]});
  }
  return results;
}

std::vector<Edge> EdgesPinchedBy(const Seam& seam) {
  const Edge kept = seam.kept.edge, absorbed = seam.absorbed.edge;
  if (kept.IsRing() || absorbed.IsRing()) return {};
  Distinct<Edge> pinched;
  for (const bool atEnd : {false, true}) {
    const Vertex one = kept.VertexAt(atEnd);
    // With opposed edges, the start of the kept edge meets the end of the absorbed one.
    const Vertex other = absorbed.VertexAt(atEnd == seam.sameDirection);
    if (one == other) continue;
    for (Edge edge : one.Edges()) {
      // Once `one` and `other` become a single vertex, such an edge would start and end there.
      if (edge != kept && edge != absorbed && edge.OtherVertex(one) == other) pinched.Add(edge);
    }
  }
  return pinched.Take();
}

}  // namespace standin
