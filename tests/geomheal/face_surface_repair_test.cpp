#include <gmock/gmock.h>

#include "api/version.h"
#include "core/geomheal/healers/surface_healers.h"
#include "kernel/surf/sheets.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

constexpr double kTolerance = 1e-6;

class FaceSurfaceRepair : public OperationTest {
 protected:
  FaceSurfaceRepair() : block_(Block()), top_(FaceAt(block_, {0.05, 0.05, 0.1})) {}

  std::unique_ptr<Self_Heal_BSurf> HealerOf(MX_SURF_t surf, int version = 0) {
    return std::make_unique<Self_Heal_BSurf>(
        SelfHealOptions{.geometry = surf, .tolerance = kTolerance, .version = version});
  }

  // A B-surface of the top face's plane, upward or downward, over the box about its origin.
  MX_SURF_t TopSpline(bool upward, double halfWidth = 0.2) {
    const MX_SURF_t plane = NewPlane({0, 0, 0.1}, {0, 0, upward ? 1.0 : -1.0});
    return SurfAsSpline(plane, {-halfWidth, -halfWidth, halfWidth, halfWidth},
                        SplineKind::kPolynomial);
  }

  MX_BODY_t block_;
  MX_FACE_t top_;
};

TEST_F(FaceSurfaceRepair, PutsTheNewSurfaceOnTheFaceInEitherSense) {
  for (const bool upward : {true, false}) {
    SCOPED_TRACE(upward);
    const MX_BODY_t block = CopyOf(block_);
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const double volume = Volume(block);
    const auto healer = HealerOf(SurfOf(top));
    SelfHealFaultInfo info{.geometry = TopSpline(upward)};
    ASSERT_TRUE(healer->ReplaceFaceSurface(&info, top));
    EXPECT_EQ(SurfOf(top), info.geometry);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), volume, 1e-9);
  }
}

TEST_F(FaceSurfaceRepair, AttachesAResultMadeForTheFaceWithItsOwnSense) {
  const double volume = Volume(block_);
  const MX_SURF_t healed = NewPlane({0, 0, 0}, {0, 0, 1});
  const auto healer = HealerOf(healed);
  // The sense is taken as given: the face's own surface is not even asked.
  SelfHealFaultInfo info{
      .geometry = TopSpline(false), .replaces_face_surface = true, .same_sense = false};
  ASSERT_TRUE(healer->ReplaceFaceSurface(&info, top_));
  EXPECT_EQ(healer->options->geometry, healed);
  EXPECT_THAT(block_, ChecksClean());
  EXPECT_NEAR(Volume(block_), volume, 1e-9);
}

// A surface that cannot be put on the face is deleted, unless another face has come to use it;
// releases before 29.1.9 tried to delete it in any case.
TEST_F(FaceSurfaceRepair, DeletesASurfaceThatCouldNotBePlacedUnlessAFaceUsesIt) {
  struct Outcome {
    bool exists;
    int deletions;  // tries to delete it
  };
  const auto failToPlace = [&](int version, bool usedElsewhere) {
    const MX_BODY_t block = CopyOf(block_);
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const MX_SURF_t old = SurfOf(top);
    // A surface that covers a corner of the face only, perhaps that of a sheet too.
    const MX_SURF_t patch = TopSpline(true, 0.01);
    std::vector<MX_BODY_t> sheets;
    if (usedElsewhere) {
      EXPECT_EQ(ToMXApi::Surf::MakeSheetBodies(std::vector{patch}, sheets), 0);
      EXPECT_EQ(SurfOf(Faces(sheets.front()).front()), patch);
    }
    const auto healer = HealerOf(old, version);
    SelfHealFaultInfo info{.geometry = patch};
    const int deletions = CallCount("MX_ENTITY_delete");
    EXPECT_FALSE(healer->ReplaceFaceSurface(&info, top));
    const Outcome outcome{Exists(patch), CallCount("MX_ENTITY_delete") - deletions};
    EXPECT_EQ(SurfOf(top), old);
    EXPECT_THAT(block, ChecksClean());
    if (usedElsewhere) {
      EXPECT_THAT(sheets.front(), ChecksClean());
    }
    return outcome;
  };
  for (const int version : {kCurrentBehaviour, Release(29, 1, 9), Release(29, 1, 8)}) {
    SCOPED_TRACE(version);
    EXPECT_FALSE(failToPlace(version, false).exists);
  }
  const Outcome current = failToPlace(kCurrentBehaviour, true);
  EXPECT_TRUE(current.exists);
  EXPECT_EQ(failToPlace(Release(29, 1, 9), true).deletions, current.deletions);
  // The kernel refuses to delete a surface in use, but the old release asks it to.
  EXPECT_EQ(failToPlace(Release(29, 1, 8), true).deletions, current.deletions + 1);
}

