// Swapping the geometry of faces, edges and fins, with and without checks.
#include <vormel/attach.h>
#include <vormel/session.h>
#include <vormel/surface.h>

#include "core/healutil/queries/point_queries.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/codes.h"
#include "kernel/face/replace_surfs.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using Replacement = OperationTest;

constexpr MX_VECTOR_t kUp{0, 0, 1};

bool SessionCheck(MX_ERROR_t (*ask)(MX_LOGICAL_t*)) { return Get<MX_LOGICAL_t>(ask); }

MX_VECTOR_t OutwardNormal(MX_FACE_t face) {
  MX_VECTOR_t normal{};
  EXPECT_TRUE(FaceNormalNearPoint(face, InteriorPoint(face), normal));
  return normal;
}

TEST_F(Replacement, SessionChecksComeBackAsTheyWere) {
  ASSERT_OK(MX_SESSION_set_check_continuity(MX_LOGICAL_true));
  ASSERT_OK(MX_SESSION_set_check_self_int(MX_LOGICAL_true));
  SavedSessionChecks saved;
  SwitchOffSessionChecks(saved);
  EXPECT_FALSE(SessionCheck(MX_SESSION_ask_check_continuity));
  EXPECT_FALSE(SessionCheck(MX_SESSION_ask_check_self_int));
  Fail("MX_SESSION_set_check_continuity", MX_ERROR_failed);
  RestoreSessionChecks(saved);  // the second is restored whatever became of the first
  EXPECT_FALSE(SessionCheck(MX_SESSION_ask_check_continuity));
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_self_int));
  ASSERT_OK(MX_SESSION_set_check_continuity(MX_LOGICAL_true));

  // A check that cannot be asked leaves both alone, and the restore writes nothing.
  SavedSessionChecks unknown;
  Fail("MX_SESSION_ask_check_self_int", MX_ERROR_failed);
  SwitchOffSessionChecks(unknown);
  EXPECT_TRUE(unknown.queryFailed);
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_continuity));
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_self_int));
  RestoreSessionChecks(unknown);
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_continuity));
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_self_int));

  // With a session whose checks are off, switching off and back leaves them off.
  ASSERT_OK(MX_SESSION_set_check_self_int(MX_LOGICAL_false));
  SavedSessionChecks off;
  SwitchOffSessionChecks(off);
  RestoreSessionChecks(off);
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_continuity));
  EXPECT_FALSE(SessionCheck(MX_SESSION_ask_check_self_int));
  ASSERT_OK(MX_SESSION_set_check_self_int(MX_LOGICAL_true));
}

TEST_F(Replacement, FaceSurfsAreSwappedOrPutBack) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1}), bottom = FaceAt(block, {0.05, 0.05, 0});
  const MX_SURF_t oldTop = SurfOf(top), oldBottom = SurfOf(bottom);
  const MX_FACE_t faces[] = {top, bottom};
  const MX_SURF_t surfs[] = {NewPlane({0, 0, 0.1}, kUp), NewPlane({0, 0, 0}, kUp)};
  const bool senses[] = {true, false};
  ASSERT_OK(ReplaceFaceSurfs(faces, surfs, senses, true));
  EXPECT_EQ(SurfOf(top), surfs[0]);
  EXPECT_FALSE(Exists(oldTop));
  EXPECT_FALSE(Exists(oldBottom));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), 1e-3, 1e-12);
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_continuity));

  // Without senses each face keeps its own; a refused face gets its surface back.
  const MX_SURF_t again = NewPlane({0, 0, 0.1}, kUp);
  const auto before = DigestOf(block);
  Fail("MX_FACE_attach_surfs", MX_ERROR_failed);
  EXPECT_EQ(AttachFaceSurfs(std::span(faces, 1), std::span(&again, 1), {}, true), MX_ERROR_failed);
  EXPECT_EQ(SurfOf(top), surfs[0]);
  EXPECT_EQ(DigestOf(block), before);
  ASSERT_OK(AttachFaceSurfs(std::span(faces, 1), std::span(&again, 1), {}, false));
  EXPECT_TRUE(Exists(surfs[0]));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_EQ(ReplaceFaceSurfs({}, {}, {}, true), 0);
}

TEST_F(Replacement, ReplaceFaceSurfKeepsTheOutwardNormalForFacesOfEitherSense) {
  for (const bool spline : {false, true}) {
    SCOPED_TRACE(spline ? "splines" : "planes");
    const MX_BODY_t block = spline ? AsSplines(Block()) : Block();
    for (const MX_FACE_t face : Faces(block)) {
      const MX_VECTOR_t outward = OutwardNormal(face);
      const MX_VECTOR_t at = InteriorPoint(face);
      // Every new plane faces +x, +y or +z, so some agree with their face and some do not.
      const MX_VECTOR_t normal{std::abs(outward.x), std::abs(outward.y), std::abs(outward.z)};
      int code = 1;
      ASSERT_TRUE(
          ReplaceFaceSurf(face, NewPlane(at, normal), 1e-6, code, Dot(normal, outward) > 0));
      EXPECT_EQ(code, 0);
      EXPECT_LT(Distance(OutwardNormal(face), outward), 1e-9);
    }
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), 1e-3, 1e-9);
  }
}

