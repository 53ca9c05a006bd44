// Euler operations: at random, and in the sequences that repairs use.
#include <functional>
#include <map>
#include <random>

#include <vormel/euler.h>
#include <vormel/group.h>

#include "support/damage.h"
#include "support/structure.h"

namespace support {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAre;

using Euler = KernelTest;

MX_LOOP_t LoopOf(MX_FIN_t fin) { return Get(MX_FIN_ask_loop, fin); }

// Twice the number of shells less twice the genus. A ring counts as an edge with a vertex.
int Characteristic(MX_BODY_t body) {
  // For a block this is 2 * 6 faces - 6 loops + 8 vertices - 12 edges = 2: one shell, genus 0. A
  // ring adds nothing, because its edge and the vertex it is counted with cancel out.
  int sum = 2 * std::ssize(Faces(body)) - std::ssize(Loops(body)) + std::ssize(Vertices(body));
  for (const MX_EDGE_t edge : Edges(body)) sum -= EndsOf(edge)[0] != MX_ENTITY_null;
  return sum;
}

// One kind of edit. The name is also the key under which its successes are counted.
struct Operation {
  const char* name;
  // False means that a success may change the characteristic, not that it must.
  bool keepsCharacteristic;
  // Its arguments are near `fin`, so that they often fit and often do not.
  std::function<MX_ERROR_t(MX_FIN_t fin)> run;
};

// Draws operations and their arguments from one seeded generator, so a seed fixes the sequence of
// draws. The operations point back to the editor and must not be run after it is gone.
class RandomEditor {
 public:
  explicit RandomEditor(unsigned seed) : random_(seed) {}

  template <class T>
  const T& AnyOf(const std::vector<T>& items) {
    // `items` must not be empty, or the remainder would be taken by zero. The result refers into
    // `items`, so one drawn from a temporary list has to be copied within the same expression.
    return items[random_() % items.size()];
  }

  std::vector<Operation> Operations() {
    const auto end = [](MX_FIN_t fin) { return EndsOf(fin)[1]; };
    const auto coin = [this] { return random_() % 2; };
    // May give the fin's own loop, which is one of the misfits that the operations should meet.
    const auto loopBeside = [=, this](MX_FIN_t fin) { return AnyOf(Loops(FaceOf(fin))); };
    const auto finIn = [this](MX_LOOP_t loop) {
      // A loop that is just an isolated vertex has no fins to draw from, and 0 stands for none.
      return Fins(loop).empty() ? 0 : AnyOf(Fins(loop));
    };
    return {
        {"split", true,
         [=](int f) { return MX_EDGE_euler_split(EdgeOf(f), coin(), nullptr, nullptr); }},
        {"merge edges", true,
         [=](int f) { return MX_VERTEX_euler_merge_edges(end(f), EdgeOf(f)); }},
        {"collapse", true, [=](int f) { return MX_EDGE_euler_merge_vertices(EdgeOf(f), end(f)); }},
        {"delete spur", true, [=](int f) { return MX_VERTEX_euler_delete(end(f)); }},
        {"split face", true,
         [=](int f) {
           return MX_LOOP_euler_make_edge_face(LoopOf(f), f, finIn(LoopOf(f)), nullptr, nullptr);
         }},
        {"merge faces", true,
         [=](int f) { return MX_EDGE_euler_delete_with_face(EdgeOf(f), coin()); }},
        {"join loops", true,
         [=](int f) {
           // Drawn once and kept, because the fin passed with it has to come from the same loop.
           const MX_LOOP_t other = loopBeside(f);
           return MX_LOOP_euler_delete_make_edge(LoopOf(f), f, other, finIn(other), nullptr);
         }},
        {"split loop", true,
         [=](int f) { return MX_EDGE_euler_delete_make_loop(EdgeOf(f), coin(), nullptr); }},
        {"merge loops", false,
         [=](int f) { return MX_EDGE_euler_delete_with_loop(EdgeOf(f), coin()); }},
        {"make ring", true,
         [=](int f) { return MX_FACE_euler_make_ring_face(FaceOf(f), nullptr); }},
        {"delete ring face", true,
         [=](int f) { return MX_EDGE_euler_delete_ring_face(EdgeOf(f), coin()); }},
        {"delete ring loop", false,
         [=](int f) { return MX_EDGE_euler_delete_ring_loop(EdgeOf(f)); }},
        {"make loop", true, [=](int f) { return MX_FACE_euler_make_loop(FaceOf(f), nullptr); }},
        {"delete loop", false, [=](int f) { return MX_LOOP_euler_delete_isolated(loopBeside(f)); }},
        {"transfer", true,
         [=, this](int f) { return MX_LOOP_euler_transfer(LoopOf(f), AnyOf(Faces(EdgeOf(f)))); }},
        {"close zip", false,
         [=](int f) { return MX_EDGE_euler_close_zip(EdgeOf(f), EdgeOf(Next(f))); }},
        {"open zip", true,
         [=, this](int f) {
           // A ring has no end vertex, so there are no edges to draw from and 0 is passed instead.
           return MX_EDGE_euler_open_zip(end(f) ? AnyOf(Edges(end(f))) : 0, f, nullptr, nullptr);
         }},
        {"unslit", false, [=](int f) { return MX_FACE_euler_unslit(FaceOf(f), EdgeOf(f)); }},
        {"reverse", true, [=](int f) { return MX_EDGE_reverse(EdgeOf(f)); }}};
  }

