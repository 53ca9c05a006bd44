// Track records, the entity tracker, the group manager and attribute snapshots.
#include <stdexcept>

#include <gmock/gmock.h>

#include <vormel/euler.h>
#include <vormel/group.h>

#include "api/attrib_snapshot.h"
#include "api/entity_tracker.h"
#include "api/group_manager.h"
#include "api/library_report.h"
#include "api/scoped_mark.h"
#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {

// This stands outside the unnamed namespace so that GoogleTest finds it by argument-dependent
// lookup and prints records readably when a match fails.
void PrintTo(const TrackRecord& record, std::ostream* stream) {
  *stream << static_cast<int>(record.Type()) << ": " << testing::PrintToString(record.Originals())
          << testing::PrintToString(record.OriginalClasses()) << " -> "
          << testing::PrintToString(record.Products());
}

namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Repeats the one class for each original: two faces give two face classes, and no originals give
// no classes. The originals are copied rather than moved because their size is read after them in
// the same list.
TrackRecord Record(TrackType type, MX_CLASS_t originalClass, Tags originals, Tags products) {
  return {originals, std::vector(originals.size(), originalClass), type, std::move(products)};
}

// The lists of faces and edges are taken once, from the untouched block, so what Split and Divide
// add later is not in them. The body has to be declared first, as both lists are read from it.
class Cube : public OperationTest {
 protected:
  // Returns the new edge.
  static MX_EDGE_t Split(MX_EDGE_t edge, MX_VERTEX_t* vertex = nullptr) {
    // The old edge keeps its tag on one piece, and the other piece comes back as the new edge.
    MX_EDGE_t added = 0;
    EXPECT_OK(MX_EDGE_imprint_point(edge, NewPoint(PositionAlong(edge)), vertex, &added));
    return added;
  }

  struct Halves {
    MX_FACE_t kept, added;
    MX_EDGE_t diagonal;
  };

  // Joins the corners at fins 0 and 2 of the first loop. On a four-sided face of the block these
  // lie opposite each other, so the new edge is a diagonal. The given face keeps its tag on one
  // half.
  static Halves Divide(MX_FACE_t face) {
    const MX_LOOP_t loop = Loops(face).front();
    Halves halves{.kept = face};
    EXPECT_OK(MX_LOOP_euler_make_edge_face(loop, Fins(loop)[0], Fins(loop)[2], &halves.added,
                                           &halves.diagonal));
    return halves;
  }

  // Merges `lost` into its neighbour across the edge.
  static void Merge(MX_EDGE_t edge, MX_FACE_t lost) {
    // The sense of the lost face's fin tells the kernel which side of the edge is to go; the other
    // face survives and grows over it.
    EXPECT_OK(MX_EDGE_euler_delete_with_face(edge, IsPositive(FinOf(edge, lost))));
  }

  // The group is of the general entity class so that it can mix faces, edges and even other
  // groups.
  MX_GROUP_t GroupOf(const Tags& members) const {
    return Get(MX_GROUP_create_from_entities, body, MX_CLASS_entity,
               static_cast<int>(members.size()), members.data());
  }

  static Tags Members(MX_GROUP_t group) { return Ask(MX_GROUP_ask_entities, group); }

  // Finds the attributes by which a tracker marks entities on the body, to show that none outlive
  // it.
  Tags TrackingMarks() const {
    return Ask(MX_PART_ask_all_attribs, body, Get(MX_ATTDEF_find, "MND__INTERNAL_TRACKING_ATTRIB"));
  }

  const MX_BODY_t body = Block();
  const Tags faces = Faces(body);
  const Tags edges = Edges(body);
  std::vector<TrackRecord> records;
};

using TrackList = Cube;

