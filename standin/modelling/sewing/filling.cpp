/*
 * Closes a hole by ordering the open fins round it into closed rims, finding one surface that
 * passes through them all, and laying a face on it whose fins mate with the old ones. FillHole
 * drives the steps, and MakeFilling is the first of them to change the body. Edges that miss the
 * surface get a curve on each of their two faces. The finished face is then judged in place, and a
 * refusal is raised through Require.
 */
#include "modelling/sewing/filling.h"

#include "check/checker.h"
#include "model/geom.h"
#include "modelling/sewing/knitting.h"
#include "modelling/sewing/patch_surface.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/attach.h"
#include "topology/boundaries.h"
#include "topology/distinct.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/edit.h"

namespace standin {
namespace {

// A loop round the hole: the fins of the faces beside it, against their own direction.
using Rim = std::vector<Fin>;

// The open fin that ends where `fin` starts. Where there are several, holes touch: the next one
// through the faces then belongs to the other hole, and is taken only if it is all there is.
Fin TakePredecessor(Fin fin, std::vector<Fin>& remaining) {
  const Edge throughFaces = NextLaminarEnd({fin.Edge(), !fin.IsPositive()}).edge;
  Fin chosen;
  for (Fin other : remaining) {
    // If A and B both fit and A is the one through the faces, B replaces A when it comes later,
    // and A leaves B alone when it comes later.
    if (other.End() == fin.Start() && (!chosen || chosen.Edge() == throughFaces)) chosen = other;
  }
  Require(chosen != 0, MX_ERROR_unsuitable_entities, fin.Edge());
  std::erase(remaining, chosen);
  return chosen;
}

// Each rim is walked backwards: from a fin C to A it takes B to C, then A to B, whose start closes
// it. The new fins run against these, so they follow one another in the same order. Every step
// uses up a fin, so the walk either closes or is refused in TakePredecessor.
std::vector<Rim> RimsOf(Body body, std::span<const Edge> edges) {
  Require(!edges.empty(), MX_ERROR_empty_list);
  Distinct<Fin> fins;
  for (Edge edge : edges) {
    Require(edge.Body() == body && edge.IsLaminar(), MX_ERROR_unsuitable_entity, edge);
    Require(edge.Geometry() && edge.FirstFin().Face().Surface(), MX_ERROR_missing_geometry, edge);
    fins.Add(edge.FirstFin());
  }
  std::vector<Fin> remaining = fins.Take();
  std::vector<Rim> rims;
  while (!remaining.empty()) {
    Rim& rim = rims.emplace_back(1, remaining.back());
    remaining.pop_back();
    while (rim.back().Start() != rim.front().End()) {
      rim.push_back(TakePredecessor(rim.back(), remaining));
    }
  }
  return rims;
}

// The loosest bound decides: a request of 0.01 and an edge of precision 0.05 give 0.05. FillHole
// turns a null result into an error.
SurfacePtr SpanningSurface(const std::vector<Rim>& rims, const FillRequest& request) {
  std::vector<CurveUse> boundary;
  double tolerance = std::max(request.tolerance, kExactPrecision);
  for (const Rim& rim : rims) {
    for (Fin fin : rim) {
      boundary.push_back(fin.Geometry().Reversed());
      tolerance = std::max(tolerance, fin.Edge().Precision());
    }
  }
  if (request.model) {
    const SurfacePtr surface = request.model.Surface();
    const auto fits = [&](const CurveUse& use) { return GapToSurface(use, *surface) <= tolerance; };
    // The null test comes first because `fits` reads the surface. If the model does not fit, no
    // plane or patch is tried instead.
    return surface && std::ranges::all_of(boundary, fits) ? surface : nullptr;
  }
  if (SurfacePtr plane =
          PlaneThrough(boundary, request.prefersPlane ? tolerance : kExactPrecision)) {
    return plane;
  }
  return rims.size() == 1 ? PatchThrough(boundary, tolerance) : nullptr;
}

void FitEdge(Fin old, Fin added) {
  const Edge edge = old.Edge();
  const CurveUse shape = edge.Geometry();
  const double gap = GapToSurface(shape, *added.Face().Surface());
  // An edge that is tolerant already goes on even without a gap, since its new fin needs a curve
  // too.
  if (!edge.IsTolerant() && gap <= kExactPrecision) return;
  for (Fin fin : {old, added}) ProjectOntoFin(fin, shape, FitToleranceFor(gap));
  SpanFinCurves(edge);
  WidenVertices(edge);
}

// Whether the loops, as they run, enclose a bounded part of the surface.
bool IsEnclosed(Face face) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  if (trimmed->Domain().IsOpenEnded()) return false;
  const std::optional<Uv> inside = trimmed->Domain().InteriorPoint();
  return inside && trimmed->Domain().WindingAt(*inside) == 1;
}

Face MakeFilling(Body body, const std::vector<Rim>& rims, Tag surface, bool sense) {
  const Face face = MakeFace(body);
  SetSurface(face, surface, sense);
  for (const Rim& rim : rims) {
    std::vector<Fin> fins;
    for (Fin old : rim) fins.push_back(MakeFin(old.Edge(), !old.IsPositive()));
    SetFins(MakeLoop(face), fins);
  }
  // This waits until the loops are made, because FitEdge reads the surface through the new fin's
  // face.
  for (const Rim& rim : rims) {
    for (Fin old : rim) FitEdge(old, old.Mate());
  }
  // The old fins fix the direction of the loops, so only the sense is left to choose. If the first
  // choice does not enclose a bounded part, the other is tried once.
  if (!IsEnclosed(face)) SetSurface(face, surface, !sense);
  Require(IsEnclosed(face), MX_ERROR_no_solution, body);
  return face;
}

// Whether the middle of the new face lies on one of its neighbours.
bool DoublesNeighbour(Face face) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  // An interior point exists here because MakeFilling has passed IsEnclosed.
  const Vec3 middle = trimmed->Base().Point(trimmed->Domain().InteriorPoint().value());
  Distinct<Face> neighbours;
  for (Fin fin : face.Fins()) neighbours.Add(fin.Mate().Face());
  return std::ranges::any_of(neighbours.Items(), [&](Face neighbour) {
    // Over the outer boundary of a flat sheet, the new face's middle lies on the sheet at distance
    // 0. A nearest point held by an edge or vertex does not count, as beside a narrow hole.
    const Foot foot = TrimmedSurfaceOf(neighbour)->Nearest(middle);
    return foot.holder == neighbour && foot.distance <= 2 * trimmed->Precision();
  });
}

