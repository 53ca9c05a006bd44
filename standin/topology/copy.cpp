/*
 * Rebuilds topology in another body, lists the geometry that a body rests on, and moves a body in
 * place. Both copying functions drive one Copier, whose map from originals to copies turns a
 * second meeting with an entity into a lookup, so shared edges and vertices stay shared. Regions
 * and shells have to be noted before the entities that refer to them, and Finish comes last,
 * because it hands the map away. Moving a body begins with its list of geometry, then scales the
 * numbers stored in the topology, and changes the geometry at the end.
 */
#include "topology/copy.h"

#include "model/events.h"
#include "model/geom.h"
#include "topology/attach.h"
#include "topology/distinct.h"
#include "topology/edit.h"

namespace standin {
namespace {

// Copies topology into one body. What has been copied is not copied again.
class Copier {
 public:
  explicit Copier(Body target) : target_(target) {}

  void Note(Tag original, Tag copy) {
    copies_[original] = copy;
    pairs_.push_back({original, copy});
  }

  // Null if there is none.
  template <class H>
  H Known(H original) const {
    const auto found = copies_.find(original);
    return found == copies_.end() ? H() : H(found->second);
  }

  Tag Geometry(Tag original) { return CopyGeom(original, geometry_, CopyDepth::kEverything); }

  Vertex Copy(Vertex original) {
    // A null vertex comes back as null, which lets the callers pass on an end or an isolated
    // vertex that does not exist.
    if (!original || Known(original)) return Known(original);
    const Vertex vertex = MakeVertex(target_);
    Note(original, vertex);
    SetPoint(vertex, Geometry(original.PointTag()));
    StorePrecision(vertex, original.Precision());
    // Null unless the shell was noted earlier, so copies made without their regions end up in no
    // shell.
    SetShell(vertex, Known(Shell(original.Data().shell)));
    return vertex;
  }

  Edge Copy(Edge original) {
    if (Known(original)) return Known(original);
    const Vertex start = Copy(original.Start());
    // If the edge starts and ends at the same vertex, this call finds the copy noted a line
    // earlier, and the new edge closes on one vertex too.
    const Edge edge = MakeEdge(target_, start, Copy(original.End()));
    Note(original, edge);
    EdgeRecord& record = Write<EdgeRecord>(edge);
    record.own = LinkFor(edge, original.Data().own);
    record.nominal = LinkFor(edge, original.Data().nominal);
    record.precision = original.Precision();
    record.shell = Known(Shell(original.Data().shell));
    return edge;
  }

  void Copy(Face original) {
    if (Known(original)) return;
    const Face face = MakeFace(target_, Known(original.BackShell()), Known(original.FrontShell()));
    Note(original, face);
    SetSurface(face, Geometry(original.SurfaceTag()), original.Sense());
    for (Loop loop : original.Loops()) CopyLoop(loop, face);
  }

  // Puts the fins of each edge in their original order, and announces the copying.
  CopyMap Finish() {
    // This waits until the last face is copied, since the fins of an edge arrive with the loops of
    // different faces.
    for (const CopyPair& pair : pairs_) {
      if (Is(pair.original, MX_CLASS_edge)) OrderFins(Edge(pair.original), Edge(pair.copy));
    }
    // Geometry joins the list only now, so the announcement and the returned map cover it as well
    // as the topology.
    for (const auto& [original, copy] : geometry_) Note(original, copy);
    OnCopy(pairs_);
    return std::move(copies_);
  }

 private:
  // Takes the link by value and replaces just its curve; the interval and the rest carry over. The
  // new user is recorded on the copied curve, not on the original.
  CurveLink LinkFor(Tag user, CurveLink link) {
    link.curve = Geometry(link.curve);
    AddUser(link.curve, user);
    return link;
  }

  void CopyLoop(Loop original, Face face) {
    const Loop loop = MakeIsolatedLoop(face, Copy(original.IsolatedVertex()));
    Note(original, loop);
    std::vector<Fin> fins;
    for (Fin originalFin : original.Fins()) {
      // Copies the edge if no earlier face or loop has done so; otherwise the fin joins the
      // existing copy, and this is what connects neighbouring faces.
      const Fin fin = MakeFin(Copy(originalFin.Edge()), originalFin.IsPositive());
      Note(originalFin, fin);
      Write<FinRecord>(fin).own = LinkFor(fin, originalFin.Data().own);
      fins.push_back(fin);
    }
    SetFins(loop, fins);
  }

  // Rebuilds the list from the original's order. Fins of faces that were not copied have no copy
  // and drop out: of fins a, b and c with b's face left behind, the copies of a and c remain, in
  // that order.
  void OrderFins(Edge original, Edge edge) const {
    std::vector<Tag>& fins = Write<EdgeRecord>(edge).fins;
    fins.clear();
    for (Fin fin : original.Fins()) {
      if (const Fin copy = Known(fin)) fins.push_back(copy);
    }
  }

