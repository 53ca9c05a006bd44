// The functions of vormel/attach.h.
#include "topology/attach.h"

#include <vormel/attach.h>

#include "capi/call.h"
#include "capi/values.h"
#include "model/geom.h"

using namespace standin;

namespace {

// The outputs that the three MX_..._ask_geometry functions share.
struct GeometryOutputs {
  // Governs `interval` alone; `ends` are written whenever they are asked for.
  bool wantInterval;
  // The one output that goes through Out; the others are optional.
  MX_CURVE_t* curve;
  MX_CLASS_t* curveClass;
  // Null, or room for two vectors.
  MX_VECTOR_t* ends;
  MX_INTERVAL_t* interval;
  MX_LOGICAL_t* sense;
};

// Curve, class and sense are written even for a use without a curve, whose class is MX_CLASS_none.
// The interval and the ends then keep what the caller had in them.
void HandOutGeometry(const CurveUse& use, const GeometryOutputs& out) {
  Out(out.curve) = use.tag;
  SetOptional(out.curveClass, use ? ClassOf(use.tag) : MX_CLASS_t{MX_CLASS_none});
  SetOptional(out.sense, use.sense);
  if (!use) return;
  if (out.wantInterval) SetOptional(out.interval, ToC(use.interval));
  if (!out.ends) return;
  // The ends follow the curve's parameter from low to high. They are not swapped for a reversed
  // sense, so a caller who wants the topology's direction must apply `sense`.
  out.ends[0] = ToC(use.curve->Point(use.interval.low));
  out.ends[1] = ToC(use.curve->Point(use.interval.high));
}

// The tag goes through BasisOf first, while HandOutGeometry hands out the tag of the use as it is.
// Callers without a sense output leave `sense` null.
void HandOutLink(const CurveLink& link, MX_CURVE_t* curve, MX_LOGICAL_t* sense = nullptr) {
  Out(curve) = BasisOf(link.curve);
  SetOptional(sense, link.sense);
}

// Topology without a curve has no interval to give, so this is an error here, while
// HandOutGeometry accepts it.
MX_INTERVAL_t IntervalOf(const CurveUse& use, Tag topology) {
  Require(bool{use}, MX_ERROR_missing_geometry, topology);
  return ToC(use.interval);
}

// Finite and not descending; whether it fits the curve is for the checker to say.
Interval InTrim(MX_INTERVAL_t interval) {
  // Equal ends pass: 2 to 2 is accepted, 3 to 2 is MX_ERROR_bad_interval.
  Require(InParam(interval.low) <= InParam(interval.high), MX_ERROR_bad_interval);
  return FromC(interval);
}

// Attaching does not replace. The old geometry has to be detached first, and a tag of 0 means that
// there is none.
void RequireBare(Tag present, Tag topology) {
  Require(present == 0, MX_ERROR_unsuitable_entity, topology);
}

// Tags, senses and trims are all checked before the first edge is changed. Only the test for a
// bare edge waits for the second loop, so an edge listed twice is refused at its second turn.
void AttachCurves(int count, const MX_EDGE_t* edges, const MX_CURVE_t* curves,
                  const MX_EDGE_attach_curves_2_o_t& options) {
  InTags(count, edges, MX_CLASS_edge);
  InTags(count, curves, MX_CLASS_curve);
  // Without have_senses the array is not looked at, and each curve is attached in its own
  // direction.
  if (options.have_senses) InArray(count, options.senses);
  InArray(options.n_intervals, options.interval_edges);
  // The trims are sparse and are spread over one slot per edge. With three edges, interval_edges
  // {2} and one trim 0 to 5, slot 2 gets 0 to 5 and slots 0 and 1 keep the default interval. If an
  // index comes twice, the later trim wins.
  std::vector<Interval> intervals(count);
  for (int i = 0; const MX_INTERVAL_t interval : InArray(options.n_intervals, options.intervals)) {
    const int index = options.interval_edges[i++];
    // Must come before the write below, which uses the caller's index to reach into the vector.
    Require(index >= 0 && index < count, MX_ERROR_bad_argument);
    intervals[index] = InTrim(interval);
  }
  for (int i = 0; i < count; ++i) {
    const Edge edge(edges[i]);
    RequireBare(edge.Data().own.curve, edge);
    SetCurve(edge, curves[i], !options.have_senses || options.senses[i], intervals[i]);
  }
}

bool HasNominalCurve(Edge edge) { return edge.Data().nominal.curve != 0; }

// Geometry in no part gives an empty body and so a null tag, without error. A body that is not
// ordinary is refused, because it does not count as a single owner.
Tag SinglePartOf(Tag geometry, MX_CLASS_t wanted) {
  const Body body(PartOf(Checked(geometry, wanted)));
  const bool isCompound = body && body.Data().config != MX_BODY_config_ordinary;
  Require(!isCompound, MX_ERROR_no_single_owner, geometry);
  return body;
}

// Filters the part's construction geometry by class and keeps its order.
std::vector<Tag> ConstructionOfClass(Tag part, MX_CLASS_t wanted) {
  std::vector<Tag> geometry = ConstructionOf(Body(part));
  std::erase_if(geometry, [&](Tag kept) { return !Is(kept, wanted); });
  return geometry;
}

}  // namespace

