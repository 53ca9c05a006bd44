// Faceting, faces on meshes, and the defects of meshes.
#include "mesh/mesh.h"

#include <chrono>
#include <map>

#include <gmock/gmock.h>

#include <vormel/attach.h>
#include <vormel/containment.h>
#include <vormel/facet.h>
#include <vormel/range.h>
#include <vormel/surface.h>

#include "capi/call.h"
#include "mesh/defects.h"
#include "mesh/faceter.h"
#include "mesh/side_table.h"
#include "model/geom.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/kernel_test.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"
#include "topology/attach.h"
#include "topology/measure/enclosure.h"

namespace {

using namespace support;
using standin::Mesh;
using standin::Triangle;
using standin::Vec3;

using Meshes = KernelTest;

// Replaces the surfaces under the entity by meshes, in place, so whatever a test wants to know of
// the old shape it must measure before. A failed ASSERT ends only this helper and not the test
// that called it.
void Convert(MX_TOPOL_t topol, double tolerance) {
  const MX_TOPOL_make_facet_topol_o_t options{.o_t_version = 1};
  // The count starts at -1 so that a call that never writes it fails the check for 0.
  int unconverted = -1;
  ASSERT_EQ(MX_TOPOL_make_facet_topol(1, &topol, tolerance, &options, nullptr, nullptr,
                                      &unconverted, nullptr),
            0);
  EXPECT_EQ(unconverted, 0);
}

MX_BODY_t BlockWithATolerantEdge() {
  const MX_BODY_t block = Block();
  MakeTolerant(Edges(block)[0], 1e-6);
  return block;
}

TEST_F(Meshes, ConvertedBodiesKeepTheirShapeAndHaveOneBoundaryPerLoop) {
  constexpr double kTolerance = 5e-5;
  int index = 0;
  for (MX_BODY_t body : {Block(), CylinderBody(), ConeBody(), SphereBody(), TorusBody(),
                         DrilledPlate(3), FilletedBlock(), AsSplines(CylinderBody()),
                         AsSplines(SphereBody()), BlockWithATolerantEdge()}) {
    SCOPED_TRACE(index++);
    // These are taken before the conversion, which changes the body itself.
    const double area = Area(body), volume = Volume(body), top = BoxOf(body).zmax;
    Convert(body, kTolerance);
    EXPECT_THAT(body, ChecksClean());
    EXPECT_NEAR(Area(body), area, 0.01 * area);
    // Facets within the tolerance of the surface can add or remove at most about a layer of that
    // thickness over the whole area.
    EXPECT_NEAR(Volume(body), volume, kTolerance * area);
    EXPECT_NEAR(BoxOf(body).zmax, top, 2 * kTolerance);
    for (standin::Face face : standin::Body(body).Faces()) {
      const Mesh* mesh = face.Surface()->As<Mesh>();
      ASSERT_NE(mesh, nullptr);
      EXPECT_EQ(FindDefects(*mesh, {.selfIntersections = true}).size(), 0U);
      // A face without edges, such as a whole sphere or torus, gives a closed mesh with no
      // boundary. Otherwise each loop gives one, except an isolated loop, which has no length for
      // a mesh to end along.
      EXPECT_EQ(mesh->Boundaries().size(),
                face.Edges().empty()
                    ? 0
                    : std::ranges::count(face.Loops(), false, &standin::Loop::IsIsolated));
      EXPECT_NEAR(DistanceTo(face, InteriorPoint(face)), 0, 1e-12);
    }
  }
}

TEST_F(Meshes, AConvertedBodyStillHasAnInside) {
  const standin::Body torus(TorusBody());
  Convert(torus, 1e-3);
  // The two points lie on one line from the centre, the first within the tube and the second in
  // the hole beside it, so the test of inside and outside has to work on facets.
  EXPECT_TRUE(RegionAt(torus, {0.05, 0, 0}).IsSolid());
  EXPECT_FALSE(RegionAt(torus, {0.035, 0, 0}).IsSolid());
}

TEST_F(Meshes, OneFaceIsConvertedAmongOrdinaryOnes) {
  for (int index = 0; index < 3; ++index) {
    // Each round needs a new cylinder, because the conversion would leave the last one with a mesh
    // among its faces. The neighbours keep their surfaces, and the shared edges must fit both
    // kinds.
    const MX_BODY_t body = CylinderBody();
    Convert(standin::Body(body).Faces()[index], 1e-4);
    EXPECT_THAT(body, ChecksClean()) << index;
  }
}

TEST_F(Meshes, FacetsObeyTheWidthAndAPlaneNeedsNoInnerPointsWithoutOne) {
  // A width of 0 stands for no limit: it switches off the option and also the loop over the sides
  // below.
  const auto pointCount = [](MX_BODY_t sheet, double width) {
    const MX_TOPOL_facet_o_t options{{.have_max_facet_width = width > 0, .max_facet_width = width}};
    MX_TOPOL_facet_r_t tables;
    EXPECT_EQ(MX_TOPOL_facet(1, &sheet, nullptr, 0, &options, &tables), 0);
    // For a disc Euler's formula gives 2 * points - boundary sides - 2 facets: a square with 4
    // points and 4 boundary sides has 2. Points that were doubled or a hole in the facets would
    // upset the count.
    EXPECT_EQ(tables.n_fins / 3, 2 * tables.n_points - tables.n_edge_fins - 2);  // a disc
    for (int fin = 0; width > 0 && fin < tables.n_fins; ++fin) {
      const MX_VECTOR_t a = tables.points[tables.fin_vertices[fin]];
      const MX_VECTOR_t b = tables.points[tables.fin_vertices[Mesh::Next(fin)]];
      // The small factor allows for rounding in sides that were cut to the full width.
      EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), width * (1 + 1e-6));
    }
    // The count is read before the tables are freed.
    const int count = tables.n_points;
    MX_TOPOL_facet_r_f(&tables);
    return count;
  };
  EXPECT_EQ(pointCount(RectangleSheet(), 0), 4);
  // A strip a hundred thousand times as long as it is wide still needs only its corners.
  EXPECT_EQ(pointCount(RectangleSheet(0.1, 1e-6), 0), 4);
  // Obeying the width is not enough; these bounds catch a faceter that floods the sheet with
  // points.
  EXPECT_LT(pointCount(RectangleSheet(), 0.005), 2000);
  EXPECT_LT(pointCount(SplineSheet(), 0.01), 1000);
}

