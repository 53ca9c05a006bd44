/*
 * These helpers spoil a sound body in chosen ways: geometry that no longer meets its topology,
 * loops that cross, slivers, spikes, short edges and gaps. Most work in place, by detaching
 * geometry from a vertex, edge, fin or face and attaching something else, while the neighbours
 * keep what they had. Splits go through `SplitFrom`, straight edges through `Straighten`, and
 * moves of surfaces through `MoveSurface`, which carries along the faces that share the surface.
 * `Explode` instead rebuilds faces as separate sheets from tables. Kernel calls are checked with
 * test expectations, so a failure is reported and the code mostly runs on.
 */
#include "support/damage.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>
#include <vormel/euler.h>
#include <vormel/face_geometry.h>
#include <vormel/range.h>
#include <vormel/surface.h>
#include <vormel/transform.h>

#include "support/body_tables.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/space.h"

namespace support {
namespace {

using namespace space;

constexpr double kLinearResolution = 1e-8;

// The part of a curve that an edge or a fin uses. `sense` is false where the topology runs against
// the curve; the default, with a null curve, stands for a fin that has none.
struct Stretch {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_LOGICAL_t sense = true;
};

template <class Query>
Stretch StretchOf(Query query, MX_TOPOL_t topol) {
  Stretch found;
  EXPECT_OK(query(topol, true, &found.curve, nullptr, nullptr, &found.interval, &found.sense));
  return found;
}

// The line joins the vertices where they stand now, so vertices have to be moved before this is
// called.
void Straighten(MX_EDGE_t edge) {
  const auto [start, end] = EndsOf(edge);
  ReplaceCurve(edge, NewLine(Position(start), Position(end)));
}

// Edges at the vertex keep their curves, and so stop short of it or miss it until a caller
// straightens them.
void MoveVertex(MX_VERTEX_t vertex, Vector position) {
  RemoveGeometry(vertex);
  const MX_POINT_t point = NewPoint(position);
  EXPECT_OK(MX_VERTEX_attach_points(1, &vertex, &point));
}

// Splits a straight edge at a distance from one of its vertices, and returns the new edge.
MX_EDGE_t SplitFrom(MX_VERTEX_t vertex, MX_EDGE_t edge, double distance) {
  const Vector origin = Position(vertex);
  // The distance is measured along the chord towards a point on the edge, which is why the edge
  // has to be straight: from a vertex at the origin with the edge along x, 0.01 gives (0.01, 0,
  // 0).
  Vector position = origin + distance * Unit(PositionAlong(edge) - origin);
  // A vertex may lie off the curve by up to its precision, and the position taken from it with
  // it, while only a position on the curve is imprinted: one farther off than the resolution goes
  // to the curve's nearest point.
  if (const MX_CURVE_t curve = CurveOf(edge); curve != MX_ENTITY_null) {
    const MX_GEOM_range_vector_o_t options{.o_t_version = 2};
    MX_RANGE_result_t result = MX_RANGE_not_found;
    const MX_RANGE_record_t nearest =
        Get<MX_RANGE_record_t>(MX_GEOM_range_vector, curve, position, &options, &result);
    if (nearest.distance > kLinearResolution) position = nearest.end.position;
  }
  const MX_POINT_t point = NewPoint(position);
  const MX_EDGE_t piece = Get(MX_EDGE_imprint_point, edge, point, nullptr);
  EXPECT_OK(MX_ENTITY_delete(1, &point));
  return piece;
}

// In the middle of the face's parameter box.
Vector NormalOf(MX_FACE_t face) {
  MX_SURF_t surface = MX_ENTITY_null;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, face, &surface);
  const auto box = Get<MX_UVBOX_t>(MX_FACE_find_uvbox, face);
  const MX_UV_t middle{0.5 * (box.umin + box.umax), 0.5 * (box.vmin + box.vmax)};
  Vector position{};
  const auto normal =
      Get<Vector>(MX_SURF_eval_with_normal, surface, middle, 0, 0, false, &position);
  // The surface's own normal is turned round where the face lies against its surface, so the
  // result belongs to the face.
  return (sense ? 1 : -1) * normal;
}

// At the point of the face's surface nearest to the position.
Vector NormalAt(MX_FACE_t face, Vector near) {
  MX_SURF_t surface = MX_ENTITY_null;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, face, &surface);
  const auto uv = Get<MX_UV_t>(MX_SURF_parameterise_vector, surface, near);
  Vector position{};
  const auto normal = Get<Vector>(MX_SURF_eval_with_normal, surface, uv, 0, 0, false, &position);
  return (sense ? 1 : -1) * Unit(normal);
}

