// The earlier merging of coincident surfaces: survivors by partner count, fixed ones first, and the
// records of the absorbed faces.

#include "core/asolver/grouping/coincident_merging.h"

#include <numbers>

#include <gtest/gtest.h>

#include "asolver/grouping/grouping_sheets.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/relations/comparators.h"
#include "support/builders.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

// Merges sheets at chosen heights and reads back, face by face, which plane each one was given.
// Merge passes the faces of the sheets to MergeCoincidentSurfaces, which leaves a record on each
// face that has to change and adds that face to the fixture's changed set. A face whose plane
// survives gets no record, so RecordOf answers with a null surface for it. The records stay on the
// faces, and changed grows from call to call, so a further case needs new sheets and a cleared
// set.
constexpr int kEarlyRelease = 140000;

using namespace grouping_sheets;

class CoincidentMerging : public support::KernelTest {
 protected:
  // Copies the thread's tolerances before setting 1e-6, the distance by which the heights in these
  // tests are chosen.
  CoincidentMerging() : saved_(ThreadRelationTolerances()) { SetASolverTolerances(1e-6, 0); }
  ~CoincidentMerging() override { ThreadRelationTolerances() = saved_; }

  // The order of the sheets is the order of the faces handed over, and it matters when planes have
  // equally many partners. The fixed set holds faces, not surfaces.
  bool Merge(const std::vector<Sheet>& sheets, const std::set<int>& fixed = {},
             bool exactOnly = false) {
    std::vector<int> faces;
    for (const Sheet& sheet : sheets) faces.push_back(sheet.face);
    return MergeCoincidentSurfaces(kEarlyRelease, faces, fixed, changed, exactOnly);
  }

  std::set<int> changed;

 private:
  RelationTolerances saved_;
};

TEST_F(CoincidentMerging, TheSurfaceWithMostPartnersTakesTheFacesOfItsOwn) {
  // Three planes within the tolerance of each other: the first has two partners and keeps its face.
  const std::vector<Sheet> three{SheetAt(0), SheetAt(4e-7), SheetAt(8e-7)};
  // The outer planes are 8e-7 apart, still within 1e-6, so each plane has two partners. The tie
  // goes to the first.
  ASSERT_TRUE(Merge(three));
  EXPECT_EQ(RecordOf(three[0].face).surface, MX_ENTITY_null);
  for (const Sheet& sheet : {three[1], three[2]}) {
    const Record record = RecordOf(sheet.face);
    EXPECT_EQ(record.surface, three[0].plane);
    EXPECT_TRUE(record.sense);
    EXPECT_EQ(record.origin, kWorkingSurfSolved);
  }
  EXPECT_EQ(changed, (std::set<int>{three[1].face, three[2].face}));
}

TEST_F(CoincidentMerging, TheMiddleOfAChainAbsorbsBothEnds) {
  // Neighbours are 7e-7 apart but the ends 1.4e-6, so only the middle plane has two partners.
  const std::vector<Sheet> chain{SheetAt(0), SheetAt(7e-7), SheetAt(1.4e-6)};
  ASSERT_TRUE(Merge(chain));
  EXPECT_EQ(RecordOf(chain[0].face).surface, chain[1].plane);
  EXPECT_EQ(RecordOf(chain[1].face).surface, MX_ENTITY_null);
  EXPECT_EQ(RecordOf(chain[2].face).surface, chain[1].plane);
}

