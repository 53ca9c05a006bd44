// Sampling, classifying, nesting and regrouping the loops of faces.
#include <cstring>
#include <numbers>

#include <vormel/attach.h>
#include <vormel/regions.h>
#include <vormel/standin_bodies.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/loops/loop_classification.h"
#include "core/healutil/loops/loop_nesting.h"
#include "core/healutil/loops/loop_regrouping.h"
#include "core/healutil/loops/loop_sampling.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using FaceLoops = OperationTest;

constexpr double kPi = std::numbers::pi;

// The corner with the smallest x and y, and the side length, all in the plane z = 0. A square of
// side s has area s * s, which the regrouping test uses to predict the area of a face less its
// hole.
struct Square {
  double x, y, side;
};

// The corners anticlockwise, or clockwise for a hole.
void AddSquareLoop(BodyTables& tables, int face, Square square, bool hole) {
  const auto [x, y, s] = square;
  std::vector<int> corners;
  for (const MX_VECTOR_t corner :
       {MX_VECTOR_t{x, y, 0}, {x + s, y, 0}, {x + s, y + s, 0}, {x, y + s, 0}})
    corners.push_back(tables.AddVertex(corner));
  // Reversing the list turns the walk round. The square at (0.01, 0.01) of side 0.01 is then
  // visited as (0.01, 0.02), (0.02, 0.02), (0.02, 0.01), (0.01, 0.01), which is clockwise seen
  // from +z, the normal of the planes used here.
  if (hole) std::ranges::reverse(corners);
  tables.AddLoopThrough(face, corners);
}

// One planar face in z = 0 whose loops are the given squares, in that order.
MX_BODY_t PlanarFace(const std::vector<std::pair<Square, bool>>& loops) {
  // The tests take Loops(face)[i] to be the i-th square given here, so the order in which loops
  // are added must not change.
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  for (const auto& [square, hole] : loops) AddSquareLoop(tables, face, square, hole);
  return tables.Build(MX_BODY_type_sheet);
}

// The outlines span x from 0 to 0.04 and from 0.06 to 0.1, so they are clear of each other by
// 0.02, and each hole lies strictly inside its own outline. Moving a square so that they touch
// would change what the regrouping test asks.
constexpr Square kLeft{0, 0, 0.04}, kLeftHole{0.01, 0.01, 0.01};
constexpr Square kRight{0.06, 0, 0.04}, kRightHole{0.08, 0.02, 0.01};

// A face of the cylinder of radius r about z bounded by circles at the heights, lowest first. Each
// band runs from a circle to the next.
constexpr double kRadius = 0.02;
MX_BODY_t CylinderFace(const std::vector<double>& heights) {
  BodyTables tables;
  const int face = tables.AddFace(NewCylinder({0, 0, 0}, {0, 0, 1}, kRadius));
  for (std::size_t i = 0; i < heights.size(); ++i) {
    const int ring = tables.AddRing(NewCircle({0, 0, heights[i]}, {0, 0, 1}, kRadius));
    // Even circles are used forwards and odd ones backwards, so that with heights in ascending
    // order circles 0 and 1 bound one band, 2 and 3 the next, and the stretch from 1 to 2 is left
    // open.
    tables.AddLoop(face, {{ring, i % 2 == 0}});
  }
  return tables.Build(MX_BODY_type_sheet);
}

double BandArea(double height) { return 2 * kPi * kRadius * height; }

