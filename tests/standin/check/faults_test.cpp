// Damaged models, and what the checker says of each.
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include <vormel/bspline.h>
#include <vormel/copy.h>
#include <vormel/derived_geom.h>
#include <vormel/euler.h>
#include <vormel/facet.h>
#include <vormel/regions.h>
#include <vormel/surface.h>
#include <vormel/transform.h>

#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/space.h"

namespace support {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::UnorderedElementsAre;
using Options = MX_BODY_check_o_t;

// A damaged body with its faults, in order; others may follow those of a `partial` list.
struct Damaged {
  MX_BODY_t body;
  // Matchers rather than records, so a case can leave out the second entity or the point where it
  // does not wish to fix them.
  std::vector<::testing::Matcher<MX_FAULT_record_t>> faults;
  bool partial = false;
};

struct Case {
  const char* name;
  int Options::*option;  // the one that finds the first fault; null if none switches it off
  // A function and not a body, because the tables of cases are built before any test runs, while
  // the body has to be made inside the test that checks it.
  std::function<Damaged()> make;
};

const Polygon kSquare = {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}};
constexpr MX_VECTOR_t kOnFirstEdge{0.05, 0, 0};

// The old curve has to come off before the new one is attached. The vertices stay where they are,
// so a curve that does not run from the first to the second is itself a way to make damage.
void Replace(MX_EDGE_t edge, MX_CURVE_t curve) {
  RemoveGeometry(edge);
  EXPECT_OK(MX_EDGE_attach_curves(1, &edge, &curve));
}

void Replace(MX_FACE_t face, MX_SURF_t surface, MX_LOGICAL_t sense) {
  RemoveGeometry(face);
  EXPECT_OK(MX_FACE_attach_surfs(1, &face, &surface, &sense));
}

// Separate planar faces in one sheet body.
MX_BODY_t Sheets(const std::vector<Polygon>& outlines) {
  // Corners are numbered on from one outline to the next and never merged: after a square with 0
  // to 3, a triangle gets 4 to 6. Outlines that touch therefore give faces with separate vertices
  // and edges at the same place.
  Polygon corners;
  std::vector<std::vector<int>> faces;
  for (const Polygon& outline : outlines) {
    std::vector<int>& face = faces.emplace_back();
    for (const MX_VECTOR_t corner : outline) {
      face.push_back(static_cast<int>(corners.size()));
      corners.push_back(corner);
    }
  }
  return Polyhedron(corners, faces, MX_BODY_type_sheet);
}

// A square sheet whose first edge has the given curve.
Damaged OnFirstEdge(MX_CURVE_t curve, MX_FAULT_t token, bool namesCurve) {
  // The second entity of the expected fault is 0, so the fault has to name either the curve or the
  // edge and nothing besides.
  const MX_BODY_t body = RectangleSheet();
  Replace(Edges(body)[0], curve);
  return {body, {IsFault(token, namesCurve ? curve : Edges(body)[0], 0)}};
}

// A planar face inside one closed edge.
MX_BODY_t Disc(MX_CURVE_t curve, std::optional<MX_VECTOR_t> vertex = std::nullopt) {
  BodyTables tables;
  // Without a vertex the edge is a ring, which has no ends. With one, the edge starts and stops at
  // the same corner.
  const int corner = vertex ? tables.AddVertex(*vertex) : MX_STANDIN_no_index;
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})),
                 {{tables.AddEdge(corner, corner, curve)}});
  return tables.Build(MX_BODY_type_sheet);
}

// A square sheet on a B-surface swept along y from a profile of straight pieces.
MX_BODY_t OnRuledSurface(const Polygon& profile, const std::vector<double>& knots) {
  const MX_BODY_t body = RectangleSheet();
  const MX_CURVE_t curve = NewBCurveOf({.degree = 1, .vertices = profile, .knots = knots});
  // The sweep is cut to the 0.1 depth of the sheet in v and to the whole knot range in u, so the
  // surface covers the sheet and any crease of the profile runs across it along y.
  Replace(Faces(body)[0], SurfAsSpline(NewSwept(curve, {0, 1, 0}), {0, 0, knots.back(), 0.1}),
          true);
  return body;
}

// Two straight pieces over [0, 1].
MX_CURVE_t BentSpCurve(MX_SURF_t surface, MX_UV_t start, MX_UV_t corner, MX_UV_t end) {
  // The coordinates are packed as u, v pairs, since the form has dimension 2. The multiplicities
  // 2, 1, 2 add up to 5 knots, as three vertices of degree 1 require, and put the corner at
  // parameter 0.5.
  double coordinates[] = {start.u, start.v, corner.u, corner.v, end.u, end.v};
  double knots[] = {0, 0.5, 1};
  int multiplicities[] = {2, 1, 2};
  MX_BCURVE_form_t uvForm = MX_BCURVE_form_defaults;
  uvForm.dimension = 2;
  uvForm.degree = 1;
  uvForm.n_vertices = uvForm.n_knots = 3;
  uvForm.vertices = coordinates;
  uvForm.knots = knots;
  uvForm.multiplicities = multiplicities;
  const MX_SPCURVE_form_t form{surface, Get(MX_BCURVE_create, &uvForm)};
  return Get(MX_SPCURVE_create, &form);
}

void ConvertToMesh(MX_FACE_t face) { Faceted(face, 1e-4); }

