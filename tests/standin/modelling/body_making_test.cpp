// Sheets, lofts, face deletion and booleans.
#include <numbers>

#include <vormel/booleans.h>
#include <vormel/deletion.h>
#include <vormel/face_repair.h>
#include <vormel/lofting.h>
#include <vormel/sheets.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/measures.h"
#include "support/structure.h"

namespace support {
namespace {

constexpr double kPi = std::numbers::pi;

using Sheets = KernelTest;
using FaceDeletion = KernelTest;
using Booleans = KernelTest;

TEST_F(Sheets, CoverABoxWithSeamsAndPoles) {
  // The counts are faces, loops, edges and vertices. A seam makes no edge: the full cylinder has
  // two rings without vertices, each a loop of its own.
  struct Case {
    MX_SURF_t surf;
    MX_UVBOX_t box;
    Counts counts;
    double area;
  };
  // The cone has radius 1 at v = 0 and narrows to its apex at v = -1, so one side of the box
  // shrinks to a point and three edges are left. Its area is half the angle times radius times
  // slant, 0.5 * 2 * 1 * sqrt(2). The last case is a lune from pole to pole, where two sides
  // shrink and the area is twice the angle.
  for (const Case& c : {
           Case{NewPlane({0, 0, 0}, {0, 0, 1}), {0, 0, 1, 2}, {1, 1, 4, 4}, 2},
           Case{NewCylinder({0, 0, 0}, {0, 0, 1}, 1), {0, 0, 2 * kPi, 1}, {1, 2, 2, 0}, 2 * kPi},
           Case{NewCone({0, 0, 0}, {0, 0, 1}, 1, kPi / 4),
                {0, -1, 2, 0},
                {1, 1, 3, 3},
                std::sqrt(2)},
           Case{NewSphere({0, 0, 0}, 1), {0, 0, 2 * kPi, kPi / 2}, {1, 1, 1, 0}, 2 * kPi},
           Case{NewSphere({0, 0, 0}, 1), {0, -kPi / 2, 1, kPi / 2}, {1, 1, 2, 2}, 2},
       }) {
    const MX_BODY_t sheet = Get(MX_SURF_make_sheet_body, c.surf, c.box);
    EXPECT_EQ(CountsOf(sheet), c.counts);
    EXPECT_NEAR(Area(sheet), c.area, 1e-8);
    EXPECT_THAT(sheet, ChecksClean());
  }
}

TEST_F(Sheets, ComeBackFromTrimmedOutput) {
  const MX_BODY_t plate = DrilledPlate(1);
  const MX_BODY_t lune =
      Get(MX_SURF_make_sheet_body, NewSphere({0, 0, 0}, 0.1), MX_UVBOX_t{0, 0, 1, kPi / 2});
  // A face with a hole in it, the wall of that hole, a piece of sphere that reaches the pole, and
  // a free-form face.
  for (const MX_FACE_t face :
       {Faces(plate)[1], Faces(plate)[6], Faces(lune)[0], Faces(SplineSheet())[0]}) {
    MX_FACE_output_surf_trimmed_o_t options = MX_FACE_output_surf_trimmed_o_defaults;
    // Finer than the 1e-6 with which the sheet is made again, so that the ends of neighbouring
    // curves meet within that tolerance.
    options.curve_tolerance = 1e-8;
    MX_SURF_t surf;
    MX_LOGICAL_t sense;
    MX_SURF_trim_data_t data;
    ASSERT_OK(MX_FACE_output_surf_trimmed(face, &options, &surf, &sense, &data, nullptr));
    MX_BODY_t sheet;
    MX_SHEET_t status;
    ASSERT_OK(MX_SURF_make_sheet_trimmed(surf, data, 1e-6, nullptr, &sheet, &status));
    EXPECT_EQ(status, MX_SHEET_valid);
    // The new sheet stands on the very surface it was given, not on a copy.
    EXPECT_EQ(SurfOf(Faces(sheet)[0]), surf);
    EXPECT_NEAR(Area(sheet), Area(face), 1e-5 * Area(face));
    EXPECT_THAT(sheet, ChecksClean());

    // Leaves half of the first curve as the whole trim, which closes no loop. The call still
    // succeeds and makes a sheet, and only the status tells that it is faulty.
    data.n_spcurves = 1;
    data.intervals[0].high = 0.5 * (data.intervals[0].low + data.intervals[0].high);
    ASSERT_OK(MX_SURF_make_sheet_trimmed(surf, data, 1e-6, nullptr, &sheet, &status));
    EXPECT_EQ(status, MX_SHEET_faulty);
    // Changing the number of curves did not touch the arrays, so each is freed whole by its own
    // pointer.
    for (void* array : std::initializer_list<void*>{data.spcurves, data.intervals, data.trim_loop,
                                                    data.trim_set}) {
      EXPECT_OK(MX_MEMORY_free(array));
    }
  }
}

// A repair can leave an edge whose vertices have met, which runs over no stretch of its curve:
// there is no curve in parameter space to make for its fins.
TEST_F(Sheets, AreNotOutputTrimmedOverAnEdgeOfNoLength) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(block)[0];
  const auto [start, end] = EndsOf(edge);
  const MX_VECTOR_t from = Position(start), to = Position(end);
  // Moves the end vertex onto the start. If the edge ran from x = 0 to x = 0.1, the end would move
  // by -0.1. The curve stays as it is.
  DisplaceVertex(end, {from.x - to.x, from.y - to.y, from.z - to.z});
  // Every face at the edge has it in its boundary, so each must be refused. The refused call
  // leaves no arrays to free.
  for (const MX_FACE_t face : Faces(edge)) {
    MX_FACE_output_surf_trimmed_o_t options = MX_FACE_output_surf_trimmed_o_defaults;
    MX_SURF_t surf;
    MX_LOGICAL_t sense;
    MX_SURF_trim_data_t data;
    EXPECT_EQ(MX_FACE_output_surf_trimmed(face, &options, &surf, &sense, &data, nullptr),
              MX_ERROR_bad_interval);
  }
}

// Trim data of straight SP-curves on a plane, one loop per list of corners, each loop closed.
struct TrimLoops {
  // These four run side by side: the same index in each belongs to one curve.
  std::vector<MX_CURVE_t> spcurves;
  std::vector<MX_INTERVAL_t> intervals;
  std::vector<int> loops;
  // One set for all the curves, so the loops together bound a single face.
  std::vector<int> sets;

