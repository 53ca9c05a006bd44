// MND_BODY_heal_edges, through the shared library alone: bad edges between analytic faces are
// rebuilt on their faces, redundant ones removed and tracked, and a refusal touches nothing.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include <gmock/gmock.h>

#include <mendrix/mendrix.h>
#include <vormel/analytic.h>
#include <vormel/attach.h>
#include <vormel/attrib.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/precision.h>
#include <vormel/standin.h>
#include <vormel/standin_bodies.h>
#include <vormel/tracking.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/kernel_test.h"
#include "support/local_edits.h"
#include "support/measures.h"
#include "support/report_fixture.h"

namespace {

using namespace support;
using ::testing::IsEmpty;

// Enough for the checker to report the edge, yet little enough for the call to repair it. A healed
// edge must then lie within 1e-8 of its faces, a fiftieth of this.
constexpr double kLift = 5e-7;

// The largest distance of the edge's midpoint and ends from the planes of its faces.
double DistanceFromFaces(MX_EDGE_t edge) {
  // Stays 0 for an edge without faces, which would then pass any upper bound.
  double largest = 0.0;
  for (const MX_FACE_t face : Faces(edge)) {
    for (const double at : {0.0, 0.5, 1.0})
      largest = std::max(largest, DistanceTo(SurfOf(face), PositionAlong(edge, at)));
  }
  return largest;
}

bool HasEdgeAttribute(MX_BODY_t body) {
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  // If the definition was never made, no edge can carry the attribute, so a failed or empty lookup
  // counts as absence and not as an error.
  if (MX_ATTDEF_find("VHL_ASOLVER_EDGE_ATTRIB", &attdef) != 0 || attdef == MX_ENTITY_null)
    return false;
  for (const MX_EDGE_t edge : Edges(body)) {
    if (!Ask(MX_ENTITY_ask_attribs, edge, attdef).empty()) return true;
  }
  return false;
}

// The angle between the axis of the face's cylinder and the z axis, as lines.
double TiltFromZ(MX_FACE_t face) {
  MX_CYL_form_t cylinder{};
  EXPECT_OK(MX_CYL_ask(SurfOf(face), &cylinder));
  const MX_VECTOR_t& axis = cylinder.placement.axis;
  // The absolute value makes an axis that points down count like one that points up. The arc
  // tangent keeps small angles exact: the cosine of 5e-7 differs from 1 by about 1e-13, so an arc
  // cosine would lose most of the digits.
  return std::atan2(std::hypot(axis.x, axis.y), std::abs(axis.z));
}

class HealEdges : public KernelTest {
 protected:
  // Frees what the last call returned even when a failed assertion leaves the test early.
  // Structures that are still zeroed may be passed too.
  ~HealEdges() override {
    MND_BODY_heal_edges_r_f(&results_);
    MX_TOPOL_track_r_f(&tracking_);
  }

  // The call fills both structures anew, so a test that heals again after a call that may have
  // returned arrays frees them first, or the earlier arrays would leak.
  MND_ERROR_t Heal(MX_TOPOL_t body) {
    return MND_BODY_heal_edges(body, &options_, &results_, &tracking_);
  }
  // Copies the handles, so the list outlives the freeing of results_. With no healed edges the
  // pointer is null and the count 0, which gives an empty vector.
  std::vector<MX_EDGE_t> Healed() const {
    return {results_.healed_edges, results_.healed_edges + results_.n_healed_edges};
  }

