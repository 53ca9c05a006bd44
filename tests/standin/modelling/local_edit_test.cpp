// Moving faces, and cutting, merging and removing them on exact and tolerant models.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <vormel/attach.h>
#include <vormel/deletion.h>
#include <vormel/euler.h>
#include <vormel/face_repair.h>
#include <vormel/imprinting.h>
#include <vormel/precision.h>
#include <vormel/project.h>
#include <vormel/report.h>
#include <vormel/sheets.h>
#include <vormel/standin_bodies.h>
#include <vormel/transform.h>

#include "support/body_tables.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/space.h"
#include "support/structure.h"

namespace support {
namespace {

constexpr double kPi = std::numbers::pi;

using LocalEdits = KernelTest;

MX_BODY_t TolerantBlock() {
  const MX_BODY_t block = Block();
  for (const MX_EDGE_t edge : Edges(block)) MakeTolerant(edge, 1e-5);
  return block;
}

MX_LOCAL_t Offset(MX_FACE_t face, double distance) {
  const MX_FACE_offset_2_o_t options = MX_FACE_offset_2_o_defaults;
  MX_TOPOL_local_r_t result{};
  const MX_ERROR_t code = MX_FACE_offset_2(1, &face, &distance, 1e-6, &options, nullptr, &result);
  const MX_LOCAL_t status = code == 0 ? result.status : MX_LOCAL_failed;
  MX_TOPOL_local_r_f(&result);
  return status;
}

TEST_F(LocalEdits, ABlocksTopPlaneMovesByAMillimetre) {
  for (const MX_BODY_t block : {Block(), TolerantBlock()}) {
    ASSERT_EQ(ReplaceSurface(Faces(block)[1], NewPlane({0, 0, 0.101}, {0, 0, 1})), MX_LOCAL_done);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), 1.01e-3, 1e-10);
  }
}

// A plane face of three straight sides and a shallow arc, given a B-surface a little larger,
// with the arc's curve reversed: the arc takes the rest of its circle, far off the surface, and its
// projection onto the surface stands still at the surface's corners. Given its surface again,
// either way round, the face's edges are fitted to it: no curve is found for the arc, and the
// sheet is left as it was, where once the arc took that projection as its curve, degenerate and
// not smooth.
TEST_F(LocalEdits, NoCurveIsFoundForAnEdgeThatRunsFarOffTheNewSurface) {
  constexpr double kHalf = 0.0325, kHeight = 0.0117, kRadius = 0.083;
  const double below = std::sqrt(kRadius * kRadius - kHalf * kHalf);
  for (const bool turnedOver : {false, true}) {
    SCOPED_TRACE(turnedOver);
    BodyTables tables;
    for (const MX_VECTOR_t corner :
         {MX_VECTOR_t{-kHalf, 0, 0}, {kHalf, 0, 0}, {kHalf, kHeight, 0}, {-kHalf, kHeight, 0}}) {
      tables.AddVertex(corner);
    }
    const int arc = tables.AddEdge(2, 3, NewCircle({0, kHeight - below, 0}, {0, 0, 1}, kRadius));
    tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1})),
                   {tables.Between(0, 1), tables.Between(1, 2), {arc}, tables.Between(3, 0)});
    const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
    const MX_FACE_t face = Faces(sheet)[0];
    GiveSplineSurface(face);
    ASSERT_THAT(sheet, ChecksClean());
    ReverseCurve(EdgeAt(sheet, {0, kHeight + kRadius - below, 0}));

    MX_SURF_t surface = MX_ENTITY_null;
    MX_LOGICAL_t agrees = true;
    ASSERT_OK(MX_FACE_ask_oriented_surf(face, &surface, &agrees));
    const auto before = DigestOf(sheet);
    EXPECT_EQ(ReplaceSurface(face, surface, (agrees != 0) != turnedOver), MX_LOCAL_no_edge_curve);
    EXPECT_EQ(DigestOf(sheet), before);
  }
}

// The top's edges lie on the first plane and the side planes, and on neither of the others: each
// time they are fitted to the new plane, not taken from what was found for the one before.
TEST_F(LocalEdits, AFaceGivenOnePlaneAfterAnotherHasItsEdgesFittedToEach) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = Faces(block)[1];
  for (const double height : {0.1, 0.101, 0.1, 0.099}) {
    SCOPED_TRACE(height);
    ASSERT_EQ(ReplaceSurface(top, NewPlane({0, 0, height}, {0, 0, 1})), MX_LOCAL_done);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), 1e-2 * height, 1e-10);
  }
}