  // The last corner is joined to the first by the remainder: four corners give the curves 0-1,
  // 1-2, 2-3 and 3-0.
  TrimLoops(MX_SURF_t plane, const std::vector<std::vector<MX_UV_t>>& corners) {
    for (std::size_t loop = 0; loop < corners.size(); ++loop) {
      const std::vector<MX_UV_t>& ring = corners[loop];
      for (std::size_t i = 0; i < ring.size(); ++i) {
        spcurves.push_back(NewSpCurve(plane, {ring[i], ring[(i + 1) % ring.size()]}));
        intervals.push_back(CurveInterval(spcurves.back()));
        loops.push_back(static_cast<int>(loop));
        sets.push_back(0);
      }
    }
  }
  // The data points into the vectors, so this object must outlive it and must not grow while it is
  // in use.
  MX_SURF_trim_data_t Data() {
    return {static_cast<int>(spcurves.size()), spcurves.data(), intervals.data(), loops.data(),
            sets.data()};
  }
};

// The corner lists below are written as multiples of this, so the cases keep their meaning if it
// changes.
constexpr double kTrimTolerance = 1e-4;
const std::vector<MX_UV_t> kUnitSquare{{0, 0}, {1, 0}, {1, 1}, {0, 1}};

struct TrimCase {
  const char* name;
  std::vector<std::vector<MX_UV_t>> corners;
  MX_SHEET_t status;
  // The edges that must be left in the sheet, after curves that are too short have been closed.
  std::size_t edges;
};

// Makes the sheet, and checks its status and its edges, and that the status is the face check's.
void ExpectTrimmedSheet(const TrimCase& c) {
  // The name of the case is what tells the failures of the table-driven tests apart.
  SCOPED_TRACE(c.name);
  const MX_SURF_t plane = NewPlane({0, 0, 0}, {0, 0, 1});
  TrimLoops trim(plane, c.corners);
  MX_BODY_t sheet = MX_ENTITY_null;
  MX_SHEET_t status = 0;
  // The call must succeed even for a faulty sheet: the body is made either way, and the status
  // carries the verdict.
  ASSERT_OK(
      MX_SURF_make_sheet_trimmed(plane, trim.Data(), kTrimTolerance, nullptr, &sheet, &status));
  EXPECT_EQ(status, c.status);
  EXPECT_EQ(Edges(sheet).size(), c.edges);
  // The face check is run separately, so a status that only repeats what the case expects is not
  // enough.
  const auto faults = Faults(Faces(sheet).front());
  EXPECT_EQ(faults.empty(), status == MX_SHEET_valid) << ::testing::PrintToString(faults);
}

TEST_F(Sheets, AreValidOnlyWhenTheirFaceChecksClean) {
  // The hole runs the other way round than the square, as a hole should, so only its place is
  // wrong. The piece of 1.5e-4 is too long to be closed at 1e-4, but too short to keep its ends
  // apart. The tiny loop has sides of 0.5e-4, 0.71e-4 and 0.5e-4; although all are below the
  // tolerance, its three edges stay.
  for (const TrimCase& c : {
           TrimCase{"square", {kUnitSquare}, MX_SHEET_valid, 4},
           TrimCase{"a hole loop that lies outside the square",
                    {kUnitSquare, {{2, 0}, {2, 0.2}, {2.2, 0.2}, {2.2, 0}}},
                    MX_SHEET_faulty,
                    8},
           TrimCase{"a piece of one and a half times the tolerance, whose vertices touch",
                    {{{0, 0}, {1, 0}, {1, 1}, {1 - 1.5 * kTrimTolerance, 1}, {0, 1}}},
                    MX_SHEET_faulty,
                    5},
           TrimCase{"a loop of nothing but pieces shorter than the tolerance",
                    {{{0, 0}, {0.5 * kTrimTolerance, 0}, {0, 0.5 * kTrimTolerance}}},
                    MX_SHEET_faulty,
                    3},
       }) {
    ExpectTrimmedSheet(c);
  }
}

// A trim curve no longer than the tolerance is a gap that is closed, not an edge whose vertices
// touch.
TEST_F(Sheets, CloseTrimCurvesShorterThanTheTolerance) {
  // One short piece takes the five corners to four edges. Two in a row take six corners to four,
  // and together they move the corner by 0.8 of the tolerance. At three times the tolerance the
  // piece stays an edge and its vertices are far enough apart to be valid.
  for (const TrimCase& c : {
           TrimCase{"a piece of half the tolerance at a corner",
                    {{{0, 0}, {1, 0}, {1, 1}, {1 - 0.5 * kTrimTolerance, 1}, {0, 1}}},
                    MX_SHEET_valid,
                    4},
           TrimCase{"two such pieces in a row",
                    {{{0, 0},
                      {1, 0},
                      {1, 1},
                      {1 - 0.4 * kTrimTolerance, 1},
                      {1 - 0.8 * kTrimTolerance, 1},
                      {0, 1}}},
                    MX_SHEET_valid,
                    4},
           TrimCase{"a piece of three times the tolerance, which stays",
                    {{{0, 0}, {1, 0}, {1, 1}, {1 - 3 * kTrimTolerance, 1}, {0, 1}}},
                    MX_SHEET_valid,
                    5},
       }) {
    ExpectTrimmedSheet(c);
  }
}

TEST_F(Sheets, AreCopiedFromFacesPieceByPiece) {
  const MX_BODY_t block = Block();
  const auto digest = DigestOf(block);
  MX_FACE_make_sheet_bodies_o_t options = MX_FACE_make_sheet_bodies_o_defaults;
  // The two faces do not touch, and disconnected bodies are not allowed, so each face has to
  // become a body of its own.
  options.allow_disconnected = false;
  int count;
  MX_BODY_t* bodies;
  ASSERT_OK(MX_FACE_make_sheet_bodies(2, Faces(block).data(), &options, &count, &bodies, nullptr));
  EXPECT_THAT(Take(count, bodies), ::testing::ElementsAre(ChecksClean(), ChecksClean()));
  // The sheets are copies, so the block must be exactly as it was.
  EXPECT_EQ(DigestOf(block), digest);
}

TEST_F(Sheets, AreLoftedFromAPointOrAWire) {
  const auto circle = [](double z) {
    return Get(MX_CURVE_make_wire_body, NewCircle({0, 0, z}, {0, 0, 1}, 0.03),
               MX_INTERVAL_t{0, 2 * kPi});
  };
  // A body that is a single point, which lets the loft narrow to a tip.
  const MX_BODY_t apex = Get(MX_POINT_make_minimum_body, NewPoint({0, 0, 0}));
  // Between two circles of radius 0.03 that lie 0.04 apart the loft is a cylinder wall, 2 * pi *
  // 0.03 * 0.04. From the point it is a cone whose slant is 0.05, by the triangle of 0.03, 0.04
  // and 0.05, which gives pi * 0.03 * 0.05.
  for (const auto& [first, area] :
       {std::pair{circle(0), 2 * kPi * 0.03 * 0.04}, std::pair{apex, kPi * 0.03 * 0.05}}) {
    const MX_BODY_t profiles[] = {first, circle(0.04)};
    const MX_BODY_make_lofted_body_o_t options = MX_BODY_make_lofted_body_o_defaults;
    MX_BODY_tracked_loft_r_t loft;
    ASSERT_OK(MX_BODY_make_lofted_body(2, profiles, nullptr, &options, &loft));
    // Success of the call does not yet mean that there is a loft, so the status is checked before
    // the body is used.
    ASSERT_EQ(loft.status, MX_LOFT_done);
    EXPECT_NEAR(Area(loft.body), area, 1e-3 * area);
    EXPECT_THAT(loft.body, ChecksClean());
    EXPECT_OK(MX_BODY_tracked_loft_r_f(&loft));
  }
}

TEST_F(Sheets, AreLoftedAlongTheirGuides) {
  const auto wire = [](MX_CURVE_t curve) {
    return Get(MX_CURVE_make_wire_body, curve, CurveInterval(curve));
  };
  // Two straight profiles, and beside each end of them a guide that bulges upward between them.
  const MX_BODY_t profiles[] = {wire(NewBCurve({{0, 0, 0}, {0.1, 0, 0}})),
                                wire(NewBCurve({{0, 0.1, 0}, {0.1, 0.1, 0}}))};
  // With one guide only one side of the loft is led, with two both are, and the two bulge by
  // different heights.
  for (const int count : {1, 2}) {
    SCOPED_TRACE(count);
    // The guide begins and ends at the ends of the two profiles, so that it meets both of them.
    std::vector<MX_CURVE_t> guideCurves{NewBCurve({{0, 0, 0}, {0, 0.05, 0.04}, {0, 0.1, 0}})};
    if (count == 2)
      guideCurves.push_back(NewBCurve({{0.1, 0, 0}, {0.1, 0.05, 0.02}, {0.1, 0.1, 0}}));
    std::vector<MX_BODY_t> guides;
    for (const MX_CURVE_t curve : guideCurves) guides.push_back(wire(curve));
    MX_BODY_make_lofted_body_o_t options = MX_BODY_make_lofted_body_o_defaults;
    options.n_guides = static_cast<int>(guides.size());
    // The options only point at the guides, so the vector has to stay unchanged until the loft is
    // made.
    options.guides = guides.data();
    MX_BODY_tracked_loft_r_t loft;
    ASSERT_OK(MX_BODY_make_lofted_body(2, profiles, nullptr, &options, &loft));
    ASSERT_EQ(loft.status, MX_LOFT_done);
    const MX_SURF_t surf = SurfOf(Faces(loft.body).front());
    // The surface must run through the guides, not just near them, and through both profiles as
    // well.
    for (const MX_CURVE_t curve : guideCurves) EXPECT_LE(GreatestGap(curve, surf), 1e-5);
    for (const MX_BODY_t profile : profiles) {
      EXPECT_LE(GreatestGap(Get(MX_EDGE_ask_curve, Edges(profile).front()), surf), 1e-5);
    }
    EXPECT_THAT(loft.body, ChecksClean());
    EXPECT_OK(MX_BODY_tracked_loft_r_f(&loft));
  }
}

TEST_F(Sheets, GetAFittedSurfaceAndNewParameters) {
  const MX_BODY_t block = Block();
  // Leaves the face without a surface, so the next call has to work one out from what surrounds
  // it. The volume shows whether it is the old plane: 0.1 cubed is 1e-3.
  ASSERT_OK(MX_TOPOL_detach_geom(Faces(block)[1]));
  ASSERT_OK(MX_FACE_attach_surf_fitting(Faces(block)[1], true));
  EXPECT_NEAR(Volume(block), 1e-3, 1e-12);

  const MX_FACE_t face = Faces(SplineSheet())[0];
  const double area = Area(face);
  // Only the range of u is given. The area must stay the same, as new parameters do not move a
  // point of the surface.
  const MX_FACE_reparameterise_surf_o_t options{
      .method = MX_REPARAM_METHOD_to_ranges, .have_u_range = true, .u_range = {2, 5}};
  MX_FACE_reparameterise_surf_r_t result;
  ASSERT_OK(MX_FACE_reparameterise_surf(1, &face, &options, &result));
  EXPECT_OK(MX_FACE_reparameterise_surf_r_f(&result));
  EXPECT_EQ(SurfBox(SurfOf(face)).umax, 5);
  EXPECT_NEAR(Area(face), area, 1e-12);
}

TEST_F(Sheets, GetParametersAsLongAsTheirLinesWhenTheKernelChooses) {
  const MX_FACE_t face = Faces(SplineSheet())[0];
  const double area = Area(face);
  const MX_FACE_reparameterise_surf_o_t options = MX_FACE_reparameterise_surf_o_defaults;
  MX_FACE_reparameterise_surf_r_t result;
  ASSERT_OK(MX_FACE_reparameterise_surf(1, &face, &options, &result));
  ASSERT_EQ(result.n_outcomes, 1);
  EXPECT_EQ(result.outcomes[0].status, MX_REPARAM_changed);
  // Freed before the second call, which writes its answer over the same structure.
  EXPECT_OK(MX_FACE_reparameterise_surf_r_f(&result));
  // The sheet is 0.1 square with a bump, so its middle lines are a little longer than 0.1.
  const MX_UVBOX_t box = SurfBox(SurfOf(face));
  EXPECT_GT(box.umax - box.umin, 0.1);
  EXPECT_LT(box.umax - box.umin, 0.12);
  EXPECT_NEAR(Area(face), area, 1e-12);
  EXPECT_THAT(BodyOf(face), ChecksClean());
  // Asked again, it has nothing to change.
  ASSERT_OK(MX_FACE_reparameterise_surf(1, &face, &options, &result));
  ASSERT_EQ(result.n_outcomes, 1);
  EXPECT_EQ(result.outcomes[0].status, MX_REPARAM_unchanged);
  EXPECT_OK(MX_FACE_reparameterise_surf_r_f(&result));
}

TEST_F(Sheets, OneCurveFollowsAChainOfEdges) {
  // Two straight edges of 0.1 and 0.2 in one line. The one curve has to run from the start of the
  // first to the end of the second, 0.3 away.
  const Tags edges = Edges(Wire({{0, 0, 0}, {0.1, 0, 0}, {0.3, 0, 0}}));
  const MX_EDGE_make_curve_o_t options{.reference_edge = edges[1]};
  MX_ENTITY_track_r_t tracking;
  ASSERT_OK(MX_EDGE_make_curve(2, edges.data(), 1e-6, &options, &tracking));
  ASSERT_EQ(tracking.n_track_records, 1);
  const MX_CURVE_t curve = tracking.track_records[0].product_entities[0];
  EXPECT_THAT(CurvePoint(curve, 0), IsAt({0, 0, 0}));
  EXPECT_THAT(CurvePoint(curve, 1), IsAt({0.3, 0, 0}));
  EXPECT_OK(MX_ENTITY_track_r_f(&tracking));
}

// Hands back the code instead of checking it, because one of its callers expects a refusal.
MX_ERROR_t DeleteAndHeal(const Tags& faces) {
  const MX_FACE_delete_2_o_t options = MX_FACE_delete_2_o_defaults;
  return MX_FACE_delete_2(static_cast<int>(faces.size()), faces.data(), &options, nullptr);
}

TEST_F(FaceDeletion, HealsHolesBlendsChamfersAndCavities) {
  // A tetrahedron cut off at half its height. Without the cut its sides meet again at (0, 0, 1),
  // which gives the volume 1/6 instead of 7/48.
  const MX_BODY_t clipped =
      Polyhedron({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0.5}, {0.5, 0, 0.5}, {0, 0.5, 0.5}},
                 {{0, 2, 1}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}, {3, 4, 5}});
  // A unit square with one corner cut by 0.2 both ways. The volume is 0.98, and 1 once the two
  // walls have been extended to meet.
  const MX_BODY_t chamfered = Prism({{0, 0, 0}, {1, 0, 0}, {1, 0.8, 0}, {0.8, 1, 0}, {0, 1, 0}}, 1);
  // The first six faces are the outside, so those from the seventh on are the cavity.
  const Tags hollow = Faces(HollowBlock());
  for (const auto& [faces, volume] : std::vector<std::pair<Tags, double>>{
           {{Faces(DrilledPlate(1)).back()}, kPlatePitch * kPlatePitch * kPlateThickness},
           {{Faces(FilletedBlock()).back()}, 1e-3},
           {{FaceAt(chamfered, {0.9, 0.9, 0.5})}, 1},
           {{Faces(clipped).back()}, 1.0 / 6},
           {{hollow.begin() + 6, hollow.end()}, 1e-3}}) {
    SCOPED_TRACE(volume);
    // Asked before the deletion, after which the face is no longer there to ask.
    const MX_BODY_t body = BodyOf(faces[0]);
    EXPECT_OK(DeleteAndHeal(faces));
    EXPECT_NEAR(Volume(body), volume, 1e-9 * volume);
    EXPECT_THAT(body, ChecksClean());
  }
}

