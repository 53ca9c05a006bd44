// Sewing, knitting and the filling of holes.
#include "support/sewing.h"

#include <cmath>
#include <numbers>

#include <vormel/euler.h>
#include <vormel/filling.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/measures.h"

namespace {

using namespace support;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::FieldsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using Sewing = KernelTest;
using Knitting = KernelTest;
using Filling = KernelTest;

// The volume has to be positive, because the allowed error is a share of it, 0.2 %: a block of
// 1e-3 may be off by 2e-6.
void ExpectSoundSolid(MX_BODY_t body, double volume) {
  EXPECT_EQ(TypeOf(body), MX_BODY_type_solid);
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), volume, 2e-3 * volume);
}

// The expectations above the return do not stop the test, so at(0) is what ends it, by throwing,
// when sewing gave no body at all. Problems that sewing reported are not looked at here.
MX_BODY_t SewnIntoOne(const Tags& sheets, double tolerance = 1e-4) {
  const Sewn sewn = Sew(sheets, tolerance);
  EXPECT_OK(sewn.code);
  EXPECT_THAT(sewn.bodies, SizeIs(1));
  EXPECT_THAT(sewn.unsewn, IsEmpty());
  return sewn.bodies.at(0);
}

// A sheet of all faces of the solid but one.
MX_BODY_t Without(MX_BODY_t solid, int face, MX_BODY_t* missing = nullptr) {
  Tags sheets = Explode(solid);
  if (missing) *missing = sheets[face];
  // The tag of the missing face is handed out before this, since erasing shifts the later sheets
  // down by one. That sheet stays a body of its own, which the caller may use as a lid or as a
  // model for a filling.
  sheets.erase(sheets.begin() + face);
  return SewnIntoOne(sheets);
}

TEST_F(Sewing, RestoresSolidsFromSheetsThatLieApartAndFaceEitherWay) {
  for (const MX_BODY_t solid : {Block(), CylinderBody(), ConeBody(), DrilledPlate(2),
                                FilletedBlock(), AsSplines(FilletedBlock())}) {
    for (const double gap : {0.0, 1e-5}) {
      SCOPED_TRACE(testing::Message() << Faces(solid).size() << " faces, gap " << gap);
      const Tags sheets = Explode(solid, gap);
      // Turning every second sheet makes many neighbours disagree about which side is out, so
      // sewing has to settle one orientation for the whole before it can give a solid of positive
      // volume.
      for (std::size_t i = 0; i < sheets.size(); i += 2) TurnInsideOut(sheets[i]);
      const MX_BODY_t body = SewnIntoOne(sheets);
      ExpectSoundSolid(body, Volume(solid));
      EXPECT_EQ(Edges(body).size(), Edges(solid).size());
      EXPECT_EQ(Vertices(body).size(), Vertices(solid).size());
      // An edge may become as imprecise as the gap it closes asks for, but not much more:
      // 2.0005e-5 for a gap of 1e-5, and 5e-9 where the sheets already met.
      for (const MX_EDGE_t edge : Edges(body)) EXPECT_LE(Precision(edge), 2 * gap + 5e-9);
      // The sheets are used up by sewing: the last one has gone into the resulting body and its
      // tag is dead.
      EXPECT_FALSE(Exists(sheets.back()));
    }
  }
}

TEST_F(Sewing, SplitsEdgesAtJunctions) {
  const MX_BODY_t bricks =
      SewnIntoOne({RectangleSheet(0.1, 0.1), RectangleSheet(0.05, 0.1, {0.02, 0.10001, 0}),
                   RectangleSheet(0.1, 0.1, {0.07, 0.10001, 0})});
  EXPECT_THAT(bricks, ChecksClean());
  // The lower brick's upper side meets both upper bricks, so it has to be split at x = 0.07. That
  // gives three inner edges: 0.02 to 0.07, 0.07 to 0.1, and the upright one between the two upper
  // bricks.
  EXPECT_EQ(Edges(bricks).size() - LaminarEdges(bricks).size(), 3u);
  EXPECT_NEAR(Area(bricks), 0.025, 1e-5);
}