// A sheet like one face, which shares its curves and surface with it.
class SheetTracer {
 public:
  MX_BODY_t Trace(MX_FACE_t face) {
    MX_SURF_t surface = MX_ENTITY_null;
    const bool sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, face, &surface);
    const int faceRow = tables_.AddFace(surface, sense);
    for (const MX_LOOP_t loop : Loops(face)) TraceLoop(loop, faceRow);
    return tables_.Build(MX_BODY_type_sheet);
  }

 private:
  // A null vertex, as an edge without ends has, becomes "no index" rather than a row. Others get a
  // row at the first request and the same row afterwards, so that edges of the sheet join at
  // shared vertices.
  int VertexRow(MX_VERTEX_t vertex) {
    if (!vertex) return MX_STANDIN_no_index;
    if (!rows_.contains(vertex)) {
      rows_[vertex] = tables_.AddVertex(Position(vertex));
      tables_.vertices.back().precision = Precision(vertex);
    }
    return rows_[vertex];
  }

  // An edge that the face meets twice, such as a seam, gets one row that both of its fins refer
  // to. The tables store whether the curve is reversed, hence the negated sense.
  int EdgeRow(MX_EDGE_t edge) {
    if (!rows_.contains(edge)) {
      const Stretch own = StretchOf(MX_EDGE_ask_geometry_nmnl, edge);
      const auto [start, end] = EndsOf(edge);
      rows_[edge] = static_cast<int>(tables_.edges.size());
      tables_.edges.push_back(
          {VertexRow(start), VertexRow(end), own.curve, !own.sense, own.interval, Precision(edge)});
    }
    return rows_[edge];
  }

  void TraceLoop(MX_LOOP_t loop, int faceRow) {
    const int loopRow = tables_.AddLoop(faceRow, {});
    const Tags fins = Fins(loop);
    // A loop without fins is a lone vertex, which is recorded on the loop itself.
    if (fins.empty()) tables_.loops[loopRow].vertex = VertexRow(Vertices(loop).front());
    for (const MX_FIN_t fin : fins) {
      const Stretch own = CurveOf(fin) ? StretchOf(MX_FIN_ask_geometry, fin) : Stretch{};
      tables_.fins.push_back(
          {loopRow, EdgeRow(EdgeOf(fin)), IsPositive(fin), own.curve, !own.sense, own.interval});
    }
  }

  BodyTables tables_;
  // Vertices and edges share this map, as their tags never coincide. It fits a single set of
  // tables, so each face is traced by a new tracer.
  std::map<MX_TOPOL_t, int> rows_;
};

}  // namespace

// The old curve has to come off first. A false sense declares that the edge runs against the new
// curve; nothing here compares the curve with the edge's vertices.
void ReplaceCurve(MX_EDGE_t edge, MX_CURVE_t curve, MX_LOGICAL_t sense) {
  RemoveGeometry(edge);
  MX_EDGE_attach_curves_2_o_t options{};
  options.have_senses = true;
  options.senses = &sense;
  EXPECT_OK(MX_EDGE_attach_curves_2(1, &edge, &curve, &options, nullptr));
}

void DisplaceVertex(MX_VERTEX_t vertex, MX_VECTOR_t shift) {
  MoveVertex(vertex, Position(vertex) + shift);
}