// At this width the sides that one pass of the refinement makes on the torus leave some of them to
// cut in another; each pass may judge only what the one before made.
TEST_F(Meshes, ATorusFacetedOverSeveralPassesObeysTheWidthAndStaysClosed) {
  constexpr double kWidth = 0.002;
  const MX_FACE_t face = Faces(TorusBody())[0];
  const MX_TOPOL_facet_o_t options{{.have_max_facet_width = true, .max_facet_width = kWidth}};
  MX_TOPOL_facet_r_t tables;
  ASSERT_OK(MX_TOPOL_facet(1, &face, nullptr, 0, &options, &tables));
  // A torus has points - sides + facets = 0, and each side belongs to two facets, so there are
  // twice as many facets as points. Points repeated along a seam would break this.
  EXPECT_EQ(tables.n_fins / 3, 2 * tables.n_points);  // no boundary, and one hole through it
  for (int fin = 0; fin < tables.n_fins; ++fin) {
    const MX_VECTOR_t a = tables.points[tables.fin_vertices[fin]];
    const MX_VECTOR_t b = tables.points[tables.fin_vertices[Mesh::Next(fin)]];
    EXPECT_LE(std::hypot(a.x - b.x, a.y - b.y, a.z - b.z), kWidth * (1 + 1e-6)) << fin;
  }
  MX_TOPOL_facet_r_f(&tables);
}

// A strip 100 m long at a width of 0.1 mm would take a billion points, and its boundary alone over
// a hundred thousand, whose triangulation takes minutes: the face is refused before it.
TEST_F(Meshes, AFaceOfMorePointsThanTheFaceterTakesIsRefusedAtOnce) {
  constexpr auto kAtOnce = std::chrono::seconds(2);
  const MX_BODY_t strip = RectangleSheet(100, 0.1);
  const MX_TOPOL_facet_o_t options{{.have_max_facet_width = true, .max_facet_width = 1e-4}};
  MX_TOPOL_facet_r_t tables;
  // The clock starts after the strip is built, so that only the refusal is timed.
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(MX_TOPOL_facet(1, &strip, nullptr, 0, &options, &tables), MX_ERROR_faceting_failed);
  EXPECT_LT(std::chrono::steady_clock::now() - start, kAtOnce);
  // The tables were not set before the call, so the refusal itself must leave them empty and fit
  // to be freed.
  EXPECT_EQ(tables.n_points, 0);
  MX_TOPOL_facet_r_f(&tables);
}

// A flat ring 50 micrometres wide and 4 centimetres across.
MX_BODY_t NarrowRingSheet(double outer, double width) {
  constexpr MX_VECTOR_t kCentre{0, 0, 0}, kUp{0, 0, 1};
  BodyTables tables;
  const int face = tables.AddFace(NewPlane(kCentre, kUp));
  // Both circles turn the same way about the normal; the inner one is used backwards, so that the
  // face lies on the same side of its boundary all round.
  tables.AddLoop(face, {{tables.AddRing(NewCircle(kCentre, kUp, outer)), true}});
  tables.AddLoop(face, {{tables.AddRing(NewCircle(kCentre, kUp, outer - width)), false}});
  return tables.Build(MX_BODY_type_sheet);
}