  MND_BODY_heal_edges_o_t options_ = MND_BODY_heal_edges_o_defaults;
  MND_BODY_heal_edges_r_t results_{};
  MX_TOPOL_track_r_t tracking_{};
};

TEST_F(HealEdges, LeavesASoundBlockAsItWas) {
  const MX_BODY_t block = Block(1, 1, 1);
  const auto before = DigestOf(block);
  // Read before healing and compared at the end, to show that a call with nothing to repair does
  // not switch this state of the body either.
  const MX_NOMINAL_state_t state = Get<MX_NOMINAL_state_t>(MX_BODY_ask_curve_nmnl_state, block);
  ASSERT_OK(Heal(block));
  EXPECT_EQ(results_.n_healed_edges, 0);
  // An empty result has a null array as well as a count of zero, and the tracking follows the same
  // rule.
  EXPECT_EQ(results_.healed_edges, nullptr);
  EXPECT_EQ(tracking_.n_track_records, 0);
  EXPECT_EQ(tracking_.track_records, nullptr);
  EXPECT_EQ(DigestOf(block), before);
  EXPECT_FALSE(HasEdgeAttribute(block));
  EXPECT_EQ(Get<MX_NOMINAL_state_t>(MX_BODY_ask_curve_nmnl_state, block), state);
}

TEST_F(HealEdges, RefusesBadArgumentsWithoutTouchingAnything) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_BODY_t wire = Wire({{0, 0, 0}, {1, 0, 0}});
  const MX_BODY_t compound = Block(1, 1, 1, {2, 0, 0});
  // The body is still an ordinary block; just its reported configuration is changed, which is
  // enough to reach the refusal.
  ASSERT_OK(MX_STANDIN_force_config(compound, MX_BODY_config_compound));
  const MX_BODY_t mesh = Faceted(Block(1, 1, 1, {4, 0, 0}), 1e-3);
  // Starts from the defaults and changes what the case names, so a refusal can be put down to that
  // one field.
  const auto with = [](auto change) {
    MND_BODY_heal_edges_o_t options = MND_BODY_heal_edges_o_defaults;
    change(options);
    return options;
  };
  // The face with an unknown policy breaks two rules at once. It expects the entity error, which
  // pins the order of the checks: the entity is looked at before the policy.
  const struct {
    const char* what;
    MX_TOPOL_t target;
    MND_BODY_heal_edges_o_t options;
    int expected;
  } cases[] = {
      {"layout 0", block, with([](auto& o) { o.o_t_version = 0; }), MND_ERROR_bad_value},
      {"layout 5", block, with([](auto& o) { o.o_t_version = 5; }), MND_ERROR_bad_value},
      {"a face", Faces(block)[0], with([](auto&) {}), MND_ERROR_wrong_entity},
      {"a wire", wire, with([](auto&) {}), MND_ERROR_wrong_entity},
      {"a compound body", compound, with([](auto&) {}), MND_ERROR_compound_body},
      {"a mesh body", mesh, with([](auto&) {}), 5237},
      {"an unknown policy", block,
       with([](auto& o) { o.thread_safety_policy = static_cast<MND_thread_safety_t>(12345); }),
       MND_ERROR_bad_value},
      {"an unknown policy for a face", Faces(block)[0],
       with([](auto& o) { o.thread_safety_policy = static_cast<MND_thread_safety_t>(12345); }),
       MND_ERROR_wrong_entity},
      {"an invalid version", block, with([](auto& o) { o.mnd_version = -1; }),
       MND_ERROR_invalid_version},
      {"a later release", block, with([](auto& o) { o.mnd_version = 999999; }),
       MND_ERROR_unsupported_version},
      {"a tolerance that is not a number", block,
       with([](auto& o) { o.tolerance = std::numeric_limits<double>::quiet_NaN(); }),
       MND_ERROR_bad_value},
  };
  MX_EDGE_t sentinel = 0;
  for (const auto& [what, target, options, expected] : cases) {
    SCOPED_TRACE(what);
    const auto before = Digest();
    // Recognisable values, so that a refusal which cleared or filled the results would show. The
    // pointer leads to a local variable, so it must never reach the function that frees results.
    results_ = {.n_healed_edges = 7, .healed_edges = &sentinel};
    tracking_ = {};
    EXPECT_EQ(MND_BODY_heal_edges(target, &options, &results_, &tracking_), expected);
    EXPECT_EQ(results_.n_healed_edges, 7);
    EXPECT_EQ(results_.healed_edges, &sentinel);
    EXPECT_EQ(tracking_.n_track_records, 0);
    EXPECT_EQ(Digest(), before);
  }
  // Drops the pointer to the local sentinel before the fixture's destructor frees results_.
  results_ = {};
  EXPECT_EQ(MND_BODY_heal_edges(block, nullptr, &results_, &tracking_), MND_ERROR_bad_value);
  EXPECT_EQ(MND_BODY_heal_edges(block, &options_, nullptr, &tracking_), MND_ERROR_bad_value);
  EXPECT_EQ(MND_BODY_heal_edges(block, &options_, &results_, nullptr), MND_ERROR_bad_value);
  EXPECT_EQ(MND_BODY_heal_edges_r_f(nullptr), MND_ERROR_bad_value);
}

