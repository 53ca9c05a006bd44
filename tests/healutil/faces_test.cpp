// Repairs and edits of whole faces.
#include <numbers>

#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "core/healutil/faces/face_edge_repair.h"
#include "core/healutil/faces/iso_bounded_face.h"
#include "core/healutil/faces/kernel_face_repair.h"
#include "core/healutil/faces/single_loop_removal.h"
#include "support/body_tables.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::IsEmpty;
using Outcome = LoopChainWalker::Outcome;
using WholeFaces = OperationTest;

// A face added without loops has no edges and covers its whole surface.
MX_BODY_t LooplessSheet(MX_SURF_t surf) {
  BodyTables tables;
  tables.AddFace(surf);
  return tables.Build(MX_BODY_type_sheet);
}

// Gives the curve on the surface at a constant v. On the tube below, the least and greatest v give
// the rings at its two ends.
MX_CURVE_t IsoCurve(MX_SURF_t surf, double v) {
  const MX_SURF_make_curve_isoparam_o_t options = MX_SURF_make_curve_isoparam_o_defaults;
  MX_CURVE_t curve = 0;
  EXPECT_OK(MX_SURF_make_curve_isoparam(surf, v, MX_DIRECTION_v, &options, &curve, nullptr));
  return curve;
}

// A tube on a B-surface that closes round but is not periodic, bounded by a ring at each end.
MX_BODY_t ClosedSplineTube() {
  std::vector<std::vector<MX_VECTOR_t>> rows;
  for (int i = 0; i <= 8; ++i) {
    // The remainder sends the ninth row back to angle 0, so it repeats the first row exactly. That
    // closes the surface without making it periodic.
    const double angle = 2 * std::numbers::pi * (i % 8) / 8;
    const double x = 0.02 * std::cos(angle), y = 0.02 * std::sin(angle);
    rows.push_back({{x, y, 0}, {x, y, 0.05}});
  }
  const MX_SURF_t surf = NewBSurface(rows);
  const MX_UVBOX_t box = SurfBox(surf);
  BodyTables tables;
  const int face = tables.AddFace(surf);
  // The two rings run in opposite senses, positive at the lowest v and negative at the highest, so
  // that the face lies between them.
  for (const auto& [v, positive] : {std::pair{box.vmin, true}, {box.vmax, false}})
    tables.AddLoop(face, {{tables.AddRing(IsoCurve(surf, v)), positive}});
  return tables.Build(MX_BODY_type_sheet);
}