 private:
  std::mt19937 random_;
};

// Applies up to 120 random operations. It stops early when the body has no fins left, since the
// arguments are drawn from them, or when a check has failed, since later steps would only repeat
// the damage.
void EditAtRandom(MX_BODY_t body, RandomEditor& editor, std::map<std::string, int>& successes) {
  const std::vector<Operation> operations = editor.Operations();
  for (int step = 0; step < 120 && !Fins(body).empty() && !KernelTest::HasFailure(); ++step) {
    const Operation& operation = editor.AnyOf(operations);
    SCOPED_TRACE(operation.name);
    // Both readings must be taken before the operation runs: the digest to judge a refusal, the
    // characteristic to judge a success.
    const auto before = DigestOf(body);
    const int characteristic = Characteristic(body);
    if (operation.run(editor.AnyOf(Fins(body))) != MX_ERROR_none) {
      // A refused operation must leave the body exactly as it was.
      EXPECT_EQ(DigestOf(body), before);
      continue;
    }
    ++successes[operation.name];
    ExpectLinked(body);
    ExpectClosedAndOriented(body);
    // An implication: the equality is demanded just of operations that promise it.
    EXPECT_TRUE(!operation.keepsCharacteristic || Characteristic(body) == characteristic);
  }
}

TEST_F(Euler, RandomOperationsKeepTheStructureAndRollBack) {
  const MX_BODY_t body = DrilledPlate(2);
  // One tolerant edge, so that the edits also meet an edge with a precision of its own.
  MakeTolerant(Edges(body)[0], 1e-5);
  const auto start = Digest();
  const Mark mark;
  std::map<std::string, int> successes;
  for (unsigned seed = 1; seed <= 15; ++seed) {
    SCOPED_TRACE(seed);
    // A new editor for each seed, so that a failing seed can be run without those before it.
    RandomEditor editor(seed);
    EditAtRandom(body, editor, successes);
    EXPECT_EQ(CountsOf(CopyOf(body)), CountsOf(body));
    mark.RollBack();
    // Fatal, because the next seed relies on starting from the same model.
    ASSERT_EQ(Digest(), start);
  }
  // An operation that never succeeded would have had none of its results checked. Only the names
  // are read here, so the editor behind the list need not last.
  for (const Operation& operation : RandomEditor(0).Operations()) {
    EXPECT_GT(successes[operation.name], 0) << operation.name;
  }
}

TEST_F(Euler, SplitPutsABareEdgeAtTheEndAskedFor) {
  for (const bool atEnd : {false, true}) {
    const MX_EDGE_t edge = Edges(Block())[0];
    const auto ends = EndsOf(edge);
    MX_VERTEX_t vertex = MX_ENTITY_null;
    const MX_EDGE_t piece = Get(MX_EDGE_euler_split, edge, atEnd, &vertex);
    // With `atEnd` the new piece lies at the edge's end, otherwise at its start; the old edge
    // keeps the remainder, and its curve is not shared with the piece.
    EXPECT_THAT(EndsOf(atEnd ? edge : piece), ElementsAre(ends[0], vertex));
    EXPECT_THAT(EndsOf(atEnd ? piece : edge), ElementsAre(vertex, ends[1]));
    EXPECT_EQ(CurveOf(piece), MX_ENTITY_null);
  }
}

TEST_F(Euler, NewFaceTakesTheFinsAfterTheFirstThroughTheSecondAndIsAPieceOfTheOld) {
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  const MX_GROUP_t group = Get(MX_GROUP_create_from_entities, body, MX_CLASS_face, 1, &face);
  const Tags fins = Fins(face);
  MX_FACE_t piece = MX_ENTITY_null;
  // The new edge joins the ends of fins 0 and 2. The piece takes fins 1 and 2 and closes with its
  // own fin of the new edge, while the old face keeps fins 0 and 3.
  const MX_EDGE_t edge =
      Get(MX_LOOP_euler_make_edge_face, LoopOf(fins[0]), fins[0], fins[2], &piece);
  EXPECT_THAT(EndsOf(edge), ElementsAre(EndsOf(fins[0])[1], EndsOf(fins[2])[1]));
  EXPECT_THAT(Fins(piece), ElementsAre(fins[1], fins[2], FinOf(edge, piece)));
  // The group held just the old face, and the split must bring the piece into it.
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, group), UnorderedElementsAre(face, piece));

  // The flag chooses the side whose face goes. Here that is the old face, so the piece ends up
  // with all the fins.
  ASSERT_OK(MX_EDGE_euler_delete_with_face(edge, IsPositive(FinOf(edge, face))));
  EXPECT_FALSE(Exists(face));
  EXPECT_THAT(Fins(piece), ::testing::UnorderedElementsAreArray(fins));
}

