// MND_BODY_remove_small_entity and MND_TOPOL_find_small_ents through the shared library alone: each
// kind of small entity, planted on a sound body, is removed and reported, the body checks clean
// afterwards, and the find reports what it finds while leaving the body as it was.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace {

using namespace support;
using ::testing::IsEmpty;

// A cube edge split into 0.03, 1e-5 and the rest; the short piece.
MX_EDGE_t SplitIntoThree(MX_EDGE_t edge) {
  // The order matters: the first call takes 0.06999 and leaves 0.03001 on `edge`, so the 1e-5
  // taken next leaves 0.03. The short piece then has a much longer piece on either side.
  AddShortEdge(edge, 0.1 - 0.03 - 1e-5);
  return AddShortEdge(edge, 1e-5);
}

// One row of the parallel arrays in the results. The entity list is copied, so a test can read an
// entry without going back to memory that the library owns.
struct Entry {
  int type;
  std::vector<int> topols;
  double size;
  int status;
};

// Holds the results of the latest removal for the test to read. They stay allocated until the next
// `Remove` or the end of the test.
class SmallEntityRemoval : public KernelTest {
 protected:
  // Releasing here also covers a test that a failed ASSERT ends early.
  ~SmallEntityRemoval() override { Release(); }

  // Only the kinds that `configure` switches on are removed, each with the bound 1e-4.
  template <class Configure>
  int Remove(MX_BODY_t body, Configure configure) {
    // A test may call this twice. The earlier arrays have to go before the call below overwrites
    // the pointers to them; on the first call the structure is still all zero.
    Release();
    MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
    // Gashes are not in this list, so `remove_gashes` keeps the library's default unless
    // `configure` sets it.
    options.remove_spikes = options.remove_small_edges = options.remove_small_faces =
        options.remove_sliver_faces = MX_LOGICAL_false;
    options.spike_tolerance = options.min_length = options.face_size = options.sliver_tolerance =
        options.gash_width_bound = 1e-4;
    // This runs after the settings above, so a test can override any of them, and can also set the
    // version or hand over its own entities.
    configure(options);
    const int code = MND_BODY_remove_small_entity(body, &options, &tracking, &results);
    // The old entries are dropped even when the call fails. The loop is then skipped, so a failed
    // removal leaves an empty list and not the rows of the call before it.
    entries.clear();
    for (int i = 0; code == 0 && i < results.n_small_entities; ++i) {
      const MND_small_entity_topols_r_t& topols = results.small_entity_topols[i];
      // The range from `topols` to `topols + n_topols` is empty when the count is 0, so an entry
      // without entities becomes an empty vector.
      entries.push_back({results.entity_type[i],
                         {topols.topols, topols.topols + topols.n_topols},
                         results.size[i],
                         results.status[i]});
    }
    return code;
  }

  // Besides freeing, this checks that the library's free function clears the count and every array
  // pointer. That is what lets it run again on the same structure, in the next `Remove` or in the
  // destructor.
  void Release() {
    EXPECT_OK(MND_BODY_remove_small_entity_r_f(&results));
    EXPECT_EQ(results.n_small_entities, 0);
    EXPECT_EQ(results.entity_type, nullptr);
    EXPECT_EQ(results.small_entity_topols, nullptr);
    EXPECT_EQ(results.size, nullptr);
    EXPECT_EQ(results.status, nullptr);
  }

  MX_TOPOL_track_r_t tracking{};
  MND_BODY_remove_small_entity_r_t results{};
  std::vector<Entry> entries;
};