TEST_F(TrackList, RecordsOnlyWhileOnAndWritesToTheReport) {
  TrackRecordList& list = GetCurrentTrackList();
  // Recording is off to begin with; Append then drops the record and says so.
  EXPECT_FALSE(list.Append(TrackRecord::Creation({1})));
  list.SetEnabled(TrackMode::kReportRecords);
  {
    // The former mode returns at the closing brace, and the later appends rely on that.
    const ScopedTrackMode off(TrackMode::kOff);
    EXPECT_FALSE(list.Append(TrackRecord::Creation({2})));
  }

  // This face is divided before the mark, so its added half counts as existing then. After the
  // mark that half vanishes and faces[1] gains one, which gives one deletion and one creation. The
  // faces that keep their tags are not recorded.
  const Halves before = Divide(faces[0]);
  const ScopedMark mark;
  Merge(before.diagonal, before.added);
  const Halves after = Divide(faces[1]);
  EXPECT_TRUE(list.AppendFaceChangesSincePMark(mark.Tag()));
  // The kernel's record only points to these variables, so they have to live until the list has
  // taken it in.
  int original = 7, originalClass = MX_CLASS_edge, products[] = {7, 8};
  MX_TOPOL_track_record_r_t split{MX_TRACK_split, 1, &original, &originalClass, 2, products};
  EXPECT_TRUE(list.AppendKernelTracking({.n_track_records = 1, .track_records = &split}));
  list.Append({3, MX_CLASS_face, TrackType::kMadeFromFace, 4});
  list.Append({5, MX_CLASS_face, TrackType::kUnknown, 6});
  list.WriteToReport();

  const auto written = [](int type, MX_CLASS_t entityClass, Tags originals, Tags results) {
    return Record(static_cast<TrackType>(type), entityClass, originals, results);
  };
  // The records come in the order of writing, not in the order of the codes asked for: 60003
  // stands before 60001. The creations of 1 and 2 are missing because they were refused, and a
  // record of unknown type is written as 23872.
  EXPECT_THAT(ReadReportTrackRecords(GetCurrentReportHolder(), {60001, 60003, 60004, 60008, 23872}),
              ElementsAre(written(60003, 0, {}, {after.added}),
                          written(60001, MX_CLASS_face, {before.added}, {}),
                          written(60004, MX_CLASS_edge, {7}, {7, 8}),
                          written(60008, MX_CLASS_face, {3}, {4}),
                          written(23872, MX_CLASS_face, {5}, {6})));

  // Two originals with a single class. Append accepts the mismatch, and it shows only when the
  // record is written.
  list.Append({{1, 2}, {MX_CLASS_face}, TrackType::kMerged, {1}});
  EXPECT_THROW(list.WriteToReport(), std::out_of_range);
}

// The entity is followed from record to record. Replaced by 2 and then 2 deleted, 1 is gone; with
// the deletion first, 2 is not yet its successor and 1 survives. Being made from a face leaves
// that face alive, so the end of 2 does not touch 1. Without records the answer is false too, so
// false alone does not prove a deletion.
TEST(EntitySurvivesTracks, FollowsTheRecordsInOrder) {
  const TrackRecord replaced(1, MX_CLASS_face, TrackType::kGeometryReplaced, 2);
  const TrackRecord deleted = TrackRecord::Deletion({2}, MX_CLASS_face);
  const TrackRecord madeFromFace(1, MX_CLASS_face, TrackType::kMadeFromFace, 2);
  EXPECT_FALSE(EntitySurvivesTracks(std::vector{replaced, deleted}, 1));
  EXPECT_TRUE(EntitySurvivesTracks(std::vector{deleted, replaced}, 1));
  EXPECT_TRUE(EntitySurvivesTracks(std::vector{madeFromFace, deleted}, 1));
  EXPECT_FALSE(EntitySurvivesTracks({}, 1));
}

using Tracker = Cube;