TEST_F(Euler, BridgeIsUndoneByDeletingIt) {
  const MX_BODY_t body = PolygonSheet({{0, 0, 0}, {9, 0, 0}, {9, 9, 0}, {0, 9, 0}},
                                      {{{1, 1, 0}, {1, 2, 0}, {2, 1, 0}}});
  const Tags loops = Loops(body);
  const Tags holeFins = Fins(loops[1]);
  const MX_EDGE_t bridge =
      Get(MX_LOOP_euler_delete_make_edge, loops[0], Fins(loops[0])[3], loops[1], holeFins[2]);
  EXPECT_THAT(Loops(body), ElementsAre(loops[0]));
  // Both sides of the bridge lie in the one joined loop, which makes its fins wire fins.
  EXPECT_EQ(Get(MX_FIN_ask_type, Fins(bridge)[0]), MX_FIN_type_wire);
  // Deleting the bridge must give the hole's fins back as a loop, in their old order.
  EXPECT_EQ(Fins(Get(MX_EDGE_euler_delete_make_loop, bridge, true)), holeFins);
}

TEST_F(Euler, RingFaceLetsALoopMoveToAFaceOfItsOwn) {
  const MX_BODY_t body = DrilledPlate(1);
  const MX_FACE_t face = Faces(body)[0];
  const Tags loops = Loops(face);
  // The new ring has a loop on either side: one in the new face, the other in the old.
  const MX_FACE_t added = Get(MX_FACE_euler_make_ring_face, face);
  const MX_LOOP_t ringLoop = Loops(added)[0];
  ASSERT_OK(MX_LOOP_euler_transfer(loops[1], added));
  // With the hole's loop moved out and this one moved in, both loops of the ring lie in the old
  // face. The ring can then be deleted with its loops, and both faces remain.
  ASSERT_OK(MX_LOOP_euler_transfer(ringLoop, face));
  ASSERT_OK(MX_EDGE_euler_delete_ring_loop(Edges(ringLoop)[0]));
  EXPECT_THAT(Loops(face), ElementsAre(loops[0]));
  EXPECT_THAT(Loops(added), ElementsAre(loops[1]));
}

