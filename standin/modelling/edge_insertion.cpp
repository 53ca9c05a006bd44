#include "modelling/edge_insertion.h"

#include "model/events.h"
#include "topology/attach.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/edit.h"
#include "topology/euler.h"

namespace standin {
namespace {

// Directions at a vertex are those of short chords, which tell tangent curves apart.
constexpr double kChordFraction = 1e-3;

Vec3 LeavingChord(const CurveUse& use) { return use.PointAt(kChordFraction) - use.Start(); }

// The direction about which the edges at a point of the face are ordered. At an apex it is the mean
// of the normals all round.
Vec3 AxisAt(Face face, Vec3 position) {
  constexpr int kSamples = 8;
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const FaceDomain& domain = trimmed->Domain();
  for (const Pole& pole : domain.SurfaceChart().Poles()) {
    if (Distance(pole.position, position) > kLengthResolution) continue;
    const Interval around = trimmed->Base().Range()[Other(pole.fixed)];
    Vec3 sum;
    for (int i = 0; i < kSamples; ++i) {
      sum += domain.Normal(UvAlong(pole.fixed, pole.value, around.At((i + 0.5) / kSamples)));
    }
    return Unit(sum);
  }
  return face.Normal(ClosestPoint(trimmed->Base(), position).uv);
}

// The corner through which a curve leaves a vertex, and how far into it, anticlockwise.
struct Departure {
  LoopCorner corner;
  double angle = kInfinity;
};

Departure FindDeparture(Face face, Vertex vertex, const CurveUse& leaving) {
  for (Loop loop : vertex.IsolatedLoops()) {
    if (loop.Face() == face) return {{loop, {}}, 0};
  }
  const Vec3 axis = AxisAt(face, vertex.Position());
  const Vec3 direction = Across(LeavingChord(leaving), axis);
  Departure best;
  for (Edge edge : vertex.Edges()) {
    for (Fin fin : edge.Fins()) {
      if (fin.Face() != face || fin.Start() != vertex) continue;
      const CurveUse use = fin.Geometry();
      Require(bool{use}, MX_ERROR_missing_geometry, edge);
      const Vec3 side = Across(LeavingChord(use), axis);
      double angle = std::atan2(Dot(Cross(side, direction), axis), Dot(side, direction));
      if (angle < 0) angle += kTwoPi;
      if (angle < best.angle) best = {LoopCorner::Before(fin), angle};
    }
  }
  RequireFit(best.corner.loop != 0, vertex);
  return best;
}

const Outline& OutlineOf(const TrimmedSurface& trimmed, Loop loop) {
  for (const Outline& outline : trimmed.Domain().Outlines()) {
    if (outline.LoopTag() == loop) return outline;
  }
  Refuse(MX_ERROR_missing_geometry, loop);
}

bool WindOppositeWays(const Outline& first, const Outline& second) {
  return first.Turns(ParamDir::kU) * second.Turns(ParamDir::kU) < 0 ||
         first.Turns(ParamDir::kV) * second.Turns(ParamDir::kV) < 0;
}

Vec3 PointOn(Loop loop) {
  if (loop.IsIsolated()) return loop.IsolatedVertex().Position();
  const CurveUse use = loop.FirstFin().Geometry();
  Require(bool{use}, MX_ERROR_missing_geometry, loop);
  return use.PointAt(0.5);
}

// Gives the face of `cutOff`, which has no other loop as yet, those of `kept`'s face that lie in
// it.
void ShareOutLoops(Loop kept, Loop cutOff) {
  const Face face = kept.Face();
  const Face piece = cutOff.Face();
  const TrimmedSurfacePtr before = TrimmedSurfaceOf(face);
  const TrimmedSurfacePtr alone = TrimmedSurfaceOf(piece);
  const Outline& cutOutline = OutlineOf(*alone, cutOff);
  const bool keptIsIsland = OutlineOf(*before, kept).Kind() == LoopKind::kOuter;
  if (cutOutline.Kind() != LoopKind::kOuter && keptIsIsland) {
    MoveLoop(kept, piece);
    MoveLoop(cutOff, face);
    std::swap(kept, cutOff);
  } else {
    for (Loop loop : face.Loops()) {
      if (loop != kept && WindOppositeWays(cutOutline, OutlineOf(*before, loop))) {
        MoveLoop(loop, piece);
      }
    }
  }
  const TrimmedSurfacePtr bounded = TrimmedSurfaceOf(piece);
  for (Loop loop : face.Loops()) {
    if (loop == kept || OutlineOf(*before, loop).Kind() == LoopKind::kOuter) continue;
    const Uv onLoop = ClosestPoint(bounded->Base(), PointOn(loop)).uv;
    if (bounded->Locate(onLoop) == piece) MoveLoop(loop, piece);
  }
}

// Completes a split whose edge has its curve. A way round a whole torus parts nothing, and then
// the new face is taken back.
Face CompleteSplit(Face face, const FaceAndEdge& made, bool wasWholeTorus) {
  SetSurface(made.face, face.SurfaceTag(), face.Sense());
  const Loop cutOff = made.face.Loops().front();
  const Fin first = made.edge.FirstFin();
  const Loop kept = first.Loop() == cutOff ? first.Mate().Loop() : first.Loop();
  if (wasWholeTorus && OutlineOf(*TrimmedSurfaceOf(made.face), cutOff).Winds() &&
      OutlineOf(*TrimmedSurfaceOf(face), kept).Winds()) {
    MoveLoop(cutOff, face);
    KillFace(made.face);
    return {};
  }
  // A ring along the very end of a face that has no other loop cuts off only the empty side, which
  // goes to the new face; the face keeps its whole extent.
  if (face.Loops().size() == 1 && !TrimmedSurfaceOf(face)->Domain().InteriorPoint() &&
      TrimmedSurfaceOf(made.face)->Domain().InteriorPoint()) {
    MoveLoop(kept, made.face);
    MoveLoop(cutOff, face);
    return made.face;
  }
  ShareOutLoops(kept, cutOff);
  return made.face;
}

FaceAndEdge Connect(Face face, Vertex from, Vertex to, const CurveUse& stretch) {
  if (!from) return MakeRingFace(face);
  const Departure start = FindDeparture(face, from, stretch);
  const Departure end = FindDeparture(face, to, stretch.Reversed());
  if (start.corner.loop != end.corner.loop) return {{}, JoinLoops(start.corner, end.corner)};
  const FaceAndEdge made = SplitFace(start.corner, end.corner);
  // A closed edge within one corner has the new face on its right, unless it is turned round.
  if (start.corner.arriving == end.corner.arriving && start.angle < end.angle) {
    ReverseEdge(made.edge);
  }
  return made;
}

}  // namespace

InsertedEdge InsertEdge(Face face, Vertex from, Vertex to, const CurveUse& stretch) {
  const TrimmedSurfacePtr trimmed = TrimmedSurfaceOf(face);
  const bool isWholeTorus =
      trimmed->Domain().Wraps(ParamDir::kU) && trimmed->Domain().Wraps(ParamDir::kV);
  const FaceAndEdge made = Connect(face, from, to, stretch);
  SetCurve(made.edge, stretch.curve, stretch.sense, stretch.interval);
  return {made.edge, made.face ? CompleteSplit(face, made, isWholeTorus) : Face()};
}

}  // namespace standin