bool Clashes(Face face) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  return std::ranges::any_of(face.Body().Faces(), [&](Face other) {
    const TrimmedSurfacePtr beside = FindTrimmedSurface(other);
    return beside && beside->Bounds().Overlaps(trimmed->Bounds(), trimmed->Precision()) &&
           !CheckFacePair(face, other, 1).empty();
  });
}

}  // namespace

Face FillHole(Body body, std::span<const Edge> edges, const FillRequest& request) {
  const std::vector<Rim> rims = RimsOf(body, edges);
  const SurfacePtr surface = SpanningSurface(rims, request);
  Require(surface != nullptr, MX_ERROR_tolerance_not_met, body);
  const Face face =
      MakeFilling(body, rims, CreateSurface(surface), !request.model || request.model.Sense());
  Require(!DoublesNeighbour(face), MX_ERROR_no_solution, body);
  SettleJoinedBody(body, false);
  // How well the edges fit their curves and vertices is not the filling's doing.
  const CheckOptions ownFaults{.limit = 1, .continuity = false, .edgeFit = false};
  Require(CheckFace(face, ownFaults).empty(), MX_ERROR_no_solution, body);
  Require(!request.avoidsClashes || !Clashes(face), MX_ERROR_no_solution, body);
  return face;
}

}  // namespace standin