TEST_F(Euler, SliverCollapsesToASlitWhichCloses) {
  const MX_BODY_t body = Block();
  const MX_FIN_t fin = Fins(body)[0];
  const MX_EDGE_t kept = EdgeOf(fin);
  const MX_FIN_t neighbour = Get(MX_FIN_ask_next_of_edge, fin);
  const MX_FACE_t sliver = AddSliver(fin, 1e-6);
  // The vertex named is the one that goes. Naming the far end of each short side keeps the
  // vertices at the ends of `fin`, and leaves the sliver with two edges between the same two
  // vertices.
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Next(fin)), EndsOf(Next(fin))[1]));
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Previous(fin)), EndsOf(Previous(fin))[0]));
  // Takes the slit's face away and keeps the named edge, which must meet the old neighbour again.
  ASSERT_OK(MX_FACE_euler_unslit(sliver, kept));
  EXPECT_EQ(CountsOf(body), (Counts{6, 6, 12, 8}));
  EXPECT_THAT(Fins(kept), Contains(neighbour));
  ExpectClosedAndOriented(body);
  ExpectCurvesMeetVertices(body);

  const MX_BODY_t triangle = PolygonSheet({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  // Shrinks the triangle to two edges. Each has the face on one side and nothing on the other, so
  // there is no neighbour to close up with and the call is refused.
  ASSERT_OK(MX_EDGE_euler_merge_vertices(Edges(triangle)[0], Vertices(triangle)[0]));
  EXPECT_EQ(MX_FACE_euler_unslit(Faces(triangle)[0], Edges(triangle)[0]),
            MX_ERROR_unslit_laminar_edge);
}

TEST_F(Euler, ZipOfTheTwoEdgesOfASlitTakesTheSlitAway) {
  const MX_BODY_t body = Block();
  const MX_FIN_t fin = Fins(body)[0];
  const MX_EDGE_t kept = EdgeOf(fin);
  const MX_FIN_t neighbour = Get(MX_FIN_ask_next_of_edge, fin);
  const MX_FACE_t sliver = AddSliver(fin, 1e-6);
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Next(fin)), EndsOf(Next(fin))[1]));
  ASSERT_OK(MX_EDGE_euler_merge_vertices(EdgeOf(Previous(fin)), EndsOf(Previous(fin))[0]));
  // Read after both collapses: before them the next fin belongs to a short side, now it belongs to
  // the slit's other long side.
  const MX_EDGE_t absorbed = EdgeOf(Next(fin));
  ASSERT_OK(MX_EDGE_euler_close_zip(kept, absorbed));
  EXPECT_EQ(CountsOf(body), (Counts{6, 6, 12, 8}));
  EXPECT_THAT(Faces(body), ::testing::Not(Contains(sliver)));
  EXPECT_THAT(Fins(kept), Contains(neighbour));
  ExpectClosedAndOriented(body);
  ExpectCurvesMeetVertices(body);
}

TEST_F(Euler, OpenedZipLetsTheFaceInAndClosesAgain) {
  const MX_BODY_t body = Block();
  const MX_FIN_t fin = Fins(body)[0];
  const MX_FIN_t after = Next(fin);
  const MX_VERTEX_t vertex = EndsOf(fin)[1];
  // The third edge at the vertex. The neighbour's fin starts where `fin` ends, so the fin before
  // it arrives there along the edge that `fin`'s face does not use.
  const MX_EDGE_t upright = EdgeOf(Previous(Get(MX_FIN_ask_next_of_edge, fin)));
  MX_VERTEX_t twinVertex = MX_ENTITY_null;
  const MX_EDGE_t twin = Get(MX_EDGE_euler_open_zip, upright, fin, &twinVertex);
  // Opening parts the three edges at the corner: `fin`'s edge stays with the old vertex, the next
  // one goes to the twin, and the upright edge is doubled between them. The face gains a fin on
  // each copy, 4 + 2 = 6.
  EXPECT_THAT(Edges(vertex), UnorderedElementsAre(EdgeOf(fin), upright));
  EXPECT_THAT(Edges(twinVertex), UnorderedElementsAre(EdgeOf(after), twin));
  EXPECT_THAT(Fins(LoopOf(fin)), SizeIs(6));

  ASSERT_OK(MX_EDGE_euler_close_zip(upright, twin));
  EXPECT_EQ(Next(fin), after);
  EXPECT_EQ(EndsOf(fin)[1], vertex);
  EXPECT_EQ(CountsOf(body), (Counts{6, 6, 12, 8}));
}