// Chords that follow the sides of a narrow face to a share of its length alone would sag across it.
TEST_F(Meshes, ANarrowCurvedFaceIsCoveredAtAnyWidth) {
  constexpr double kOuter = 0.02, kWidth = 5e-5;
  const MX_BODY_t ring = NarrowRingSheet(kOuter, kWidth);
  ASSERT_THAT(ring, ChecksClean());
  const double area = Area(Faces(ring)[0]);
  // A chord c on a circle of radius r sags by c * c / (8 * r): at 0.01 that is 6.25e-4, over
  // twelve times the width of the ring, while at 0.001 it is only 6.25e-6. The first two widths
  // thus allow chords that would leave the ring altogether.
  for (const double width : {0.1, 0.01, 0.001}) {
    SCOPED_TRACE(width);
    const MX_TOPOL_facet_o_t options{{.have_max_facet_width = true, .max_facet_width = width}};
    MX_TOPOL_facet_r_t tables;
    ASSERT_OK(MX_TOPOL_facet(1, &ring, nullptr, 0, &options, &tables));
    double covered = 0;
    for (int fin = 0; fin < tables.n_fins; fin += 3) {
      const MX_VECTOR_t a = tables.points[tables.fin_vertices[fin]];
      const MX_VECTOR_t b = tables.points[tables.fin_vertices[fin + 1]];
      const MX_VECTOR_t c = tables.points[tables.fin_vertices[fin + 2]];
      using namespace space;
      // The length of the cross product has no sign, so facets folded over each other add to the
      // sum and gaps take from it; either moves it away from the area.
      covered += Length(Cross(b - a, c - a)) / 2;
    }
    EXPECT_NEAR(covered, area, 0.01 * area);
    MX_TOPOL_facet_r_f(&tables);
  }
}

// Facets that the kernel gives the face under the control, each of whose points must lie on it.
void ExpectFacetsOnTheFace(MX_FACE_t face, const MX_FACET_control_t& control) {
  const MX_TOPOL_facet_o_t options{control};
  MX_TOPOL_facet_r_t tables;
  ASSERT_OK(MX_TOPOL_facet(1, &face, nullptr, 0, &options, &tables));
  // Without any facets the test of the points below would pass with nothing tested.
  EXPECT_GT(tables.n_fins, 0);
  // The kernel writes one entry for each point: the entity that holds it, or null for a point off
  // the face.
  std::vector<MX_TOPOL_t> holders(tables.n_points);
  const MX_FACE_contains_vectors_o_t containing{2, tables.n_points, tables.points, false};
  ASSERT_OK(MX_FACE_contains_vectors(face, &containing, holders.data()));
  EXPECT_EQ(std::ranges::count(holders, MX_ENTITY_null), 0);
  MX_TOPOL_facet_r_f(&tables);
}

// The other members stay zero, so the width is the only limit that is switched on.
MX_FACET_control_t OfWidth(double width) {
  return {.have_max_facet_width = true, .max_facet_width = width};
}

// A sphere less a cap whose rim is tilted 1.3 radians from the sphere's axis.
MX_BODY_t SphereWithTiltedHole(double radius, double rimDistance) {
  using namespace space;
  const MX_VECTOR_t axis{std::sin(1.3), 0, std::cos(1.3)};
  BodyTables tables;
  const int face = tables.AddFace(NewSphere({0, 0, 0}, radius));
  // The plane of the rim is rimDistance from the centre, so the rim's radius follows from
  // Pythagoras: 0.012 and 0.0036 give about 0.01145.
  const MX_CURVE_t rim =
      NewCircle(rimDistance * axis, axis, std::sqrt(radius * radius - rimDistance * rimDistance));
  // The rim is used against its own direction, which keeps the larger part of the sphere and
  // leaves out the cap about the axis.
  tables.AddLoop(face, {{tables.AddRing(rim), false}});
  return tables.Build(MX_BODY_type_sheet);
}

// Where a hole bulges into a face, the chords of its rim cut into the hole, and a side of the
// facets that runs beside the rim can pass between a chord and its arc. No point may be put there.
TEST_F(Meshes, NoPointLiesBetweenAChordAndTheArcThatItCutsShort) {
  const MX_BODY_t sheet = SphereWithTiltedHole(0.012, 0.0036);
  ASSERT_THAT(sheet, ChecksClean());
  for (const MX_BODY_t body : {sheet, AsSplines(sheet)}) {
    const MX_FACE_t face = Faces(body)[0];
    // Whether a side falls between a chord and its arc depends on the width, so five close values
    // are tried, from 0.00102 to 0.00118.
    for (double width = 0.00102; width < 0.0012; width += 0.00004) {
      SCOPED_TRACE(testing::Message() << "face " << face << " width " << width);
      ExpectFacetsOnTheFace(face, OfWidth(width));
    }
  }
}

// The comparison allows no tolerance: a faceting that is handed back must equal a new one in each
// value, including the edge, the vertex and the seam mark of its points.
bool AreAlike(const standin::FacetPoint& a, const standin::FacetPoint& b) {
  return a.position == b.position && a.uv == b.uv && a.edge == b.edge && a.vertex == b.vertex &&
         a.onSeam == b.onSeam;
}

