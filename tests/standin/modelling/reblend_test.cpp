// Remaking blends between their supports.
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include <vormel/derived_geom.h>
#include <vormel/euler.h>
#include <vormel/face_change.h>

#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/structure.h"

namespace support {
namespace {

using Reblending = KernelTest;

constexpr MX_VECTOR_t kOrigin{}, kUp{0, 0, 1};

// The kernel's code for remaking the face's blend within the tolerance, of the face's own radius
// if none is given.
MX_ERROR_t Reblend(MX_FACE_t face, double tolerance, double radius = 0) {
  MX_CHANGE_blend_o_t blend = MX_CHANGE_blend_o_defaults;
  blend.radius = radius;
  MX_FACE_change_t change = MX_FACE_change_defaults;
  change.kind = MX_CHANGE_blend;
  change.blend_options = &blend;
  const int changeOfFace = 0;
  const MX_FACE_change_o_t options = MX_FACE_change_o_defaults;
  MX_TOPOL_local_r_t result{};
  const MX_ERROR_t code =
      MX_FACE_change(1, &face, &changeOfFace, 1, &change, tolerance, &options, nullptr, &result);
  const MX_LOCAL_t status = result.status;
  EXPECT_OK(MX_TOPOL_local_r_f(&result));
  return code == MX_ERROR_none && status != MX_LOCAL_done ? MX_ERROR_change_not_made : code;
}

// The block's upright fillet, whose two supports are splines that end where their faces do, so
// that the ball's centre leaves their offsets as soon as it runs on past the ends of the fillet.
struct FilletOnSplines {
  FilletOnSplines() {
    for (const MX_FACE_t side :
         {FaceAt(body, {0.1, 0.04, 0.05}), FaceAt(body, {0.04, 0.1, 0.05})}) {
      supports.push_back(SurfAsSpline(SurfOf(side), UvBoxOf(side)));
      EXPECT_EQ(ReplaceSurface(side, supports.back()), MX_LOCAL_done);
    }
  }

  MX_BODY_t body = FilletedBlock();
  MX_FACE_t fillet = Faces(body).back();
  std::vector<MX_SURF_t> supports;
};

// The remade blend rolls on the supports themselves, whatever it ran on past their sides.
TEST_F(Reblending, RunsOnPastTheSidesOfSupportsThatEndWithTheirFaces) {
  const FilletOnSplines block;
  ASSERT_THAT(block.body, ChecksClean());
  const double volume = Volume(block.body);
  ASSERT_OK(Reblend(block.fillet, 1e-6));
  EXPECT_THAT(block.body, ChecksClean());
  EXPECT_NEAR(Volume(block.body), volume, 1e-9 * volume);
  ASSERT_EQ(ClassOf(SurfOf(block.fillet)), MX_CLASS_blendsf);
  MX_BLENDSF_form_t form{};
  ASSERT_OK(MX_BLENDSF_ask(SurfOf(block.fillet), &form));
  EXPECT_THAT(form.supports, ::testing::UnorderedElementsAreArray(block.supports));
  EXPECT_NEAR(std::abs(form.offsets[0]), 0.02, 1e-9);
}

// A wedge of a round column between two planes through its axis, `angle` apart, whose top rim is
// rounded with a tube radius of 0.005. The column's side is a blend between two planes that touch
// it where the wedge's planes cut it, and it ends where its face does, so the ball that rounds the
// rim rolls across the blend's sections and on past their ends. Its faces are the bottom, the two
// cut faces, the side, the rim and the top.
MX_BODY_t RoundedColumnWedge(double angle) {
  constexpr double kAxis = 0.08, kRadius = 0.02, kRound = 0.005, kRim = 0.1 - kRound;
  constexpr double kInner = kRadius - kRound;
  const MX_VECTOR_t first{1, 0, 0}, last{std::cos(angle), std::sin(angle), 0};
  const auto at = [&](MX_VECTOR_t radial, double distance, double height) {
    return MX_VECTOR_t{kAxis + distance * radial.x, kAxis + distance * radial.y, height};
  };
  BodyTables tables;
  const int b0 = tables.AddVertex(at(first, 0, 0));
  const int b1 = tables.AddVertex(at(first, kRadius, 0));
  const int b2 = tables.AddVertex(at(last, kRadius, 0));
  const int t1 = tables.AddVertex(at(first, kRadius, kRim));
  const int t2 = tables.AddVertex(at(last, kRadius, kRim));
  const int q0 = tables.AddVertex(at(first, 0, 0.1));
  const int q1 = tables.AddVertex(at(first, kInner, 0.1));
  const int q2 = tables.AddVertex(at(last, kInner, 0.1));
  tables.AddEdge(b1, b2, NewCircle(at(first, 0, 0), kUp, kRadius));
  tables.AddEdge(t1, t2, NewCircle(at(first, 0, kRim), kUp, kRadius));
  tables.AddEdge(q1, q2, NewCircle(at(first, 0, 0.1), kUp, kInner));
  tables.AddEdge(t1, q1, NewCircle(at(first, kInner, kRim), {0, -1, 0}, kRound));
  tables.AddEdge(t2, q2, NewCircle(at(last, kInner, kRim), {last.y, -last.x, 0}, kRound));
  tables.AddPolygon({b0, b2, b1});
  tables.AddPolygon({b0, b1, t1, q1, q0});
  tables.AddPolygon({b0, q0, q2, t2, b2});
  const MX_SURF_t side =
      NewBlend(NewPlane(at(first, kRadius, 0), first), NewPlane(at(last, kRadius, 0), last),
               -kRadius, NewLine(at(first, 0, 0), at(first, 0, 1)), {0, kRim});
  const MX_VECTOR_t middle = SurfNormal(side, {0.05, 0.5});
  const bool outwards = middle.x * (1 + last.x) + middle.y * last.y > 0;
  tables.AddLoopThrough(tables.AddFace(side, outwards), {b1, b2, t2, t1});
  tables.AddLoopThrough(tables.AddFace(NewTorus(at(first, 0, kRim), kUp, kInner, kRound)),
                        {t1, t2, q2, q1});
  tables.AddPolygon({q0, q1, q2});
  return tables.Build(MX_BODY_type_solid);
}

// Remakes face `index` of a body that checks clean as a blend, and expects the body to check clean
// again with its volume kept within `relative` and the face on a surface of class `remade`.
void ExpectRemadeAs(MX_BODY_t body, size_t index, MX_CLASS_t remade, double relative) {
  ASSERT_THAT(body, ChecksClean());
  const MX_FACE_t face = Faces(body)[index];
  const double volume = Volume(body);
  ASSERT_OK(Reblend(face, 1e-6));
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), volume, relative * volume);
  EXPECT_EQ(ClassOf(SurfOf(face)), remade);
}