const Case kEdgeCases[] = {
    {"NoCurve", nullptr,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       RemoveGeometry(Edges(body)[3]);
       return {body, {IsFault(MX_FAULT_missing_geometry, Edges(body)[3], 0)}};
     }},
    {"NoSurfaceFinCurveOrPoint", nullptr,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = Edges(body)[0];
       MakeTolerant(edge, 1e-5);
       // The edge has been made tolerant, so its shape rests on the curves of its fins. Taking one
       // of them away counts as missing geometry of the edge, not of the fin.
       for (const int bare : {Fins(edge)[1], Faces(body)[1], Vertices(body)[5]})
         RemoveGeometry(bare);
       return {body,
               {IsFault(MX_FAULT_missing_geometry, Faces(body)[1]),
                IsFault(MX_FAULT_missing_geometry, edge),
                IsFault(MX_FAULT_missing_geometry, Vertices(body)[5])}};
     }},
    {"LoopedCurve", &Options::geometry,
     [] {
       // The curve starts and ends on the right vertices, so its crossing of itself is the only
       // thing to find. The fault belongs to the geometry and names the curve, where a crease
       // names the edge.
       return OnFirstEdge(NewBCurve({{0, 0, 0}, {0.2, -0.1, 0}, {-0.1, -0.1, 0}, {0.1, 0, 0}}),
                          MX_FAULT_self_intersection, true);
     }},
    {"CreasedCurve", &Options::continuity,
     [] {
       return OnFirstEdge(NewBCurveOf({.degree = 1,
                                       .vertices = {{0, 0, 0}, {0.05, -0.01, 0}, {0.1, 0, 0}},
                                       .knots = {0, 0, 1, 2, 2}}),
                          MX_FAULT_not_g1, false);
     }},
    {"CreasedFinCurve", &Options::continuity,
     []() -> Damaged {
       // A fin can carry a curve of its own only once its edge is tolerant, and the one it got
       // from that has to be removed before the bent one goes on. On this sheet u and v equal x
       // and y, so the ends of the bent curve still meet the vertices.
       const MX_BODY_t body = RectangleSheet();
       const MX_FIN_t fin = Fins(Edges(body)[0])[0];
       MakeTolerant(Edges(body)[0], 1e-5);
       RemoveGeometry(fin);
       const MX_CURVE_t curve =
           BentSpCurve(SurfOf(Faces(body)[0]), {0, 0}, {0.05, -0.01}, {0.1, 0});
       const MX_INTERVAL_t whole{0, 1};
       EXPECT_OK(MX_FIN_attach_curves(1, &fin, &curve, &whole));
       return {body, {IsFault(MX_FAULT_not_g1, fin, curve)}};
     }},
    {"CornerAtSeam", &Options::continuity,
     []() -> Damaged {
       // The curve leaves its vertex along x and returns along y, while claiming to be closed. The
       // ends do meet, so what is wrong is the corner between them.
       const MX_BODY_t body =
           Disc(NewBCurveOf({.vertices = {{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, {0, 0, 0}},
                             .knots = {0, 0, 0, 0, 1, 1, 1, 1},
                             .closed = true}),
                MX_VECTOR_t{0, 0, 0});
       return {body, {IsFault(MX_FAULT_bad_closure, Edges(body)[0])}};
     }},
    {"ReversedCurve", &Options::fit,
     [] {
       // The same straight line through the same two vertices, but run backwards, so only its
       // direction can be at fault.
       return OnFirstEdge(NewLine({0.1, 0, 0}, {0, 0, 0}), MX_FAULT_curve_reversed, false);
     }},
    {"OpenRing", &Options::fit,
     []() -> Damaged {
       // The square's corners serve as control points of an open curve from (0, 0, 0) to (0, 0.1,
       // 0). An edge without a vertex needs a curve that closes.
       const MX_BODY_t body = Disc(NewBCurve(kSquare));
       return {body, {IsFault(MX_FAULT_ring_on_open_curve, Edges(body)[0])}};
     }},
    {"VertexJustOffItsCurves", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       const MX_VERTEX_t vertex = Vertices(body)[0];
       // The first vertex ends edges 0 and 3 and lies on the only face, so a single move of 2e-8
       // out of the plane gives three faults, with those of the edges ahead of that of the face.
       DisplaceVertex(vertex, {0, 0, 2e-8});
       return {body,
               {IsFault(MX_FAULT_vertex_off_curve, Edges(body)[0], vertex),
                IsFault(MX_FAULT_vertex_off_curve, Edges(body)[3], vertex),
                IsFault(MX_FAULT_vertex_off_face, Faces(body)[0], vertex)}};
     }},
    {"ReversedFinCurve", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = Edges(body)[0];
       MakeTolerant(edge, 1e-5);
       // Turned round, the fin's curve starts where the edge ends, so it misses both vertices.
       // More faults follow from the same damage, hence the partial list.
       ReverseCurve(Fins(edge)[0]);
       return {body,
               {IsFault(MX_FAULT_vertex_off_curve, edge, EndsOf(edge)[0]),
                IsFault(MX_FAULT_vertex_off_curve, edge, EndsOf(edge)[1])},
               true};
     }},
    {"FinCurvesApart", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = Edges(body)[0];
       MakeTolerant(edge, 1e-5);
       const MX_FIN_t fin = Fins(edge)[0];
       const MX_SURF_t surface = SurfOf(FaceOf(fin));
       std::vector<MX_UV_t> bowed;
       for (const double fraction : {0.0, 0.5, 1.0}) {
         bowed.push_back(
             Get<MX_UV_t>(MX_SURF_parameterise_vector, surface, PositionAlong(fin, fraction)));
       }
       // Only the middle of three points is moved, so the curve still meets both vertices. The
       // shift is about 1.4e-4, far beyond the edge's precision of 1e-5, which parts it from the
       // curve of the other fin.
       bowed[1] = {bowed[1].u + 1e-4, bowed[1].v + 1e-4};
       const MX_CURVE_t curve = NewSpCurve(surface, bowed);
       const MX_INTERVAL_t whole{0, 1};
       RemoveGeometry(fin);
       EXPECT_OK(MX_FIN_attach_curves(1, &fin, &curve, &whole));
       return {body, {IsFault(MX_FAULT_fin_curves_apart, edge)}};
     }},
    {"VerticesTouch", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = AddShortEdge(Edges(body)[0], 1e-5);
       // The two spheres of 6e-6 reach 1.2e-5 together, more than the 1e-5 asked for as the length
       // of the edge between them.
       for (const int end : EndsOf(edge)) EXPECT_OK(MX_STANDIN_force_precision(end, 6e-6));
       return {body, {IsFault(MX_FAULT_vertices_touch, edge)}};
     }},
    {"NominalCurveTooShort", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = WithNominal(body, {{0, 0, 0}, {0.09, 0, 0}});
       return {body, {IsFault(MX_FAULT_vertex_off_nominal, edge, VertexAt(body, {0.1, 0, 0}))}};
     }},
    {"NominalCurveBowed", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       // Both ends fit their vertices, so only the middle can be faulted. With its control point
       // 3e-5 aside, the curve itself strays by half of that, 1.5e-5.
       const MX_EDGE_t edge = WithNominal(body, {{0, 0, 0}, {0.05, 3e-5, 0}, {0.1, 0, 0}});
       return {body, {IsFault(MX_FAULT_nominal_strays, edge)}};
     }},
    {"NominalCurveReversed", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = WithNominal(body, {{0.1, 0, 0}, {0, 0, 0}});
       return {body, {IsFault(MX_FAULT_nominal_reversed, edge)}};
     }},
    {"NominalCurveOpen", &Options::fit, []() -> Damaged {
       const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
       BodyTables tables;
       const int vertex = tables.AddVertex({0, 0, 0});
       const int edge = tables.AddEdge(
           vertex, vertex, NewBCurve({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, {0, 1e-3, 0}}));
       tables.AddLoop(tables.AddFace(plane), {{edge}});
       // The fin's curve stops 1e-6 short of its start, which the precision of 1e-5 covers, so the
       // edge itself closes. The nominal curve ends 1e-3 away and does not. The precision is put
       // in the tables so that the body is built tolerant from the start.
       tables.vertices[0].precision = tables.edges[0].precision = 1e-5;
       tables.fins[0].curve = NewSpCurve(plane, {{0, 0}, {0.1, 0}, {0, 0.1}, {0, 1e-6}});
       const MX_BODY_t body = tables.Build(MX_BODY_type_sheet);
       return {body, {IsFault(MX_FAULT_nominal_not_closed, Edges(body)[0], Vertices(body)[0])}};
     }}};

Damaged WithBadLoops(MX_BODY_t body, int face = 0) {
  return {body, {IsFault(MX_FAULT_inconsistent_loops, Faces(body)[face], 0)}};
}

Damaged WithReversedLoops(MX_BODY_t body, const std::vector<int>& loops) {
  // The loops are asked for anew on every turn, and the indices count among those of the first
  // face, which the expected fault also names.
  for (const int loop : loops) ReverseLoop(Loops(Faces(body)[0])[loop]);
  return WithBadLoops(body);
}

