// The removal of small entities through the export, stage by stage and by the early pipeline, on
// small sound bodies with one planted feature each: what is planted goes, the body checks clean
// and keeps its volume, and given entities are matched to their results.
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>

#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// Features are planted at a tenth of this bound, so they count as small while the block's own
// edges, 0.1 long, do not.
constexpr double kBound = 1e-4;
constexpr double kWidth = 1e-5;

// Holds copies of one result's values, so a test can still read them after the result arrays are
// released.
struct Entry {
  int type;
  std::vector<int> topols;
  double size;
  int status;
};

using Options = MND_BODY_remove_small_entity_o_t;

// Every kind off and every bound kBound.
Options NothingOn(int version = 0) {
  // Version 0 and 160100 go through the staged removal, 150000 through the early pipeline; tests
  // pass the version to choose between them.
  Options options = MND_BODY_remove_small_entity_o_defaults;
  options.mnd_version = version;
  // Switched off one and all, so that a test gets entries only for the kinds it turns on itself.
  options.remove_spikes = options.remove_small_edges = options.remove_small_faces =
      options.remove_sliver_faces = options.remove_edge_pinches = options.remove_gashes =
          MX_LOGICAL_false;
  // One value for all bounds keeps a feature of width 1e-5 small by every measure; a test that
  // needs them apart changes its own afterwards.
  options.spike_tolerance = options.min_length = options.face_size = options.sliver_tolerance =
      options.gash_width_bound = options.fitting_tolerance = kBound;
  return options;
}

class SmallEntityRemoval : public KernelTest {
 protected:
  // The entries of the removal, read and released.
  std::vector<Entry> Remove(MX_BODY_t body, const Options& options, int expected = 0) {
    // Both structures start zeroed, so the loop and the release below have defined values to work
    // on even if the call fails.
    MX_TOPOL_track_r_t tracking{};
    MND_BODY_remove_small_entity_r_t results{};
    // These are EXPECT checks because ASSERT returns without a value and cannot be used in a
    // function that returns one. Callers therefore assert the number of entries before they index
    // them.
    EXPECT_EQ(MND_BODY_remove_small_entity(body, &options, &tracking, &results), expected);
    EXPECT_EQ(tracking.n_track_records, 0);
    std::vector<Entry> entries;
    // The result arrays run in parallel: index k picks the type, topology, size and status of the
    // same entity.
    for (int k = 0; k < results.n_small_entities; ++k) {
      const MND_small_entity_topols_r_t& topols = results.small_entity_topols[k];
      entries.push_back({results.entity_type[k],
                         std::vector<int>(topols.topols, topols.topols + topols.n_topols),
                         results.size[k], results.status[k]});
    }
    // Released only after the loop has copied the topology tags. The release must also reset the
    // structure, which the next two checks confirm through the count and one pointer.
    EXPECT_EQ(MND_BODY_remove_small_entity_r_f(&results), 0);
    EXPECT_EQ(results.n_small_entities, 0);
    EXPECT_EQ(results.entity_type, nullptr);
    return entries;
  }
};

TEST_F(SmallEntityRemoval, RemovesAPlantedSliverFace) {
  const MX_BODY_t block = Block();
  // Taken before the strip is planted, so the final comparison is with the plain block.
  const double volume = Volume(block);
  const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
  Options options = NothingOn();
  options.remove_sliver_faces = MX_LOGICAL_true;
  const std::vector<Entry> entries = Remove(block, options);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_sliver_face);
  EXPECT_THAT(entries[0].topols, ElementsAre(strip));
  // Unlike the early search, which gives 0, the result carries the measured width of the strip.
  EXPECT_NEAR(entries[0].size, kWidth, 1e-7);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(Faces(block), SizeIs(6));
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(SmallEntityRemoval, RemovesAPlantedShortEdgeInEveryStageOrderAndInTheEarlyPipeline) {
  // Each version gets a block of its own, as the removal changes the body it works on.
  for (const int version : {0, 160100, 150000}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    const double volume = Volume(block);
    // The cut lies 1e-5 from the start of the edge, so the short piece touches a corner. It goes
    // into that corner, and the block is back at its 12 edges.
    AddShortEdge(Edges(block)[0], kWidth);
    Options options = NothingOn(version);
    options.remove_small_edges = MX_LOGICAL_true;
    const std::vector<Entry> entries = Remove(block, options);
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries[0].type, MND_small_entity_type_edge_chain);
    EXPECT_NEAR(entries[0].size, kWidth, 1e-9);
    EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_THAT(Edges(block), SizeIs(12));
    EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
    // The early pipeline leaves no marks behind.
    for (const MX_EDGE_t edge : Edges(block)) {
      // Starts at true, so a query that does not write its answer fails the check.
      bool small = true;
      double length = 0.0;
      EXPECT_EQ(TinyFeatureEdgeAttrib(edge).AskTinyFeatureEdgeData(small, length), 0);
      EXPECT_FALSE(small);
    }
  }
}