void ReverseCurve(MX_TOPOL_t topol) {
  if (ClassOf(topol) == MX_CLASS_edge) {
    const Stretch old = StretchOf(MX_EDGE_ask_geometry, topol);
    // The reversed curve goes on with the old sense, so the edge now claims the opposite direction
    // to the one its vertices give.
    return ReplaceCurve(topol, Get(MX_CURVE_make_curve_reversed, old.curve), old.sense);
  }
  Stretch stretch = StretchOf(MX_FIN_ask_geometry, topol);
  // Attaching takes a fin's curve as running with the fin. A curve that did so is reversed over
  // the mirrored interval, which covers the same points: on a range of 0 to 1, 0.2 to 0.5 becomes
  // 0.5 to 0.8. One that already ran against the fin needs no reversal, since attaching it drops
  // the false sense.
  if (stretch.sense) {
    const auto range = Get<MX_INTERVAL_t>(MX_CURVE_ask_interval, stretch.curve);
    const double mirror = range.low + range.high;
    stretch.interval = {mirror - stretch.interval.high, mirror - stretch.interval.low};
    stretch.curve = Get(MX_CURVE_make_curve_reversed, stretch.curve);
  }
  EXPECT_OK(MX_TOPOL_detach_geom(topol));
  EXPECT_OK(MX_FIN_attach_curves(1, &topol, &stretch.curve, &stretch.interval));
}

// Only the edge's curve moves, as a shifted copy; the vertices and the fins' curves stay behind.
void ShiftCurve(MX_EDGE_t edge, MX_VECTOR_t shift) {
  const Stretch old = StretchOf(MX_EDGE_ask_geometry, edge);
  const MX_TRANSF_t translation = Get(MX_TRANSF_create_translation, shift);
  const MX_GEOM_transform_2_o_t options = MX_GEOM_transform_2_o_defaults;
  MX_CURVE_t shifted = MX_ENTITY_null;
  EXPECT_OK(MX_GEOM_transform_2(1, &old.curve, translation, &options, &shifted, nullptr));
  EXPECT_OK(MX_ENTITY_delete(1, &translation));
  ReplaceCurve(edge, shifted, old.sense);
}

// The vertex is moved only while the line is drawn, then put back. With an edge from (0, 0, 0) to
// (1, 0, 0) and a shift of (0, 0, 0.01) at its end, the line passes through (1, 0, 0.01) while the
// vertex is again at (1, 0, 0).
void BendLineEnd(MX_EDGE_t edge, MX_VERTEX_t vertex, MX_VECTOR_t shift) {
  DisplaceVertex(vertex, shift);
  Straighten(edge);
  DisplaceVertex(vertex, {-shift.x, -shift.y, -shift.z});
}

void RemoveGeometry(MX_TOPOL_t topol) { EXPECT_OK(MX_TOPOL_detach_geom(topol)); }