Polygon Triangle(double x, double y, double side, bool isHole) {
  Polygon corners = {{x, y, 0}, {x + side, y, 0}, {x, y + side, 0}};
  // The corners run anticlockwise seen from above, as an outline does. A hole has to run the other
  // way, so the same triangle can be made as a proper hole or as an island. Reversing also makes
  // (x, y + side) the first corner, which matters to tests that pick fins by index.
  if (isHole) std::ranges::reverse(corners);
  return corners;
}

const Case kFaceCases[] = {
    {"CreasedSurface", &Options::continuity,
     []() -> Damaged {
       const MX_BODY_t body =
           OnRuledSurface({{0, 0, 0}, {0.05, 0, 0.01}, {0.1, 0, 0}}, {0, 0, 1, 2, 2});
       return {body, {IsFault(MX_FAULT_not_g1, Faces(body)[0], 0)}, true};
     }},
    {"SurfaceThatNearlyStops", &Options::continuity,
     []() -> Damaged {
       // Both pieces lie on one straight line, so there is no crease. Each takes one unit of
       // parameter, but the first is 1e-6 long and the second nearly 0.1, so the speed along u
       // jumps by a factor of about 100000 at their knot.
       const MX_BODY_t body =
           OnRuledSurface({{0, 0, 0}, {1e-6, 0, 0}, {0.1, 0, 0}}, {0, 0, 1, 2, 2});
       return {body, {IsFault(MX_FAULT_bad_u_parameterisation, Faces(body)[0], 0)}, true};
     }},
    {"SurfaceThatNearlyStopsAlongV", &Options::continuity,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       std::vector<Polygon> rows(2);
       // Four of the five points across v lie within 3e-7 of one another, so the surface hardly
       // moves at the start of v, although its shape is a plain flat rectangle.
       for (const double y : {0.0, 1e-7, 2e-7, 3e-7, 0.1}) {
         rows[0].push_back({0, y, 0});
         rows[1].push_back({0.1, y, 0});
       }
       Replace(Faces(body)[0], NewBSurface(rows), true);
       return {body, {IsFault(MX_FAULT_bad_v_parameterisation, Faces(body)[0], 0)}, true};
     }},
    {"SurfaceWithACornerAtItsSeam", &Options::continuity,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       const MX_CURVE_t profile =
           NewBCurveOf({.vertices = {{0, 0, 0}, {0.1, 0, 0}, {0, 0, 0.1}, {0, 0, 0}},
                        .knots = {0, 0, 0, 0, 1, 1, 1, 1},
                        .closed = true});
       // The profile starts along x and comes back along z, so the seam of the swept surface is a
       // corner running along y.
       Replace(Faces(body)[0], SurfAsSpline(NewSwept(profile, {0, 1, 0}), {0, 0, 1, 0.1}), true);
       return {body, {IsFault(MX_FAULT_bad_closure, Faces(body)[0], 0)}, true};
     }},
    {"MeshAgainstItsEdges", &Options::fit,
     []() -> Damaged {
       Damaged damaged{RectangleSheet(), {}};
       const MX_FACE_t face = Faces(damaged.body)[0];
       ConvertToMesh(face);
       // The turned loop sets every edge against the mesh. None of the edges shows this when
       // checked alone, so the faults come from the check of the face, one for each edge in the
       // order in which the face lists them.
       ReverseLoop(Loops(face)[0]);
       for (const MX_EDGE_t edge : Edges(face)) {
         EXPECT_THAT(edge, ChecksClean());
         damaged.faults.push_back(IsFault(MX_FAULT_curve_reversed, edge, 0));
       }
       return damaged;
     }},
    {"IsolatedVertexOnTheOutline", &Options::boundary,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       // The imprint adds a loop that consists of a vertex only. It has no fin to name, so the
       // fault pairs the loop itself with the fin that it lies on.
       EXPECT_OK(MX_FACE_imprint_point(Faces(body)[0], NewPoint(kOnFirstEdge), nullptr));
       return {body, {IsFault(MX_FAULT_boundary_crosses, Loops(body)[1], Fins(body)[0])}, true};
     }},
    {"EdgeBowedOffItsFace", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       // The ends stay on the corners, so no vertex is off. The middle control point at 3e-8 lifts
       // the curve by 1.5e-8 at most, which is enough for the check to mind.
       Replace(Edges(body)[0], NewBCurve({{0, 0, 0}, {0.05, 0, 3e-8}, {0.1, 0, 0}}));
       return {body, {IsFault(MX_FAULT_edge_off_face, Faces(body)[0], Edges(body)[0])}};
     }},
    {"FacesPulledApart", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const MX_EDGE_t edge = Edges(body)[0];
       PullApart(edge, 1e-5);
       // PullApart leaves the first face of the edge as it was and moves the second. The body's
       // list begins with a vertex off the moved face, so the edge off that face is looked for
       // separately above.
       const MX_FACE_t kept = Faces(edge)[0], moved = Faces(edge)[1];
       EXPECT_THAT(kept, ChecksClean());
       EXPECT_THAT(Faults(moved), Contains(IsFault(MX_FAULT_edge_off_face, moved, edge)));
       return {body, {IsFault(MX_FAULT_vertex_off_face, moved)}, true};
     }},
    {"SplineOffItsEdges", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       EXPECT_TRUE(GiveSplineOff(Faces(body)[0], 1e-6));
       EXPECT_EQ(ClassOf(SurfOf(Faces(body)[0])), MX_CLASS_bsurf);
       EXPECT_THAT(Faults(Faces(body)[0]),
                   Contains(IsFault(MX_FAULT_edge_off_face, Faces(body)[0], Edges(body)[0])));
       return {body, {IsFault(MX_FAULT_vertex_off_face, Faces(body)[0])}, true};
     }},
    {"FinCurveOnAnotherSurface", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       MakeTolerant(Edges(body)[0], 1e-5);
       // The new plane lies exactly where the old one did. The fault comes from the fin's curve,
       // which is defined on the old surface and not on the one the face now has.
       Replace(Faces(body)[0], NewPlane({0, 0, 0}, {0, 0, 1}), true);
       return {body, {IsFault(MX_FAULT_edge_off_face, Faces(body)[0], Edges(body)[0])}};
     }},
    {"BareApex", &Options::fit,
     []() -> Damaged {
       const MX_BODY_t body = ConeBody();
       for (const MX_LOOP_t loop : Loops(body)) {
         // The apex is a loop without fins, so loops that have any are passed over. Once it is
         // gone the cone still narrows to a point but has no vertex there.
         if (!Fins(loop).empty()) continue;
         EXPECT_OK(MX_LOOP_euler_delete_isolated(loop));
       }
       return {body, {IsFault(MX_FAULT_missing_vertex, Faces(body)[0], 0)}};
     }},
    {"SpurOutsideItsFace", &Options::fit,
     []() -> Damaged {
       BodyTables tables;
       for (const MX_VECTOR_t corner : kSquare) tables.AddVertex(corner);
       const int tip = tables.AddVertex({0.15, -0.02, 0});
       // The loop visits vertex 1 twice: it goes out to the tip, beyond the square, and returns
       // along the same edge. No edges cross, but around vertex 1 the spur falls in the sector
       // that the face does not fill.
       tables.AddLoopThrough(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})), {0, 1, tip, 1, 2, 3});
       const MX_BODY_t body = tables.Build(MX_BODY_type_sheet);
       return {body, {IsFault(MX_FAULT_edge_order_at_vertex, Faces(body)[0], Vertices(body)[1])}};
     }},
    {"CrossedLoop", &Options::boundary,
     []() -> Damaged {
       const MX_BODY_t body = RectangleSheet();
       CrossLoop(Loops(body)[0]);
       return {body, {IsFault(MX_FAULT_boundary_crosses, Fins(body)[1], Fins(body)[3])}, true};
     }},
    {"HoleTouchingTheOutline", &Options::boundary,
     []() -> Damaged {
       const MX_BODY_t body =
           PolygonSheet(kSquare, {{kOnFirstEdge, {0.04, 0.02, 0}, {0.06, 0.02, 0}}});
       // The outline has the fins 0 to 3 and the hole 4 to 6. Fins 4 and 6 are the two that meet
       // at the corner touching the outline, so each of them is reported against fin 0.
       const Tags fins = Fins(body);
       return {body,
               {IsFault(MX_FAULT_boundary_crosses, fins[0], fins[4]),
                IsFault(MX_FAULT_boundary_crosses, fins[0], fins[6])}};
     }},
    {"ReversedLoopOfASolid", &Options::loops, [] { return WithReversedLoops(Block(), {0}); }},
    {"ReversedHole", &Options::loops, [] { return WithReversedLoops(DrilledPlate(2), {1}); }},
    {"HalfReversedBand", &Options::loops, [] { return WithReversedLoops(CylinderBody(), {0}); }},
    {"ReversedBand", &Options::loops,
     [] {
       // With both loops turned the two agree with each other, unlike in the case before, but they
       // now bound the rest of the endless cylinder and not the band.
       return WithReversedLoops(CylinderBody(), {0, 1});
     }},
    {"HoleOutside", &Options::loops,
     [] { return WithBadLoops(PolygonSheet(kSquare, {Triangle(0.2, 0, 0.02, true)})); }},
    {"HoleInAHole", &Options::loops,
     [] {
       // The larger triangle holds every point with x and y from 0.01 and a sum up to 0.09. The
       // smaller one reaches a sum of 0.05 at most, so it lies wholly inside and cuts a hole where
       // there is no face left.
       return WithBadLoops(PolygonSheet(
           kSquare, {Triangle(0.01, 0.01, 0.07, true), Triangle(0.02, 0.02, 0.01, true)}));
     }},
    {"IslandInAHole", &Options::loops,
     [] {
       // The same two triangles, but the inner one runs as an outline. It would make a second,
       // separate piece of face, which one face may not have.
       return WithBadLoops(PolygonSheet(
           kSquare, {Triangle(0.01, 0.01, 0.07, true), Triangle(0.02, 0.02, 0.01, false)}));
     }},
    {"EndlessPlane", &Options::loops, [] {
       BodyTables tables;
       // No loop at all is proper for a sphere or a torus, which end by themselves. A plane does
       // not.
       tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
       return WithBadLoops(tables.Build(MX_BODY_type_sheet));
     }}};