MX_ERROR_t MX_TOPOL_detach_geom(MX_TOPOL_t topol) {
  return Call(__func__, [&] {
    switch (ClassOf(topol)) {
      case MX_CLASS_face: return Detach(Face(topol), Leftover::kKeep);
      case MX_CLASS_edge: return Detach(Edge(topol), Leftover::kKeep);
      case MX_CLASS_fin: return Detach(Fin(topol), Leftover::kKeep);
      // Whatever is not a face, an edge or a fin is taken for a vertex.
      default: return Detach(Vertex(topol), Leftover::kKeep);
    }
  });
}

MX_ERROR_t MX_FACE_ask_surf(MX_FACE_t face, MX_SURF_t* surf) {
  return Call(__func__, [&] { Out(surf) = Face(face).SurfaceTag(); });
}

MX_ERROR_t MX_FACE_ask_oriented_surf(MX_FACE_t face, MX_SURF_t* surf, MX_LOGICAL_t* sense) {
  return Call(__func__, [&] {
    Out(surf) = Face(face).SurfaceTag();
    SetOptional(sense, Face(face).Sense());
  });
}

MX_ERROR_t MX_FACE_attach_surfs(int n_faces, const MX_FACE_t* faces, const MX_SURF_t* surfs,
                                const MX_LOGICAL_t* senses) {
  return Call(__func__, [&] {
    InTags(n_faces, surfs, MX_CLASS_surf);
    // The senses are required here, one for each face, unlike those for edges.
    InArray(n_faces, senses);
    for (int i = 0; Face face : HandlesOf<Face>(InArray(n_faces, faces))) {
      RequireBare(face.SurfaceTag(), face);
      SetSurface(face, surfs[i], senses[i]);
      ++i;
    }
  });
}

MX_ERROR_t MX_SURF_ask_faces(MX_SURF_t surf, int* n_faces, MX_FACE_t** faces) {
  return Call(__func__, [&] { HandOut(FacesOn(surf), n_faces, faces); });
}

MX_ERROR_t MX_VERTEX_ask_point(MX_VERTEX_t vertex, MX_POINT_t* point) {
  // A vertex without a point gives a null tag and no error, so a caller has to test the tag as
  // well as the code.
  return Call(__func__, [&] { Out(point) = Vertex(vertex).PointTag(); });
}

MX_ERROR_t MX_VERTEX_ask_precision(MX_VERTEX_t vertex, double* precision) {
  return Call(__func__, [&] { Out(precision) = Vertex(vertex).Precision(); });
}