// A faceting is handed back for another width only where the faceter would make it again: widths
// that cut the boundary's chords or the sides otherwise, or that lay a lattice, make it afresh, and
// so does a face that has moved. The widths come down and go up again as a caller's search for a
// number of points goes.
TEST_F(Meshes, FacetingsAreHandedBackForAnotherWidthOnlyWhereTheyWouldBeMadeAlike) {
  constexpr double kWidths[] = {0.2,  0.15, 0.11,  0.08,  0.05,  0.03, 0.021, 0.014,
                                0.01, 0.01, 0.007, 0.012, 0.018, 0.04, 0.09,  0.3};
  // Step 9 asks for 0.01 a second time, directly after the body has moved. The width alone would
  // let the old faceting pass, so the memo has to notice that the face is elsewhere.
  constexpr std::size_t kMovedBefore = 9;  // a width asked again
  std::size_t reused = 0;
  for (const MX_BODY_t body : {RectangleSheet(0.1, 0.02), CylinderBody(), SplineSheet(),
                               AsSplines(SphereWithTiltedHole(0.012, 0.0036))}) {
    for (const MX_FACE_t face : Faces(body)) {
      // Each face gets its own memo, which lives through all the widths so that it has earlier
      // facetings to hand back.
      standin::FacetingMemo memo;
      for (std::size_t step = 0; step < std::size(kWidths); ++step) {
        if (step == kMovedBefore) Translate(body, {0.001, 0, 0});
        const double width = kWidths[step];
        SCOPED_TRACE(testing::Message() << "face " << face << " width " << width);
        // The faceter is called directly here and not through the kernel's interface, so the work
        // is wrapped in a call of its own, whose result the assertion checks.
        ASSERT_OK(standin::Call("MX_facet_twice", [&] {
          const standin::TrimmedSurfacePtr trimmed = standin::TrimmedSurfaceOf(standin::Face(face));
          const standin::FacetLimits limits{.width = width, .surfaceTolerance = 1e-3};
          const standin::Faceting& given = memo.Facet(trimmed, limits);
          // This one is made afresh beside the memo and shows what the memo ought to have given.
          const standin::Faceting made = standin::FacetFace(*trimmed, limits);
          EXPECT_EQ(given.facets, made.facets);
          EXPECT_EQ(given.finEdges, made.finEdges);
          EXPECT_TRUE(std::ranges::equal(given.points, made.points, AreAlike));
        }));
      }
      reused += memo.Reused();
    }
  }
  // A memo that made everything anew would pass each comparison above; this shows that some
  // facetings were in fact reused.
  EXPECT_GT(reused, 0U);
}

TEST_F(Meshes, ElementsLeadToOneAnother) {
  const MX_BODY_t sheet = RectangleSheet();
  Convert(sheet, 1e-4);
  const MX_MESH_t mesh = standin::Body(sheet).Faces().front().SurfaceTag();
  std::vector<MX_MVERTEX_t> vertices;
  // The callback is a plain function pointer and cannot capture, so the vector travels through the
  // untyped pointer and is cast back inside.
  MX_MESH_do_for_all_mvertices(
      mesh,
      [](MX_MTOPOL_t vertex, MX_POINTER_t all, MX_WALK_t*) {
        static_cast<std::vector<MX_MVERTEX_t>*>(all)->push_back(vertex);
      },
      &vertices);
  ASSERT_EQ(vertices.size(), 4U);
  for (MX_MVERTEX_t vertex : vertices) {
    // The adjacent fin starts as a value with a real mesh, so that the 0 expected below must have
    // come from the call.
    MX_MTOPOL_t fin{}, head{}, adjacent = vertex;
    MX_MVERTEX_ask_mfin(vertex, &fin);
    MX_MFIN_ask_mvertex(fin, &head);
    MX_MFIN_ask_mfin_adjacent(fin, &adjacent);
    // The fin given for a vertex is one that names that vertex as its own. All four vertices are
    // corners of the sheet, and the fin has no neighbour across the boundary.
    EXPECT_EQ(head.number, vertex.number);
    EXPECT_EQ(adjacent.mesh, 0);
  }
  const MX_MESH_find_laminar_mfins_o_t options{.want_plines = true};
  MX_MESH_find_laminar_mfins_r_t boundaries;
  ASSERT_EQ(MX_MESH_find_laminar_mfins(mesh, &options, &boundaries), 0);
  ASSERT_EQ(boundaries.n_plines, 1);
  // The middle of the square is 0.05 from each side, so the polyline must follow the boundary and
  // not cut across the sheet.
  EXPECT_NEAR(DistanceTo(boundaries.plines[0], {0.05, 0.05, 0}), 0.05, 1e-12);
  MX_MESH_find_laminar_mfins_r_f(&boundaries);
  // The point is 0.03 beyond the side at x = 0.1 and 0.04 above the plane, and the root of 0.0009
  // + 0.0016 is 0.05.
  EXPECT_NEAR(DistanceTo(mesh, {0.13, 0.05, 0.04}), 0.05, 1e-12);
}

TEST_F(Meshes, RangeParametersLeadBackToThePointAndItsFacet) {
  const MX_BODY_t ball = SphereBody();
  Convert(ball, 1e-4);
  const MX_MESH_t mesh = standin::Body(ball).Faces().front().SurfaceTag();
  const MX_GEOM_range_vector_o_t ranging{2};
  const MX_MESH_eval_with_mtopol_o_t evaluating{2, true};
  // One point is far outside in a general direction, one lies straight below on the axis, and one
  // is inside the ball close to its centre.
  for (const MX_VECTOR_t from : {MX_VECTOR_t{1, 2, 3}, {0, 0, -1}, {1e-3, 2e-3, 0}}) {
    MX_RANGE_result_t result;
    MX_RANGE_record_t nearest;
    ASSERT_OK(MX_GEOM_range_vector(mesh, from, &ranging, &result, &nearest));
    MX_VECTOR_t position, corners[3];
    MX_MTOPOL_t facet, element;
    ASSERT_OK(MX_MESH_eval_with_mtopol(mesh, {nearest.end.parameters[0], nearest.end.parameters[1]},
                                       &evaluating, &position, &facet, &element));
    // The parameters found by the search are evaluated again, and the point they give must be as
    // far away as the search said.
    EXPECT_NEAR(space::Distance(position, from), nearest.distance, 1e-12);
    ASSERT_OK(MX_MFACET_ask_positions(facet, corners));
    using space::operator-;
    const MX_VECTOR_t normal = space::Cross(corners[1] - corners[0], corners[2] - corners[0]);
    // The product with the unit normal is the distance from the plane of the facet, so this ties
    // the facet named by the evaluation to the position that came with it.
    EXPECT_NEAR(space::Dot(space::Unit(normal), position - corners[0]), 0, 1e-12);
  }
}

