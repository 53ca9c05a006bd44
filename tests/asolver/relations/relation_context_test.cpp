// The question that every relation test answers.

#include "core/asolver/relations/relation_context.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "core/asolver/relations/dispatch.h"
#include "kernel/values/vector.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using RelationContextTest = support::KernelTest;

TEST_F(RelationContextTest, HoldsTheFirstRelatedSurfacesAndTheCentreOfTheFaces) {
  const MX_SURF_t orphan = support::NewPlane({1, 2, 3}, {0, 0, 1});
  const std::vector<MX_SURF_t> related{11, 12, 13};
  const RelationContext context(orphan, related, 2, 160000);
  EXPECT_EQ(context.related, (std::vector<MX_SURF_t>{11, 12}));
  EXPECT_EQ(context.count, 2);
  EXPECT_TRUE(context.positionTests.Before(160100));
  EXPECT_TRUE(context.scaleTests.From(160000));
  // Without faces, corrections turn about the origin.
  EXPECT_EQ(context.Centre().x, 0.0);
  EXPECT_EQ(context.Centre().z, 0.0);
  // A count beyond the list is the caller's error, which the relation reports as such.
  const RelationContext tooMany(orphan, related, 5, 0);
  EXPECT_EQ(tooMany.related.size(), 3u);
  RigidTransform move;
  EXPECT_THROW(RelateToTwo({orphan, {related[0]}, 2, 0}, move), std::out_of_range);

  const MX_BODY_t block = support::Block(2, 4, 6);
  const MX_FACE_t face = support::Ask(MX_BODY_ask_faces, block).front();
  const RelationContext onBlock(support::Get(MX_FACE_ask_surf, face), orphan, 0);
  EXPECT_EQ(onBlock.count, 1);
  EXPECT_TRUE(onBlock.directionTests.From(380005));
  // Each face of the block has its centre at least half a side from the origin.
  EXPECT_GT(Length(onBlock.Centre()), 1.0);
}

}  // namespace
}  // namespace mendrix
