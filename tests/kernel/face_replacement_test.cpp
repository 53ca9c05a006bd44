// Replacing and changing the surfaces of faces.
#include <cmath>
#include <cstddef>
#include <numbers>

#include <vormel/analytic.h>
#include <vormel/facet.h>

#include "api/track_record.h"
#include "core/healutil/precision/precision_tightening.h"
#include "core/healutil/queries/surface_same_data.h"
#include "kernel/codes.h"
#include "kernel/common/derived_geom.h"
#include "kernel/face/change.h"
#include "kernel/face/mesh_seams.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/face/surf_candidates.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix::ToMXApi::Face {
namespace {

using namespace support;
using ::testing::ElementsAre;

// The offsets in the tests are chosen against this value: gaps of 4e-6 or 5e-6 can be bridged by a
// tolerant edge, while a step of 1e-3 has to move the boundary.
constexpr double kTolerance = 1e-5;
constexpr double kPi = std::numbers::pi;
constexpr MX_VECTOR_t kOrigin{}, kUp{0, 0, 1};

MX_SURF_t Level(double height) { return NewPlane({0, 0, height}, kUp); }
// Relies on the order in which the builders create faces. In a block, index 1 is the top, 2 the
// front at y = 0 and 5 the side at x = 0.1, and the tests below use those indexes directly.
MX_FACE_t TopOf(MX_BODY_t block) { return Faces(block)[1]; }

// The plane is created here and its tag is not handed back, so tests that check what became of the
// new surface call the drivers themselves.
int Lift(MX_FACE_t face, double height, const ReplaceSettings& settings = {}) {
  return ReplaceSurfsCore(face, {.surf = Level(height)}, kTolerance, settings);
}

// An edge without a curve of its own counts as tolerant. Zero therefore means that each edge of
// the body has an exact curve.
int TolerantEdgeCount(MX_BODY_t body) {
  int count = 0;
  for (const MX_EDGE_t edge : Edges(body)) count += CurveOf(edge) == 0;
  return count;
}

// Each test runs with the kernel's face change and with its older replacement.
class ReplacementInEachRelease : public OperationTest, public ::testing::WithParamInterface<int> {
 protected:
  // Members are initialised before this body runs, so the block is already built when the
  // behaviour under test is selected.
  ReplacementInEachRelease() { UseBehaviour(GetParam()); }
  // Must name the call that the selected behaviour leads to, because the tests both count it and
  // make it fail by this name.
  const char* KernelCall() const {
    return GetParam() == kCurrentBehaviour ? "MX_FACE_change" : "MX_FACE_replace_surfs_3";
  }