// Moves the surface under all the faces that use it, not just the one given. The transform is
// deleted here, so a caller must not use it again.
void MoveSurface(MX_FACE_t face, MX_TRANSF_t transform, bool finCurvesToo) {
  const MX_SURF_t old = SurfOf(face);
  const Tags faces = Ask(MX_SURF_ask_faces, old);
  // The surface first, then the fin curves on it, moved in one call so that they stay on its copy.
  std::vector<MX_GEOM_t> geoms{old};
  std::vector<MX_FIN_t> fins;
  std::vector<Stretch> stretches;
  for (const MX_FACE_t onOld : finCurvesToo ? faces : Tags{}) {
    for (const MX_FIN_t fin : Fins(onOld)) {
      const MX_CURVE_t curve = CurveOf(fin);
      MX_SPCURVE_form_t form{};
      // Only curves defined on the old surface are taken; a fin with another kind of curve, or
      // none, keeps what it has.
      if (curve == MX_ENTITY_null || ClassOf(curve) != MX_CLASS_spcurve ||
          MX_SPCURVE_ask(curve, &form) != MX_ERROR_none || form.surf != old) {
        continue;
      }
      // The lists grow in step, with the surface one place ahead in `geoms`: fin i has its stretch
      // at i and its moved curve at i + 1.
      fins.push_back(fin);
      geoms.push_back(curve);
      stretches.push_back(StretchOf(MX_FIN_ask_geometry, fin));
    }
  }
  const MX_GEOM_transform_2_o_t options = MX_GEOM_transform_2_o_defaults;
  std::vector<MX_GEOM_t> moved(geoms.size(), MX_ENTITY_null);
  EXPECT_OK(MX_GEOM_transform_2(static_cast<int>(geoms.size()), geoms.data(), transform, &options,
                                moved.data(), nullptr));
  EXPECT_OK(MX_ENTITY_delete(1, &transform));
  std::vector<MX_LOGICAL_t> senses;
  for (const MX_FACE_t onOld : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    senses.push_back(MX_LOGICAL_true);
    // The sense is read before the surface is detached, as it can't be asked for afterwards.
    EXPECT_OK(MX_FACE_ask_oriented_surf(onOld, &surf, &senses.back()));
    RemoveGeometry(onOld);
  }
  // One moved copy goes to all the faces, so they still share a surface.
  const std::vector<MX_SURF_t> surfs(faces.size(), moved[0]);
  EXPECT_OK(MX_FACE_attach_surfs(static_cast<int>(faces.size()), faces.data(), surfs.data(),
                                 senses.data()));
  if (fins.empty()) return;
  // A fin takes a curve as running with it, so a moved curve that ran against its fin is turned
  // round first, over the mirrored stretch.
  std::vector<MX_CURVE_t> curves(moved.begin() + 1, moved.end());
  std::vector<MX_INTERVAL_t> intervals;
  for (std::size_t i = 0; i < fins.size(); ++i) {
    MX_INTERVAL_t interval = stretches[i].interval;
    if (!stretches[i].sense) {
      const auto range = Get<MX_INTERVAL_t>(MX_CURVE_ask_interval, curves[i]);
      const double mirror = range.low + range.high;
      interval = {mirror - interval.high, mirror - interval.low};
      const MX_CURVE_t reversed = Get(MX_CURVE_make_curve_reversed, curves[i]);
      EXPECT_OK(MX_ENTITY_delete(1, &curves[i]));
      curves[i] = reversed;
    }
    intervals.push_back(interval);
  }
  for (const MX_FIN_t fin : fins) RemoveGeometry(fin);
  EXPECT_OK(MX_FIN_attach_curves(static_cast<int>(fins.size()), fins.data(), curves.data(),
                                 intervals.data()));
}

void TiltSurface(MX_FACE_t face, MX_AXIS_t axis, double angle, bool finCurvesToo) {
  MoveSurface(face, Get(MX_TRANSF_create_rotation, axis.location, Unit(axis.direction), angle),
              finCurvesToo);
}

void ShiftSurface(MX_FACE_t face, MX_VECTOR_t shift, bool finCurvesToo) {
  MoveSurface(face, Get(MX_TRANSF_create_translation, shift), finCurvesToo);
}

// One face at the edge is shifted along its normal there, together with any others on the same
// surface, while the edge and its vertices stay. A negative gap pushes it the other way.
void PullApart(MX_EDGE_t edge, double gap) {
  const MX_FACE_t face = Faces(edge).back();
  ShiftSurface(face, gap * NormalAt(face, PositionAlong(edge)));
}

bool GiveSplineOff(MX_FACE_t face, double distance) {
  if (!TryGiveSplineSurface(face)) return false;
  // Along the normal at an edge, which a move along the normal in the middle may leave in place:
  // one round a torus between its equators, say.
  ShiftSurface(face, distance * NormalAt(face, PositionAlong(Edges(face).front())));
  return true;
}

// Swaps the ends of the loop's first edge, so that its neighbours cross. In a square (0, 0), (1,
// 0), (1, 1), (0, 1), swapping the first two corners makes the sides next to them the diagonals,
// which meet at (0.5, 0.5). Edges that leave the loop at these vertices are straightened as well.
void CrossLoop(MX_LOOP_t loop) {
  const auto [start, end] = EndsOf(Get(MX_LOOP_ask_first_fin, loop));
  const Vector startPosition = Position(start);
  MoveVertex(start, Position(end));
  MoveVertex(end, startPosition);
  for (const MX_VERTEX_t vertex : {start, end}) {
    for (const MX_EDGE_t edge : Edges(vertex)) Straighten(edge);
  }
}

