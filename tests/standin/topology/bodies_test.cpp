// Building bodies, asking about them, and copying, moving, writing and deleting them.
#include <numbers>

#include <vormel/copy.h>
#include <vormel/group.h>
#include <vormel/surface.h>
#include <vormel/transform.h>
#include <vormel/transmit.h>

#include "support/body_tables.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace support {
namespace {

using std::numbers::pi;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAreArray;

using Bodies = KernelTest;

// The counts are in the order faces, loops, edges, vertices. The volume is that of the exact shape
// and must be positive, as the test's tolerance is a share of it.
struct SolidCase {
  const char* name;
  MX_BODY_t body;
  Counts counts;
  double volume;
};

std::vector<SolidCase> SolidCases() {
  const Polygon ell = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 2, 0}, {0, 2, 0}};
  // Round shapes have no seams: a cylinder has two ring edges, no vertex and four loops, two of
  // them on its side, and a sphere or torus is a single face without loops. Volumes follow from
  // the sizes: the funnel has pi * 3 / 3 * (1 + 2 + 4) = 7 pi, the fillet takes (4 - pi) * 4 from
  // 64, leaving 48 + 4 pi, and the hollow block is 27 - 1.
  return {{"block", Block(1, 2, 3), {6, 6, 12, 8}, 6},
          {"cylinder", CylinderBody(1, 2), {3, 4, 2, 0}, 2 * pi},
          {"cone", ConeBody(1, 0, 3), {2, 3, 1, 1}, pi},
          {"funnel", ConeBody(1, 2, 3), {3, 4, 2, 0}, 7 * pi},
          {"sphere", SphereBody(3), {1, 0, 0, 0}, 36 * pi},
          {"torus", TorusBody(3, 1), {1, 0, 0, 0}, 6 * pi * pi},
          {"prism", Prism(ell, 2), {8, 8, 18, 12}, 6},
          {"plate", DrilledPlate(3), {9, 18, 18, 8}, 16e-6 - 0.75e-6 * pi},
          {"fillet", FilletedBlock(4, 2), {7, 7, 15, 10}, 48 + 4 * pi},
          {"hollow", HollowBlock(3, 1), {12, 12, 24, 16}, 26}};
}

// The edges stay in the order in which the kernel gives them within a chain, as the tests check
// that neighbours in that order meet.
std::vector<Tags> LaminarChains(MX_BODY_t body) {
  int count = 0;
  MX_EDGE_chain_t* array = nullptr;
  EXPECT_OK(MX_BODY_find_laminar_edges(body, &count, &array));
  std::vector<Tags> chains;
  for (const auto& chain : Take(count, array)) chains.push_back(Take(chain.n_edges, chain.edges));
  return chains;
}

// True when the lists have a tag in common; an empty list on either side touches nothing.
bool Touch(const Tags& first, const Tags& second) {
  return std::find_first_of(first.begin(), first.end(), second.begin(), second.end()) !=
         first.end();
}

// A body with something of everything that a copy must carry.
MX_BODY_t FurnishedPlate() {
  const MX_BODY_t body = DrilledPlate(30);
  MakeTolerant(Edges(body)[0], 1e-5);
  const MX_GEOM_t kept = NewSpCurve(SurfOf(Faces(body)[0]), {{0, 0}, {0.01, 0}});
  EXPECT_OK(MX_PART_add_geoms(body, 1, &kept));
  Get(MX_STANDIN_add_frame, body, NewPoint({0.01, 0, 0}));
  // The first two faces are read from a temporary list, which lasts until the call is over.
  Get(MX_GROUP_create_from_entities, body, MX_CLASS_face, 2, Faces(body).data());
  // The class of all entities is named as owner so that the attribute may sit on a surface below,
  // not just on topology. A copy then has to carry attributes of geometry too.
  const MX_CLASS_t owner = MX_CLASS_entity;
  const MX_ATTDEF_sf_t form{"mark", MX_ATTRIB_class_single, 1, &owner, 0, nullptr};
  Get(MX_ATTRIB_create_empty, SurfOf(Faces(body)[1]), Get(MX_ATTDEF_create, &form));
  return body;
}

