// MND_TOPOL_clean: the arrays of a topology come back in order, refused before any index is
// followed when they are malformed.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>
#include <vormel/types.h>

#include "support/kernel_test.h"

namespace {

using ::testing::ElementsAreArray;

// Clean splits a Topology into the parallel parent, child and sense arrays that MND_TOPOL_clean
// takes, makes the call, and packs the return code, both counts and the output arrays into a
// Cleaned. The output buffers start out filled with kUnwritten, so a test can tell an entry that
// the call wrote from one that it left alone. The tests start from the valid Triangle and spoil a
// copy of it where a refusal is wanted. Two of them also call MND_TOPOL_clean directly, to pass
// null arrays.
constexpr int kNone = MND_TOPOL_sense_none;
constexpr int kWith = MND_TOPOL_sense_with;
// Negative, so that it cannot be mistaken for a count or an index of a topology.
constexpr int kUnwritten = -7;

struct Relation {
  int parent;
  int child;
  int sense;
  // The gmock matchers and EXPECT_EQ compare whole relations through this.
  bool operator==(const Relation&) const = default;
};

struct Topology {
  std::vector<MX_CLASS_t> classes;
  std::vector<Relation> relations;
};

struct Cleaned {
  int code = -1;
  int nTopols = kUnwritten;
  int nRelations = kUnwritten;
  std::vector<MX_CLASS_t> classes;
  // As long as the relations given, with what was not written left at kUnwritten.
  std::vector<Relation> relations;
};

Cleaned Clean(const Topology& topology) {
  std::vector<int> parents, children, senses;
  for (const Relation& relation : topology.relations) {
    parents.push_back(relation.parent);
    children.push_back(relation.child);
    senses.push_back(relation.sense);
  }
  const std::size_t size = topology.relations.size();
  // The call is told how many relations it is given but has no argument for the room in its
  // output, so the buffers have exactly the input's length: 12 for Triangle.
  std::vector<int> cleanParents(size, kUnwritten), cleanChildren(size, kUnwritten),
      cleanSenses(size, kUnwritten);
  Cleaned cleaned;
  cleaned.classes.assign(topology.classes.size(), kUnwritten);
  cleaned.code = MND_TOPOL_clean(
      static_cast<int>(topology.classes.size()), topology.classes.data(), static_cast<int>(size),
      parents.data(), children.data(), senses.data(), &cleaned.nTopols, cleaned.classes.data(),
      &cleaned.nRelations, cleanParents.data(), cleanChildren.data(), cleanSenses.data());
  // Copies every slot, not just the first nRelations, so that a write past the count, or one made
  // despite a refusal, shows up in the result.
  for (std::size_t i = 0; i < size; ++i) {
    cleaned.relations.push_back({cleanParents[i], cleanChildren[i], cleanSenses[i]});
  }
  return cleaned;
}

// A body of one triangular face, its fins given out of order.
Topology Triangle() {
  // A topology's position here is its index in the relations: 0 body, 1 shell, 2 face, 3 loop, 4
  // to 6 edges, 7 to 9 vertices. Edge 4 joins 7 and 8, edge 5 joins 8 and 9, and edge 6 joins 9
  // and 7.
  return {{MX_CLASS_body, MX_CLASS_shell, MX_CLASS_face, MX_CLASS_loop, MX_CLASS_edge,
           MX_CLASS_edge, MX_CLASS_edge, MX_CLASS_vertex, MX_CLASS_vertex, MX_CLASS_vertex},
          {{0, 1, kNone},
           {1, 2, kNone},
           {2, 3, kNone},
           {3, 4, kWith},
           {3, 6, kWith},
           {3, 5, kWith},
           {4, 7, kNone},
           {4, 8, kNone},
           {5, 8, kNone},
           {5, 9, kNone},
           {6, 9, kNone},
           {6, 7, kNone}}};
}

class TopolClean : public support::KernelTest {};

TEST_F(TopolClean, ChainsTheFinsOfALoopAndKeepsTheClasses) {
  const Topology triangle = Triangle();
  const Cleaned cleaned = Clean(triangle);
  ASSERT_OK(cleaned.code);
  EXPECT_EQ(cleaned.nTopols, 10);
  EXPECT_THAT(cleaned.classes, ElementsAreArray(triangle.classes));
  EXPECT_EQ(cleaned.nRelations, 12);
  // The fins went in as 4, 6, 5. Edge 4 runs from 7 to 8, so edge 5, which starts at 8, has to
  // come next, and edge 6 then closes the loop from 9 back to 7.
  EXPECT_THAT(cleaned.relations, ElementsAreArray(std::vector<Relation>{{0, 1, kNone},
                                                                        {1, 2, kNone},
                                                                        {2, 3, kNone},
                                                                        {3, 4, kWith},
                                                                        {3, 5, kWith},
                                                                        {3, 6, kWith},
                                                                        {4, 7, kNone},
                                                                        {4, 8, kNone},
                                                                        {5, 8, kNone},
                                                                        {5, 9, kNone},
                                                                        {6, 9, kNone},
                                                                        {6, 7, kNone}}));
}

TEST_F(TopolClean, RefusesMalformedArraysBeforeFollowingAnIndex) {
  struct Case {
    const char* name;
    void (*spoil)(Topology&);
  };
  for (const Case& spoilt : {
           Case{"vertex as a parent",
                [](Topology& t) {
                  // Both indexes are in range and the sense is a valid one, so the refusal can
                  // only rest on the parent's class.
                  t.relations.front() = {7, 8, kNone};
                }},
           Case{"sense past its set", [](Topology& t) { t.relations[3].sense = kWith + 1; }},
           Case{"child index past the topologies",
                [](Topology& t) { t.relations.back().child = 10; }},
           Case{"negative parent index", [](Topology& t) { t.relations.back().parent = -1; }},
           Case{"class past a body", [](Topology& t) { t.classes[0] = MX_CLASS_body + 1; }},
       }) {
    SCOPED_TRACE(spoilt.name);
    // Built anew for each case, so that one spoiling does not carry over into the next.
    Topology topology = Triangle();
    spoilt.spoil(topology);
    EXPECT_EQ(Clean(topology).code, MND_ERROR_bad_value);
  }
  int count = kUnwritten;
  // One variable serves for both counts, which is enough because neither may be written on a
  // refusal.
  EXPECT_EQ(MND_TOPOL_clean(-1, nullptr, 0, nullptr, nullptr, nullptr, &count, nullptr, &count,
                            nullptr, nullptr, nullptr),
            MND_ERROR_bad_value);
  EXPECT_EQ(count, kUnwritten);
}

TEST_F(TopolClean, LeavesTheResultsAloneWhenTheCleanerRefusesTheRelations) {
  Topology topology = Triangle();
  // Each index, class and sense is valid taken alone, so the refusal has to come from the pairing
  // of a face with a shell as its child.
  topology.relations[1] = {2, 1, kNone};  // a shell under the face
  const Cleaned cleaned = Clean(topology);
  EXPECT_EQ(cleaned.code, 15106);
  EXPECT_EQ(cleaned.nRelations, kUnwritten);
  EXPECT_THAT(cleaned.relations, ::testing::Each(Relation{kUnwritten, kUnwritten, kUnwritten}));
}

TEST_F(TopolClean, RefusesRebuiltRelationsThatTheCallersArraysCannotHold) {
  // A second shell that holds the face too, and that the body was not given: the face's loop, its
  // fins and the body's relation to the new shell come back once more, beyond the arrays' end.
  Topology topology = Triangle();
  // The new shell gets index 10. With its relation to the face 13 relations are given, and the
  // repeated loop, three fins and body relation make 18, which 13 slots cannot hold.
  topology.classes.push_back(MX_CLASS_shell);
  topology.relations.push_back({10, 2, kNone});
  const Cleaned cleaned = Clean(topology);
  EXPECT_EQ(cleaned.code, 15106);
  EXPECT_EQ(cleaned.nTopols, kUnwritten);
  EXPECT_EQ(cleaned.nRelations, kUnwritten);
  EXPECT_THAT(cleaned.relations, ::testing::Each(Relation{kUnwritten, kUnwritten, kUnwritten}));
}

TEST_F(TopolClean, WritesOnlyTheRelationsRebuilt) {
  int nTopols = kUnwritten, nRelations = kUnwritten, none[1] = {};
  // With both input counts 0 the input arrays may be null, and the call still succeeds.
  ASSERT_OK(MND_TOPOL_clean(0, nullptr, 0, nullptr, nullptr, nullptr, &nTopols, none, &nRelations,
                            none, none, none));
  EXPECT_EQ(nTopols, 0);
  EXPECT_EQ(nRelations, 0);

  // Without a shell no face is reached, and fewer relations come back than were given.
  Topology shellless = Triangle();
  shellless.classes[1] = MX_CLASS_face;
  // Drops {0, 1} and {1, 2}, the two relations that used topology 1 as a shell, which leaves ten.
  shellless.relations.erase(shellless.relations.begin(), shellless.relations.begin() + 2);
  const Cleaned cleaned = Clean(shellless);
  ASSERT_OK(cleaned.code);
  // Strictly fewer, so that the loop below has at least one slot to look at.
  ASSERT_LT(cleaned.nRelations, static_cast<int>(shellless.relations.size()));
  for (std::size_t i = static_cast<std::size_t>(cleaned.nRelations); i < cleaned.relations.size();
       ++i) {
    // The outer parentheses keep the preprocessor from taking the commas inside the braces for
    // separators of macro arguments.
    EXPECT_EQ(cleaned.relations[i], (Relation{kUnwritten, kUnwritten, kUnwritten}));
  }
}

}  // namespace
