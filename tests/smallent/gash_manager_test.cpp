// The gash manager: the ordering of laminar loops into walks, which openings it keeps as gashes,
// and their closing.
#include "core/smallent/gash/gash_manager.h"

#include <set>
#include <vector>

#include <gmock/gmock.h>

#include <vormel/entity.h>

#include "core/smallent/remover/small_entity_remover.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/library/operation_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::SizeIs;
using GashFinding = OperationTest;

// Builds small sheets, runs GashManager on those with a planted opening, and checks both the
// regions it reports and the sheet it leaves. Find fills the manager's regions and RemoveRegions,
// which needs them, closes them; FindAndRemove does both in one call. One test reaches the search
// through SmallEntityRemover instead, and the last two call OrderLaminarLoop alone, on bare lists
// of laminar edges.
constexpr double kBound = 1e-4;
constexpr double kAspect = 0.1;
// A tenth of kBound, so the planted opening is narrow enough everywhere; a case that finds no gash
// must have refused it for another reason.
constexpr double kWidth = 1e-5;

TEST_F(GashFinding, FindsTheGashBetweenTwoFacesAndClosesIt) {
  const GashedSquare sheet(kWidth);
  const double area = Area(sheet.body);
  GashManager manager(sheet.body, kBound, kAspect, 0);
  ASSERT_EQ(manager.Find(), kNarrowSuccess);
  ASSERT_THAT(manager.regions, SizeIs(1));
  const NarrowRegion& gash = manager.regions[0];
  EXPECT_NEAR(gash.GetWidth(), kWidth, 1e-7);
  EXPECT_TRUE(gash.RefersTo(sheet.inward));
  EXPECT_TRUE(gash.RefersTo(sheet.outward));

  EXPECT_EQ(manager.RemoveRegions(), kNarrowSuccess);
  // A closed region stays in the list and is only marked, so index 0 still names the same gash.
  EXPECT_TRUE(manager.regions[0].IsRemoved());
  EXPECT_THAT(sheet.body, ChecksClean());
  // An edge on the open border has one face. Two faces here mean that the sides have become one
  // shared edge.
  EXPECT_THAT(Faces(EdgeAt(sheet.body, {0.05, 0.025, 0})), SizeIs(2));
  EXPECT_NEAR(Area(sheet.body), area, 1e-3 * area);
  EXPECT_EQ(TypeOf(sheet.body), MX_BODY_type_sheet);
}

// Later releases glue the sides' fins, with the tolerant edges' check from 32.0.7.
TEST_F(GashFinding, ClosesTheGashUnderEveryReleasesZip) {
  // 320000 and 320007 lie on either side of the change at 32.0.7, so the closing runs both without
  // and with that check. Each pass needs a new sheet, because the closing alters it.
  for (const int version : {160100, 320000, 320007, 330000}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    const GashedSquare sheet(kWidth);
    GashManager manager(sheet.body, kBound, kAspect, version);
    ASSERT_EQ(manager.FindAndRemove(), kNarrowSuccess);
    ASSERT_THAT(manager.regions, SizeIs(1));
    EXPECT_TRUE(manager.regions[0].IsRemoved());
    EXPECT_THAT(sheet.body, ChecksClean());
    EXPECT_THAT(Faces(EdgeAt(sheet.body, {0.05, 0.025, 0})), SizeIs(2));
  }
}

// A stage that deletes a face must not leave its tag to the gash search, which would fail on it.
TEST_F(GashFinding, TheRemoverDropsDeadFacesBeforeItsGashStage) {
  const GashedSquare sheet(kWidth);
  const MX_BODY_t other = RectangleSheet();
  // The tag has to be read before the delete; afterwards it names no entity.
  const MX_FACE_t gone = Faces(other)[0];
  ASSERT_EQ(MX_ENTITY_delete(1, &other), 0);
  MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
  // With the other stages off, whatever happens to the sheet or to the work faces comes from the
  // gash stage and its preparation.
  options.remove_spikes = options.remove_small_edges = options.remove_small_faces =
      options.remove_sliver_faces = MX_LOGICAL_false;
  options.remove_gashes = MX_LOGICAL_true;
  options.gash_width_bound = kBound;
  SmallEntityRemover remover(sheet.body, &options, 0);
  // Planted by hand, in place of a stage that deleted a face and left its tag behind.
  remover.workFaces.push_back(gone);
  EXPECT_EQ(remover.RemoveAll(), 0);
  EXPECT_THAT(remover.workFaces, ElementsAre(sheet.left, sheet.right));
  std::vector<NarrowRegion> gashes;
  std::vector<SmallEntityStatus> statuses;
  ASSERT_TRUE(remover.GetGashResults(gashes, statuses));
  EXPECT_THAT(statuses, ElementsAre(SmallEntityStatus::kRemoved));
  EXPECT_THAT(sheet.body, ChecksClean());
}