// The blend's sections are arcs that run on round their circles. Where an arc turns by nearly half
// a turn, it can do so only if its ends are cut short first.
TEST_F(Reblending, RollsOnABlendAcrossItsSectionsAndPastTheirEnds) {
  for (const double angle : {0.5 * std::numbers::pi, 3.0}) {
    SCOPED_TRACE(angle);
    ExpectRemadeAs(RoundedColumnWedge(angle), 4, MX_CLASS_blendsf, 1e-8);
  }
}

// The ball runs on past the ends of its contacts as far as the face reaches: here the top of the
// block slopes up towards the corner, so the middle of the fillet's top edge lies a centimetre
// above the ends of its sides, more than the ball's centre runs on past them by a step of its path.
TEST_F(Reblending, RunsOnAsFarAsTheFaceReachesPastTheEndsOfItsSides) {
  const MX_BODY_t body = FilletedBlock(0.1, 0.05);
  const MX_FACE_t fillet = Faces(body).back();
  ASSERT_EQ(ReplaceSurface(FaceAt(body, {0.04, 0.04, 0.1}),
                           NewPlane({0.075, 0.075, 0.1}, {-0.5, -0.5, 1})),
            MX_LOCAL_done);
  for (const MX_FACE_t side : {FaceAt(body, {0.1, 0.02, 0.05}), FaceAt(body, {0.02, 0.1, 0.05})})
    ASSERT_EQ(ReplaceSurface(side, SurfAsSpline(SurfOf(side), UvBoxOf(side))), MX_LOCAL_done);
  ASSERT_THAT(body, ChecksClean());
  ASSERT_GT(BoxOf(fillet).zmax, 0.11);
  const double volume = Volume(body);
  ASSERT_OK(Reblend(fillet, 1e-6));
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), volume, 1e-9 * volume);
  EXPECT_EQ(ClassOf(SurfOf(fillet)), MX_CLASS_blendsf);
}

// A disc of radius 0.05 and height 0.03 whose top rim is rounded by 0.01, with spline surfaces on
// the side and the top. Its faces are the bottom, the side, the rim and the top.
MX_BODY_t DiscWithRoundedRim() {
  BodyTables tables;
  const int top = tables.AddRing(NewCircle({0, 0, 0.03}, kUp, 0.04));
  const int bottom = tables.AddRing(NewCircle(kOrigin, kUp, 0.05));
  const int lower = tables.AddRing(NewCircle({0, 0, 0.02}, kUp, 0.05));
  tables.AddLoop(tables.AddFace(NewPlane(kOrigin, kUp), false), {{bottom, false}});
  const int side = tables.AddFace(NewCylinder(kOrigin, kUp, 0.05));
  tables.AddLoop(side, {{bottom}});
  tables.AddLoop(side, {{lower, false}});
  const int rim = tables.AddFace(NewTorus({0, 0, 0.02}, kUp, 0.04, 0.01));
  tables.AddLoop(rim, {{lower}});
  tables.AddLoop(rim, {{top, false}});
  tables.AddLoop(tables.AddFace(NewPlane({0, 0, 0.03}, kUp)), {{top}});
  const MX_BODY_t body = tables.Build(MX_BODY_type_solid);
  for (const MX_FACE_t face : {Faces(body)[1], Faces(body)[3]})
    EXPECT_EQ(ReplaceSurface(face, SurfAsSpline(SurfOf(face), UvBoxOf(face))), MX_LOCAL_done);
  return body;
}