TEST_F(SmallEntityRemoval, RemovesTheStripOfAChamfer) {
  const ChamferedBlock block(1e-5);
  const MX_BODY_t body = block.body;
  const MX_FACE_t strip = block.strip;
  ASSERT_OK(Remove(body, [](auto& options) { options.remove_sliver_faces = MX_LOGICAL_true; }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, MND_small_entity_type_sliver_face);
  EXPECT_THAT(entries[0].topols, ::testing::ElementsAre(strip));
  // The size reported for a sliver is its width, 1e-5 here, ten times below the bound of 1e-4.
  EXPECT_NEAR(entries[0].size, 1e-5, 1e-7);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_EQ(tracking.n_track_records, 0);
  EXPECT_THAT(Faults(body), IsEmpty());
  // The chamfer made it 7 faces, 15 edges and 10 vertices. Closing the strip to a single edge
  // takes away one face, three edges and two vertices, which gives the plain cube again.
  EXPECT_EQ(Faces(body).size(), 6u);
  EXPECT_EQ(Edges(body).size(), 12u);
  EXPECT_EQ(Vertices(body).size(), 8u);
}

TEST_F(SmallEntityRemoval, RemovesTheShortPieceOfASplitEdge) {
  const MX_BODY_t body = Block();
  SplitIntoThree(Edges(body)[0]);
  ASSERT_OK(Remove(body, [](auto& options) { options.remove_small_edges = MX_LOGICAL_true; }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, MND_small_entity_type_edge_chain);
  EXPECT_NEAR(entries[0].size, 1e-5, 1e-9);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(Faults(body), IsEmpty());
  // Two splits turn the cube's 12 edges into 14, and removing the short piece leaves 13: the two
  // long pieces are not merged back into one.
  EXPECT_EQ(Edges(body).size(), 13u);
}

TEST_F(SmallEntityRemoval, ReportsSliversBeforeChains) {
  const MX_BODY_t body = ChamferedBlock(1e-5).body;
  SplitIntoThree(EdgeAt(body, {0.05, 0, 0}));
  ASSERT_OK(Remove(body, [](auto& options) {
    // Both kinds are switched on in one call, since the order between kinds shows only when they
    // share a report.
    options.remove_sliver_faces = MX_LOGICAL_true;
    options.remove_small_edges = MX_LOGICAL_true;
  }));
  // The strip's own ends are short edges too, and chains are removed first; yet slivers come first.
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].type, MND_small_entity_type_sliver_face);
  // The other three are the two ends of the strip and the piece planted by the split.
  for (std::size_t i = 1; i < entries.size(); ++i)
    EXPECT_EQ(entries[i].type, MND_small_entity_type_edge_chain);
  for (const Entry& entry : entries) EXPECT_EQ(entry.status, MND_small_entity_status_removed);
  EXPECT_THAT(Faults(body), IsEmpty());
}

