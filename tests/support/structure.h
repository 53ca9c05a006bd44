// What must hold of any body's links, judged through the C interface alone.
#pragma once

#include <algorithm>
#include <ostream>
#include <set>

#include <gmock/gmock.h>

#include "support/builders.h"
#include "support/space.h"

namespace support {

struct Counts {
  std::size_t faces = 0, loops = 0, edges = 0, vertices = 0;

  friend bool operator==(const Counts&, const Counts&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Counts& counts) {
    return out << counts.faces << " faces, " << counts.loops << " loops, " << counts.edges
               << " edges, " << counts.vertices << " vertices";
  }
};

inline Counts CountsOf(MX_BODY_t body) {
  return {Faces(body).size(), Loops(body).size(), Edges(body).size(), Vertices(body).size()};
}

inline MX_FIN_t Next(MX_FIN_t fin) { return Get(MX_FIN_ask_next_in_loop, fin); }
inline MX_FIN_t Previous(MX_FIN_t fin) { return Get(MX_FIN_ask_previous_in_loop, fin); }

// The tolerance is inclusive, and a NaN distance fails.
MATCHER_P2(IsNear, expected, tolerance, "") { return space::Distance(arg, expected) <= tolerance; }
inline auto IsAt(MX_VECTOR_t expected) { return IsNear(expected, 1e-9); }

// Checks the links of one loop in both directions: from the loop to its fins and back, and from
// each fin to its neighbours and its edge.
inline void ExpectLinkedLoop(MX_LOOP_t loop) {
  using ::testing::Contains;
  const Tags fins = Fins(loop);
  if (fins.empty()) {
    // A loop without fins must be a single isolated vertex. The assertion returns on failure,
    // which keeps the index below within range.
    ASSERT_EQ(Vertices(loop).size(), 1u);
    EXPECT_THAT(Ask(MX_VERTEX_ask_isolated_loops, Vertices(loop)[0]), Contains(loop));
  }
  for (const MX_FIN_t fin : fins) {
    EXPECT_EQ(Get(MX_FIN_ask_loop, fin), loop);
    EXPECT_EQ(Previous(Next(fin)), fin);
    // For a ring both sides are null, so this holds there too.
    EXPECT_EQ(EndsOf(fin)[1], EndsOf(Next(fin))[0]);
    EXPECT_TRUE(EndsOf(fin)[0] || fins.size() == 1) << "a ring is alone in its loop";
    EXPECT_THAT(Fins(EdgeOf(fin)), Contains(fin));
  }
}

inline void ExpectLinked(MX_BODY_t body) {
  for (const MX_LOOP_t loop : Loops(body)) ExpectLinkedLoop(loop);
  std::size_t finCount = 0;
  // Multisets, because an edge that closes on one vertex has it at both ends: the pair goes in
  // twice here, and the vertex must list the edge twice to match.
  std::multiset<std::pair<MX_VERTEX_t, MX_EDGE_t>> ofEdges, ofVertices;
  for (const MX_EDGE_t edge : Edges(body)) {
    finCount += Fins(edge).size();
    for (const MX_VERTEX_t vertex : EndsOf(edge)) {
      if (vertex) ofEdges.insert({vertex, edge});
    }
  }
  for (const MX_VERTEX_t vertex : Vertices(body)) {
    for (const MX_EDGE_t edge : Edges(vertex)) ofVertices.insert({vertex, edge});
  }
  // One count goes through the edges and the other through the loops, so a fin known to only one
  // of them shows up.
  EXPECT_EQ(finCount, Fins(body).size());
  EXPECT_EQ(ofEdges, ofVertices);
}

inline void ExpectClosedAndOriented(MX_BODY_t body) {
  for (const MX_EDGE_t edge : Edges(body)) {
    const Tags fins = Fins(edge);
    // Stops at the first edge that fails, since the next line reads both fins. A body without
    // edges passes.
    ASSERT_EQ(fins.size(), 2u);
    EXPECT_NE(IsPositive(fins[0]), IsPositive(fins[1]));
  }
}

// Every fin runs from its start vertex to its end vertex.
inline void ExpectCurvesMeetVertices(MX_BODY_t body) {
  for (const MX_FIN_t fin : Fins(body)) {
    const auto [start, end] = EndsOf(fin);
    // A ring has no vertices to meet. Otherwise each end is held to the precision of its own
    // vertex.
    if (!start) continue;
    EXPECT_THAT(PositionAlong(fin, 0), IsNear(Position(start), Precision(start)));
    EXPECT_THAT(PositionAlong(fin, 1), IsNear(Position(end), Precision(end)));
  }
}

}  // namespace support