TEST_F(FaceDeletion, RefusesAWoundThatCannotClose) {
  // Healing extends the neighbours until they meet. The walls around a block's face are parallel
  // in pairs and never close over it, and the cylinder offers no better: a wall cannot close over
  // its cap, nor can two parallel caps meet.
  for (const MX_BODY_t body : {Block(), CylinderBody()}) {
    const auto digest = Digest();
    EXPECT_NE(DeleteAndHeal({Faces(body)[1]}), MX_ERROR_none);
    EXPECT_EQ(Digest(), digest);
  }
}

TEST_F(FaceDeletion, MovesACavityIntoASolidOfItsOwn) {
  const MX_BODY_t body = HollowBlock(0.1, 0.02);
  // Skips the six outer faces and hands over the six of the cavity. With walls of 0.02 its side is
  // 0.1 - 2 * 0.02 = 0.06, and the block that is left is full.
  const Tags solids = Ask(MX_FACE_remove_to_solid_bodies, 6, Faces(body).data() + 6, MX_HEAL_none,
                          MX_HEAL_none, false, nullptr, nullptr);
  ASSERT_THAT(solids, ::testing::ElementsAre(ChecksClean()));
  EXPECT_NEAR(Volume(solids[0]), 0.06 * 0.06 * 0.06, 1e-12);
  EXPECT_NEAR(Volume(body), 1e-3, 1e-12);
}