TEST_F(CoincidentMerging, FixedSurfacesSurviveFirstAndKeepTheirGeometryUnlessExact) {
  // The free plane has two partners and the fixed one only one, yet the fixed one survives.
  const std::vector<Sheet> sheets{SheetAt(0), SheetAt(6e-7), SheetAt(1.2e-6)};
  ASSERT_TRUE(Merge(sheets, {sheets[2].face}));
  EXPECT_EQ(RecordOf(sheets[1].face).surface, sheets[2].plane);
  // Its only partner, the middle plane, has already gone to the fixed one, and that one is 1.2e-6
  // away, beyond the tolerance.
  EXPECT_EQ(RecordOf(sheets[0].face).surface, MX_ENTITY_null);
  EXPECT_EQ(RecordOf(sheets[2].face).surface, MX_ENTITY_null);

  const std::vector<Sheet> fixedPair{SheetAt(0.5), SheetAt(0.5 + 5e-7)};
  // The set still holds the face from the merge above, which would fail the check for emptiness.
  changed.clear();
  ASSERT_TRUE(Merge(fixedPair, {fixedPair[0].face, fixedPair[1].face}));
  // The two are within the tolerance but not equal, and a fixed face does not take over a plane
  // that differs from its own.
  EXPECT_TRUE(changed.empty());
}

TEST_F(CoincidentMerging, AnOpposedPartnerGetsTheInvertedSenseAndExactOnlyIgnoresNearOnes) {
  const std::vector<Sheet> opposed{SheetAt(0), SheetAt(0, true)};
  ASSERT_TRUE(Merge(opposed));
  const Record record = RecordOf(opposed[1].face);
  EXPECT_EQ(record.surface, opposed[0].plane);
  // The sheets share a plane with opposed normals, so the face can only use the other's surface
  // with its sense reversed.
  EXPECT_FALSE(record.sense);

  const std::vector<Sheet> near{SheetAt(1), SheetAt(1 + 5e-7)};
  changed.clear();
  // The same gap of 5e-7 merges when near planes count; here only exact equality does.
  ASSERT_TRUE(Merge(near, {}, true));
  EXPECT_TRUE(changed.empty());
}

TEST_F(CoincidentMerging, ValueTreesFindTheSamePartnersAsPairsInLargeClasses) {
  // Fifty-five planes spread over a few tolerances: pairs before 15.1, value trees after.
  std::vector<double> heights;
  // 37 and 55 have no common factor, so the remainders run through 0 to 54 once each, in scrambled
  // order. The heights are 3e-6 / 55 apart: i = 1 gives 37 and about 2.02e-6, i = 2 gives 19 and
  // about 1.04e-6.
  for (int i = 0; i < 55; ++i) heights.push_back(3e-6 * ((i * 37) % 55) / 55.0);
  std::vector<Sheet> byPairs, byTrees;
  for (const double height : heights) byPairs.push_back(SheetAt(height));
  // A second set at the same heights, set aside at x = 10, because the first run leaves its
  // records on the faces of the first set.
  for (const double height : heights) byTrees.push_back(SheetAt(height, false, 10));
  std::vector<int> faces;
  for (const Sheet& sheet : byPairs) faces.push_back(sheet.face);
  ASSERT_TRUE(MergeCoincidentSurfaces(140000, faces, {}, changed, false));
  const std::size_t changedByPairs = changed.size();
  faces.clear();
  for (const Sheet& sheet : byTrees) faces.push_back(sheet.face);
  ASSERT_TRUE(MergeCoincidentSurfaces(150100, faces, {}, changed, false));
  EXPECT_GT(changedByPairs, 20u);
  // changed was not cleared between the runs, so it holds the faces of both. Twice the first size
  // means that the second run moved equally many.
  EXPECT_EQ(changed.size(), 2 * changedByPairs);
  // The two sets have different tags, so survivors are compared by their position in the list. A
  // face without a record gives -1 in both.
  const auto indexOf = [](const std::vector<Sheet>& sheets, MX_SURF_t plane) {
    for (std::size_t i = 0; i < sheets.size(); ++i) {
      if (sheets[i].plane == plane) return static_cast<int>(i);
    }
    return -1;
  };
  for (std::size_t i = 0; i < heights.size(); ++i) {
    EXPECT_EQ(indexOf(byTrees, RecordOf(byTrees[i].face).surface),
              indexOf(byPairs, RecordOf(byPairs[i].face).surface))
        << i;
  }
}

}  // namespace
}  // namespace mendrix