TEST_F(HealEdges, ReadsOlderLayouts) {
  const MX_BODY_t block = Block(1, 1, 1);
  // Layout 3 has no policy: the default, the thread chain, applies whatever follows it.
  options_.o_t_version = 3;
  options_.thread_safety_policy = MND_thread_safety_held_partition;
  EXPECT_OK(Heal(block));
  // Layout 1 reads no behaviour version.
  options_ = MND_BODY_heal_edges_o_defaults;
  options_.o_t_version = 1;
  // The default layout refuses this same value as an invalid version, so success here shows that
  // the field is not read.
  options_.mnd_version = -1;
  EXPECT_OK(Heal(block));
}

TEST_F(HealEdges, PutsAnEdgeThatLeftItsPlanesBackOnThem) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_EDGE_t edge = EdgeAt(block, {0.5, 0, 1});
  // Lifts the curve off the top plane while it stays in the plane of the side face, so one of its
  // two faces is enough to make the edge bad.
  ShiftCurve(edge, {0, 0, kLift});
  // Makes sure that the damage is seen before healing; otherwise the empty list of faults at the
  // end would prove nothing.
  ASSERT_THAT(Faults(block), ::testing::Not(IsEmpty()));
  ASSERT_OK(Heal(block));
  // Asks that the edge is among the healed ones and not that it is alone, since its neighbours may
  // be rebuilt with it. The loop then holds every listed edge to the same standard.
  EXPECT_THAT(Healed(), ::testing::Contains(edge));
  for (const MX_EDGE_t healed : Healed()) {
    EXPECT_EQ(ClassOf(CurveOf(healed)), MX_CLASS_line);
    EXPECT_LT(DistanceFromFaces(healed), 1e-8);
  }
  EXPECT_EQ(tracking_.n_track_records, 0);
  EXPECT_THAT(Faults(block), IsEmpty());
  EXPECT_FALSE(HasEdgeAttribute(block));
}

TEST_F(HealEdges, TurnsANearlyUprightHoleUprightOnceItHealsAnything) {
  for (const bool moveEdge : {true, false}) {
    SCOPED_TRACE(moveEdge ? "with a bad edge" : "without");
    const MX_BODY_t plate = DrilledPlate(1);
    // Relies on the face of the hole being the last one of the plate.
    const MX_FACE_t hole = Faces(plate).back();
    const double half = kPlatePitch / 2;
    // Turns the cylinder by 5e-7 about a line along x through the middle of the hole, so that its
    // axis leans but its centre stays put.
    TiltSurface(hole, {{half, half, kPlateThickness / 2}, {1, 0, 0}}, 5e-7);
    // Set a little below the tilt of 5e-7, to leave room for rounding while still proving that the
    // hole leans.
    ASSERT_GT(TiltFromZ(hole), 4e-7);
    if (moveEdge) ShiftCurve(EdgeAt(plate, {half, 0, kPlateThickness}), {0, 0, kLift});
    // The second round uses the same structure, so what the first one returned is released here.
    MND_BODY_heal_edges_r_f(&results_);
    ASSERT_OK(Heal(plate));
    if (moveEdge) {
      EXPECT_LT(TiltFromZ(hole), 1e-11);
      EXPECT_THAT(Faults(plate), IsEmpty());
    } else {
      // A tilt alone does not start any repair: without a bad edge the hole leans as before and
      // nothing is listed.
      EXPECT_GT(TiltFromZ(hole), 4e-7);
      EXPECT_EQ(results_.n_healed_edges, 0);
    }
  }
}

