/*
 * Joins laminar edges in the pairs that the caller gives, with no distance test of its own. The
 * shapes of all the edges are recorded before the first join, and the pairs are then tried in the
 * given order, so an earlier join can rule out a later one. Regions and type are settled only
 * after the joiner has finished. Removing the faces between paired edges is a separate pass, for
 * edges that are not laminar yet.
 */
#include "modelling/sewing/knitting.h"

#include "modelling/sewing/joiner.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/distinct.h"
#include "topology/edit.h"
#include "topology/regions.h"

namespace standin {
namespace {

// By shared vertices, else by geometry, else so that the faces agree as they are.
bool HaveSameDirection(const Border& kept, const Border& absorbed) {
  const Edge first = kept.edge, second = absorbed.edge;
  // A closed edge starts and ends at the same vertex, so sharing it would not tell the direction.
  if (!first.IsClosed() && !second.IsClosed()) {
    if (first.Start() == second.Start() || first.End() == second.End()) return true;
    if (first.Start() == second.End() || first.End() == second.Start()) return false;
  }
  if (kept.shape && absorbed.shape) return RunAlike(kept.shape, absorbed.shape);
  // Faces agree across a seam when their fins run opposite ways. If both fins are positive this
  // gives false: the absorbed edge is taken reversed, and neither face has to be turned over.
  return kept.OnlyFin().IsPositive() != absorbed.OnlyFin().IsPositive();
}

bool JoinPair(Joiner& joiner, const Border& kept, const Border& absorbed) {
  // An earlier seam may have used up either edge; a pair that names it again then counts as
  // unjoined.
  const auto isOpen = [](Edge edge) { return IsLive(edge) && edge.IsLaminar(); };
  if (!isOpen(kept.edge) || !isOpen(absorbed.edge)) return false;
  if (kept.edge.IsClosed() != absorbed.edge.IsClosed()) return false;
  const Seam seam{kept, absorbed, HaveSameDirection(kept, absorbed)};
  return joiner.KeepsOrientable(seam) && joiner.Join(seam);
}

}  // namespace

std::vector<Edge> Knit(Body body, std::span<const EdgePair> pairs, bool closesToSolid) {
  Distinct<Body> bodies;
  bodies.Add(body);
  std::vector<std::pair<Border, Border>> borders;
  for (const auto& [kept, absorbed] : pairs) {
    Require(kept != absorbed, MX_ERROR_unsuitable_entities, kept);
    for (Edge edge : {kept, absorbed}) {
      Require(edge.IsLaminar(), MX_ERROR_unsuitable_entity, edge);
      bodies.Add(edge.Body());
    }
    Require(kept.Body() == body || absorbed.Body() == body, MX_ERROR_unsuitable_entities, kept);
    borders.emplace_back(Border::Of(kept), Border::Of(absorbed));
  }

  Joiner joiner(bodies.Items());
  std::vector<Edge> unjoined;
  for (const auto& [kept, absorbed] : borders) {
    if (!JoinPair(joiner, kept, absorbed)) unjoined.push_back(kept.edge);
  }
  // The body was added first, so its result is at the front and it is the one that absorbs the
  // others.
  if (joiner.Finish().front().joined) SettleJoinedBody(body, closesToSolid);
  return unjoined;
}

void RemoveFacesBetween(std::span<const EdgePair> pairs) {
  Distinct<Edge> paired;
  Distinct<Face> between;
  for (const auto& [kept, absorbed] : pairs) {
    paired.Add(kept);
    paired.Add(absorbed);
    if (kept.IsLaminar() || absorbed.IsLaminar()) continue;
    const std::vector<Face> others = absorbed.Faces();
    for (Face face : kept.Faces()) {
      if (std::ranges::count(others, face) > 0) between.Add(face);
    }
  }
  // Faces are killed only after all pairs have been looked at, since the search reads the faces of
  // edges that a kill would change.
  for (Face face : between.Items()) {
    const auto isPaired = [&](Edge edge) { return paired.Contains(edge); };
    if (std::ranges::all_of(face.Edges(), isPaired)) KillFaceAndBoundary(face);
  }
}

bool IsClosed(Body body) {
  // A body without edges has no laminar one either, hence the count of faces.
  return FacesOfBody::Size(body) > 0 && std::ranges::none_of(body.Edges(), &Edge::IsLaminar);
}

void SettleJoinedBody(Body body, bool closesToSolid) {
  const bool isClosed = IsClosed(body);
  RebuildRegions(body, closesToSolid && isClosed ? Solidity::kAlternating : Solidity::kByType);
  // A solid that is still open is waiting for further knitting or filling.
  if (isClosed || !body.IsSolid()) SettleType(body);
}

}  // namespace standin