TEST_F(SmallEntityRemoval, RemovesAChainAlongTheLineWhereACylinderStartsItsTurn) {
  // The fillet's straight edge at x = 0.1 runs along the side u = 0 of its cylinder's parameter
  // box, which bounds nothing: the cylinder goes on round.
  const MX_BODY_t block = FilletedBlock();
  const double volume = Volume(block);
  // Counted before the short edges are planted, as the check at the end builds on the plain block.
  const std::size_t edgeCount = Edges(block).size();
  // Two pieces of 4e-6 and 6e-6 are set in from 0.03 along the edge, which turns one edge into
  // four. The chain is reported as one entity of two edges, with a size of 4e-6 + 6e-6 = 1e-5.
  AddShortEdges(EdgeAt(block, {0.1, 0.08, 0.05}), {4e-6, 6e-6}, 0.03);
  Options options = NothingOn();
  options.remove_small_edges = MX_LOGICAL_true;
  const std::vector<Entry> entries = Remove(block, options);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_edge_chain);
  EXPECT_THAT(entries[0].topols, SizeIs(2));
  EXPECT_NEAR(entries[0].size, 1e-5, 1e-9);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(block, ChecksClean());
  // The chain lies inside the edge and not at its end. Its two short pieces go, the long parts on
  // either side stay, and one edge has become two.
  EXPECT_THAT(Edges(block), SizeIs(edgeCount + 1));
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(SmallEntityRemoval, ClosesAGash) {
  const GashedSquare sheet(kWidth);
  const double area = Area(sheet.body);
  Options options = NothingOn();
  options.remove_gashes = MX_LOGICAL_true;
  const std::vector<Entry> entries = Remove(sheet.body, options);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_gash);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(sheet.body, ChecksClean());
  // The point is halfway down the gash. Two faces at the edge there mean that its two sides have
  // become one shared edge; while the gash is open, each side has one face.
  EXPECT_THAT(Faces(EdgeAt(sheet.body, {0.05, 0.025, 0})), SizeIs(2));
  EXPECT_NEAR(Area(sheet.body), area, 1e-3 * area);
}