// The ball rolls along the whole of a side that vertices split into several edges, not just along
// the longest of them; here each side goes all round, so the path of its centre closes.
TEST_F(Reblending, RollsAlongEveryEdgeOfASplitSide) {
  const MX_BODY_t body = DiscWithRoundedRim();
  const MX_FACE_t rim = Faces(body)[2];
  for (const double angle : {0.0, 2.0}) {
    for (const auto& [radius, height] : {std::pair{0.05, 0.02}, std::pair{0.04, 0.03}}) {
      const MX_VECTOR_t at{radius * std::cos(angle), radius * std::sin(angle), height};
      MX_VERTEX_t vertex = 0;
      MX_EDGE_t piece = 0;
      ASSERT_OK(MX_EDGE_imprint_point(EdgeAt(body, at), NewPoint(at), &vertex, &piece));
    }
  }
  ASSERT_EQ(Edges(rim).size(), 4);
  ASSERT_THAT(body, ChecksClean());
  const double volume = Volume(body);
  ASSERT_OK(Reblend(rim, 1e-6));
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), volume, 1e-9 * volume);
  EXPECT_EQ(ClassOf(SurfOf(rim)), MX_CLASS_blendsf);
}

// A pin of radius 0.008 on a disc, its foot rounded with a tube radius of 0.01: where the fillet
// meets the pin, it bends more along the pin's rim than across it. Its faces are the bottom, the
// disc's side and top, the fillet, the pin's side and the pin's top.
MX_BODY_t PinWithRoundedFoot(bool splineFillet) {
  BodyTables tables;
  std::vector<int> rings;
  for (const auto& [height, radius] :
       {std::pair{0.0, 0.05}, std::pair{0.02, 0.05}, std::pair{0.02, 0.018}, std::pair{0.03, 0.008},
        std::pair{0.06, 0.008}}) {
    rings.push_back(tables.AddRing(NewCircle({0, 0, height}, kUp, radius)));
  }
  const std::vector<std::pair<MX_SURF_t, bool>> surfaces = {
      {NewPlane(kOrigin, kUp), false},          {NewCylinder(kOrigin, kUp, 0.05), true},
      {NewPlane({0, 0, 0.02}, kUp), true},      {NewTorus({0, 0, 0.03}, kUp, 0.018, 0.01), false},
      {NewCylinder(kOrigin, kUp, 0.008), true}, {NewPlane({0, 0, 0.06}, kUp), true}};
  // Each face runs from the ring below it, forwards, to the ring above it, backwards.
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const int face = tables.AddFace(surfaces[i].first, surfaces[i].second);
    if (i > 0) tables.AddLoop(face, {{rings[i - 1]}});
    if (i < rings.size()) tables.AddLoop(face, {{rings[i], false}});
  }
  const MX_BODY_t body = tables.Build(MX_BODY_type_solid);
  if (splineFillet) {
    const MX_FACE_t fillet = Faces(body)[3];
    EXPECT_EQ(ReplaceSurface(fillet, SurfAsSpline(SurfOf(fillet), UvBoxOf(fillet))), MX_LOCAL_done);
  }
  return body;
}

// The sides are the faces that the ball rests on, whichever way the fillet bends least along them.
TEST_F(Reblending, RestsOnASideAlongWhichTheFaceBendsMost) {
  for (const bool splineFillet : {false, true}) {
    SCOPED_TRACE(splineFillet);
    ExpectRemadeAs(PinWithRoundedFoot(splineFillet), 3, MX_CLASS_torus, 1e-9);
  }
}

// A blend of another radius lies off the face by about a fifth of the difference. Beyond the
// tolerance it is not the face's blend, and the model stays as it was.
TEST_F(Reblending, RefusesABlendThatLiesOffTheFaceByMoreThanTheTolerance) {
  struct Case {
    double tolerance;
    MX_ERROR_t code;
  };
  for (const Case test : {Case{1e-5, MX_ERROR_tolerance_not_met}, Case{1e-4, MX_ERROR_none}}) {
    SCOPED_TRACE(test.tolerance);
    const MX_BODY_t body = FilletedBlock();
    const MX_FACE_t fillet = Faces(body).back();
    const std::uint64_t before = DigestOf(body);
    EXPECT_EQ(Reblend(fillet, test.tolerance, 0.0201), test.code);
    EXPECT_THAT(body, ChecksClean());
    if (test.code != MX_ERROR_none) {
      EXPECT_EQ(DigestOf(body), before);
    }
  }
}

}  // namespace
}  // namespace support
