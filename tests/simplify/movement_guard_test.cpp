#include "core/simplify/movement_guard.h"

#include <functional>

#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace {

using namespace support;

class MovementGuardTest : public KernelTest {};

// A face of the block, its surface or one of its edges moved by 3 um: the guard taken before
// finds it moved beyond 1 um and within 10 um, and an untouched face kept.
TEST_F(MovementGuardTest, MeasuresHowFarTheFaceAndItsEdgesMoved) {
  constexpr double kShift = 3e-6;
  struct Case {
    const char* name;
    std::function<void(MX_FACE_t)> edit;
  };
  const Case cases[] = {
      {"surface",
       [](MX_FACE_t face) {
         ShiftSurface(face, {0, 0, kShift});
       }},
      {"edge",
       [](MX_FACE_t face) {
         ShiftCurve(Edges(face)[0], {0, 0, kShift});
       }},
  };
  for (const Case& moved : cases) {
    SCOPED_TRACE(moved.name);
    const MX_BODY_t block = Block();
    const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
    const MX_FACE_t bottom = FaceAt(block, {0.05, 0.05, 0});
    const mendrix::MovementGuard topGuard(top), bottomGuard(bottom);
    EXPECT_TRUE(topGuard.Kept(1e-6));
    moved.edit(top);
    EXPECT_FALSE(topGuard.Kept(1e-6));
    EXPECT_TRUE(topGuard.Kept(1e-5));
    EXPECT_TRUE(bottomGuard.Kept(1e-6));
  }
}

}  // namespace
