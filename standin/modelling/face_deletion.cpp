/*
 * Deletes faces and either leaves the gap open or closes it with what remains. Healing treats
 * faces joined by edges as one patch: if the neighbours can simply drop the loops around it, patch
 * and loops are removed, and otherwise a patch of one face is shrunk until its neighbours meet.
 * Shrinking moves vertices, recomputes edges on the intersections of the adjoining surfaces and
 * folds the face away. Both kinds of deletion settle the body once, at the end.
 */
#include "modelling/face_deletion.h"

#include "check/checker.h"
#include "geometry/closest_point.h"
#include "geometry/intersect/surface_surface.h"
#include "modelling/sheets.h"
#include "topology/attach.h"
#include "topology/distinct.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/edit.h"
#include "topology/euler.h"

namespace standin {
namespace {

void RequireHealable(bool healable, Tag culprit) {
  Require(healable, MX_ERROR_not_supported, culprit);
}

void KillLoopAndBoundary(Loop loop) {
  Distinct<Edge> edges;
  Distinct<Vertex> vertices;
  // Edges and vertices are gathered first, since the loop is gone when they are needed. Edges go
  // before vertices, as a vertex is an acorn only once no edge meets it.
  for (Fin fin : loop.Fins()) edges.Add(fin.Edge());
  vertices.AddAll(loop.Vertices());
  KillLoop(loop);
  for (Edge edge : edges.Items()) {
    if (edge.IsWire()) KillEdge(edge);
  }
  for (Vertex vertex : vertices.Items()) {
    if (vertex.IsAcorn()) KillVertex(vertex);
  }
}

// Whether the loop's face still has bounds without it.
bool IsDispensable(Loop loop) {
  FaceShape shape = TrimmedSurfaceOf(loop.Face())->Domain().Shape();
  std::erase_if(shape.loops, [&](const LoopShape& other) { return other.loop == loop; });
  const FaceDomain rest(std::move(shape));
  const std::optional<Uv> inside = TrimmedSurfaceOf(loop.Face())->Domain().InteriorPoint();
  // In a plane, an interior point is wound once by the outer loop and not at all by a hole.
  // Without the hole the count stays 1; without the outer loop it falls to 0, so that loop is
  // needed.
  return !rest.IsOpenEnded() && inside && rest.WindingAt(*inside) == 1;
}

// The faces of the set that are joined to `seed` by edges.
Distinct<Face> PatchOf(Face seed, const Distinct<Face>& faces) {
  Distinct<Face> patch;
  patch.Add(seed);
  // The list grows while it is walked, so it is read by index and its size asked at each turn.
  for (std::size_t i = 0; i < patch.Items().size(); ++i) {
    for (Edge edge : patch.Items()[i].Edges()) {
      for (Face face : edge.Faces()) {
        if (faces.Contains(face)) patch.Add(face);
      }
    }
  }
  return patch;
}

// Succeeds if the patch meets its neighbours only along whole loops that they can do without.
bool RemoveFeature(const Distinct<Face>& patch) {
  Distinct<Loop> rims;
  for (Face face : patch.Items()) {
    for (Fin fin : face.Fins()) {
      RequireHealable(fin.Mate() != 0, fin.Edge());
      if (!patch.Contains(fin.Mate().Face())) rims.Add(fin.Mate().Loop());
    }
  }
  const auto facesPatch = [&](Fin fin) { return fin.Mate() && patch.Contains(fin.Mate().Face()); };
  for (Loop rim : rims.Items()) {
    // Nothing has been killed by this point, so on false the caller can still shrink the face.
    if (!std::ranges::all_of(rim.Fins(), facesPatch) || !IsDispensable(rim)) return false;
  }
  for (Face face : patch.Items()) KillFaceAndBoundary(face);
  for (Loop rim : rims.Items()) KillLoopAndBoundary(rim);
  return true;
}

SurfacePtr SurfaceAcross(Fin fin) {
  const SurfacePtr surface = fin.Mate().Face().Surface();
  Require(surface && fin.Geometry(), MX_ERROR_missing_geometry, fin.Edge());
  return surface;
}

// Makes the edge exact, on the intersection of its faces' surfaces that runs beside the guide.
void Reintersect(Edge edge, const CurveUse& guide) {
  const Fin fin = edge.FirstFin();
  RequireHealable(fin.Mate() && guide, edge);
  BranchEnds ends;
  if (!edge.IsRing()) {
    // The ends are given in the curve's own direction: with sense false the edge's end vertex
    // comes first.
    ends = {edge.VertexAt(!guide.sense).Position(), edge.VertexAt(guide.sense).Position()};
  }
  const std::optional<Branch> branch = IntersectAlong(
      fin.Face().Surface(), fin.Mate().Face().Surface(), *guide.curve, guide.interval, ends);
  Require(branch.has_value(), MX_ERROR_no_intersection, edge);
  for (Fin own : edge.Fins()) Detach(own, Leftover::kDelete);
  DetachNominalCurve(edge, Leftover::kDelete);
  SetCurve(edge, branch->curve, guide.sense, branch->interval);
  StorePrecision(edge, kExactPrecision);
}

// Moves the vertex and lets its edges follow, but for those of the face that is going.
void MoveVertex(Vertex vertex, Vec3 position, Face going) {
  // The geometry is read before the vertex moves, and serves afterwards as guide and as the record
  // of the old end.
  std::vector<std::pair<Edge, CurveUse>> followers;
  for (Edge edge : vertex.Edges()) {
    const std::vector<Face> faces = edge.Faces();
    if (std::ranges::find(faces, going) == faces.end())
      followers.emplace_back(edge, edge.Geometry());
  }
  SetPosition(vertex, position);
  for (const auto& [edge, old] : followers) {
    const bool reaches =
        old && !edge.IsTolerant() && ClosestPoint(*old.curve, position).distance <= kExactPrecision;
    if (!reaches) Reintersect(edge, old);
    const Vec3 anchor = edge.OtherVertex(vertex).Position();
    const Vec3 before = edge.End() == vertex ? old.End() : old.Start();
    // A straight edge must not be turned round by the move. With the anchor at 0 and the old end
    // at 5, a new end at -1 gives -5 and is refused; one at 2 gives 10 and passes.
    const bool overruns = edge.Geometry().curve->Kind() == CurveKind::kLine &&
                          Dot(position - anchor, before - anchor) <= 0;
    RequireHealable(!overruns, edge);
  }
}

// Where the neighbours at both ends of the fin meet.
std::optional<Vec3> MeetingBeside(Fin fin) {
  const SurfacePtr surfaces[] = {SurfaceAcross(fin.Previous()), SurfaceAcross(fin),
                                 SurfaceAcross(fin.Next())};
  return CommonPoint(surfaces, fin.Geometry().PointAt(0.5));
}

void CollapseTo(Fin fin, Vec3 position) {
  for (Vertex vertex : {fin.Start(), fin.End()}) {
    // Of three edges two bound the vanishing face, which leaves one to follow the vertex.
    RequireHealable(vertex.Edges().size() == 3, vertex);
    MoveVertex(vertex, position, fin.Face());
  }
  CollapseEdge(fin.Edge(), fin.End());
}

void ShrinkTriangle(Face face) {
  const Fin fin = face.Fins().front();
  const std::optional<Vec3> tip = MeetingBeside(fin);
  Require(tip.has_value(), MX_ERROR_no_intersection, face);
  CollapseTo(fin, *tip);
  // Two sides are left, both between the same two vertices. These are brought to the tip, the slit
  // is closed into one edge, and that edge is collapsed in turn.
  const Fin kept = face.Fins().front();
  const Edge last = kept.Edge();
  for (Vertex vertex : last.Vertices()) MoveVertex(vertex, *tip, face);
  Unslit(face, last);
  CollapseEdge(last, last.End());
}

// The shorter pair of opposite sides that can shrink to points does, and the others become one.
void ShrinkQuadrilateral(Face face) {
  std::vector<Fin> fins = face.Fins();
  // Sides 0 and 2 are weighed against 1 and 3. With ends of 2 and long sides of 10 that is 4
  // against 20, and the ends are tried first.
  const auto length = [&](int i) { return fins[i].Edge().Length() + fins[i + 2].Edge().Length(); };
  if (length(1) < length(0)) std::ranges::rotate(fins, fins.begin() + 1);
  for (const int i : {0, 1}) {
    const std::optional<Vec3> first = MeetingBeside(fins[i]);
    const std::optional<Vec3> second = MeetingBeside(fins[i + 2]);
    // Ends meeting at one point would leave the kept edge without length.
    if (!first || !second || Distance(*first, *second) <= kLengthResolution) continue;
    const Edge kept = fins[i + 1].Edge();
    // Taken before the collapses move the ends. The edge bounds the face that is going, so
    // MoveVertex passes it over, and it is reintersected only once the two neighbours share it.
    const CurveUse guide = kept.Geometry();
    CollapseTo(fins[i], *first);
    CollapseTo(fins[i + 2], *second);
    Unslit(face, kept);
    return Reintersect(kept, guide);
  }
  Refuse(MX_ERROR_no_intersection, face);
}

void Shrink(Face face) {
  const std::vector<Fin> fins = face.Fins();
  const bool isOneLoop = face.Loops().size() == 1 && face.Edges().size() == fins.size();
  if (fins.size() == 2 && fins[0].Edge().IsRing() && fins[1].Edge().IsRing()) {
    const Edge kept = fins[0].Edge();
    const CurveUse guide = kept.Geometry();
    Unslit(face, kept);
    Reintersect(kept, guide);
  } else if (isOneLoop && fins.size() == 3) {
    ShrinkTriangle(face);
  } else {
    RequireHealable(isOneLoop && fins.size() == 4, face);
    ShrinkQuadrilateral(face);
  }
}

bool IsSound(Face face) { return CheckFace(face, {.limit = 1}).empty(); }

// Refuses if that spoils a neighbour, as by cutting into one of its holes.
void ShrinkSafely(Face face) {
  Distinct<Face> sound;
  for (Edge edge : face.Edges()) {
    for (Face neighbour : edge.Faces()) {
      // A neighbour that was faulty already is left out, so its old fault does not cause a
      // refusal.
      if (neighbour != face && IsSound(neighbour)) sound.Add(neighbour);
    }
  }
  Shrink(face);
  for (Face neighbour : sound.Items()) RequireHealable(IsSound(neighbour), neighbour);
}

}  // namespace

void DeleteFaces(std::span<const Face> faces) {
  const Body body = faces.front().Body();
  for (Face face : faces) KillFaceAndBoundary(face);
  SettleBody(body);
}

void DeleteFacesAndHeal(std::span<const Face> faces) {
  const Body body = faces.front().Body();
  Distinct<Face> going;
  going.AddAll(faces);
  for (Face face : faces) {
    // An earlier patch may have taken this face with it.
    if (!IsLive(face)) continue;
    const Distinct<Face> patch = PatchOf(face, going);
    if (RemoveFeature(patch)) continue;
    RequireHealable(patch.Items().size() == 1, face);
    ShrinkSafely(face);
  }
  SettleBody(body);
}

void CloseHole(Loop loop) {
  for (Fin fin : loop.Fins()) RequireFit(fin.Edge().IsLaminar(), loop);
  RequireFit(IsDispensable(loop), loop);
  KillLoopAndBoundary(loop);
}

}  // namespace standin
