// Face grouping by graph: the groups drawn from the graph of coinciding surfaces, and the records
// written for the faces of their members.

#include "core/asolver/grouping/graph_face_grouping.h"

#include <numbers>

#include <gtest/gtest.h>

#include "asolver/grouping/grouping_sheets.h"
#include "core/asolver/grouping/class_relating.h"
#include "core/asolver/surface_attribs.h"
#include "core/util/graph/weighted_graph.h"
#include "core/util/relations/comparators.h"
#include "support/builders.h"
#include "support/geoms.h"
#include "support/kernel_test.h"

namespace mendrix {
namespace {

using Groups = std::map<int, std::set<int>>;

using namespace grouping_sheets;

// Adding zero owners leaves the count as it is and hands it back through the reference.
int OwnersOf(MX_SURF_t surface) {
  int count = 0;
  SurfGroupAttrib(surface, SurfGroupAttrib::kOwnersKind).AddOwners(count, 0);
  return count;
}

using GraphFaceGrouping = support::KernelTest;

TEST_F(GraphFaceGrouping, MembersAndWhatWasMergedIntoThemFollowTheRepresentativeWithTheirSense) {
  // b faces the other way from the representative a; c was merged into b, d into a.
  const Sheet a = SheetAt(0), b = SheetAt(0, true), c = SheetAt(0), d = SheetAt(0);
  // The faces lying on each surface. Merged surfaces are listed too, since their faces also need
  // records.
  const Groups surfaceFaces{
      {a.plane, {a.face}}, {b.plane, {b.face}}, {c.plane, {c.face}}, {d.plane, {d.face}}};
  // Only the pair of a and b is given. The pair of a and c has to be derived from it and from the
  // merge of c into b.
  std::set<std::uint64_t> opposite{OppositePairKey(a.plane, b.plane)};
  std::set<int> changed;
  // An earlier record of d's face is the last owner of its surface, which then goes.
  const MX_SURF_t earlier = support::NewPlane({0, 0, 0}, {0, 0, 1});
  FaceSimpSurfAttrib(d.face).Set(earlier, true, kWorkingSurfSimplified);
  int count = 0;
  // Counts the record just set on d's face as the one owner of the earlier surface.
  AddSurfOwners(count, earlier, 1);

  // Here b is a member of a's group, while c and d come in only through the merged sets, c by way
  // of b. The 5 is the origin to be written for a's group.
  ASSERT_TRUE(RecordSurfaceGroups(0, {{a.plane, {b.plane}}}, surfaceFaces, {{a.plane, 5}}, opposite,
                                  {{a.plane, {d.plane}}, {b.plane, {c.plane}}}, changed, false));
  EXPECT_EQ(RecordOf(a.face).surface, MX_ENTITY_null);
  for (const auto& [sheet, sense] : {std::pair{b, false}, {c, false}, {d, true}}) {
    const Record record = RecordOf(sheet.face);
    EXPECT_EQ(record.surface, a.plane);
    // The sense follows the opposite pairs, not the sheets themselves. c was built facing up like
    // a, but it was merged into b without an opposite pair, so it counts as facing like b and gets
    // false.
    EXPECT_EQ(record.sense, sense);
    EXPECT_EQ(record.origin, 5);
  }
  // The set is also an output: the derived pair is added to it.
  EXPECT_TRUE(opposite.contains(OppositePairKey(a.plane, c.plane)));
  EXPECT_EQ(changed, (std::set<int>{b.face, c.face, d.face}));
  // One owner for each record that names a's plane: those of b, c and d. The face of a has none.
  EXPECT_EQ(OwnersOf(a.plane), 3);
  // Replacing d's record took away the last owner of the earlier surface, and the surface was
  // deleted with it.
  EXPECT_FALSE(support::Exists(earlier));
}

TEST_F(GraphFaceGrouping, WithCopiesEachMemberGetsItsOwnCopyOfTheRepresentative) {
  const Sheet a = SheetAt(0), b = SheetAt(1e-7), c = SheetAt(2e-7);
  const Groups surfaceFaces{{a.plane, {a.face}}, {b.plane, {b.face}}, {c.plane, {c.face}}};
  std::set<std::uint64_t> opposite;
  std::set<int> changed;
  // The last argument asks for copies. Without it, both members would name a's plane itself.
  ASSERT_TRUE(RecordSurfaceGroups(0, {{a.plane, {b.plane, c.plane}}}, surfaceFaces, {{a.plane, 2}},
                                  opposite, {}, changed, true));
  const MX_SURF_t first = RecordOf(b.face).surface, second = RecordOf(c.face).surface;
  EXPECT_NE(first, a.plane);
  EXPECT_NE(second, a.plane);
  EXPECT_NE(first, second);
  EXPECT_EQ(support::Get(MX_ENTITY_ask_class, first), MX_CLASS_plane);
  // The copy serves a single face, unlike a shared representative, whose count grows with each
  // record.
  EXPECT_EQ(OwnersOf(first), 1);
}

TEST(SurfaceGroups, MergedSurfacesWeighTheirCountAndSizesAddAtMostAHalf) {
  for (const bool sized : {false, true}) {
    SCOPED_TRACE(sized);
    WeightedGraph graph(0, {.edges = false, .nodes = true});
    // Edges both ways, so either node could represent the other and the weights have to decide.
    graph.AddEdgeAndNodes(1, 2);
    graph.AddEdgeAndNodes(2, 1);
    Groups groups, mergedSets;
    // No positive size: nothing is added, and the merge weights stand.
    const std::map<int, double> sizes =
        sized ? std::map<int, double>{{1, 1.0}, {2, 4.0}} : std::map<int, double>{{1, -1e-7}};
    ASSERT_TRUE(FormSurfaceGroups(graph, {{3, 1}, {4, 1}}, groups, sizes, mergedSets));
    EXPECT_EQ(mergedSets, (Groups{{1, {3, 4}}}));
    // Node 1 counts itself and the merged 3 and 4, which makes 3. A size adds half of its share of
    // the largest: 0.5 * 1 / 4 = 0.125 for node 1 and 0.5 * 4 / 4 = 0.5 for node 2. Node 2 is the
    // larger surface but stays behind, since a size can never outweigh a merged surface.
    EXPECT_EQ(graph.NodeWeightOrDefault(1), sized ? 3.125 : 3.0);
    EXPECT_EQ(graph.NodeWeightOrDefault(2), sized ? 1.5 : 1.0);
    EXPECT_EQ(groups, (Groups{{1, {2}}}));
  }
}

class GroupingFaces : public support::KernelTest {
 protected:
  // The thread's tolerances are saved first and restored by the destructor, so that later tests do
  // not inherit these.
  GroupingFaces() : saved_(ThreadRelationTolerances()) { SetASolverTolerances(1e-6, 1.0); }
  ~GroupingFaces() override { ThreadRelationTolerances() = saved_; }

