// Cutting the faces of periodic surfaces at their seams and half periods, moving a seam away
// from a face instead, and splitting ring edges.
#include <cmath>
#include <cstdint>
#include <numbers>

#include <gmock/gmock.h>

#include <mendrix/preprocess.h>
#include <vormel/sheets.h>
#include <vormel/surface.h>

#include "core/preprocess/preprocess_operations.h"
#include "core/preprocess/split/periodic_face_splitter.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/imprint.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/structure.h"

namespace mendrix {
namespace {

using namespace support;
using FaceSplit = OperationTest;
using SeamLine = KernelTest;

constexpr double kPi = std::numbers::pi;

MND_BODY_output_preprocess_o_t Defaults() {
  MND_BODY_output_preprocess_o_t options = MND_BODY_output_preprocess_o_defaults;
  return options;
}

void SplitFacesOf(MX_BODY_t body, const MND_BODY_output_preprocess_o_t& options) {
  VHL_PreProcessOperations operations(body, &options, kCurrentBehaviour);
  EXPECT_TRUE(operations.SplitFaces(options.split_ring_edge_method,
                                    options.split_periodic_face_method, options.conceal_face_seam));
}

// A cylinder's side and its two ring edges: cut at the seam and half a period on, the side
// becomes two faces and each ring two edges; cut at the seam alone, one face and one edge each.
TEST_F(FaceSplit, CutsACylinderAtItsSeamAndHalfPeriod) {
  struct Case {
    MND_periodic_split_type_t method;
    Counts counts;
  };
  for (const Case& c : {Case{MND_periodic_split_type_seam_and_half, {4, 4, 6, 4}},
                        Case{MND_periodic_split_type_seam, {3, 3, 3, 2}}}) {
    SCOPED_TRACE(c.method);
    const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
    const double volume = Volume(cylinder);
    MND_BODY_output_preprocess_o_t options = Defaults();
    options.split_periodic_face_method = c.method;
    options.split_ring_edge_method = c.method;
    SplitFacesOf(cylinder, options);
    EXPECT_EQ(CountsOf(cylinder), c.counts);
    EXPECT_NEAR(Volume(cylinder), volume, 1e-8 * volume);
    EXPECT_THAT(cylinder, ChecksClean());
  }
}

// A face that lies within one period is not cut, whatever the method; with splitting off only
// the edge steps run, and they still split the rings.
TEST_F(FaceSplit, LeavesFacesThatDoNotWrapAndHonoursTheSwitch) {
  const MX_BODY_t block = Block();
  const Counts before = CountsOf(block);
  SplitFacesOf(block, Defaults());
  EXPECT_EQ(CountsOf(block), before);

  const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.split_periodic_faces = MX_LOGICAL_false;
  SplitFacesOf(cylinder, options);
  EXPECT_EQ(CountsOf(cylinder).faces, 3u);
  EXPECT_EQ(CountsOf(cylinder).edges, 4u);
  EXPECT_THAT(cylinder, ChecksClean());

  options.split_ring_edges = MX_LOGICAL_false;
  const MX_BODY_t untouched = CylinderBody(0.02, 0.05);
  const Counts plain = CountsOf(untouched);
  SplitFacesOf(untouched, options);
  EXPECT_EQ(CountsOf(untouched), plain);
}

// A sheet of a cylinder from -45 to +45 degrees about the seam.
MX_BODY_t SheetAcrossTheSeam() {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02);
  MX_UVBOX_t box{};
  EXPECT_EQ(MX_SURF_ask_uvbox(cylinder, &box), 0);
  MX_BODY_t sheet = 0;
  EXPECT_EQ(MX_SURF_make_sheet_body(cylinder, {-kPi / 4, 0.0, kPi / 4, 0.03}, &sheet), 0);
  return sheet;
}

TEST_F(FaceSplit, MovesTheSeamAwayFromAFaceOrCutsIt) {
  {
    const MX_BODY_t sheet = SheetAcrossTheSeam();
    const double area = Area(sheet);
    MND_BODY_output_preprocess_o_t options = Defaults();
    options.conceal_face_seam = MND_seam_conceal_yes;
    SplitFacesOf(sheet, options);
    ASSERT_EQ(Faces(sheet).size(), 1u);
    const MX_FACE_t face = Faces(sheet)[0];
    MX_UVBOX_t surfBox{};
    ASSERT_EQ(MX_SURF_ask_uvbox(SurfOf(face), &surfBox), 0);
    const MX_UVBOX_t faceBox = UvBoxOf(face);
    EXPECT_GT(faceBox.umin, surfBox.umin + 1e-9);
    EXPECT_LT(faceBox.umax, surfBox.umax - 1e-9);
    EXPECT_NEAR(Area(sheet), area, 1e-10 * area);
    EXPECT_THAT(sheet, ChecksClean());
  }
  {
    const MX_BODY_t sheet = SheetAcrossTheSeam();
    MND_BODY_output_preprocess_o_t options = Defaults();
    options.conceal_face_seam = MND_seam_conceal_no;
    options.split_periodic_face_method = MND_periodic_split_type_seam;
    SplitFacesOf(sheet, options);
    EXPECT_EQ(Faces(sheet).size(), 2u);
    EXPECT_THAT(sheet, ChecksClean());
  }
}

// A seam move whose fin curves cannot be asked is undone, and the face is cut at its seam on the
// surface it had.
TEST_F(FaceSplit, UndoesASeamMoveWhoseFinsCannotBeAsked) {
  const MX_BODY_t sheet = SheetAcrossTheSeam();
  const MX_SURF_t surf = SurfOf(Faces(sheet)[0]);
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.conceal_face_seam = MND_seam_conceal_yes;
  Fail("MX_FIN_ask_oriented_curve", MX_ERROR_failed, {.times = kAlways});
  SplitFacesOf(sheet, options);
  ClearFailures();
  ASSERT_EQ(Faces(sheet).size(), 2u);
  for (const MX_FACE_t face : Faces(sheet)) EXPECT_EQ(SurfOf(face), surf);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(FaceSplit, ReturnsThePiecesWhenAsked) {
  const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
  const MX_FACE_t side = FacesOfClass(cylinder, MX_CLASS_cyl)[0];
  PeriodicFaceSplitter splitter(side, kCurrentBehaviour, 0.0);
  int count = -1;
  int* pieces = nullptr;
  ASSERT_EQ(
      splitter.Split(MND_periodic_split_type_seam_and_half, MND_seam_conceal_no, &count, &pieces),
      0);
  ASSERT_EQ(count, 2);
  EXPECT_THAT((Tags{pieces, pieces + count}),
              ::testing::UnorderedElementsAreArray(FacesOfClass(cylinder, MX_CLASS_cyl)));
  EXPECT_EQ(MX_MEMORY_free(pieces), 0);

  PeriodicFaceSplitter plane(FacesOfClass(cylinder, MX_CLASS_plane)[0], kCurrentBehaviour, 0.0);
  EXPECT_EQ(plane.Split(MND_periodic_split_type_seam, MND_seam_conceal_no, &count, &pieces), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(pieces, nullptr);
}

// Ring edges get a vertex where their circle starts and, by the method, half a period on.
TEST_F(FaceSplit, SplitsRingEdgesByTheMethod) {
  struct Case {
    MND_periodic_split_type_t method;
    std::size_t edges, vertices;
  };
  for (const Case& c :
       {Case{MND_periodic_split_type_seam, 2, 2}, Case{MND_periodic_split_type_seam_and_half, 4, 4},
        Case{MND_periodic_split_type_half_if_seam, 4, 4}, Case{0, 2, 0}}) {
    SCOPED_TRACE(c.method);
    const MX_BODY_t cylinder = CylinderBody(0.02, 0.05);
    MND_BODY_output_preprocess_o_t options = Defaults();
    options.split_periodic_faces = MX_LOGICAL_false;
    options.split_ring_edge_method = c.method;
    SplitFacesOf(cylinder, options);
    EXPECT_EQ(Edges(cylinder).size(), c.edges);
    EXPECT_EQ(Vertices(cylinder).size(), c.vertices);
    EXPECT_THAT(cylinder, ChecksClean());
  }
}

// A face without loops gets a vertex where a side of its surface collapses, if one does.
TEST_F(FaceSplit, GivesALooplessFaceAVertex) {
  const MX_SURF_t sphere = SurfOf(Faces(SphereBody(0.02))[0]);
  BodyTables tables;
  tables.AddFace(sphere);
  const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
  const MX_FACE_t face = Faces(sheet)[0];
  ASSERT_TRUE(Loops(face).empty());
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.split_periodic_faces = MX_LOGICAL_false;
  SplitFacesOf(sheet, options);
  EXPECT_TRUE(Loops(face).empty());

  options.force_trim_loop = MND_FACE_trim_loop_yes;
  SplitFacesOf(sheet, options);
  ASSERT_EQ(Loops(face).size(), 1u);
  ASSERT_EQ(Vertices(face).size(), 1u);
  MX_UVBOX_t box{};
  ASSERT_EQ(MX_SURF_ask_uvbox(sphere, &box), 0);
  MX_VECTOR_t corner{};
  ASSERT_EQ(MX_SURF_eval(sphere, {box.umin, box.vmin}, 0, 0, MX_LOGICAL_false, &corner), 0);
  EXPECT_THAT(Position(Vertices(face)[0]), IsAt(corner));
}

// A fin curve that runs straight along a parameter line lies on the seam there, a whole period
// on too, and nowhere else.
TEST_F(SeamLine, TellsAFinCurveOnTheSeamLine) {
  const MX_BODY_t sheet = SheetAcrossTheSeam();
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.ensure_pspace_loops = MX_LOGICAL_true;
  options.split_periodic_faces = MX_LOGICAL_false;
  ASSERT_EQ(MND_BODY_output_preprocess(sheet, &options), 0);
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_UVBOX_t box = UvBoxOf(face);
  PeriodicFaceSplitter splitter(face, kCurrentBehaviour, 1e-6);
  int straight = 0;
  for (const MX_FIN_t fin : Fins(face)) {
    const MX_VECTOR_t middle = PositionAlong(fin);
    MX_UV_t uv{};
    ASSERT_EQ(MX_SURF_parameterise_vector(SurfOf(face), middle, &uv), 0);
    if (std::fabs(std::remainder(uv.u - box.umin, 2 * kPi)) > 1e-9) continue;
    ++straight;
    bool onSeam = false;
    ASSERT_TRUE(splitter.IsFinCurveOnSeamLine(fin, true, box.umin, onSeam));
    EXPECT_TRUE(onSeam);
    ASSERT_TRUE(splitter.IsFinCurveOnSeamLine(fin, true, box.umin + 2 * kPi, onSeam));
    EXPECT_TRUE(onSeam);
    ASSERT_TRUE(splitter.IsFinCurveOnSeamLine(fin, true, 0.0, onSeam));
    EXPECT_FALSE(onSeam);
  }
  EXPECT_EQ(straight, 1);
}

// An edge shorter than the minimum length loses its vertices to one; edges at least that long
// minus 1e-8 stay.
TEST_F(FaceSplit, RemovesEdgesShorterThanTheMinimumLength) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t longEdge = Edges(block)[0];
  AddShortEdge(longEdge, 5e-7);
  const Counts damaged = CountsOf(block);
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.remove_small_edges = MX_LOGICAL_true;
  options.min_length = 5e-7 + 5e-9;
  SplitFacesOf(block, options);
  EXPECT_EQ(CountsOf(block), damaged);

  options.min_length = 1e-6;
  SplitFacesOf(block, options);
  EXPECT_EQ(CountsOf(block), CountsOf(Block()));
  EXPECT_THAT(block, ChecksClean());
}

// A short edge that closes on one vertex, or on none, has no second vertex to merge into its
// first: the whole disc it bounds is left as it is.
TEST_F(FaceSplit, LeavesAShortEdgeWithoutTwoVerticesAlone) {
  const double radius = 1e-4;
  const MX_CURVE_t circle = NewCircle({0, 0, 0}, {0, 0, 1}, radius);
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  tables.AddLoop(face, {{tables.AddRing(circle), true}});
  const MX_BODY_t ringDisc = tables.Build(MX_BODY_type_sheet);
  const MX_BODY_t closedDisc = CopyOf(ringDisc);
  MX_VECTOR_t start{};
  ASSERT_EQ(ToMXApi::Curve::Eval(circle, 0.0, start), 0);
  MX_VERTEX_t vertex = 0;
  MX_EDGE_t newEdge = 0;
  ASSERT_EQ(ToMXApi::Edge::ImprintPoint(Edges(closedDisc)[0], start, vertex, newEdge), 0);
  ASSERT_EQ(newEdge, 0);
  ASSERT_EQ(Vertices(closedDisc).size(), 1u);

  MND_BODY_output_preprocess_o_t options = Defaults();
  options.split_ring_edges = MX_LOGICAL_false;
  options.remove_small_edges = MX_LOGICAL_true;
  options.min_length = 10 * radius;
  for (const MX_BODY_t disc : {ringDisc, closedDisc}) {
    const std::uint64_t before = DigestOf(disc);
    const int merges = CallCount("MX_EDGE_euler_merge_vertices");
    SplitFacesOf(disc, options);
    EXPECT_EQ(CallCount("MX_EDGE_euler_merge_vertices"), merges);
    EXPECT_EQ(DigestOf(disc), before);
  }
}

// A long edge whose geometry cannot be asked is not thereby short: its vertices are not merged.
TEST_F(FaceSplit, LeavesAnEdgeWhoseLengthCannotBeMeasured) {
  const MX_BODY_t block = Block();
  const std::uint64_t before = DigestOf(block);
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.remove_small_edges = MX_LOGICAL_true;
  options.min_length = 1e-6;
  const int merges = CallCount("MX_EDGE_euler_merge_vertices");
  Fail("MX_EDGE_ask_geometry", MX_ERROR_edge_has_no_curve, {.times = kAlways});
  VHL_PreProcessOperations(block, &options, kCurrentBehaviour).RemoveShortEdges();
  ClearFailures();
  EXPECT_EQ(CallCount("MX_EDGE_euler_merge_vertices"), merges);
  EXPECT_EQ(DigestOf(block), before);
}

// A face that reaches across the seam by a few tolerances leaves a narrow piece when it is cut
// there; the piece goes, or its edges get precisions that let it stand.
TEST_F(FaceSplit, MendsTheNarrowPieceOfACut) {
  const MX_SURF_t cylinder = NewCylinder({0, 0, 0}, {0, 0, 1}, 0.02);
  MX_BODY_t sheet = 0;
  ASSERT_EQ(MX_SURF_make_sheet_body(cylinder, {-1e-4, 0.0, kPi / 2, 0.03}, &sheet), 0);
  const double area = Area(sheet);
  MND_BODY_output_preprocess_o_t options = Defaults();
  options.ensure_pspace_loops = MX_LOGICAL_true;
  options.pspace_curve_tolerance = 1e-6;
  options.split_periodic_face_method = MND_periodic_split_type_seam;
  SplitFacesOf(sheet, options);
  EXPECT_LE(Faces(sheet).size(), 2u);
  EXPECT_NEAR(Area(sheet), area, 1e-3 * area);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST(SeamTests, TellWhetherAnIntervalReachesAcrossThePeriodStart) {
  struct Case {
    double a, b;
    bool crosses, near;
  };
  const double p = 2 * kPi;
  const PeriodicFaceSplitter splitter(0, kCurrentBehaviour, 0.0);
  const PeriodicFaceSplitter early(0, Release(30, 0, 0), 0.0);
  for (const Case& c : {Case{0.0, p, true, false},            // the whole period
                        Case{-1.0, 1.0, true, false},         // across the start
                        Case{p - 1.0, p + 1.0, true, false},  // the same, a period on
                        Case{0.5, 2.0, false, false},         // inside one period
                        Case{0.0, 2.0, false, false},         // from the start on
                        Case{-0.01, 3.0, true, true}}) {      // by less than a hundredth
    SCOPED_TRACE(::testing::Message() << c.a << " to " << c.b);
    bool near = !c.near;
    EXPECT_EQ(splitter.CrossesSeam(0.0, p, c.a, c.b, &near), c.crosses);
    EXPECT_EQ(near, c.near);
    EXPECT_EQ(VHL_PreProcessOperations::CrossesPeriodStart(0.0, p, c.a, c.b), c.crosses);
    bool earlyNear = true;
    EXPECT_EQ(early.CrossesSeam(0.0, p, c.a, c.b, &earlyNear), c.crosses);
    EXPECT_FALSE(earlyNear);
  }
}

TEST(SeamTests, SplitIntervalsFollowTheCuts) {
  struct Case {
    MX_INTERVAL_t face;
    bool seam, half;
    std::vector<double> bounds;  // lo, hi of each interval in turn
  };
  const double p = 4.0;
  for (const Case& c :
       {Case{{-1.0, 1.0}, false, false, {-1.0, 1.0}}, Case{{0.0, 4.0}, true, false, {0.0, 4.0}},
        Case{{0.0, 4.0}, true, true, {0.0, 2.0, 2.0, 4.0}},
        Case{{-1.0, 1.0}, true, false, {3.0, 4.0, 4.0, 5.0}},
        Case{{-1.0, 2.5}, true, true, {3.0, 4.0, 4.0, 6.0, 6.0, 6.5}},
        Case{{1.0, 3.0}, false, true, {1.0, 2.0, 2.0, 3.0}}}) {
    SCOPED_TRACE(::testing::Message() << c.face.low << " to " << c.face.high);
    int count = 0;
    std::array<MX_INTERVAL_t, 3> intervals{};
    ASSERT_TRUE(
        PeriodicFaceSplitter::SplitIntervals(c.face, {0.0, p}, c.seam, c.half, count, intervals));
    ASSERT_EQ(2 * count, static_cast<int>(c.bounds.size()));
    for (int i = 0; i < count; ++i) {
      EXPECT_NEAR(intervals[i].low, c.bounds[2 * i], 1e-12);
      EXPECT_NEAR(intervals[i].high, c.bounds[2 * i + 1], 1e-12);
    }
  }
}

}  // namespace
}  // namespace mendrix