TEST_F(Bodies, SolidsHaveTheirKnownMakeUpAndVolumeAlsoAsSplines) {
  for (const auto& [name, exact, counts, volume] : SolidCases()) {
    SCOPED_TRACE(name);
    const MX_BODY_t splines = AsSplines(exact);
    // Guards the rest of the loop: if some face had kept its analytic surface, the spline half of
    // the test would prove less than it says.
    EXPECT_EQ(FacesOfClass(splines, MX_CLASS_bsurf), Faces(splines));
    for (const MX_BODY_t body : {exact, splines}) {
      EXPECT_EQ(CountsOf(body), counts);
      ExpectLinked(body);
      ExpectClosedAndOriented(body);
      ExpectCurvesMeetVertices(body);
      // The error allowed is relative, so the plate of about 1.4e-5 is held to the same standard
      // as the sphere of about 113.
      EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
    }
  }
}

TEST_F(Bodies, HollowBlockHasItsMaterialBetweenTwoVoids) {
  const MX_BODY_t body = HollowBlock();
  const Tags regions = Regions(body);
  ASSERT_THAT(regions, SizeIs(3));
  EXPECT_TRUE(Get<MX_LOGICAL_t>(MX_REGION_is_solid, regions[1]));
  // The regions come from the outside in: the void around the block, its material, and the void in
  // its middle. The material touches both voids, and they do not touch each other.
  EXPECT_THAT(Ask(MX_REGION_ask_regions_adjacent, regions[1]), ElementsAre(regions[0], regions[2]));
  MX_SHELL_t shells[2];
  // The last face belongs to the inner hollow, so its two shells lie in the material and in the
  // inner void, in that order.
  ASSERT_OK(MX_FACE_ask_shells(Faces(body).back(), shells));
  EXPECT_EQ(Get(MX_SHELL_ask_region, shells[0]), regions[1]);
  EXPECT_THAT(Shells(regions[2]), ElementsAre(shells[1]));
}

TEST_F(Bodies, TablesWithABrokenLoopOrAStrayIndexAreRefused) {
  BodyTables tables;
  for (const MX_VECTOR_t corner : Polygon{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}})
    tables.AddVertex(corner);
  tables.AddPolygon({0, 1, 2});
  // The tables are read anew at each call, so the damage done to them between the calls takes
  // effect.
  const auto build = [&] {
    const MX_STANDIN_tables_t all{MX_BODY_type_sheet,
                                  3,
                                  tables.vertices.data(),
                                  3,
                                  tables.edges.data(),
                                  3,
                                  tables.fins.data(),
                                  1,
                                  tables.loops.data(),
                                  1,
                                  tables.faces.data(),
                                  0,
                                  nullptr};
    MX_BODY_t body = MX_ENTITY_null;
    return MX_STANDIN_build_body(&all, &body);
  };
  const auto before = Digest();
  // With its second fin turned round, the triangle's loop no longer runs from the end of one fin
  // to the start of the next.
  tables.fins[1].positive = false;
  EXPECT_EQ(build(), MX_ERROR_unsuitable_entities);
  // The edges are numbered 0 to 2, so 3 is just past the end. The turned fin is still there, and
  // the different error shows that a stray index is reported ahead of a broken loop.
  tables.fins[1].edge = 3;
  EXPECT_EQ(build(), MX_ERROR_bad_argument);
  EXPECT_EQ(Digest(), before);
}

TEST_F(Bodies, EdgesOfAVertexComeInOrderRoundIt) {
  // A fan of triangles about corner 0, added out of order; closed or with one missing.
  const Polygon corners = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
  // The four triangles fill the fan from corner 1 round to corner 5. The open case runs first; the
  // triangle 0, 5, 1 is added for the second pass and closes the ring.
  std::vector<std::vector<int>> faces = {{0, 3, 4}, {0, 1, 2}, {0, 4, 5}, {0, 2, 3}};
  for (const bool closed : {false, true}) {
    if (closed) faces.push_back({0, 5, 1});
    const Tags edges = Edges(Vertices(Polyhedron(corners, faces, MX_BODY_type_sheet))[0]);
    ASSERT_THAT(edges, SizeIs(5));
    // In the open fan this holds only if the list starts at one of the two outer spokes; a start
    // in the middle would put two edges without a common face next to each other.
    for (int i = 1; i < 5; ++i) EXPECT_TRUE(Touch(Faces(edges[i - 1]), Faces(edges[i])));
    // The first and last edges share a face just when the fan is closed.
    EXPECT_EQ(Touch(Faces(edges.front()), Faces(edges.back())), closed);
  }
}