TEST_F(SmallEntityRemoval, ReportsASmallFaceBeforeAGashAndClosesTheGash) {
  // The gash is 2 * half = 1e-5 wide at the side y = 0 and closes to a point at (0.05, 0.05). The
  // legs of the triangle are 1e-5 long as well.
  const double half = kWidth / 2, side = kWidth;
  // A triangle cut off the right half's far corner.
  const Polygon corners{{0, 0, 0},           {0.05 - half, 0, 0}, {0.05, 0.05, 0},
                        {0.05, 0.1, 0},      {0, 0.1, 0},         {0.05 + half, 0, 0},
                        {0.1, 0, 0},         {0.1, 0.1, 0},       {0.1 - side, 0.1, 0},
                        {0.1, 0.1 - side, 0}};
  // The two halves share corners 2 and 3, hence the edge above the gash, while corners 1 and 5 at
  // its mouth stay apart. Corners 8 and 9 join the triangle to the right half.
  const MX_BODY_t sheet =
      Polyhedron(corners, {{0, 1, 2, 3, 4}, {5, 6, 9, 8, 3, 2}, {9, 7, 8}}, MX_BODY_type_sheet);
  ASSERT_THAT(sheet, ChecksClean());
  // A quarter of a leg in from the corner in both directions: the two quarters add up to half a
  // leg, so the point lies inside the triangle.
  const MX_FACE_t triangle = FaceAt(sheet, {0.1 - side / 4, 0.1 - side / 4, 0});
  const double area = Area(sheet);
  Options options = NothingOn();
  options.remove_small_faces = options.remove_gashes = MX_LOGICAL_true;
  const std::vector<Entry> entries = Remove(sheet, options);
  // The order is part of what is tested: the small face is listed first and the gash second,
  // although one call handles both.
  ASSERT_THAT(entries, SizeIs(2));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_small_face);
  EXPECT_THAT(entries[0].topols, ElementsAre(triangle));
  EXPECT_EQ(entries[1].type, MND_small_entity_type_gash);
  EXPECT_EQ(entries[1].status, MND_small_entity_status_removed);
  EXPECT_THAT(sheet, ChecksClean());
  EXPECT_NEAR(Area(sheet), area, 1e-3 * area);
}

TEST_F(SmallEntityRemoval, CutsOffASpike) {
  const MX_BODY_t sheet = RectangleSheet();
  // Measured before the prong is added, so the end result is compared with the plain sheet.
  const double area = Area(sheet);
  AddSpike(Fins(Edges(sheet)[0])[0], kWidth, 0.01);
  Options options = NothingOn();
  options.remove_spikes = MX_LOGICAL_true;
  const std::vector<Entry> entries = Remove(sheet, options);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_spike);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(sheet, ChecksClean());
  for (const MX_VERTEX_t vertex : Vertices(sheet)) {
    const MX_VECTOR_t at = Position(vertex);
    // The prong reaches about 0.01 below the side y = 0. A tip left behind would lie far beyond
    // the 1e-4 allowed here.
    EXPECT_GE(at.y, -kBound);
  }
  EXPECT_NEAR(Area(sheet), area, 1e-3 * area);
}

// The strip's two ends are short edges too: chains go first and take them, then the strip goes.
// Sliver and spike tolerances closer than 1e-8 are searched once, others apart; both find both.
// The strip along the sheet's free side fares the same either way.
TEST_F(SmallEntityRemoval, FindsSliversAndSpikesTogetherOrApart) {
  std::vector<int> statuses;
  for (const double spikeTolerance : {kBound, kBound + 1e-8}) {
    SCOPED_TRACE(spikeTolerance);
    const MX_BODY_t sheet = RectangleSheet();
    AddSpike(Fins(Edges(sheet)[0])[0], kWidth, 0.01);
    const MX_FACE_t strip = AddSliver(Fins(Edges(sheet)[2])[0], kWidth);
    Options options = NothingOn();
    options.remove_sliver_faces = options.remove_spikes = MX_LOGICAL_true;
    options.spike_tolerance = spikeTolerance;
    const std::vector<Entry> entries = Remove(sheet, options);
    ASSERT_THAT(entries, SizeIs(2));
    EXPECT_EQ(entries[0].type, MND_small_entity_type_sliver_face);
    EXPECT_THAT(entries[0].topols, ElementsAre(strip));
    EXPECT_EQ(entries[1].type, MND_small_entity_type_spike);
    EXPECT_EQ(entries[1].status, MND_small_entity_status_removed);
    // Kept without comparing it to a fixed status: what counts is that the joint search and the
    // separate searches treat the strip alike.
    statuses.push_back(entries[0].status);
    EXPECT_THAT(sheet, ChecksClean());
  }
  ASSERT_THAT(statuses, SizeIs(2));
  EXPECT_EQ(statuses[0], statuses[1]);
}

