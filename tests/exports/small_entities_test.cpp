// The finds and the removal of small entities, through the shared library alone: what each refuses
// before it touches anything, and what it reports on a sound body.
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/attrib.h>
#include <vormel/entity.h>
#include <vormel/memory.h>

#include "support/builders.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/options.h"
#include "support/queries.h"

namespace {

using namespace support;

// Tries the finds and the removal of small entities first on input they must refuse, then on
// bodies that are sound or carry one known short edge, sliver or spike. The fixture holds the
// bodies and one set of outputs, which start at recognisable values and which every call made
// through its helpers writes to. A refusal must leave those values in place, while a find without
// results replaces them with a zero count and null arrays. After a find with results, a test frees
// them before the next call overwrites the pointers.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int kUnsupportedVersion = 10000;  // older than any release the library knows
// Refused with a code of its own, MND_ERROR_invalid_version, where the constant above gives
// MND_ERROR_unsupported_version.
constexpr int kInvalidVersion = 5;

class SmallEntityExports : public KernelTest {
 protected:
  // Declared before the face, because members are initialised in the order of their declaration
  // and the face is asked of this body.
  const MX_BODY_t body = Block();
  const MX_FACE_t face = Faces(body)[0];
  // A second body, needed for the case that mixes the faces of two bodies in one request.
  const MX_BODY_t other = Block();
  // Two straight edges in a plane and no face, used for the calls that must refuse such a body.
  const MX_BODY_t wire = Wire({{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.1, 0}});

  // Outputs, which a refusal leaves as they are.
  int count = -7;
  // The address 8 is neither null nor a real array, so even a write of null shows up. It is there
  // to be compared and must never be read through or freed.
  MX_FACE_t* faces = reinterpret_cast<MX_FACE_t*>(8);
  double* values = reinterpret_cast<double*>(8);
  MND_BODY_gashes_r_t* gashes = reinterpret_cast<MND_BODY_gashes_r_t*>(8);
  MND_BODY_spikes_r_t* spikes = reinterpret_cast<MND_BODY_spikes_r_t*>(8);
  MND_BODY_edge_chain_r_t* chains = reinterpret_cast<MND_BODY_edge_chain_r_t*>(8);
  // Only the count gets the mark of -7; the other members of the record start at zero.
  MX_TOPOL_track_r_t tracking{.n_track_records = -7};
  MND_BODY_remove_small_entity_r_t removed{.n_small_entities = -7};
  MND_TOPOL_find_small_ents_r_t features{.n_small_features = -7};

  // True while every output still has its starting value. Of the three records at the end only the
  // counts are compared, so a write to another of their members would not be noticed here.
  bool OutputsUntouched() const {
    return count == -7 && faces == reinterpret_cast<MX_FACE_t*>(8) &&
           values == reinterpret_cast<double*>(8) &&
           gashes == reinterpret_cast<MND_BODY_gashes_r_t*>(8) &&
           spikes == reinterpret_cast<MND_BODY_spikes_r_t*>(8) &&
           chains == reinterpret_cast<MND_BODY_edge_chain_r_t*>(8) &&
           tracking.n_track_records == -7 && removed.n_small_entities == -7 &&
           features.n_small_features == -7;
  }