// A tolerant edge whose two fins lie apart by a fifth of its precision: a new surface in the place
// of one face's leaves that face's fin where it was, to the resolution, and does not move it onto
// the other, also on a block a thousand times larger, whose gap and precision are too.
TEST_F(LocalEdits, ANewSurfaceInTheSamePlaceKeepsItsFinsOfTolerantEdges) {
  for (const double size : {1.0, 1000.0}) {
    SCOPED_TRACE(size);
    const double side = 0.1 * size;
    const MX_BODY_t block = Block(side, side, side);
    for (const MX_EDGE_t edge : Edges(block)) MakeTolerant(edge, 1e-5 * size);
    const MX_FACE_t top = FaceAt(block, {side / 2, side / 2, side});
    const MX_FACE_t front = FaceAt(block, {side / 2, 0, side / 2});
    ASSERT_EQ(ReplaceSurface(front, NewPlane({0, -2e-6 * size, 0}, {0, -1, 0})), MX_LOCAL_done);
    ASSERT_THAT(block, ChecksClean());
    const MX_EDGE_t edge = EdgeAt(block, {side / 2, 0, side});
    std::vector<MX_VECTOR_t> before;
    for (const double fraction : {0.1, 0.5, 0.9})
      before.push_back(PositionAlong(FinOf(edge, top), fraction));
    ASSERT_EQ(ReplaceSurface(top, NewPlane({0, 0, side}, {0, 0, 1})), MX_LOCAL_done);
    EXPECT_THAT(block, ChecksClean());
    for (const MX_VECTOR_t& point : before) {
      EXPECT_LT(DistanceTo(CurveOf(FinOf(edge, top)), point), 1e-8);
    }
  }
}

// The top rim of a cylinder, closed at one vertex and tolerant to 3e-8, its side's axis moved by
// 5e-7 towards the vertex or away from it: the vertex slides to where the new side meets the top,
// and the top's fin, whose face keeps its surface, follows it. That fin moves no further than the
// vertex does, also close to the vertex, where a curve bent through points along the old fin, its
// ends' directions guessed from those points, strays by as much again.
TEST_F(LocalEdits, TheFinOfAnUnchangedFaceMovesNoFurtherThanItsVertex) {
  constexpr double kRadius = 0.0085, kHeight = 0.02, kTolerance = 1e-6;
  for (const double shift : {5e-7, -5e-7}) {
    SCOPED_TRACE(shift);
    const MX_BODY_t cylinder = CylinderBody(kRadius, kHeight);
    const MX_FACE_t side = FaceAt(cylinder, {kRadius, 0, kHeight / 2});
    const MX_FACE_t top = FaceAt(cylinder, {0, 0, kHeight});
    const MX_EDGE_t rim = EdgeAt(cylinder, {0, kRadius, kHeight});
    const MX_POINT_t point = NewPoint({-kRadius, 0, kHeight});
    MX_VERTEX_t vertex = MX_ENTITY_null;
    MX_EDGE_t none = MX_ENTITY_null;
    ASSERT_EQ(MX_EDGE_imprint_point(rim, point, &vertex, &none), MX_ERROR_none);
    ASSERT_EQ(SetEdgePrecision(rim, 3e-8), MX_ERROR_none);
    ASSERT_THAT(cylinder, ChecksClean());
    const MX_VECTOR_t corner = Position(vertex);
    std::vector<MX_VECTOR_t> before;
    for (const double fraction : {0.001, 0.005, 0.01, 0.02, 0.5, 0.98, 0.99, 0.995, 0.999})
      before.push_back(PositionAlong(FinOf(rim, top), fraction));
    const MX_SURF_t moved = NewCylinder({shift, 0, 0}, {0, 0, 1}, kRadius);
    ASSERT_EQ(ReplaceSurface(side, moved, {}, kTolerance), MX_LOCAL_done);
    EXPECT_THAT(cylinder, ChecksClean());
    const double slide = space::Distance(Position(vertex), corner);
    EXPECT_GT(slide, std::abs(shift) / 2);
    for (const MX_VECTOR_t& position : before)
      EXPECT_LE(DistanceTo(CurveOf(FinOf(rim, top)), position), slide + 0.05 * kTolerance);
  }
}

