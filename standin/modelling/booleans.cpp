/*
 * Unites two bodies or subtracts one from the other by cutting, choosing and joining faces.
 * Combine() first imprints the bodies on each other, so that one interior point can tell where a
 * whole face lies. It then drops the faces that the function does not want, turns the tool's
 * remaining faces round for a subtraction, and lets Stitch() bring what is left into the target,
 * joining vertices and then edges. Each step relies on the one before, so their order must stay.
 */
#include "modelling/booleans.h"

#include "check/checker.h"
#include "geometry/coincidence.h"
#include "geometry/intersect/surface_surface.h"
#include "modelling/imprinting.h"
#include "modelling/sheets.h"
#include "modelling/vertex_cover.h"
#include "topology/distinct.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/edit.h"
#include "topology/imprint_point.h"
#include "topology/measure/enclosure.h"
#include "topology/regions.h"

namespace standin {
namespace {

// A face as it was before the imprinting, and the curves that are to cut it.
struct Operand {
  Face face;
  TrimmedSurfacePtr shape;
  std::vector<CurveUse> cuts = {};
};

std::vector<Operand> OperandsOf(Body body) {
  std::vector<Operand> operands;
  for (Face face : body.Faces()) operands.push_back({face, TrimmedSurfaceOf(face)});
  return operands;
}

void AddBoundaryAsCuts(const Operand& from, Operand& to) {
  for (const Path* fin : from.shape->Fins()) {
    to.cuts.push_back({.curve = fin->curve, .interval = fin->interval});
  }
}

void FindCuts(Operand& first, Operand& second, double tolerance) {
  const Box common =
      Common(first.shape->Bounds().Grown(tolerance), second.shape->Bounds().Grown(tolerance));
  if (common.IsEmpty()) return;
  // Coincident surfaces meet in an area, not in curves, so each face is cut along the other's
  // boundary instead.
  if (AreCoincident(first.shape->Base(), second.shape->Base())) {
    AddBoundaryAsCuts(first, second);
    return AddBoundaryAsCuts(second, first);
  }
  const SurfaceIntersection meeting =
      IntersectSurfaces(first.face.Surface(), second.face.Surface(), {common, {}, {}, {}});
  // A curve that was not found could leave a face partly inside the other body, and PlaceOf()
  // judges a face by one point.
  Require(meeting.complete, MX_ERROR_not_supported, first.face);
  for (const Branch& branch : meeting.branches) {
    // Only what lies on both faces is kept: a branch from 0 to 10 that is on the first face from 2
    // to 8 and on the second from 5 to 10 cuts both from 5 to 8.
    for (const Interval onFirst : StretchesOnFace(first.face, *branch.curve, branch.interval)) {
      for (const Interval onBoth : StretchesOnFace(second.face, *branch.curve, onFirst)) {
        first.cuts.push_back({.curve = branch.curve, .interval = onBoth});
        second.cuts.push_back(first.cuts.back());
      }
    }
  }
}

void ImprintOnEachOther(Body target, Body tool, double tolerance) {
  std::vector<Operand> operands[] = {OperandsOf(target), OperandsOf(tool)};
  // All cuts are found before the first imprint, because FindCuts() asks the faces themselves and
  // imprinting divides them.
  for (Operand& first : operands[0]) {
    for (Operand& second : operands[1]) FindCuts(first, second, tolerance);
  }
  for (const std::vector<Operand>& ofBody : operands) {
    for (const Operand& operand : ofBody) {
      Imprinter imprinter(operand.face, tolerance);
      for (const CurveUse& cut : operand.cuts) imprinter.Imprint(cut.curve, cut.interval);
    }
  }
}

enum class Place { kOutside, kInside, kOnAlike, kOnOpposed };

Place PlaceOf(Face face, Body other) {
  const std::optional<Uv> uv = TrimmedSurfaceOf(face)->Domain().InteriorPoint();
  Require(uv.has_value(), MX_ERROR_boolean_failed, face);
  const Vec3 position = TrimmedSurfaceOf(face)->Domain().SurfaceChart().Point(*uv);
  const Tag holder = LocateOnBody(other, position);
  if (!holder) return RegionAt(other, position).IsSolid() ? Place::kInside : Place::kOutside;
  // The point may fall on an edge or vertex of the other body, so the faces beside it are searched
  // for one on the same surface.
  const std::vector<Face> beside = Is(holder, MX_CLASS_edge)   ? Edge(holder).Faces()
                                   : Is(holder, MX_CLASS_face) ? std::vector{Face(holder)}
                                                               : Vertex(holder).Faces();
  const auto twin = std::ranges::find_if(
      beside, [&](Face candidate) { return AreCoincident(*candidate.Surface(), *face.Surface()); });
  Require(twin != beside.end(), MX_ERROR_not_supported, face);  // they only touch there
  const Vec3 normal = twin->Normal(ClosestPoint(*twin->Surface(), position).uv);
  return Dot(normal, TrimmedSurfaceOf(face)->Domain().Normal(*uv)) > 0 ? Place::kOnAlike
                                                                       : Place::kOnOpposed;
}

bool HasMaterial(Body body) { return std::ranges::any_of(body.Regions(), &Region::IsSolid); }

// Where solids have faces in the same place, uniting keeps the target's if the normals agree,
// since KeepsToolFace() drops the tool's, and neither if they are opposed, since material then
// lies on both sides. Subtracting keeps a target face with an opposed one: the tool touches it
// from outside and takes nothing away there. A sheet keeps all its faces when united, and only
// those outside the tool when cut.
bool KeepsTargetFace(Place place, BooleanFunction function, bool ofSolid) {
  if (place == Place::kOutside) return true;
  if (function == BooleanFunction::kUnite) return !ofSolid || place == Place::kOnAlike;
  return ofSolid && place == Place::kOnOpposed;
}

bool KeepsToolFace(Place place, BooleanFunction function) {
  return place == (function == BooleanFunction::kUnite ? Place::kOutside : Place::kInside);
}

// The foot of a position on an edge, if that is within the tolerance or the edge's precision.
std::optional<CurvePoint> FootOn(Edge edge, Vec3 position, double tolerance) {
  const CurveUse use = edge.Geometry();
  Require(bool{use}, MX_ERROR_missing_geometry, edge);
  const CurvePoint foot = ClosestPoint(*use.curve, position, use.interval);
  if (foot.distance > std::max(tolerance, edge.Precision())) return std::nullopt;
  return foot;
}

bool IsSound(Face face) { return CheckFace(face, {.limit = 1}).empty(); }

// The faces that the stitching changes, and whether each checked clean before its first change,
// so that a stitch that spoils a face is told from a fault that the operands brought.
class StitchedFaces {
 public:
  template <class Faces>
  void Note(const Faces& faces) {
    for (Face face : faces) {
      // A face noted before is not checked again, as it may have changed since; so Note() has to
      // come ahead of each change.
      if (seen_.Add(face) && IsSound(face)) sound_.push_back(face);
    }
  }