TEST_F(Sewing, MatchesCirclesThatAreDividedDifferently) {
  for (const MX_BODY_t solid : {CylinderBody(), AsSplines(CylinderBody())}) {
    const Tags sheets = Explode(solid, 1e-5);
    const auto divide = [](MX_EDGE_t edge, double fraction) {
      const MX_POINT_t point = NewPoint(PositionAlong(edge, fraction));
      MX_VERTEX_t vertex = 0;
      MX_EDGE_t piece = 0;
      EXPECT_OK(MX_EDGE_imprint_point(edge, point, &vertex, &piece));
    };
    // The cylinder's circles start without a vertex. After these cuts one ring of the side has a
    // vertex at 0.3 and its other ring has none, while one cap has a vertex at 0.6 and the other
    // has two, at 0.2 and 0.5. No vertex can therefore be relied on to have a partner.
    divide(EdgeAt(sheets[0], {0.02, 0, 0}), 0.3);
    divide(Edges(sheets[1])[0], 0.6);
    for (const double fraction : {0.2, 0.5}) divide(Edges(sheets[2])[0], fraction);
    ExpectSoundSolid(SewnIntoOne(sheets), Volume(solid));
  }
}

TEST_F(Sewing, CollapsesAShortEdgeThatHasNoPartner) {
  const MX_BODY_t block = Block();
  Tags sheets = Explode(block);
  // Just this sheet gets the extra edge; its neighbour runs straight past. At 2e-5 it is well
  // below the sewing tolerance of 1e-4, so it can shrink to a vertex, and the block is back to its
  // 12 edges.
  AddShortEdge(Edges(sheets[0])[0], 2e-5);
  const MX_BODY_t body = SewnIntoOne(sheets);
  ExpectSoundSolid(body, 1e-3);
  EXPECT_THAT(Edges(body), SizeIs(12));
}

TEST_F(Sewing, CollapsesAnEdgeShorterThanTheGapsClosedRoundIt) {
  // The chamfer's edges on the base and the top are shorter than the vertices that sewing makes at
  // their ends.
  const MX_BODY_t prism =
      Prism({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.0999, 0}, {0.0999, 0.1, 0}, {0, 0.1, 0}}, 0.1);
  // The chamfer's short edges are about 1.41e-4 long, less than the tolerance of 2e-4.
  const MX_BODY_t body = SewnIntoOne(Explode(prism, 1e-4), 2e-4);
  ExpectSoundSolid(body, Volume(prism));
  // The prism has 15 edges, five each on the base, on the top and upright. Base and top lose one
  // each, which leaves 13, so both upright edges of the chamfer survive.
  EXPECT_THAT(Edges(body), SizeIs(Edges(prism).size() - 2));
}

TEST_F(Sewing, WidensNoVertexBeyondWhatItsToleranceCloses) {
  // A corner rounded by short edges, each shorter than the gaps closed at its ends, but all of them
  // together several times the tolerance: they are not merged into one vertex that wide.
  constexpr int kEdges = 6;
  // The radius is chosen so that the quarter circle is 6 * 1.5e-4 = 9e-4 long, 4.5 times the
  // tolerance, while one of its six pieces is shorter than the tolerance. Merging neighbours one
  // after another without a limit would swallow the whole corner.
  constexpr double kTolerance = 2e-4, kRadius = kEdges * 1.5e-4 / (std::numbers::pi / 2);
  Polygon base = {{0, 0, 0}, {0.1, 0, 0}};
  // Seven points in steps of 15 degrees, from (0.1, 0.1 - r) round to (0.1 - r, 0.1), so the
  // polygon goes on in the same direction as its first two corners.
  for (int k = 0; k <= kEdges; ++k) {
    const double angle = std::numbers::pi / 2 * k / kEdges;
    base.push_back(
        {0.1 - kRadius * (1 - std::cos(angle)), 0.1 - kRadius * (1 - std::sin(angle)), 0});
  }
  base.push_back({0, 0.1, 0});
  const MX_BODY_t body = SewnIntoOne(Explode(Prism(base, 0.1), 1e-4), kTolerance);
  EXPECT_EQ(TypeOf(body), MX_BODY_type_solid);
  for (const MX_VERTEX_t vertex : Vertices(body)) EXPECT_LE(Precision(vertex), 1.25 * kTolerance);
}