void ReverseLoop(MX_LOOP_t loop) { EXPECT_OK(MX_STANDIN_force_reversal(loop)); }
void ReverseFace(MX_FACE_t face) { EXPECT_OK(MX_STANDIN_force_reversal(face)); }
void TurnInsideOut(MX_BODY_t body) { EXPECT_OK(MX_BODY_reverse_orientation(body)); }

MX_EDGE_t AddShortEdge(MX_EDGE_t edge, double length) {
  return SplitFrom(EndsOf(edge)[1], edge, length);
}

std::vector<MX_EDGE_t> AddShortEdges(MX_EDGE_t edge, const std::vector<double>& lengths,
                                     double offset) {
  double total = offset;
  for (const double length : lengths) total += length;
  // With lengths 1, 2, 3 and offset 4, `run` is first the last 10 of the edge. Cutting off the
  // offset leaves 6, then cutting 3 and 2 from its end leaves 1, the first length.
  const MX_EDGE_t run = AddShortEdge(edge, total);
  AddShortEdge(run, offset);
  // Split off from the far end, the last piece first; `run` keeps the first.
  std::vector<MX_EDGE_t> pieces(lengths.size(), run);
  for (std::size_t k = lengths.size() - 1; k > 0; --k) pieces[k] = AddShortEdge(run, lengths[k]);
  return pieces;
}

// Both neighbours of the fin are split at `width` from it, and a straight edge between the new
// vertices cuts off the strip, which takes the face's surface and sense.
MX_FACE_t AddSliver(MX_FIN_t fin, double width) {
  const auto previous = [](MX_FIN_t of) { return Get(MX_FIN_ask_previous_in_loop, of); };
  const auto [start, end] = EndsOf(fin);
  SplitFrom(start, EdgeOf(previous(fin)), width);
  SplitFrom(end, EdgeOf(Get(MX_FIN_ask_next_in_loop, fin)), width);

  MX_SURF_t surface = MX_ENTITY_null;
  const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, FaceOf(fin), &surface);
  MX_FACE_t strip = MX_ENTITY_null;
  // The fins are looked up after the splits: the one two before `fin` and the one after it are
  // those that end at the new vertices.
  Straighten(Get(MX_LOOP_euler_make_edge_face, Get(MX_FIN_ask_loop, fin), previous(previous(fin)),
                 Get(MX_FIN_ask_next_in_loop, fin), &strip));
  EXPECT_OK(MX_FACE_attach_surfs(1, &strip, &surface, &sense));
  return strip;
}

MX_VERTEX_t AddSpike(MX_FIN_t fin, double width, double length) {
  const MX_EDGE_t edge = EdgeOf(fin);
  const Vector middle = PositionAlong(fin);
  // A face lies to the left of its fins, so the direction along the fin crossed with the face's
  // normal points out of the face: x crossed with z gives -y.
  const Vector outwards = Unit(Cross(PositionAlong(fin, 1) - middle, NormalOf(FaceOf(fin))));
  const MX_VERTEX_t start = EndsOf(edge)[0];
  // The base is centred on the middle: for an edge of length 1 and a width of 0.1 the first split
  // is at 0.45, and the second, 0.1 further on, at 0.55.
  const MX_EDGE_t base = SplitFrom(start, edge, Distance(Position(start), middle) - 0.5 * width);
  SplitFrom(EndsOf(base)[0], base, width);

  MX_VERTEX_t tip = MX_ENTITY_null;
  const MX_EDGE_t flank = Get(MX_EDGE_euler_split, base, true, &tip);
  MoveVertex(tip, middle + length * outwards);
  Straighten(base);
  Straighten(flank);
  return tip;
}