// Where surfaces nearly touch they meet far from where they nearly meet. A fillet refitted a
// micrometre off its axis reaches 2.5e-8 past its old tangent edges, and meets its planes 3e-5 to
// either side of them. Within a tolerance of 1e-5 the vertices must stay and grow over the gap.
TEST_F(LocalEdits, AVertexSlidesNoFurtherThanTheToleranceToBecomeExact) {
  constexpr double kSide = 0.1, kRadius = 0.02, kShift = 1e-6, kReach = 2.5e-8, kTolerance = 1e-5;
  const MX_BODY_t block = FilletedBlock(kSide, kRadius);
  std::vector<MX_VECTOR_t> before;
  for (const MX_VERTEX_t vertex : Vertices(block)) before.push_back(Position(vertex));
  const double axis = kSide - kRadius + kShift;
  const MX_SURF_t refitted = NewCylinder({axis, axis, 0}, {0, 0, 1}, kRadius - kShift + kReach);
  ASSERT_EQ(ReplaceSurface(Faces(block).back(), refitted, {}, kTolerance), MX_LOCAL_done);
  const Tags vertices = Vertices(block);
  ASSERT_EQ(vertices.size(), before.size());
  for (std::size_t i = 0; i < vertices.size(); ++i)
    EXPECT_LE(space::Distance(Position(vertices[i]), before[i]), kTolerance) << vertices[i];
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(LocalEdits, OffsetsFollowTheFaceNormal) {
  for (const MX_BODY_t block : {Block(), AsSplines(Block())}) {
    ASSERT_EQ(Offset(Faces(block)[1], -0.001), MX_LOCAL_done);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), 0.99e-3, 1e-10);
  }
  const MX_BODY_t plate = DrilledPlate(1);
  ASSERT_EQ(Offset(Faces(plate)[6], -0.001), MX_LOCAL_done);
  EXPECT_THAT(plate, ChecksClean());
  EXPECT_NEAR(Area(Faces(plate)[6]), 2 * kPi * 0.006 * kPlateThickness, 1e-12);
}

TEST_F(LocalEdits, AnOffsetThatClosesABoreChangesNothing) {
  const MX_FACE_t bore = Faces(DrilledPlate(1))[6];
  const auto digest = Digest();
  EXPECT_NE(Offset(bore, 2 * kPlateHoleRadius), MX_LOCAL_done);
  EXPECT_EQ(Digest(), digest);
}

TEST_F(LocalEdits, ACurveIsImprintedAlongTheNormalsAndMergedAway) {
  for (const MX_BODY_t block : {Block(), AsSplines(Block()), TolerantBlock()}) {
    SCOPED_TRACE(block);
    const Counts before = CountsOf(block);
    const MX_FACE_t top = Faces(block)[1];
    const MX_CURVE_t line = NewLine({0.025, 0, 0.11}, {0.025, 1, 0.11});
    const MX_INTERVAL_t interval{-0.01, 0.11};
    const MX_FACE_imprint_cus_normal_o_t imprint = MX_FACE_imprint_cus_normal_o_defaults;
    ASSERT_OK(MX_FACE_imprint_cus_normal(1, &top, 1, &line, &interval, 1e-6, &imprint, nullptr));
    ASSERT_EQ(Faces(block).size(), 7u);
    EXPECT_NEAR(Area(FaceAt(block, {0.01, 0.05, 0.1})), 0.0025, 1e-8);
    EXPECT_THAT(block, ChecksClean());

    const MX_EDGE_t cut = EdgeAt(block, {0.025, 0.05, 0.1});
    MX_TOPOL_delete_redundant_2_o_t options = MX_TOPOL_delete_redundant_2_o_defaults;
    options.n_protected = 1;
    options.protected_topols = &cut;
    ASSERT_OK(MX_TOPOL_delete_redundant_2(1, &block, &options, nullptr));
    EXPECT_EQ(Faces(block).size(), 7u);
    options.n_protected = 0;
    ASSERT_OK(MX_TOPOL_delete_redundant_2(1, &block, &options, nullptr));
    EXPECT_EQ(CountsOf(block), before);
    EXPECT_THAT(block, ChecksClean());
  }
}

TEST_F(LocalEdits, ACircleAboveASheetCutsADiscFromIt) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_CURVE_t circle = NewCircle({0.05, 0.05, 0.01}, {0, 0, 1}, 0.02);
  const MX_INTERVAL_t interval{0, 2 * kPi};
  const Tags discs =
      Ask(MX_BODY_imprint_curves_normal, sheet, 1, &circle, &interval, 1e-6, nullptr, nullptr);
  ASSERT_EQ(discs.size(), 1u);
  EXPECT_NEAR(Area(discs[0]), kPi * 0.02 * 0.02, 2e-7);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(LocalEdits, AProjectionOntoAFaceStopsAtItsBoundary) {
  const MX_FACE_t top = Faces(Block())[1];
  const MX_CURVE_t line = NewLine({0.025, 0, 0.11}, {0.025, 1, 0.11});
  const MX_INTERVAL_t interval{0.04, 0.2};
  const MX_CURVE_project_o_t options{.action = MX_PROJECT_action_make_curves};
  MX_CURVE_project_r_t result;
  ASSERT_OK(MX_CURVE_project(1, &line, &interval, 1, &top, &options, &result, nullptr));
  ASSERT_EQ(result.n_projections, 1);
  const auto [curve, range] = result.projections[0];
  EXPECT_NEAR(CurvePoint(curve, range.low).y, 0.04, 1e-6);
  EXPECT_NEAR(CurvePoint(curve, range.high).y, 0.1, 1e-6);
  ASSERT_OK(MX_CURVE_project_r_f(&result));
}