// The face is divided before the mark, so the diagonal and both halves are there when the tracker
// starts. The rollback at the end of each round brings them back for the other version.
TEST_F(Tracker, FindsSplitsMergesAndDeletions) {
  const Halves halves = Divide(faces[1]);
  for (const int version : {kCurrentBehaviour, Release(36, 0, 0)}) {
    SCOPED_TRACE(version);
    ScopedMark mark;
    {
      // The tracker has its own scope so that its destructor runs before the marks are looked for.
      // After the rollback the check would prove nothing.
      MND_Tracker tracker(version);
      ASSERT_TRUE(tracker.ResetFromBody(body, {MX_CLASS_face, MX_CLASS_edge}));
      // An update without changes gives no records, and the tracker can go on to be updated again.
      ASSERT_TRUE(tracker.Update(body, records));
      EXPECT_THAT(records, IsEmpty());

      const MX_EDGE_t added = Split(edges[0]);
      Merge(halves.diagonal, halves.added);
      ASSERT_TRUE(tracker.Update(body, records));

      std::vector expected{
          Record(TrackType::kSplit, MX_CLASS_edge, {edges[0]}, {edges[0], added}),
          Record(TrackType::kMerged, MX_CLASS_face, {halves.kept, halves.added}, {halves.kept})};
      // Both versions report the split and the merge, but only the current behaviour reports the
      // edge that vanished with the merge.
      if (version == kCurrentBehaviour) {
        expected.push_back(TrackRecord::Deletion({halves.diagonal}, MX_CLASS_edge));
      }
      EXPECT_THAT(records, testing::UnorderedElementsAreArray(expected));
    }
    EXPECT_THAT(TrackingMarks(), IsEmpty());
    mark.RollBack();
  }
}

// The half with the original tag is the one merged away. What is left descends from faces[0] under
// another tag, and this is reported as derived, not as a split or a deletion.
TEST_F(Tracker, FindsAReplacement) {
  MND_Tracker tracker(kCurrentBehaviour, body, MX_CLASS_face);
  const Halves halves = Divide(faces[0]);
  Merge(halves.diagonal, halves.kept);
  ASSERT_TRUE(tracker.UpdateForClass(body, MX_CLASS_face, records));
  EXPECT_THAT(records,
              ElementsAre(Record(TrackType::kDerived, MX_CLASS_face, {faces[0]}, {halves.added})));
}

// Two trackers share the body, each with marks of its own.
TEST_F(Tracker, ReportsOnlyItsOwnMarks) {
  MND_Tracker ofFaces(kCurrentBehaviour, body, MX_CLASS_face);
  {
    MND_Tracker ofEdges(kCurrentBehaviour, body, MX_CLASS_edge);
    Divide(faces[0]);
    ASSERT_TRUE(ofEdges.Update(body, records));
    // Dividing the face makes a new edge, but it comes from no tracked edge, so the edge tracker
    // has nothing to tell.
    EXPECT_THAT(records, IsEmpty());
    // Asking for a class that the tracker was not set to follow fails instead of giving an empty
    // answer.
    EXPECT_FALSE(ofEdges.UpdateForClass(body, MX_CLASS_shell, records));
  }
  // The edge tracker is gone by now and must have left the marks of this one alone, which still
  // shows the one divided face.
  ASSERT_TRUE(ofFaces.Update(body, records));
  EXPECT_EQ(records.size(), 1u);
}

// Relations join faces into sets, and each set gives at most one record: its tracked members are
// the originals. Faces 0, 1 and 3 form one set with 0 and 1 tracked, hence derived. Faces 4 and 5
// form one without a tracked member, hence a creation. Face 2 is related only to itself and gives
// nothing.
TEST_F(Tracker, GroupsTheRelationsEntered) {
  MND_Tracker tracker;
  tracker.ResetTrackedSet({faces[0], faces[1], faces[2]});
  tracker.RelateOneToMany(faces[3], Tags{faces[0], faces[1]});
  tracker.RelatePair(faces[2], faces[2]);
  tracker.RelateTrackRecords(std::vector{TrackRecord(faces[4], 0, TrackType::kSplit, faces[5])});
  // Arrays of different length are refused as a whole; had the first pair been taken, face 2 would
  // appear in the records.
  EXPECT_FALSE(tracker.RelateArrays(Tags{faces[2], faces[3]}, Tags{faces[5]}));
  ASSERT_TRUE(tracker.UpdateFromBody(body, {MX_CLASS_face}, records));
  EXPECT_THAT(records, ElementsAre(Record(TrackType::kDerived, MX_CLASS_face, {faces[0], faces[1]},
                                          {faces[0], faces[1], faces[3]}),
                                   TrackRecord::Creation({faces[4], faces[5]})));

  // The answer is limited to the given set, so faces[4] is missing although it is related to
  // faces[5]. The earlier records are replaced, not added to.
  tracker.MakeTrackRecordsForSet({faces[5]}, records);
  EXPECT_THAT(records, ElementsAre(TrackRecord::Creation({faces[5]})));
}