Damaged Clashing(MX_BODY_t body) {
  return {body, {IsFault(MX_FAULT_faces_clash, Faces(body)[0], Faces(body)[1])}};
}

// A square sheet and a sphere, whose centre is at that height over the middle of it.
MX_BODY_t BallOverSquare(double radius, double height) {
  BodyTables tables;
  for (const MX_VECTOR_t corner : kSquare) tables.AddVertex(corner);
  tables.AddPolygon({0, 1, 2, 3});
  // The ball is a face without edges or vertices, so any contact with the square lies inside both
  // faces, unless the ball reaches the outline.
  tables.AddFace(NewSphere({0.05, 0.05, height}, radius));
  return tables.Build(MX_BODY_type_sheet);
}

const Case kBodyCases[] = {
    {"ReversedFace", &Options::shells,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       // One face turned against its neighbours leaves the shell without a consistent side, which
       // is a bad shell. In the next case all faces are turned together, so they agree and it is
       // the body that is inside out.
       ReverseFace(Faces(body)[0]);
       return {body, {IsFault(MX_FAULT_bad_shell)}};
     }},
    {"InsideOut", &Options::shells,
     []() -> Damaged {
       const MX_BODY_t body = TorusBody();
       TurnInsideOut(body);
       return {body, {IsFault(MX_FAULT_inside_out, body, 0)}};
     }},
    {"ThreeFacesAtAnEdge", &Options::structure,
     []() -> Damaged {
       const MX_BODY_t body =
           Polyhedron({{0, 0, 0}, {0, 0, 0.1}, {0.1, 0, 0}, {0, 0.1, 0}, {-0.1, -0.1, 0}},
                      {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}}, MX_BODY_type_general);
       // Three triangles on one edge are proper for a general body, and this shows it, so the
       // fault that follows comes only from the type forced on it.
       EXPECT_THAT(body, ChecksClean());
       EXPECT_OK(MX_STANDIN_force_type(body, MX_BODY_type_sheet));
       return {body, {IsFault(MX_FAULT_bad_structure, body, 0)}};
     }},
    {"DuplicateIdentifier", &Options::structure,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       for (const int face : {0, 1}) EXPECT_OK(MX_STANDIN_set_identifier(Faces(body)[face], 7));
       return {body, {IsFault(MX_FAULT_bad_identifiers, body, 0)}};
     }},
    {"FaceInTheWrongShell", &Options::shells,
     []() -> Damaged {
       const MX_BODY_t body = Block();
       const Tags shells = Shells(body);
       // One move spoils both shells: the first is left with an opening, and the second gains a
       // face that joins nothing in it.
       EXPECT_OK(MX_STANDIN_force_shells(Faces(body)[0], shells[0], shells[1]));
       return {body,
               {IsFault(MX_FAULT_bad_shell, shells[0]), IsFault(MX_FAULT_bad_shell, shells[1])}};
     }},
    {"SolidCavity", &Options::shells,
     []() -> Damaged {
       const MX_BODY_t body = HollowBlock();
       // With the cavity marked as solid, the inner shell has solid on both sides and divides
       // nothing.
       EXPECT_OK(MX_STANDIN_force_solidity(Regions(body)[2], true));
       return {body, {IsFault(MX_FAULT_bad_regions, body, 0)}};
     }},
    {"CavityOutside", &Options::shells,
     []() -> Damaged {
       BodyTables tables;
       const int outer = tables.AddShell();
       tables.AddFace(NewSphere({0, 0, 0}, 0.02), true, outer);
       tables.AddFace(NewSphere({0.1, 0, 0}, 0.01), true, tables.AddShell());
       // The cavity is entered in the region of the first ball but lies inside the second one, at
       // x = 0.1. Each shell is proper by itself; what fails is the nesting.
       tables.AddFace(NewSphere({0.1, 0, 0}, 0.005), false, tables.AddShell(outer));
       const MX_BODY_t body = tables.Build(MX_BODY_type_solid);
       return {body, {IsFault(MX_FAULT_bad_regions, body, 0)}};
     }},
    {"BallThroughASheet", &Options::shells,
     []() -> Damaged {
       // The ball dips 0.001 through the sheet and cuts it in a circle of radius about 0.0062. The
       // shells may be named in either order, so both places accept any shell of the body. The
       // clash of the two faces is expected after that of the shells.
       const MX_BODY_t body = BallOverSquare(0.02, 0.019);
       const auto isShell = ::testing::AnyOfArray(Shells(body));
       return {body, {IsFault(MX_FAULT_shells_clash, isShell, isShell), Clashing(body).faults[0]}};
     }},
    {"FoldedOntoItsNeighbour", &Options::face_pairs,
     [] {
       // Both triangles stand on the edge from 0 to 1 with their tips on the same side, at y = 0.1
       // and y = 0.01, so the smaller lies flat on the larger. Sharing an edge must not excuse the
       // overlap.
       return Clashing(Polyhedron({{0, 0, 0}, {0.1, 0, 0}, {0.05, 0.1, 0}, {0.05, 0.01, 0}},
                                  {{0, 1, 2}, {1, 0, 3}}, MX_BODY_type_sheet));
     }},
    {"PiercingFromACommonVertex", &Options::face_pairs, [] {
       // The second triangle touches the first properly at vertex 0 but stands upright through it,
       // cutting it along the line to (0.02, 0.02, 0). Sharing a vertex excuses only that point.
       return Clashing(Polyhedron(
           {{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}, {0.02, 0.02, 0.01}, {0.02, 0.02, -0.01}},
           {{0, 1, 2}, {0, 3, 4}}, MX_BODY_type_sheet));
     }}};