TEST_F(LocalEdits, ASheetFallsApartWhereItsMiddleIsDeleted) {
  const MX_BODY_t block = Block();
  const Tags sides = Faces(block);
  const MX_BODY_t channel = Get(MX_FACE_make_sheet_body, 3, sides.data());
  EXPECT_EQ(Faces(block), sides);
  const MX_FACE_t front = FaceAt(channel, {0.05, 0, 0.05});
  MX_FACE_delete_from_sheet_o_t options = MX_FACE_delete_from_sheet_o_defaults;
  options.allow_disconnected = 0;
  const Tags pieces = Ask(MX_FACE_delete_from_sheet, 1, &front, &options);
  ASSERT_EQ(pieces.size(), 2u);
  for (const MX_BODY_t piece : pieces) {
    EXPECT_NEAR(Area(piece), 0.01, 1e-12);
    EXPECT_THAT(piece, ChecksClean());
  }
}

TEST_F(LocalEdits, DeletingABoreFillsIt) {
  const MX_BODY_t plate = DrilledPlate(1);
  const MX_FACE_t bore = Faces(plate)[6];
  EXPECT_EQ(Ask(MX_FACE_delete, 1, &bore, MX_HEAL_grow, 1, 1), Tags{plate});
  EXPECT_NEAR(Volume(plate), kPlatePitch * kPlatePitch * kPlateThickness, 1e-14);
  EXPECT_THAT(plate, ChecksClean());
}

TEST_F(LocalEdits, AFrameIsImprintedOnTheFaceThatItLiesOn) {
  const MX_BODY_t block = Block();
  Get(MX_STANDIN_add_frame, block, NewCircle({0.05, 0.05, 0.1}, {0, 0, 1}, 0.02));
  MX_TOPOL_imprint_frames_o_t options = MX_TOPOL_imprint_frames_o_defaults;
  options.tolerance = 1e-6;
  MX_TOPOL_imprint_frames_r_t result;
  ASSERT_OK(MX_TOPOL_imprint_frames(1, &block, &options, &result));
  ASSERT_EQ(result.n_new_topols, 2);
  EXPECT_NEAR(Area(result.new_topols[0]), kPi * 0.02 * 0.02, 1e-12);
  EXPECT_THAT(block, ChecksClean());
  ASSERT_OK(MX_TOPOL_imprint_frames_r_f(&result));
}

TEST_F(LocalEdits, ASurfaceIsFittedToACurvedBoundary) {
  const MX_BODY_t block = FilletedBlock();
  const MX_FACE_t fillet = Faces(block).back();
  const double volume = Volume(block);
  ASSERT_OK(MX_TOPOL_detach_geom(fillet));
  ASSERT_OK(MX_FACE_attach_surf_fitting(fillet, 1));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), volume, 1e-4 * volume);
}

// A sheet of one face, an eighth of a sphere, bounded by three quarter circles.
MX_BODY_t SphereOctant(double radius) {
  BodyTables tables;
  const int x = tables.AddVertex({radius, 0, 0});
  const int y = tables.AddVertex({0, radius, 0});
  const int z = tables.AddVertex({0, 0, radius});
  const std::vector<BodyTables::Use> uses{
      {tables.AddEdge(x, y, NewCircle({0, 0, 0}, {0, 0, 1}, radius)), true},
      {tables.AddEdge(y, z, NewCircle({0, 0, 0}, {1, 0, 0}, radius)), true},
      {tables.AddEdge(z, x, NewCircle({0, 0, 0}, {0, 1, 0}, radius)), true}};
  tables.AddLoop(tables.AddFace(NewSphere({0, 0, 0}, radius)), uses);
  return tables.Build(MX_BODY_type_sheet);
}