TEST_F(FaceDeletion, WithoutHealingLeavesSheetsAndAtLastNothing) {
  const MX_BODY_t plate = DrilledPlate(1);
  const MX_FACE_t top = Faces(plate)[1];
  // Taking the wall of the hole away without healing opens the solid, so it becomes a sheet. The
  // two rings where the wall met the top and the bottom are now edges with one face each.
  ASSERT_OK(MX_FACE_delete_from_sheet_body(Faces(plate).back()));
  EXPECT_EQ(TypeOf(plate), MX_BODY_type_sheet);
  EXPECT_EQ(LaminarEdges(plate).size(), 2u);
  // The last loop of the top is the hole's. Without it the face covers the whole square again.
  ASSERT_OK(MX_LOOP_delete_from_sheet_body(1, &Loops(top).back()));
  EXPECT_NEAR(Area(top), kPlatePitch * kPlatePitch, 1e-12);
  EXPECT_THAT(plate, ChecksClean());
  // The wall is gone, so these six are all the faces that are left. The body itself survives
  // without them.
  ASSERT_OK(MX_FACE_delete_from_gen_body(6, Faces(plate).data()));
  EXPECT_EQ(TypeOf(plate), MX_BODY_type_empty);
}

// The target keeps its tag and takes in the tool, which must not exist afterwards. The target
// comes back so that the call can be used inside an expression.
MX_BODY_t Unite(MX_BODY_t target, MX_BODY_t tool) {
  const MX_BODY_boolean_2_o_t options = MX_BODY_boolean_2_o_defaults;
  MX_boolean_r_t result;
  EXPECT_OK(MX_BODY_boolean_2(target, 1, &tool, &options, nullptr, &result));
  EXPECT_OK(MX_boolean_r_f(&result));
  EXPECT_FALSE(Exists(tool));
  EXPECT_THAT(target, ChecksClean());
  return target;
}