TEST_F(Replacement, AFaceSurfThatDoesNotFitIsRefused) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  const auto before = DigestOf(block);
  const MX_SURF_t faraway = NewSphere({1, 1, 1}, 0.01);
  int code = 0;
  EXPECT_FALSE(ReplaceFaceSurf(top, faraway, 1e-6, code, true, {.deleteOnFailure = true}));
  EXPECT_NE(code, 0);
  EXPECT_NE(code, kFaultyFaces);
  EXPECT_FALSE(Exists(faraway));
  EXPECT_EQ(DigestOf(block), before);

  // A tilted plane is taken, the edges being rebuilt to lie on it.
  const MX_SURF_t tilted = NewPlane({0, 0, 0.1}, {1e-3, 0, 1});
  ASSERT_TRUE(ReplaceFaceSurf(top, tilted, 1e-4, code, true));
  EXPECT_EQ(SurfOf(top), tilted);
  EXPECT_THAT(block, ChecksClean());
  EXPECT_NEAR(Volume(block), 1e-3, 1e-6);
}

TEST_F(Replacement, ReapplyingAFaceSurfTurnsTheFaceOver) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  MX_SURF_t plane = 0;
  MX_LOGICAL_t sense = MX_LOGICAL_true;
  ASSERT_OK(MX_FACE_ask_oriented_surf(top, &plane, &sense));
  const MX_LOGICAL_t flipped = !sense;
  ASSERT_OK(MX_TOPOL_detach_geom(top));
  ASSERT_OK(MX_FACE_attach_surfs(1, &top, &plane, &flipped));
  ASSERT_THAT(block, ::testing::Not(ChecksClean()));

  ASSERT_TRUE(ReapplyFaceSurf(top, kCurrentBehaviour, false, false, false));
  EXPECT_LT(Distance(OutwardNormal(top), kUp), 1e-12);
  EXPECT_THAT(block, ChecksClean());

  const MX_BODY_t bare = RectangleSheet();
  ASSERT_OK(MX_TOPOL_detach_geom(Faces(bare)[0]));
  EXPECT_FALSE(ReapplyFaceSurf(Faces(bare)[0], kCurrentBehaviour, false, false, false));
}

TEST_F(Replacement, SeveralFacesGetTheirSurfacesAtOnce) {
  const MX_BODY_t block = Block();
  const std::vector<int> faces = {FaceAt(block, {0.05, 0.05, 0.1}), FaceAt(block, {0.05, 0.05, 0})};
  const std::vector<int> surfs = {NewPlane({0, 0, 0.1}, kUp), NewPlane({0, 0, 0}, kUp)};
  ASSERT_TRUE(
      FaceVertexPrecisionCheck(faces, surfs, 1e-6, {true, false}, {.optimiseVertices = true}));
  EXPECT_EQ(SurfOf(faces[1]), surfs[1]);
  EXPECT_LT(Distance(OutwardNormal(faces[1]), -kUp), 1e-12);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, EdgeCurvesAreSwappedOrPutBack) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const auto [start, end] = EndsOf(edge);
  const MX_CURVE_t old = CurveOf(edge);
  const MX_CURVE_t spline = NewBCurve({Position(start), Position(end)});
  const auto before = DigestOf(block);
  Fail("MX_EDGE_attach_curves_2", MX_ERROR_failed);
  Fail("MX_EDGE_attach_curves", MX_ERROR_failed);
  EXPECT_EQ(AttachEdgeCurves(std::span(&edge, 1), std::span(&spline, 1), true), MX_ERROR_failed);
  EXPECT_EQ(CurveOf(edge), old);
  EXPECT_EQ(DigestOf(block), before);

  ASSERT_OK(AttachEdgeCurves(std::span(&edge, 1), std::span(&old, 1), true));
  EXPECT_TRUE(Exists(old));
  ASSERT_OK(AttachEdgeCurves(std::span(&edge, 1), std::span(&spline, 1), true));
  EXPECT_EQ(CurveOf(edge), spline);
  EXPECT_FALSE(Exists(old));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, AnEdgeCurveThatItsVerticesCannotReachIsRefused) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const auto [start, end] = EndsOf(edge);
  const MX_CURVE_t old = CurveOf(edge);
  const MX_CURVE_t off = NewBCurve({Position(start) + MX_VECTOR_t{0, -1e-3, 0}, Position(end)});
  const auto before = Digest();
  EXPECT_EQ(ReplaceEdgeCurveUnchecked(edge, off, 1e-6, true), kGoalNotReached);
  EXPECT_EQ(CurveOf(edge), old);
  EXPECT_EQ(Digest(), before);
  EXPECT_TRUE(SessionCheck(MX_SESSION_ask_check_continuity));

  const MX_CURVE_t spline = NewBCurve({Position(start), Position(end)});
  ASSERT_OK(ReplaceEdgeCurveUnchecked(edge, spline, 1e-6, false));
  EXPECT_EQ(CurveOf(edge), spline);
  EXPECT_TRUE(Exists(old));
  EXPECT_THAT(block, ChecksClean());

  const MX_BODY_t cylinder = CylinderBody(0.02);
  const MX_EDGE_t ring = Edges(cylinder)[0];
  const MX_CURVE_t circle = CurveOf(ring);
  const MX_CURVE_t asSpline = CurveAsSpline(circle, CurveInterval(circle));
  ASSERT_OK(ReplaceEdgeCurveUnchecked(ring, asSpline, 1e-6, true));
  EXPECT_FALSE(Exists(circle));
  EXPECT_THAT(cylinder, ChecksClean());
}