// A fitted surface passes near the points that it was fitted to and may bulge between them, where
// the edges must still lie on it within the resolution. At each size the surface is fitted, or
// else refused.
TEST_F(LocalEdits, ASurfaceFittedToABoundaryHoldsItsEdgesBetweenTheFittedPoints) {
  constexpr int kSteps = 1000;
  int fitted = 0;
  for (const double radius : {0.002, 0.2, 20.0}) {
    SCOPED_TRACE(radius);
    const MX_BODY_t octant = SphereOctant(radius);
    const MX_FACE_t face = Faces(octant)[0];
    ASSERT_OK(MX_TOPOL_detach_geom(face));
    if (MX_FACE_attach_surf_fitting(face, false) != MX_ERROR_none) continue;
    ++fitted;
    double gap = 0;
    for (int k = 0; k <= kSteps; ++k) {
      const double c = radius * std::cos(kPi / 2 * k / kSteps);
      const double s = radius * std::sin(kPi / 2 * k / kSteps);
      for (const MX_VECTOR_t onEdge : {MX_VECTOR_t{c, s, 0}, {0, c, s}, {s, 0, c}}) {
        gap = std::max(gap, DistanceTo(SurfOf(face), onEdge));
      }
    }
    EXPECT_LE(gap, 1e-8);
  }
  EXPECT_GT(fitted, 0);
}

// Turns the curve of a ring edge about the z axis, which leaves the circle where it was and moves
// the point at which its parameter starts.
void TurnRingCurve(MX_EDGE_t ring, double angle) {
  const MX_CURVE_t curve = CurveOf(ring);
  const MX_TRANSF_t turn =
      Get(MX_TRANSF_create_rotation, MX_VECTOR_t{0, 0, 0}, MX_VECTOR_t{0, 0, 1}, angle);
  const MX_GEOM_transform_2_o_t options = MX_GEOM_transform_2_o_defaults;
  MX_CURVE_t turned = MX_ENTITY_null;
  ASSERT_OK(MX_GEOM_transform_2(1, &curve, turn, &options, &turned, nullptr));
  ASSERT_OK(MX_ENTITY_delete(1, &turn));
  ASSERT_OK(MX_TOPOL_detach_geom(ring));
  ASSERT_OK(MX_EDGE_attach_curves(1, &ring, &turned));
}

// The two circles of a band run opposite ways and their areas cancel, so no plane or spline over
// them holds them; the surface ruled between them does, and for a cylinder or a cone it is that
// surface again, wherever each circle starts and however large the band is.
TEST_F(LocalEdits, TheBandOfACylinderOrConeIsRuledBetweenItsCircles) {
  struct Case {
    const char* name;
    MX_BODY_t (*make)(double size);
  };
  const Case cases[] = {
      {"cylinder", [](double size) { return CylinderBody(0.006 * size, 0.073 * size); }},
      {"cone", [](double size) { return ConeBody(0.03 * size, 0.01 * size, 0.02 * size); }}};
  for (const auto& [name, make] : cases) {
    for (const double size : {1.0, 100.0, 1000.0}) {
      SCOPED_TRACE(testing::Message() << name << " at " << size);
      const MX_BODY_t body = make(size);
      const Tags faces = Faces(body);
      const auto band =
          std::ranges::find_if(faces, [](MX_FACE_t face) { return Loops(face).size() == 2; });
      ASSERT_NE(band, faces.end());
      TurnRingCurve(Edges(*band)[0], 1.0);
      ASSERT_THAT(body, ChecksClean());
      const double volume = Volume(body);
      ASSERT_OK(MX_TOPOL_detach_geom(*band));
      ASSERT_OK(MX_FACE_attach_surf_fitting(*band, true));
      EXPECT_THAT(body, ChecksClean());
      EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
    }
  }
}

// A sheet of one face, a piece of a cylinder about the z axis between two arcs of `angle` and the
// straight lines that join their ends.
MX_BODY_t CylinderPiece(double radius, double height, double angle) {
  BodyTables tables;
  const auto at = [&](double turn, double z) {
    return MX_VECTOR_t{radius * std::cos(turn), radius * std::sin(turn), z};
  };
  const int a0 = tables.AddVertex(at(0, 0)), a1 = tables.AddVertex(at(angle, 0));
  const int b0 = tables.AddVertex(at(0, height)), b1 = tables.AddVertex(at(angle, height));
  const std::vector<BodyTables::Use> uses{
      {tables.AddEdge(a0, a1, NewCircle({0, 0, 0}, {0, 0, 1}, radius)), true},
      {tables.AddEdge(a1, b1, NewLine(at(angle, 0), at(angle, height))), true},
      {tables.AddEdge(b0, b1, NewCircle({0, 0, height}, {0, 0, 1}, radius)), false},
      {tables.AddEdge(b0, a0, NewLine(at(0, height), at(0, 0))), true}};
  tables.AddLoop(tables.AddFace(NewCylinder({0, 0, 0}, {0, 0, 1}, radius)), uses);
  return tables.Build(MX_BODY_type_sheet);
}