TEST_F(SmallEntityRemoval, ReportsSliversBeforeChains) {
  const MX_BODY_t block = Block();
  const double volume = Volume(block);
  const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
  const MX_EDGE_t piece = AddShortEdge(EdgeAt(block, {0.1, 0.1, 0.05}), kWidth);
  Options options = NothingOn();
  options.remove_sliver_faces = options.remove_small_edges = MX_LOGICAL_true;
  const std::vector<Entry> entries = Remove(block, options);
  // One entry for the strip, one chain for each of its two short ends, and one for the planted
  // piece.
  ASSERT_THAT(entries, SizeIs(4));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_sliver_face);
  EXPECT_THAT(entries[0].topols, ElementsAre(strip));
  std::vector<int> chainEdges;
  // The chains come in no promised order, so their edges are gathered first and the planted piece
  // is looked up among them.
  for (std::size_t k = 1; k < entries.size(); ++k) {
    EXPECT_EQ(entries[k].type, MND_small_entity_type_edge_chain);
    EXPECT_THAT(entries[k].topols, SizeIs(1));
    chainEdges.insert(chainEdges.end(), entries[k].topols.begin(), entries[k].topols.end());
  }
  EXPECT_THAT(chainEdges, Contains(piece));
  for (const Entry& entry : entries) EXPECT_EQ(entry.status, MND_small_entity_status_removed);
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(Faces(block), SizeIs(6));
  // Six faces and 12 edges together show that the strip, its ends and the planted cut have all
  // gone.
  EXPECT_THAT(Edges(block), SizeIs(12));
  EXPECT_NEAR(Volume(block), volume, 1e-3 * volume);
}

TEST_F(SmallEntityRemoval, AGivenFaceThatIsNoSliverIsReportedUnrecognisedAndLeft) {
  const MX_BODY_t block = Block();
  const MX_FACE_t face = Faces(block)[2];
  const auto digest = DigestOf(block);
  Options options = NothingOn();
  options.remove_sliver_faces = MX_LOGICAL_true;
  options.n_sliver_faces = 1;
  // The options point at the local variable, which therefore has to live until the removal
  // returns.
  options.sliver_faces = &face;
  const std::vector<Entry> entries = Remove(block, options);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_THAT(entries[0].topols, ElementsAre(face));
  // A face that is not recognised gets no measured width; its entry is still written, so the
  // caller can match it to the input.
  EXPECT_EQ(entries[0].size, 0.0);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_not_recognised);
  EXPECT_EQ(DigestOf(block), digest);
}

TEST_F(SmallEntityRemoval, MatchesGivenEntitiesToWhatItRemoves) {
  {
    SCOPED_TRACE("sliver face");
    const MX_BODY_t block = Block();
    const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
    // The ordinary face is put first on purpose: entry 0 has to answer for it and entry 1 for the
    // strip, so results follow the input order and not the order of success.
    const MX_FACE_t given[] = {Faces(block)[3], strip};
    Options options = NothingOn();
    options.remove_sliver_faces = MX_LOGICAL_true;
    options.n_sliver_faces = 2;
    options.sliver_faces = given;
    const std::vector<Entry> entries = Remove(block, options);
    ASSERT_THAT(entries, SizeIs(2));
    EXPECT_THAT(entries[0].topols, ElementsAre(given[0]));
    EXPECT_EQ(entries[0].status, MND_small_entity_status_not_recognised);
    EXPECT_THAT(entries[1].topols, ElementsAre(strip));
    // The caller gives only the face, so this width has to be measured by the removal.
    EXPECT_NEAR(entries[1].size, kWidth, 1e-7);
    EXPECT_EQ(entries[1].status, MND_small_entity_status_removed);
    EXPECT_THAT(block, ChecksClean());
  }
  {
    SCOPED_TRACE("spike");
    const MX_BODY_t sheet = RectangleSheet();
    const MX_VERTEX_t tip = AddSpike(Fins(Edges(sheet)[0])[0], kWidth, 0.01);
    // The two edges at the tip are the sides of the prong. The vector must stay alive through the
    // removal, as the record below only points into it.
    std::vector<int> prong = Edges(tip);
    const MND_BODY_spikes_r_t given{
        .n_edges = static_cast<int>(prong.size()), .edges = prong.data(), .width = kWidth};
    Options options = NothingOn();
    options.remove_spikes = MX_LOGICAL_true;
    options.n_spikes = 1;
    options.spikes = &given;
    const std::vector<Entry> entries = Remove(sheet, options);
    ASSERT_THAT(entries, SizeIs(1));
    EXPECT_EQ(entries[0].type, MND_small_entity_type_spike);
    EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
    EXPECT_THAT(sheet, ChecksClean());
  }
  {
    SCOPED_TRACE("chain");
    const MX_BODY_t block = Block();
    MX_EDGE_t piece = AddShortEdge(Edges(block)[0], kWidth);
    MX_EDGE_t longEdge = EdgeAt(block, {0.1, 0.1, 0.05});
    // A chain record takes its lengths by pointer, so each needs a variable to point at. The long
    // edge is 0.1, a thousand times the bound of 1e-4, and so is not recognised.
    double pieceLength = kWidth, longLength = 0.1;
    const MND_BODY_edge_chain_r_t given[] = {
        {.n_edges = 1, .edges = &longEdge, .length = &longLength},
        {.n_edges = 1, .edges = &piece, .length = &pieceLength}};
    Options options = NothingOn();
    options.remove_small_edges = MX_LOGICAL_true;
    options.n_edge_chains = 2;
    options.edge_chains = given;
    const std::vector<Entry> entries = Remove(block, options);
    ASSERT_THAT(entries, SizeIs(2));
    EXPECT_THAT(entries[0].topols, ElementsAre(longEdge));
    EXPECT_EQ(entries[0].status, MND_small_entity_status_not_recognised);
    // The unrecognised chain ahead of it neither stops the run nor shifts this entry from its
    // place in the input.
    EXPECT_THAT(entries[1].topols, ElementsAre(piece));
    EXPECT_EQ(entries[1].status, MND_small_entity_status_removed);
    EXPECT_THAT(block, ChecksClean());
    EXPECT_THAT(Edges(block), SizeIs(12));
  }
}