// Through the nesting and its owners, through the nesting and containment tests, and through the
// kernel's loop types.
TEST_F(FaceLoops, TwoSquaresWithHolesInOneFaceBecomeTwoFaces) {
  // The version goes both to the session and, below, to the call as an argument, and the body is
  // built anew each time because the regrouping changes it.
  for (const int version : {kCurrentBehaviour, Release(33, 0, 5), Release(33, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const MX_BODY_t sheet =
        PlanarFace({{kLeft, false}, {kLeftHole, true}, {kRight, false}, {kRightHole, true}});
    const MX_FACE_t face = Faces(sheet)[0];
    // Two separate outlines in one face are not a valid face. This makes sure that the clean
    // checks further down are the work of the regrouping and not true from the start.
    EXPECT_THAT(face, ::testing::Not(ChecksClean()));

    RegroupedFaces faces;
    ASSERT_TRUE(RegroupLoopsIntoFaces(face, version, faces));
    // Two regions give only one new face, since the original face stays and keeps one of them. The
    // loop below expects it to keep the left square, the first one added, with its hole.
    ASSERT_THAT(faces.created, ::testing::SizeIs(1));
    EXPECT_THAT(faces.mismatched, IsEmpty());
    const MX_FACE_t created = faces.created[0];
    EXPECT_THAT(Faces(sheet), UnorderedElementsAre(face, created));
    for (const auto& [kept, outline, hole] :
         {std::tuple{face, kLeft, kLeftHole}, {created, kRight, kRightHole}}) {
      EXPECT_THAT(Loops(kept), ::testing::SizeIs(2));
      // For both faces this is 0.04 * 0.04 - 0.01 * 0.01 = 0.0015. The areas are equal, so they
      // cannot show which face is which; the centre does that.
      EXPECT_NEAR(Area(kept), outline.side * outline.side - hole.side * hole.side, 1e-12);
      // The outlines are centred at x = 0.02 and x = 0.08. A tolerance of 0.01 leaves room for the
      // pull of the hole on the centre and still cannot confuse the two.
      EXPECT_NEAR(CentreOf(kept).x, outline.x + outline.side / 2, 0.01);
      EXPECT_THAT(kept, ChecksClean());
    }
    // The sheet is now in two pieces, which is for the caller to part.
    EXPECT_THAT(FaultTokens(sheet), ElementsAre(MX_FAULT_bad_shell));
    for (const MX_BODY_t piece : Ask(MX_BODY_disjoin, sheet)) {
      EXPECT_THAT(Faces(piece), ::testing::SizeIs(1));
      EXPECT_THAT(piece, ChecksClean());
    }
  }
}

TEST_F(FaceLoops, ACylinderFaceWithFourCirclesBecomesTwoBands) {
  // Circles 0 and 1 make a band 0.01 high, circles 2 and 3 one 0.015 high. The stretch from 0.01
  // to 0.03 belongs to neither, so pairing the wrong circles would show up in the areas.
  const MX_BODY_t sheet = CylinderFace({0, 0.01, 0.03, 0.045});
  const MX_FACE_t face = Faces(sheet)[0];
  RegroupedFaces faces;
  ASSERT_TRUE(RegroupLoopsIntoFaces(face, kCurrentBehaviour, faces));
  ASSERT_THAT(faces.created, ::testing::SizeIs(1));
  EXPECT_NEAR(Area(face), BandArea(0.01), 1e-9);
  EXPECT_NEAR(Area(faces.created[0]), BandArea(0.015), 1e-9);
  for (const MX_FACE_t band : Faces(sheet)) {
    EXPECT_THAT(Loops(band), ::testing::SizeIs(2));
    EXPECT_THAT(band, ChecksClean());
  }
}

TEST_F(FaceLoops, FacesThatHoldOneRegionAreLeftAlone) {
  for (const MX_BODY_t sheet :
       {PlanarFace({{kLeft, false}, {kLeftHole, true}}), CylinderFace({0, 0.01})}) {
    // Both bodies are built before the loop starts, so the digest already covers them and the two
    // values differ only if the regrouping itself changed something.
    const auto before = Digest();
    RegroupedFaces faces;
    EXPECT_TRUE(RegroupLoopsIntoFaces(Faces(sheet)[0], kCurrentBehaviour, faces));
    EXPECT_THAT(faces.created, IsEmpty());
    EXPECT_EQ(Digest(), before);
  }
}

TEST_F(FaceLoops, AFailedRegroupingIsUndoneByTheCallersMark) {
  const MX_BODY_t sheet =
      PlanarFace({{kLeft, false}, {kLeftHole, true}, {kRight, false}, {kRightHole, true}});
  const auto before = Digest();
  Fail("MX_LOOP_euler_transfer", MX_ERROR_failed, {.after = 2});
  // The mark has to come after the sheet is built and the digest taken; set earlier, the roll back
  // would take the sheet away too. The failing call only reports false, and putting the model back
  // is left to whoever holds the mark.
  ScopedMark mark;
  RegroupedFaces faces;
  ASSERT_FALSE(RegroupLoopsIntoFaces(Faces(sheet)[0], kCurrentBehaviour, faces));
  mark.RollBack();
  EXPECT_EQ(Digest(), before);
}

TEST_F(FaceLoops, HolesAndIslandsNestByDepth) {
  // An outer square with two holes, and an island inside the first hole.
  const MX_BODY_t sheet = PlanarFace({{{0, 0, 0.1}, false},
                                      {{0.01, 0.01, 0.04}, true},
                                      {{0.02, 0.02, 0.01}, false},
                                      {{0.06, 0.06, 0.02}, true}});
  // Going inwards, loop 0 has depth 0, the holes 1 and 3 have depth 1, and the island 2 has depth
  // 2. Even depths are outer loops and odd depths inner ones.
  const Tags loops = Loops(Faces(sheet)[0]);
  LoopNesting nesting;
  ASSERT_TRUE(NestLoopsInParamSpace(Faces(sheet)[0], kCurrentBehaviour, nesting));
  EXPECT_THAT(nesting.outer, UnorderedElementsAre(loops[0], loops[2]));
  EXPECT_THAT(nesting.inner, UnorderedElementsAre(loops[1], loops[3]));
  EXPECT_THAT(nesting.winding, IsEmpty());
  // Only holes have an entry. The island lies inside hole 1 but bounds a region of its own, so it
  // is listed as outer and has no owner.
  EXPECT_EQ(nesting.owners, (std::map<int, int>{{loops[1], loops[0]}, {loops[3], loops[0]}}));
}

TEST_F(FaceLoops, TouchingHolesCannotBeNested) {
  // The holes span x from 0.01 to 0.03 and from 0.03 to 0.05 over the same heights, so they share
  // the whole side at x = 0.03. The current behaviour refuses such a face, while release 35.0
  // still nests it.
  const MX_BODY_t sheet =
      PlanarFace({{{0, 0, 0.1}, false}, {{0.01, 0.01, 0.02}, true}, {{0.03, 0.01, 0.02}, true}});
  LoopNesting nesting;
  EXPECT_FALSE(NestLoopsInParamSpace(Faces(sheet)[0], kCurrentBehaviour, nesting));
  UseBehaviour(Release(35, 0, 0));
  EXPECT_TRUE(NestLoopsInParamSpace(Faces(sheet)[0], Release(35, 0, 0), nesting));
}

// A face of the cylinder bounded by a patch across the seam, angles -0.5 to 0.5, with a hole at
// angles 0.1 to 0.3: the hole lies in the patch only once moved by a period. The releases that
// measured moves along u the other way on the slanting directions found no hole there.
TEST_F(FaceLoops, AHoleInAPatchAcrossTheSeamNeedsTheShiftMeasuredTruly) {
  BodyTables tables;
  const int face = tables.AddFace(NewCylinder({0, 0, 0}, {0, 0, 1}, kRadius));
  // Builds the outline of a patch in angle and height. The corners a, b, c and d run anticlockwise
  // when the angle is drawn to the right and z upwards, starting at the low corner of the first
  // angle.
  const auto addPatch = [&](double from, double to, double low, double high, bool hole) {
    const auto at = [](double angle, double z) {
      return MX_VECTOR_t{kRadius * std::cos(angle), kRadius * std::sin(angle), z};
    };
    const int a = tables.AddVertex(at(from, low)), b = tables.AddVertex(at(to, low)),
              c = tables.AddVertex(at(to, high)), d = tables.AddVertex(at(from, high));
    const auto arc = [&](double z) { return NewCircle({0, 0, z}, {0, 0, 1}, kRadius); };
    // Both arcs have to run with growing angle, as their circle does, so the top edge goes from d
    // to c and is used backwards in the loop. The left edge is made from d down to a and is used
    // forwards.
    const int bottom = tables.AddEdge(a, b, arc(low)), top = tables.AddEdge(d, c, arc(high));
    const int right = tables.AddEdge(b, c, NewLine(at(to, low), at(to, high)));
    const int left = tables.AddEdge(d, a, NewLine(at(from, high), at(from, low)));
    std::vector<BodyTables::Use> uses{{bottom, true}, {right, true}, {top, false}, {left, true}};
    // A hole needs both steps, the order reversed and the direction of each edge flipped. With
    // only one of them the end of an edge would no longer meet the start of the next. The loop
    // becomes a to d, d to c, c to b, b to a.
    if (hole) {
      std::ranges::reverse(uses);
      for (BodyTables::Use& use : uses) use.positive = !use.positive;
    }
    tables.AddLoop(face, uses);
  };
  addPatch(-0.5, 0.5, 0, 0.01, false);
  addPatch(0.1, 0.3, 0.003, 0.006, true);
  const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
  ASSERT_THAT(Faults(sheet), IsEmpty());
  const Tags loops = Loops(Faces(sheet)[0]);

  LoopNesting nesting;
  ASSERT_TRUE(NestLoopsInParamSpace(Faces(sheet)[0], kCurrentBehaviour, nesting));
  EXPECT_THAT(nesting.outer, ElementsAre(loops[0]));
  EXPECT_THAT(nesting.inner, ElementsAre(loops[1]));
  EXPECT_EQ(nesting.owners, (std::map<int, int>{{loops[1], loops[0]}}));

  // The older release takes the hole for a second outer loop without an owner. The same nesting
  // object is passed again, so the empty inner list also shows that the results of the earlier
  // call do not linger.
  UseBehaviour(Release(35, 0, 5));
  ASSERT_TRUE(NestLoopsInParamSpace(Faces(sheet)[0], Release(35, 0, 5), nesting));
  EXPECT_THAT(nesting.outer, UnorderedElementsAre(loops[0], loops[1]));
  EXPECT_THAT(nesting.inner, IsEmpty());
  EXPECT_THAT(nesting.owners, IsEmpty());
}

TEST_F(FaceLoops, WindingLoopsAreOrderedAlongTheAxis) {
  // The heights are out of order on purpose of the check: along the axis they are 0 (loop 1), 0.01
  // (loop 3), 0.03 (loop 0) and 0.045 (loop 2). The ordering goes by height and not by the
  // direction in which a circle is used.
  const MX_BODY_t sheet = CylinderFace({0.03, 0.0, 0.045, 0.01});
  const Tags loops = Loops(Faces(sheet)[0]);
  LoopNesting nesting;
  ASSERT_TRUE(NestLoopsInParamSpace(Faces(sheet)[0], kCurrentBehaviour, nesting));
  EXPECT_THAT(nesting.winding, ElementsAre(loops[1], loops[3], loops[0], loops[2]));
  EXPECT_THAT(nesting.outer, IsEmpty());

  // Winding loops bound bands in pairs, so three of them cannot be matched. The refusal must leave
  // the list as it was given.
  std::vector<int> odd{loops[0], loops[1], loops[2]};
  EXPECT_FALSE(OrderWindingLoops(odd));
  EXPECT_THAT(odd, ElementsAre(loops[0], loops[1], loops[2]));
}

TEST_F(FaceLoops, AClosedSurfaceIsRefused) {
  const MX_BODY_t torus = TorusBody();
  LoopNesting nesting;
  EXPECT_FALSE(NestLoopsInParamSpace(Faces(torus)[0], kCurrentBehaviour, nesting));
}

TEST_F(FaceLoops, LoopsAreClassifiedByHowTheyWind) {
  const MX_BODY_t sheet = PlanarFace({{kLeft, false}, {kLeftHole, true}});
  const Tags loops = Loops(Faces(sheet)[0]);
  LoopClass outer{}, hole{}, ring{};
  MX_UVBOX_t box{};
  ASSERT_TRUE(ClassifyLoop(loops[0], kCurrentBehaviour, outer, &box));
  ASSERT_TRUE(ClassifyLoop(loops[1], kCurrentBehaviour, hole));
  EXPECT_EQ(outer, LoopClass::kAnticlockwise);
  EXPECT_EQ(hole, LoopClass::kClockwise);
  EXPECT_NEAR(box.umax - box.umin, 0.04, 1e-9);

  // CylinderFace uses its first circle forwards and its second backwards, and the two classes
  // follow that direction. Neither circle encloses an area in parameter space, so clockwise and
  // anticlockwise do not apply.
  const Tags rings = Loops(Faces(CylinderFace({0, 0.01}))[0]);
  ASSERT_TRUE(ClassifyLoop(rings[0], kCurrentBehaviour, ring));
  EXPECT_EQ(ring, LoopClass::kWindsForwards);
  ASSERT_TRUE(ClassifyLoop(rings[1], kCurrentBehaviour, ring));
  EXPECT_EQ(ring, LoopClass::kWindsBackwards);
}

// A square loop with a slit of this many edges from a corner out to a free vertex.
MX_BODY_t SquareWithSlit(int slitEdges) {
  Polygon slit;
  // For two edges the points are (0.08, 0.05) and (0.06, 0.05), and the last one is the free
  // vertex.
  for (int i = 1; i <= slitEdges; ++i) slit.push_back({0.1 - 0.02 * i, 0.05, 0});
  return SlitSquare(slit);
}

TEST_F(FaceLoops, SpursAreDroppedFromTheFins) {
  for (const int slitEdges : {1, 2}) {
    SCOPED_TRACE(slitEdges);
    const MX_LOOP_t loop = Loops(SquareWithSlit(slitEdges))[0];
    // A slit edge is passed twice by the loop, out and back, so it brings two fins. With two slit
    // edges only the outer one ends at a free vertex at first; the inner one is left dangling once
    // that has gone, so a single pass would not be enough.
    std::vector<int> fins = Fins(loop);
    ASSERT_TRUE(ClassifyLoopFins(fins));
    EXPECT_EQ(fins.size(), 4u);
    for (const MX_FIN_t fin : fins) EXPECT_NEAR(LengthOf(EdgeOf(fin)), 0.1, 1e-12);
  }
}

TEST_F(FaceLoops, TwoEdgesBetweenTwoVerticesAreACycleOnlyWhenEdgesAreCounted) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  const int a = tables.AddVertex({0, 0, 0}), b = tables.AddVertex({0.1, 0, 0});
  const int c = tables.AddVertex({0.05, 0.05, 0});
  const int straight = tables.AddEdge(a, b, NewLine({0, 0, 0}, {0.1, 0, 0}));
  const int bent = tables.AddEdge(b, a, NewBCurve({{0.1, 0, 0}, {0.05, 0.05, 0}, {0, 0, 0}}));
  const int out = tables.AddEdge(a, c, NewLine({0, 0, 0}, {0.05, 0.05, 0}));
  // The edge to c is used out and back, which makes it a spur, while the straight and the bent
  // edge close a cycle between a and b.
  tables.AddLoop(face, {{straight}, {bent}, {out}, {out, false}});
  const std::vector<int> all = Fins(Loops(tables.Build(MX_BODY_type_sheet))[0]);

  // By edges, b has two and only c is a dead end, so the cycle stays. By distinct neighbours, b
  // knows only a and c knows only a, so both count as dead ends, and then a does too and nothing
  // is left.
  std::vector<int> byEdges = all, byNeighbours = all;
  ASSERT_TRUE(ClassifyLoopFins(byEdges));
  ASSERT_TRUE(ClassifyLoopFinsByAdjacency(byNeighbours));
  EXPECT_THAT(byEdges, ElementsAre(all[0], all[1]));
  EXPECT_THAT(byNeighbours, IsEmpty());
}

TEST_F(FaceLoops, ACircleRoundACylinderWindsOnePeriod) {
  const MX_LOOP_t ring = Loops(Faces(CylinderFace({0, 0.01}))[0])[0];
  std::vector<MX_UV_t> uvs;
  LoopWindings windings;
  std::vector<MX_VECTOR_t> points;
  ASSERT_TRUE(SampleFaceLoopPoints(ring, 1e-5, kCurrentBehaviour, uvs, windings, 500, &points));
  EXPECT_EQ(windings.u, 1);
  EXPECT_EQ(windings.v, 0);
  EXPECT_EQ(uvs.size(), points.size());
  // The samples are carried on past the seam and not wrapped back to the start of the period, so u
  // grows by nearly a full turn. The wide tolerance allows for the last sample stopping short of
  // the first one.
  EXPECT_NEAR(uvs.back().u - uvs.front().u, 2 * kPi, 0.5);
  for (const MX_UV_t& uv : uvs) EXPECT_NEAR(uv.v, 0.0, 1e-9);
}

TEST_F(FaceLoops, SamplesAtACollapsedSideAreDropped) {
  const MX_BODY_t sphere = SphereBody(0.02);
  const MX_FACE_t face = Faces(sphere)[0];
  MX_SURF_t surf = SurfOf(face);
  // The first and last points are the poles, where a whole side of the parameter box shrinks to a
  // point and u has no definite value. They are removed from the list of points itself, which
  // leaves the two on the equator. A list of poles alone leaves nothing and is refused.
  std::vector<MX_VECTOR_t> points{{0, 0, 0.02}, {0.02, 0, 0}, {0, 0.02, 0}, {0, 0, -0.02}};
  std::vector<MX_UV_t> uvs;
  LoopWindings windings;
  ASSERT_TRUE(LoopSamplesToParamSpace(surf, points, uvs, windings, kCurrentBehaviour));
  EXPECT_EQ(points.size(), 2u);
  std::vector<MX_VECTOR_t> poles{{0, 0, 0.02}, {0, 0, -0.02}};
  EXPECT_FALSE(LoopSamplesToParamSpace(surf, poles, uvs, windings, kCurrentBehaviour));
}

TEST_F(FaceLoops, ALoneVertexIsSampledTwiceAndSamplesAccumulateInOlderReleases) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  AddSquareLoop(tables, face, kLeft, false);
  const int vertex = tables.AddVertex({0.02, 0.02, 0});
  // An entry with a vertex in place of edges makes a loop that is just that vertex.
  tables.loops.push_back({face, vertex});
  const Tags loops = Loops(tables.Build(MX_BODY_type_sheet));
  std::vector<MX_VECTOR_t> points;
  ASSERT_TRUE(SampleLoopPoints(loops[1], 1e-5, points, kCurrentBehaviour, {}));
  EXPECT_EQ(points.size(), 2u);
  EXPECT_NEAR(points[1].x, 0.02, 1e-12);

  ASSERT_TRUE(SampleLoopPoints(loops[0], 1e-5, points, Release(37, 0, 0), {}));
  // The list still holds the two points of the vertex. If the square gives n points, this is n +
  // 2, and the second call adds n more: 2n + 2 = 2 * (n + 2) - 2.
  const std::size_t once = points.size();
  ASSERT_TRUE(SampleLoopPoints(loops[0], 1e-5, points, Release(37, 0, 0), {}));
  EXPECT_EQ(points.size(), 2 * once - 2);
}