TEST_F(Replacement, CheckedEdgeCurvesMustBeSoundAndLieOnTheFaces) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const auto [start, end] = EndsOf(edge);
  const MX_VECTOR_t a = Position(start), b = Position(end);
  const MX_CURVE_t looped =
      NewBCurve({a, a + MX_VECTOR_t{0.2, 0.1, 0}, a + MX_VECTOR_t{-0.1, 0.1, 0}, b});
  const MX_VECTOR_t aside{0, -1e-6, 0};
  const MX_CURVE_t offFront = NewBCurve({a + aside, a + 0.5 * (b - a) + aside, b + aside});
  // On both faces but for its last chords, which leave the front one.
  std::vector<MX_VECTOR_t> bent;
  for (int k = 0; k < 7; ++k)
    bent.push_back(a + k / 7.0 * (b - a) + (k == 6 ? aside : MX_VECTOR_t{}));
  bent.push_back(b);
  const MX_CURVE_t offNearEnd =
      NewBCurveOf({.degree = 1, .vertices = bent, .knots = {0, 0, 1, 2, 3, 4, 5, 6, 7, 7}});
  const auto before = Digest();
  EXPECT_FALSE(ReplaceEdgeCurve(edge, looped, 1e-5));
  EXPECT_FALSE(ReplaceEdgeCurve(edge, offFront, 1e-5, {.checkDeviation = true}));
  EXPECT_FALSE(ReplaceEdgeCurve(edge, offNearEnd, 1e-5, {.checkDeviation = true}));
  EXPECT_EQ(Digest(), before);

  const MX_CURVE_t old = CurveOf(edge);
  const MX_CURVE_t onBoth = NewBCurve({a, 0.5 * (a + b), b});
  ASSERT_TRUE(ReplaceEdgeCurve(edge, onBoth, 1e-5, {.deleteOld = true, .checkDeviation = true}));
  EXPECT_EQ(CurveOf(edge), onBoth);
  EXPECT_FALSE(Exists(old));
  EXPECT_THAT(block, ChecksClean());

  // The kernel may make an edge tolerant to give it a precision.
  const MX_EDGE_t other = EdgeAt(block, {0.05, 0.1, 0});
  const MX_CURVE_t tilted = NewBCurve(
      {Position(EndsOf(other)[0]),
       Midpoint(Position(EndsOf(other)[0]), Position(EndsOf(other)[1])) + MX_VECTOR_t{0, 0, 2e-6},
       Position(EndsOf(other)[1])});
  ASSERT_TRUE(ReplaceEdgeCurve(other, tilted, 1e-5, {.setPrecisions = true}));
  EXPECT_GT(Precision(other), 1e-6);
  EXPECT_LT(Precision(other), 1e-5);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, AReversedCopyStandsInForACurveThatRunsAgainstTheEdge) {
  const MX_BODY_t wire = Wire({{0, 0, 0}, {0.1, 0, 0}});
  ASSERT_OK(MX_BODY_reverse_orientation(wire));
  const MX_EDGE_t edge = Edges(wire)[0];
  const MX_CURVE_t along = NewBCurve({{0, 0, 0}, {0.05, 0, 0}, {0.1, 0, 0}});
  ASSERT_TRUE(ReplaceEdgeCurve(edge, along, 1e-6, {.reverseIfNeeded = true}));
  EXPECT_FALSE(Exists(along));
  const auto [start, end] = EndsOf(edge);
  EXPECT_LT(Distance(PositionAlong(edge, 0), Position(start)), 1e-12);
  EXPECT_LT(Distance(PositionAlong(edge, 1), Position(end)), 1e-12);
  EXPECT_THAT(wire, ChecksClean());
}