TEST_F(Sewing, LeavesWideGapsToLaterRungsOrReportsThem) {
  const Tags sheets = Explode(Block());
  // The gap of 1e-4 is ten times the tolerance of the first sewing, which therefore joins the
  // other five sheets and reports the hole as one problem with its four edges.
  Translate(sheets[1], {0, 0, 1e-4});
  const Sewn first = Sew(sheets, 1e-5);
  EXPECT_THAT(first.bodies, ElementsAre(sheets[0]));
  EXPECT_THAT(first.unsewn, ElementsAre(sheets[1]));
  EXPECT_THAT(first.problems, ElementsAre(FieldsAre(MX_SEW_PROBLEM_open_gap, SizeIs(4))));

  // The second rung is wide enough for the gap that the first one has to leave. The options merely
  // point at this array, so it must outlive the call.
  const double ladder[] = {1e-5, 1e-3};
  MX_BODY_sew_bodies_o_t options = MX_BODY_sew_bodies_o_defaults;
  options.n_tolerances = 2;
  options.tolerances = ladder;
  EXPECT_THAT(Sew({sheets[0], sheets[1]}, 1e-5, options).problems, IsEmpty());
  // Closing the gap may change the volume by about 1e-4 * 0.01 = 1e-6, which is within the 2e-6
  // allowed.
  ExpectSoundSolid(sheets[0], 1e-3);
}

TEST_F(Sewing, GivesTheSameAgainForABodySewnBefore) {
  const MX_BODY_t open = Without(Block(), 1);
  for (int round = 0; round < 2; ++round) {
    const Sewn sewn = Sew({open}, 1e-5);
    // Nothing is joined in either round, yet a body of several faces counts as sewn, and its hole
    // is reported afresh with the same four edges.
    EXPECT_THAT(sewn.bodies, ElementsAre(open));
    EXPECT_THAT(sewn.unsewn, IsEmpty());
    EXPECT_THAT(sewn.problems, ElementsAre(FieldsAre(MX_SEW_PROBLEM_open_gap, SizeIs(4))));
  }
  // A lone sheet that nothing joins is still unsewn, with no gap of its own.
  const MX_BODY_t sheet = RectangleSheet();
  const Sewn lone = Sew({sheet}, 1e-5);
  EXPECT_THAT(lone.unsewn, ElementsAre(sheet));
  EXPECT_THAT(lone.problems, IsEmpty());
}

TEST_F(Sewing, SetsADuplicateAside) {
  for (const auto duplicates : {MX_SEW_DUPLICATES_keep, MX_SEW_DUPLICATES_remove}) {
    Tags sheets = Explode(Block());
    sheets.push_back(CopyOf(sheets[2]));
    MX_BODY_sew_bodies_o_t options = MX_BODY_sew_bodies_o_defaults;
    options.duplicates = duplicates;
    const Sewn sewn = Sew(sheets, 1e-5, options);
    // The copy is set aside and not the original, as it comes later in the list. Both options
    // agree on that; they differ in that keeping the duplicate also reports it as a problem.
    EXPECT_THAT(sewn.unsewn, ElementsAre(sheets.back()));
    EXPECT_EQ(sewn.problems.size(), duplicates == MX_SEW_DUPLICATES_keep ? 1u : 0u);
    ExpectSoundSolid(sheets[0], 1e-3);
  }
}

TEST_F(Sewing, LeavesATwistedBandOpen) {
  // Five triangles, each of three consecutive corners, make a band with one side.
  const Polygon corners = {
      {0, 0, 0}, {0.1, 0, 0.02}, {0.03, 0.1, 0}, {0.02, 0.03, 0.1}, {0.1, 0.1, 0.09}};
  Tags sheets;
  for (int i = 0; i < 5; ++i) {
    // Triangle 0 has corners 0, 1, 2 and triangle 1 has 1, 2, 3, and both run along their common
    // side from 1 to 2, so one of them would have to be turned. The same holds at all five joints,
    // and an odd number of turns round a ring cannot be satisfied.
    sheets.push_back(PolygonSheet({corners[i], corners[(i + 1) % 5], corners[(i + 2) % 5]}));
  }
  const Sewn sewn = Sew(sheets, 1e-5);
  EXPECT_THAT(sewn.problems, Contains(FieldsAre(MX_SEW_PROBLEM_orientation, SizeIs(2))));
  EXPECT_EQ(TypeOf(sheets[0]), MX_BODY_type_sheet);
}