TEST_F(Bodies, LaminarEdgesComeAsOneConnectedChainPerBoundary) {
  EXPECT_THAT(LaminarChains(Block()), IsEmpty());
  // The side of a cylinder has two boundaries, each a single closed edge, so it gives two chains
  // of one.
  EXPECT_THAT(LaminarChains(Explode(CylinderBody())[0]), ElementsAre(SizeIs(1), SizeIs(1)));
  EXPECT_THAT(LaminarChains(PolygonSheet({{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}},
                                         {{{1, 1, 0}, {1, 2, 0}, {2, 1, 0}}})),
              ElementsAre(SizeIs(4), SizeIs(3)));

  // An octahedron without two faces that touch at corner 0.
  const MX_BODY_t pinched = Polyhedron(
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}},
      {{0, 1, 2}, {0, 3, 4}, {5, 2, 1}, {5, 3, 2}, {5, 4, 3}, {5, 1, 4}}, MX_BODY_type_sheet);
  const std::vector<Tags> chains = LaminarChains(pinched);
  // The missing faces 0, 2, 3 and 0, 4, 1 have three edges each and meet at corner 0. Their edges
  // come as one chain of six that passes that corner twice, not as two chains of three.
  ASSERT_THAT(chains, ElementsAre(UnorderedElementsAreArray(LaminarEdges(pinched))));
  for (int i = 0; i < 6; ++i) {
    // The remainder brings the last edge back to the first, so the chain is also checked to be
    // closed.
    EXPECT_TRUE(Touch(Vertices(chains[0][i]), Vertices(chains[0][(i + 1) % 6])));
  }
}

TEST_F(Bodies, AdjacencyIsAcrossEdgesUnlessVerticesAreAskedFor) {
  const Tags faces = Faces(Polyhedron({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}},
                                      {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}}, MX_BODY_type_sheet));
  const auto adjacent = [&](int count, MX_LOGICAL_t acrossVertices) {
    const MX_FACE_ask_faces_adjacent_o_t options{1, acrossVertices};
    return Ask(MX_FACE_ask_faces_adjacent, count, faces.data(), &options);
  };
  // The first and third triangles meet at corner 0 alone, so the third counts as adjacent only
  // when vertices are asked for.
  EXPECT_THAT(adjacent(1, false), ElementsAre(faces[1]));
  EXPECT_THAT(adjacent(1, true), ElementsAre(faces[1], faces[2]));
  // The first two faces are asked about together: they are neighbours, but members of the set
  // asked about are left out of the answer.
  EXPECT_THAT(adjacent(2, false), ElementsAre(faces[2]));
  EXPECT_THAT(Ask(MX_FACE_find_edges_common, faces[0], faces[1]), SizeIs(1));
  EXPECT_THAT(Ask(MX_FACE_find_edges_common, faces[0], faces[0]), IsEmpty());
}

TEST_F(Bodies, ThirdFaceOnAnEdgeIsIdentifiedAsGeneral) {
  const MX_BODY_t fan = Polyhedron({{0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}},
                                   {{0, 1, 2}, {0, 1, 3}, {0, 1, 4}}, MX_BODY_type_general);
  const MX_BODY_identify_general_o_t options{1};
  MX_identify_general_r_t found{};
  EXPECT_EQ(MX_BODY_identify_general(Block(), &options, &found), MX_ERROR_not_general);
  ASSERT_OK(MX_BODY_identify_general(fan, &options, &found));
  ASSERT_EQ(found.n_topols, 1);
  // Edge 0 joins corners 0 and 1, the side that all three triangles share.
  EXPECT_EQ(found.topols[0], Edges(fan)[0]);
  EXPECT_EQ(found.reasons[0], MX_GENERAL_non_manifold_edge);
  EXPECT_OK(MX_identify_general_r_f(&found));
  EXPECT_THAT(Shells(fan), SizeIs(1));
}