TEST_F(Meshes, ARepairLeavesTheOldMeshAndMakesOneWithoutDefects) {
  MX_MESH_t mesh = 0;
  standin::Call("make", [&] {
    const std::vector<Vec3> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    // Both facets run along their common side from 2 to 0. Neighbours that are turned alike run
    // along it in opposite directions, so these two face opposite ways.
    const std::vector<Triangle> opposed{{0, 1, 2}, {0, 3, 2}};
    mesh = standin::CreateSurface(standin::MakeMesh(square, opposed));
  });
  const auto defectsOf = [](MX_MESH_t searched) {
    const MX_MESH_find_defects_o_t options{3};
    // One struct takes both the count and the array, so that the same struct can be given back to
    // be freed.
    MX_MESH_defect_array_t found{};
    EXPECT_OK(MX_MESH_find_defects(searched, &options, &found.n_defects, &found.defects));
    std::vector<MX_MESH_defect_t> kinds;
    for (int i = 0; i < found.n_defects; ++i) kinds.push_back(found.defects[i].defect);
    EXPECT_OK(MX_MESH_defect_array_f(&found));
    return kinds;
  };
  const MX_MESH_fix_defects_o_t options{2};
  MX_MESH_fix_defects_r_t result{};
  ASSERT_OK(MX_MESH_fix_defects(mesh, &options, &result));
  EXPECT_EQ(result.status, MX_MESH_fix_status_complete);
  const MX_MESH_t repaired = Take(result.n_meshes, result.meshes).at(0);
  EXPECT_EQ(Take(result.n_meshes, result.remaining_defects).at(0).n_defects, 0);
  // The repair makes a new mesh, so the old one must still show its defect afterwards.
  EXPECT_THAT(defectsOf(mesh), testing::ElementsAre(MX_MESH_defect_corrupt));
  EXPECT_THAT(defectsOf(repaired), testing::IsEmpty());

  MX_VECTOR_t centre, axes[3];
  double halves[3];
  ASSERT_OK(MX_SURF_find_non_aligned_box(repaired, {}, &centre, axes, halves, nullptr));
  // The order of the box's axes is not fixed, so the halves are sorted first; a unit square has 0
  // for its thickness and 0.5 for each side.
  std::ranges::sort(halves);
  EXPECT_THAT(halves, testing::Pointwise(testing::DoubleNear(1e-9), {0.0, 0.5, 0.5}));
}

TEST_F(Meshes, FacetTablesNameTheBoundaryPointsAndNoOthers) {
  const standin::Face face = standin::Body(RectangleSheet()).Faces().front();
  const MX_FACE_t tag = face;
  const MX_TOPOL_facet_2_o_t options{
      .control = {28, 3, true, 0.01}, .want_points = true, .want_point_topol = true};
  MX_TOPOL_facet_2_r_t result{};
  ASSERT_OK(MX_TOPOL_facet_2(1, &tag, nullptr, &options, &result));
  // One table is expected for each of the two that were asked for. They are looked up by kind
  // below, so their order does not matter.
  ASSERT_EQ(result.n_tables, 2);
  const std::span tables(result.tables, 2);
  const auto points = std::ranges::find(tables, MX_FACET_table_points, &MX_FACET_table_t::kind);
  const auto named = std::ranges::find(tables, MX_FACET_table_point_topol, &MX_FACET_table_t::kind);
  ASSERT_TRUE(points != tables.end() && named != tables.end());
  std::vector<int> onBoundary, listed;
  for (int i = 0; i < points->length; ++i) {
    // The boundary points are found by measuring, independently of the table, which makes this a
    // real check of the names it lists.
    if (std::ranges::any_of(face.Edges(), [&](MX_EDGE_t edge) {
          return DistanceTo(edge, points->positions[i]) < 1e-9;
        })) {
      onBoundary.push_back(i);
    }
  }
  for (int i = 0; i < named->length; ++i) listed.push_back(named->pairs[i].first);
  EXPECT_THAT(listed, testing::UnorderedElementsAreArray(onBoundary));
  // There must be points inside the face as well, or a table that named every point would pass.
  EXPECT_LT(named->length, points->length);
  EXPECT_OK(MX_TOPOL_facet_2_r_f(&result));
}

