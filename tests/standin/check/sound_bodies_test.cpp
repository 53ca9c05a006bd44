// The checker must find nothing in a sound model, however awkward.
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"

namespace support {
namespace {

using SoundBodies = KernelTest;

// Each builder's body is checked as built, then as splines, then turned, so a fault that shows in
// one form alone is told apart by its message, and the trace names the builder.
TEST_F(SoundBodies, EveryBuilderChecksCleanAlsoTurnedAndAsSplines) {
  const Polygon frame = {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}, {0, 0.1, 0}};
  // The window's corners run clockwise where the frame's run anticlockwise, so the two loops have
  // opposite senses about z.
  const Polygon window = {{0.02, 0.02, 0}, {0.02, 0.05, 0}, {0.05, 0.02, 0}};
  const std::pair<const char*, MX_BODY_t> bodies[] = {
      {"block", Block()},
      {"cylinder", CylinderBody()},
      {"cone", ConeBody()},
      {"frustum", ConeBody(0.02, 0.01)},
      {"sphere", SphereBody()},
      {"torus", TorusBody()},
      {"prism", Prism({{0, 0, 0}, {0.1, 0, 0}, {0.02, 0.02, 0}, {0, 0.1, 0}}, 0.01)},
      {"plate", DrilledPlate(5)},
      {"fillet", FilletedBlock()},
      {"hollow block", HollowBlock()},
      {"sheet with a hole", PolygonSheet(frame, {window})},
      {"open box", OpenBox()},
      {"spline sheet", SplineSheet()},
      {"wire", Wire(frame)}};
  for (const auto& [name, body] : bodies) {
    SCOPED_TRACE(name);
    EXPECT_THAT(body, ChecksClean());
    EXPECT_THAT(AsSplines(body), ChecksClean()) << "as splines";
    // The direction (0.6, 0, 0.8) already has unit length, as 0.36 + 0.64 = 1, and lies along no
    // coordinate axis.
    EXPECT_THAT(Rotate(body, {{3, -2, 1}, {0.6, 0, 0.8}}, 1), ChecksClean()) << "turned";
  }
}

// The three edits to the block build up on the same body, which is checked once at the end, so
// they must be sound together as well as singly.
TEST_F(SoundBodies, TinyFeaturesAndTolerantEdgesAreNoFaults) {
  const MX_BODY_t block = Block();
  AddShortEdge(EdgeAt(block, {0.05, 0, 0}), 1e-7);
  AddSliver(Fins(Faces(block)[1]).front(), 1e-7);
  MakeTolerant(EdgeAt(block, {0.05, 0.1, 0}), 1e-4);
  EXPECT_THAT(block, ChecksClean());

  const MX_BODY_t sheet = RectangleSheet();
  AddSpike(Fins(sheet).front(), 1e-7, 0.05);
  EXPECT_THAT(sheet, ChecksClean());

  for (const MX_BODY_t piece : Explode(FilletedBlock(), 1e-4)) EXPECT_THAT(piece, ChecksClean());
}

}  // namespace
}  // namespace support
