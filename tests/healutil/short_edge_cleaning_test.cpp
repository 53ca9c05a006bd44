// Removing a short edge by merging its vertices.
#include "core/healutil/merging/short_edge_cleaning.h"

#include <vector>

#include <gmock/gmock.h>

#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using ShortEdgeCleaning = OperationTest;

TEST_F(ShortEdgeCleaning, AnEdgeWithinTheToleranceGoesAndItsStartStays) {
  const MX_BODY_t sheet = RectangleSheet();
  const MX_EDGE_t tiny = AddShortEdge(Edges(sheet)[0], 5e-6);
  const MX_VERTEX_t start = Vertices(tiny)[0];
  const auto before = Digest();
  EXPECT_FALSE(CleanShortEdge(tiny, kCurrentBehaviour, 1e-6));
  EXPECT_EQ(Digest(), before);

  MX_VERTEX_t kept = 0;
  std::vector<int> reported{-1};
  ASSERT_TRUE(CleanShortEdge(tiny, kCurrentBehaviour, 1e-5, false, false, &kept, &reported));
  EXPECT_EQ(kept, start);
  EXPECT_FALSE(ToMXApi::Common::EntityExists(tiny));
  EXPECT_EQ(Edges(sheet).size(), 4u);
  EXPECT_THAT(reported, ::testing::IsEmpty());
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_TRUE(CleanShortEdge(tiny, kCurrentBehaviour, 1e-5));
}

}  // namespace
}  // namespace mendrix