TEST_F(Bodies, ConstructionGeometryBelongsToThePartUntilAttachedOrRemoved) {
  const MX_BODY_t body = RectangleSheet();
  const MX_FACE_t face = Faces(body)[0];
  const Tags kept = {NewPlane({}, {0, 0, 1}), NewLine({}, {1, 0, 0})};
  ASSERT_OK(MX_PART_add_geoms(body, 2, kept.data()));
  // Geometry that one part holds cannot be added to a second one.
  EXPECT_EQ(MX_PART_add_geoms(Block(), 1, kept.data()), MX_ERROR_already_in_part);
  EXPECT_THAT(Ask(MX_PART_ask_construction_curves, body), ElementsAre(kept[1]));

  const MX_LOGICAL_t sense = true;
  const MX_SURF_t old = SurfOf(face);
  // The face still has its old surface, which is why the plane is refused. The same call succeeds
  // once that geometry has been removed.
  EXPECT_EQ(MX_FACE_attach_surfs(1, &face, kept.data(), &sense), MX_ERROR_unsuitable_entity);
  RemoveGeometry(face);
  ASSERT_OK(MX_FACE_attach_surfs(1, &face, kept.data(), &sense));
  ASSERT_OK(MX_PART_remove_geoms(body, 1, &kept[1]));
  EXPECT_THAT(Ask(MX_PART_ask_geoms, body), IsEmpty());
  // The plane is no longer construction geometry, but it still belongs to the body, now through
  // the face. The surface it replaced lives on without a part.
  EXPECT_EQ(Get(MX_SURF_ask_part, kept[0]), body);
  EXPECT_EQ(Get(MX_SURF_ask_part, old), MX_ENTITY_null);

  ASSERT_OK(MX_STANDIN_force_config(body, MX_BODY_config_compound));
  MX_PART_t part = MX_ENTITY_null;
  EXPECT_EQ(MX_SURF_ask_part(kept[0], &part), MX_ERROR_no_single_owner);
}

TEST_F(Bodies, CopyIsAlikeInEverythingAndSharesNothing) {
  const MX_BODY_t body = FurnishedPlate();
  // Counted after the plate is furnished, so that its group, frame, attribute and definition are
  // included and only the copy can change the number.
  const int entitiesBefore = EntityCount(MX_CLASS_entity);
  const auto original = DigestOf(body);
  const MX_BODY_t copy = CopyOf(body);
  const std::string text = Transmitted(body, MX_TRANSMIT_format_text);
  EXPECT_EQ(Transmitted(copy, MX_TRANSMIT_format_text), text);
  EXPECT_EQ(Transmitted(copy, MX_TRANSMIT_format_binary),
            Transmitted(body, MX_TRANSMIT_format_binary));
  // Makes sure that the text really mentions the furnishings; otherwise two equal texts would say
  // nothing about whether they were copied.
  for (const char* word : {"\nspcurve ", "\nframe ", "\ngroup ", "\nattribute "}) {
    EXPECT_THAT(text, ::testing::HasSubstr(word));
  }

  // Moving and then deleting the copy would show in the original if the two shared any geometry,
  // and the count of entities would show anything the copy left behind.
  Translate(copy, {1, 0, 0});
  EXPECT_NE(Transmitted(copy, MX_TRANSMIT_format_text), text);
  ASSERT_OK(MX_ENTITY_delete(1, &copy));
  EXPECT_EQ(DigestOf(body), original);
  EXPECT_EQ(EntityCount(MX_CLASS_entity), entitiesBefore);
}