TEST_F(WholeFaces, ALooplessBandIsBoundedByItsEndRings) {
  const MX_BODY_t sheet = LooplessSheet(SurfOf(Faces(AsSplines(CylinderBody()))[0]));
  const MX_FACE_t face = Faces(sheet)[0];
  // The area is taken before the split. The end rings lie on the limits of the surface, so
  // bounding the face by them must leave the area as it was.
  const double area = Area(face);
  MX_FACE_t kept = 0;
  ASSERT_TRUE(SplitFaceAlongIsoCurves(face, kept, kCurrentBehaviour));
  // The face keeps its tag and stays the only one in the body. It has just gained two loops, one
  // for each ring.
  EXPECT_EQ(kept, face);
  EXPECT_EQ(Faces(sheet), Tags{face});
  EXPECT_EQ(Loops(face).size(), 2u);
  EXPECT_NEAR(Area(face), area, 1e-12);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(WholeFaces, ALooplessFaceOnAnyOtherSurfaceIsRefused) {
  // The torus is refused before anything in the session changes, unlike the patch below.
  const MX_BODY_t torus = LooplessSheet(SurfOf(Faces(TorusBody())[0]));
  auto before = Digest();
  MX_FACE_t kept = 0;
  EXPECT_FALSE(SplitFaceAlongIsoCurves(Faces(torus)[0], kept, kCurrentBehaviour));
  EXPECT_EQ(Digest(), before);

  // Periodic in neither direction: the boundary is imprinted, and the caller's mark undoes it.
  const MX_BODY_t patch = LooplessSheet(SurfOf(Faces(SplineSheet())[0]));
  before = Digest();
  // The mark must be set before the split, because the refused call leaves its imprinted edges in
  // the body. Rolling back then restores the state of the digest.
  ScopedMark mark;
  EXPECT_FALSE(SplitFaceAlongIsoCurves(Faces(patch)[0], kept, kCurrentBehaviour));
  EXPECT_GT(Edges(patch).size(), 0u);
  mark.RollBack();
  EXPECT_EQ(Digest(), before);
}

TEST_F(WholeFaces, TheKernelDoesNotRepairABandOfASplineTube) {
  const MX_BODY_t tube = ClosedSplineTube();
  EXPECT_FALSE(PrecheckFaceForKernelRepair(Faces(tube)[0]));
  std::vector<int> faces;
  // The repair has to run the same precheck itself: it answers false without the kernel's repair
  // being called at all.
  EXPECT_FALSE(RepairFaceByKernelOnce(Faces(tube)[0], faces));
  EXPECT_EQ(CallCount("MX_FACE_repair"), 0);

  EXPECT_TRUE(PrecheckFaceForKernelRepair(Faces(SplineSheet())[0]));
  EXPECT_TRUE(PrecheckFaceForKernelRepair(Faces(Block())[0]));
  EXPECT_EQ(CallCount("MX_FACE_intersect_curve"), 2);
}

TEST_F(WholeFaces, AFailedKernelRepairIsUndone) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  std::vector<int> faces;
  // A successful repair comes first, so the failing call below starts with a list that has already
  // been used and must leave it empty.
  ASSERT_TRUE(RepairFaceByKernel(face, {}, faces));
  EXPECT_THAT(block, ChecksClean());

  const auto before = Digest();
  // The failure must be hidden from the caller's body: the digest taken after the first repair has
  // to match again.
  Fail("MX_FACE_repair", MX_ERROR_failed);
  EXPECT_FALSE(RepairFaceByKernel(face, {}, faces));
  EXPECT_THAT(faces, IsEmpty());
  EXPECT_EQ(Digest(), before);
}

TEST_F(WholeFaces, AThinFaceWithOneLoopGivesWayToItsNeighbour) {
  const MX_BODY_t sheet = RectangleSheet();
  // The sliver is 1e-4 wide and the limit passed below is 1e-3, so the face counts as thin.
  const MX_FACE_t sliver = AddSliver(Fins(Faces(sheet)[0])[0], 1e-4);
  ASSERT_EQ(Faces(sheet).size(), 2u);
  std::vector<int> keptEdges;
  EXPECT_EQ(CollectFaceLoopFins(sliver, 1e-3, &keptEdges), Outcome::kMerged);
  EXPECT_EQ(Faces(sheet).size(), 1u);
  // The list of kept edges is optional. When it is given, a merge has to report edges in it.
  EXPECT_FALSE(keptEdges.empty());
  EXPECT_NEAR(Area(sheet), 0.01, 1e-12);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(WholeFaces, AThinFaceWhoseLoopCannotBeReadWholeStays) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_FACE_t sliver = AddSliver(Fins(Faces(sheet)[0])[0], 1e-4);
  const auto before = Digest();
  // Each query answers once and then fails, so the walk round the loop breaks off after it has
  // begun. A loop read in part must not lead to a merge.
  for (const char* query : {"MX_FIN_ask_edge", "MX_VERTEX_ask_oriented_edges"}) {
    SCOPED_TRACE(query);
    Fail(query, MX_ERROR_failed, {.after = 1});
    EXPECT_EQ(CollectFaceLoopFins(sliver, 1e-3), Outcome::kFailed);
    // A count above 0 shows that the injected failure was really met. Clearing also keeps it from
    // reaching the next round of the loop.
    EXPECT_GT(ClearFailures(), 0);
    EXPECT_EQ(Digest(), before);
  }
}