TEST_F(Sewing, RefusalsChangeNothing) {
  // Three sheets share the side from the origin to (0.1, 0, 0), so sewing would have to choose
  // which two to join there.
  const Tags fan = {RectangleSheet(), RectangleSheet(0.1, 0.1, {0, -0.1, 0}),
                    PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0, 0, 0.1}})};
  MX_BODY_sew_bodies_o_t choosy = MX_BODY_sew_bodies_o_defaults;
  choosy.choice = MX_SEW_CHOICE_outermost;
  // Taken once the sheets exist, so that nothing but the refused calls lies between the two
  // digests.
  const auto before = Digest();
  EXPECT_EQ(Sew({}, 1e-5).code, MX_ERROR_no_bodies);
  EXPECT_EQ(Sew({fan[0], fan[0]}, 1e-5).code, MX_ERROR_unsuitable_entities);
  EXPECT_EQ(Sew(fan, 0).code, MX_ERROR_bad_tolerance);
  EXPECT_EQ(Sew(fan, 1e-5, choosy).code, MX_ERROR_not_supported);
  EXPECT_EQ(Digest(), before);
}

// The edge kept decides which body is worked on, while the absorbed edge may belong to another
// body, as the lid's edges do at first. The pattern points at the parameters, which last until the
// call returns.
MX_KNIT_t KnitPair(MX_EDGE_t kept, MX_EDGE_t absorbed) {
  const MX_KNIT_pattern_t pattern{1, &kept, &absorbed};
  const MX_BODY_apply_knit_pattern_o_t options = MX_BODY_apply_knit_pattern_o_defaults;
  MX_BODY_apply_knit_pattern_r_t result{};
  EXPECT_OK(MX_BODY_apply_knit_pattern(BodyOf(kept), &pattern, &options, &result));
  Take(result.n_edges, result.edges);
  return result.status;
}

TEST_F(Knitting, ClosesALidPairByPairAndKeepsTheFirstEdges) {
  MX_BODY_t lid = 0;
  const MX_BODY_t box = Without(Block(), 1, &lid);
  TurnInsideOut(Translate(lid, {0, 0, 1e-5}));
  // All partners are looked up before the first knit, because a knit destroys the absorbed edge
  // and takes the kept one off the laminar edges.
  std::vector<std::pair<MX_EDGE_t, MX_EDGE_t>> pairs;
  for (const MX_EDGE_t edge : LaminarEdges(box)) {
    pairs.emplace_back(edge, EdgeAt(lid, PositionAlong(edge)));
  }
  for (const auto& [kept, absorbed] : pairs) {
    EXPECT_EQ(KnitPair(kept, absorbed), MX_KNIT_done);
    EXPECT_THAT(Fins(kept), SizeIs(2));
    EXPECT_FALSE(Exists(absorbed));
  }
  // Knitting closes the box without making it solid: it remains a sheet body, though it now
  // encloses a second region.
  EXPECT_EQ(TypeOf(box), MX_BODY_type_sheet);
  EXPECT_THAT(Regions(box), SizeIs(2));
  EXPECT_THAT(box, ChecksClean());
}

TEST_F(Knitting, RemovesTheFaceBetweenTwoRings) {
  const MX_BODY_t disc = CylinderBody(0.02, 1e-5);
  const MX_FACE_t side = Faces(disc)[0];
  const Tags rings = Edges(side);
  // The face loses its surface first, so the knit has to manage with the topology of its two rings
  // alone.
  RemoveGeometry(side);
  const MX_BODY_knit_o_t options = MX_BODY_knit_o_defaults;
  ASSERT_OK(MX_BODY_knit(disc, 1, &rings[0], &rings[1], &options, nullptr));
  EXPECT_FALSE(Exists(side));
  EXPECT_THAT(Edges(disc), ElementsAre(rings[0]));
  // The caps lie 1e-5 apart and now share one edge, whose precision must cover that distance.
  EXPECT_GE(Precision(rings[0]), 1e-5);
}