TEST_F(Replacement, AFinCurveIsReplacedOnlyOnAnEdgeWithoutItsOwn) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MX_CURVE_t curve = NewLine(Position(EndsOf(edge)[0]), Position(EndsOf(edge)[1]));
  EXPECT_FALSE(ReplaceEdgeCurveAndRepair(Fins(edge)[0], curve, 1e-5, true, true, true));

  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const MX_CURVE_t old = CurveOf(fin);
  const MX_SURF_t surf = SurfOf(FaceOf(fin));
  std::vector<MX_UV_t> ends;
  for (const MX_VERTEX_t vertex : EndsOf(fin))
    ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(vertex)));
  MX_CURVE_t remade = NewSpCurve(surf, ends);
  const MX_CURVE_t given = remade;
  ASSERT_TRUE(ReplaceEdgeCurveAndRepair(fin, remade, 1e-5, true, true, true));
  EXPECT_EQ(remade, given);
  EXPECT_EQ(CurveOf(fin), remade);
  EXPECT_FALSE(Exists(old));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, FinCurvesAreSwappedOrPutBack) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  const MX_FIN_t fin = Fins(edge)[0];
  const MX_CURVE_t old = CurveOf(fin);
  const MX_SURF_t surf = SurfOf(FaceOf(fin));
  std::vector<MX_UV_t> ends;
  for (const MX_VERTEX_t vertex : EndsOf(fin))
    ends.push_back(Get<MX_UV_t>(MX_SURF_parameterise_vector, surf, Position(vertex)));
  const MX_CURVE_t remade = NewSpCurve(surf, ends);

  Fail("MX_FIN_attach_curves", MX_ERROR_failed);
  EXPECT_EQ(ReplaceFinCurve(fin, remade, {0, 1}), MX_ERROR_failed);
  EXPECT_EQ(CurveOf(fin), old);
  EXPECT_TRUE(Exists(remade));
  EXPECT_THAT(block, ChecksClean());
  ASSERT_OK(ReplaceFinCurve(fin, remade, {0, 1}));
  EXPECT_EQ(CurveOf(fin), remade);
  EXPECT_FALSE(Exists(old));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, NominalCurvesAreReplacedOnlyWhereTheEdgeHasOne) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  const auto [start, end] = EndsOf(edge);
  const auto before = DigestOf(block);
  EXPECT_FALSE(ReplaceEdgeNominalCurve(edge, NewLine(Position(start), Position(end)), 1e-5, true));
  EXPECT_EQ(DigestOf(block), before);

  MakeTolerant(edge, 1e-5);
  ASSERT_OK(MX_BODY_set_curve_nmnl_state(block, MX_NOMINAL_state_on));
  const MX_CURVE_t first = NewLine(Position(start), Position(end));
  ASSERT_OK(SetEdgePrecisionUnchecked(edge, first, 2e-5));
  EXPECT_EQ(Get(MX_EDGE_ask_curve_nmnl, edge), first);
  const MX_CURVE_t second = NewBCurve({Position(start), Position(end)});
  ASSERT_TRUE(ReplaceEdgeNominalCurve(edge, second, 1e-5, true));
  EXPECT_EQ(Get(MX_EDGE_ask_curve_nmnl, edge), second);
  EXPECT_FALSE(Exists(first));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, FacesTellWhichSurfaceTheirFinsLieOn) {
  const MX_BODY_t block = Block();
  const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
  std::vector<int> fins;
  FaceLoopsFins(bottom, fins);
  EXPECT_EQ(fins.size(), 4u);
  EXPECT_EQ(FaceFinsOnSurface(bottom), 0);

  const MX_EDGE_t edge = EdgeAt(block, {0.05, 0, 0});
  MakeTolerant(edge, 1e-5);
  EXPECT_EQ(FaceFinsOnSurface(bottom), 0);  // every fin curve lies on the face's own plane
  const MX_SURF_t plane = SurfOf(bottom);
  const MX_SURF_t elsewhere = NewPlane({0, 0, 0}, kUp);
  ASSERT_OK(MX_TOPOL_detach_geom(bottom));
  const MX_LOGICAL_t sense = MX_LOGICAL_false;
  ASSERT_OK(MX_FACE_attach_surfs(1, &bottom, &elsewhere, &sense));
  EXPECT_EQ(FaceFinsOnSurface(bottom), plane);
}

}  // namespace
}  // namespace mendrix