// A loop of four sides, two of them straight, is ruled between the other two, and a piece of a
// cylinder gets its cylinder back, at any size; straight sides made tolerant, with curves of their
// own on the surface that goes, get curves on the new one.
TEST_F(LocalEdits, AFaceOfFourSidesTwoOfThemStraightIsRuledBetweenTheOtherTwo) {
  for (const bool tolerant : {false, true}) {
    for (const double size : {1.0, 1000.0}) {
      SCOPED_TRACE(testing::Message() << (tolerant ? "tolerant" : "exact") << " at " << size);
      const MX_BODY_t piece = CylinderPiece(0.02 * size, 0.03 * size, 2.0);
      const MX_FACE_t face = Faces(piece)[0];
      if (tolerant) {
        for (const MX_EDGE_t edge : Edges(face)) {
          if (ClassOf(CurveOf(edge)) == MX_CLASS_line) MakeTolerant(edge, 1e-7 * size);
        }
      }
      ASSERT_THAT(piece, ChecksClean());
      const double area = Area(face);
      ASSERT_NEAR(area, 2.0 * 0.02 * 0.03 * size * size, 1e-9 * area);
      ASSERT_OK(MX_TOPOL_detach_geom(face));
      ASSERT_OK(MX_FACE_attach_surf_fitting(face, true));
      EXPECT_THAT(piece, ChecksClean());
      EXPECT_NEAR(Area(face), area, 1e-6 * area);
    }
  }
}

// A sheet of one face, a piece of a torus about the z axis between two of its parallels, from the
// tube's angle `low` to `high`, and two of its meridians, `angle` apart.
MX_BODY_t TorusPiece(double major, double minor, double angle, double low, double high) {
  BodyTables tables;
  const auto at = [&](double turn, double tube) {
    const double reach = major + minor * std::cos(tube);
    return MX_VECTOR_t{reach * std::cos(turn), reach * std::sin(turn), minor * std::sin(tube)};
  };
  const auto parallel = [&](double tube) {
    return NewCircle({0, 0, minor * std::sin(tube)}, {0, 0, 1}, major + minor * std::cos(tube));
  };
  const auto meridian = [&](double turn) {
    return NewCircle({major * std::cos(turn), major * std::sin(turn), 0},
                     {std::sin(turn), -std::cos(turn), 0}, minor);
  };
  const int a0 = tables.AddVertex(at(0, low)), a1 = tables.AddVertex(at(angle, low));
  const int b0 = tables.AddVertex(at(0, high)), b1 = tables.AddVertex(at(angle, high));
  const std::vector<BodyTables::Use> uses{{tables.AddEdge(a0, a1, parallel(low)), true},
                                          {tables.AddEdge(a1, b1, meridian(angle)), true},
                                          {tables.AddEdge(b0, b1, parallel(high)), false},
                                          {tables.AddEdge(a0, b0, meridian(0)), false}};
  tables.AddLoop(tables.AddFace(NewTorus({0, 0, 0}, {0, 0, 1}, major, minor)), uses);
  return tables.Build(MX_BODY_type_sheet);
}

// A loop of four sides between two arcs about one axis, the other two one curve turned about it,
// is swept by turning that curve, and a piece of a torus gets its torus back.
TEST_F(LocalEdits, AFaceOfFourSidesBetweenTwoArcsAboutOneAxisIsSweptRoundIt) {
  for (const double size : {1.0, 1000.0}) {
    SCOPED_TRACE(size);
    const MX_BODY_t piece = TorusPiece(0.05 * size, 0.01 * size, 1.2, -0.6, 0.9);
    const MX_FACE_t face = Faces(piece)[0];
    ASSERT_THAT(piece, ChecksClean());
    const double area = Area(face);
    ASSERT_NEAR(area,
                1.2 * 0.01 * (0.05 * 1.5 + 0.01 * (std::sin(0.9) - std::sin(-0.6))) * size * size,
                1e-9 * area);
    ASSERT_OK(MX_TOPOL_detach_geom(face));
    ASSERT_OK(MX_FACE_attach_surf_fitting(face, true));
    EXPECT_THAT(piece, ChecksClean());
    EXPECT_NEAR(Area(face), area, 1e-6 * area);
  }
}