TEST_F(FaceLoops, TrimmedSamplesKeepOutOfTolerantVertices) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_VERTEX_t corner = Vertices(sheet)[0];
  ASSERT_OK(MX_STANDIN_force_precision(corner, 1e-3));
  for (const bool trim : {false, true}) {
    std::vector<MX_VECTOR_t> points;
    ASSERT_TRUE(SampleLoopPoints(Loops(sheet)[0], 1e-5, points, kCurrentBehaviour,
                                 {.trimAtVertices = trim}));
    // Starts from a large value, so a sampling without points would fail the upper bound below.
    // That bound also stops the trimming from cutting away much more than the tolerance of the
    // corner.
    double nearest = kModelSize;
    for (const MX_VECTOR_t& point : points)
      nearest = std::min(nearest, Distance(point, Position(corner)));
    if (trim) {
      EXPECT_GT(nearest, 1e-3);
      EXPECT_LT(nearest, 1.1e-3);
    } else {
      EXPECT_EQ(nearest, 0.0);
    }
  }
}

// The chords kept for a fin's curve are taken again only for the same curve: within the scope a
// fin sampled again gives what a sampling of its own gives, after its vertex has grown and after
// the fin has taken another curve between the same ends.
TEST_F(FaceLoops, KeptFinChordsGiveWhatAFreshSamplingGives) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t edge = Edges(sheet)[0];
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const ChordLimits limits{.tolerance = 5e-7};
  // EXPECT and not ASSERT, because ASSERT returns without a value and cannot stand in a lambda
  // that gives back the points.
  const auto sample = [&] {
    std::vector<MX_VECTOR_t> points;
    EXPECT_TRUE(SampleFinCurve(fin, limits, points, /*trimAtVertices=*/true));
    return points;
  };
  // The inner scope starts with nothing kept, so this samples anew while the outer scope goes on
  // holding its chords.
  const auto fresh = [&] {
    const ScopedFinCurveSamples none;
    return sample();
  };
  // The sizes are compared first, since memcmp needs equal lengths. Comparing the bytes asks for
  // identical results, where a difference in the last digit of a coordinate already counts.
  const auto same = [](const std::vector<MX_VECTOR_t>& a, const std::vector<MX_VECTOR_t>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  const ScopedFinCurveSamples kept;
  const std::vector<MX_VECTOR_t> first = sample();
  EXPECT_TRUE(same(sample(), first));
  EXPECT_TRUE(same(fresh(), first));

  // The curve stays the same but its ends must now be trimmed 2e-3 back, so points kept in trimmed
  // form would be out of date here.
  ASSERT_OK(MX_STANDIN_force_precision(EndsOf(fin)[0], 2e-3));
  const std::vector<MX_VECTOR_t> trimmed = sample();
  EXPECT_FALSE(same(trimmed, first));
  EXPECT_TRUE(same(trimmed, fresh()));

  const MX_SURF_t plane = SurfOf(FaceOf(fin));
  std::vector<MX_UV_t> bowed;
  for (const MX_VERTEX_t vertex : EndsOf(fin))
    bowed.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, plane, Position(vertex)));
  // The middle is pushed aside by 2e-6 in both directions. That is more than the chord tolerance
  // of 5e-7, so the samples must change, and less than the tolerance of 1e-5 given to the edge.
  bowed.insert(bowed.begin() + 1,
               {(bowed[0].u + bowed[1].u) / 2 + 2e-6, (bowed[0].v + bowed[1].v) / 2 + 2e-6});
  const MX_CURVE_t other = NewSpCurve(plane, bowed);
  const MX_INTERVAL_t whole{0, 1};
  ASSERT_OK(MX_TOPOL_detach_geom(fin));
  ASSERT_OK(MX_FIN_attach_curves(1, &fin, &other, &whole));
  const std::vector<MX_VECTOR_t> along = sample();
  EXPECT_FALSE(same(along, trimmed));
  EXPECT_TRUE(same(along, fresh()));
}