TEST_F(GashFinding, KeepsOnlyNarrowSlenderOpeningsBetweenFacesThatTouchTheSeeds) {
  // The cases share this sheet because they only call Find, which must leave the opening there for
  // the next case.
  const GashedSquare sheet(kWidth);
  const MX_EDGE_t top = EdgeAt(sheet.body, {0.02, 0.1, 0});
  const CrackedSheet crack(kWidth);
  struct Case {
    const char* name;
    MX_BODY_t body;
    std::vector<MX_EDGE_t> seeds;
    double aspect;
    std::size_t gashes;
  };
  // With an aspect of 1e-5, an opening 1e-5 wide would have to be about 1 long to count as
  // slender, far more than this sheet offers.
  for (const Case& c : {Case{"gash", sheet.body, {}, kAspect, 1},
                        Case{"inside one face", crack.body, {}, kAspect, 0},
                        Case{"too wide for its length", sheet.body, {}, 1e-5, 0},
                        Case{"seed far from it", sheet.body, {top}, kAspect, 0},
                        Case{"seed on it", sheet.body, {sheet.inward}, kAspect, 1}}) {
    SCOPED_TRACE(c.name);
    GashManager manager(c.body, static_cast<int>(c.seeds.size()), c.seeds.data(), kBound, c.aspect,
                        0);
    // Finding nothing is a success too, so the number of regions alone tells the cases apart.
    EXPECT_EQ(manager.Find(), kNarrowSuccess);
    EXPECT_THAT(manager.regions, SizeIs(c.gashes));
  }
}

// Whether each edge of the walk starts where the one before ended, as their fins run.
bool IsOneWalk(const std::vector<int>& walk) {
  for (std::size_t k = 0; k < walk.size(); ++k) {
    // A laminar edge has a single fin, so index 0 settles its direction. The modulo below pairs
    // the last edge with the first, so the walk must also close.
    const auto before = EndsOf(Fins(walk[k])[0]);
    const auto after = EndsOf(Fins(walk[(k + 1) % walk.size()])[0]);
    if (before[1] != after[0]) return false;
  }
  return true;
}

TEST_F(GashFinding, OrdersALoopThatPassesTwiceThroughAVertexIntoOneWalk) {
  // Two squares that touch at one corner: their boundary meets itself there.
  const MX_BODY_t sheet = Polyhedron({{0, 0, 0},
                                      {0.1, 0, 0},
                                      {0.1, 0.1, 0},
                                      {0, 0.1, 0},
                                      {0.2, 0.1, 0},
                                      {0.2, 0.2, 0},
                                      {0.1, 0.2, 0}},
                                     {{0, 1, 2, 3}, {2, 4, 5, 6}}, MX_BODY_type_sheet);
  // The squares share a vertex but no edge, which gives 4 + 4 laminar edges. At the shared corner
  // two edges leave, and a walk that took the one of its own square would close after four.
  const std::vector<int> loop = LaminarEdges(sheet);
  ASSERT_THAT(loop, SizeIs(8));
  std::vector<int> walk;
  ASSERT_TRUE(GashManager::OrderLaminarLoop(loop, walk));
  EXPECT_THAT(std::set<int>(walk.begin(), walk.end()), SizeIs(8));
  EXPECT_TRUE(IsOneWalk(walk));

  // A loop of two edges is taken as it is.
  std::vector<int> pair;
  // Passed in swapped order, so that any reordering would show in the result.
  ASSERT_TRUE(GashManager::OrderLaminarLoop({loop[1], loop[0]}, pair));
  EXPECT_EQ(pair, (std::vector<int>{loop[1], loop[0]}));
}

TEST_F(GashFinding, RefusesALoopWithAnOddVertex) {
  const GashedSquare sheet(kWidth);
  std::vector<int> loop = LaminarEdges(sheet.body);
  loop.pop_back();  // leaves two vertices with one laminar edge each
  std::vector<int> walk;
  // A closed walk leaves a vertex as often as it enters it, which a vertex with a single edge does
  // not allow.
  EXPECT_FALSE(GashManager::OrderLaminarLoop(loop, walk));
}

}  // namespace
}  // namespace mendrix
