/*
 * Runs the wrappers around kernel faces, bodies and edges on small real bodies and compares their
 * answers with independent queries on the same entities. Most tests follow one path: build a body,
 * damage it or plant something in it, call the wrapper, then look at the body, the fault list or
 * the tracking. Kernel errors are provoked by naming a kernel function to Fail, which shows what a
 * wrapper hands back and what it leaves behind. The last part covers chords, which own a kernel
 * curve and have to manage its lifetime.
 */
#include <optional>

#include <gmock/gmock.h>

#include <vormel/curve.h>
#include <vormel/sheets.h>

#include "bcurve_fixtures.h"
#include "core/kw/body.h"
#include "core/kw/edge.h"
#include "core/kw/edge_chord.h"
#include "core/kw/face.h"
#include "kernel/kernel_result.h"
#include "support/builders.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/geoms.h"
#include "support/library/fault_count.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix {
namespace {

using namespace support;
using testing::Each;
using testing::Field;
using testing::IsEmpty;
using testing::Not;
using TopologyWrappers = OperationTest;

// Put into a list beforehand to tell replacing from appending. Its token is one that the damage
// done in these tests does not produce, so finding it means that the old entry survived.
const FaultRecord kOldFault{MX_FAULT_corrupt, 1, 2, {3, 4, 5}};

TEST_F(TopologyWrappers, KeepTheTagTheyWereMadeFor) {
  const KW_Face missing(0);
  EXPECT_EQ(missing.OriginalTag(), 0);
  EXPECT_EQ(missing.WorkingTag(), 0);

  const MX_BODY_t block = Block();
  const KW_Face face(Faces(block)[0]);
  EXPECT_EQ(face.WorkingTag(), face.OriginalTag());
}

TEST_F(TopologyWrappers, TellTheKindOfBody) {
  EXPECT_EQ(KW_Body(Block(), 0).BodyKind(), KW_Body::Kind::kSolid);
  EXPECT_EQ(KW_Body(RectangleSheet(), 0).BodyKind(), KW_Body::Kind::kSheet);
  EXPECT_EQ(KW_Body(Wire({{0, 0, 0}, {1, 0, 0}}), 0).BodyKind(), KW_Body::Kind::kWire);
  EXPECT_EQ(KW_Body(0, 0).BodyKind(), KW_Body::Kind::kOther);
}

TEST_F(TopologyWrappers, ReplaceOrAppendTheFaultsOfABody) {
  const MX_BODY_t block = Block();
  CrossLoop(Loops(Faces(block)[0])[0]);
  KW_Body body(block, 0);

  std::vector<FaultRecord> faults{kOldFault};
  // Check on a body drops what the list held, so the old fault is gone afterwards.
  body.Check(faults);
  ASSERT_THAT(faults, Not(IsEmpty()));
  EXPECT_THAT(faults, Each(Field(&FaultRecord::token, Not(MX_FAULT_corrupt))));
  const std::size_t found = faults.size();

  // The entries already there are kept and repeats are not filtered out, so the same faults now
  // stand in the list twice.
  body.CheckIntoList(faults);
  EXPECT_EQ(faults.size(), 2 * found);

  std::vector<FaultRecord> none;
  KW_Body(Block(), 0).Check(none);
  EXPECT_THAT(none, IsEmpty());
}

TEST_F(TopologyWrappers, FilterTheFaultsOfAFaceByToken) {
  const MX_BODY_t block = Block();
  const MX_FACE_t crossed = Faces(block)[0];
  CrossLoop(Loops(crossed)[0]);
  KW_Face face(crossed);

  std::vector<FaultRecord> untouched{kOldFault};
  // Unlike Check on a body, this neither replaces the list nor adds to it, although the face is
  // crossed. The faults of a face come from CheckIntoList and the two filtering methods below.
  face.Check(untouched);
  EXPECT_EQ(untouched.size(), 1u);

  std::vector<FaultRecord> all{kOldFault}, crossings{kOldFault}, inconsistent;
  face.CheckIntoList(all);
  face.CheckState13804(crossings);
  face.CheckState13826(inconsistent);
  ASSERT_GT(all.size(), 1u);
  EXPECT_EQ(all.front().token, kOldFault.token);
  ASSERT_GT(crossings.size(), 1u);
  EXPECT_THAT(std::vector(crossings.begin() + 1, crossings.end()),
              Each(Field(&FaultRecord::token, MX_FAULT_boundary_crosses)));
  EXPECT_THAT(inconsistent, Each(Field(&FaultRecord::token, MX_FAULT_inconsistent_loops)));

  // A failed kernel check adds nothing to the list, so an empty list alone does not tell a caller
  // that the face is sound.
  Fail("MX_FACE_check", MX_ERROR_failed, {.times = kAlways});
  std::vector<FaultRecord> afterFailure;
  face.CheckState13804(afterFailure);
  EXPECT_THAT(afterFailure, IsEmpty());
}

TEST_F(TopologyWrappers, AppendTheFaultsOfAnEdge) {
  const MX_BODY_t block = Block();
  const MX_EDGE_t shifted = Edges(block)[0];
  ShiftCurve(shifted, {0, 0, 1e-3});
  std::vector<FaultRecord> faults{kOldFault};
  // On an edge Check appends, where on a body it replaces; a caller that reuses a list has to know
  // which one it calls.
  KW_Edge(shifted).Check(faults);
  ASSERT_GT(faults.size(), 1u);
  EXPECT_EQ(faults.front().token, kOldFault.token);
}

TEST_F(TopologyWrappers, MeasureAnEdgeOnce) {
  const MX_EDGE_t edge = Edges(Block(0.1, 0.2, 0.3))[0];
  KW_Edge wrapper(edge);
  double length = -1;
  ASSERT_TRUE(wrapper.Length(length));
  EXPECT_NEAR(length, LengthOf(edge), 1e-12);

  Fail("MX_CURVE_find_length", MX_ERROR_failed, {.times = kAlways});
  double again = -1;
  // The kernel can no longer measure, so this answer can only come from the length kept by the
  // first call.
  EXPECT_TRUE(wrapper.Length(again));
  EXPECT_EQ(again, length);
}

TEST_F(TopologyWrappers, TakeAnUnmeasurableEdgeAsOfNoLength) {
  const MX_EDGE_t edge = Edges(Block())[0];
  for (const MX_ERROR_t code : {MX_ERROR_interval_too_short, MX_ERROR_bad_interval}) {
    // A fresh wrapper for each code, because a length once found is kept and would hide the second
    // error.
    KW_Edge wrapper(edge);
    Fail("MX_CURVE_find_length", code);
    double length = -1;
    EXPECT_TRUE(wrapper.Length(length));
    EXPECT_EQ(length, 0.0);
  }

  KW_Edge wrapper(edge);
  Fail("MX_CURVE_find_length", MX_ERROR_failed);
  double length = -1;
  // Any other error is reported and not remembered. The failure is set for one call only, so the
  // next line measures again and succeeds.
  EXPECT_FALSE(wrapper.Length(length));
  EXPECT_TRUE(wrapper.Length(length));
  EXPECT_GT(length, 0.0);
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

using namespace support;
using FaceAndBodyEdits = OperationTest;

TEST_F(FaceAndBodyEdits, FindFacesNarrowAlongTheirLongestEdge) {
  const struct {
    const char* name;
    MX_BODY_t body;
    bool narrow;
  } cases[] = {
      {"wide triangle", PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.05, 2e-4, 0}}), false},
      {"square", RectangleSheet(), false},
      {"tiny triangle", PolygonSheet({{0, 0, 0}, {5e-5, 0, 0}, {0, 5e-5, 0}}), true},
      {"needle", PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.05, 5e-5, 0}}), true},
      {"holed strip",
       PolygonSheet({{0, 0, 0}, {0.1, 0, 0}, {0.1, 5e-5, 0}, {0, 5e-5, 0}},
                    {{{0.01, 1e-5, 0}, {0.01, 2e-5, 0}, {0.02, 2e-5, 0}}}),
       false},
  };
  // With a limit of 1e-4 the triangle 2e-4 high is wide and the one 5e-5 high is a needle. The
  // tiny triangle counts as narrow because it is below the limit in every direction. The strip is
  // only 5e-5 wide, but its hole gives it a second loop, and such a face is not taken as narrow.
  for (const auto& [name, body, narrow] : cases) {
    SCOPED_TRACE(name);
    KW_Face face(Faces(body)[0]);
    EXPECT_EQ(face.IsNarrowByEdges(1e-4), narrow);
  }
  KW_Face strip(Faces(RectangleSheet(0.1, 5e-5))[0]);
  double measured = 0;
  EXPECT_TRUE(strip.IsSliverMeasured(1e-4, measured));
  EXPECT_GT(measured, 3e-5);
  EXPECT_FALSE(KW_Face(Faces(RectangleSheet(0.1, 2e-4))[0]).IsSliver(1e-4));
}