TEST_F(Booleans, UniteSheetsThatOverlapOrAbut) {
  // The squares share a quarter: 0.01 + 0.01 - 0.0025 = 0.0175. The three faces are the shared
  // piece and what is left of each square.
  const MX_BODY_t overlapping = Unite(RectangleSheet(), RectangleSheet(0.1, 0.1, {0.05, 0.05, 0}));
  EXPECT_EQ(Faces(overlapping).size(), 3u);
  EXPECT_NEAR(Area(overlapping), 0.0175, 1e-12);
  const MX_BODY_t abutting = Unite(RectangleSheet(), RectangleSheet(0.1, 0.05, {0.1, 0.02, 0}));
  // The lower sheet touches the square's side from 0.02 to 0.07 and splits it in three. That makes
  // six edges on the square and three more on the other sheet, nine in all, with 4 + 4 vertices.
  EXPECT_EQ(CountsOf(abutting), (Counts{2, 2, 9, 8}));
}

// Two sheets 5e-6 apart are one within the boolean's tolerance of 1e-5, but where their edges
// there are tolerant to 1e-6, joining them would leave fin curves further apart than the edge
// holds: the boolean refuses and leaves both as they were. With exact edges there the join is
// sound.
TEST_F(Booleans, RefuseAJoinThatLeavesAFaceFaulty) {
  for (const bool tolerant : {true, false}) {
    SCOPED_TRACE(tolerant);
    const MX_BODY_t target = RectangleSheet(), tool = RectangleSheet(0.1, 0.1, {0.100005, 0, 0});
    if (tolerant) {
      // Both of the edges that face each other across the gap are made tolerant, one on each
      // sheet.
      MakeTolerant(EdgeAt(target, {0.1, 0.05, 0}), 1e-6);
      MakeTolerant(EdgeAt(tool, {0.100005, 0.05, 0}), 1e-6);
    }
    const MX_BODY_boolean_2_o_t options = MX_BODY_boolean_2_o_defaults;
    MX_boolean_r_t result;
    const MX_ERROR_t code = MX_BODY_boolean_2(target, 1, &tool, &options, nullptr, &result);
    // Freed whether or not the boolean succeeded, and before the checks.
    EXPECT_OK(MX_boolean_r_f(&result));
    EXPECT_THAT(target, ChecksClean());
    // The tool is used up only by a join that went through, so here it exists exactly when the
    // edges were tolerant.
    EXPECT_EQ(Exists(tool), tolerant);
    if (tolerant) {
      EXPECT_EQ(code, MX_ERROR_boolean_failed);
      EXPECT_THAT(tool, ChecksClean());
      EXPECT_EQ(Faces(target).size(), 1u);
    } else {
      EXPECT_OK(code);
      // Two squares that share one edge: 4 + 4 - 1 edges and 4 + 4 - 2 vertices.
      EXPECT_EQ(CountsOf(target), (Counts{2, 2, 7, 6}));
    }
  }
}