TEST_F(SmallEntityRemoval, NullGivenArraysCountAsNoneGiven) {
  // A count with a null array searches, as a count of 0 does, in both pipelines.
  for (const int version : {0, 150000}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    const auto digest = DigestOf(block);
    Options options = NothingOn(version);
    // Every kind set here has a given array of its own, so each of the five paths meets a count
    // without an array.
    options.remove_sliver_faces = options.remove_spikes = options.remove_small_faces =
        options.remove_small_edges = options.remove_gashes = MX_LOGICAL_true;
    options.n_sliver_faces = options.n_spikes = options.n_small_faces = options.n_edge_chains =
        options.n_gashes = 1;
    // A plain block has nothing small to find. Empty results show that the search ran and that no
    // entry was made up from the counts of 1.
    EXPECT_THAT(Remove(block, options), IsEmpty());
    EXPECT_EQ(DigestOf(block), digest);
  }
}

TEST_F(SmallEntityRemoval, AGivenGashWithoutASideIsReportedKept) {
  const GashedSquare sheet(kWidth);
  const auto digest = DigestOf(sheet.body);
  const MX_EDGE_t outward = sheet.outward;
  // Only the outward side is filled in. Without an inward side there is nothing to join it to.
  const MND_BODY_gashes_r_t gash{.n_tip_edges = 0,
                                 .tip_edges = nullptr,
                                 .n_edges_on_inward_side = 0,
                                 .edges_on_inward_side = nullptr,
                                 .n_edges_on_outward_side = 1,
                                 .edges_on_outward_side = const_cast<MX_EDGE_t*>(&outward),
                                 .n_tail_edges = 0,
                                 .tail_edges = nullptr,
                                 .width = kWidth};
  Options options = NothingOn();
  options.remove_gashes = MX_LOGICAL_true;
  options.n_gashes = 1;
  options.gashes = &gash;
  const std::vector<Entry> entries = Remove(sheet.body, options);
  ASSERT_THAT(entries, SizeIs(1));
  EXPECT_EQ(entries[0].type, MND_small_entity_type_gash);
  // The outward edge that was given is not listed, and the status is "kept" and not "not
  // recognised", which is how a rejected face or chain is reported.
  EXPECT_THAT(entries[0].topols, IsEmpty());
  EXPECT_EQ(entries[0].status, MND_small_entity_status_kept);
  EXPECT_EQ(DigestOf(sheet.body), digest);
}