TEST_F(SmallEntityRemoval, RemovesTheProngOfASpike) {
  const MX_BODY_t sheet = RectangleSheet();
  AddSpike(Fins(Edges(sheet)[0])[0], 1e-5, 0.01);
  ASSERT_OK(Remove(sheet, [](auto& options) { options.remove_spikes = MX_LOGICAL_true; }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, MND_small_entity_type_spike);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(Faults(sheet), IsEmpty());
  for (const MX_VERTEX_t vertex : Vertices(sheet)) {
    const MX_VECTOR_t at = Position(vertex);
    // The distance to the nearest of the four lines that carry the square's sides. A prong 0.01
    // long that stayed in place would leave its tip far outside the 1e-4 allowed below.
    const double offOutline =
        std::min({std::abs(at.x), std::abs(at.x - 0.1), std::abs(at.y), std::abs(at.y - 0.1)});
    EXPECT_LE(offOutline, 1e-4);
  }
}

// The releases before 16.1 remove spikes by cutting them off at the base; on this sheet the face
// cut off cannot be removed, which gives up the whole call. The caller gets a code of the library's
// own, and the sheet as it was given.
TEST_F(SmallEntityRemoval, GivesUpAnEarlySpikeRemovalThatFailsPastUndoingWithALibraryCode) {
  const MX_BODY_t sheet = RectangleSheet();
  AddSpike(Fins(Edges(sheet)[0])[0], 1e-5, 0.01);
  // Taken after the spike is planted, so the comparison at the end asks for the spiked sheet back,
  // not for a clean rectangle.
  const auto before = DigestOf(sheet);
  EXPECT_EQ(Remove(sheet,
                   [](auto& options) {
                     // Versions are packed as major, minor and patch, two digits for each of the
                     // last two: 150000 is 15.0.0, which is before 16.1.
                     options.remove_spikes = MX_LOGICAL_true;
                     options.mnd_version = 150000;
                   }),
            MND_ERROR_internal_error);
  EXPECT_EQ(DigestOf(sheet), before);
}

// A spike on the edge between two faces on one plane: zipping its sides leaves an edge with the
// same face on both sides, which the clean-up of the zipped edges deletes when the wound is healed.
TEST_F(SmallEntityRemoval, HealingTheWoundDeletesTheZippedSidesOfASpike) {
  // A unit cube whose top is split at x = 0.5 by the edge from corner 8 to corner 9. Those corners
  // also lie on the top edges of two side walls, which is why these walls list five corners.
  const Polygon corners{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},   {0, 0, 1},
                        {1, 0, 1}, {1, 1, 1}, {0, 1, 1}, {0.5, 0, 1}, {0.5, 1, 1}};
  const MX_BODY_t body = Polyhedron(corners, {{0, 3, 2, 1},
                                              {4, 8, 9, 7},
                                              {8, 5, 6, 9},
                                              {0, 1, 5, 8, 4},
                                              {2, 3, 7, 9, 6},
                                              {0, 4, 7, 3},
                                              {1, 2, 6, 5}});
  // The position is read now because the tip's vertex should no longer exist after the removal.
  const MX_VECTOR_t tip = Position(AddSpike(Fins(EdgeAt(body, {0.5, 0.5, 1}))[0], 1e-5, 0.006));
  // The spiked body must be sound to begin with, so that a fault found later can only come from
  // the removal.
  ASSERT_THAT(Faults(body), IsEmpty());
  ASSERT_OK(Remove(body, [](auto& options) {
    options.remove_spikes = MX_LOGICAL_true;
    options.heal_wound = MND_EDGE_heal_wound_yes;
  }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(Faults(body), IsEmpty());
  // A zipped side left behind would show the same face twice, or lie close to the old tip. Both
  // are checked on every remaining edge.
  for (const MX_EDGE_t edge : Edges(body)) {
    const Tags faces = Faces(edge);
    EXPECT_TRUE(faces.size() == 2 && faces[0] != faces[1]) << "edge " << edge;
    EXPECT_GT(DistanceTo(edge, tip), 1e-4) << "edge " << edge;
  }
}

TEST_F(SmallEntityRemoval, ClosesTheVOfAGash) {
  const MX_BODY_t sheet = GashedSquare(1e-5).body;
  ASSERT_OK(Remove(sheet, [](auto& options) { options.remove_gashes = MX_LOGICAL_true; }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, MND_small_entity_type_gash);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_removed);
  EXPECT_THAT(Faults(sheet), IsEmpty());
  // A point where the gash ran. One edge with a face on each side shows that the two sides were
  // joined, not just moved together.
  const MX_EDGE_t closed = EdgeAt(sheet, {0.05, 0.025, 0});
  EXPECT_EQ(Faces(closed).size(), 2u);
}

TEST_F(SmallEntityRemoval, ReportsAGivenGashWithoutAnInwardSideAsKept) {
  const GashedSquare gashed(1e-5);
  const MX_BODY_t sheet = gashed.body;
  MX_EDGE_t outward = gashed.outward;
  // The members not named here are zero, so the inward side has no edges and a null array.
  const MND_BODY_gashes_r_t given{
      .n_edges_on_outward_side = 1, .edges_on_outward_side = &outward, .width = 1e-5};
  ASSERT_OK(Remove(sheet, [&](auto& options) {
    options.remove_gashes = MX_LOGICAL_true;
    options.n_gashes = 1;
    // The options hold only the address; `given` and `outward` are locals of the test and outlive
    // the call.
    options.gashes = &given;
  }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].type, MND_small_entity_type_gash);
  EXPECT_THAT(entries[0].topols, IsEmpty());
  EXPECT_EQ(entries[0].status, MND_small_entity_status_kept);
  EXPECT_THAT(Faults(sheet), IsEmpty());
}

TEST_F(SmallEntityRemoval, ReportsAGivenFaceThatIsNoSliverAndLeavesTheBodyAlone) {
  const MX_BODY_t body = Block();
  // An ordinary face of the cube, handed over by the caller in place of a search. It still gets an
  // entry, with size 0.
  const MX_FACE_t face = Faces(body)[0];
  const std::uint64_t before = DigestOf(body);
  ASSERT_OK(Remove(body, [&](auto& options) {
    options.remove_sliver_faces = MX_LOGICAL_true;
    options.n_sliver_faces = 1;
    options.sliver_faces = &face;
  }));
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_THAT(entries[0].topols, ::testing::ElementsAre(face));
  EXPECT_EQ(entries[0].size, 0.0);
  EXPECT_EQ(entries[0].status, MND_small_entity_status_not_recognised);
  EXPECT_EQ(DigestOf(body), before);

  // A count without its array asks for none: the body is searched, and has no slivers.
  ASSERT_OK(Remove(body, [](auto& options) {
    options.remove_sliver_faces = MX_LOGICAL_true;
    options.n_sliver_faces = 1;
  }));
  EXPECT_THAT(entries, IsEmpty());
  EXPECT_EQ(DigestOf(body), before);
}

class SmallFeatureFind : public KernelTest {
 protected:
  ~SmallFeatureFind() override { EXPECT_OK(MND_TOPOL_find_small_ents_r_f(&results)); }

  int Find(MX_TOPOL_t topol, MND_TOPOL_find_small_ents_o_t options) {
    // Frees the results of an earlier search in the same test before they are overwritten; at
    // first the structure is all zero.
    EXPECT_OK(MND_TOPOL_find_small_ents_r_f(&results));
    // `options` is a copy, so the caller's structure keeps its own tolerance.
    options.tolerance = 1e-4;
    return MND_TOPOL_find_small_ents(1, &topol, &options, &results);
  }

  MND_TOPOL_find_small_ents_r_t results{};
};

TEST_F(SmallFeatureFind, ReportsTheStripOfAChamferAsARegionOrAsAWholeFace) {
  const ChamferedBlock block(1e-5);
  const MX_BODY_t body = block.body;
  const MX_FACE_t strip = block.strip;
  const std::uint64_t before = DigestOf(body);
  MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
  ASSERT_OK(Find(body, options));
  ASSERT_EQ(results.n_small_features, 1);
  EXPECT_EQ(results.feature_cluster, nullptr);
  const MND_small_feature_r_t& region = results.small_features[0];
  EXPECT_EQ(region.feature_type, MND_small_entity_type_sliver_face);
  EXPECT_EQ(region.topol, strip);
  EXPECT_NEAR(region.scale, 1e-5, 1e-7);
  EXPECT_NEAR(region.tolerance, 1e-5, 1e-7);
  // Tip, inward side, outward side and tail hold the strip's four edges between them.
  ASSERT_EQ(region.n_sub_topol_arrays, 4);
  std::vector<int> edges;
  for (int i = 0; i < 4; ++i) {
    const MX_TOPOL_t* array = region.sub_topol_array[i];
    // A part of the outline may have no array. The matcher below ignores order but not repeats, so
    // each edge of the strip must turn up exactly once.
    if (array != nullptr) edges.insert(edges.end(), array, array + region.n_sub_topols[i]);
  }
  EXPECT_THAT(edges, ::testing::UnorderedElementsAreArray(Edges(strip)));
  EXPECT_EQ(DigestOf(body), before);

  // With this method the face is reported as a whole, without the four arrays of its outline.
  options.method = MND_find_small_method_whole_faces;
  ASSERT_OK(Find(body, options));
  ASSERT_EQ(results.n_small_features, 1);
  EXPECT_EQ(results.small_features[0].feature_type, MND_small_entity_type_sliver_face);
  EXPECT_EQ(results.small_features[0].topol, strip);
  EXPECT_EQ(results.small_features[0].n_sub_topol_arrays, 0);
  EXPECT_EQ(DigestOf(body), before);
}

TEST_F(SmallFeatureFind, ReportsAChainOfShortEdgesOnlyFromTheReleaseThatSearchesThem) {
  const MX_BODY_t body = Block();
  const MX_EDGE_t shortEdge = SplitIntoThree(Edges(body)[0]);
  const std::uint64_t before = DigestOf(body);
  MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
  options.identify_small_faces = MND_find_small_face_no;
  options.identify_sliver_faces = MND_find_sliver_face_no;
  options.identify_small_edges = MND_find_small_edge_yes;
  ASSERT_OK(Find(body, options));
  ASSERT_EQ(results.n_small_features, 1);
  const MND_small_feature_r_t& chain = results.small_features[0];
  EXPECT_EQ(chain.feature_type, MND_small_entity_type_edge_chain);
  // The chain is filed under the body that was searched; the short edge itself is in the only
  // sub-array.
  EXPECT_EQ(chain.topol, body);
  ASSERT_EQ(chain.n_sub_topol_arrays, 1);
  ASSERT_EQ(chain.n_sub_topols[0], 1);
  EXPECT_EQ(chain.sub_topol_array[0][0], shortEdge);
  EXPECT_EQ(DigestOf(body), before);

  // As 26.0.0 the same search succeeds and finds nothing, with a null array and not an error.
  options.mnd_version = 260000;
  ASSERT_OK(Find(body, options));
  EXPECT_EQ(results.n_small_features, 0);
  EXPECT_EQ(results.small_features, nullptr);
}

}  // namespace