TEST_F(Booleans, ACavityStaysInItsSolid) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_BODY_t ball = Translate(SphereBody(0.1), {0.5, 0.5, 0.5});
  // The ball lies wholly inside and cuts no face, so the answer has to be the block itself with a
  // cavity, not a second body.
  EXPECT_EQ(Ask(MX_BODY_subtract_bodies, block, 1, &ball), Tags{block});
  EXPECT_NEAR(Volume(block), 1 - 4e-3 * kPi / 3, 1e-9);
}

TEST_F(Booleans, UniteAndSubtractSolids) {
  // The blocks share a cube of side 0.5, so 2 - 0.125 = 1.875. In the next case they are level at
  // top and bottom and share 0.5 * 0.5 * 1, so 2 - 0.25 = 1.75.
  EXPECT_NEAR(Volume(Unite(Block(1, 1, 1), Block(1, 1, 1, {0.5, 0.5, 0.5}))), 1.875, 1e-9);
  EXPECT_NEAR(Volume(Unite(Block(1, 1, 1), Block(1, 1, 1, {0.5, 0.5, 0}))), 1.75, 1e-9);
  const MX_BODY_t block = Block(1, 1, 1);
  // Reaches from z = -0.5 to 1.5 and so sticks out at both ends, which keeps its caps off the
  // block's faces.
  const MX_BODY_t drill = Translate(CylinderBody(0.2, 2), {0.5, 0.5, -0.5});
  EXPECT_EQ(Ask(MX_BODY_subtract_bodies, block, 1, &drill), Tags{block});
  EXPECT_NEAR(Volume(block), 1 - kPi * 0.04, 1e-9);
  EXPECT_THAT(block, ChecksClean());
  // A slab from x = 0.1 to 0.2 that is larger than the block in the other directions. It passes
  // beside the drilled hole, which begins at x = 0.3, and cuts the block in two.
  const MX_BODY_t saw = Block(0.1, 3, 3, {0.1, -1, -1});
  EXPECT_THAT(Ask(MX_BODY_subtract_bodies, block, 1, &saw),
              ::testing::ElementsAre(ChecksClean(), ChecksClean()));
}

}  // namespace
}  // namespace support