TEST_F(SmallEntityRemoval, AGivenGashIsClosedWithoutASearch) {
  const GashedSquare sheet(kWidth);
  // Local copies, because the sheet is const and the record takes pointers it could write through.
  MX_EDGE_t inward = sheet.inward, outward = sheet.outward;
  // Both sides are named and the tip and tail are left empty: the two sides alone are enough to
  // close this gash.
  const MND_BODY_gashes_r_t gash{.n_tip_edges = 0,
                                 .tip_edges = nullptr,
                                 .n_edges_on_inward_side = 1,
                                 .edges_on_inward_side = &inward,
                                 .n_edges_on_outward_side = 1,
                                 .edges_on_outward_side = &outward,
                                 .n_tail_edges = 0,
                                 .tail_edges = nullptr,
                                 .width = kWidth};
  Options options = NothingOn();
  options.remove_gashes = MX_LOGICAL_true;
  options.n_gashes = 1;
  options.gashes = &gash;
  const std::vector<Entry> entries = Remove(sheet.body, options);
  ASSERT_THAT(entries, SizeIs(1));
  // The same outcome as when the gash is searched for, including the shared edge halfway along it.
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(sheet.body, ChecksClean());
  EXPECT_THAT(Faces(EdgeAt(sheet.body, {0.05, 0.025, 0})), SizeIs(2));
}

TEST_F(SmallEntityRemoval, TheTopologyFindRecordsASliverRegionAndChainsAndChangesNothing) {
  const MX_BODY_t block = Block();
  const MX_FACE_t strip = AddSliver(Fins(Faces(block)[0])[0], kWidth);
  const MX_EDGE_t piece = AddShortEdge(EdgeAt(block, {0.1, 0.1, 0.05}), kWidth);
  // Taken once both features are planted, since the find has to leave them in the body.
  const auto digest = DigestOf(block);
  MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
  options.tolerance = kBound;
  options.identify_sliver_faces = MND_find_sliver_face_yes;
  options.identify_small_faces = MND_find_small_face_no;
  // The three kinds are set explicitly: small faces stay off, so only slivers and chains can
  // appear in the results.
  options.identify_small_edges = MND_find_small_edge_yes;
  options.method = MND_find_small_method_regions;
  MND_TOPOL_find_small_ents_r_t results{};
  EXPECT_EQ(MND_TOPOL_find_small_ents(1, &block, &options, &results), 0);
  // Copies the records but not the arrays they point to. Those still belong to the results, so the
  // release has to wait until the loop below has read them.
  std::vector<MND_small_feature_r_t> features(results.small_features,
                                              results.small_features + results.n_small_features);
  // The sliver's region, then a chain for each of its short ends and one for the planted piece.
  ASSERT_THAT(features, SizeIs(4));
  EXPECT_EQ(features[0].feature_type, MND_small_entity_type_sliver_face);
  EXPECT_EQ(features[0].topol, strip);
  EXPECT_NEAR(features[0].scale, kWidth, 1e-7);
  EXPECT_EQ(features[0].n_sub_topol_arrays, 4);
  std::vector<int> chainEdges;
  for (std::size_t k = 1; k < features.size(); ++k) {
    EXPECT_EQ(features[k].feature_type, MND_small_entity_type_edge_chain);
    // A chain is recorded against the body, while the sliver is recorded against its own face.
    EXPECT_EQ(features[k].topol, block);
    EXPECT_NEAR(features[k].scale, kWidth, 1e-9);
    // The edges lie in arrays of arrays: array a holds n_sub_topols[a] tags. All of them are
    // gathered, as the planted piece may be in any of the chains.
    for (int a = 0; a < features[k].n_sub_topol_arrays; ++a) {
      chainEdges.insert(chainEdges.end(), features[k].sub_topol_array[a],
                        features[k].sub_topol_array[a] + features[k].n_sub_topols[a]);
    }
  }
  EXPECT_THAT(chainEdges, Contains(piece));
  EXPECT_EQ(DigestOf(block), digest);
  EXPECT_EQ(MND_TOPOL_find_small_ents_r_f(&results), 0);
}

