// Splitting faces and bodies, and converting surfaces.
#include "core/healutil/loops/face_split_at_vertices.h"
#include "core/healutil/precision/mixed_edge_repair.h"
#include "core/healutil/regions/manifold_split.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "kernel/codes.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using HealingEdits = OperationTest;

// Finds the fin whose end vertex is the one at the position, passing over fins that belong to no
// loop. Answers 0 if there is none.
MX_FIN_t FinEndingAt(MX_BODY_t sheet, MX_VECTOR_t position) {
  for (const MX_FIN_t fin : Fins(sheet))
    if (EndsOf(fin)[1] == VertexAt(sheet, position) && Get(MX_FIN_ask_loop, fin) != 0) return fin;
  return 0;
}

Polygon HoleAt(double x) { return {{x, 0, 0}, {x, 0.01, 0}, {x + 0.01, 0, 0}}; }

// Two triangles that meet in a waist 2e-6 wide, each with a hole.
MX_BODY_t Hourglass() {
  return PolygonSheet(
      {{-0.1, -0.1, 0}, {0, -1e-6, 0}, {0.1, -0.1, 0}, {0.1, 0.1, 0}, {0, 1e-6, 0}, {-0.1, 0.1, 0}},
      {HoleAt(-0.07), HoleAt(0.06)});
}

bool PinchWaist(MX_BODY_t sheet, MX_FACE_t& newFace) {
  // The tolerance of 1e-5 is wider than the 2e-6 waist, so the two waist vertices can become one.
  // Both fins are found by the vertex they end at.
  return SplitFaceAtVertices(FinEndingAt(sheet, {0, -1e-6, 0}), FinEndingAt(sheet, {0, 1e-6, 0}),
                             1e-5, newFace, {.moveInnerLoops = true});
}

TEST_F(HealingEdits, PinchingAWaistLeavesEachHalfItsOwnHole) {
  const MX_BODY_t sheet = Hourglass();
  MX_FACE_t newFace = 0;
  ASSERT_TRUE(PinchWaist(sheet, newFace));
  ASSERT_EQ(Faces(sheet).size(), 2u);
  // Six outline vertices and twice three for the holes make 12, and merging the two at the waist
  // leaves 11.
  EXPECT_EQ(Vertices(sheet).size(), 11u);
  for (const MX_FACE_t face : Faces(sheet)) {
    EXPECT_EQ(Loops(face).size(), 2u);
    // Each half is a triangle 0.2 high and 0.1 wide, with an area of 0.01, less its hole of 0.01 *
    // 0.01 / 2 = 0.00005.
    EXPECT_NEAR(Area(face), 0.01 - 0.00005, 1e-6);
    EXPECT_THAT(face, ChecksClean());
  }
}

TEST_F(HealingEdits, ABodyIsSplitIntoItsConnectedPiecesOrNotAtAll) {
  const MX_BODY_t body = HollowBlock(0.1, 0.02);
  std::vector<int> pieces;
  const auto before = Digest();
  // The first call goes through and the next one fails, so the split breaks off when part of the
  // work is done and has to be undone.
  Fail("MX_FACE_make_sheet_bodies", MX_ERROR_failed, {.after = 1});
  EXPECT_FALSE(SplitBodyIntoManifolds(body, pieces));
  EXPECT_EQ(Digest(), before);

  ASSERT_TRUE(SplitBodyIntoManifolds(body, pieces));
  ASSERT_EQ(pieces.size(), 2u);
  // The body that was passed in lives on as the first piece, so its tag stays valid for the
  // caller.
  EXPECT_EQ(pieces[0], body);
  for (const MX_BODY_t piece : pieces) EXPECT_EQ(Faces(piece).size(), 6u);
  // The cavity is a cube with sides of 0.1 - 2 * 0.02 = 0.06, and both cubes have six faces.
  EXPECT_NEAR(Area(pieces[0]) + Area(pieces[1]), 6 * (0.1 * 0.1 + 0.06 * 0.06), 1e-9);
}

TEST_F(HealingEdits, EdgesBetweenOrdinaryFacesAreNotRepairedAsMixed) {
  EXPECT_FALSE(RepairEdgesAtVertex(Vertices(Block())[0], 1e-5));
  // The answer must come before the kernel's repair is tried, not from a repair that failed.
  EXPECT_EQ(CallCount("MX_EDGE_repair"), 0);
}

TEST_F(HealingEdits, ASurfaceIsConvertedWithinAFifthOfTheToleranceIfPossible) {
  const MX_SURF_t offset = NewOffset(SurfOf(Faces(SplineSheet())[0]), 0.002);
  const MX_UVBOX_t box = SurfBox(offset);
  MX_SURF_t spline = 0;
  ASSERT_TRUE(SplineConvertSurfaceGeometry(offset, box, true, true, 1e-4, spline));
  EXPECT_EQ(ClassOf(spline), MX_CLASS_bsurf);
  // The tolerance passed is 1e-4, and a fifth of it is 2e-5. The gap is measured against the
  // offset surface itself.
  EXPECT_LE(GreatestGap(spline, offset), 2e-5);
}

}  // namespace
}  // namespace mendrix
