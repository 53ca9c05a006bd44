// The options of the removal in every layout a caller may hand over, and the one adjustment that
// the gash searches make to them.
#include "core/smallent/operations/small_entity_options.h"

#include <gmock/gmock.h>

#include <mendrix/small_entities.h>

namespace mendrix {
namespace {

// The first layout: no behaviour version, and nothing after the edge pinches.
struct FirstLayout {
  // Fields must keep the order and types of the layout they stand for, as the copy reads this
  // object through a pointer to the full options.
  int o_t_version;
  // In this layout the flag comes straight after the layout number; a copy that expected a
  // behaviour version in between would read every later field from the wrong place.
  MX_LOGICAL_t remove_spikes;
  double spike_tolerance;
  int n_spikes;
  const MND_BODY_spikes_r_t* spikes;
  MX_LOGICAL_t remove_small_edges;
  double min_length;
  int n_edge_chains;
  const MND_BODY_edge_chain_r_t* edge_chains;
  MX_LOGICAL_t remove_small_faces;
  double face_size;
  int n_small_faces;
  const MX_FACE_t* small_faces;
  MX_LOGICAL_t remove_sliver_faces;
  double sliver_tolerance;
  int n_sliver_faces;
  const MX_FACE_t* sliver_faces;
  MX_LOGICAL_t remove_edge_pinches;
  // The object ends here, so a read of any later option would run past it.
  double edge_pinch_tolerance;
};

TEST(SmallEntityOptions, TheFirstLayoutIsReadWithTheSpikeFlagRightAfterItsLayout) {
  // Only the pointer and the count are compared, so the tag need not belong to a real face.
  const MX_FACE_t given[] = {7};
  // Each bound has its own value, from 2e-6 to 6e-6, so a field taken from a neighbour's place
  // cannot pass unnoticed.
  const FirstLayout first{.o_t_version = 1,
                          .remove_spikes = MX_LOGICAL_false,
                          .spike_tolerance = 2e-6,
                          .remove_small_edges = MX_LOGICAL_true,
                          .min_length = 3e-6,
                          .remove_small_faces = MX_LOGICAL_false,
                          .face_size = 4e-6,
                          .remove_sliver_faces = MX_LOGICAL_true,
                          .sliver_tolerance = 5e-6,
                          .n_sliver_faces = 1,
                          .sliver_faces = given,
                          .remove_edge_pinches = MX_LOGICAL_false,
                          .edge_pinch_tolerance = 6e-6};
  MND_BODY_remove_small_entity_o_t copy{};
  ASSERT_TRUE(CopyRemoveSmallEntityOptions(
      reinterpret_cast<const MND_BODY_remove_small_entity_o_t*>(&first), copy));
  // The copy states the newest layout whatever came in, so code that uses it has one layout to
  // deal with.
  EXPECT_EQ(copy.o_t_version, 6);
  EXPECT_EQ(copy.mnd_version, 0);
  EXPECT_EQ(copy.remove_spikes, MX_LOGICAL_false);
  EXPECT_EQ(copy.spike_tolerance, 2e-6);
  EXPECT_EQ(copy.min_length, 3e-6);
  EXPECT_EQ(copy.remove_small_faces, MX_LOGICAL_false);
  EXPECT_EQ(copy.face_size, 4e-6);
  // The pointer itself is carried over: the copy refers to the caller's array, which must outlive
  // its use.
  EXPECT_EQ(copy.sliver_faces, given);
  EXPECT_EQ(copy.n_sliver_faces, 1);
  EXPECT_EQ(copy.edge_pinch_tolerance, 6e-6);
  // What the first layout lacks keeps its default: gash removal off, no healing, the chain.
  EXPECT_EQ(copy.remove_gashes, MX_LOGICAL_false);
  EXPECT_EQ(copy.gash_width_bound, 1e-6);
  EXPECT_EQ(copy.heal_wound, MND_EDGE_heal_wound_no);
  EXPECT_EQ(copy.fitting_tolerance, 1e-6);
  EXPECT_EQ(copy.thread_safety_policy, MND_thread_safety_chain);
}

TEST(SmallEntityOptions, LaterLayoutsBringTheirFieldsAndUnknownOnesAreRefused) {
  // Each late field is moved off its default, so the copy shows whether it was read or left alone.
  MND_BODY_remove_small_entity_o_t given = MND_BODY_remove_small_entity_o_defaults;
  given.mnd_version = 150000;
  given.remove_gashes = MX_LOGICAL_true;
  given.heal_wound = MND_EDGE_heal_wound_yes;
  given.fitting_tolerance = 1e-5;
  given.thread_safety_policy = MND_thread_safety_held_partition;
  // The flags build up with the layout: 3 adds the gashes, 4 the healing, 5 the fitting tolerance
  // and 6 the policy. Layout 2 adds none of these four, only the behaviour version.
  struct Case {
    int layout;
    bool gashes, heals, fits, policy;
  };
  for (const auto& [layout, gashes, heals, fits, policy] :
       {Case{2, false, false, false, false}, Case{3, true, false, false, false},
        Case{4, true, true, false, false}, Case{5, true, true, true, false},
        Case{6, true, true, true, true}}) {
    SCOPED_TRACE(layout);
    given.o_t_version = layout;
    MND_BODY_remove_small_entity_o_t copy{};
    ASSERT_TRUE(CopyRemoveSmallEntityOptions(&given, copy));
    EXPECT_EQ(copy.o_t_version, 6);
    // Expected in each case, since the version is read from layout 2 on.
    EXPECT_EQ(copy.mnd_version, 150000);
    EXPECT_EQ(copy.remove_gashes, gashes ? MX_LOGICAL_true : MX_LOGICAL_false);
    EXPECT_EQ(copy.heal_wound, heals ? MND_EDGE_heal_wound_yes : MND_EDGE_heal_wound_no);
    EXPECT_EQ(copy.fitting_tolerance, fits ? 1e-5 : 1e-6);
    EXPECT_EQ(copy.thread_safety_policy,
              policy ? MND_thread_safety_held_partition : MND_thread_safety_chain);
  }
  // One number just below the known range, one just above it, and a negative one.
  for (const int layout : {0, 7, -1}) {
    given.o_t_version = layout;
    MND_BODY_remove_small_entity_o_t copy{};
    EXPECT_FALSE(CopyRemoveSmallEntityOptions(&given, copy)) << layout;
  }
}

TEST(SmallEntityOptions, AGashWidthBoundBelowTheLeastWidthIsRaisedToIt) {
  // Values such as 0 and 5e-9 become 1e-8, and so does the slightly negative -1e-9. The clearly
  // negative -5.0 comes back unchanged, so the rule is not a plain maximum.
  for (const auto& [given, used] : std::initializer_list<std::pair<double, double>>{
           {0.0, 1e-8}, {-1e-9, 1e-8}, {5e-9, 1e-8}, {-5.0, -5.0}, {1e-6, 1e-6}}) {
    double bound = given;
    RaiseGashWidthBound(bound);
    EXPECT_EQ(bound, used) << given;
  }
}

}  // namespace
}  // namespace mendrix