// The status must be ok even when the call is refused, and the number of new faces tells the two
// outcomes apart: 1 on success, 0 on an error. Without a model, no sheet is offered to take the
// surface from.
MX_ERROR_t Fill(MX_BODY_t body, const Tags& edges, MX_BODY_t model = 0) {
  MX_BODY_fill_hole_o_t options = MX_BODY_fill_hole_o_defaults;
  options.sheet = model;
  MX_FILL_t status = 0;
  int faceCount = 0;
  const MX_ERROR_t code = MX_BODY_fill_hole(body, static_cast<int>(edges.size()), edges.data(),
                                            1e-5, &options, nullptr, &status, &faceCount, nullptr);
  EXPECT_EQ(status, MX_FILL_ok);
  EXPECT_EQ(faceCount, code == MX_ERROR_none ? 1 : 0);
  return code;
}

TEST_F(Filling, ReplacesAMissingFace) {
  struct Case {
    const char* name;
    MX_BODY_t solid;
    int face;
    bool givesSurface;
  };
  for (const auto& [name, solid, face, givesSurface] :
       {Case{"square", Block(), 1, false}, Case{"disc", CylinderBody(), 2, false},
        Case{"plane with holes", DrilledPlate(2), 1, false},
        Case{"fillet", FilletedBlock(), 6, false}, Case{"bore", DrilledPlate(1), 6, true}}) {
    SCOPED_TRACE(name);
    MX_BODY_t missing = 0;
    const MX_BODY_t body = Without(solid, face, &missing);
    // The model faces the other way from the hole it came from, so a filling that simply took over
    // its direction would not fit the bore.
    TurnInsideOut(missing);
    ASSERT_OK(Fill(body, LaminarEdges(body), givesSurface ? missing : 0));
    // Filling is followed by sewing the body on its own, which gives the solid whose volume is
    // compared.
    ExpectSoundSolid(SewnIntoOne({body}), Volume(solid));
  }
}

TEST_F(Filling, SpansAWavyRimOfManyEdges) {
  Polygon corners = {{0, 0, -0.1}};
  std::vector<std::vector<int>> faces;
  for (int i = 0; i < 6; ++i) {
    const double angle = i * std::numbers::pi / 3;
    // The rim's corners lie alternately at heights 0 and 0.003, so no plane passes through all
    // six.
    corners.push_back({0.05 * std::cos(angle), 0.05 * std::sin(angle), i % 2 * 0.003});
    faces.push_back({0, 1 + (i + 1) % 6, 1 + i});
  }
  const MX_BODY_t funnel = Polyhedron(corners, faces, MX_BODY_type_sheet);
  ASSERT_OK(Fill(funnel, LaminarEdges(funnel)));
  EXPECT_THAT(LaminarEdges(funnel), IsEmpty());
  EXPECT_THAT(funnel, ChecksClean());
}

TEST_F(Filling, RefusalsChangeNothing) {
  const MX_BODY_t box = OpenBox(), sheet = RectangleSheet(), block = Block();
  const Tags rim = LaminarEdges(box);
  const auto before = Digest();
  EXPECT_EQ(Fill(box, {rim[0], rim[1]}), MX_ERROR_unsuitable_entities);
  // The rim is a valid hole here, but the rectangle offered as its surface does not fit it within
  // 1e-5.
  EXPECT_EQ(Fill(box, rim, sheet), MX_ERROR_tolerance_not_met);
  EXPECT_EQ(Fill(sheet, Edges(sheet)), MX_ERROR_no_solution);
  // A block's edges have a face on both sides already, so none of them bounds a hole.
  EXPECT_EQ(Fill(block, Edges(Faces(block)[0])), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(Digest(), before);
}

}  // namespace