  // Hands over the faces in the order of the sheets. The fixed set holds faces, and the faces that
  // get a record are collected in changed.
  bool Group(int version, const std::vector<Sheet>& sheets, const std::set<int>& fixed = {},
             bool exactOnly = false) {
    std::vector<int> faces;
    for (const Sheet& sheet : sheets) faces.push_back(sheet.face);
    return GroupFacesByGraph(version, faces, fixed, changed, nullptr, exactOnly, false);
  }

  std::set<int> changed;

 private:
  RelationTolerances saved_;
};

TEST_F(GroupingFaces, OneOfTwoCoincidentPlanesTakesTheFacesOfTheOtherMergedOrNot) {
  for (const int version : {0, 360000}) {
    SCOPED_TRACE(version);
    // Emptied for each round, since the size checked below must count this round's faces only.
    changed.clear();
    const Sheet up = SheetAt(0), down = SheetAt(0, true);
    ASSERT_TRUE(Group(version, {up, down}));
    ASSERT_EQ(changed.size(), 1u);
    // Which of the two planes survives is left open, so the roles are read from the result. The
    // reversed sense holds either way, because opposed normals are opposed from both sides.
    const Sheet& moved = changed.contains(up.face) ? up : down;
    const Sheet& kept = changed.contains(up.face) ? down : up;
    const Record record = RecordOf(moved.face);
    EXPECT_EQ(record.surface, kept.plane);
    EXPECT_FALSE(record.sense) << "the normals are opposed";
    EXPECT_EQ(RecordOf(kept.face).surface, MX_ENTITY_null);
  }
}

TEST_F(GroupingFaces, AFreePlaneTakesAFixedOneWithinToleranceButNotWhenOnlyExactCounts) {
  const Sheet wide = SheetAt(0), fixed = SheetAt(5e-7);
  ASSERT_TRUE(Group(0, {wide, fixed}, {fixed.face}));
  // Only the free face changes. The fixed one lies 5e-7 away, within the tolerance, and keeps its
  // own plane.
  EXPECT_EQ(changed, (std::set<int>{wide.face}));
  EXPECT_EQ(RecordOf(wide.face).surface, fixed.plane);

  changed.clear();
  // New sheets at another height, because the first pair already carries a record.
  const Sheet first = SheetAt(1), second = SheetAt(1 + 5e-7);
  ASSERT_TRUE(Group(0, {first, second}, {}, true));
  EXPECT_TRUE(changed.empty());
}

TEST_F(GraphFaceGrouping, AFaceListWithoutAnalyticFacesChangesNothing) {
  const std::vector<int> faces = support::Ask(MX_BODY_ask_faces, support::SplineSheet());
  std::set<int> changed;
  // Having nothing to group counts as success, not as a failure.
  EXPECT_TRUE(GroupFacesByGraph(0, faces, {}, changed, nullptr, false, false));
  EXPECT_TRUE(changed.empty());
  EXPECT_EQ(RecordOf(faces.front()).surface, MX_ENTITY_null);
}

}  // namespace
}  // namespace mendrix