TEST_F(Bodies, CopyGoesToThePartitionAskedForWithOnlyWhatIsWanted) {
  const MX_BODY_t body = FurnishedPlate();
  const MX_ENTITY_copy_2_o_t options{2, Get(MX_PARTITION_create_empty), false, false, false, true};
  MX_BODY_t copy = MX_ENTITY_null;
  MX_ENTITY_track_r_t tracking{};
  ASSERT_OK(MX_ENTITY_copy_2(body, &options, &copy, &tracking));
  EXPECT_EQ(Get(MX_ENTITY_ask_partition, SurfOf(Faces(copy)[0])), options.partition);
  EXPECT_THAT(Ask(MX_PART_ask_groups, copy), IsEmpty());
  // The one attribute left in the session is the original's mark, so the copy came without it.
  EXPECT_EQ(EntityCount(MX_CLASS_attrib), 1);
  const Counts counts = CountsOf(body);
  // One record for each face, edge and vertex: for 30 bores that is 36 + 72 + 8 = 116.
  EXPECT_EQ(tracking.n_track_records,
            static_cast<int>(counts.faces + counts.edges + counts.vertices));
  EXPECT_OK(MX_ENTITY_track_r_f(&tracking));
}

TEST_F(Bodies, ScalingCarriesIntervalsAndPrecisionsAlong) {
  const MX_BODY_t body = FilletedBlock();
  const MX_EDGE_t tolerant = EdgeAt(body, {0.05, 0, 0});
  MakeTolerant(tolerant, 1e-5);
  const double volume = Volume(body);
  // The 0.5 in the last row divides the lengths, so the body doubles in size: its volume grows
  // eightfold and a precision of 1e-5 becomes 2e-5. The rest is a quarter turn and a shift, which
  // change neither.
  const MX_TRANSF_form_t turnAndDouble{{{0, -1, 0, 1}, {1, 0, 0, 2}, {0, 0, 1, 3}, {0, 0, 0, 0.5}}};
  Get(MX_ENTITY_apply_transf, body, Get(MX_TRANSF_create, &turnAndDouble));
  EXPECT_NEAR(Volume(body), 8 * volume, 1e-12);
  EXPECT_DOUBLE_EQ(Precision(tolerant), 2e-5);
  ExpectCurvesMeetVertices(body);
}

TEST_F(Bodies, ReversalTurnsASolidInsideOutAndBack) {
  const MX_BODY_t body = DrilledPlate(1);
  MakeTolerant(Edges(body)[0], 1e-5);
  const auto sound = DigestOf(body);
  const double volume = Volume(body);
  TurnInsideOut(body);
  ExpectLinked(body);
  ExpectCurvesMeetVertices(body);
  // A body turned inside out measures the same volume with the opposite sign, which is how the
  // tests can tell the two states apart.
  EXPECT_NEAR(Volume(body), -volume, 1e-14);
  TurnInsideOut(body);
  // The digests are equal, not just close, so turning twice must restore the tolerant edge and its
  // precision too.
  EXPECT_EQ(DigestOf(body), sound);
}

TEST_F(Bodies, TinyFeaturesHaveTheSizeAskedForAndLeaveTheBodyWhole) {
  const MX_BODY_t block = Block(1, 1, 1);
  EXPECT_NEAR(LengthOf(AddShortEdge(Edges(block).back(), 1e-6)), 1e-6, 1e-12);
  EXPECT_NEAR(Area(AddSliver(Fins(block)[0], 1e-5)), 1e-5, 1e-12);
  EXPECT_NEAR(Volume(block), 1, 1e-12);

  const MX_BODY_t sheet = RectangleSheet(1, 1);
  // The spike stands out from the middle of the lower side, away from the sheet. It is a triangle
  // 1e-4 wide and 0.2 long, which adds 1e-4 * 0.2 / 2 = 1e-5 to the area.
  EXPECT_THAT(Position(AddSpike(Fins(sheet)[0], 1e-4, 0.2)), IsAt({0.5, -0.2, 0}));
  EXPECT_NEAR(Area(sheet), 1 + 1e-5, 1e-12);
  for (const MX_BODY_t body : {block, sheet}) {
    ExpectLinked(body);
    ExpectCurvesMeetVertices(body);
  }
}