using Groups = Cube;

// The manager and the tracker both have to take in the old state before the edits: the tracker
// then tells what became of each entity, and the manager applies this to the groups.
TEST_F(Groups, FollowASplitAndAMerge) {
  const Halves halves = Divide(faces[1]);
  const MX_GROUP_t ofEdge = GroupOf({edges[0]});
  const MX_GROUP_t ofLostFace = GroupOf({halves.added, faces[0]});
  MND_GroupManager groups(body, std::set<MX_CLASS_t>{MX_CLASS_edge, MX_CLASS_face});
  MND_Tracker tracker;
  tracker.ResetFromBody(body, {MX_CLASS_edge, MX_CLASS_face});

  const MX_EDGE_t added = Split(edges[0]);
  Merge(halves.diagonal, halves.added);
  // As work that rebuilds topology leaves it: the products are in no group.
  ASSERT_OK(MX_GROUP_remove_entities(ofEdge, 1, &added, nullptr));
  ASSERT_OK(MX_GROUP_remove_entities(ofLostFace, 1, &halves.kept, nullptr));

  ASSERT_TRUE(tracker.Update(body, records));
  EXPECT_TRUE(groups.UpdateFromTracks(records));
  // The split edge brings its new piece into the group, and the surviving face takes the place of
  // the one merged into it.
  EXPECT_THAT(Members(ofEdge), UnorderedElementsAre(edges[0], added));
  EXPECT_THAT(Members(ofLostFace), UnorderedElementsAre(faces[0], halves.kept));
}

// The inner group is deleted after the manager has read it, so only the manager still knows its
// members and its owner.
TEST_F(Groups, ThatVanishedAreMadeAnewWithTheirOwners) {
  const MX_GROUP_t inner = GroupOf({faces[0]});
  const MX_GROUP_t outer = GroupOf({inner, edges[0]});
  MND_GroupManager groups;
  ASSERT_TRUE(groups.ResetFromKernelGroups(body));
  ASSERT_OK(MX_ENTITY_delete(1, &inner));

  EXPECT_TRUE(groups.UpdateFromTracks(
      std::vector{Record(TrackType::kDerived, MX_CLASS_face, {faces[0]}, {faces[1], faces[2]})}));
  groups.MakeTrackRecords(records);
  ASSERT_EQ(records.size(), 1u);
  // The new group has a new tag, which the caller can learn only from this record.
  const MX_GROUP_t successor = records[0].ProductAt(0);
  EXPECT_EQ(records[0], TrackRecord(inner, MX_CLASS_group, TrackType::kDerived, successor));
  EXPECT_THAT(Members(successor), UnorderedElementsAre(faces[1], faces[2]));
  // The outer group must hold the successor where it held the deleted group, next to the edge that
  // nothing happened to.
  EXPECT_THAT(Members(outer), UnorderedElementsAre(edges[0], successor));
}

// The two originals of the ambiguous record are in different groups, so it does not tell which
// group each product belongs to. The record made from a face is handed back as well.
TEST_F(Groups, AreRejoinedAfterASplitAndAmbiguousRecordsAreHandedBack) {
  const MX_GROUP_t first = GroupOf({faces[0]});
  const MX_GROUP_t piece = GroupOf({faces[1]});
  MND_GroupManager groups(body, MX_CLASS_face);
  const TrackRecord ambiguous =
      Record(TrackType::kDerived, MX_CLASS_face, {faces[0], faces[1]}, {faces[2], faces[3]});
  const TrackRecord unsupported(faces[0], MX_CLASS_face, TrackType::kMadeFromFace, faces[4]);
  const std::vector all{ambiguous, unsupported,
                        Record(TrackType::kSplit, MX_CLASS_group, {first}, {first, piece})};

  // The plain update reports failure, and the piece is not yet joined to the first group.
  EXPECT_FALSE(groups.UpdateFromTracks(all));
  EXPECT_TRUE(Exists(piece));

  // This form applies what it can and returns the rest in the given order. The split group is put
  // together again under its first tag, and the piece is deleted.
  groups.UpdateFromTracksKeepFailed(all, records);
  EXPECT_THAT(records, ElementsAre(ambiguous, unsupported));
  EXPECT_THAT(Members(first), UnorderedElementsAre(faces[0], faces[1]));
  EXPECT_FALSE(Exists(piece));
}

