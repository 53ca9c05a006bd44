// Imprinting, and the deletion of redundant topology that undoes it.
#include <algorithm>
#include <numbers>

#include <vormel/deletion.h>
#include <vormel/face_repair.h>
#include <vormel/geom.h>
#include <vormel/imprinting.h>
#include <vormel/project.h>
#include <vormel/sheets.h>
#include <vormel/surface.h>

#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/structure.h"

namespace support {
namespace {

// Cuts faces along curves and parameter lines, checks the pieces, and in some tests merges them
// again. A cut hands back just the faces that it adds, while the face that was cut keeps its tag,
// so the tests go on measuring through the old tag. Most of the measures are areas known in closed
// form, or a volume or count taken before the cut that must hold after it. The body is then put
// through the checker, since right areas alone would not show broken topology.
constexpr double kPi = std::numbers::pi;

using Imprinting = KernelTest;

// Returns the new faces.
Tags Imprint(MX_FACE_t face, MX_CURVE_t curve, MX_INTERVAL_t interval) {
  // The kernel call has seven arguments, as the refusal test spells them out; Ask supplies the
  // last two and returns what they receive.
  return Ask(MX_FACE_imprint_curve, face, curve, interval, nullptr, nullptr);
}

// The direction names the parameter that is held constant: v at 0.01 cuts a cylinder along a ring,
// u along a straight line. The result is empty if the cut opens a closed face without dividing it.
Tags SplitAt(MX_FACE_t face, MX_DIRECTION_t direction, double param) {
  return Ask(MX_FACE_split_at_param, face, param, direction, nullptr, nullptr, nullptr);
}

TEST_F(Imprinting, ALineAcrossAHoleHalvesTheFaceAndRedundancyUndoesIt) {
  const MX_BODY_t plate = DrilledPlate(4);
  const Counts before = CountsOf(plate);
  const MX_FACE_t top = Faces(plate)[1];
  const double area = Area(top);
  // The interval reaches far past the plate on both sides, so the face's own boundary decides
  // where the cut ends.
  const Tags made = Imprint(top, NewLine({0.01, 0, 0.01}, {0.01, 1, 0.01}), {-1, 1});
  ASSERT_EQ(made.size(), 1u);
  EXPECT_THAT(plate, ChecksClean());
  // Either piece may keep the old tag, so the smaller one is compared.
  EXPECT_NEAR(std::min(Area(top), Area(made[0])), area / 4, 1e-12);

  ASSERT_OK(MX_TOPOL_delete_redundant(plate));
  EXPECT_EQ(CountsOf(plate), before);
  // This measures through the old tag, so the merge must also leave that face alive.
  EXPECT_NEAR(Area(top), area, 1e-12);
  EXPECT_THAT(plate, ChecksClean());
}

// Without its curve an edge between two faces of one surface still goes, whether the faces share
// the surface or each has its own copy of it: its vertex tells where the two faces meet.
TEST_F(Imprinting, AnEdgeThatLostItsCurveBetweenFacesOfOneSurfaceIsRedundant) {
  for (const bool ownSurface : {false, true}) {
    SCOPED_TRACE(ownSurface ? "a copy of the surface" : "one surface");
    const MX_BODY_t cylinder = CylinderBody();
    const std::size_t faces = Faces(cylinder).size();
    const double volume = Volume(cylinder);
    const MX_FACE_t side = Faces(cylinder)[0];
    // The side is closed in u, so this first cut only opens it; the second, at 2, divides it.
    SplitAt(side, MX_DIRECTION_u, 0);
    const Tags made = SplitAt(side, MX_DIRECTION_u, 2);
    ASSERT_EQ(made.size(), 1u);
    if (ownSurface) {
      const MX_GEOM_copy_o_t options = MX_GEOM_copy_o_defaults;
      const MX_SURF_t surf = SurfOf(made[0]);
      MX_SURF_t copy = MX_ENTITY_null;
      ASSERT_OK(MX_GEOM_copy(1, &surf, &options, &copy, nullptr));
      ASSERT_EQ(ReplaceSurface(made[0], copy, true, 1e-8), MX_LOCAL_done);
      ASSERT_NE(SurfOf(made[0]), SurfOf(side));
    }
    const Tags sideEdges = Edges(side);
    const Tags between = Edges(made[0]);
    // The two pieces meet along both cuts, at u = 0 and at u = 2, and either edge will do.
    const auto shared = std::ranges::find_if(
        between, [&](MX_EDGE_t edge) { return std::ranges::count(sideEdges, edge) > 0; });
    ASSERT_NE(shared, between.end());
    const MX_EDGE_t edge = *shared;
    RemoveGeometry(edge);

    // Only this edge is handed over, not the body. Removing it is enough to join the two pieces,
    // and the other cut may stay as an edge within the one face, so faces are compared here and
    // not all counts.
    ASSERT_OK(MX_TOPOL_delete_redundant(edge));
    EXPECT_EQ(Faces(cylinder).size(), faces);
    EXPECT_EQ(std::ranges::count(Edges(cylinder), edge), 0);
    EXPECT_THAT(cylinder, ChecksClean());
    EXPECT_NEAR(Volume(cylinder), volume, 1e-8 * volume);
  }
}

TEST_F(Imprinting, ARingTakesTheHolesInsideItWhicheverWayItRuns) {
  // Reversing the axis reverses the circle, yet the new face must be the inside both times: a ring
  // of area pi * (0.000064 - 0.000025), the hole of radius 0.005 being left out.
  for (const double up : {1.0, -1.0}) {
    const MX_BODY_t plate = DrilledPlate(4);
    const Tags made =
        Imprint(Faces(plate)[1], NewCircle({0.01, 0.01, 0.01}, {0, 0, up}, 0.008), {0, 2 * kPi});
    ASSERT_EQ(made.size(), 1u);
    EXPECT_NEAR(Area(made[0]), kPi * (0.008 * 0.008 - 0.005 * 0.005), 1e-12);
    EXPECT_THAT(plate, ChecksClean());
  }
}

TEST_F(Imprinting, ParameterLinesQuarterClosedFaces) {
  // Three new faces come about in two ways. On the cylinder, cone and sphere the u cuts give 2
  // pieces and one level halves each, making 4. The torus is closed in v as well, so its first
  // level only opens each of the 2 pieces and it takes the second to halve them.
  struct Case {
    const char* name;
    MX_BODY_t body;
    std::vector<double> levels;
    std::size_t newFaces;
  };
  for (const Case& c :
       {Case{"cylinder", CylinderBody(), {0.02}, 3}, Case{"cone", ConeBody(), {-0.02}, 3},
        Case{"sphere", SphereBody(), {0.3}, 3}, Case{"torus", TorusBody(), {0.5, 2}, 3}}) {
    SCOPED_TRACE(c.name);
    const Counts before = CountsOf(c.body);
    const double volume = Volume(c.body);
    const MX_FACE_t face = Faces(c.body)[0];
    EXPECT_EQ(SplitAt(face, MX_DIRECTION_u, 0).size(), 0u);
    EXPECT_THAT(c.body, ChecksClean());
    EXPECT_EQ(SplitAt(face, MX_DIRECTION_u, 2).size(), 1u);
    for (const double level : c.levels) {
      // The pieces are found through the surface that they share. The list is asked for once per
      // level, so pieces made at this level are not cut at it again, but are at the next.
      for (const MX_FACE_t piece : Ask(MX_SURF_ask_faces, SurfOf(face))) {
        SplitAt(piece, MX_DIRECTION_v, level);
      }
    }
    EXPECT_EQ(Faces(c.body).size(), before.faces + c.newFaces);
    EXPECT_THAT(c.body, ChecksClean());
    EXPECT_NEAR(Volume(c.body), volume, 1e-8 * volume);

    ASSERT_OK(MX_TOPOL_delete_redundant(c.body));
    EXPECT_EQ(CountsOf(c.body), before);
    EXPECT_THAT(c.body, ChecksClean());
  }
}

TEST_F(Imprinting, RingsCutBandsAndCaps) {
  const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
  const MX_FACE_t side = Faces(cylinder)[0];
  // No cut in u comes first: a ring closes on itself and divides the side alone, into bands 0.01
  // and 0.04 high.
  const Tags bands = SplitAt(side, MX_DIRECTION_v, 0.01);
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_NEAR(std::min(Area(side), Area(bands[0])), 2 * kPi * 0.02 * 0.01, 1e-12);
  EXPECT_THAT(cylinder, ChecksClean());
  for (const MX_BODY_t body : {SphereBody(), ConeBody()}) {
    EXPECT_EQ(SplitAt(Faces(body)[0], MX_DIRECTION_v, -0.02).size(), 1u);
    EXPECT_THAT(body, ChecksClean());
  }
}

// A face without loops covers its whole surface; rings at the ends of the surface cut off nothing
// but the empty sides, and the face keeps the band between them.
TEST_F(Imprinting, RingsAtTheEndsOfALooplessFaceLeaveItTheBand) {
  // A spline surface ends in v where a true cylinder runs on for ever, so a face without loops has
  // a finite area here.
  const MX_SURF_t tube = Get(MX_FACE_ask_surf, Faces(AsSplines(CylinderBody(0.02, 0.05)))[0]);
  BodyTables tables;
  tables.AddFace(tube);
  const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
  const MX_FACE_t face = Faces(sheet)[0];
  const double area = Area(face);
  MX_UVBOX_t box{};
  ASSERT_OK(MX_SURF_ask_uvbox(tube, &box));
  for (const double v : {box.vmin, box.vmax}) {
    MX_CURVE_t ring = 0;
    const MX_SURF_make_curve_isoparam_o_t options = MX_SURF_make_curve_isoparam_o_defaults;
    ASSERT_OK(MX_SURF_make_curve_isoparam(tube, v, MX_DIRECTION_v, &options, &ring, nullptr));
    // A curve of constant v runs along u, so its interval is the u range of the box.
    const Tags ends = Imprint(face, ring, {box.umin, box.umax});
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_NEAR(Area(ends[0]), 0.0, 1e-12);
  }
  // Each ring has left one loop on the face.
  EXPECT_EQ(Loops(face).size(), 2u);
  EXPECT_NEAR(Area(face), area, 1e-12);
}

TEST_F(Imprinting, AProjectionOntoASplineIsCompletedToTheEdges) {
  const MX_BODY_t sheet = SplineSheet();
  const double area = Area(sheet);
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_CURVE_t line = NewLine({0.03, 0.04, 0.01}, {0.07, 0.05, 0.01});
  const MX_INTERVAL_t interval{0, 0.04};
  // A cut that stopped inside the face would divide nothing; the second face shows that the curve
  // was carried on to the edges.
  const MX_CURVE_project_o_t options{.action = MX_PROJECT_action_imprint,
                                     .completion = MX_PROJECT_completion_to_edges};
  MX_CURVE_project_r_t result;
  ASSERT_OK(MX_CURVE_project(1, &line, &interval, 1, &face, &options, &result, nullptr));
  EXPECT_EQ(Faces(sheet).size(), 2u);
  EXPECT_NEAR(Area(sheet), area, 1e-6 * area);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(Imprinting, RefusalsChangeNothing) {
  const MX_BODY_t block = Block();
  const MX_CURVE_t piercing = NewLine({0.05, 0.05, 0}, {0.06, 0.05, 0.1});
  const MX_EDGE_t sharp = Edges(block)[0];
  // Taken after the line is made, so that the line belongs to the state compared.
  const auto digest = Digest();
  // The line crosses the top at one point and does not lie in it.
  EXPECT_EQ(
      MX_FACE_imprint_curve(Faces(block)[1], piercing, {0, 1}, nullptr, nullptr, nullptr, nullptr),
      MX_ERROR_not_on_surface);
  MX_TOPOL_local_r_t result;
  // The faces beside this edge lie on different planes, so they cannot become one.
  EXPECT_EQ(MX_EDGE_delete(1, &sharp, nullptr, nullptr, &result), MX_ERROR_request_refused);
  EXPECT_EQ(Digest(), digest);
}

TEST_F(Imprinting, FaceRepairSplitsAtACrease) {
  // Each leg of the roof is 0.05 long, from 0.03 across and 0.04 up, and the crease is at the knot
  // 1. Swept 0.1 along y, each half has the area 0.005.
  const MX_CURVE_t roof = NewBCurveOf({.degree = 1,
                                       .vertices = {{0, 0, 0}, {0.03, 0, 0.04}, {0.06, 0, 0}},
                                       .knots = {0, 0, 1, 2, 2}});
  const MX_SURF_t surf = SurfAsSpline(NewSwept(roof, {0, 1, 0}), {0, 0, 2, 0.1});
  const MX_BODY_t sheet = Get(MX_SURF_make_sheet_body, surf, SurfBox(surf));
  const MX_FACE_repair_o_t options = MX_FACE_repair_o_defaults;
  ASSERT_OK(MX_FACE_repair(Faces(sheet)[0], &options, nullptr));
  ASSERT_EQ(Faces(sheet).size(), 2u);
  for (const MX_FACE_t face : Faces(sheet)) EXPECT_NEAR(Area(face), 0.005, 1e-12);
  EXPECT_THAT(sheet, ChecksClean());
}

}  // namespace
}  // namespace support