MX_FACE_t AddCornerFace(MX_VERTEX_t corner, double side) {
  const Vector apex = Position(corner);
  Tags ends;
  for (const MX_EDGE_t edge : Edges(corner)) {
    // Where the edges meet at right angles, cuts at side / √2 from the corner lie `side` apart:
    // for 1, the cuts are at 0.707.
    SplitFrom(corner, edge, side / std::sqrt(2.0));
  }
  // Asked for again, since the edges at the corner are now the short pieces. Their far ends become
  // the corners of the new face.
  for (const MX_EDGE_t spoke : Edges(corner)) {
    const auto [start, end] = EndsOf(spoke);
    ends.push_back(start == corner ? end : start);
  }
  EXPECT_EQ(ends.size(), 3U);

  // A triangle in each face at the corner, between its two spokes.
  for (const MX_FACE_t face : Faces(corner)) {
    MX_FIN_t arriving = MX_ENTITY_null;
    for (const MX_FIN_t fin : Fins(face)) {
      if (EndsOf(fin)[1] == corner) arriving = fin;
    }
    MX_SURF_t surface = MX_ENTITY_null;
    const auto sense = Get<MX_LOGICAL_t>(MX_FACE_ask_oriented_surf, face, &surface);
    MX_FACE_t triangle = MX_ENTITY_null;
    Straighten(Get(MX_LOOP_euler_make_edge_face, Get(MX_FIN_ask_loop, arriving),
                   Get(MX_FIN_ask_previous_in_loop, arriving),
                   Get(MX_FIN_ask_next_in_loop, arriving), &triangle));
    EXPECT_OK(MX_FACE_attach_surfs(1, &triangle, &surface, &sense));
  }

  // Joined into one face across two spokes; the third, left inside it, goes with the corner.
  const Tags spokes = Edges(corner);
  EXPECT_OK(MX_EDGE_euler_delete_with_face(spokes[0], true));
  EXPECT_OK(MX_EDGE_euler_delete_with_face(spokes[1], true));
  const MX_FACE_t cut = Faces(spokes[2]).front();
  EXPECT_OK(MX_VERTEX_euler_delete(corner));

  const Vector a = Position(ends[0]);
  Vector normal = Unit(Cross(Position(ends[1]) - a, Position(ends[2]) - a));
  // The plane's normal is turned to the side where the corner was, which is outwards where the
  // corner was convex.
  if (Dot(normal, apex - a) < 0) normal = -1 * normal;
  RemoveGeometry(cut);
  const MX_SURF_t plane = NewPlane(a, normal);
  const MX_LOGICAL_t sense = true;
  EXPECT_OK(MX_FACE_attach_surfs(1, &cut, &plane, &sense));
  return cut;
}

std::vector<MX_BODY_t> Explode(MX_BODY_t body, double gap) {
  std::vector<MX_BODY_t> sheets;
  for (const MX_FACE_t face : Faces(body)) {
    const MX_BODY_t tracing = SheetTracer().Trace(face);
    // The traced sheet shares geometry with the body, so a copy is kept and the tracing deleted;
    // the copy can then be moved by itself.
    sheets.push_back(CopyOf(tracing));
    EXPECT_OK(MX_ENTITY_delete(1, &tracing));
    // Each sheet moves by half the gap along its own normal, so opposite faces of a block 0.1
    // thick end up 0.12 apart for a gap of 0.02.
    if (gap != 0) Translate(sheets.back(), 0.5 * gap * NormalOf(face));
  }
  return sheets;
}

MX_EDGE_t WithNominal(MX_BODY_t block, Polygon along) {
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  // `along` is expected from low to high x. It is turned round when the edge starts at positive x,
  // so that the nominal curve runs with the edge.
  if (Position(Vertices(edge)[0]).x > 0) std::ranges::reverse(along);
  EXPECT_OK(MX_BODY_set_curve_nmnl_state(block, MX_NOMINAL_state_on));
  const MX_EDGE_attach_curve_nmnl_o_t options{};
  EXPECT_OK(MX_EDGE_attach_curve_nmnl(edge, NewBCurve(along), &options));
  return edge;
}

}  // namespace support