class DamagedModel : public KernelTest, public ::testing::WithParamInterface<Case> {};

TEST_P(DamagedModel, GivesItsFaultsAndObeysTheOptions) {
  const Damaged damaged = GetParam().make();
  const std::uint64_t digest = Digest();
  // The digest is taken on both sides of the check to show that checking changes nothing in the
  // model.
  std::vector<MX_FAULT_record_t> faults = Faults(damaged.body);
  EXPECT_EQ(Digest(), digest);
  // Cut to the length of the expected list only if longer, so a list that is too short still fails
  // the comparison.
  if (damaged.partial && faults.size() > damaged.faults.size())
    faults.resize(damaged.faults.size());
  ASSERT_THAT(faults, ElementsAreArray(damaged.faults));

  Options options = AllChecks();
  options.max_faults = 1;
  // A limit of 1 must give the first fault of the full list and not just any one.
  EXPECT_THAT(Faults(damaged.body, options), ElementsAre(damaged.faults[0]));

  // Swapping a single option between nothing and everything gives both sides of the test at once.
  // For a case of fit, one set then checks fit alone and must still find the fault, and the other
  // checks all but fit and must not. A case with no option keeps the empty set, which has to find
  // its fault regardless.
  Options alone = NoChecks();
  Options without = AllChecks();
  if (const auto option = GetParam().option) {
    std::swap(alone.*option, without.*option);
    EXPECT_THAT(FaultTokens(damaged.body, without), Not(Contains(faults[0].token)));
  }
  EXPECT_THAT(Faults(damaged.body, alone), Contains(damaged.faults[0]));
}

// The names end up in test names, for which GoogleTest takes only letters, digits and underscores,
// each once in a table.
std::string NameOf(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Edges, DamagedModel, ::testing::ValuesIn(kEdgeCases), NameOf);
INSTANTIATE_TEST_SUITE_P(Faces, DamagedModel, ::testing::ValuesIn(kFaceCases), NameOf);
INSTANTIATE_TEST_SUITE_P(Bodies, DamagedModel, ::testing::ValuesIn(kBodyCases), NameOf);

using Checker = KernelTest;

TEST_F(Checker, EdgeAndFaceChecksSeeTheirOwnShareOfTheFaults) {
  const MX_BODY_t body = Block();
  const MX_EDGE_t edge = EdgeAt(body, kOnFirstEdge);
  // The moved curve misses its vertices and one of its faces. The edge check tells just of the
  // vertices, the check of face 0 of both, and face 1, which the edge does not bound, stays clean.
  ShiftCurve(edge, {0, 0, 1e-4});
  EXPECT_THAT(FaultTokens(edge), ElementsAre(MX_FAULT_vertex_off_curve));
  EXPECT_THAT(FaultTokens(Faces(body)[0]),
              ElementsAre(MX_FAULT_vertex_off_curve, MX_FAULT_edge_off_face));
  EXPECT_THAT(Faces(body)[1], ChecksClean());

  Options options = NoChecks();
  options.fit = MX_CHECK_fit_faces;
  // A limit of 0 does not cut the list to nothing: the fault is still expected below.
  options.max_faults = 0;
  EXPECT_THAT(Faults(body, options),
              ElementsAre(IsFault(MX_FAULT_edge_off_face, Faces(body)[0], edge)));
}

// A face is checked again after each edit of its boundary, and what its unchanged edges showed is
// kept; each check must still see every edge as it is now.
TEST_F(Checker, AFaceCheckedAfterEachEditOfItsEdgesSeesThemAllAsTheyAre) {
  for (const bool onSpline : {false, true}) {
    SCOPED_TRACE(onSpline ? "on a B-surface" : "on a plane");
    const MX_BODY_t body = RectangleSheet();
    const MX_FACE_t face = Faces(body)[0];
    // The spline patch reaches from -1 to 1, far beyond the sheet, so the edges stay clear of its
    // rim and only a bow in z can take them off it.
    if (onSpline) Replace(face, SurfAsSpline(NewPlane({0, 0, 0}, {0, 0, 1}), {-1, -1, 1, 1}), true);
    const MX_EDGE_t first = EdgeAt(body, kOnFirstEdge), opposite = EdgeAt(body, {0.05, 0.1, 0});
    // Each runs the way of its edge: the first along x, the opposite one back.
    const auto bowed = [](double y, double height) {
      if (y > 0) return NewBCurve({{0.1, y, 0}, {0.05, y, height}, {0, y, 0}});
      return NewBCurve({{0, y, 0}, {0.05, y, height}, {0.1, y, 0}});
    };
    EXPECT_THAT(face, ChecksClean());
    Replace(first, bowed(0, 3e-8));
    EXPECT_THAT(Faults(face), ElementsAre(IsFault(MX_FAULT_edge_off_face, face, first)));
    Replace(opposite, bowed(0.1, -3e-8));
    EXPECT_THAT(Faults(face),
                UnorderedElementsAre(IsFault(MX_FAULT_edge_off_face, face, first),
                                     IsFault(MX_FAULT_edge_off_face, face, opposite)));
    // Mending the first edge has to drop its own fault without losing that of the opposite edge,
    // which has not changed since the last check.
    Replace(first, bowed(0, 0));
    EXPECT_THAT(Faults(face), ElementsAre(IsFault(MX_FAULT_edge_off_face, face, opposite)));
    Replace(opposite, bowed(0.1, 0));
    EXPECT_THAT(face, ChecksClean());
  }
}