// A sheet of one face, a band of `surface`, which is turned about the z axis and reaches
// `reach(z)` from it at the height z: from a circle at the height 0 to one at `height` that has a
// notch `depth` deep and `width` radians wide, whose sides are straight. The upper loop turns at
// the notch's four corners.
MX_BODY_t NotchedBand(MX_SURF_t surface, const std::function<double(double)>& reach, double height,
                      double depth, double width) {
  BodyTables tables;
  const auto at = [&](double turn, double z) {
    return MX_VECTOR_t{reach(z) * std::cos(turn), reach(z) * std::sin(turn), z};
  };
  const auto circle = [&](double z) { return NewCircle({0, 0, z}, {0, 0, 1}, reach(z)); };
  const double low = height - depth;
  const int topRight = tables.AddVertex(at(width / 2, height));
  const int topLeft = tables.AddVertex(at(-width / 2, height));
  const int lowRight = tables.AddVertex(at(width / 2, low));
  const int lowLeft = tables.AddVertex(at(-width / 2, low));
  const int face = tables.AddFace(surface);
  tables.AddLoop(face, {{tables.AddRing(circle(0)), true}});
  tables.AddLoop(
      face,
      {{tables.AddEdge(topRight, topLeft, circle(height)), false},
       {tables.AddEdge(lowRight, topRight, NewLine(at(width / 2, low), at(width / 2, height))),
        false},
       {tables.AddEdge(lowLeft, lowRight, circle(low)), false},
       {tables.AddEdge(lowLeft, topLeft, NewLine(at(-width / 2, low), at(-width / 2, height))),
        true}});
  return tables.Build(MX_BODY_type_sheet);
}

// Gives each edge but the first of the face the spline of its curve.
void GiveSplineCurves(MX_FACE_t face) {
  const Tags edges = Edges(face);
  for (std::size_t i = 1; i < edges.size(); ++i) {
    MX_EDGE_t edge = edges[i];
    MX_CURVE_t spline = AsSpline(CurveOf(edge));
    ASSERT_OK(MX_TOPOL_detach_geom(edge));
    ASSERT_OK(MX_EDGE_attach_curves(1, &edge, &spline));
  }
}

// A face whose whole boundary lies on one line or circle turned about the axis of its circles gets
// the surface swept by turning that, whatever corners its loops have and whichever of its sides
// are arcs: a band of a cylinder or a cone whose upper loop has a notch, which no ruling between
// the loops follows, and a piece of a torus of which one side is an arc and the others splines.
TEST_F(LocalEdits, AFaceWhoseBoundaryLiesOnOneTurnedLineOrCircleIsSweptRoundTheAxis) {
  constexpr double kTan = 0.3;
  struct Case {
    const char* name;
    std::function<MX_BODY_t(double size)> make;
    std::function<MX_SURF_t(double size)> surface;
  };
  const Case cases[] = {
      {"notched cylinder",
       [](double size) {
         return NotchedBand(
             NewCylinder({0, 0, 0}, {0, 0, 1}, 0.004 * size), [=](double) { return 0.004 * size; },
             0.004 * size, 0.0019 * size, 0.25);
       },
       [](double size) {
         return NewCylinder({0, 0, 0}, {0, 0, 1}, 0.004 * size);
       }},
      {"notched cone",
       [](double size) {
         return NotchedBand(
             NewCone({0, 0, 0}, {0, 0, 1}, 0.02 * size, std::atan(kTan)),
             [=](double z) { return 0.02 * size + kTan * z; }, 0.004 * size, 0.0014 * size, 1.0);
       },
       [](double size) {
         return NewCone({0, 0, 0}, {0, 0, 1}, 0.02 * size, std::atan(kTan));
       }},
      {"torus of spline sides",
       [](double size) {
         const MX_BODY_t piece = TorusPiece(0.05 * size, 0.01 * size, 1.2, -0.6, 0.9);
         GiveSplineCurves(Faces(piece)[0]);
         return piece;
       },
       [](double size) {
         return NewTorus({0, 0, 0}, {0, 0, 1}, 0.05 * size, 0.01 * size);
       }}};
  for (const auto& [name, make, surface] : cases) {
    for (const double size : {1.0, 1000.0}) {
      SCOPED_TRACE(testing::Message() << name << " at " << size);
      const MX_BODY_t sheet = make(size);
      const MX_FACE_t face = Faces(sheet)[0];
      ASSERT_THAT(sheet, ChecksClean());
      const double area = Area(face);
      ASSERT_OK(MX_TOPOL_detach_geom(face));
      const MX_ERROR_t fitted = MX_FACE_attach_surf_fitting(face, true);
      EXPECT_EQ(fitted, MX_ERROR_none);
      if (fitted != MX_ERROR_none) continue;
      EXPECT_THAT(sheet, ChecksClean());
      EXPECT_NEAR(Area(face), area, 1e-6 * area);
      EXPECT_LE(GreatestGap(SurfOf(face), surface(size)), 1e-8 * size);
    }
  }
}

}  // namespace
}  // namespace support