  // Has to stay declared ahead of top_, whose initialiser reads it.
  const MX_BODY_t block_ = Block();
  const MX_FACE_t top_ = TopOf(block_);
};
INSTANTIATE_TEST_SUITE_P(, ReplacementInEachRelease,
                         ::testing::Values(kCurrentBehaviour, Release(37, 0, 0)));

TEST_P(ReplacementInEachRelease, MovesTheTopOfABlockAndRecordsIt) {
  // Recording has to be on before the replacement, or the list read at the end would have nothing
  // to show for it.
  const ScopedTrackMode tracked(TrackMode::kReportRecords);
  const MX_SURF_t higher = Level(0.101);
  ASSERT_OK(ReplaceSurfsCore(top_, {.surf = higher}, kTolerance, {}));
  // One call means that the first attempt succeeded and no retry hid a failure.
  EXPECT_EQ(CallCount(KernelCall()), 1);
  EXPECT_EQ(SurfOf(top_), higher);
  EXPECT_THAT(block_, ChecksClean());
  EXPECT_NEAR(Volume(block_), 0.1 * 0.1 * 0.101, 1e-12);
  EXPECT_EQ(TolerantEdgeCount(block_), 0);
  // The face keeps its tag when its surface changes, so it appears in the record both as the
  // source and as the result.
  EXPECT_THAT(GetCurrentTrackList().Records(),
              ElementsAre(TrackRecord(top_, MX_CLASS_face, TrackType::kGeometryReplaced, top_)));
}

TEST_P(ReplacementInEachRelease, ChangesNothingForASurfaceThatMissesTheNeighbours) {
  const auto before = Digest();
  // The first plane is parallel to the sides at x = 0 and x = 0.1 and cannot meet them; the second
  // lies below the bottom of the block. Both are made after the digest was taken, and
  // deleteOnFailure asks for their removal.
  for (const MX_SURF_t surf : {NewPlane({0.3, 0, 0}, {1, 0, 0}), Level(-0.05)})
    EXPECT_EQ(ReplaceSurfOverItsBox(top_, surf, true, kTolerance, {.deleteOnFailure = true}),
              kGoalNotReached);
  EXPECT_EQ(Digest(), before);
}

// The plane is in the right place but its normal points into the block. The same refusal comes
// back as kGoalNotReached from one driver and kFaultyFaces from the other, so callers cannot treat
// the codes alike.
TEST_P(ReplacementInEachRelease, KeepsFaultyFacesOnlyIfAskedTo) {
  const MX_SURF_t upsideDown = NewPlane({0, 0, 0.1}, {0, 0, -1});
  // Taken after the plane is made, and the first two calls do not ask for deletion, because the
  // last call still needs that plane.
  const auto before = Digest();
  EXPECT_EQ(ReplaceSurfsCore(top_, {.surf = upsideDown}, kTolerance, {.excuseCrossings = true}),
            kGoalNotReached);
  EXPECT_EQ(ReplaceSurfsWithBoundaryData({top_}, {upsideDown}, {true}, kTolerance, {}),
            kFaultyFaces);
  EXPECT_EQ(Digest(), before);
  // With acceptFaultyFaces the result code still reports the faults, but the change stays in
  // place, and deleteOnFailure does not remove a surface that is now in use. kFaultyFaces alone
  // does not tell a caller that the body was restored.
  EXPECT_EQ(ReplaceSurfsCore(top_, {.surf = upsideDown}, kTolerance,
                             {.rules = {.acceptFaultyFaces = true}, .deleteOnFailure = true}),
            kFaultyFaces);
  EXPECT_EQ(SurfOf(top_), upsideDown);
}

TEST_P(ReplacementInEachRelease, TriesAgainWithoutCurvesAfterAKernelError) {
  // The failure is armed anew before each call, since a retry uses it up. With noGroups the
  // refusal goes straight back to the caller; with keepCurves a second attempt follows and
  // succeeds.
  Fail(KernelCall(), MX_ERROR_request_refused);
  EXPECT_EQ(Lift(top_, 0.101, {.rules = {.noGroups = true}}), MX_ERROR_request_refused);
  Fail(KernelCall(), MX_ERROR_request_refused);
  EXPECT_OK(Lift(top_, 0.101, {.keepCurves = true}));
  Fail(KernelCall(), MX_ERROR_request_refused);
  // Despite the name, this driver also gets past one refused kernel call when keepCurves is set.
  EXPECT_OK(ReplaceSurfsWithBoundaryDataNoRetry({top_, Faces(block_)[5]},
                                                {Level(0.2), NewPlane({0.3, 0, 0}, {1, 0, 0})},
                                                {true, true}, kTolerance, {.keepCurves = true}));
  EXPECT_THAT(block_, ChecksClean());
  // The top is now at 0.2 and the side at x = 0.3, while the depth is still 0.1, which gives
  // 0.006.
  EXPECT_NEAR(Volume(block_), 0.3 * 0.1 * 0.2, 1e-12);
}

// The first attempt is refused and the retry without curves yields a faulty face, which is undone.
// The code must then be kGoalNotReached, since kFaultyFaces together with acceptFaultyFaces would
// tell the caller that the new surface is in place.
TEST_P(ReplacementInEachRelease, AcceptsNoFaultyFacesThatTheRetryWithoutCurvesTookBack) {
  const auto before = Digest();
  const MX_SURF_t upsideDown = NewPlane({0, 0, 0.1}, {0, 0, -1});
  Fail(KernelCall(), MX_ERROR_request_refused);
  EXPECT_EQ(
      ReplaceSurfsWithBoundaryData(
          {top_}, {upsideDown}, {true}, kTolerance,
          {.rules = {.acceptFaultyFaces = true}, .keepCurves = true, .deleteOnFailure = true}),
      kGoalNotReached);
  EXPECT_EQ(Digest(), before);
}

using Replacement = OperationTest;

TEST_F(Replacement, FollowsCurvedNeighbours) {
  const MX_BODY_t rod = CylinderBody(0.02, 0.05);
  // The tilted plane has the height 0.055 - 0.2x, from 0.051 to 0.059 across the rod. The slope
  // cancels out over the circle, so the volume is that of a straight rod 0.055 high.
  ASSERT_OK(ReplaceSurfsCore(Faces(rod)[2], {.surf = NewPlane({0, 0, 0.055}, {0.2, 0, 1})},
                             kTolerance, {}));
  EXPECT_THAT(rod, ChecksClean());
  EXPECT_NEAR(Volume(rod), kPi * 0.02 * 0.02 * 0.055, 1e-10);

  const MX_BODY_t domed = FilletedBlock();
  // The sphere peaks at -0.2 + 0.31 = 0.11 above (0.04, 0.05) and falls to 0.1 above (0.1, 0),
  // because 0.06² + 0.05² = 0.0061 and the root of 0.0961 - 0.0061 is 0.3. The sides and the
  // fillet therefore have to follow a top edge of varying height.
  ASSERT_OK(ReplaceSurfsCore(FaceAt(domed, {0.05, 0.05, 0.1}),
                             {.surf = NewSphere({0.04, 0.05, -0.2}, 0.31)}, kTolerance, {}));
  EXPECT_THAT(domed, ChecksClean());
  EXPECT_EQ(TolerantEdgeCount(domed), 0);
}

TEST_F(Replacement, ExtendsNeighboursThatFallShortInsteadOfLooseningEdges) {
  for (const bool extend : {false, true}) {
    SCOPED_TRACE(extend);
    const MX_BODY_t block = Block();
    const MX_FACE_t front = Faces(block)[2];
    // The patch ends exactly at z = 0.1, so lifting the top to 0.100005 leaves it 5e-6 short,
    // which is still within kTolerance.
    const MX_SURF_t patch = NewBSurface({{kOrigin, {0, 0, 0.1}}, {{0.1, 0, 0}, {0.1, 0, 0.1}}});
    ASSERT_OK(ReplaceSurfOverItsBox(front, patch, true, kTolerance, {}));
    ASSERT_OK(Lift(TopOf(block), 0.100005, {.rules = {.extendSmallSurfs = extend}}));
    EXPECT_THAT(block, ChecksClean());
    // With extension the front gets another, larger surface and exact edges. Without it the patch
    // stays and the gap is taken up by a tolerant edge.
    EXPECT_EQ(SurfOf(front) != patch, extend);
    EXPECT_EQ(TolerantEdgeCount(block) == 0, extend);
  }
}

TEST_F(Replacement, ExtendsTheNewSurfaceItselfAndFallsBackIfThatFails) {
  for (const bool secondAttemptFails : {false, true}) {
    SCOPED_TRACE(secondAttemptFails);
    const MX_BODY_t block = Block();
    // Here the new surface is the short one: it stops 5e-6 below the top of the block, half of
    // kTolerance.
    const double shortOfTop = 0.1 - 5e-6;
    const MX_SURF_t patch =
        NewBSurface({{kOrigin, {0, 0, shortOfTop}}, {{0.1, 0, 0}, {0.1, 0, shortOfTop}}});
    // Lets the first kernel call through and refuses the next, the one that tries the extended
    // surface. The result of the first attempt must then stand.
    if (secondAttemptFails) Fail("MX_FACE_change", MX_ERROR_request_refused, {.after = 1});
    ASSERT_OK(ReplaceSurfOverItsBox(Faces(block)[2], patch, true, kTolerance,
                                    {.rules = {.extendSmallSurfs = true, .noGroups = true}}));
    EXPECT_THAT(block, ChecksClean());
    // The patch is asked by its own tag, so success means that this very surface grew up to the
    // top. After the fallback it is still 5e-6 away and the edge above it is tolerant.
    EXPECT_EQ(DistanceTo(patch, {0.05, 0, 0.1}) > 1e-6, secondAttemptFails);
    EXPECT_EQ(TolerantEdgeCount(block) > 0, secondAttemptFails);
  }
}

TEST_F(Replacement, GivesTheEdgesAndVerticesOfMeshSeamsTolerances) {
  const MX_BODY_t block = Block();
  const MX_TOPOL_make_facet_topol_o_t conversion{.o_t_version = 1};
  int unconverted = 0;
  // Turns the block's faces into meshes, so that a plane put on the top gives seams where it meets
  // neighbours that are still meshes.
  ASSERT_OK(MX_TOPOL_make_facet_topol(1, &block, 1e-3, &conversion, nullptr, nullptr, &unconverted,
                                      nullptr));
  const MX_FACE_t top = TopOf(block);
  const Tags seams = Edges(top), corners = Vertices(top);
  const MX_CURVE_t given = CurveOf(seams[0]);
  const MX_VECTOR_t corner = Position(corners[0]);
  const double tiny = 1e-9;
  MX_FACE_replace_surfs_3_o_t options = MX_FACE_replace_surfs_3_o_defaults;
  // The options hold pointers to these locals, which must outlive each use of the options. One
  // edge and one corner are given with a tolerance of 1e-9, to see how the caller's entries are
  // combined with the added ones.
  options.edge_data = {1, &seams[0], &given, &tiny, MX_EDGE_CURVES_given};
  options.vertex_data = {1, &corners[0], &corner, &tiny};
  const MX_SURF_t plane = Level(0.1);
  const MX_LOGICAL_t sense = true;
  const NewSurfs onPlane{{&top, 1}, {&plane, 1}, {&sense, 1}};

  BoundaryLists meshOnMesh;
  const MX_SURF_t mesh = SurfOf(top);
  // A mesh that replaces a mesh needs no added tolerances, and the false return says so.
  EXPECT_FALSE(
      AddMeshSeamTolerances({{&top, 1}, {&mesh, 1}, {&sense, 1}}, options, tiny, meshOnMesh));
  for (const int version : {Release(33, 0, 0), Release(33, 1, 0), kCurrentBehaviour}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    // A fresh set for each version, as the function fills the lists it is given.
    BoundaryLists lists;
    ASSERT_TRUE(AddMeshSeamTolerances(onPlane, options, tiny, lists));
    EXPECT_THAT(lists.edges.edges, ::testing::UnorderedElementsAreArray(seams));
    EXPECT_EQ(lists.edges.edges[0], seams[0]);  // the caller's entry first
    // All four edges come without a curve, even the one for which the caller gave one, so that the
    // tolerance alone describes the seam.
    EXPECT_THAT(lists.edges.curves, ElementsAre(0, 0, 0, 0));
    // The caller's 1e-9 is raised to at least 5e-8 rather than kept.
    for (const double tolerance : lists.edges.tolerances) EXPECT_GE(tolerance, 5e-8);
    // From 33.1 the kernel places the corners of seams itself.
    if (version == Release(33, 0, 0)) {
      EXPECT_THAT(lists.vertices.vertices, ::testing::UnorderedElementsAreArray(corners));
      EXPECT_EQ(lists.vertices.vertices[0], corners[0]);
      EXPECT_EQ(lists.vertices.tolerances[0], 5e-8);
    } else {
      // Even the corner that the caller listed is absent from these lists.
      EXPECT_THAT(lists.vertices.vertices, ::testing::IsEmpty());
    }
  }
}

TEST_F(Replacement, UndoesAChangeThatCreasesASmoothEdge) {
  const MX_BODY_t block = Block();
  // The listed edge joins the top to a side at a right angle, about 1.57 against a smoothAngle of
  // 0.1. A lift that succeeds without this rule is therefore undone. The settings hold a pointer
  // to the vector, so it must outlive them.
  std::vector<int> sharp = {Edges(TopOf(block))[0]};
  // Digests the block alone, since the settings do not ask for the planes made for the two
  // attempts to be deleted.
  const auto before = DigestOf(block);
  const ReplaceSettings settings{.rules = {.smoothEdges = &sharp, .smoothAngle = 0.1}};
  EXPECT_EQ(Lift(TopOf(block), 0.101, settings), kGoalNotReached);
  EXPECT_EQ(
      ReplaceSurfsWithBoundaryData({TopOf(block)}, {Level(0.101)}, {true}, kTolerance, settings),
      kGoalNotReached);
  EXPECT_EQ(DigestOf(block), before);
}

TEST_F(Replacement, DeletesTheNewSurfacesWhenTheBoundaryCannotBeRead) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = TopOf(block);
  const ReplaceSettings settings{.deleteOnFailure = true};
  using Driver = int (*)(MX_FACE_t, MX_SURF_t, const ReplaceSettings&);
  // Lambdas without captures convert to plain function pointers, which lets both drivers share one
  // loop.
  const Driver drivers[] = {[](MX_FACE_t face, MX_SURF_t surf, const ReplaceSettings& how) {
                              return ReplaceSurfsCore(face, {.surf = surf}, kTolerance, how);
                            },
                            [](MX_FACE_t face, MX_SURF_t surf, const ReplaceSettings& how) {
                              return ReplaceSurfsWithBoundaryData({face}, {surf}, {true},
                                                                  kTolerance, how);
                            }};
  for (const char* unreadable : {"MX_FACE_ask_edges", "MX_POINT_ask"}) {
    for (std::size_t driver = 0; driver < std::size(drivers); ++driver) {
      SCOPED_TRACE(::testing::Message() << unreadable << ", driver " << driver);
      const auto before = Digest();
      const MX_SURF_t higher = Level(0.101);
      // The failure lasts for the whole call, so no retry inside the driver can get around it.
      Fail(unreadable, MX_ERROR_request_refused, {.times = kAlways});
      EXPECT_NE(drivers[driver](top, higher, settings), MX_ERROR_none);
      // Must come before the checks, which read the model themselves and could otherwise run into
      // the same failure.
      ClearFailures();
      EXPECT_FALSE(Exists(higher));
      EXPECT_EQ(Digest(), before);
    }
  }
}