TEST_F(Meshes, TheCheckReportsATurnedFacetUntilTheFaceIsRepaired) {
  const MX_BODY_t sheet = RectangleSheet();
  Convert(sheet, 1e-4);
  const standin::Face face = standin::Body(sheet).Faces().front();
  standin::Call("turn", [&] {
    const Mesh& mesh = *face.Surface()->As<Mesh>();
    // The facets are copied and a new mesh is made from them; the old one is not changed, and its
    // positions are read before the face lets go of it.
    std::vector<Triangle> facets = mesh.facets;
    // Swapping two corners turns the facet over and leaves its shape and place as they were.
    std::swap(facets[1][0], facets[1][1]);
    SetSurface(face, standin::MakeMesh(mesh.positions, facets));
  });
  // The list must hold exactly this one fault, so the turned facet may not set off others.
  EXPECT_THAT(FaultTokens(sheet), testing::ElementsAre(MX_FAULT_mesh_1));

  const MX_FACE_t tag = face;
  const MX_FACE_fix_mesh_defects_o_t options{};
  MX_FACE_fix_mesh_defects_r_t result;
  ASSERT_EQ(MX_FACE_fix_mesh_defects(1, &tag, &options, nullptr, &result), 0);
  EXPECT_EQ(result.n_unfixed_faces, 0);
  EXPECT_THAT(sheet, ChecksClean());
}

// Those of a face that is put on the mesh.
std::vector<MX_FAULT_t> MeshFaults(const standin::MeshPtr& mesh) {
  // The mesh need not fit the edges of the rectangle, because the other checks are switched off
  // and only faults of the mesh itself are looked for.
  const standin::Face face = standin::Body(RectangleSheet()).Faces().front();
  standin::Call("replace", [&] { SetSurface(face, mesh); });
  MX_BODY_check_o_t options = NoChecks();
  options.mesh = MX_CHECK_mesh_on;
  // With the check of geometry off, switching on the one for meshes must report nothing; the same
  // options with geometry on then give the faults. Both switches are needed.
  EXPECT_THAT(FaultTokens(face, options), testing::IsEmpty());
  options.geometry = MX_CHECK_geometry_normal;
  return FaultTokens(face, options);
}

TEST_F(Meshes, FacetsThatPierceEachOtherAreAFault) {
  const std::vector<Vec3> positions{{0, 0, 0},      {1, 0, 0},     {0, 1, 0},
                                    {0.2, 0.2, -1}, {0.2, 0.2, 1}, {1, 1, 1}};
  // The side from 3 to 4 passes through (0.2, 0.2, 0), which is inside the first facet. The two
  // share no corner, so this is a true crossing and not a contact.
  const std::vector<Triangle> facets{{0, 1, 2}, {3, 4, 5}};
  EXPECT_THAT(MeshFaults(standin::MakeMesh(positions, facets)), testing::Contains(MX_FAULT_mesh_6));
}

TEST_F(Meshes, DefectsAreFoundReportedAndRepaired) {
  // Two positions are there to make trouble: 4 lies 1e-9 above 2, so it is the same place under
  // another index, and 5 is the midpoint of the side from 0 to 2.
  const std::vector<Vec3> positions{{0, 0, 0},    {1, 0, 0},     {1, 1, 0}, {0, 1, 0},
                                    {1, 1, 1e-9}, {0.5, 0.5, 0}, {0, 1, 1}};
  // The parts are the meshes that the repair should leave. Using 4 in place of 2 opens a slit
  // beside the diagonal, and using both in one facet makes it degenerate. The facet 0, 2, 5 has
  // three distinct corners on one line, so it is flat. Three facets on the side from 0 to 2 come
  // apart into 3 meshes, and two facets without a common corner into 2.
  const struct {
    MX_MESH_defect_t defect;
    MX_FAULT_t fault;
    std::vector<Triangle> facets;
    std::size_t parts;
  } cases[] = {
      {MX_MESH_defect_corrupt, MX_FAULT_mesh_1, {{0, 1, 2}, {0, 3, 2}}, 1},
      {MX_MESH_defect_slit, MX_FAULT_mesh_5, {{0, 1, 2}, {0, 4, 3}}, 1},
      {MX_MESH_defect_degenerate_facet, MX_FAULT_mesh_3, {{0, 1, 2}, {0, 2, 4}, {0, 4, 3}}, 1},
      {MX_MESH_defect_flat_facet, MX_FAULT_mesh_4, {{0, 1, 2}, {0, 2, 5}, {0, 5, 3}, {5, 2, 3}}, 1},
      {MX_MESH_defect_non_manifold, MX_FAULT_mesh_2, {{0, 1, 2}, {0, 2, 3}, {0, 2, 6}}, 3},
      {MX_MESH_defect_disjoint, MX_FAULT_mesh_7, {{0, 1, 5}, {2, 3, 6}}, 2}};
  for (const auto& [defect, fault, facets, parts] : cases) {
    SCOPED_TRACE(defect);
    const standin::MeshPtr mesh = standin::MakeMesh(positions, facets);
    // Only the presence of the defect is asked for, since one set of facets may show others beside
    // it.
    EXPECT_THAT(FindDefects(*mesh, {}),
                testing::Contains(testing::Field(&standin::MeshDefect::kind, defect)));
    EXPECT_THAT(MeshFaults(mesh), testing::Contains(fault));
    const auto repaired = Repaired(*mesh, {});
    EXPECT_EQ(repaired.size(), parts);
    for (const standin::MeshPtr& part : repaired) EXPECT_TRUE(FindDefects(*part, {}).empty());
  }
}