TEST_F(Checker, AGapDoesNotHideThatABodyIsInsideOut) {
  const MX_BODY_t body = Block();
  TurnInsideOut(body);
  DisplaceVertex(Vertices(body)[0], {0, 0, 1e-6});
  // The list has each kind once, although several edges and faces meet at the moved vertex. The
  // inside-out fault must still be reached with a gap of 1e-6 in the boundary.
  EXPECT_THAT(FaultTokens(body), ElementsAre(MX_FAULT_vertex_off_curve, MX_FAULT_vertex_off_face,
                                             MX_FAULT_inside_out));
}

TEST_F(Checker, OnlyTheEdgeCheckMindsAPreciseEdgeBetweenAMeshAndASurface) {
  const MX_BODY_t body = Block();
  ConvertToMesh(Faces(body)[0]);
  const MX_EDGE_t edge = Edges(Faces(body)[0])[0];
  EXPECT_THAT(edge, ChecksClean());
  // The edge passes with the precision it had and fails once it is forced to 2e-8, too fine for an
  // edge between a mesh and a surface. The body check leaves this out and stays clean.
  EXPECT_OK(MX_STANDIN_force_precision(edge, 2e-8));
  EXPECT_THAT(Faults(edge), ElementsAre(IsFault(MX_FAULT_mixed_edge_too_precise, edge, 0)));
  EXPECT_THAT(body, ChecksClean());
}

TEST_F(Checker, RepairingShellsClearsTheFaultsOfShellsAndRegions) {
  const MX_BODY_t turnedFace = Block(), solidCavity = HollowBlock(), insideOut = HollowBlock();
  EXPECT_OK(MX_STANDIN_force_reversal(Faces(turnedFace)[2]));
  EXPECT_OK(MX_STANDIN_force_solidity(Regions(solidCavity)[2], true));
  TurnInsideOut(insideOut);
  for (const auto& [body, token] : {std::pair{turnedFace, MX_FAULT_bad_shell},
                                    {solidCavity, MX_FAULT_bad_regions},
                                    {insideOut, MX_FAULT_inside_out}}) {
    SCOPED_TRACE(token);
    // Each body is shown to have its one fault first, so that a clean result afterwards is the
    // work of the repair.
    EXPECT_THAT(FaultTokens(body), ElementsAre(token));
    const MX_BODY_repair_shells_o_t options = MX_BODY_repair_shells_o_defaults;
    MX_SHELL_REPAIR_t status = 0;
    MX_TOPOL_track_r_t tracking{};
    EXPECT_OK(MX_BODY_repair_shells(body, &options, &status, &tracking));
    EXPECT_OK(MX_TOPOL_track_r_f(&tracking));
    EXPECT_THAT(body, ChecksClean());
  }
}

TEST_F(Checker, AnOpenSolidHasABadStructureWhoseDetailFollowsOnRequest) {
  const MX_BODY_t body = OpenBox();
  // A box with a side missing is no solid, whatever its type says. The plain fault comes first and
  // its cause follows only at fine detail.
  EXPECT_OK(MX_STANDIN_force_type(body, MX_BODY_type_solid));
  Options options = AllChecks();
  options.detail = MX_CHECK_detail_fine;
  EXPECT_THAT(FaultTokens(body, options),
              ElementsAre(MX_FAULT_bad_structure, MX_FAULT_non_manifold));
}

TEST_F(Checker, CorruptGeometryHasItsDetailFollowOnRequest) {
  // The first edge's curve claims to be closed, though its ends lie a tenth apart.
  const MX_BODY_t body = RectangleSheet();
  const MX_CURVE_t curve = NewBCurveOf({.degree = 2,
                                        .vertices = {{0, 0, 0}, {0.05, 0.001, 0}, {0.1, 0, 0}},
                                        .knots = {0, 0, 0, 1, 1, 1},
                                        .closed = true});
  Replace(Edges(body)[0], curve);
  Options options = AllChecks();
  EXPECT_THAT(Faults(body, options), ElementsAre(IsFault(MX_FAULT_corrupt, curve)));
  options.detail = MX_CHECK_detail_fine;
  // The detail is a second record on the same curve, whose token is counted from the first of the
  // detail codes.
  EXPECT_THAT(Faults(body, options),
              ElementsAre(IsFault(MX_FAULT_corrupt, curve),
                          IsFault(MX_FAULT_first_corrupt_detail + 1, curve)));
}

TEST_F(Checker, AVertexGrownOverACrossingClearsIt) {
  // The first edge ends in a hook, which the second crosses just after their vertex.
  const MX_BODY_t body = RectangleSheet();
  Replace(Edges(body)[0], NewBCurve({{0, 0, 0}, {0.099, 0, 0}, {0.102, 0.002, 0}, {0.1, 0, 0}}));
  Options options = NoChecks();
  options.boundary = MX_CHECK_boundary_on;
  const auto faults = Faults(body, options);
  ASSERT_THAT(faults,
              ElementsAre(IsFault(MX_FAULT_boundary_crosses, Fins(body)[0], Fins(body)[1])));
  EXPECT_NEAR(faults[0].point.x, 0.1, 1e-8);

  // The vertex is at (0.1, 0, 0) and the crossing straight above it, about 7.4e-4 away, so y of
  // the fault is its distance. One per cent more brings the crossing inside the sphere, where the
  // two edges may meet as they like.
  EXPECT_OK(MX_STANDIN_force_precision(Vertices(body)[1], 1.01 * faults[0].point.y));
  EXPECT_THAT(body, ChecksClean(options));
}

// A sheet on a B-surface that ends at its outline, with corners of precision 1e-6. The corner at
// (0.1, 0.1) moved along the top edge past the rim takes the edge off the surface there, inside
// the corner's sphere, which allows it, or beyond. A surface lifted 5e-7 off the sheet leaves
// every edge that far off it, which the spheres allow only near the corners.
TEST_F(Checker, AVertexSphereAllowsAGapInsideItAsWideAsItsPrecision) {
  struct Step {
    double shift, lift;
    bool offFace;
  };
  for (const auto& [shift, lift, offFace] :
       {Step{8e-7, 0, false}, {2e-6, 0, true}, {0, 5e-7, true}}) {
    SCOPED_TRACE(testing::Message() << "shift " << shift << ", lift " << lift);
    const MX_BODY_t body = RectangleSheet();
    const MX_FACE_t face = Faces(body)[0];
    // The surface stops exactly at x = 0.1 and y = 0.1, so a corner moved in x is beyond it at
    // once.
    Replace(face, SurfAsSpline(NewPlane({0, 0, lift}, {0, 0, 1}), {0, 0, 0.1, 0.1}), true);
    for (const MX_VERTEX_t vertex : Vertices(body)) {
      EXPECT_OK(MX_STANDIN_force_precision(vertex, 1e-6));
    }
    const MX_VERTEX_t corner = VertexAt(body, {0.1, 0.1, 0});
    const MX_EDGE_t top = EdgeAt(body, {0.05, 0.1, 0});
    DisplaceVertex(corner, {shift, 0, 0});
    Options options = NoChecks();
    options.fit = MX_CHECK_fit_faces;
    if (offFace) {
      EXPECT_THAT(Faults(face, options), Contains(IsFault(MX_FAULT_edge_off_face, face, top)));
    } else {
      EXPECT_THAT(face, ChecksClean(options));
    }
  }
}