TEST_F(Bodies, DamageDoesWhatItSays) {
  const MX_BODY_t sheet = RectangleSheet(1, 1);
  const Tags edges = Edges(sheet);
  ReverseCurve(edges[0]);
  EXPECT_THAT(PositionAlong(edges[0], 0), IsAt({1, 0, 0}));
  ShiftCurve(edges[1], {0, 0, 0.1});
  EXPECT_THAT(PositionAlong(edges[1]), IsAt({1, 0.5, 0.1}));
  MakeTolerant(edges[2], 1e-5);
  ReverseCurve(Fins(edges[2])[0]);
  // This edge ran from (1, 1, 0) to (0, 1, 0). Being tolerant, it is followed here along the curve
  // of its fin, so reversing that curve moves its start to the other end.
  EXPECT_THAT(PositionAlong(edges[2], 0), IsAt({0, 1, 0}));

  const MX_BODY_t bowTie = RectangleSheet(1, 1);
  CrossLoop(Loops(bowTie)[0]);
  // Opposite edges of the crossed loop now run through each other, and their middles coincide.
  EXPECT_THAT(PositionAlong(Edges(bowTie)[1]), IsAt(PositionAlong(Edges(bowTie)[3])));

  const MX_BODY_t cone = ConeBody();
  const auto whole = DigestOf(cone);
  const Tags pieces = Explode(cone, 2e-4);
  EXPECT_EQ(DigestOf(cone), whole);
  ASSERT_THAT(pieces, SizeIs(2));
  EXPECT_NEAR(Area(pieces[0]) + Area(pieces[1]), Area(cone), 1e-12);
  // A gap of 2e-4 moves each piece by half of it: the base disc goes down by 1e-4.
  EXPECT_THAT(CentreOf(Faces(pieces[1])[0]), IsAt({0, 0, -1e-4}));
}

// A fin curve may run against its fin, as loaded ones often do, and a fin takes a new curve as
// running with it: a face moved with its fin curves has each curve turned as it ran before.
TEST_F(Bodies, MovesFinCurvesWithTheirSurfaceRunningAsTheyRan) {
  BodyTables tables;
  std::vector<int> corners;
  for (const MX_VECTOR_t corner : Polygon{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) {
    corners.push_back(tables.AddVertex(corner));
    tables.vertices.back().precision = 1e-5;
  }
  const MX_SURF_t plane = tables.faces[tables.AddPolygon(corners)].surf;
  // The reference stays valid because no fin is added to the tables after this.
  MX_STANDIN_fin_t& fin = tables.fins[0];
  tables.edges[fin.edge].precision = 1e-5;
  const auto uvOf = [&](int vertex) {
    return Get<MX_UV_t>(MX_SURF_parameterise_vector, plane,
                        Position(tables.vertices[vertex].point));
  };
  // The fin runs from corner 0 to corner 1, but its curve is built from 1 to 0, which the reversed
  // flag declares.
  fin.curve = NewSpCurve(plane, {uvOf(corners[1]), uvOf(corners[0])});
  fin.reversed = true;
  const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
  // The body must be without faults before the move, so that those found afterwards come from the
  // move.
  ASSERT_THAT(Faults(sheet), IsEmpty());

  // The straight edges are left off the moved plane; the tolerant one must still meet its
  // vertices.
  ShiftSurface(Faces(sheet)[0], {0, 0, 1e-7}, /*finCurvesToo=*/true);
  for (const MX_FAULT_record_t& fault : Faults(sheet))
    EXPECT_EQ(fault.token, MX_FAULT_edge_off_face);
  const MX_FIN_t moved = FinOf(EdgeAt(sheet, {0.5, 0, 0}), Faces(sheet)[0]);
  // Fractions follow the direction of the fin, so 0 is still at corner 0 and 1 at corner 1, both
  // lifted by 1e-7. Had the turned curve been attached as it was, the two ends would be swapped.
  EXPECT_THAT(PositionAlong(moved, 0), IsAt({0, 0, 1e-7}));
  EXPECT_THAT(PositionAlong(moved, 1), IsAt({1, 0, 1e-7}));
}

}  // namespace
}  // namespace support