// Puts the edge, which must end on the circle, on an arc about the centre in the plane z = 0.
void Bend(MX_EDGE_t edge, MX_VECTOR_t centre, double radius, bool anticlockwise) {
  // The edge follows the direction of its curve, so turning the axis over chooses which of the two
  // arcs between its ends it takes.
  MX_CURVE_t arc = NewCircle(centre, {0, 0, anticlockwise ? 1.0 : -1.0}, radius);
  const MX_EDGE_attach_curves_2_o_t options{.o_t_version = 2};
  // The old curve has to come off before the edge can take another.
  EXPECT_OK(MX_TOPOL_detach_geom(edge));
  EXPECT_OK(MX_EDGE_attach_curves_2(1, &edge, &arc, &options, nullptr));
}

// Faces whose boundary strays from coarse chords by more than the face is wide somewhere: a narrow
// sheet whose bottom edge sags below its chord, and a band between two arcs.
std::vector<MX_BODY_t> ThinFaces() {
  constexpr double kWidth = 1e-3, kHeight = 8e-3, kSag = 3e-5;
  const MX_BODY_t sagging = RectangleSheet(kWidth, kHeight);
  // The circle passes through both bottom corners and dips kSag below them: half the chord squared
  // plus (radius - kSag) squared is the radius squared. Here this gives about 0.00418.
  const double radius = (kWidth * kWidth / 4 + kSag * kSag) / (2 * kSag);
  Bend(Edges(sagging)[0], {kWidth / 2, radius - kSag, 0}, radius, true);

  // The band reaches 0.44 * 180 = 79.2 degrees to either side of the x axis and is only 5e-5 wide.
  constexpr double kOuter = 0.02, kInner = 0.01995, kReach = 0.44 * standin::kPi;
  const auto at = [&](double radius, double angle) {
    return MX_VECTOR_t{radius * std::cos(angle), radius * std::sin(angle), 0};
  };
  const MX_BODY_t band = PolygonSheet(
      {at(kOuter, -kReach), at(kOuter, kReach), at(kInner, kReach), at(kInner, -kReach)});
  Bend(Edges(band)[0], {}, kOuter, true);
  // The polygon comes back along the inner side, from the positive angle to the negative, so this
  // arc runs clockwise where the outer one runs anticlockwise.
  Bend(Edges(band)[2], {}, kInner, false);

  // The faces must be valid before they are faceted, or a failure later could come from the way
  // they were built.
  for (const MX_BODY_t body : {sagging, band}) EXPECT_THAT(body, ChecksClean());
  return {sagging, band};
}

// Each position stands for the later ones within the tolerance that no earlier one took, wherever
// they lie: either side of zero, far from it, or where no grid of the tolerance could number them.
TEST(Representatives, TakeEveryLaterPositionWithinTheTolerance) {
  constexpr double kTolerance = 1e-8;
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* what;
    std::vector<Vec3> positions;
    double tolerance;
    std::vector<int> chosen;
  };
  // In the chain the third point is within the tolerance of the second but 1.8e-8 from the first,
  // which is what counts, so it begins anew and takes the fourth. On the diagonal each coordinate
  // differs by only 0.6e-8, yet the distance is 0.6e-8 times the root of 3, about 1.04e-8. A
  // position that is not a number is near nothing and stands for itself.
  const std::vector<Case> cases{
      {"either side of zero",
       {{-0.4e-8, 0, 0}, {0.4e-8, -0.3e-8, 0.2e-8}, {3e-8, 0, 0}},
       kTolerance,
       {0, 0, 2}},
      {"a chain is cut where it leaves the first",
       {{1, 2, 3}, {1 + 0.9e-8, 2, 3}, {1 + 1.8e-8, 2, 3}, {1 + 2.7e-8, 2, 3}},
       kTolerance,
       {0, 0, 2, 2}},
      {"at the tolerance exactly", {{0, 0, 0}, {0, 0, 0.5}, {0, 0.5, 0}}, 0.5, {0, 0, 0}},
      {"away along the diagonal",
       {{5, 5, 5}, {5 + 0.6e-8, 5 + 0.6e-8, 5 + 0.6e-8}},
       kTolerance,
       {0, 1}},
      {"far from the origin", {{1e6, -1e6, 2e6}, {1e6, -1e6, 2e6 + 1e-9}}, kTolerance, {0, 0}},
      {"no tolerance", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1 + 1e-15}}, 0, {0, 0, 2}},
      {"too far out for a grid", {{1e300, 0, 0}, {0, 0, 0}, {1e300, 0, 0}}, kTolerance, {0, 1, 0}},
      {"not finite", {{kNaN, 0, 0}, {0, 0, 0}, {0, 0, 0.5e-8}}, kTolerance, {0, 1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(standin::Representatives(c.positions, c.tolerance), c.chosen) << c.what;
  }
}