// The loop runs against the curve of its first edge, so that fin starts at its curve's high end;
// both ends of it still move inwards, off the tolerant corner.
TEST_F(FaceLoops, TrimmedSamplesOfAFinAgainstItsCurveKeepOutOfTolerantVertices) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  std::vector<int> c;
  for (const MX_VECTOR_t corner : {MX_VECTOR_t{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}})
    c.push_back(tables.AddVertex(corner));
  // The edge has to exist before the loop is made. It runs from (0.1, 0, 0) to the origin, and
  // AddLoopThrough then passes it the other way.
  tables.Between(c[1], c[0]);
  tables.AddLoopThrough(face, c);
  const MX_BODY_t sheet = tables.Build(MX_BODY_type_sheet);
  const MX_VERTEX_t corner = VertexAt(sheet, {0, 0, 0});
  ASSERT_OK(MX_STANDIN_force_precision(corner, 1e-3));
  std::vector<MX_VECTOR_t> points;
  ASSERT_TRUE(
      SampleLoopPoints(Loops(sheet)[0], 1e-5, points, kCurrentBehaviour, {.trimAtVertices = true}));
  double nearest = kModelSize;
  for (const MX_VECTOR_t& point : points) {
    nearest = std::min(nearest, Distance(point, Position(corner)));
    // Moving an end the wrong way along its curve would give a point such as (-0.001, 0, 0), which
    // is also clear of the tolerance. Only the sign tells it from a proper trim.
    EXPECT_GE(std::min(point.x, point.y), 0.0);
  }
  EXPECT_GT(nearest, 1e-3);
  EXPECT_LT(nearest, 1.1e-3);
}