TEST_F(Euler, GluingTheLastGapOfASheetEnclosesARegion) {
  // The fins still without a mate: 24 at first, four from each of the six faces.
  Tags open;
  for (const MX_BODY_t sheet : Explode(Block())) {
    for (const MX_FIN_t fin : Fins(sheet)) open.push_back(fin);
  }
  const MX_FIN_t anchor = open.front();
  while (!open.empty()) {
    const MX_FIN_t fin = open.front();
    std::erase(open, fin);
    // Fins that belong together share a middle point, and a block's edges all have different ones,
    // so a mate is always found.
    const MX_FIN_t mate = *std::find_if(open.begin(), open.end(), [&](MX_FIN_t other) {
      return space::Distance(PositionAlong(other), PositionAlong(fin)) < 1e-9;
    });
    std::erase(open, mate);
    // Checked before each gluing: until the last gap closes, the sheet has one region around it.
    EXPECT_THAT(Regions(BodyOf(fin)), SizeIs(1));
    const MX_FIN_t pair[] = {fin, mate};
    // Fins that meet must run opposite ways. If one follows its edge and the other does not, the
    // two edges run the same way, which is what the flag tells.
    ASSERT_OK(MX_FIN_euler_glue(2, pair, IsPositive(fin) != IsPositive(mate)));
  }
  const MX_BODY_t body = BodyOf(anchor);
  EXPECT_EQ(CountsOf(body), (Counts{6, 6, 12, 8}));
  EXPECT_EQ(EntityCount(MX_CLASS_body), 2);
  // Enclosing a region does not make the body a solid; it is still a sheet, with one region
  // outside and one inside.
  EXPECT_EQ(TypeOf(body), MX_BODY_type_sheet);
  EXPECT_THAT(Regions(body), SizeIs(2));
  ExpectClosedAndOriented(body);
  ExpectCurvesMeetVertices(body);

  // The first edge already has faces on both sides, so a third fin must be refused.
  const MX_FIN_t third[] = {Fins(body)[0], Fins(RectangleSheet())[0]};
  EXPECT_EQ(MX_FIN_euler_glue(2, third, true), MX_ERROR_too_many_faces_at_edge);
}

TEST_F(Euler, ClosedLaminarEdgeGluedToItsOwnHalfShrinksToAVertex) {
  const MX_BODY_t body = Explode(CylinderBody())[0];
  const MX_EDGE_t edge = Edges(body)[0];
  MX_VERTEX_t apex = MX_ENTITY_null;
  MX_VERTEX_t tip = MX_ENTITY_null;
  // The first split gives the ring a vertex, the second cuts the closed edge into two halves
  // between `apex` and `tip`.
  ASSERT_OK(MX_EDGE_euler_split(edge, true, &apex, nullptr));
  const MX_EDGE_t half = Get(MX_EDGE_euler_split, edge, true, &tip);
  const MX_FIN_t pair[] = {Fins(edge)[0], Fins(half)[0]};
  // The halves run opposite ways round the ring, hence false. They become one edge, and naming
  // `tip` in the collapse leaves `apex` as an isolated loop.
  ASSERT_OK(MX_FIN_euler_glue(2, pair, false));
  ASSERT_OK(MX_EDGE_euler_merge_vertices(edge, tip));
  // One face, two loops, and the edge of the untouched ring; the single vertex is the apex.
  EXPECT_EQ(CountsOf(body), (Counts{1, 2, 1, 1}));
  EXPECT_THAT(Ask(MX_VERTEX_ask_isolated_loops, apex), SizeIs(1));
}

TEST_F(Euler, WireShrinksToAMinimumBodyAndThenToNothing) {
  const MX_BODY_t body = Wire({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
  const Tags vertices = Vertices(body);
  EXPECT_EQ(Ask(MX_SHELL_ask_wireframe_edges, Shells(body)[0]), Edges(body));
  // The middle vertex has two edges and cannot go. Deleting the first vertex takes its edge along,
  // and the middle one is then an end that can be deleted.
  EXPECT_EQ(MX_VERTEX_euler_delete(vertices[1]), MX_ERROR_unsuitable_entity);
  ASSERT_OK(MX_VERTEX_euler_delete(vertices[0]));
  ASSERT_OK(MX_VERTEX_euler_delete(vertices[1]));
  EXPECT_EQ(TypeOf(body), MX_BODY_type_minimum);
  // The last vertex has no edge left, so it needs the call for acorns. The body itself stays,
  // empty.
  ASSERT_OK(MX_VERTEX_delete_acorn(1, &vertices[2]));
  EXPECT_EQ(TypeOf(body), MX_BODY_type_empty);
  EXPECT_THAT(Shells(body), IsEmpty());
  // The points and curves must have gone with the vertices and edges that used them.
  EXPECT_EQ(EntityCount(MX_CLASS_geom), 0);
}

}  // namespace
}  // namespace support