TEST_F(HealEdges, PutsTheModelBackWhenItCannotFinish) {
  const MX_BODY_t block = Block(1, 1, 1);
  ShiftCurve(EdgeAt(block, {0.5, 0, 1}), {0, 0, kLift});
  // Taken after the damage, so the model has to come back with its bad edge and not in a
  // half-healed state.
  const auto before = Digest();
  // Makes this function fail inside the call, at a point where the model may already have been
  // changed. The error has to come through to the caller unchanged.
  Fail("MX_ENTITY_delete_attribs", MX_ERROR_failed);
  EXPECT_EQ(Heal(block), MX_ERROR_failed);
  // Lifted before the digest is taken, so that the forced failure cannot affect the comparison.
  ClearFailures();
  EXPECT_EQ(Digest(), before);
  EXPECT_EQ(results_.n_healed_edges, 0);
  EXPECT_EQ(results_.healed_edges, nullptr);
}

TEST_F(HealEdges, ListsNoEdgeMovedBeyondWhatTheToleranceAllows) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_EDGE_t edge = EdgeAt(block, {0.5, 0, 1});
  // Twenty times kLift. The call still succeeds, but the edge must not be reported as healed.
  ShiftCurve(edge, {0, 0, 1e-5});
  ASSERT_OK(Heal(block));
  EXPECT_THAT(Healed(), ::testing::Not(::testing::Contains(edge)));
}

TEST_F(HealEdges, ResetsAToleranceThatAnEdgeDoesNotNeed) {
  const MX_BODY_t block = Block(1, 1, 1);
  const MX_EDGE_t edge = EdgeAt(block, {0.5, 0, 1});
  // The curve stays exactly on its planes and just the tolerance is loosened, so the edge needs no
  // new shape, only its precision reset.
  ASSERT_OK(MX_STANDIN_force_precision(edge, 1e-5));
  ASSERT_OK(Heal(block));
  EXPECT_THAT(Healed(), ::testing::Contains(edge));
  EXPECT_EQ(Precision(edge), 5e-9);
  EXPECT_THAT(Faults(block), IsEmpty());
}

TEST_F(HealEdges, RemovesAnEdgeBetweenFacesOnOnePlaneWhenAllowed) {
  for (const bool merge : {true, false}) {
    SCOPED_TRACE(merge ? "merging" : "not merging");
    const MX_BODY_t block = BlockWithSplitTop();
    // Divides the top into two coplanar faces, which is why the block has 7 faces while the edge
    // exists and 6 once it is gone.
    const MX_EDGE_t divider = EdgeAt(block, {0.5, 0.5, 1});
    // Read before healing, because a removed edge can no longer be asked for its vertices.
    const std::array<MX_VERTEX_t, 2> ends = EndsOf(divider);
    ShiftCurve(divider, {0, 0, kLift});
    options_.merge_edges = merge ? MX_LOGICAL_true : MX_LOGICAL_false;
    MND_BODY_heal_edges_r_f(&results_);
    MX_TOPOL_track_r_f(&tracking_);
    ASSERT_OK(Heal(block));
    // Holds in both rounds: a removed edge is reported through the tracking and not as healed, and
    // one that has to stay is not listed either.
    EXPECT_THAT(Healed(), ::testing::Not(::testing::Contains(divider)));
    if (!merge) {
      EXPECT_TRUE(Exists(divider));
      EXPECT_EQ(Faces(block).size(), 7u);
      EXPECT_EQ(tracking_.n_track_records, 0);
      continue;
    }
    EXPECT_FALSE(Exists(divider));
    EXPECT_EQ(Faces(block).size(), 6u);
    ASSERT_EQ(tracking_.n_track_records, 1);
    const MX_TOPOL_track_record_r_t& record = tracking_.track_records[0];
    EXPECT_EQ(record.track, MX_TRACK_merged);
    // The record names the edge first and then those of its end vertices that vanished with it, in
    // the order of EndsOf. A vertex that still exists is left out.
    std::vector<MX_TOPOL_t> originals{divider};
    std::vector<MX_CLASS_t> classes{MX_CLASS_edge};
    for (const MX_VERTEX_t end : ends) {
      if (Exists(end)) continue;
      originals.push_back(end);
      classes.push_back(MX_CLASS_vertex);
    }
    // Has to stop the test on a mismatch, since the lengths of the arrays read below are taken
    // from the expected lists.
    ASSERT_EQ(record.n_original_topols, static_cast<int>(originals.size()));
    EXPECT_EQ(std::vector(record.original_topols, record.original_topols + originals.size()),
              originals);
    EXPECT_EQ(std::vector(record.original_classes, record.original_classes + classes.size()),
              classes);
    // Nothing takes the place of the removed entities, so the record has originals and no
    // products.
    EXPECT_EQ(record.n_product_topols, 0);
    EXPECT_EQ(record.product_topols, nullptr);
    EXPECT_THAT(Faults(block), IsEmpty());
  }
}