TEST_F(Checker, ABoundaryEditedAfterACheckIsCheckedAgainAlongItsWholeLength) {
  // A row of holes along the top, and the last of them alone down by the outline, which is bowed
  // up through it once the face has been checked.
  std::vector<Polygon> holes;
  for (int index = 0; index < 9; ++index) {
    holes.push_back(Triangle(0.005 + 0.01 * index, 0.08, 0.006, true));
  }
  holes.push_back(Triangle(0.047, 0.02, 0.006, true));
  const MX_BODY_t body = PolygonSheet(kSquare, holes);
  Options options = NoChecks();
  options.boundary = MX_CHECK_boundary_on;
  EXPECT_THAT(body, ChecksClean(options));

  const MX_EDGE_t outline = Edges(body)[0];
  // With its control point at y = 0.05 the outline rises to 0.025 in the middle. The last hole has
  // its lower side at 0.02 and its top at 0.026, so the curve passes through its upright and its
  // slanted side, fins 2 and 0, and over the lower one. At a control height of 0.01 it rises to
  // 0.005 and stays clear.
  Replace(outline, NewBCurve({{0, 0, 0}, {0.05, 0.05, 0}, {0.1, 0, 0}}));
  const Tags last = Fins(Loops(body).back());
  const MX_FIN_t bowed = Fins(outline)[0];
  EXPECT_THAT(Faults(body, options),
              UnorderedElementsAre(IsFault(MX_FAULT_boundary_crosses, bowed, last[0]),
                                   IsFault(MX_FAULT_boundary_crosses, bowed, last[2])));

  Replace(outline, NewBCurve({{0, 0, 0}, {0.05, 0.01, 0}, {0.1, 0, 0}}));
  EXPECT_THAT(body, ChecksClean(options));
}

TEST_F(Checker, ThePairCheckAgreesWithTheBodyCheckInEitherOrder) {
  // The square and the triangle both have a side from (0.1, 0, 0) to (0.1, 0.1, 0), but as
  // separate edges with one face each. That is touching without being joined.
  const MX_BODY_t body = Sheets({kSquare, {{0.1, 0, 0}, {0.2, 0, 0}, {0.1, 0.1, 0}}});
  const Tags faces = Faces(body);
  Options options = NoChecks();
  options.face_pairs = MX_CHECK_face_pairs_on;
  const auto faults = Faults(body, options);
  EXPECT_THAT(faults, Contains(IsFault(MX_FAULT_laminar_edges_touch, Edges(faces[0])[1],
                                       Edges(faces[1])[2])));
  EXPECT_THAT(FaultTokens(body, options), ElementsAre(MX_FAULT_laminar_edges_touch));
  // The faces are passed the other way round here, and the list must still print the same as that
  // of the body check.
  EXPECT_EQ(::testing::PrintToString(PairFaults(faces[1], faces[0])),
            ::testing::PrintToString(faults));
  EXPECT_THAT(PairFaults(faces[0], faces[0]), IsEmpty());
}

TEST_F(Checker, FindsAClashThatNoEdgeTakesPartInButNoNearMiss) {
  // The ball reaches 1e-6 below the sheet and cuts a circle of radius about 2e-4 near its middle,
  // far from any edge. The point given must lie on both faces: at height 0, and 0.02 from the
  // centre. Raised by 2e-6 the ball misses, and nothing may be reported.
  const Tags grazing = Faces(BallOverSquare(0.02, 0.02 - 1e-6));
  const auto faults = PairFaults(grazing[0], grazing[1]);
  ASSERT_THAT(faults, ElementsAre(IsFault(MX_FAULT_faces_clash)));
  EXPECT_NEAR(faults[0].point.z, 0, 1e-8);
  EXPECT_NEAR(space::Distance(faults[0].point, {0.05, 0.05, 0.02 - 1e-6}), 0.02, 1e-8);
  EXPECT_THAT(BallOverSquare(0.02, 0.02 + 1e-6), ChecksClean());

  const MX_FACE_t lid = Faces(RectangleSheet(0.1, 0.1, {0, 0, 1e-3}))[0];
  EXPECT_THAT(PairFaults(Faces(SplineSheet())[0], lid), ElementsAre(IsFault(MX_FAULT_faces_clash)));
}

// The faults of a face by the indices of their fins among the face's, with their points.
std::vector<std::string> FaultsByFinIndex(MX_FACE_t face, const Options& options) {
  // The same face in two bodies has different tags, so the entities are replaced by their place
  // among the fins, or -1 for anything else. Lists from different bodies can then be compared
  // directly.
  const Tags fins = Fins(face);
  const auto indexOf = [&](MX_ENTITY_t entity) {
    const auto found = std::ranges::find(fins, entity);
    return found == fins.end() ? -1 : static_cast<int>(found - fins.begin());
  };
  std::vector<std::string> described;
  for (const MX_FAULT_record_t& fault : Faults(face, options)) {
    std::ostringstream out;
    // With 17 digits two different doubles never print alike, so equal text means equal
    // coordinates and not merely close ones.
    out.precision(17);
    out << fault.token << ' ' << indexOf(fault.first) << ' ' << indexOf(fault.second) << ' '
        << fault.point.x << ' ' << fault.point.y << ' ' << fault.point.z;
    described.push_back(out.str());
  }
  return described;
}

TEST_F(Checker, AFaceCheckedAgainAfterOneHoleMovedFindsWhatAFreshCheckFinds) {
  // Hole 0 of the plate's top moves over hole 1; the other holes stay as they were.
  constexpr MX_VECTOR_t kOnHoleZero{0.015, 0.01, 0.01}, kMovedCentre{0.022, 0.01, 0.01};
  Options options = NoChecks();
  options.boundary = MX_CHECK_boundary_on;
  const auto moveHole = [&](MX_BODY_t plate, MX_VECTOR_t centre) {
    Replace(EdgeAt(plate, kOnHoleZero), NewCircle(centre, {0, 0, 1}, kPlateHoleRadius));
  };

  const MX_BODY_t fresh = DrilledPlate(4);
  moveHole(fresh, kMovedCentre);
  const std::vector<std::string> expected = FaultsByFinIndex(Faces(fresh)[1], options);
  // Makes sure that the overlap of the moved hole is found at all, as two empty lists would also
  // agree.
  ASSERT_THAT(Faults(Faces(fresh)[1], options), Contains(IsFault(MX_FAULT_boundary_crosses)));

  const MX_BODY_t plate = DrilledPlate(4);
  const MX_FACE_t top = Faces(plate)[1];
  // This check comes before the move, so the one after it has results from the unmoved holes to
  // build on.
  EXPECT_THAT(top, ChecksClean(options));
  moveHole(plate, kMovedCentre);
  EXPECT_EQ(FaultsByFinIndex(top, options), expected);
  moveHole(plate, {0.01, 0.01, 0.01});
  EXPECT_THAT(top, ChecksClean(options));
}