TEST_F(Replacement, MergesASliverIntoTheNeighbourWhoseSurfaceItTakes) {
  const ScopedTrackMode tracked(TrackMode::kKernelTracking);
  const MX_BODY_t block = Block();
  const MX_FACE_t top = TopOf(block), sliver = AddSliver(Fins(top)[0], 1e-4);
  // The sliver is given the neighbour's own surface, so the edge between them no longer separates
  // two surfaces and mergeFaces can remove it. The larger face is the one whose tag survives, and
  // the block is back to six faces.
  ASSERT_OK(ReplaceSurfsWithBoundaryData({sliver}, {SurfOf(top)}, {true}, kTolerance,
                                         {.mergeFaces = true}));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_EQ(Faces(block).size(), 6u);
  EXPECT_TRUE(Exists(top));
  EXPECT_FALSE(GetCurrentTrackList().Records().empty());
}

TEST_F(Replacement, RebuildsABoundaryOnTheFacesOwnSurface) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = TopOf(block);
  const MX_EDGE_t loose = Edges(top)[2];
  MakeTolerant(loose, 1e-6);
  // Lifts one edge's curve 1e-4 off the plane of the top, ten times kTolerance, so the boundary
  // cannot be accepted as it is, even though keepCurves is set below.
  ShiftCurve(Edges(top)[0], {0, 0, 1e-4});
  ASSERT_OK(ReplaceSurfsSimple(top, kTolerance, {.keepCurves = true}));
  EXPECT_THAT(block, ChecksClean());

  // The surface stays where it was, so the boundary could be made exact again. The edge named in
  // the list must nevertheless keep its tolerance of 1e-6.
  ASSERT_OK(ReplaceSurfsKeepingEdges({top}, {Level(0.1)}, {true}, kTolerance, {loose}, true));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_EQ(Precision(loose), 1e-6);
}