// Clusters that straddle the cubes of the grid and crowd its table give what a comparison of every
// pair gives.
TEST(Representatives, AgreeWithComparingEveryPair) {
  constexpr double kTolerance = 1e-6;
  std::vector<Vec3> positions;
  std::uint64_t state = 12345;
  const auto next = [&] {
    // Unsigned arithmetic wraps round, which this generator relies on. The shift leaves 53 bits,
    // as many as a double holds exactly, and the factor brings them into the range from 0 up to
    // but not including 1.
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1p-53;
  };
  for (int cluster = 0; cluster < 300; ++cluster) {
    // The centres fall on a raster of 8e-6 in x and y, eight times the tolerance, so clusters at
    // different places cannot touch, while those that share a place can mix.
    const Vec3 centre{std::round(next() * 40) * 8e-6, std::round(next() * 40) * 8e-6,
                      next() * 1e-5};
    for (int k = 0; k < 5; ++k) {
      // Each coordinate moves by up to 0.75e-6 either way, so two points of a cluster may lie on
      // either side of the tolerance of 1e-6.
      positions.push_back(centre + 1.5e-6 * Vec3{next() - 0.5, next() - 0.5, next() - 0.5});
    }
  }
  std::vector<int> expected(positions.size(), -1);
  for (std::size_t index = 0; index < positions.size(); ++index) {
    // A position that an earlier one has taken does not take others itself, which is the rule that
    // cuts chains. The inner loop starts at the position itself, at distance 0, so each free one
    // becomes its own.
    if (expected[index] >= 0) continue;
    for (std::size_t other = index; other < positions.size(); ++other) {
      if (expected[other] < 0 && Distance(positions[index], positions[other]) <= kTolerance)
        expected[other] = static_cast<int>(index);
    }
  }
  EXPECT_EQ(standin::Representatives(positions, kTolerance), expected);
}

}  // namespace

// A cut at a seam, a gap between fins at a sharp corner, or a boundary that strays from its chords
// must neither leave points off the face nor leave it without facets.
TEST_F(Meshes, EveryFacetVertexLiesOnItsFace) {
  std::vector<MX_BODY_t> bodies = ThinFaces();
  for (const double height : {0.05, 0.002}) {
    for (const MX_VECTOR_t normal : {MX_VECTOR_t{0.1, 0.2, 1}, {0.01, 0.02, 1}}) {
      for (const bool splines : {false, true}) {
        const MX_BODY_t body = CylinderBody(0.02, height);
        // With the height 0.002 the steeper plane falls by about 0.224 * 0.02 = 0.0045 across the
        // radius, which is below the bottom of the cylinder, so the replacement may be refused and
        // the case is passed over.
        if (ReplaceSurface(Faces(body)[2], NewPlane({0, 0, height}, normal)) != MX_LOCAL_done) {
          continue;
        }
        bodies.push_back(splines ? AsSplines(body) : body);
      }
    }
  }
  // The two thin faces and six of the eight possible cylinders make 8; with fewer, too many
  // replacements were refused for the test to mean much.
  ASSERT_GE(bodies.size(), 8U);  // six or more of them cylinders
  constexpr double kCoarse = 1e-3;
  // Two widths are tried, and then tolerances alone without a width; at 1e-3 these are twenty
  // times the width of the thin band.
  const MX_FACET_control_t controls[] = {OfWidth(0.03),
                                         OfWidth(0.004),
                                         {.have_curve_tolerance = true,
                                          .curve_tolerance = kCoarse,
                                          .have_surface_tolerance = true,
                                          .surface_tolerance = kCoarse}};
  for (const MX_BODY_t body : bodies) {
    for (const MX_FACE_t face : Faces(body)) {
      for (const MX_FACET_control_t& control : controls) {
        SCOPED_TRACE(testing::Message() << "face " << face << " width " << control.max_facet_width);
        ExpectFacetsOnTheFace(face, control);
      }
    }
  }
}

// The faceter makes room in its tables before it fills them, and its triangulation erases sides
// all along; a table that lost or misplaced an entry on the way would tear the facets apart.
TEST(SideTables, KeepTheirEntriesThroughRoomMadeAndErasures) {
  standin::SideTable table;
  // An ordered map goes through the same steps and serves as the model that the table must match.
  std::map<std::pair<int, int>, int> expected;
  const auto set = [&](int first, int second, int value) {
    // Set must say whether the side was new; the model is asked before it takes the entry itself,
    // or it would always know the side.
    EXPECT_EQ(table.Set({first, second}, value), !expected.contains({first, second}));
    expected[{first, second}] = value;
  };
  for (int i = 0; i < 100; ++i) set(i, (7 * i) % 100, i);
  table.Reserve(5000);
  // Erasing every third entry leaves gaps among the others, which must all still be found.
  for (int i = 0; i < 100; i += 3) {
    table.Erase({i, (7 * i) % 100});
    expected.erase({i, (7 * i) % 100});
  }
  // Most of these sides are new, but two meet the first batch: (0, 0) was erased and must count as
  // new again, while (25, 75) is still there, so its value changes from 25 to -75 and the size
  // does not grow.
  for (int i = 0; i < 3000; ++i) set(i % 50, i, -i);
  table.Reserve(10);  // never shrinks
  EXPECT_EQ(table.Size(), expected.size());
  for (const auto& [side, value] : expected) EXPECT_EQ(table.Find(side), value);
  EXPECT_FALSE(table.Contains({100, 100}));
  std::size_t visited = 0;
  table.ForEach([&](std::pair<int, int> side, int value) {
    ++visited;
    // A visited side that was never set makes the lookup throw, and the count after the loop shows
    // up entries that were left out.
    EXPECT_EQ(expected.at(side), value);
  });
  EXPECT_EQ(visited, expected.size());
}