namespace support {
namespace {

// The vertices that the kernel's report names as having another precision.
std::vector<MX_ENTITY_t> ReportedPrecisionChanges() {
  MX_REPORT_r_t answer{};
  EXPECT_OK(MX_REPORT_ask(Get(MX_REPORT_find, MX_REPORT_kernel_name), &answer));
  std::vector<MX_ENTITY_t> vertices;
  for (int i = 0; i < answer.n_items; ++i) {
    if (answer.items[i].kind != MX_REPORT_item_track) continue;
    const auto* record = static_cast<MX_REPORT_track_record_t*>(answer.items[i].record);
    if (record->track != MX_RECORD_vertex_precision_changed) continue;
    vertices.insert(vertices.end(), record->original_topols,
                    record->original_topols + record->n_original_topols);
  }
  EXPECT_OK(MX_REPORT_r_f(&answer));
  return vertices;
}

TEST_F(LocalEdits, AReportedChangeNamesTheVerticesWhosePrecisionItChanged) {
  const MX_BODY_t pyramid =
      Polyhedron({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}, {0.05, 0.05, 0.05}},
                 {{0, 3, 2, 1}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}});
  const MX_FACE_t side = Faces(pyramid)[1];
  const MX_VERTEX_t apex = VertexAt(pyramid, {0.05, 0.05, 0.05});
  const MX_SURF_t shifted = NewPlane({0, -2e-6, 0}, {0, -1, 1});
  const int index = 0;
  MX_FACE_change_t change = MX_FACE_change_defaults;
  change.kind = MX_CHANGE_replace;
  change.surf = shifted;
  change.sense = true;
  const MX_CHANGE_replace_o_t replacing = MX_CHANGE_replace_o_defaults;
  change.replace_options = &replacing;
  MX_FACE_change_o_t options = MX_FACE_change_o_defaults;
  options.report = MX_CHANGE_REPORT_on;
  MX_TOPOL_local_r_t result{};
  ASSERT_OK(MX_FACE_change(1, &side, &index, 1, &change, 1e-5, &options, nullptr, &result));
  EXPECT_EQ(result.status, MX_LOCAL_done);
  EXPECT_OK(MX_TOPOL_local_r_f(&result));
  // The four sides no longer meet in a point.
  EXPECT_GT(Precision(apex), 1e-6);
  std::vector<MX_ENTITY_t> changed;
  for (const MX_VERTEX_t vertex : Vertices(side)) {
    if (Precision(vertex) != 5e-9) changed.push_back(vertex);
  }
  EXPECT_THAT(ReportedPrecisionChanges(), ::testing::UnorderedElementsAreArray(changed));
  EXPECT_THAT(pyramid, ChecksClean());
}

}  // namespace
// The two ends of the bottom's first edge swapped, and the edge made tolerant with its curve kept
// as its nominal curve. A change that only fits the bottom's edges again puts the two vertices back
// where the sides meet, so that the edge runs the other way along that curve: the nominal curve
// turns with it.
TEST_F(LocalEdits, ANominalCurveRunsWithItsEdgeAfterTheVerticesAreFittedBack) {
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  const MX_LOOP_t loop = Loops(bottom).front();
  const MX_EDGE_t edge = EdgeOf(Get(MX_LOOP_ask_first_fin, loop));
  CrossLoop(loop);
  ASSERT_OK(MX_BODY_set_curve_nmnl_state(block, MX_NOMINAL_state_on));
  const MX_EDGE_set_precision_2_o_t precision = MX_EDGE_set_precision_2_o_defaults;
  int newEdges = 0;
  ASSERT_OK(MX_EDGE_set_precision_2(edge, 1e-5, &precision, &newEdges, nullptr));
  const MX_CURVE_t nominal = Get(MX_EDGE_ask_curve_nmnl, edge);
  ASSERT_NE(nominal, MX_ENTITY_null);
  const int index = 0;
  MX_FACE_change_t change = MX_FACE_change_defaults;
  change.kind = MX_CHANGE_none;
  const MX_FACE_change_o_t options = MX_FACE_change_o_defaults;
  MX_TOPOL_local_r_t result{};
  ASSERT_OK(MX_FACE_change(1, &bottom, &index, 1, &change, 1e-5, &options, nullptr, &result));
  EXPECT_EQ(result.status, MX_LOCAL_done);
  EXPECT_OK(MX_TOPOL_local_r_f(&result));
  EXPECT_EQ(Get(MX_EDGE_ask_curve_nmnl, edge), nominal);
  EXPECT_THAT(block, ChecksClean());
}

}  // namespace support