TEST_F(FaceAndBodyEdits, CollapseTheShortEdgesOfABody) {
  for (const int version : {Release(15, 0, 0), kCurrentBehaviour}) {
    SCOPED_TRACE(version);
    const MX_BODY_t block = Block();
    AddShortEdge(Edges(block)[0], 1e-6);
    // Counted after the short edge is added, so the collapse has to bring the number down by
    // exactly one.
    const std::size_t edges = Edges(block).size();
    KW_Body body(block, version);
    EXPECT_TRUE(body.CollapseShortEdges(1e-5, 1e-5));
    EXPECT_EQ(Edges(block).size(), edges - 1);
    EXPECT_EQ(FaultCount(block), 0);
    // Nothing shorter than the limit is left.
    EXPECT_TRUE(body.CollapseShortEdges(1e-5, 1e-5));
    EXPECT_EQ(Edges(block).size(), edges - 1);
  }
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

using namespace support;
using EdgeSplit = OperationTest;

MX_BODY_t WireOf(MX_CURVE_t curve) {
  return Get(MX_CURVE_make_wire_body, curve, CurveInterval(curve));
}

// Runs along the x axis with a loop of the height in the middle.
MX_CURVE_t LoopedCurve(double height) {
  // The x values climb to 2, step back to -1 and climb again, and that step back makes the loop.
  // The points lie symmetrically about x = 0.5, as -4 and 5, -2 and 3, 0 and 1, 2 and -1 each add
  // up to 1.
  return NewBCurve({{-4, 0, 0},
                    {-2, 0, 0},
                    {0, 0, 0},
                    {2, height, 0},
                    {-1, height, 0},
                    {1, 0, 0},
                    {3, 0, 0},
                    {5, 0, 0}});
}

TEST_F(EdgeSplit, SplitsAnEdgeWhereItsCurveCrossesItself) {
  const MX_CURVE_t looped = LoopedCurve(0.7);
  // A second curve of the same shape, which the split does not touch, to measure the pieces
  // against.
  const MX_CURVE_t copy = LoopedCurve(0.7);
  const MX_BODY_t wire = WireOf(looped);
  const MX_EDGE_t edge = Edges(wire)[0];
  ASSERT_GT(testing_bcurves::CheckFaultCount(CurveOf(edge)), 0);

  ScopedTracking tracking;
  // The result is 0 also when there was nothing to split, so the number of edges and the tracking
  // have to show that a split took place.
  ASSERT_EQ(KW_Edge(edge).SplitAtSelfIntersection(tracking), 0);
  const std::vector<int> edges = Edges(wire);
  ASSERT_EQ(edges.size(), 2u);
  for (const MX_EDGE_t piece : edges) {
    EXPECT_EQ(testing_bcurves::CheckFaultCount(CurveOf(piece)), 0);
    EXPECT_LT(testing_bcurves::Deviation(CurveOf(piece), copy), 1e-4);
  }
  ASSERT_EQ(tracking.n_track_records, 1);
  const MX_TOPOL_track_record_r_t& record = tracking.track_records[0];
  EXPECT_EQ(record.track, MX_TRACK_split);
  ASSERT_EQ(record.n_original_topols, 1);
  EXPECT_EQ(record.original_topols[0], edge);
  EXPECT_EQ(record.original_classes[0], MX_CLASS_edge);
  ASSERT_EQ(record.n_product_topols, 2);
  EXPECT_EQ(record.product_topols[0], edge);
  // The edge keeps its tag and comes first among the products. The order in which the body lists
  // its edges is not relied on, so the new edge is whichever of the two is not the old one.
  EXPECT_EQ(record.product_topols[1], edges[0] == edge ? edges[1] : edges[0]);
}

TEST_F(EdgeSplit, LeavesNoPieceBehindThatCouldNotBeAttached) {
  const MX_BODY_t wire = WireOf(LoopedCurve(0.7));
  // Taken before the split, so that a curve made for a piece and not deleted after the failed
  // attachment shows up as a surplus.
  const int curves = EntityCount(MX_CLASS_curve);
  Fail("MX_EDGE_attach_curves_2", MX_ERROR_failed, {.times = kAlways});
  Fail("MX_EDGE_attach_curves", MX_ERROR_failed, {.times = kAlways});
  ScopedTracking tracking;
  KW_Edge(Edges(wire)[0]).SplitAtSelfIntersection(tracking);
  EXPECT_GE(ClearFailures(), 2);
  // Both halves keep the curve they had; the pieces made for them go.
  EXPECT_EQ(EntityCount(MX_CLASS_curve), curves);
}

TEST_F(EdgeSplit, LeavesTheEdgeAloneWhenItCannotBeSplit) {
  // The second: a crossing that stays at the end of the piece cut off before it, as the kernel
  // finds it there again on the piece.
  for (const MX_CURVE_t curve : {NewBCurve({{0, 0, 0}, {1, 1, 0}, {2, 0, 0}}), LoopedCurve(1)}) {
    const MX_BODY_t wire = WireOf(curve);
    // The digest covers the wire, while the counts also catch curves and points left over that
    // belong to no body.
    const std::uint64_t before = DigestOf(wire);
    const int curves = EntityCount(MX_CLASS_curve), points = EntityCount(MX_CLASS_point);
    ScopedTracking tracking;
    EXPECT_EQ(KW_Edge(Edges(wire)[0]).SplitAtSelfIntersection(tracking), 0);
    EXPECT_EQ(DigestOf(wire), before);
    EXPECT_EQ(EntityCount(MX_CLASS_curve), curves);
    EXPECT_EQ(EntityCount(MX_CLASS_point), points);
    EXPECT_EQ(tracking.n_track_records, 0);
  }
}

}  // namespace
}  // namespace mendrix