class Snapshots : public Cube {
 protected:
  // One owner may carry several attributes of a definition, which the tests need to put two
  // weights on one face. The form only points to the name, the owners and the fields, so they have
  // to last until the kernel call is done.
  static MX_ATTDEF_t Define(const char* name, const std::vector<MX_FIELD_t>& fields) {
    const MX_CLASS_t owners[] = {MX_CLASS_face, MX_CLASS_surf, MX_CLASS_group};
    const MX_ATTDEF_sf_t form{name,   MX_ATTRIB_class_multiple,        3,
                              owners, static_cast<int>(fields.size()), fields.data()};
    return Get(MX_ATTDEF_create, &form);
  }

  static MX_ATTRIB_t Weigh(MX_ENTITY_t owner, MX_ATTDEF_t definition, double weight) {
    const MX_ATTRIB_t attrib = Get(MX_ATTRIB_create_empty, owner, definition);
    EXPECT_OK(MX_ATTRIB_set_doubles(attrib, 0, 1, &weight));
    return attrib;
  }

  // A definition of 0 asks for attributes of all definitions. Each one on the owner therefore
  // needs doubles in field 0.
  static std::vector<double> Weights(MX_ENTITY_t owner) {
    std::vector<double> weights;
    for (const MX_ATTRIB_t attrib : Ask(MX_ENTITY_ask_attribs, owner, 0)) {
      int count = 0;
      double* values = nullptr;
      EXPECT_OK(MX_ATTRIB_ask_doubles(attrib, 0, &count, &values));
      weights.push_back(Take(count, values).at(0));
    }
    return weights;
  }

  const MX_ATTDEF_t weight = Define("weight", {MX_FIELD_doubles});
};

TEST_F(Snapshots, CarryEveryKindOfFieldAndTellEachDifference) {
  // The order of these fields is the order of the branches in write, which goes by index.
  const MX_ATTDEF_t mixed =
      Define("mixed", {MX_FIELD_ints, MX_FIELD_doubles, MX_FIELD_string, MX_FIELD_positions,
                       MX_FIELD_axes, MX_FIELD_pointers, MX_FIELD_ustring});
  // Writes a greater value into the field for a greater size.
  const auto write = [](MX_ATTRIB_t attrib, int field, int size) {
    // Static, so that the stored pointers stay valid after the call. Pointers into one array also
    // have a defined order: memory + 1 lies before memory + 2.
    static char memory[3];
    // Sizes 1 and 2 give 2e-8 and 4e-8, a difference that must be told apart, whereas the 5e-9 in
    // the next test must not.
    const double real = size * 2e-8;
    const MX_VECTOR_t vector{0, 0, real};
    const MX_AXIS_t axis{vector, {1, 0, 0}};
    const MX_POINTER_t pointer = memory + size;
    // 0x8000 is greater than 0 only if the characters are compared as unsigned numbers.
    const MX_UCHAR_t wide[] = {'a', static_cast<MX_UCHAR_t>(size == 1 ? 0 : 0x8000), 0};
    if (field == 0) return MX_ATTRIB_set_ints(attrib, field, 1, &size);
    if (field == 1) return MX_ATTRIB_set_doubles(attrib, field, 1, &real);
    if (field == 2) return MX_ATTRIB_set_string(attrib, field, size == 1 ? "ab" : "abc");
    if (field == 3) return MX_ATTRIB_set_vectors(attrib, field, 1, &vector);
    if (field == 4) return MX_ATTRIB_set_axes(attrib, field, 1, &axis);
    if (field == 5) return MX_ATTRIB_set_pointers(attrib, field, 1, &pointer);
    return MX_ATTRIB_set_ustring(attrib, field, wide);
  };
  constexpr int kFieldCount = 7;
  const MX_ATTRIB_t source = Get(MX_ATTRIB_create_empty, faces[0], mixed);
  for (int field = 0; field < kFieldCount; ++field) ASSERT_OK(write(source, field, 1));

  const AttribSnapshot original(source);
  for (int field = 0; field < kFieldCount; ++field) {
    SCOPED_TRACE(field);
    ASSERT_TRUE(original.ApplyTo(faces[1]));
    // Each round adds another attribute to the face, and the copies changed in earlier rounds
    // remain, so only the last one is fresh.
    const MX_ATTRIB_t copy = Ask(MX_ENTITY_ask_attribs, faces[1], mixed).back();
    // Neither comes before the other, which is how Less expresses that two snapshots are equal.
    EXPECT_FALSE(AttribSnapshot(copy).Less(original) || original.Less(AttribSnapshot(copy)));
    ASSERT_OK(write(copy, field, 2));
    // Less puts the greater value first: the copy with size 2 comes before the original with size
    // 1.
    EXPECT_TRUE(AttribSnapshot(copy).Less(original));
    EXPECT_FALSE(original.Less(AttribSnapshot(copy)));
  }
}