TEST_F(Checker, AFaceWhoseFitWasCheckedFindsWhatEachEditDoesToIt) {
  const MX_BODY_t body = RectangleSheet();
  const MX_FACE_t face = Faces(body)[0];
  const Tags edges = Edges(body);
  // Gives the edge a curve through its ends whose middle lies the height above the face.
  const auto bow = [](MX_EDGE_t edge, double height) {
    // The ends are taken from the vertices and in the order of the edge, so the new curve runs the
    // right way and misses no vertex, whichever side of the sheet it is.
    const auto [start, end] = EndsOf(edge);
    MX_VECTOR_t middle = PositionAlong(edge);
    middle.z += height;
    Replace(edge, NewBCurve({Position(start), middle, Position(end)}));
  };
  Options options = NoChecks();
  options.fit = MX_CHECK_fit_faces;
  EXPECT_THAT(face, ChecksClean(options));
  bow(edges[0], 3e-8);
  EXPECT_THAT(Faults(face, options), ElementsAre(IsFault(MX_FAULT_edge_off_face, face, edges[0])));

  bow(edges[2], 3e-8);
  // With a limit of 1 either edge may be the one reported. The next check has no such limit and
  // must find both, so a list cut short must not pass for a complete one.
  options.max_faults = 1;
  EXPECT_THAT(Faults(face, options), ElementsAre(IsFault(MX_FAULT_edge_off_face, face)));
  options.max_faults = NoChecks().max_faults;
  EXPECT_THAT(Faults(face, options),
              UnorderedElementsAre(IsFault(MX_FAULT_edge_off_face, face, edges[0]),
                                   IsFault(MX_FAULT_edge_off_face, face, edges[2])));
  bow(edges[0], 0);
  bow(edges[2], 0);
  EXPECT_THAT(face, ChecksClean(options));
}

TEST_F(Checker, AFaceWhoseFitWasCheckedFollowsItsSurfaceMovedInPlaceAndRollbacks) {
  const MX_FACE_t face = Faces(RectangleSheet())[0];
  const MX_TRANSF_t lift = Get(MX_TRANSF_create_translation, MX_VECTOR_t{0, 0, 3e-8});
  Options options = NoChecks();
  options.fit = MX_CHECK_fit_faces;
  EXPECT_THAT(face, ChecksClean(options));
  const Mark mark;
  // The surface is moved without the face being told: no geometry is removed or attached. The
  // check still has to see the 3e-8 lift, and after the rollback to see it gone.
  ASSERT_EQ(MX_ENTITY_apply_transf(SurfOf(face), lift, nullptr), MX_ERROR_none);
  EXPECT_THAT(Faults(face, options), Contains(IsFault(MX_FAULT_vertex_off_face, face)));
  mark.RollBack();
  EXPECT_THAT(face, ChecksClean(options));
}

TEST_F(Checker, AnEdgeWhoseFitWasCheckedFindsWhatEachEditDoesToIt) {
  const MX_BODY_t body = RectangleSheet();
  const MX_EDGE_t edge = Edges(body)[0];
  const MX_VERTEX_t vertex = EndsOf(edge)[0];
  EXPECT_THAT(edge, ChecksClean());
  DisplaceVertex(vertex, {0, 0, 2e-8});
  EXPECT_THAT(Faults(edge), Contains(IsFault(MX_FAULT_vertex_off_curve, edge, vertex)));
  // Moving back by the same amount returns z to exactly 0, so a clean result is due, and the fault
  // found in between must not linger.
  DisplaceVertex(vertex, {0, 0, -2e-8});
  EXPECT_THAT(edge, ChecksClean());
}

TEST_F(Checker, AnEdgeWhoseFitWasCheckedFollowsGeometryMovedInPlaceAndRollbacks) {
  const MX_BODY_t body = RectangleSheet();
  const MX_EDGE_t edge = Edges(body)[0];
  const MX_VERTEX_t vertex = EndsOf(edge)[0];
  const MX_TRANSF_t lift = Get(MX_TRANSF_create_translation, MX_VECTOR_t{0, 0, 2e-8});
  // The same curve or point, moved off the other.
  const MX_GEOM_t moved[] = {CurveOf(edge), Get(MX_VERTEX_ask_point, vertex)};
  EXPECT_THAT(edge, ChecksClean());
  // Moving either the curve or the point opens the same gap of 2e-8 and must give the same fault.
  // Each has its own mark, so the second starts from the mended state.
  for (const MX_GEOM_t geom : moved) {
    const Mark mark;
    ASSERT_EQ(MX_ENTITY_apply_transf(geom, lift, nullptr), MX_ERROR_none);
    EXPECT_THAT(Faults(edge), Contains(IsFault(MX_FAULT_vertex_off_curve, edge, vertex)));
    mark.RollBack();
    EXPECT_THAT(edge, ChecksClean());
  }
}

TEST_F(Checker, AnEdgeWhoseCreasesWereCheckedFindsACreaseGivenItAndLosesItOnRollback) {
  const MX_BODY_t body = RectangleSheet();
  const MX_EDGE_t edge = Edges(body)[0];
  const MX_FACE_t face = Faces(body)[0];
  Options options = NoChecks();
  options.continuity = MX_CHECK_continuity_on;
  EXPECT_THAT(edge, ChecksClean(options));
  EXPECT_THAT(face, ChecksClean(options));
  const Mark mark;
  Replace(edge, NewBCurveOf({.degree = 1,
                             .vertices = {{0, 0, 0}, {0.05, -0.01, 0}, {0.1, 0, 0}},
                             .knots = {0, 0, 1, 2, 2}}));
  EXPECT_THAT(Faults(edge, options), ElementsAre(IsFault(MX_FAULT_not_g1, edge)));
  // The crease belongs to the edge, so the face, asked for all its faults, names the edge too and
  // not itself.
  EXPECT_THAT(Faults(face, options), ElementsAre(IsFault(MX_FAULT_not_g1, edge)));
  mark.RollBack();
  EXPECT_THAT(edge, ChecksClean(options));
  EXPECT_THAT(face, ChecksClean(options));
}

TEST_F(Checker, AFaceFirstCheckedWithALimitGivesAllItsFaultsWithout) {
  const MX_FACE_t face =
      Faces(PolygonSheet(kSquare, {{kOnFirstEdge, {0.04, 0.02, 0}, {0.06, 0.02, 0}}}))[0];
  Options options = NoChecks();
  options.boundary = MX_CHECK_boundary_on;
  options.max_faults = 1;
  const auto first = Faults(face, options);
  ASSERT_THAT(first, ElementsAre(IsFault(MX_FAULT_boundary_crosses)));
  // The first check stopped at one fault of two. Without a limit both are due, the earlier one
  // still in front, and the limit put back afterwards has to cut the list to that same one again.
  options.max_faults = NoChecks().max_faults;
  const auto all = Faults(face, options);
  const auto same = [](const MX_FAULT_record_t& fault) {
    return IsFault(fault.token, fault.first, fault.second);
  };
  EXPECT_THAT(all, ElementsAre(same(first[0]), IsFault(MX_FAULT_boundary_crosses)));
  options.max_faults = 1;
  EXPECT_THAT(Faults(face, options), ElementsAre(same(all[0])));
}

}  // namespace
}  // namespace support
