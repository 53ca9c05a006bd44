// Deleting, imprinting, repairing and putting out faces.
#include "api/track_record.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/imprint.h"
#include "kernel/face/repair.h"
#include "kernel/face/trimmed_output.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/geometry.h"
#include "support/library/operation_test.h"
#include "support/measures.h"

namespace mendrix::ToMXApi::Face {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAreArray;

using FaceDeletion = OperationTest;

// `face_` is read from `sheet_`, so the sheet has to be declared first.
class FaceEdits : public OperationTest {
 protected:
  const MX_BODY_t sheet_ = RectangleSheet();
  const MX_FACE_t face_ = Faces(sheet_)[0];
};

// The fillet is the last face of the body. The neighbours grow back into the sharp edge, so the
// volume returns to that of the full block, 0.1 cubed or 1e-3. The scoped mode is needed for the
// deletion to reach the track list.
TEST_F(FaceDeletion, AFilletGoesAndIsRecorded) {
  const ScopedTrackMode tracked(TrackMode::kReportRecords);
  const MX_BODY_t body = FilletedBlock();
  const MX_FACE_t fillet = Faces(body).back();
  ASSERT_OK(DeleteFacesTracked({fillet}, /*rollBack=*/false, /*track=*/true));
  EXPECT_THAT(body, ChecksClean());
  EXPECT_NEAR(Volume(body), 1e-3, 1e-12);
  EXPECT_THAT(GetCurrentTrackList().Records(),
              ElementsAre(TrackRecord::Deletion({fillet}, MX_CLASS_face)));
}

// The neighbours of a block's face are two pairs of parallel planes, which cannot meet to close
// the hole. With `rollBack` the failed attempt has to leave the model as it was.
TEST_F(FaceDeletion, AWoundThatCannotCloseChangesNothing) {
  const MX_BODY_t block = Block();
  const auto before = Digest();
  EXPECT_NE(DeleteFacesTracked({Faces(block)[1]}, /*rollBack=*/true, /*track=*/false), 0);
  EXPECT_EQ(Digest(), before);
}

// The strip is three squares in a row, and without the middle one the outer two no longer touch.
TEST_F(FaceDeletion, ASheetThatFallsApartSaysSo) {
  for (const bool allowed : {true, false}) {
    const MX_BODY_t strip = Polyhedron(
        {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {3, 1, 0}},
        {{0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}}, MX_BODY_type_sheet);
    // The error does not mean that nothing happened: when falling apart is not allowed, the middle
    // face is gone all the same and the strip is down to a single face. When it is allowed, the
    // body keeps both pieces.
    EXPECT_EQ(DeleteFromBody(Faces(strip)[1], {.allowDisconnected = allowed, .lastFaceToo = true}),
              allowed ? 0 : MX_ERROR_body_fell_apart);
    EXPECT_THAT(Faces(strip), SizeIs(allowed ? 2 : 1));
  }
}

TEST_F(FaceEdits, TheLastFaceGoesWhenThatIsAllowed) {
  ASSERT_OK(DeleteFromBody(face_, {.lastFaceToo = true}));
  EXPECT_FALSE(Exists(face_));
  // The body outlives its last face as an empty body, so its tag stays valid.
  EXPECT_EQ(TypeOf(sheet_), MX_BODY_type_empty);
}

TEST_F(FaceDeletion, ACavityBecomesASolidOfItsOwn) {
  const MX_BODY_t hollow = HollowBlock(0.1, 0.02);
  const Tags faces = Faces(hollow);
  Tags bodies;
  // The first six faces are the outside of the block and the rest bound the cavity. Taking the
  // cavity's faces out gives a separate solid of six faces and fills the block up to its full
  // 1e-3.
  ASSERT_OK(RemoveToSolidBodies({faces.begin() + 6, faces.end()}, bodies));
  ASSERT_THAT(bodies, SizeIs(1));
  EXPECT_THAT(Faces(bodies[0]), SizeIs(6));
  EXPECT_NEAR(Volume(hollow), 1e-3, 1e-12);
}

TEST_F(FaceEdits, ImprintsGiveTheNewEdgesAndFaces) {
  Tags edges, faces;
  // The circle floats 0.01 above the sheet and is dropped onto it along the normal. It closes on
  // itself, so a single new edge splits the face, and `faces` holds the parts on both sides.
  ASSERT_OK(ImprintNormalCurves(face_, {NewCircle({0.03, 0.03, 0.01}, {0, 0, 1}, 0.01)}, 1e-6,
                                edges, faces));
  ASSERT_THAT(edges, SizeIs(1));
  EXPECT_THAT(faces, UnorderedElementsAreArray(Faces(edges[0])));

  // After the split `face_` may be either part, so the outer one is looked up by a point outside
  // the circle.
  const MX_FACE_t outer = FaceAt(sheet_, {0.09, 0.09, 0});
  // The line at x = 0.06 passes clear of the circle, which ends at x = 0.04. It cuts the outer
  // part in two, which makes three faces.
  ASSERT_OK(
      ImprintCurveVectors(outer, NewLine({0.06, 0, 0}, {0.06, 1, 0}), {0, 0.1}, edges, faces));
  EXPECT_THAT(edges, SizeIs(1));
  EXPECT_THAT(Faces(sheet_), SizeIs(3));
  EXPECT_THAT(sheet_, ChecksClean());
}

TEST_F(FaceEdits, AProjectedCurveSplitsTheFace) {
  // The line starts at y = -0.01 and its interval is 0.12 long, so it ends at y = 0.11. It
  // overshoots the sheet at both sides, and the projection therefore cuts right across it.
  const MX_CURVE_t above = NewLine({0.05, -0.01, 0.01}, {0.05, 1, 0.01});
  ASSERT_OK(ProjectCurveGuarded(face_, {above}, {{0, 0.12}}, /*rollBack=*/true));
  EXPECT_THAT(Faces(sheet_), SizeIs(2));
  EXPECT_THAT(sheet_, ChecksClean());
}

TEST_F(FaceEdits, OnlyEdgesThroughThePositionAreSplitOrMet) {
  Tags met;
  // The line pierces the plane of the sheet at {0.05, 0, 0}, the middle of the first edge. The
  // other three edges are not met.
  ASSERT_OK(IntersectCurve(face_, NewLine({0.05, 0, -1}, {0.05, 0, 1}), {0, 2}, met));
  EXPECT_THAT(met, ElementsAre(Edges(face_)[0]));
  // Splitting at that same point divides one edge of four, which gives five.
  ASSERT_OK(SplitEdgesAt(face_, {0.05, 0, 0}, 1e-6));
  EXPECT_THAT(Edges(face_), SizeIs(5));
}

TEST_F(FaceEdits, UnslitClosesALensBetweenTwoEdges) {
  // A square has four edges, so there is no pair to bring together.
  EXPECT_EQ(Unslit(face_, 1e-4), MX_ERROR_unsuitable_entity);
  Tags edges, faces;
  // The bow starts and ends at the ends of the block's own edge and strays from it by no more than
  // 4e-5, less than the width of 1e-4 allowed below. Edge and bow enclose a face of two edges.
  const MX_CURVE_t bow = NewBCurve({{0, 0, 0}, {0.05, 4e-5, 0}, {0.1, 0, 0}});
  const MX_BODY_t block = Block();
  ASSERT_OK(ImprintCurveVectors(Faces(block)[0], bow, {0, 1}, edges, faces));
  const MX_FACE_t lens = FaceAt(block, {0.05, 1e-5, 0});
  ASSERT_OK(Unslit(lens, 1e-4));
  EXPECT_FALSE(Exists(lens));
  EXPECT_THAT(Edges(block), SizeIs(12));
  // The edge that is left gets the full width that was passed in as its precision, not the smaller
  // gap that was really there.
  EXPECT_EQ(Precision(EdgeAt(block, {0.05, 0, 0})), 1e-4);
  EXPECT_THAT(block, ChecksClean());
}

TEST_F(FaceEdits, DetachingStripsTheFaceAndItsFins) {
  // A tolerant edge puts curves on the fins, so that there is something for the detaching to strip
  // there.
  MakeTolerant(Edges(face_)[0], 1e-5);
  const MX_SURF_t surf = SurfOf(face_);
  ASSERT_OK(DetachGeomsKeepingPosition(face_, /*deleteDetached=*/false));
  EXPECT_EQ(SurfOf(face_), 0);
  EXPECT_EQ(CurveOf(Fins(face_)[0]), 0);
  // The surface is off the face but still in the model, since `deleteDetached` is false. It is
  // then the caller's to delete.
  EXPECT_TRUE(Exists(surf));
}

TEST_F(FaceEdits, AFailedFitLeavesTheOldSurfaceOnTheFace) {
  const MX_SURF_t old = SurfOf(face_);
  // The old surface has to be taken off before a new one is fitted. If the fit fails it must be
  // put back, or the face would be left without any.
  Fail("MX_FACE_attach_surf_fitting", MX_ERROR_failed);
  EXPECT_EQ(AttachSurfFitting(face_), MX_ERROR_failed);
  EXPECT_EQ(SurfOf(face_), old);

  ASSERT_OK(AttachSurfFitting(face_));
  // After a fit that succeeds the old surface is deleted, so tags kept from before are no longer
  // valid.
  EXPECT_FALSE(Exists(old));
  EXPECT_THAT(sheet_, ChecksClean());

  // A face that starts out with no surface can be fitted as well, because the edges supply the
  // shape. For the same reason a missing edge curve is an error.
  RemoveGeometry(face_);
  ASSERT_OK(AttachSurfFitting(face_));
  EXPECT_THAT(sheet_, ChecksClean());

  RemoveGeometry(Edges(face_)[0]);
  EXPECT_EQ(AttachSurfFitting(face_), MX_ERROR_missing_geometry);
}

TEST_F(FaceEdits, ARepairThatBreaksDownIsContained) {
  const auto before = Digest();
  // The list starts out filled to show that a failed repair empties it.
  Tags products{face_};
  Fail("MX_FACE_repair", 947, {.severity = MX_SEVERITY_serious});
  // The kernel's code reaches the caller unchanged in spite of the serious severity. The next call
  // works again, and on a sound face it alters nothing.
  EXPECT_EQ(RepairProtected(face_, products), 947);
  EXPECT_THAT(products, IsEmpty());
  EXPECT_OK(RepairProtected(face_, products));
  EXPECT_EQ(Digest(), before);
}

TEST_F(FaceEdits, ReparameterisingSaysWhetherAnythingChanged) {
  const MX_FACE_t spline = Faces(SplineSheet())[0];
  bool changed = false;
  // The surface is stretched to the range asked for, so its u parameter ends at 5.
  ASSERT_OK(ReparameteriseSurf(
      spline, &changed, {.uRange = MX_INTERVAL_t{2, 5}, .toRanges = true, .rollBack = true}));
  EXPECT_TRUE(changed);
  EXPECT_EQ(SurfBox(SurfOf(spline)).umax, 5);
  EXPECT_THAT(BodyOf(spline), ChecksClean());
  // `changed` is still true from the call before, so it has to be written even when there is
  // nothing to do.
  ASSERT_OK(ReparameteriseSurf(face_, &changed, {}));
  EXPECT_FALSE(changed);
}

TEST_F(FaceEdits, TrimmedOutputNamesWhereEachCurveCameFrom) {
  MX_SURF_t surf = 0;
  bool sense = false;
  std::vector<MX_INTERVAL_t> intervals;
  Tags spcurves, originals;
  ASSERT_OK(OutputSurfTrimmedGuarded(face_, surf, sense, intervals, spcurves, originals, true));
  EXPECT_TRUE(sense);
  ASSERT_THAT(originals, UnorderedElementsAreArray(Fins(face_)));
  // The fins may come in any order, but entry i of each list belongs together: the start of curve
  // i has to lie on the edge of fin i.
  for (std::size_t i = 0; i < originals.size(); ++i)
    EXPECT_LT(DistanceTo(EdgeOf(originals[i]), CurvePoint(spcurves[i], intervals[i].low)), 1e-8);

  const MX_FACE_output_surf_trimmed_o_t defaults = MX_FACE_output_surf_trimmed_o_defaults;
  MX_SURF_trim_data_t data{};
  std::vector<TrackRecord> records;
  ASSERT_OK(OutputTrimmedSurface(face_, 1e-5, defaults.style, sense, surf, data, records));
  // One record for the face and one for each of its four edges. The face comes first, with the
  // surface derived from it.
  ASSERT_THAT(records, SizeIs(5));
  EXPECT_EQ(records[0], TrackRecord(face_, MX_CLASS_face, TrackType::kDerived, surf));
  // This relies on both outputs listing their curves in the same order: `originals` is from the
  // first call and `data` from the second.
  EXPECT_EQ(records[1], TrackRecord(EdgeOf(originals[0]), MX_CLASS_edge, TrackType::kDerived,
                                    data.spcurves[0]));
  // The arrays in `data` are allocated by the kernel and belong to the caller, who has to free
  // each of them.
  for (void* array :
       std::initializer_list<void*>{data.spcurves, data.intervals, data.trim_loop, data.trim_set})
    MX_MEMORY_free(array);
}

}  // namespace
}  // namespace mendrix::ToMXApi::Face