MX_ERROR_t MX_VERTEX_attach_points(int n_vertices, const MX_VERTEX_t* vertices,
                                   const MX_POINT_t* points) {
  return Call(__func__, [&] {
    InArray(n_vertices, points);
    for (int i = 0; Vertex vertex : HandlesOf<Vertex>(InArray(n_vertices, vertices))) {
      const Tag point = points[i++];
      RequireBare(vertex.PointTag(), vertex);
      // A point serves one vertex at most, while curves may be shared. The test runs after the
      // earlier pairs are attached, so it also catches a point that comes twice in the same call.
      Require(!VertexOn(point), MX_ERROR_bad_sharing, point);
      SetPoint(vertex, point);
    }
  });
}

MX_ERROR_t MX_POINT_ask_vertex(MX_POINT_t point, MX_VERTEX_t* vertex) {
  return Call(__func__, [&] { Out(vertex) = VertexOn(point); });
}

MX_ERROR_t MX_EDGE_ask_precision(MX_EDGE_t edge, double* precision) {
  return Call(__func__, [&] { Out(precision) = Edge(edge).Precision(); });
}

MX_ERROR_t MX_EDGE_ask_curve(MX_EDGE_t edge, MX_CURVE_t* curve) {
  // Gives the edge's own curve only; a nominal curve is left to MX_EDGE_ask_curve_nmnl.
  return Call(__func__, [&] { HandOutLink(Edge(edge).Data().own, curve); });
}

MX_ERROR_t MX_EDGE_ask_oriented_curve(MX_EDGE_t edge, MX_CURVE_t* curve, MX_LOGICAL_t* sense) {
  return Call(__func__, [&] { HandOutLink(Edge(edge).Data().own, curve, sense); });
}

MX_ERROR_t MX_EDGE_ask_geometry(MX_EDGE_t edge, MX_LOGICAL_t want_interval, MX_CURVE_t* curve,
                                MX_CLASS_t* curve_class, MX_VECTOR_t ends[2],
                                MX_INTERVAL_t* interval, MX_LOGICAL_t* sense) {
  return Call(__func__, [&] {
    // The logical becomes a bool here, so any value but 0 asks for the interval.
    HandOutGeometry(Edge(edge).Geometry(),
                    {want_interval != 0, curve, curve_class, ends, interval, sense});
  });
}

MX_ERROR_t MX_EDGE_find_interval(MX_EDGE_t edge, MX_INTERVAL_t* interval) {
  return Call(__func__, [&] { Out(interval) = IntervalOf(Edge(edge).Geometry(), edge); });
}

MX_ERROR_t MX_EDGE_attach_curves(int n_edges, const MX_EDGE_t* edges, const MX_CURVE_t* curves) {
  // Empty options mean no senses and no trims: each curve runs forward with a default interval.
  return Call(__func__, [&] { AttachCurves(n_edges, edges, curves, {}); });
}

MX_ERROR_t MX_EDGE_attach_curves_2(int n_edges, const MX_EDGE_t* edges, const MX_CURVE_t* curves,
                                   const MX_EDGE_attach_curves_2_o_t* options,
                                   MX_ENTITY_track_r_t* tracking) {
  return Call(__func__, [&] {
    SetOptional(tracking, {});  // any curve can be shared, so none is ever copied
    AttachCurves(n_edges, edges, curves, In(options));
  });
}

MX_ERROR_t MX_CURVE_ask_edges(MX_CURVE_t curve, int* n_edges, MX_EDGE_t** edges) {
  return Call(__func__, [&] { HandOut(EdgesOn(curve), n_edges, edges); });
}

MX_ERROR_t MX_BODY_ask_curve_nmnl_state(MX_BODY_t body, MX_NOMINAL_state_t* state) {
  return Call(__func__, [&] {
    Out(state) = Body(body).Data().takesNominalCurves ? MX_NOMINAL_state_on : MX_NOMINAL_state_off;
  });
}

MX_ERROR_t MX_BODY_set_curve_nmnl_state(MX_BODY_t body, MX_NOMINAL_state_t state) {
  return Call(__func__, [&] {
    // Other values have to be stopped here, as the comparison below would quietly take them for
    // off.
    Require(state == MX_NOMINAL_state_on || state == MX_NOMINAL_state_off, MX_ERROR_bad_token);
    // Changes the flag alone. Nominal curves that are already attached stay, and the flag is next
    // read when another is to be attached.
    Write<BodyRecord>(body).takesNominalCurves = state == MX_NOMINAL_state_on;
  });
}