TEST_F(SmallEntityRemoval, ARemoverWithoutRemoveOptionsRemovesAndReportsNothing) {
  const MX_BODY_t block = Block();
  // A typed pointer says which kind of options is absent; a bare nullptr would leave the
  // constructor to be chosen without that.
  const MND_BODY_remove_small_entity_o_t* none = nullptr;
  SmallEntityRemover remover(block, none, 0);
  // The faces and the collapse length are set up even though no options are given.
  EXPECT_THAT(remover.workFaces, SizeIs(6));
  EXPECT_EQ(remover.chainCollapseLength, 1e-8);
  // Here 1 is the answer for "nothing was asked for", as opposed to the 0 of a removal that ran.
  EXPECT_EQ(remover.RemoveAll(), 1);
  EXPECT_FALSE(remover.AnyRemovalRequested());
  // Filled beforehand to show that a refused query leaves the caller's vectors as they are.
  std::vector<int> faces{7};
  std::vector<double> values{7.0};
  std::vector<SmallEntityStatus> statuses;
  EXPECT_FALSE(remover.GetSliverFaceResults(faces, values, statuses));
  EXPECT_THAT(faces, ElementsAre(7));
  // In contrast to the sliver query, this one empties the vector it is given even when it returns
  // false.
  std::vector<SmallFeatureRecord> features(1);
  EXPECT_FALSE(remover.CopyFeatureResults(features));
  EXPECT_THAT(features, IsEmpty());
  EXPECT_FALSE(FindSmallTopolFeatures(remover));
}

TEST_F(SmallEntityRemoval, AGivenEarlySpikeMustBeTwoEdgesOnOneLoop) {
  const MX_BODY_t block = Block();
  const MND_BODY_remove_small_entity_o_t options = NothingOn(150000);
  // The version goes in twice, in the options and as an argument, and both must name the early
  // behaviour.
  SmallEntityRemover remover(block, &options, 150000);
  const MX_FACE_t top = FaceAt(block, {0.05, 0.05, 0.1});
  // These two sides of the top meet at the corner (0.1, 0, 0.1), so both lie on its one loop.
  const MX_EDGE_t first = EdgeAt(block, {0.05, 0, 0.1}), second = EdgeAt(block, {0.1, 0.05, 0.1});
  const MX_EDGE_t apart = EdgeAt(block, {0.05, 0.1, 0});  // shares no face with `first`
  struct Case {
    const char* name;
    std::vector<MX_EDGE_t> edges;
    int expected;
  };
  for (const Case& c : {Case{"one edge", {first}, 2}, Case{"no loop in common", {first, apart}, 2},
                        Case{"two edges of the top", {first, second}, 0}}) {
    SCOPED_TRACE(c.name);
    // A fresh record for each case, so that nothing from a refused one is carried into the next.
    LegacySpikeRecord spike(150000);
    EXPECT_EQ(remover.MakeLegacySpike(static_cast<int>(c.edges.size()), c.edges.data(), spike),
              c.expected);
    // A refused record has no contents to check.
    if (c.expected != 0) continue;
    EXPECT_EQ(spike.edges, c.edges);
    ASSERT_THAT(spike.fins, SizeIs(2));
    // Each edge also has a fin on a side face of the block. Both chosen fins must be the ones on
    // the top, the loop that the edges have in common.
    for (const MX_FIN_t fin : spike.fins) EXPECT_EQ(FaceOf(fin), top);
    // The tip is taken from the direction of the loop: it is the vertex at which the first fin
    // ends.
    EXPECT_EQ(spike.tipVertex, EndsOf(spike.fins[0])[1]);
  }
  LegacySpikeRecord spike(150000);
  // The count of 2 would be right, but with no array behind it the spike is refused with the same
  // code.
  EXPECT_EQ(remover.MakeLegacySpike(2, nullptr, spike), 2);
}

}  // namespace
}  // namespace mendrix
