// The topology cleaner on small descriptions: the relations come back in the order of shells,
// faces, loops, fins chained end to end and edge vertices, with the fins' senses consistent.
#include "core/bodyheal/operations/topol_cleaner.h"

#include <optional>
#include <tuple>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/clean.h>

namespace mendrix {
namespace {

using ::testing::ElementsAreArray;
using Relation = std::tuple<int, int, int>;

// Cleaned drives a TopolCleaner through its whole sequence: it splits the relations into parallel
// arrays, runs CheckRelations, and only if that passes goes on to Clean, OrientLoops and
// BuildRelations before it reads the result back as tuples. A refused description gives an empty
// optional, which is different from an accepted one that yields no relations. The tests compare
// the rebuilt list as a whole, so the order of the relations counts as much as their content.
constexpr int kNone = MND_TOPOL_sense_none;
constexpr int kWith = MND_TOPOL_sense_with;
constexpr int kAgainst = MND_TOPOL_sense_against;
constexpr MX_CLASS_t B = MX_CLASS_body, S = MX_CLASS_shell, F = MX_CLASS_face, L = MX_CLASS_loop,
                     E = MX_CLASS_edge, V = MX_CLASS_vertex;

// The rebuilt relations, or none when the check refuses the description.
std::optional<std::vector<Relation>> Cleaned(const std::vector<MX_CLASS_t>& classes,
                                             const std::vector<Relation>& relations) {
  // Declared before the cleaner, so these outlive it and the pointers handed to its constructor
  // stay valid through every later step.
  std::vector<int> parents, children, senses;
  for (const auto& [parent, child, sense] : relations) {
    parents.push_back(parent);
    children.push_back(child);
    senses.push_back(sense);
  }
  TopolCleaner cleaner(static_cast<int>(classes.size()), classes.data(),
                       static_cast<int>(relations.size()), parents.data(), children.data(),
                       senses.data());
  // The later steps run only on a description that has passed, so an index such as -1 or one past
  // the end stops here.
  if (!cleaner.CheckRelations()) return std::nullopt;
  cleaner.Clean();
  cleaner.OrientLoops();
  cleaner.BuildRelations();
  std::vector<Relation> rebuilt;
  // Parents, Children and Senses are parallel, and the length of the first bounds the reads from
  // all three.
  for (std::size_t i = 0; i < cleaner.Parents().size(); ++i) {
    rebuilt.emplace_back(cleaner.Parents()[i], cleaner.Children()[i], cleaner.Senses()[i]);
  }
  return rebuilt;
}

// Index 0 is the body, 1 the shell, 2 the face, 3 the loop, 4 to 6 the edges and 7 to 9 the
// vertices.
const std::vector<MX_CLASS_t> kTriangle{B, S, F, L, E, E, E, V, V, V};

TEST(TopolCleaner, ChainsTheFinsOfATriangleAndTurnsTheirSensesToRunWithTheFirst) {
  // The first fin, edge 4, runs with its edge from 7 to 8. Edge 5 is listed from 8 to 9, so to go
  // on from 8 it must run with its edge too, and its given sense against is turned. Edge 6 then
  // leads from 9 to 7.
  const auto rebuilt = Cleaned(kTriangle, {{0, 1, kNone},
                                           {1, 2, kNone},
                                           {2, 3, kNone},
                                           {3, 4, kWith},
                                           {3, 6, kWith},
                                           {3, 5, kAgainst},
                                           {4, 7, kNone},
                                           {4, 8, kNone},
                                           {5, 8, kNone},
                                           {5, 9, kNone},
                                           {6, 9, kNone},
                                           {6, 7, kNone}});
  // Stops the test here on a refusal, before the empty optional would be dereferenced.
  ASSERT_TRUE(rebuilt);
  EXPECT_THAT(*rebuilt, ElementsAreArray(std::vector<Relation>{{0, 1, kNone},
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

TEST(TopolCleaner, GivesAnEdgeSharedByTwoFacesOppositeSensesInTheirLoops) {
  const std::vector<MX_CLASS_t> classes{B, S, F, F, L, L, E, E, E, E, E, V, V, V, V};
  // Loop 4 has edges 6, 7 and 8, and loop 5 has edges 9, 10 and 7, so edge 7, from vertex 12 to
  // 13, is shared. Every fin is given the sense with, which cannot be right for edge 7 in both
  // loops.
  const auto rebuilt = Cleaned(
      classes, {{0, 1, kNone},  {1, 2, kNone},  {1, 3, kNone},  {2, 4, kNone},  {3, 5, kNone},
                {4, 6, kWith},  {4, 7, kWith},  {4, 8, kWith},  {5, 9, kWith},  {5, 10, kWith},
                {5, 7, kWith},  {6, 11, kNone}, {6, 12, kNone}, {7, 12, kNone}, {7, 13, kNone},
                {8, 13, kNone}, {8, 11, kNone}, {9, 12, kNone}, {9, 14, kNone}, {10, 14, kNone},
                {10, 13, kNone}});
  ASSERT_TRUE(rebuilt);
  // Loop 4 passes edge 7 from 12 to 13. Loop 5 therefore takes it against, from 13 to 12, and goes
  // on along 9 to 14 and along 10 back to 13. Its fins now start at the shared edge, although 9
  // was given first. Each face's loop, fins and vertices are finished before the next face's loop,
  // and the vertices of edge 7 are listed only at its first use.
  EXPECT_THAT(*rebuilt,
              ElementsAreArray(std::vector<Relation>{
                  {0, 1, kNone},  {1, 2, kNone},  {1, 3, kNone},  {2, 4, kNone},  {4, 6, kWith},
                  {4, 7, kWith},  {4, 8, kWith},  {6, 11, kNone}, {6, 12, kNone}, {7, 12, kNone},
                  {7, 13, kNone}, {8, 13, kNone}, {8, 11, kNone}, {3, 5, kNone},  {5, 7, kAgainst},
                  {5, 9, kWith},  {5, 10, kWith}, {9, 12, kNone}, {9, 14, kNone}, {10, 14, kNone},
                  {10, 13, kNone}}));
}

TEST(TopolCleaner, WritesTheVertexOfAClosedEdgeOnceHoweverManyLoopsUseIt) {
  // Two faces of one shell bounded by the same circle: edge 5 with vertex 6 only.
  const std::vector<MX_CLASS_t> classes{S, F, F, L, L, E, V};
  const auto rebuilt = Cleaned(classes, {{0, 1, kNone},
                                         {0, 2, kNone},
                                         {1, 3, kNone},
                                         {2, 4, kNone},
                                         {3, 5, kWith},
                                         {4, 5, kAgainst},
                                         {5, 6, kNone}});
  ASSERT_TRUE(rebuilt);
  // The vertex relation {5, 6} follows the fin of loop 3, which is reached first, and is not
  // repeated after the fin of loop 4. Seven relations go in and seven come out, with both senses
  // as given.
  EXPECT_THAT(*rebuilt, ElementsAreArray(std::vector<Relation>{{0, 1, kNone},
                                                               {0, 2, kNone},
                                                               {1, 3, kNone},
                                                               {3, 5, kWith},
                                                               {5, 6, kNone},
                                                               {2, 4, kNone},
                                                               {4, 5, kAgainst}}));
}

TEST(TopolCleaner, RefusesRelationsThatNoTopologyCanHave) {
  struct Case {
    const char* name;
    std::vector<MX_CLASS_t> classes;
    std::vector<Relation> relations;
    // False unless a row says otherwise, so only the row that ends in true expects to pass.
    bool accepted = false;
  };
  // Each row holds a single relation, so nothing else can cause its refusal. In the rows with a
  // bad index the sense is valid for a fin, and with two classes the valid indexes are 0 and 1,
  // which makes 2 the first one past the end.
  for (const auto& [name, classes, relations, accepted] :
       std::vector<Case>{{"a loop over a face", {F, L}, {{1, 0, kNone}}},
                         {"a face over an edge", {F, E}, {{0, 1, kNone}}},
                         {"a fin without a sense", {L, E}, {{0, 1, kNone}}},
                         {"a shell with a fin's sense", {S, F}, {{0, 1, kWith}}},
                         // Only the parents of the classes that have rules are judged.
                         {"a vertex over an edge", {V, E}, {{0, 1, kNone}}, true},
                         {"a child past the end", {L, E}, {{0, 2, kWith}}},
                         {"a negative parent", {L, E}, {{-1, 1, kWith}}}}) {
    SCOPED_TRACE(name);
    // For the accepted row this also takes the cleaner through its remaining steps on a
    // description without a shell.
    EXPECT_EQ(Cleaned(classes, relations).has_value(), accepted);
  }
}

TEST(TopolCleaner, NoRelationsPassAndGiveNone) {
  // The arrays are empty, so their data() may be null, and the cleaner has to go by the count of
  // 0. The ten classes alone yield no relation.
  const auto rebuilt = Cleaned(kTriangle, {});
  ASSERT_TRUE(rebuilt);
  EXPECT_TRUE(rebuilt->empty());
}

}  // namespace
}  // namespace mendrix