TEST_F(FaceLoops, ALoopThatOnlyGoesOutAndBackIsAllSpur) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  AddSquareLoop(tables, face, {0, 0, 0.1}, false);
  const int a = tables.AddVertex({0.03, 0.05, 0}), b = tables.AddVertex({0.07, 0.05, 0});
  // The second use goes back along the line of the first, so the loop encloses nothing. That is an
  // answer of its own and not a failure of the classification.
  tables.AddLoop(face, {tables.Between(a, b), tables.Between(b, a)});
  const Tags loops = Loops(tables.Build(MX_BODY_type_sheet));
  LoopClass loopClass{};
  ASSERT_TRUE(ClassifyLoop(loops[1], kCurrentBehaviour, loopClass));
  EXPECT_EQ(loopClass, LoopClass::kOnlySpurs);
}

TEST_F(FaceLoops, TheBoxOfAFaceIsThatOfItsBoundary) {
  const MX_BODY_t sheet = RectangleSheet(0.1, 0.04);
  VHL_NonAlignedBox box;
  ASSERT_TRUE(FaceLoopBoxes(Faces(sheet)[0], kCurrentBehaviour, 1e-5, box));
  EXPECT_NEAR(box.halfExtents[0], 0.05, 1e-9);
  EXPECT_NEAR(box.halfExtents[1], 0.02, 1e-9);

  // Before release 30 the fins are sampled one by one, each from end to end, so that every corner
  // comes twice.
  std::vector<MX_VECTOR_t> chained, oneByOne;
  const MX_LOOP_t loop = Loops(sheet)[0];
  ASSERT_TRUE(SampleLoopPoints(loop, 1e-5, chained, kCurrentBehaviour, {}));
  ASSERT_TRUE(SampleLoopPoints(loop, 1e-5, oneByOne, Release(29, 0, 0), {}));
  EXPECT_EQ(oneByOne.size(), chained.size() + 4);
}