TEST_F(Snapshots, AScopeRestoresOnlyWhatWasLostAndIsNotTheApplications) {
  const MX_ATTDEF_t maintained = Define("maintained", {MX_FIELD_doubles});
  // The callback does nothing; that the definition has one for splits is enough to mark its
  // attributes as maintained by the application.
  const MX_ATTDEF_callbacks_t callbacks{.on_split = [](MX_ATTRIB_t, MX_ENTITY_t, MX_ENTITY_t) {}};
  const MX_ATTDEF_callback_flags_t flags{.on_split = true};
  ASSERT_OK(MX_STANDIN_set_attdef_callbacks(maintained, &callbacks, &flags));
  const MX_ATTRIB_t nudged = Weigh(faces[0], weight, 1);
  const Tags lost{Weigh(faces[0], weight, 2), Weigh(faces[0], maintained, 3)};
  const double nearlyOne = 1 + 5e-9;
  {
    // The guard takes its snapshot here and restores at the closing brace, so the weights are read
    // after it.
    const ScopedAttribSnapshot guard(faces[0]);
    ASSERT_OK(MX_ATTRIB_set_doubles(nudged, 0, 1, &nearlyOne));
    ASSERT_OK(MX_ENTITY_delete(2, lost.data()));
  }
  // The nudged weight counts as still present, so it is neither reset to 1 nor added a second
  // time. Of the two deleted ones, 2 comes back and 3 does not, as its definition has the
  // callback.
  EXPECT_THAT(Weights(faces[0]), UnorderedElementsAre(nearlyOne, 2));
}

TEST_F(Snapshots, AreTakenFromGeometryAndFromGroups) {
  const MX_SURF_t surf = SurfOf(faces[0]);
  const MX_GROUP_t group = GroupOf({faces[1]});
  Weigh(faces[0], weight, 1);
  Weigh(surf, weight, 2);
  Weigh(group, weight, 3);

  AttribSnapshots snapshots;
  // The face's own weight of 1 is not taken, only the 2 on its surface. The surface is detached
  // but lives on.
  SnapshotGeometryAttribsAndDetach(faces[0], snapshots);
  EXPECT_EQ(SurfOf(faces[0]), 0);
  EXPECT_TRUE(Exists(surf));
  EXPECT_TRUE(SnapshotGroupAttribs(group, snapshots));
  // Taking the snapshots also removes the attributes from the group.
  EXPECT_THAT(Weights(group), IsEmpty());
  // A face is not a group: the call fails and adds nothing to the snapshots.
  EXPECT_FALSE(SnapshotGroupAttribs(faces[0], snapshots));

  ApplyAttribSnapshots(faces[2], snapshots);
  EXPECT_THAT(Weights(faces[2]), ElementsAre(2, 3));
}

}  // namespace
}  // namespace mendrix