  Body target_;
  CopyMap copies_;
  std::vector<CopyPair> pairs_;
  GeomCopies geometry_;
};

void CopyRegions(Body body, Body copy, Copier& copier) {
  for (Region region : body.Regions()) {
    // The new body already has its outside region, so that one is matched up and not made again.
    const Region regionCopy = region == body.Outside() ? copy.Outside() : MakeRegion(copy, false);
    SetSolid(regionCopy, region.IsSolid());
    copier.Note(region, regionCopy);
    for (Shell shell : region.Shells()) copier.Note(shell, MakeShell(regionCopy));
  }
}

// Goes depth first and adds an item after everything in its dependents, which puts a basis ahead
// of what is built on it. If 9 is built on 5, the list reads 5, 9, even when 9 is met first.
void AddWithBasis(Tag geometry, Distinct<Tag>& all) {
  if (!geometry || all.Contains(geometry)) return;
  for (Tag dependent : ReadGeom(geometry).dependents) AddWithBasis(dependent, all);
  all.Add(geometry);
}

// Follows the change of parameter that the transform is about to make on the link's curve.
void ScaleInterval(CurveLink& link, const Transform& transform) {
  if (!link.curve || link.interval.IsEmpty()) return;
  // The scale must come from the curve as it is before the transform. With a scale of 2 the
  // interval 1 to 3 becomes 2 to 6.
  const double scale = CurveOf(link.curve)->ParamScale(transform);
  link.interval = {scale * link.interval.low, scale * link.interval.high};
}

void ScaleNumbers(Body body, const Transform& transform) {
  // Values up to kExactPrecision are left as they are. Larger ones scale, but shrinking cannot
  // take them below kLengthResolution.
  const auto scaled = [&](double precision) {
    return precision > kExactPrecision ? std::max(transform.scale * precision, kLengthResolution)
                                       : precision;
  };
  for (Vertex vertex : body.Vertices()) StorePrecision(vertex, scaled(vertex.Precision()));
  for (Edge edge : body.Edges()) {
    EdgeRecord& record = Write<EdgeRecord>(edge);
    record.precision = scaled(record.precision);
    ScaleInterval(record.own, transform);
    ScaleInterval(record.nominal, transform);
    for (Fin fin : edge.Fins()) ScaleInterval(Write<FinRecord>(fin).own, transform);
  }
}

}  // namespace

Body CopyBody(Body body, CopyMap* copies) {
  const Body copy = MakeBody(body.Type());
  BodyRecord& record = Write<BodyRecord>(copy);
  record.config = body.Data().config;
  record.takesNominalCurves = body.Data().takesNominalCurves;

  Copier copier(copy);
  copier.Note(body, copy);
  // Has to precede the loops below, which look up the copies of shells and do not make them.
  CopyRegions(body, copy, copier);
  for (Vertex vertex : body.Vertices()) copier.Copy(vertex);
  // Edges are walked on their own because one without fins would not be reached through the faces.
  for (Edge edge : body.Edges()) copier.Copy(edge);
  for (Face face : body.Faces()) copier.Copy(face);
  for (Tag geometry : ConstructionOf(body)) AddConstruction(copy, copier.Geometry(geometry));
  for (Tag frame : FramesOfBody::Of(body)) {
    copier.Note(frame, MakeFrame(copy, copier.Geometry(Read<FrameRecord>(frame).geometry)));
  }
  CopyMap made = copier.Finish();
  // Replaces whatever the caller's map held; nothing is merged into it.
  if (copies) *copies = std::move(made);
  return copy;
}

// No shell is noted here, so the lookups for shells give null. A face listed twice is copied once.
CopyMap CopyFaces(std::span<const Face> faces, Body target) {
  Copier copier(target);
  for (Face face : faces) copier.Copy(face);
  return copier.Finish();
}

std::vector<Tag> GeometryOf(Body body) {
  Distinct<Tag> all;
  for (Face face : body.Faces()) AddWithBasis(face.SurfaceTag(), all);
  for (Edge edge : body.Edges()) {
    AddWithBasis(edge.Data().own.curve, all);
    AddWithBasis(edge.Data().nominal.curve, all);
    for (Fin fin : edge.Fins()) AddWithBasis(fin.Data().own.curve, all);
  }
  for (Vertex vertex : body.Vertices()) AddWithBasis(vertex.PointTag(), all);
  for (Tag geometry : ConstructionOf(body)) AddWithBasis(geometry, all);
  for (Tag frame : FramesOfBody::Of(body)) AddWithBasis(Read<FrameRecord>(frame).geometry, all);
  return all.Take();
}

void TransformBody(Body body, const Transform& transform) {
  std::vector<Tag> held;  // the rest moves with these, each in its own way
  for (Tag geometry : GeometryOf(body)) {
    const GeomRecord& record = ReadGeom(geometry);
    // The whole list is checked before anything is written, so a refusal leaves the body as it
    // was.
    for (Tag user : record.users) Require(PartOf(user) == body, MX_ERROR_bad_sharing, geometry);
    if (!record.users.empty() || record.constructionPart) held.push_back(geometry);
  }
  // Must run before the geometry moves, as the intervals are scaled by what the curves say of the
  // coming transform.
  if (transform.scale != 1) ScaleNumbers(body, transform);
  TransformInPlace(held, transform);
}

}  // namespace standin
