/*
 * Links faces, edges, fins, vertices and frames to geometry and keeps both directions in step: the
 * slot in the topology's record and the user list of the geometry. Setting and detaching alike
 * pass through Hold, which takes up the new geometry, lets go of the old and deletes that if asked
 * to and unused. Senses and intervals lie beside the slot and are written after Hold returns. The
 * queries go the other way, from a geometry's users back to topology. Construction geometry hangs
 * on a chain of its body instead, and leaves it once attached.
 */
#include "topology/attach.h"

#include <utility>

#include "model/geom.h"
#include "topology/distinct.h"

namespace standin {
namespace {

using ConstructionOfBody = Chain<&BodyRecord::construction, &GeomRecord::inConstruction>;

// Points a slot of `user` at other geometry. The new is taken first, as it may rest on the old.
void Hold(Tag user, Tag& slot, Tag geometry, Leftover leftover = Leftover::kDelete) {
  if (geometry) RemoveFromConstruction(geometry);
  AddUser(geometry, user);
  const Tag old = std::exchange(slot, geometry);
  RemoveUser(old, user);
  if (leftover == Leftover::kDelete) DeleteIfUnused(old);
}

Tag CheckedOrNull(Tag geometry, MX_CLASS_t wanted) {
  return geometry ? Checked(geometry, wanted) : 0;
}

bool IsTrimmed(Tag curve) { return Is(curve, MX_CLASS_trcurve); }

void SetEdgeLink(Edge edge, CurveLink EdgeRecord::*slot, CurveUse (Edge::*use)() const,
                 CurveLink wanted) {
  CurveLink& link = Write<EdgeRecord>(edge).*slot;
  // A trimmed curve already says which stretch is meant, so its own range serves when the caller
  // gives none.
  if (wanted.interval.IsEmpty() && IsTrimmed(wanted.curve)) {
    wanted.interval = CurveOf(wanted.curve)->Range();
  }
  Hold(edge, link.curve, CheckedOrNull(wanted.curve, MX_CLASS_curve));
  link = wanted;
  // Noted now, so that later queries need only confirm it.
  const bool endsAreKnown = !edge.IsClosed() && edge.Start().PointTag() && edge.End().PointTag();
  // This asks the link just stored, so it has to follow the assignment. On a closed edge, or one
  // whose vertices lack points, the ends settle no stretch and the interval stays empty.
  if (link.curve && link.interval.IsEmpty() && endsAreKnown) link.interval = (edge.*use)().interval;
}

void DetachEdgeLink(Edge edge, CurveLink EdgeRecord::*slot, Leftover leftover) {
  // An empty slot returns before Write, so the record is not touched for nothing.
  if (!(edge.Data().*slot).curve) return;
  CurveLink& link = Write<EdgeRecord>(edge).*slot;
  Hold(edge, link.curve, 0, leftover);
  link = {};
}

// The curve and the trimmed curves on it.
std::vector<Tag> WithTrimmings(Tag curve) {
  std::vector<Tag> curves = {curve};
  for (Tag owner : ReadGeom(curve, MX_CLASS_curve).owners) {
    if (IsTrimmed(owner)) curves.push_back(owner);
  }
  return curves;
}

std::vector<Edge> EdgesHolding(Tag curve, CurveLink EdgeRecord::*slot) {
  Distinct<Edge> edges;
  for (Tag held : WithTrimmings(curve)) {
    for (Tag user : ReadGeom(held).users) {
      const auto* record = Find<EdgeRecord>(user);
      // An edge may be a user through its other slot alone, own instead of nominal or the reverse,
      // and then it does not belong in this list.
      if (record && (record->*slot).curve == held) edges.Add(Edge(user));
    }
  }
  return edges.Take();
}

template <class H>
void AddUsers(Tag geometry, MX_CLASS_t userClass, std::vector<H>& users) {
  for (Tag user : ReadGeom(geometry).users) {
    if (Is(user, userClass)) users.emplace_back(user);
  }
}

}  // namespace

void SetSurface(Face face, Tag surface, bool sense) {
  FaceRecord& record = Write<FaceRecord>(face);
  Hold(face, record.surface, CheckedOrNull(surface, MX_CLASS_surf));
  record.sense = sense;
}

void SetPoint(Vertex vertex, Tag point) {
  Hold(vertex, Write<VertexRecord>(vertex).point, CheckedOrNull(point, MX_CLASS_point));
}

void SetCurve(Edge edge, Tag curve, bool sense, Interval interval) {
  SetEdgeLink(edge, &EdgeRecord::own, &Edge::OwnCurve, {curve, sense, interval});
}

void SetNominalCurve(Edge edge, Tag curve, bool sense, Interval interval) {
  SetEdgeLink(edge, &EdgeRecord::nominal, &Edge::NominalCurve, {curve, sense, interval});
}

void SetCurve(Fin fin, Tag curve, bool sense, Interval interval) {
  if (!curve) return Detach(fin, Leftover::kDelete);
  if (interval.IsEmpty()) interval = CurveOf(curve)->Range();
  // The new trimmed curve is to lie directly on the basis, not on another trimmed curve. The
  // interval is settled before this from the curve as given: a trimmed curve over [2, 5] passed
  // without an interval yields [2, 5], not the whole basis.
  const Tag basis = BasisOf(curve);
  // Hold sees only the trimmed curve, so the basis beneath it has to leave the construction chain
  // here.
  RemoveFromConstruction(basis);
  // A pline is held as it is, and only the link then records the interval.
  const Tag held = Is(basis, MX_CLASS_pline) ? basis : CreateTrimmedCurve(basis, interval);
  CurveLink& link = Write<FinRecord>(fin).own;
  Hold(fin, link.curve, held);
  link = {held, sense, interval};
}

Tag SetSurface(Face face, SurfacePtr surface, bool sense) {
  const Tag tag = CreateSurface(std::move(surface));
  SetSurface(face, tag, sense);
  return tag;
}

Tag SetCurve(Edge edge, CurvePtr curve, bool sense, Interval interval) {
  std::vector<Tag> surfaces;  // an SP-curve or intersection curve may be built on them
  for (Face face : edge.Faces()) {
    if (face.SurfaceTag()) surfaces.push_back(face.SurfaceTag());
  }
  const Tag tag = CreateCurve(std::move(curve), surfaces);
  SetCurve(edge, tag, sense, interval);
  return tag;
}

Tag SetPosition(Vertex vertex, Vec3 position) {
  const Tag point = CreatePoint(position);
  SetPoint(vertex, point);
  return point;
}

Tag SetUvCurve(Fin fin, CurvePtr uvCurve, bool sense, Interval interval) {
  Require(fin.Face().SurfaceTag() != 0, MX_ERROR_missing_geometry, fin.Face());
  const Tag curve = CreateSpCurve(fin.Face().SurfaceTag(), AsBCurve(uvCurve));
  SetCurve(fin, curve, sense, interval);
  return curve;
}

void Detach(Face face, Leftover leftover) {
  if (!face.SurfaceTag()) return;
  FaceRecord& record = Write<FaceRecord>(face);
  Hold(face, record.surface, 0, leftover);
  record.sense = true;
}

void Detach(Edge edge, Leftover leftover) { DetachEdgeLink(edge, &EdgeRecord::own, leftover); }

void DetachNominalCurve(Edge edge, Leftover leftover) {
  DetachEdgeLink(edge, &EdgeRecord::nominal, leftover);
}

void Detach(Fin fin, Leftover leftover) {
  const Tag held = fin.Data().own.curve;
  if (!held) return;
  CurveLink& link = Write<FinRecord>(fin).own;
  Hold(fin, link.curve, 0, leftover);
  link = {};
  // With kKeep the basis may stay behind, but the trimmed curve itself still goes once nothing
  // uses it.
  if (IsTrimmed(held) && !IsInUse(held)) DeleteSingle(held);
}

void Detach(Vertex vertex, Leftover leftover) {
  if (vertex.PointTag()) Hold(vertex, Write<VertexRecord>(vertex).point, 0, leftover);
}

void StorePrecision(Edge edge, double precision) { Write<EdgeRecord>(edge).precision = precision; }

void StorePrecision(Vertex vertex, double precision) {
  Write<VertexRecord>(vertex).precision = precision;
}

std::vector<Face> FacesOn(Tag surface) {
  std::vector<Face> faces;
  AddUsers(Checked(surface, MX_CLASS_surf), MX_CLASS_face, faces);
  return faces;
}

std::vector<Edge> EdgesOn(Tag curve) { return EdgesHolding(curve, &EdgeRecord::own); }

std::vector<Edge> EdgesWithNominalCurve(Tag curve) {
  return EdgesHolding(curve, &EdgeRecord::nominal);
}

std::vector<Fin> FinsOn(Tag curve) {
  std::vector<Fin> fins;
  for (Tag held : WithTrimmings(curve)) AddUsers(held, MX_CLASS_fin, fins);
  return fins;
}

Vertex VertexOn(Tag point) {
  std::vector<Vertex> vertices;
  AddUsers(Checked(point, MX_CLASS_point), MX_CLASS_vertex, vertices);
  // If several vertices use the point, the first one attached is returned; if none does, a null
  // vertex.
  return vertices.empty() ? Vertex() : vertices.front();
}

void AddConstruction(Body body, Tag geometry) {
  ConstructionOfBody::Append(body, Checked(geometry, MX_CLASS_geom));
  // RemoveFromConstruction finds the body by this back reference, so it has to change together
  // with the chain.
  Write<GeomRecord>(geometry).constructionPart = body;
}

void RemoveFromConstruction(Tag geometry) {
  const Tag body = ReadGeom(geometry).constructionPart;
  // Geometry outside the construction chains passes through unchanged, so the setters can call
  // this without asking first.
  if (!body) return;
  ConstructionOfBody::Remove(body, geometry);
  Write<GeomRecord>(geometry).constructionPart = 0;
}

std::vector<Tag> ConstructionOf(Body body) { return ConstructionOfBody::Tags(body); }

Tag MakeFrame(Body body, Tag geometry) {
  const Tag frame = Create<FrameRecord>();
  FramesOfBody::Append(body, frame);
  FrameRecord& record = Write<FrameRecord>(frame);
  record.body = body;
  Hold(frame, record.geometry, geometry);
  return frame;
}

void KillFrame(Tag frame) {
  FrameRecord& record = Write<FrameRecord>(frame);
  // The geometry is let go and the frame unchained before Destroy, because both steps still read
  // the frame's record.
  Hold(frame, record.geometry, 0);
  FramesOfBody::Remove(record.body, frame);
  Destroy(frame);
}

}  // namespace standin