// The plane of the top face as a B-surface over [x0, x1] by [y0, y1].
MX_SURF_t TopPiece(double x0, double x1, double y0, double y1) {
  const MX_SURF_t plane = NewPlane({0, 0, 0.1}, {0, 0, 1});
  return SurfAsSpline(plane, {x0, y0, x1, y1}, SplineKind::kPolynomial);
}

TEST_F(FaceSurfaceRepair, GivesEachPieceOfAHealedSurfaceItsPartOfTheFace) {
  const double volume = Volume(block_);
  const auto healer = HealerOf(SurfOf(top_));
  healer->results = {{.geometry = TopPiece(-0.01, 0.05, -0.01, 0.11)},
                     {.geometry = TopPiece(0.05, 0.11, -0.01, 0.11)}};
  ASSERT_TRUE(healer->RepairFace(top_));
  EXPECT_EQ(Faces(block_).size(), 7u);
  EXPECT_THAT(block_, ChecksClean());
  EXPECT_NEAR(Volume(block_), volume, 1e-9);
  for (const MX_FACE_t face : Faces(block_)) {
    EXPECT_NE(SurfOf(face), healer->options->geometry);
  }
}

TEST_F(FaceSurfaceRepair, DropsPiecesNarrowerThanTheTolerance) {
  const std::uint64_t before = DigestOf(block_);
  const auto healer = HealerOf(SurfOf(top_));
  const MX_SURF_t first = TopPiece(0.0, 1e-7, 0.0, 0.1), second = TopPiece(0.0, 0.1, 0.0, 1e-7);
  healer->results = {{.geometry = first}, {.geometry = second}};
  EXPECT_FALSE(healer->RepairFace(top_));
  EXPECT_TRUE(healer->results.empty());
  EXPECT_FALSE(Exists(first));
  EXPECT_FALSE(Exists(second));
  EXPECT_EQ(DigestOf(block_), before);
}

// Before release 33.1.1 the repairs of the faces of a shared surface counted as done only when all
// of them failed.
TEST_F(FaceSurfaceRepair, RepairsEachFaceOfASharedSurfaceAndRemovesItsSlivers) {
  struct Case {
    double stripWidth;
    int version;
    bool answer;
  };
  for (const auto& [stripWidth, version, answer] :
       {Case{0.01, kCurrentBehaviour, true}, Case{0.01, Release(33, 1, 1), true},
        Case{0.01, Release(32, 0, 0), false}, Case{1e-7, kCurrentBehaviour, true}}) {
    SCOPED_TRACE(testing::Message() << stripWidth << " " << version);
    const MX_BODY_t block = CopyOf(block_);
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const MX_FIN_t fin = FinOf(EdgeAt(block, {0.05, 0.0, 0.1}), top);
    const MX_FACE_t strip = AddSliver(fin, stripWidth);
    const MX_SURF_t shared = SurfOf(top);
    ASSERT_EQ(SurfOf(strip), shared);
    const double volume = Volume(block);
    const auto healer = HealerOf(shared, version);
    healer->results = {{.geometry = TopSpline(true)}};
    EXPECT_EQ(healer->RemoveSliverFaces({top, strip}), answer);
    EXPECT_NE(SurfOf(top), shared);
    EXPECT_EQ(Exists(strip), stripWidth > 1e-6);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_NEAR(Volume(block), volume, 1e-9);
  }
}

}  // namespace
}  // namespace mendrix