MX_ERROR_t MX_EDGE_ask_curve_nmnl(MX_EDGE_t edge, MX_CURVE_t* curve) {
  return Call(__func__, [&] {
    const EdgeRecord& record = Edge(edge).Data();
    // Falls back to the edge's own curve, so a curve in the answer does not prove that the edge
    // has a nominal one.
    HandOutLink(HasNominalCurve(Edge(edge)) ? record.nominal : record.own, curve);
  });
}

MX_ERROR_t MX_EDGE_ask_geometry_nmnl(MX_EDGE_t edge, MX_LOGICAL_t want_interval, MX_CURVE_t* curve,
                                     MX_CLASS_t* curve_class, MX_VECTOR_t ends[2],
                                     MX_INTERVAL_t* interval, MX_LOGICAL_t* sense) {
  return Call(__func__, [&] {
    const Edge asked(edge);
    // Makes the same choice as MX_EDGE_ask_curve_nmnl, so that the two agree on which curve they
    // describe.
    HandOutGeometry(HasNominalCurve(asked) ? asked.NominalCurve() : asked.OwnCurve(),
                    {want_interval != 0, curve, curve_class, ends, interval, sense});
  });
}

MX_ERROR_t MX_EDGE_attach_curve_nmnl(MX_EDGE_t edge, MX_CURVE_t curve,
                                     const MX_EDGE_attach_curve_nmnl_o_t* options) {
  return Call(__func__, [&] {
    const Edge target(edge);
    // The trim is checked only if the options say that there is one; otherwise a default interval
    // goes on to SetNominalCurve.
    const Interval interval = In(options).have_interval ? InTrim(options->interval) : Interval{};
    Require(target.Body().Data().takesNominalCurves, MX_ERROR_unsuitable_entity, target.Body());
    RequireBare(target.Data().nominal.curve, edge);
    // An edge with a curve of its own is refused too, so a nominal curve can only go on an edge
    // that has neither.
    RequireBare(target.Data().own.curve, edge);
    SetNominalCurve(target, Checked(curve, MX_CLASS_curve), true, interval);
  });
}

MX_ERROR_t MX_EDGE_detach_curve_nmnl(MX_EDGE_t edge) {
  return Call(__func__, [&] { DetachNominalCurve(Edge(edge), Leftover::kKeep); });
}

MX_ERROR_t MX_CURVE_ask_edges_nmnl(MX_CURVE_t curve, int* n_edges, MX_EDGE_t** edges) {
  // Finds edges by their nominal curve; those that hold the curve as their own come from
  // MX_CURVE_ask_edges.
  return Call(__func__, [&] { HandOut(EdgesWithNominalCurve(curve), n_edges, edges); });
}

MX_ERROR_t MX_FIN_ask_curve(MX_FIN_t fin, MX_CURVE_t* curve) {
  return Call(__func__, [&] { HandOutLink(Fin(fin).Data().own, curve); });
}

MX_ERROR_t MX_FIN_ask_oriented_curve(MX_FIN_t fin, MX_CURVE_t* curve, MX_LOGICAL_t* sense) {
  return Call(__func__, [&] { HandOutLink(Fin(fin).Data().own, curve, sense); });
}

MX_ERROR_t MX_FIN_ask_geometry(MX_FIN_t fin, MX_LOGICAL_t want_interval, MX_CURVE_t* curve,
                               MX_CLASS_t* curve_class, MX_VECTOR_t ends[2],
                               MX_INTERVAL_t* interval, MX_LOGICAL_t* sense) {
  return Call(__func__, [&] {
    HandOutGeometry(Fin(fin).Geometry(),
                    {want_interval != 0, curve, curve_class, ends, interval, sense});
  });
}

