// The surface healers: a surface that needs nothing stays on its faces, one that no face uses is
// not put back, and a loft is asked for only for a degenerate or self-intersecting surface.
#include "core/geomheal/healers/surface_healers.h"

#include <gmock/gmock.h>

#include <vormel/faults.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;

class SurfaceHealers : public OperationTest {};

TEST_F(SurfaceHealers, LeavesASoundSurfaceOnItsFace) {
  const MX_BODY_t sheet = SplineSheet();
  const MX_FACE_t face = Faces(sheet)[0];
  const MX_SURF_t surf = SurfOf(face);
  const SelfHealOptions options{.geometry = surf, .tolerance = 1e-6};
  const auto healer = SelfHealFactory::Create(&options);
  ASSERT_NE(healer, nullptr);
  EXPECT_TRUE(healer->Heal());
  ASSERT_EQ(healer->results.size(), 1u);
  EXPECT_EQ(healer->results[0].geometry, surf);
  EXPECT_EQ(SurfOf(face), surf);
  EXPECT_THAT(sheet, ChecksClean());
}

TEST_F(SurfaceHealers, PutsBackNoSurfaceThatNoFaceUses) {
  const MX_SURF_t orphan = NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0.1}}});
  Self_Heal_BSurf healer({.geometry = orphan, .tolerance = 1e-6});
  healer.results = {{.geometry = NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0}}})}};
  EXPECT_FALSE(healer.PostStep());
}

TEST_F(SurfaceHealers, LoftsOnlyForADegenerateOrCrossingSurface) {
  const MX_SURF_t surf = NewBSurface({{{0, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {1, 1, 0.1}}});
  Self_Heal_BSurf healer({.geometry = surf, .tolerance = 1e-6});
  MX_GEOM_t lofted = 7;
  EXPECT_TRUE(healer.ReplaceByLoft({{MX_FAULT_corrupt, surf}}, lofted));
  EXPECT_EQ(lofted, MX_ENTITY_null);
  EXPECT_TRUE(healer.ReplaceByLoft({}, lofted));
  EXPECT_EQ(lofted, MX_ENTITY_null);
}

}  // namespace
}  // namespace mendrix