TEST_F(Replacement, OlderReleasesRetryPermissivelyAndWithoutDegenerateCurves) {
  const MX_BODY_t block = Block();
  const MX_FACE_t top = TopOf(block);
  const MX_EDGE_t edge = Edges(top)[0];
  // The pass for 31.0 comes last because it is the one that lifts the top; the pass for 32.0 ends
  // in a refusal.
  for (const int version : {Release(32, 0, 0), Release(31, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const bool retries = version < Release(32, 0, 0);
    MX_FACE_replace_surfs_3_o_t options = MX_FACE_replace_surfs_3_o_defaults;
    ReplaceReport report;
    // The options are changed in place: before 32.0 the retry leaves them permissive, and they go
    // on to the second call below in that state. Neither version gets the reversed plane accepted,
    // and the report blames the face.
    EXPECT_EQ(ReplaceSurfs({top}, {Level(0.1)}, {false}, kTolerance, options,
                           {.retryLeniently = true}, &report),
              kFaultyFaces);
    EXPECT_THAT(report.blamed, ElementsAre(top));
    EXPECT_EQ(options.strictness == MX_REPLACE_permissive, retries);

    // Both poles are the same point, so the curve has no length. Only the older behaviour drops it
    // and succeeds.
    const MX_CURVE_t dot = NewBCurve({kOrigin, kOrigin});
    options.edge_data = {1, &edge, &dot, nullptr, MX_EDGE_CURVES_given};
    EXPECT_EQ(ReplaceSurfsWithCheck(top, {.surf = Level(0.101)}, kTolerance, options, {},
                                    {.fixUp = true}),
              retries ? 0 : kGoalNotReached);
    EXPECT_THAT(block, ChecksClean());
  }
}

TEST_F(Replacement, OffsetsFacesAndReportsWhatObstructsAChange) {
  const MX_BODY_t plate = DrilledPlate(1);
  ASSERT_OK(ChangeWithTolerances({Faces(plate).back()}, 0.001, kTolerance, {}));
  EXPECT_THAT(plate, ChecksClean());
  // The offset leaves the wall of the hole with a radius of 0.004, as its area shows.
  EXPECT_NEAR(Area(Faces(plate).back()), 2 * kPi * 0.004 * kPlateThickness, 1e-10);
  const auto before = Digest();
  // Moves the wall the other way by twice its present radius, which cannot be done. With rollBack
  // the model must be just as it was before the attempt.
  EXPECT_EQ(ChangeWithTolerances({Faces(plate).back()}, -0.008, kTolerance, {.rollBack = true}),
            MX_ERROR_change_not_made);
  EXPECT_EQ(Digest(), before);
  EXPECT_EQ(ChangeWithTolerances({}, 0.001, kTolerance, {}), MX_ERROR_empty_list);

  const MX_EDGE_t edge = Edges(TopOf(plate))[0];
  const MX_CURVE_t dot = NewBCurve({kOrigin, kOrigin});
  const MX_EDGE_data_t edges{1, &edge, &dot, nullptr, MX_EDGE_CURVES_given};
  KernelResult<MX_REPORT_r_t, MX_REPORT_r_f> report;
  // The single curve without length is the one obstacle, so the report holds one item.
  EXPECT_EQ(ChangeOne(TopOf(plate), kTolerance, {.edges = &edges, .report = &report}),
            MX_ERROR_change_not_made);
  EXPECT_EQ(report.n_items, 1);
}

TEST_F(Replacement, FindsTheNappeOfAConeThatHoldsTheFace) {
  const MX_BODY_t body = ConeBody(0.02, 0.01, 0.01);  // the apex is at a height of 0.02
  const MX_FACE_t side = Faces(body)[0];
  // The cone still holds its face here, so there is nothing to replace.
  EXPECT_FALSE(CanReplaceRotationalSurf(side, kTolerance, false, kCurrentBehaviour));
  RemoveGeometry(side);
  // This cone has the radius 0.01 at z = 0.03 and widens upwards, so its apex is also at z = 0.02.
  // It is the same double cone, but the face lies on the half below the apex.
  ASSERT_OK(AttachSurfs(side, NewCone({0, 0, 0.03}, kUp, 0.01, kPi / 4), true));

  const int cones = EntityCount(MX_CLASS_cone);
  EXPECT_TRUE(CanReplaceRotationalSurf(side, kTolerance, false, kCurrentBehaviour));
  // Asking must not leave a trial cone behind in the model.
  EXPECT_EQ(EntityCount(MX_CLASS_cone), cones);
  // On the face the radius is 0.02 - z, which gives 0.015 at z = 0.005.
  EXPECT_LT(DistanceTo(ReplaceConeSurf(side, kTolerance, false), {0.015, 0, 0.005}), 1e-12);

  // Starts at a value that is not zero, to show that a failed call resets its output.
  MX_SURF_t torus = -1;
  EXPECT_EQ(ReplaceTorusSurf(side, kTolerance, torus), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(torus, 0);
  bool within = false;
  double deviation = 0;
  ASSERT_OK(SurfDeviationFromBoundary(Faces(body)[1], Level(4e-6), kTolerance, within, deviation));
  EXPECT_TRUE(within);
  EXPECT_NEAR(deviation, 4e-6, 1e-12);
}

TEST_F(Replacement, FindsTheOtherPartOfATorusOrSpunSurface) {
  // A band of a lemon, which is also what an arc gives when spun on the far side of the axis.
  const double reach = std::sqrt(0.05 * 0.05 - 0.01 * 0.01) - 0.02;
  // Spans z from -0.01 to 0.01. At both ends the lemon's radius, the root of 0.05² - z² less 0.02,
  // equals reach (about 0.029), so the existing rims lie on the surface that is to be found.
  const MX_BODY_t body = Translate(CylinderBody(reach, 0.02), {0, 0, -0.01});
  const MX_FACE_t band = Faces(body)[0];
  const MX_VECTOR_t waist{0.03, 0, 0};
  RemoveGeometry(band);
  // The centre circle's radius 0.02 is smaller than the tube's 0.05, so the torus crosses itself.
  // Its outer part passes z = 0 at a radius of 0.07, the inner one at 0.03, which is the waist.
  ASSERT_OK(AttachSurfsChecked(band, NewTorus(kOrigin, kUp, 0.02, 0.05), true));
  MX_SURF_t lemon = 0;
  ASSERT_OK(ReplaceTorusSurf(band, kTolerance, lemon));
  EXPECT_LT(DistanceTo(lemon, waist), 1e-12);

  RemoveGeometry(band);
  const MX_CURVE_t circle = NewCircle({0.02, 0, 0}, {0, 1, 0}, 0.05);
  MX_SURF_t apple = 0;
  // Keeps the part of the circle around x = 0.07, so spinning it gives the outer part, away from
  // the band.
  const MX_INTERVAL_t outerArc{-0.5, 0.5};
  ASSERT_OK(Common::CreateSpun(circle, kOrigin, kUp, apple, &outerArc));
  ASSERT_OK(AttachSurfs(band, apple, true));
  // The older behaviour finds no replacement and returns zero; the current one finds the inner
  // part.
  EXPECT_EQ(ReplaceRotationalSurf(band, kTolerance, false, Release(32, 0, 0)), 0);
  EXPECT_LT(DistanceTo(ReplaceRotationalSurf(band, kTolerance, false, kCurrentBehaviour), waist),
            1e-9);
}

TEST_F(Replacement, RemakesASplineFilletAsABlend) {
  const MX_BODY_t body = FilletedBlock();
  const MX_FACE_t fillet = Faces(body).back();
  const double volume = Volume(body);
  // The fillet is still a cylinder, and with onlyFromBSurf that alone is a reason to refuse.
  EXPECT_EQ(Change(fillet, kTolerance, nullptr, 0, /*onlyFromBSurf=*/true), kGoalNotReached);
  ASSERT_OK(ReplaceSurfOverItsBox(fillet, SurfAsSpline(SurfOf(fillet), UvBoxOf(fillet)), true,
                                  kTolerance, {}));

  const std::vector<int> allEdges = Edges(fillet);
  // All edges include those at the top and bottom, which meet the fillet at a right angle. The
  // call must fail before it touches the surface, which stays a spline.
  EXPECT_EQ(ChangeFaces({fillet}, kTolerance, &allEdges, 0.01, true), kEdgeNotSmooth);
  EXPECT_EQ(ClassOf(SurfOf(fillet)), MX_CLASS_bsurf);
  // The radius is 0.02, so the fillet meets the side x = 0.1 smoothly at y = 0.08. This one edge
  // is enough to recover the blend.
  const std::vector<int> side = {EdgeAt(body, {0.1, 0.08, 0.05})};
  ASSERT_OK(Change(fillet, kTolerance, &side, 0.01, /*onlyFromBSurf=*/true));
  EXPECT_EQ(ClassOf(SurfOf(fillet)), MX_CLASS_cyl);
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), volume, 1e-12);
}

// A disc of the given radius and height whose top rim is rounded: its faces are the bottom, the
// side, the rim (a quarter of a torus) and the top. A round of half the height leaves no side,
// and the rim is half a torus between the two parallel faces.
MX_BODY_t RoundedDisc(double radius, double height, double round) {
  // The height of the ball's centre and the radius of the circle it runs on: 0.02 and 0.04 for a
  // disc of 0.05 by 0.03 with a round of 0.01. The round must not exceed half the height.
  const double centre = height - round, major = radius - round;
  BodyTables tables;
  const int top = tables.AddRing(NewCircle({0, 0, height}, kUp, major));
  // The rim's lower ring, whichever branch makes it: the edge of the bottom when there is no side,
  // otherwise the upper edge of the side.
  int lower = 0;
  if (centre <= round) {
    lower = tables.AddRing(NewCircle(kOrigin, kUp, major));
    tables.AddLoop(tables.AddFace(Level(0), false), {{lower, false}});
  } else {
    const int bottom = tables.AddRing(NewCircle(kOrigin, kUp, radius));
    lower = tables.AddRing(NewCircle({0, 0, centre}, kUp, radius));
    // The plane's normal points up, so the face is reversed to look out of the solid. Each ring is
    // used by two loops in opposite directions, which is what closes the body.
    tables.AddLoop(tables.AddFace(Level(0), false), {{bottom, false}});
    const int side = tables.AddFace(NewCylinder(kOrigin, kUp, radius));
    tables.AddLoop(side, {{bottom}});
    tables.AddLoop(side, {{lower, false}});
  }
  // The rim is added just ahead of the top, and the test below finds it as the last face but one.
  const int rim = tables.AddFace(NewTorus({0, 0, centre}, kUp, major, round));
  tables.AddLoop(rim, {{lower}});
  tables.AddLoop(rim, {{top, false}});
  tables.AddLoop(tables.AddFace(Level(height)), {{top}});
  return tables.Build(MX_BODY_type_solid);
}

// The ball rolls round a circle against a plane and a cylinder, round one smaller than itself, or
// between two parallel planes.
TEST_F(Replacement, RemakesASplineRimAsATorus) {
  struct Disc {
    double radius, height, round;
  };
  for (const Disc disc :
       {Disc{0.05, 0.03, 0.01}, Disc{0.01, 0.03, 0.006}, Disc{0.05, 0.02, 0.01}}) {
    SCOPED_TRACE(::testing::Message() << disc.radius << " " << disc.height << " " << disc.round);
    const MX_BODY_t body = RoundedDisc(disc.radius, disc.height, disc.round);
    ASSERT_THAT(body, ChecksClean());
    const MX_FACE_t rim = Faces(body).end()[-2];
    const double volume = Volume(body);
    ASSERT_OK(
        ReplaceSurfOverItsBox(rim, SurfAsSpline(SurfOf(rim), UvBoxOf(rim)), true, kTolerance, {}));
    // Makes sure that a spline is really in place, since onlyFromBSurf refuses anything else.
    ASSERT_EQ(ClassOf(SurfOf(rim)), MX_CLASS_bsurf);
    const std::vector<int> sides = Edges(rim);
    ASSERT_OK(Change(rim, kTolerance, &sides, 0.01, /*onlyFromBSurf=*/true));
    ASSERT_EQ(ClassOf(SurfOf(rim)), MX_CLASS_torus);
    MX_TORUS_form_t torus{};
    ASSERT_OK(MX_TORUS_ask(SurfOf(rim), &torus));
    // The torus must match the one the disc was built from: for the second disc a major radius of
    // 0.004, a minor radius of 0.006 and a centre at 0.024.
    EXPECT_NEAR(torus.major_radius, disc.radius - disc.round, 1e-9);
    EXPECT_NEAR(torus.minor_radius, disc.round, 1e-9);
    EXPECT_NEAR(torus.placement.location.z, disc.height - disc.round, 1e-9);
    EXPECT_THAT(body, ChecksClean());
    EXPECT_NEAR(Volume(body), volume, 1e-6 * volume);
  }
}

TEST_F(Replacement, GivesABlendsEdgesTheSidesOfItsNewSurfaceWhenTheirCurvesAreRefused) {
  const MX_BODY_t body = FilletedBlock();
  const MX_FACE_t fillet = Faces(body).back();
  const MX_SURF_t blend =
      NewBlend(NewPlane({0.1, 0, 0}, {1, 0, 0}), NewPlane({0, 0.1, 0}, {0, 1, 0}), -0.02,
               NewLine({0.08, 0.08, 0}, {0.08, 0.08, 1}), {0, 0.1});
  // The blend's own direction is not assumed. At this corner the outward normal has a positive x,
  // so the sign of x at one point gives the sense.
  const bool sense = SurfNormal(blend, {0.05, 0.5}).x > 0;
  ASSERT_OK(ReplaceSurfOverItsBox(fillet, blend, sense, kTolerance, {}));

  const MX_SURF_t spline = AsSpline(blend);
  const std::vector<int> edges = Edges(fillet);
  const MX_EDGE_t side = EdgeAt(body, {0.1, 0.08, 0.05});
  std::vector<int> curves;
  for (const MX_EDGE_t edge : edges)
    curves.push_back(edge == side ? NewBCurve({kOrigin, kOrigin}) : 0);
  MX_FACE_replace_surfs_3_o_t options = MX_FACE_replace_surfs_3_o_defaults;
  options.edge_data = {4, edges.data(), curves.data(), nullptr, MX_EDGE_CURVES_given};
  const NewSurf given{spline, SurfBox(spline), sense};
  // Without fixUp the bad curve ends the attempt. The face must come out of it unchanged, as the
  // next call uses the same face and options.
  EXPECT_EQ(ReplaceSurfsWithCheck(fillet, given, kTolerance, options, {}, {}), kGoalNotReached);
  ASSERT_OK(ReplaceSurfsWithCheck(fillet, given, kTolerance, options, {}, {.fixUp = true}));
  EXPECT_EQ(SurfOf(fillet), spline);
  // The edge now has a spline curve taken from the new surface in place of the refused one.
  EXPECT_EQ(ClassOf(CurveOf(side)), MX_CLASS_bcurve);
  EXPECT_THAT(body, ChecksClean());
}

TEST_F(Replacement, TightensAnEdgeAndItsVerticesToTheGapThatThereIs) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t edge = Edges(TopOf(block))[0];
  // All four edges are loosened, not just the tested one, so that the lift by 1e-6 fits inside
  // their 1e-4 and leaves a known gap.
  for (const MX_EDGE_t side : Edges(TopOf(block))) MakeTolerant(side, 1e-4);
  ASSERT_OK(Lift(TopOf(block), 0.100001));  // which the loose edges span without moving
  bool changed = true;
  // Success and change are separate answers: the call returns true although it leaves the edge
  // alone and sets the flag to false.
  EXPECT_TRUE(
      TightenEdgePrecision(edge, kCurrentBehaviour, {2.0, 1e-3}, {.alsoVertices = true}, &changed));
  EXPECT_FALSE(changed);
  EXPECT_TRUE(
      TightenEdgePrecision(edge, kCurrentBehaviour, {2.0, 1e-7}, {.alsoVertices = true}, &changed));
  EXPECT_TRUE(changed);
  // The gap is 1e-6 and the edge ends up a tenth above it.
  EXPECT_NEAR(Precision(edge), 1.1e-6, 1e-9);
  EXPECT_EQ(Precision(Vertices(edge)[0]), 1e-4);  // another edge still needs it
  // Once the other edges are tight as well, nothing holds the shared vertices at 1e-4, and they
  // can come down to the same value.
  for (const MX_EDGE_t side : Edges(TopOf(block)))
    EXPECT_TRUE(TightenEdgePrecision(side, kCurrentBehaviour, {2.0, 1e-7}, {.alsoVertices = true}));
  for (const MX_VERTEX_t vertex : Vertices(edge)) EXPECT_NEAR(Precision(vertex), 1.1e-6, 1e-9);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(Replacement, TracksEdgesAndComparesSurfaceData) {
  int originals[] = {7, 8}, products[] = {9};
  // Edges 7 and 8 were merged into 9, so both leave the list and 9 enters it once, while 3 is
  // untouched. The record is built from local arrays, so the function may read it but not free it.
  MX_TOPOL_track_record_r_t merger{MX_TRACK_merged, 2, originals, nullptr, 1, products};
  std::vector<int> edges = {8, 3, 7};
  CollectReplaceResults({1, &merger, nullptr, nullptr, nullptr}, edges);
  EXPECT_THAT(edges, ElementsAre(3, 9));

  // The torus sits two levels down, under a spline and an offset, so a difference of 1e-12 in its
  // radius shows only if the comparison follows the underlying surfaces.
  const auto offsetTorus = [](double radius) {
    return NewOffset(AsSpline(NewTorus(kOrigin, kUp, 0.05, radius)), 0.001);
  };
  EXPECT_TRUE(SurfsHaveSameData(offsetTorus(0.01), offsetTorus(0.01)));
  EXPECT_FALSE(SurfsHaveSameData(offsetTorus(0.01), offsetTorus(0.01 + 1e-12)));
  EXPECT_TRUE(SurfsHaveSameData(NewSphere(kUp, 1), NewSphere(kUp, 1)));
  EXPECT_FALSE(SurfsHaveSameData(NewSphere(kUp, 1), NewSphere(kUp, 1 + 1e-14)));
  // Two null tags do not count as equal surfaces.
  EXPECT_FALSE(SurfsHaveSameData(0, 0));
}

// The records that the kernel reads keep its layout: the two flags side by side, ten pointers after
// the group count, the vertex data within eighty bytes, two pointers after the growth token and
// after the clash token, three pointers in a blend's record, and the replacement record's size.
TEST(ChangeRecords, KeepTheKernelsLayout) {
  using Options = MX_FACE_change_o_t;
  EXPECT_EQ(offsetof(Options, reserved_flag), offsetof(Options, check_faces) + 1);
  // Eight bytes for the count, including the padding that aligns the first pointer, then ten
  // pointers: 88 bytes with pointers of eight bytes.
  EXPECT_EQ(sizeof(MX_EDGE_groups_t), 8 + 10 * sizeof(void*));
  // A count and its padding, three pointers, then the enum and its padding: 8 + 24 + 8 = 40.
  EXPECT_EQ(offsetof(Options, vertex_data) - offsetof(Options, edge_data), 40u);
  EXPECT_EQ(offsetof(Options, reserved_1) - offsetof(Options, vertex_data), 80u);
  EXPECT_EQ(offsetof(Options, tracking) - offsetof(Options, reserved_pointers_1), 16u);
  EXPECT_EQ(offsetof(Options, report_small_surfs) - offsetof(Options, reserved_pointers_2), 16u);
  EXPECT_EQ(offsetof(MX_CHANGE_blend_o_t, reserved_2) - offsetof(MX_CHANGE_blend_o_t, unders),
            3 * sizeof(void*));
  EXPECT_EQ(sizeof(MX_FACE_replace_surfs_3_o_t), 160u);
  EXPECT_EQ(offsetof(MX_FACE_replace_surfs_3_o_t, merge) -
                offsetof(MX_FACE_replace_surfs_3_o_t, vertex_data),
            80u);

  // The reserved fields go to the kernel along with the rest, so the defaults must set them to
  // zero or null.
  const Options defaults = MX_FACE_change_o_defaults;
  EXPECT_EQ(defaults.reserved_flag, 0);
  EXPECT_THAT(defaults.reserved_vertices, testing::Each(0));
  EXPECT_EQ(defaults.edge_groups.reserved_1, nullptr);
  EXPECT_THAT(defaults.edge_groups.reserved_2, testing::Each(nullptr));
}

}  // namespace
}  // namespace mendrix::ToMXApi::Face