  // Splitting and joining what lies within the tolerance can leave vertex spheres that meet, or
  // fin curves further apart than their edge holds; the boolean then hands back no body.
  void RequireStillSound() const {
    for (Face face : sound_) {
      Require(!IsLive(face) || IsSound(face), MX_ERROR_boolean_failed, face);
    }
  }

 private:
  Distinct<Face> seen_;
  std::vector<Face> sound_;
};

bool Coincide(Vertex first, Vertex second, double tolerance) {
  // Also true if the precision spheres touch: with precisions of 0.01 and 0.02, vertices 0.025
  // apart coincide even at a tolerance of 0.001.
  return Distance(first.Position(), second.Position()) <=
         std::max(tolerance, first.Precision() + second.Precision());
}

// Gives the body a vertex wherever one of the other's lies on its edges.
void SplitAtVerticesOf(Body other, Body body, double tolerance, StitchedFaces& stitched) {
  for (Vertex vertex : other.Vertices()) {
    const auto isTwin = [&](Vertex own) { return Coincide(own, vertex, tolerance); };
    // The vertices are asked for anew each time, so one made by an earlier split counts as a twin
    // too.
    if (std::ranges::any_of(body.Vertices(), isTwin)) continue;
    for (Edge edge : body.Edges()) {
      if (const auto foot = FootOn(edge, vertex.Position(), tolerance)) {
        stitched.Note(edge.Faces());
        SplitNear(edge, foot->point);
      }
    }
  }
}

// Joins a tool's edge to the target's edge that it runs along, if there is one.
void JoinToTwin(Edge edge, const std::vector<Edge>& candidates, double tolerance) {
  const CurveUse use = edge.Geometry();
  const double middle = use.ParamAt(0.5);
  for (Edge twin : candidates) {
    // The ends are compared in either order. They can only match once Stitch() has joined the
    // vertices.
    if (std::minmax<Tag>({twin.Start(), twin.End()}) !=
        std::minmax<Tag>({edge.Start(), edge.End()}))
      continue;
    const auto foot = FootOn(twin, use.curve->Point(middle), tolerance);
    // Edges with common ends may still cross in the middle, so a quarter point has to agree too.
    if (!foot || !FootOn(twin, use.PointAt(0.25), tolerance)) continue;
    Require(foot->distance <= std::max(twin.Precision(), kLengthResolution) ||
                AreCoincident(*edge.Faces()[0].Surface(), *twin.Faces()[0].Surface()),
            MX_ERROR_not_supported, edge);
    // The direction comes from the tangents, because a closed edge has one vertex at both ends.
    return JoinEdges(twin, edge, Dot(twin.Geometry().Tangent(foot->t), use.Tangent(middle)) > 0);
  }
}

void Stitch(Body target, Body tool, double tolerance) {
  StitchedFaces stitched;
  SplitAtVerticesOf(tool, target, tolerance, stitched);
  SplitAtVerticesOf(target, tool, tolerance, stitched);
  // Listed after the splits, to include the new vertices and edges, and before AbsorbBody(), after
  // which the target holds the tool's as well.
  const std::vector<Vertex> targetVertices = target.Vertices(), toolVertices = tool.Vertices();
  const std::vector<Edge> targetEdges = target.Edges(), toolEdges = tool.Edges();
  AbsorbBody(target, tool);
  for (Vertex vertex : toolVertices) {
    const auto twin = std::ranges::find_if(
        targetVertices, [&](Vertex own) { return Coincide(own, vertex, tolerance); });
    if (twin == targetVertices.end()) continue;
    stitched.Note(twin->Faces());
    stitched.Note(vertex.Faces());
    StorePrecision(*twin, std::max(twin->Precision(), vertex.Precision()));
    Cover(*twin, vertex.Position());
    JoinVertices(*twin, vertex);
  }
  for (Edge edge : toolEdges) JoinToTwin(edge, targetEdges, tolerance);
  stitched.RequireStillSound();
}

}  // namespace

void Combine(Body target, Body tool, BooleanFunction function, double tolerance) {
  Require(target != tool, MX_ERROR_unsuitable_entities, tool);
  const bool isSolid = HasMaterial(target);
  const bool cutsSheet = function == BooleanFunction::kSubtract && !isSolid;
  // Solids go with solids and sheets with sheets, except that a sheet may be cut by either.
  Require(cutsSheet || isSolid == HasMaterial(tool), MX_ERROR_not_supported, tool);
  for (Body body : {target, tool}) {
    Require(std::ranges::none_of(body.Edges(), &Edge::IsWire), MX_ERROR_not_supported, body);
  }
  tolerance = std::max(tolerance, kLengthResolution);
  ImprintOnEachOther(target, tool, tolerance);

  // Faces are only listed at first and killed afterwards, since PlaceOf() needs the other body
  // whole.
  std::vector<Face> dropped;
  for (Face face : target.Faces()) {
    if (!KeepsTargetFace(PlaceOf(face, tool), function, isSolid)) dropped.push_back(face);
  }
  for (Face face : tool.Faces()) {
    if (cutsSheet || !KeepsToolFace(PlaceOf(face, target), function)) dropped.push_back(face);
  }
  for (Face face : dropped) KillFaceAndBoundary(face);
  if (function == BooleanFunction::kSubtract) {
    // The tool's faces inside the target become walls of the hollow that it leaves, and there the
    // material lies on their other side.
    for (Face face : tool.Faces()) ReverseFace(face);
  }
  Stitch(target, tool, tolerance);
  // An edge with a single face means that the boundary of the solid is not closed.
  Require(!target.IsSolid() || std::ranges::none_of(target.Edges(), &Edge::IsLaminar),
          MX_ERROR_boolean_failed, target);
  if (isSolid) RebuildRegions(target, Solidity::kAlternating);
  SettleBody(target);
}

}  // namespace standin