TEST_F(HealEdges, FreesTheResultsOnceAndOnlyOnce) {
  const MX_BODY_t block = Block(1, 1, 1);
  ShiftCurve(EdgeAt(block, {0.5, 0, 1}), {0, 0, kLift});
  ASSERT_OK(Heal(block));
  ASSERT_GT(results_.n_healed_edges, 0);
  // The count is a marker without records behind it. It has to go back to 0 before the tracking is
  // freed, or that call would look for three records.
  tracking_.n_track_records = 3;  // a structure that the call must not touch
  EXPECT_OK(MND_BODY_heal_edges_r_f(&results_));
  EXPECT_EQ(results_.n_healed_edges, 0);
  EXPECT_EQ(results_.healed_edges, nullptr);
  EXPECT_EQ(tracking_.n_track_records, 3);
  tracking_.n_track_records = 0;
  EXPECT_OK(MX_TOPOL_track_r_f(&tracking_));
  // Reached after both structures are freed, so any allocation still open here would be a leak of
  // the healing call.
  EXPECT_EQ(AllocationCount(), 0);
  // The first call left a null array and a zero count, so freeing again finds nothing to release
  // and succeeds.
  EXPECT_OK(MND_BODY_heal_edges_r_f(&results_));
  EXPECT_EQ(results_.healed_edges, nullptr);
}

class HealEdgesReport : public ReportTest {};

TEST_F(HealEdgesReport, JournalsOnlyTheCallsWhoseLayoutItKnows) {
  const MX_BODY_t block = Block(1, 1, 1);
  // The damage is done before the report starts, and it gives the journalled call an edge to heal
  // and so something to return.
  ShiftCurve(EdgeAt(block, {0.5, 0, 1}), {0, 0, kLift});
  MND_BODY_heal_edges_o_t options = MND_BODY_heal_edges_o_defaults;
  MND_BODY_heal_edges_r_t results{};
  MX_TOPOL_track_r_t tracking{};
  ASSERT_OK(Start());
  options.o_t_version = 0;
  EXPECT_EQ(MND_BODY_heal_edges(block, &options, &results, &tracking), MND_ERROR_bad_value);
  options.o_t_version = 2;
  EXPECT_OK(MND_BODY_heal_edges(block, &options, &results, &tracking));
  ASSERT_OK(Stop());
  const std::string calls = All("Function") + "[@name='MND_BODY_heal_edges']";
  // Two calls were made, but the one with layout 0 leaves no entry, so just the call with layout 2
  // is counted.
  EXPECT_EQ(Count(calls), 1);
  // Journalled in the newest layout, with what it returned.
  EXPECT_THAT(Text(), ::testing::HasSubstr("MND_BODY_heal_edges_o_t"));
  EXPECT_THAT(Text(), ::testing::HasSubstr("healed_edges"));
  EXPECT_THAT(Text(), ::testing::HasSubstr("tracking"));
  // These structures are local and not held by the HealEdges fixture, so the test has to free them
  // itself.
  EXPECT_OK(MND_BODY_heal_edges_r_f(&results));
  EXPECT_OK(MX_TOPOL_track_r_f(&tracking));
}

}  // namespace