namespace mendrix {
namespace {

using namespace support;
using EdgeChords = OperationTest;

TEST_F(EdgeChords, OwnTheirLinesAlsoWhenCopied) {
  // Held in an optional so that the original can be destroyed while its copy lives on. If both
  // shared one line, the copy's curve would be gone after the reset.
  std::optional<EdgeChord> chord(std::in_place, MX_VECTOR_t{0, 0, 0}, MX_VECTOR_t{1, 0, 0}, 7);
  ASSERT_TRUE(chord->curve);
  const EdgeChord copy = *chord;
  ASSERT_TRUE(copy.curve);
  EXPECT_NE(copy.curve.Get(), chord->curve.Get());
  EXPECT_EQ(copy.id, 7);
  EXPECT_EQ(copy.length, 1.0);
  chord.reset();
  EXPECT_TRUE(Exists(copy.curve.Get()));
  EXPECT_NEAR(DistanceTo(copy.curve.Get(), {0.5, 0.5, 0}), 0.5, 1e-12);

  const int calls = CallCount();
  {
    // Points 1e-9 apart are too close for a line, so the chord keeps its length but has no curve.
    // The inner scope ends before the calls are counted, which includes both destructors: making,
    // copying and destroying such a chord never reaches the kernel.
    const EdgeChord point({0, 0, 0}, {1e-9, 0, 0}, 1);
    const EdgeChord pointCopy = point;
    EXPECT_FALSE(pointCopy.curve);
    EXPECT_EQ(pointCopy.length, 1e-9);
  }
  EXPECT_EQ(CallCount(), calls);
}

}  // namespace
}  // namespace mendrix