  // Takes the options by value, so that a row can pass a changed copy or leave them out. The
  // results land in the fixture and replace what was there.
  int Gashes(MX_BODY_t target, MND_BODY_find_gashes_o_t options = MND_BODY_find_gashes_o_defaults) {
    return MND_BODY_find_gashes(target, &options, &count, &gashes);
  }
  // Faces and values are parallel arrays of count entries each, and both have to be freed.
  int Slivers(MX_BODY_t target,
              MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults) {
    return MND_BODY_find_sliver_faces(target, &options, &count, &faces, &values);
  }
  int Spikes(MX_BODY_t target, MND_BODY_find_spikes_o_t options = MND_BODY_find_spikes_o_defaults) {
    return MND_BODY_find_spikes(target, &options, &count, &spikes);
  }
  int SmallFaces(MX_BODY_t target,
                 MND_BODY_find_small_faces_o_t options = MND_BODY_find_small_faces_o_defaults) {
    return MND_BODY_find_small_faces(target, &options, &count, &faces, &values);
  }
  // Unlike the finds, this fills two records, one of tracking and one of results, and leaves the
  // count and arrays of the fixture alone.
  int Remove(MX_BODY_t target,
             MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults) {
    return MND_BODY_remove_small_entity(target, &options, &tracking, &removed);
  }
};

TEST_F(SmallEntityExports, RefuseBadOptionsAndWrongBodiesBeforeTouchingAnything) {
  using Gash_o = MND_BODY_find_gashes_o_t;
  using Sliver_o = MND_BODY_find_sliver_faces_o_t;
  using Spike_o = MND_BODY_find_spikes_o_t;
  using Face_o = MND_BODY_find_small_faces_o_t;
  using Remove_o = MND_BODY_remove_small_entity_o_t;
  // These defaults stay constant. A row passes a copy with one field changed, so a refusal can be
  // put down to that field.
  const Gash_o gash = MND_BODY_find_gashes_o_defaults;
  const Sliver_o sliver = MND_BODY_find_sliver_faces_o_defaults;
  const Spike_o spike = MND_BODY_find_spikes_o_defaults;
  const Face_o small = MND_BODY_find_small_faces_o_defaults;
  const Remove_o remove = MND_BODY_remove_small_entity_o_defaults;
  // A row holds the call and does not run it, so nothing happens while the table is built. The
  // lambdas capture by reference and must run while the defaults above are alive, as they do in
  // the loop below.
  struct Row {
    const char* what;
    std::function<int()> call;
    int expected;
  };
  const std::vector<Row> rows{
      {"gash layout 3", [&] { return Gashes(body, With(gash, &Gash_o::o_t_version, 3)); },
       MND_ERROR_bad_value},
      {"gash width", [&] { return Gashes(body, With(gash, &Gash_o::gash_width_bound, kNaN)); },
       MND_ERROR_bad_value},
      {"gash aspect", [&] { return Gashes(body, With(gash, &Gash_o::gash_aspect_bound, kNaN)); },
       MND_ERROR_bad_value},
      {"seed count", [&] { return Gashes(body, With(gash, &Gash_o::n_seed_edges, -1)); },
       MND_ERROR_bad_value},
      {"gash policy", [&] { return Gashes(body, With(gash, &Gash_o::thread_safety_policy, 1)); },
       MND_ERROR_bad_value},
      {"gash face", [&] { return Gashes(face); }, MND_ERROR_wrong_entity},
      {"sliver layout 4", [&] { return Slivers(body, With(sliver, &Sliver_o::o_t_version, 4)); },
       MND_ERROR_bad_value},
      {"sliver layout 0", [&] { return Slivers(body, With(sliver, &Sliver_o::o_t_version, 0)); },
       MND_ERROR_bad_value},
      {"sliver tolerance", [&] { return Slivers(body, With(sliver, &Sliver_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"sliver wire", [&] { return Slivers(wire); }, MND_ERROR_wrong_entity},
      {"sliver version",
       [&] { return Slivers(body, With(sliver, &Sliver_o::mnd_version, kUnsupportedVersion)); },
       MND_ERROR_unsupported_version},
      {"sliver invalid version",
       [&] { return Slivers(body, With(sliver, &Sliver_o::mnd_version, kInvalidVersion)); },
       MND_ERROR_invalid_version},
      {"spike layout 4", [&] { return Spikes(body, With(spike, &Spike_o::o_t_version, 4)); },
       MND_ERROR_bad_value},
      {"spike tolerance", [&] { return Spikes(body, With(spike, &Spike_o::tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"spike face", [&] { return Spikes(face); }, MND_ERROR_wrong_entity},
      {"edges layout 4",
       [&] {
         // The fixture has no helper for the small edges, so the options are built in the row
         // itself.
         MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
         options.o_t_version = 4;
         return MND_BODY_find_small_edges(body, &options, &count, &chains);
       },
       MND_ERROR_bad_value},
      {"edges tolerance",
       [&] {
         MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
         options.tolerance = kNaN;
         return MND_BODY_find_small_edges(body, &options, &count, &chains);
       },
       MND_ERROR_bad_value},
      {"small layout 4", [&] { return SmallFaces(body, With(small, &Face_o::o_t_version, 4)); },
       MND_ERROR_bad_value},
      {"small size", [&] { return SmallFaces(body, With(small, &Face_o::face_size, kNaN)); },
       MND_ERROR_bad_value},
      {"small wire", [&] { return SmallFaces(wire); }, MND_ERROR_wrong_entity},
      {"topol version 250000",
       [&] {
         MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
         // This version is answered with a bad value, not with one of the version codes that the
         // sliver rows expect. The small edge find accepts 260000 further down.
         options.mnd_version = 250000;
         return MND_TOPOL_find_small_ents(1, &body, &options, &features);
       },
       MND_ERROR_bad_value},
      {"topol layout 4",
       [&] {
         MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
         options.o_t_version = 4;
         return MND_TOPOL_find_small_ents(1, &body, &options, &features);
       },
       MND_ERROR_bad_value},
      {"topol tolerance",
       [&] {
         MND_TOPOL_find_small_ents_o_t options = MND_TOPOL_find_small_ents_o_defaults;
         options.tolerance = kNaN;
         return MND_TOPOL_find_small_ents(1, &body, &options, &features);
       },
       MND_ERROR_bad_value},
      {"topol none", [&] { return MND_TOPOL_find_small_ents(0, &body, nullptr, &features); },
       MND_ERROR_bad_value},
      {"topol null", [&] { return MND_TOPOL_find_small_ents(1, nullptr, nullptr, &features); },
       MND_ERROR_bad_value},
      {"topol two bodies' faces",
       [&] {
         // Each face would do by itself; it is their belonging to different bodies that is
         // refused.
         const MX_TOPOL_t topols[] = {face, Faces(other)[0]};
         return MND_TOPOL_find_small_ents(2, topols, nullptr, &features);
       },
       MND_ERROR_wrong_entity},
      {"topol body and face",
       [&] {
         // Refused although the face belongs to that very body: a body and one of its faces cannot
         // be asked about together.
         const MX_TOPOL_t topols[] = {body, face};
         return MND_TOPOL_find_small_ents(2, topols, nullptr, &features);
       },
       MND_ERROR_wrong_entity},
      {"remove layout 7", [&] { return Remove(body, With(remove, &Remove_o::o_t_version, 7)); },
       MND_ERROR_bad_value},
      {"remove layout 0", [&] { return Remove(body, With(remove, &Remove_o::o_t_version, 0)); },
       MND_ERROR_bad_value},
      {"remove tolerance",
       [&] { return Remove(body, With(remove, &Remove_o::sliver_tolerance, kNaN)); },
       MND_ERROR_bad_value},
      {"remove count", [&] { return Remove(body, With(remove, &Remove_o::n_spikes, -1)); },
       MND_ERROR_bad_value},
      {"remove logical",
       [&] { return Remove(body, With(remove, &Remove_o::remove_gashes, MX_LOGICAL_t{2})); },
       MND_ERROR_bad_value},
      {"remove policy",
       [&] { return Remove(body, With(remove, &Remove_o::thread_safety_policy, 10912)); },
       MND_ERROR_bad_value},
      {"remove face", [&] { return Remove(face); }, MND_ERROR_wrong_entity},
      {"remove wire", [&] { return Remove(wire); }, MND_ERROR_wrong_entity},
  };
  // One digest serves all the rows, as none of the calls may change the model.
  const std::uint64_t before = Digest();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(row.call(), row.expected);
    // The outputs are not reset between rows, so once a call writes to one, this fails for every
    // later row too. The first trace in the log names the row at fault.
    EXPECT_TRUE(OutputsUntouched());
    EXPECT_EQ(Digest(), before);
  }
}

TEST_F(SmallEntityExports, ASoundBodyHasNoSliverFacesAndIsLeftAsItWas) {
  const std::uint64_t before = DigestOf(body);
  MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults;
  // Far below the size of the faces of a block whose edges measure 0.1, so none of them can count
  // as a sliver.
  options.tolerance = 1e-4;
  ASSERT_OK(Slivers(body, options));
  EXPECT_EQ(count, 0);
  // Null takes the place of the starting value of 8, so after an empty result there is nothing to
  // free.
  EXPECT_EQ(faces, nullptr);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(DigestOf(body), before);
}

// A cube edge split into 0.03, 1e-5 and the rest.
MX_EDGE_t SplitIntoThree(MX_EDGE_t edge) {
  // Takes off 0.1 - 0.03 - 1e-5 = 0.06999, which leaves 0.03001 for the second cut to divide into
  // 0.03 and 1e-5.
  AddShortEdge(edge, 0.1 - 0.03 - 1e-5);
  return AddShortEdge(edge, 1e-5);
}

TEST_F(SmallEntityExports, FindTheShortEdgeOfASplitEdgeAndNothingOnASoundBody) {
  MND_BODY_find_small_edges_o_t options = MND_BODY_find_small_edges_o_defaults;
  // Lies between the lengths in play: the short edge of 1e-5 is below it, while the pieces of 0.03
  // and 0.06999 are well above it.
  options.tolerance = 1e-4;
  ASSERT_OK(MND_BODY_find_small_edges(body, &options, &count, &chains));
  EXPECT_EQ(count, 0);
  EXPECT_EQ(chains, nullptr);

  // Splits an edge of the fixture's body only after the search on the sound body, which needs it
  // whole.
  const MX_EDGE_t shortEdge = SplitIntoThree(Edges(body)[0]);
  // Confirms the length of the edge first, so that a failure below points to the find and not to
  // the way the body was made.
  ASSERT_NEAR(LengthOf(shortEdge), 1e-5, 1e-9);
  ASSERT_OK(MND_BODY_find_small_edges(body, &options, &count, &chains));
  ASSERT_EQ(count, 1);
  // A reference into the returned array, so it must not be used once the array has been freed.
  MND_BODY_edge_chain_r_t& chain = chains[0];
  ASSERT_EQ(chain.n_edges, 1);
  EXPECT_EQ(chain.edges[0], shortEdge);
  EXPECT_NEAR(chain.length[0], 1e-5, 1e-9);
  // Releases what the record holds and sets its members to zero and null, but not the array that
  // the record sits in.
  EXPECT_OK(MND_BODY_edge_chain_r_f(&chain));
  EXPECT_EQ(chain.n_edges, 0);
  EXPECT_EQ(chain.edges, nullptr);
  EXPECT_EQ(chain.length, nullptr);
  // A second release of the same record must be harmless, which works because the first one left
  // it empty.
  EXPECT_OK(MND_BODY_edge_chain_r_f(&chain));
  EXPECT_OK(MX_MEMORY_free(chains));

  // The early scan finds the same, and leaves no attribute of its search on the edges.
  options.mnd_version = 260000;
  ASSERT_OK(MND_BODY_find_small_edges(body, &options, &count, &chains));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(chains[0].edges[0], shortEdge);
  // The contents of the record come before the array, since the pointers to them are stored in it.
  EXPECT_OK(MND_BODY_edge_chain_r_f(&chains[0]));
  EXPECT_OK(MX_MEMORY_free(chains));
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  // The definition itself may stay in the session; what counts is that no edge carries an
  // attribute of it.
  ASSERT_OK(MX_ATTDEF_find("TINY_FEATURE_EDGE_ATTRIB_DEF", &attdef));
  // Asks for the edges again, so the pieces made by the split are looked at as well.
  for (const MX_EDGE_t edge : Edges(body)) {
    int n = 0;
    MX_ATTRIB_t* attribs = nullptr;
    ASSERT_OK(MX_ENTITY_ask_attribs(edge, attdef, &n, &attribs));
    EXPECT_EQ(n, 0);
    EXPECT_OK(MX_MEMORY_free(attribs));
  }
}

TEST_F(SmallEntityExports, FindTheStripOfAChamferAsASliverAndGiveTheBodyBackAsItWas) {
  // The chamfer leaves a strip about 1e-5 wide, which the two tolerances below enclose from above
  // and below.
  const ChamferedBlock block(1e-5);
  const MX_BODY_t chamfered = block.body;
  const MX_FACE_t strip = block.strip;
  const std::uint64_t before = DigestOf(chamfered);
  MND_BODY_find_sliver_faces_o_t options = MND_BODY_find_sliver_faces_o_defaults;
  // Both versions must agree on the strip. The same body goes through all four searches, so each
  // also shows that the one before did no lasting harm.
  for (const int version : {0, 150000}) {
    SCOPED_TRACE(version);
    options.mnd_version = version;
    // Set inside the loop, because the second half of each round lowers it to 1e-6.
    options.tolerance = 1e-4;
    ASSERT_OK(Slivers(chamfered, options));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(faces[0], strip);
    // The value that goes with a sliver face is its width, here that of the chamfer.
    EXPECT_NEAR(values[0], 1e-5, 1e-7);
    EXPECT_OK(MX_MEMORY_free(faces));
    EXPECT_OK(MX_MEMORY_free(values));
    EXPECT_EQ(DigestOf(chamfered), before);

    // The strip is now ten times wider than the tolerance, so it no longer counts and both arrays
    // come back null.
    options.tolerance = 1e-6;
    ASSERT_OK(Slivers(chamfered, options));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(faces, nullptr);
    EXPECT_EQ(values, nullptr);
  }
}

// The first layout holds the layout and the tolerance alone, the tolerance at byte 8.
TEST_F(SmallEntityExports, ReadTheFirstLayoutOfTheSliverFindWithItsTolerance) {
  // The int takes bytes 0 to 3 and the double is aligned to byte 8, which makes 16 bytes with the
  // padding.
  struct FirstLayout {
    int o_t_version;
    double tolerance;
  };
  const ChamferedBlock block(1e-5);
  const MX_BODY_t chamfered = block.body;
  const MX_FACE_t strip = block.strip;
  const FirstLayout first{.o_t_version = 1, .tolerance = 1e-4};
  // The cast passes an object shorter than the current options. The call has to go by the layout
  // number and read nothing beyond the tolerance, since any later field would lie outside the
  // object.
  ASSERT_OK(MND_BODY_find_sliver_faces(
      chamfered, reinterpret_cast<const MND_BODY_find_sliver_faces_o_t*>(&first), &count, &faces,
      &values));
  ASSERT_EQ(count, 1);
  EXPECT_EQ(faces[0], strip);
  EXPECT_OK(MX_MEMORY_free(faces));
  EXPECT_OK(MX_MEMORY_free(values));
}

TEST_F(SmallEntityExports, FindTheProngOfASpikeAndNoSpikeOnAChamferOrACube) {
  const MX_BODY_t sheet = RectangleSheet();
  // Adds a prong 1e-5 wide and 0.01 long to one edge of the sheet and keeps the vertex at its tip,
  // by which its two long edges can be found again.
  const MX_VERTEX_t tip = AddSpike(Fins(Edges(sheet)[0])[0], 1e-5, 0.01);
  MND_BODY_find_spikes_o_t options = MND_BODY_find_spikes_o_defaults;
  options.tolerance = 1e-4;
  // The early releases scan the loops for the same spike.
  for (const int version : {0, 150000}) {
    SCOPED_TRACE(version);
    options.mnd_version = version;
    ASSERT_OK(Spikes(sheet, options));
    ASSERT_EQ(count, 1);
    // A reference into the array, which is why the record is released and checked before the array
    // is freed.
    MND_BODY_spikes_r_t& spike = spikes[0];
    ASSERT_EQ(spike.n_edges, 2);
    // The spike is made of the two edges that meet at the tip. They are compared without regard to
    // order, as either may come first.
    EXPECT_THAT(std::vector<int>(spike.edges, spike.edges + 2),
                ::testing::UnorderedElementsAreArray(Edges(tip)));
    EXPECT_NEAR(spike.width, 1e-5, 1e-7);
    EXPECT_OK(MND_BODY_spikes_r_f(&spike));
    // The release empties the record as well as freeing its edges: count and width go to zero and
    // the pointer to null.
    EXPECT_EQ(spike.n_edges, 0);
    EXPECT_EQ(spike.width, 0.0);
    EXPECT_EQ(spike.edges, nullptr);
    EXPECT_OK(MX_MEMORY_free(spikes));
  }
  // The loop leaves the early version in the options, which are used again below.
  options.mnd_version = 0;

  // The chamfer's strip is as narrow as the prong but does not run out to a tip, so it must not be
  // taken for a spike.
  for (const MX_BODY_t target : {ChamferedBlock(1e-5).body, body}) {
    ASSERT_OK(Spikes(target, options));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(spikes, nullptr);
  }
}

TEST_F(SmallEntityExports, ReleasingEmptyRecordsReleasesNothing) {
  // Only the width is set and there are no arrays, so the release has nothing to free but must
  // still reset the width.
  MND_BODY_gashes_r_t gash{.width = 1e-5};
  EXPECT_OK(MND_BODY_gashes_r_f(&gash));
  EXPECT_EQ(gash.width, 0.0);
  MND_BODY_spikes_r_t spike{};
  EXPECT_OK(MND_BODY_spikes_r_f(&spike));
  // An all-zero record, as a caller might hold before any removal has filled it.
  MND_BODY_remove_small_entity_r_t results{};
  EXPECT_OK(MND_BODY_remove_small_entity_r_f(&results));
  // The pointer is not null while the count is zero, so the release must go by the count: freeing
  // the address 8 would be an error. It still has to set the pointer to null.
  MND_TOPOL_find_small_ents_r_t none{.small_features = reinterpret_cast<MND_small_feature_r_t*>(8)};
  EXPECT_OK(MND_TOPOL_find_small_ents_r_f(&none));
  EXPECT_EQ(none.small_features, nullptr);
  // An empty record is accepted, but a null pointer in place of a record is refused.
  EXPECT_EQ(MND_BODY_gashes_r_f(nullptr), MND_ERROR_bad_value);
}

}  // namespace
