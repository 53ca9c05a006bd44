#include "core/fit/surface_refit.h"

#include <optional>

#include "kernel/common/entity.h"
#include "kernel/geom/range_many.h"
#include "kernel/surf/evaluation.h"
#include "support/builders.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/library/samples.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::AskEntityClass;

constexpr double kTolerance = 1e-4;
constexpr int kBoxSeeded = Release(32, 0, 0);

using SurfaceRefit = OperationTest;

TEST_F(SurfaceRefit, PatchesGiveBackTheirShapeOrASpline) {
  const MX_UVBOX_t box{0.1, 0.1, 0.9, 0.9};
  const MX_SURF_t sphere = NewSphere(kX, 0.5);
  const struct {
    MX_SURF_t old;
    int behaviour;
    MX_CLASS_t expected;
  } cases[] = {{NewPlane(kX, kZ), kCurrentBehaviour, MX_CLASS_plane},
               {NewCylinder(kX, kZ, 0.5), kCurrentBehaviour, MX_CLASS_cyl},
               {sphere, kCurrentBehaviour, MX_CLASS_sphere},
               {NewTorus(kX, kZ, 0.5, 0.1), kCurrentBehaviour, MX_CLASS_torus},
               {NewCone(kX, kZ, 0.5, 0.2), kCurrentBehaviour, MX_CLASS_cone},
               {NewPlane(kX, kZ), kBoxSeeded, MX_CLASS_plane},
               {NewCylinder(kX, kZ, 0.5), kBoxSeeded, MX_CLASS_cyl},
               {sphere, kBoxSeeded, MX_CLASS_sphere},
               {NewTorus(kX, kZ, 0.5, 0.1), kBoxSeeded, MX_CLASS_torus},
               {sphere, Release(27, 0, 0), MX_CLASS_bsurf},
               {NewCone(kX, kZ, 0.5, 0.2), kBoxSeeded, MX_CLASS_bsurf}};
  for (const auto& [old, behaviour, expected] : cases) {
    SCOPED_TRACE(testing::Message() << expected << " at " << behaviour);
    MX_SURF_t surf = 0;
    bool sense = false;
    ASSERT_TRUE(RefitSurfaceByGrid(old, box, kTolerance, behaviour, surf, &sense));
    EXPECT_EQ(AskEntityClass(surf), expected);
    EXPECT_TRUE(sense || expected == MX_CLASS_plane || expected == MX_CLASS_bsurf);
    Points points;
    double gap = 1.0;
    ToMXApi::Surf::EvalGrid(old, 7, 7, box, points);
    ToMXApi::Geom::RangeVectorMany(surf, points, gap);
    EXPECT_LT(gap, kTolerance);
  }
}

TEST_F(SurfaceRefit, FacesKeepTheirOutwardNormals) {
  const auto facesUp = [](MX_SURF_t plane) {
    MX_VECTOR_t normal{};
    ToMXApi::Surf::EvalNormal(plane, {0, 0}, normal);
    return normal.z > 0;
  };
  const MX_FACE_t bottom = Faces(Block()).front();
  const MX_FACE_t tilted = Faces(Rotate(Block(), {{0.1, 0.2, 0}, UnitVector({1, 2, 3})}, 0.7))[2];
  const MX_FACE_t upward = Faces(RectangleSheet(0.1, 0.02, {0.2, 0, 0})).front();
  for (const int behaviour : {kBoxSeeded, kCurrentBehaviour}) {
    SCOPED_TRACE(behaviour);
    MX_SURF_t surf = 0;
    bool sense = false;
    ASSERT_TRUE(RefitFaceSurface(bottom, kTolerance, behaviour, surf, sense));
    EXPECT_EQ(sense, !facesUp(surf));
    ASSERT_TRUE(RefitFaceSurface(upward, kTolerance, Release(28, 0, 0), surf, sense));
    EXPECT_EQ(AskEntityClass(surf), MX_CLASS_plane);
    ASSERT_TRUE(RefitFaceSurface(tilted, kTolerance, behaviour, surf, sense));
    EXPECT_EQ(AskEntityClass(surf), MX_CLASS_plane);
    EXPECT_LT(GreatestGap(SurfOf(tilted), surf), 1e-9);

    std::vector<bool> senses;
    ASSERT_TRUE(RefitFaceSurfaceOnGrid({bottom, upward}, kTolerance, behaviour, surf, &senses));
    EXPECT_EQ(senses, (std::vector<bool>{!facesUp(surf), facesUp(surf)}));
  }
  bool sense = false;
  EXPECT_FALSE(CheckFitAgainstFace(bottom, {kOrigin}, NewPlane(kOrigin, kX), sense));
}

TEST_F(SurfaceRefit, SenseIsTheVerdictOfAClearMajority) {
  const MX_FACE_t bottom = Faces(Block()).front();
  const MX_SURF_t ball = NewSphere(kOrigin, 1.0);
  // Above the ball's equator its normal points up, below it down, and on it across the face's.
  const auto vote = [&](int up, int down, int across, bool& sense) {
    Points points;
    for (int i = 0; i < up + down + across; ++i) {
      const double height = i < up ? 0.5 : (i < up + down ? -0.5 : 0.0);
      points.push_back({0.1 + 0.05 * i, 0.03 * i, height});
    }
    return CheckFitAgainstFace(bottom, points, ball, sense);
  };
  bool upward = false;
  ASSERT_TRUE(vote(10, 0, 0, upward));
  const struct {
    int up, down, across;
    std::optional<bool> agrees;
  } cases[] = {{9, 1, 0, true},  {1, 9, 0, false},        {7, 3, 0, true},
               {3, 7, 0, false}, {6, 4, 0, std::nullopt}, {4, 6, 0, std::nullopt},
               {7, 0, 3, true},  {0, 7, 3, false},        {6, 0, 4, std::nullopt}};
  for (const auto& [up, down, across, agrees] : cases) {
    SCOPED_TRACE(testing::Message() << up << " up, " << down << " down, " << across << " across");
    bool sense = false;
    ASSERT_EQ(vote(up, down, across, sense), agrees.has_value());
    if (agrees) {
      EXPECT_EQ(sense, *agrees == upward);
    }
  }
}

}  // namespace
}  // namespace mendrix
