// Knitting the two sides of a hair-pin beside a short edge.
#include <gmock/gmock.h>

#include "bodyheal/edge_fix_fixture.h"
#include "core/bodyheal/edges/fin_curve_fixes.h"
#include "kernel/common/entity.h"
#include "support/builders.h"
#include "support/checks.h"

namespace mendrix {
namespace {

using namespace support;
using ToMXApi::Common::EntityExists;
using HairpinKnitting = EdgeFixTest;

// The gap across the slit, and so the length of the short edge at its tip.
constexpr double kGap = 5e-9;
constexpr double kTolerance = 1e-5;

// A unit square with a slit up from the middle of its lower side, `kGap` wide: the loop runs up
// the left side through the given corners, across the short edge at the top and down again in
// one edge.
MX_BODY_t SlitSheet(Polygon outline) {
  const double top = outline.back().y;
  for (const MX_VECTOR_t corner : std::initializer_list<MX_VECTOR_t>{
           {0.5 + kGap, top, 0}, {0.5 + kGap, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 0}})
    outline.push_back(corner);
  return PolygonSheet(outline);
}

// The fins before and after the short edge at the top of the slit.
struct Tip {
  MX_FIN_t before, after;
};

Tip TipOf(MX_BODY_t sheet, double top) {
  const MX_EDGE_t shortEdge = EdgeAt(sheet, {0.5 + kGap / 2, top, 0});
  const MX_FIN_t fin = Fins(shortEdge)[0];
  const Tags fins = Fins(Loops(FaceOf(fin))[0]);
  const auto at = std::ranges::find(fins, fin) - fins.begin();
  const auto size = static_cast<std::ptrdiff_t>(fins.size());
  return {fins[(at + size - 1) % size], fins[(at + 1) % size]};
}

TEST_F(HairpinKnitting, TwoSidesThatCloseTheHairpinAreKnitted) {
  const MX_BODY_t sheet = SlitSheet({{0.5, 0, 0}, {0.5, 0.3, 0}});
  const Tip tip = TipOf(sheet, 0.3);
  const MX_EDGE_t up = EdgeOf(tip.before), down = EdgeOf(tip.after);
  EXPECT_TRUE(Remover(down).KnitNeighbourFins(tip.after, tip.before, kTolerance));
  EXPECT_FALSE(EntityExists(up) && EntityExists(down));
}

TEST_F(HairpinKnitting, TheLongerSideIsSplitWhereTheShorterEnds) {
  const MX_BODY_t sheet = SlitSheet({{0.5, 0, 0}, {0.5, 0.2, 0}, {0.5, 0.3, 0}});
  const std::size_t edgesBefore = Edges(sheet).size();
  const Tip tip = TipOf(sheet, 0.3);
  std::vector<MX_FIN_t> first, second;
  EXPECT_TRUE(Remover(EdgeOf(tip.after))
                  .CollectFinPairsToKnit(tip.after, tip.before, kTolerance, first, second));
  ASSERT_EQ(first.size(), 2u);
  ASSERT_EQ(second.size(), 2u);
  // The long side down was cut at the height where the upper piece of the left side starts.
  EXPECT_EQ(Edges(sheet).size(), edgesBefore + 1);
  EXPECT_EQ(second[0], tip.before);
  EXPECT_NEAR(Position(EndsOf(first[0])[1]).y, 0.2, 1e-9);
  EXPECT_NEAR(Position(EndsOf(first[1])[1]).y, 0.0, 1e-9);

  EXPECT_TRUE(KnitFinPair(first[0], second[0]));
  // The lower pair now shares the vertex where the first was knitted, and the merge refuses two
  // edges of one face that meet: the pair counts as not knitted, and both edges stay.
  const MX_EDGE_t lower = EdgeOf(first[1]), left = EdgeOf(second[1]);
  EXPECT_FALSE(KnitFinPair(first[1], second[1]));
  EXPECT_TRUE(EntityExists(lower) && EntityExists(left));
}

TEST_F(HairpinKnitting, AWalkThatFailsKnitsNothingUnlessAnOldBehaviourIsAsked) {
  for (const int version : {kCurrentBehaviour, Release(31, 0, 0)}) {
    SCOPED_TRACE(version);
    UseBehaviour(version);
    // Below the split the left side turns away, so the walk ends without a closing pair.
    const MX_BODY_t sheet = SlitSheet({{0.4, 0, 0}, {0.5, 0.2, 0}, {0.5, 0.3, 0}});
    const Tip tip = TipOf(sheet, 0.3);
    const MX_EDGE_t upper = EdgeOf(tip.before);
    const bool knitted = Remover(EdgeOf(tip.after), {}, version)
                             .KnitNeighbourFins(tip.after, tip.before, kTolerance);
    EXPECT_EQ(knitted, version != kCurrentBehaviour);
    EXPECT_EQ(EntityExists(upper), version == kCurrentBehaviour);
  }
}

}  // namespace
}  // namespace mendrix