TEST_F(WholeFaces, OnlyAFaceWithOneLoopCanGiveWay) {
  const MX_BODY_t plate = DrilledPlate(1);
  const auto before = Digest();
  EXPECT_EQ(CollectFaceLoopFins(Faces(plate)[1], 1e-3), Outcome::kNotQualified);
  EXPECT_EQ(CollectFaceLoopFins(Faces(plate)[2], 1e-3), Outcome::kNotQualified);
  // An error while the loop is read must be told apart from a face that does not qualify: the same
  // face now gives kFailed instead of kNotQualified.
  Fail("MX_LOOP_ask_fins", MX_ERROR_failed);
  EXPECT_EQ(CollectFaceLoopFins(Faces(plate)[2], 1e-3), Outcome::kFailed);
  EXPECT_EQ(Digest(), before);
}

TEST_F(WholeFaces, TheEdgesOfAFaceAreRepairedOrMadeTolerant) {
  const MX_BODY_t block = Block();
  MX_FACE_t face = Faces(block)[0];
  const MX_EDGE_t edge = Edges(face)[0];
  // The first face is the bottom of the block, so a shift along z takes the edge's curve off it.
  // The 2e-5 is within the tolerance of 1e-4 used for the repair.
  ShiftCurve(edge, {0, 0, 2e-5});
  ASSERT_THAT(block, ::testing::Not(ChecksClean()));
  EXPECT_EQ(RepairFaceEdges(face, 1e-4), 0);
  EXPECT_THAT(block, ChecksClean());

  // Where the kernel cannot repair an edge, its precision covers the gap.
  const MX_BODY_t refused = Block();
  face = Faces(refused)[0];
  ShiftCurve(Edges(face)[0], {0, 0, 2e-5});
  Fail("MX_EDGE_repair", MX_ERROR_failed, {.times = kAlways});
  EXPECT_EQ(RepairFaceEdges(face, 1e-4), 0);
  // The precision becomes the whole tolerance of 1e-4, not just the 2e-5 that the gap needs.
  EXPECT_NEAR(Precision(Edges(face)[0]), 1e-4, 1e-12);
  EXPECT_THAT(refused, ChecksClean());

  // Before release 26 the code of the last edge's repair is the answer, and nothing is set.
  UseBehaviour(Release(16, 1, 0));
  const MX_BODY_t older = Block();
  face = Faces(older)[0];
  // The last edge is the one to damage, since the repairs of the edges before it do not show in
  // the returned code.
  const MX_EDGE_t last = Edges(face).back();
  ShiftCurve(last, {0, 0, 2e-5});
  // The failure set for MX_EDGE_repair above is still in force, as it was set for always and not
  // cleared, so its code is what comes back.
  EXPECT_EQ(RepairFaceEdgesByVersion(face, 1e-4), MX_ERROR_failed);
  EXPECT_LT(Precision(last), 1e-8);
}

TEST_F(WholeFaces, AVertexOffItsFaceIsBroughtBack) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[0];
  const MX_VERTEX_t vertex = Vertices(face)[0];
  // The vertex leaves the plane of the bottom face by 3e-5, less than the 1e-4 that the fix may
  // use.
  DisplaceVertex(vertex, {0, 0, 3e-5});
  ASSERT_THAT(face, ::testing::Not(ChecksClean()));
  EXPECT_TRUE(FaceVertexCheckFix(face, vertex, 1e-4));
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(WholeFaces, TheVertexCheckOfATriangleRunsAtMostTwoRounds) {
  const MX_BODY_t sheet = PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0, 0.1, 0}});
  const MX_FACE_t face = Faces(sheet)[0];
  const Tags vertices = Vertices(face);
  // The displaced vertex is not the one the check starts from, so it has to be reached from its
  // neighbour.
  DisplaceVertex(vertices[1], {0, 0, 3e-5});
  // With both calls failing always, no round can cure the vertex. This is the case in which the
  // check could go on for long if the rounds were not limited.
  Fail("MX_VERTEX_set_precision", MX_ERROR_failed, {.times = kAlways});
  Fail("MX_VERTEX_optimise", MX_ERROR_failed, {.times = kAlways});
  // The count is taken as a difference, so that checks made while the sheet was set up do not
  // matter.
  const int before = CallCount("MX_FACE_check");
  FaceVertexCheckFix(face, vertices[0], 1e-4, 2);
  EXPECT_LE(CallCount("MX_FACE_check") - before, 2);
}

}  // namespace
}  // namespace mendrix