MX_ERROR_t MX_FIN_find_interval(MX_FIN_t fin, MX_INTERVAL_t* interval) {
  return Call(__func__, [&] { Out(interval) = IntervalOf(Fin(fin).Geometry(), fin); });
}

MX_ERROR_t MX_FIN_attach_curves(int n_fins, const MX_FIN_t* fins, const MX_CURVE_t* curves,
                                const MX_INTERVAL_t* intervals) {
  return Call(__func__, [&] {
    InTags(n_fins, curves, MX_CLASS_curve);
    InArray(n_fins, intervals);
    for (int i = 0; Fin fin : HandlesOf<Fin>(InArray(n_fins, fins))) {
      RequireBare(fin.Data().own.curve, fin);
      // Each fin needs a trim, and its sense is fixed as forward, where edges leave both optional.
      SetCurve(fin, curves[i], true, InTrim(intervals[i]));
      ++i;
    }
  });
}

MX_ERROR_t MX_CURVE_ask_fin(MX_CURVE_t curve, MX_FIN_t* fin) {
  return Call(__func__, [&] {
    const std::vector<Fin> fins = FinsOn(curve);
    // A curve on no fin gives a null tag without error; from several fins the first is handed out.
    Out(fin) = fins.empty() ? Fin() : fins.front();
  });
}

MX_ERROR_t MX_SURF_ask_part(MX_SURF_t surf, MX_PART_t* part) {
  return Call(__func__, [&] { Out(part) = SinglePartOf(surf, MX_CLASS_surf); });
}

MX_ERROR_t MX_CURVE_ask_part(MX_CURVE_t curve, MX_PART_t* part) {
  return Call(__func__, [&] { Out(part) = SinglePartOf(curve, MX_CLASS_curve); });
}

MX_ERROR_t MX_POINT_ask_part(MX_POINT_t point, MX_PART_t* part) {
  return Call(__func__, [&] { Out(part) = SinglePartOf(point, MX_CLASS_point); });
}

MX_ERROR_t MX_PART_add_geoms(MX_PART_t part, int n_geoms, const MX_GEOM_t* geoms) {
  return Call(__func__, [&] {
    const Body body(Checked(part, MX_CLASS_body));
    for (Tag geometry : InTags(n_geoms, geoms, MX_CLASS_geom)) {
      // Geometry that is already in a part is refused, even if it is this same part. A tag listed
      // twice therefore fails at its second turn.
      Require(PartOf(geometry) == 0, MX_ERROR_already_in_part, geometry);
      AddConstruction(body, geometry);
    }
  });
}

MX_ERROR_t MX_PART_remove_geoms(MX_PART_t part, int n_geoms, const MX_GEOM_t* geoms) {
  return Call(__func__, [&] {
    // Called only for its check of the class; the result is not needed.
    Checked(part, MX_CLASS_body);
    for (Tag geometry : InTags(n_geoms, geoms, MX_CLASS_geom)) {
      // Compares the part that holds the geometry as construction, so geometry that belongs to the
      // part merely by being attached to its topology cannot be removed this way.
      Require(ReadGeom(geometry).constructionPart == part, MX_ERROR_unsuitable_entity, geometry);
      RemoveFromConstruction(geometry);
    }
  });
}

MX_ERROR_t MX_PART_ask_geoms(MX_PART_t part, int* n_geoms, MX_GEOM_t** geoms) {
  return Call(__func__, [&] { HandOut(ConstructionOf(Body(part)), n_geoms, geoms); });
}

MX_ERROR_t MX_PART_ask_construction_curves(MX_PART_t part, int* n_curves, MX_CURVE_t** curves) {
  return Call(__func__,
              [&] { HandOut(ConstructionOfClass(part, MX_CLASS_curve), n_curves, curves); });
}

MX_ERROR_t MX_PART_ask_construction_surfs(MX_PART_t part, int* n_surfs, MX_SURF_t** surfs) {
  return Call(__func__, [&] { HandOut(ConstructionOfClass(part, MX_CLASS_surf), n_surfs, surfs); });
}
