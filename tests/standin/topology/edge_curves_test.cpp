// The curves of edges and fins: intervals, senses and users, through attaching and splitting.
#include <numbers>

#include <vormel/category.h>
#include <vormel/containment.h>
#include <vormel/curve.h>
#include <vormel/derived_geom.h>
#include <vormel/euler.h>
#include <vormel/range.h>

#include "support/body_tables.h"
#include "support/damage.h"
#include "support/measures.h"
#include "support/structure.h"

namespace support {
namespace {

using std::numbers::pi;
using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;

using EdgeCurves = KernelTest;

MX_INTERVAL_t IntervalOf(MX_EDGE_t edge) { return Get<MX_INTERVAL_t>(MX_EDGE_find_interval, edge); }
// Matches a two-field interval, low first, with room for rounding on either bound.
auto Spans(double low, double high) {
  return FieldsAre(DoubleNear(low, 1e-11), DoubleNear(high, 1e-11));
}
// The tests take `angle` as the parameter on a unit circle about z, so a vertex put at
// OnUnitCircle(2) is expected at parameter 2.
MX_VECTOR_t OnUnitCircle(double angle) { return {std::cos(angle), std::sin(angle), 0}; }

// What an imprint gave back. Both tags start as null, so a test can tell that no new edge was
// reported.
struct Split {
  MX_ERROR_t code = MX_ERROR_none;
  MX_VERTEX_t vertex = MX_ENTITY_null;
  MX_EDGE_t edge = MX_ENTITY_null;
};

// Hands the error code back instead of checking it, because some tests want the imprint to be
// refused.
Split Imprint(MX_EDGE_t edge, MX_VECTOR_t position) {
  Split split;
  split.code = MX_EDGE_imprint_point(edge, NewPoint(position), &split.vertex, &split.edge);
  return split;
}

// The first attach must be refused, as the body's nominal state is still off. The state is then on
// just for the second attach, so that what the tests do afterwards runs with it off again.
void AttachNominal(MX_EDGE_t edge, MX_CURVE_t curve) {
  const MX_EDGE_attach_curve_nmnl_o_t options{1, false, {0, 1}};
  EXPECT_NE(MX_EDGE_attach_curve_nmnl(edge, curve, &options), MX_ERROR_none);
  EXPECT_OK(MX_BODY_set_curve_nmnl_state(BodyOf(edge), MX_NOMINAL_state_on));
  EXPECT_OK(MX_EDGE_attach_curve_nmnl(edge, curve, &options));
  EXPECT_OK(MX_BODY_set_curve_nmnl_state(BodyOf(edge), MX_NOMINAL_state_off));
}

// Returns the sense alone; the curve is asked for and dropped.
bool NominalSense(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  return Get<MX_LOGICAL_t>(MX_EDGE_ask_geometry_nmnl, edge, false, &curve, nullptr, nullptr,
                           nullptr);
}

TEST_F(EdgeCurves, IntervalOnACircleAscendsFromTheVertices) {
  struct Case {
    double start, end;
    bool reversed;
    double low, high;
  };
  // An interval must ascend even where the angles do not. From 2 to 1 along the circle, the end
  // gains a turn and becomes 1 + 2 pi; with the edge reversed, the same vertices bound the short
  // arc from 1 to 2. Near the seam, an end at 1e-12 must count as 2 pi and not as 0, while a start
  // at -1e-12 must count as 0 and not as almost 2 pi.
  for (const Case& arc :
       {Case{1, 2, false, 1, 2}, Case{2, 1, false, 2, 1 + 2 * pi}, Case{2, 1, true, 1, 2},
        Case{5, 1e-12, false, 5, 2 * pi}, Case{-1e-12, 1, false, 0, 1}}) {
    BodyTables tables;
    tables.AddVertex(OnUnitCircle(arc.start));
    tables.AddVertex(OnUnitCircle(arc.end));
    tables.AddEdge(0, 1, NewCircle({}, {0, 0, 1}, 1));
    tables.edges[0].reversed = arc.reversed;
    EXPECT_THAT(IntervalOf(Edges(tables.Build(MX_BODY_type_wire))[0]), Spans(arc.low, arc.high));
  }
}

TEST_F(EdgeCurves, IntervalFollowsAMovedVertexAndIsMissingWithoutACurve) {
  const MX_EDGE_t edge = Edges(SplineSheet(1))[0];
  // The vertex leaves the curve by 0.1 in y, yet the interval must start at the parameter nearest
  // to it, 0.25.
  DisplaceVertex(EndsOf(edge)[0], {0.25, 0.1, 0});
  EXPECT_THAT(IntervalOf(edge), Spans(0.25, 1));
  RemoveGeometry(edge);
  MX_INTERVAL_t interval{};
  EXPECT_EQ(MX_EDGE_find_interval(edge, &interval), MX_ERROR_missing_geometry);
  EXPECT_EQ(CurveOf(edge), MX_ENTITY_null);
}

// Between changes an edge is read once for many questions: each change, and each undoing of one,
// must be seen by the next.
TEST_F(EdgeCurves, DistancesToAnEdgeAskedAgainFollowEachChangeAndItsUndoing) {
  const MX_EDGE_t edge = Edges(SplineSheet(1))[0];
  const MX_VECTOR_t behindStart{-0.5, 0, 0}, nearStart{0.1, 0, 0};
  const MX_TOPOL_range_vector_o_t options{.o_t_version = 3};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  // Asks the same question with the same arguments each time, so a different answer can come only
  // from a change to the edge.
  const auto distance = [&] {
    return Get<MX_RANGE_record_t>(MX_TOPOL_range_vector, edge, behindStart, &options, &result)
        .distance;
  };
  const auto holder = [&] { return Get(MX_EDGE_contains_vector, edge, nearStart); };
  const double before = distance();
  EXPECT_NEAR(before, 0.5, 1e-12);
  EXPECT_EQ(holder(), edge);
  {
    const Mark mark;
    DisplaceVertex(EndsOf(edge)[0], {0.25, 0.1, 0});
    // The edge now starts near x = 0.25, about 0.75 from the position at x = -0.5.
    EXPECT_GT(distance(), 0.7);
    // The position at x = 0.1 was on the edge and now lies before its start.
    EXPECT_EQ(holder(), 0);
    mark.RollBack();
  }
  // Compared exactly: the rollback must bring back the same number, not one close to it.
  EXPECT_EQ(distance(), before);
  EXPECT_EQ(holder(), edge);
  // Without its curve the edge is the chord between its vertices.
  RemoveGeometry(edge);
  // Asked twice, so that both the first reading after the change and a repeated one are checked.
  EXPECT_NEAR(distance(), 0.5, 1e-12);
  EXPECT_NEAR(distance(), 0.5, 1e-12);
  EXPECT_EQ(holder(), edge);
}

TEST_F(EdgeCurves, TrimmedCurvesShowTheirBasisAndThoseOfFinsDieOnDetaching) {
  const Tags edges = Edges(RectangleSheet(1, 1));
  const MX_CURVE_t line = CurveOf(edges[0]);
  RemoveGeometry(edges[0]);
  MX_CURVE_t trimmed = MX_ENTITY_null;
  Get(MX_CURVE_make_trimmed, line, 0.0, 1.0, &trimmed);
  ASSERT_OK(MX_EDGE_attach_curves(1, &edges[0], &trimmed));
  // The edge was given the trimmed curve but reports the line beneath it, and both curves name the
  // edge as their user.
  EXPECT_EQ(CurveOf(edges[0]), line);
  EXPECT_THAT(Ask(MX_CURVE_ask_edges, line), ElementsAre(edges[0]));
  EXPECT_THAT(Ask(MX_CURVE_ask_edges, trimmed), ElementsAre(edges[0]));

  MakeTolerant(edges[1], 1e-5);
  const MX_FIN_t fin = Fins(edges[1])[0];
  const MX_CURVE_t spCurve = CurveOf(fin);
  EXPECT_EQ(ClassOf(spCurve), MX_CLASS_spcurve);
  EXPECT_EQ(Get(MX_CURVE_ask_fin, spCurve), fin);
  // One trimmed curve is the one made above for the first edge, the other came with the fin's
  // curve.
  EXPECT_EQ(EntityCount(MX_CLASS_trcurve), 2);
  RemoveGeometry(fin);
  // Detaching takes the fin's trimmed curve away, while the SP-curve can still be asked and has no
  // fin.
  EXPECT_EQ(EntityCount(MX_CLASS_trcurve), 1);
  EXPECT_EQ(Get(MX_CURVE_ask_fin, spCurve), MX_ENTITY_null);
}

TEST_F(EdgeCurves, ImprintKeepsTheStartOfTheEdgeAndMergingUndoesIt) {
  for (const bool tolerant : {false, true}) {
    for (const bool reversed : {false, true}) {
      const MX_BODY_t body = Block(1, 1, 1);
      const MX_EDGE_t edge = EdgeAt(body, {0.5, 0, 0});
      if (tolerant) MakeTolerant(edge, 1e-5);
      if (reversed) MX_EDGE_reverse(edge);
      const auto [start, end] = EndsOf(edge);

      // 2e-5 aside is too far even for the tolerant edge, whose precision is 1e-5.
      EXPECT_EQ(Imprint(edge, {0.25, 2e-5, 0}).code, MX_ERROR_not_on_curve);
      // Each position lies within its edge's reach of the vertex at the origin: 9e-6 against 1e-5
      // when tolerant, 4e-9 when exact.
      EXPECT_EQ(Imprint(edge, {tolerant ? 9e-6 : 4e-9, 0, 0}).code, MX_ERROR_point_on_vertex);
      // The tolerant edge takes a point 5e-6 off its line, which its precision allows.
      const Split split = Imprint(edge, {0.25, tolerant ? 5e-6 : 0, 0});
      ASSERT_OK(split.code);
      // Whichever way the edge runs, it keeps its start and the new edge takes its end.
      EXPECT_THAT(EndsOf(edge), ElementsAre(start, split.vertex));
      EXPECT_THAT(EndsOf(split.edge), ElementsAre(split.vertex, end));
      EXPECT_EQ(Precision(split.edge), Precision(edge));
      EXPECT_EQ(CurveOf(split.edge), CurveOf(edge));
      // The pieces of a tolerant edge have fin curves of their own; for an exact edge the two
      // answers are equal.
      EXPECT_EQ(CurveOf(Fins(split.edge)[0]) != CurveOf(Fins(edge)[0]), tolerant);
      ExpectLinked(body);
      ExpectCurvesMeetVertices(body);

      // The edge named differs between the cases, so that merging is tried from either side of the
      // vertex.
      ASSERT_OK(MX_VERTEX_euler_merge_edges(split.vertex, reversed ? edge : split.edge));
      ExpectCurvesMeetVertices(body);
      EXPECT_NEAR(Volume(body), 1, 1e-12);
    }
  }
}

TEST_F(EdgeCurves, RingGainsAVertexThenSplitsAndMergesBackToARing) {
  const MX_BODY_t body = CylinderBody(1, 1);
  const MX_EDGE_t edge = Edges(body)[0];
  const Split first = Imprint(edge, OnUnitCircle(2));
  // A ring has no vertex to split from: the first point gives it one and makes no second edge.
  EXPECT_EQ(first.edge, MX_ENTITY_null);
  EXPECT_THAT(IntervalOf(edge), Spans(2, 2 + 2 * pi));

  MX_VERTEX_t second = MX_ENTITY_null;
  // Parameter 1 lies below the interval's start at 2, so it must be taken as 1 + 2 pi. The edge
  // keeps 2 to 1 + 2 pi, and the rest is the arc of length 1 up to 2 + 2 pi.
  const MX_EDGE_t rest = Get(MX_EDGE_split_at_param, edge, 1.0, &second);
  EXPECT_THAT(IntervalOf(edge), Spans(2, 1 + 2 * pi));
  EXPECT_NEAR(LengthOf(rest), 1, 1e-11);

  ASSERT_OK(MX_VERTEX_euler_merge_edges(second, edge));
  // Once the other vertex is gone the edge meets itself here, so this merge leaves a ring without
  // vertices.
  ASSERT_OK(MX_VERTEX_euler_merge_edges(first.vertex, edge));
  EXPECT_THAT(Vertices(body), IsEmpty());
  EXPECT_NEAR(Volume(body), pi, 1e-9);
}

TEST_F(EdgeCurves, TolerantRingRestartsItsFinCurveAtTheNewVertex) {
  const MX_BODY_t body = Explode(CylinderBody(1, 1))[0];
  const MX_FIN_t fin = Fins(body)[0];
  const MX_EDGE_t edge = EdgeOf(fin);
  const MX_CURVE_t round = NewSpCurve(SurfOf(Faces(body)[0]), {{0, 0}, {2 * pi, 0}});
  const MX_INTERVAL_t whole{0, 1};
  // The edge gives up its own curve first, so that its shape comes from the fin's curve, which
  // starts and ends at angle 0.
  RemoveGeometry(edge);
  ASSERT_OK(MX_FIN_attach_curves(1, &fin, &round, &whole));
  ASSERT_OK(MX_STANDIN_force_precision(edge, 1e-6));

  ASSERT_OK(Imprint(edge, OnUnitCircle(2)).code);
  ExpectCurvesMeetVertices(body);
  // A quarter of the way round is counted from the new vertex at angle 2. Had the fin's curve kept
  // its old start, this would be pi / 2.
  EXPECT_THAT(PositionAlong(fin, 0.25), IsAt(OnUnitCircle(2 + pi / 2)));
  EXPECT_NEAR(Area(body), 2 * pi, 1e-9);
}

TEST_F(EdgeCurves, NominalCurveIsSharedBySplitsAndAgreesWithTheEdgeAfterAReversal) {
  const MX_EDGE_t edge = Edges(RectangleSheet(1, 1))[0];
  EXPECT_EQ(Get(MX_EDGE_ask_curve_nmnl, edge), CurveOf(edge));
  MakeTolerant(edge, 1e-5);
  EXPECT_EQ(Get(MX_EDGE_ask_curve_nmnl, edge), MX_ENTITY_null);
  // Runs against the edge, so the sense is false at first, true after one reversal and false again
  // after two.
  const MX_CURVE_t backwards = NewLine({1, 0, 0}, {0, 0, 0});
  AttachNominal(edge, backwards);

  ASSERT_OK(MX_EDGE_reverse(edge));
  EXPECT_TRUE(NominalSense(edge));
  ASSERT_OK(MX_EDGE_reverse(edge));
  EXPECT_FALSE(NominalSense(edge));

  const Split split = Imprint(edge, {0.5, 0, 0});
  EXPECT_THAT(Ask(MX_CURVE_ask_edges_nmnl, backwards),
              ::testing::UnorderedElementsAre(edge, split.edge));
  // Nominal use is kept apart from ordinary use, so the plain question finds no edges.
  EXPECT_THAT(Ask(MX_CURVE_ask_edges, backwards), IsEmpty());
}

TEST_F(EdgeCurves, PointOnAFaceBecomesAnIsolatedLoop) {
  const MX_FACE_t face = Faces(SphereBody(1))[0];
  MX_VERTEX_t vertex = MX_ENTITY_null;
  EXPECT_EQ(MX_FACE_imprint_point(face, NewPoint({0, 0, 1.001}), &vertex), MX_ERROR_not_on_surface);
  const MX_POINT_t pole = NewPoint({0, 0, 1});
  ASSERT_OK(MX_FACE_imprint_point(face, pole, &vertex));
  // The sphere's face had no loops, so the vertex's isolated loop must be the face's whole list.
  EXPECT_EQ(Ask(MX_VERTEX_ask_isolated_loops, vertex), Loops(face));
  // The point handed in does not become the vertex's own.
  EXPECT_EQ(Get(MX_POINT_ask_vertex, pole), MX_ENTITY_null);
}

TEST_F(EdgeCurves, PolylineMakesItsNeighbourhoodMixed) {
  const MX_BODY_t body = RectangleSheet(1, 1);
  const Tags edges = Edges(body);
  MX_VECTOR_t positions[] = {{0, 0, 0}, {1, 0, 0}};
  MX_PLINE_form_t form{};
  form.n_positions = 2;
  form.positions = positions;
  const MX_CURVE_t polyline = Get(MX_PLINE_create, &form);
  RemoveGeometry(edges[0]);
  ASSERT_OK(MX_EDGE_attach_curves(1, &edges[0], &polyline));

  // The first answer takes in what is connected to the entity, the second is for the entity alone:
  // the edge with the polyline is mesh by itself and mixed with its neighbours.
  const auto categories = [](MX_TOPOL_t topol) {
    const MX_TOPOL_categorise_geom_o_t options{1, MX_CATEGORY_scope_connected};
    Tags both(2);
    EXPECT_OK(MX_TOPOL_categorise_geom(topol, &options, &both[0], &both[1]));
    return both;
  };
  EXPECT_THAT(categories(edges[0]), ElementsAre(MX_CATEGORY_mixed, MX_CATEGORY_mesh));
  // The opposite edge shares no vertex with the polyline's edge, so the mixture does not reach it.
  EXPECT_THAT(categories(edges[2]), ElementsAre(MX_CATEGORY_ordinary, MX_CATEGORY_ordinary));
  EXPECT_THAT(categories(Faces(body)[0]), ElementsAre(MX_CATEGORY_mixed, MX_CATEGORY_ordinary));
  EXPECT_EQ(categories(EndsOf(edges[0])[0])[0], MX_CATEGORY_mixed);
  EXPECT_EQ(categories(body)[0], MX_CATEGORY_mixed);
}

}  // namespace
}  // namespace support