TEST_F(FaceLoops, WindingLoopsNeedOnePeriodicDirection) {
  BodyTables tables;
  const int face = tables.AddFace(NewPlane({0, 0, 0}, {0, 0, 1}));
  // Two circles, so that an odd count cannot be the reason for the refusal. On a plane they go
  // round no periodic direction and have no order along an axis.
  for (const auto& [radius, outer] : {std::pair{0.02, true}, {0.01, false}})
    tables.AddLoop(face, {{tables.AddRing(NewCircle({0, 0, 0}, {0, 0, 1}, radius)), outer}});
  const Tags rings = Loops(tables.Build(MX_BODY_type_sheet));
  std::vector<int> loops = rings;
  EXPECT_FALSE(OrderWindingLoops(loops));
  EXPECT_EQ(loops, rings);
  std::vector<int> empty;
  EXPECT_TRUE(OrderWindingLoops(empty));
}

TEST_F(FaceLoops, HeapSortOfIntsMovesTheCompanion) {
  std::vector<int> keys{3, 1, 2, 1}, companion{30, 10, 20, 11};
  ASSERT_TRUE(SortIntsWithCompanion(keys, companion, true));
  EXPECT_THAT(keys, ElementsAre(1, 1, 2, 3));
  // The two equal keys may come out in either order, so their companions 10 and 11 are not pinned
  // to places. The largest key is unique, and 30 must have moved to the end with it.
  EXPECT_THAT(companion, ::testing::IsSupersetOf({30, 20}));
  EXPECT_EQ(companion[3], 30);
  std::vector<int> down{3, 1, 2}, with{3, 1, 2};
  ASSERT_TRUE(SortIntsWithCompanion(down, with, false));
  EXPECT_THAT(down, ElementsAre(3, 2, 1));
  EXPECT_THAT(with, ElementsAre(3, 2, 1));
  std::vector<int> shorter{1};
  EXPECT_FALSE(SortIntsWithCompanion(down, shorter, true));
}

}  // namespace
}  // namespace mendrix
