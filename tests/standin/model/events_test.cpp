// How attributes, groups, identifiers and tracking follow edits.
#include <gmock/gmock.h>

#include <vormel/group.h>

#include "capi/tracks.h"
#include "model/identifiers.h"
#include "standin/model/toy_model.h"

namespace {

using namespace support;
using namespace toy;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// Members are initialised in the order they are declared, so the definitions exist before the
// model is made, and `faces` can read `body`. The tests use `faces[0]` to `faces[4]`, so the model
// must keep at least five faces.
class Events : public KernelTest {
 protected:
  // Only faces and groups may own these attributes, which is why a test can expect a body to be
  // turned down with `MX_ERROR_wrong_class`. The single integer field is what `Label` fills and
  // `Labels` reads.
  static MX_ATTDEF_t Define(const char* name, MX_ATTRIB_class_t attribClass) {
    const MX_CLASS_t owners[] = {MX_CLASS_face, MX_CLASS_group};
    const MX_FIELD_t field = MX_FIELD_ints;
    const MX_ATTDEF_sf_t form{name, attribClass, 2, owners, 1, &field};
    return Get(MX_ATTDEF_create, &form);
  }

  // Each call creates a new attribute instead of changing an existing one, so a second call with
  // `single` on the same owner would fail.
  static void Label(Tag owner, MX_ATTDEF_t attdef, int label) {
    EXPECT_OK(MX_ATTRIB_set_ints(Get(MX_ATTRIB_create_empty, owner, attdef), 0, 1, &label));
  }

  // Passing 0 for `attdef` gathers the attributes of every definition. The order is the kernel's
  // own, and callers compare it exactly.
  static std::vector<int> Labels(Tag owner, MX_ATTDEF_t attdef) {
    std::vector<int> labels = Ask(MX_ENTITY_ask_attribs, owner, attdef);
    // Reuses the vector: each element goes in as an attribute tag and comes out as the integer
    // stored in that attribute.
    for (int& label : labels) label = Get(MX_ATTRIB_ask_nth_int, label, 0, 0);
    return labels;
  }

  // Asks for the general entity class, since members may be faces or, for nesting, other groups.
  MX_GROUP_t Group(const std::vector<Tag>& members) const {
    return Get(MX_GROUP_create_from_entities, body, MX_CLASS_entity,
               static_cast<int>(members.size()), members.data());
  }

  const MX_ATTDEF_t single = Define("single", MX_ATTRIB_class_single);
  const MX_ATTDEF_t several = Define("several", MX_ATTRIB_class_multiple);
  const Tag body = MakeModel(5).body;
  const std::vector<Tag> faces = FacesOf(body);
};

// Faces 0 and 1 start with labels (0, 10) and (1, 11). A split copies both kinds to the new piece.
// In a merge the first argument survives: it keeps its own `single` value and gathers the other
// face's `several` values.
TEST_F(Events, AttributesFollowSplitsAndMergesByTheirClass) {
  for (int i : {0, 1}) {
    Label(faces[i], single, i);
    Label(faces[i], several, 10 + i);
  }
  MX_ATTRIB_t refused = 0;
  // Refused because the loop above has already given this face its one `single` attribute.
  EXPECT_EQ(MX_ATTRIB_create_empty(faces[0], single, &refused), MX_ERROR_attrib_not_allowed);
  EXPECT_EQ(MX_ATTRIB_create_empty(body, single, &refused), MX_ERROR_wrong_class);

  const Tag piece = InCall([&] { return Split(faces[0]); });
  EXPECT_THAT(Labels(piece, 0), ElementsAre(0, 10));
  InCall([&] { Merge(faces[1], piece); });
  EXPECT_THAT(Labels(faces[1], 0), ElementsAre(1, 11, 10));
  InCall([&] { Merge(faces[1], faces[0]); });
  EXPECT_THAT(Labels(faces[1], 0), ElementsAre(1, 11, 10)) << "a copy is not gathered twice";
  // Four attributes were made and two copied by the split. Three remain, so those of the faces
  // merged away went with them.
  EXPECT_EQ(EntityCount(MX_CLASS_attrib), 3);
}

// The copy carries labels of its own, so a search or deletion that strayed beyond `body` would
// change the results here.
TEST_F(Events, APartFindsChoosesAndDeletesOnlyItsOwnAttributes) {
  const MX_GROUP_t group = Group({faces[0]});
  Label(faces[0], several, 1);
  Label(faces[1], several, 2);
  Label(group, several, 2);
  Label(faces[2], single, 2);
  const Tag copy = InCall([&] { return Copy(body); });

  // Captures nothing, so that it converts to a plain function pointer. The name check would fail
  // if the `single` attribute on `faces[2]`, whose value is also 2, were ever offered to it.
  const MX_ATTRIB_choose_f_t isTwo = [](const char* name, int count, const int* ints, void*) {
    EXPECT_STREQ(name, "several");
    return static_cast<MX_LOGICAL_t>(count == 1 && ints[0] == 2);
  };
  const MX_PART_ask_attribs_cb_o_t options{1, several, false, true};
  int count = 0;
  int* owners = nullptr;
  ASSERT_OK(MX_PART_ask_attribs_cb(body, isTwo, nullptr, &options, &count, nullptr, &owners));
  EXPECT_THAT(Take(count, owners), ElementsAre(faces[1], group));
  EXPECT_THAT(Ask(MX_TOPOL_ask_entities_by_attdef, body, several, true, MX_CLASS_face),
              ElementsAre(faces[0], faces[1]));

  const MX_PART_delete_attribs_o_t onFaces{1, MX_CLASS_face};
  // `body` has three `several` attributes: two on faces and one on the group. The class filter
  // removes the two and spares the group's, while the copy keeps all three.
  EXPECT_EQ(Get(MX_PART_delete_attribs, body, 1, &several, &onFaces), 2);
  EXPECT_EQ(Ask(MX_PART_ask_all_attribs, body, several).size(), 1u);
  EXPECT_EQ(Ask(MX_PART_ask_all_attribs, copy, several).size(), 3u);
}

TEST_F(Events, GroupsFollowTheirMembersAndVanishWithTheLast) {
  const MX_GROUP_t inner = Group({faces[0]});
  const MX_GROUP_t outer = Group({inner});
  EXPECT_EQ(MX_GROUP_add_entities(inner, 1, &outer), MX_ERROR_unsuitable_entity) << "a cycle";
  // One member already in the group is enough to refuse the whole list. The merge below then
  // returns 1, which shows that `faces[1]` was not added by the refused call.
  EXPECT_EQ(MX_GROUP_add_entities(inner, 2, faces.data()), MX_ERROR_unsuitable_entity);
  EXPECT_EQ(Get(MX_GROUP_merge_entities, inner, 2, faces.data()), 1);
  // The list holds `faces[1]` and `faces[2]`, but only the first is a member, so the count is 1
  // and `inner` is back to `faces[0]` alone.
  EXPECT_EQ(Get(MX_GROUP_remove_entities, inner, 2, &faces[1]), 1);

  const Tag piece = InCall([&] { return Split(faces[0]); });
  // `faces[2]` was in no group, yet as the survivor it takes over the membership of the face it
  // absorbs.
  InCall([&] { Merge(faces[2], faces[0]); });
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, inner), ElementsAre(piece, faces[2]));
  EXPECT_THAT(Ask(MX_ENTITY_ask_owning_groups, piece), ElementsAre(inner));

  const Tag copy = InCall([&] { return Copy(body); });
  const std::vector<Tag> copiedGroups = Ask(MX_PART_ask_groups, copy);
  ASSERT_EQ(copiedGroups.size(), 2u);
  // The copied outer group must hold the copied inner one, not the original.
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, copiedGroups[1]), ElementsAre(copiedGroups[0]));

  // Emptying `inner` deletes it, which in turn empties `outer`, so both must go.
  InCall([&] { RemoveFace(piece), RemoveFace(faces[2]); });
  EXPECT_THAT(Ask(MX_PART_ask_groups, body), IsEmpty());
  EXPECT_FALSE(Exists(outer));
}

TEST_F(Events, ACopyKeepsIdentifiersAndNewcomersGetOthers) {
  const Tag copy = InCall([&] { return Copy(body); });
  const int identifier = Get(MX_ENTITY_ask_identifier, faces[3]);
  EXPECT_EQ(Get(MX_PART_find_entity_by_ident, copy, MX_CLASS_face, identifier), FacesOf(copy)[3]);

  const auto isSound = [&] { return InCall([&] { return standin::HasSoundIdentifiers(copy); }); };
  // Moving a face takes three matching edits: out of one body's list, into the other's, and its
  // own `body` field. Its identifier is also that of its copy, so it must receive another on
  // arrival.
  InCall([&] {
    Faces::Remove(body, faces[3]);
    Faces::Append(copy, faces[3]);
    standin::Write<Face>(faces[3]).body = copy;
  });
  EXPECT_TRUE(isSound()) << "the original has moved in beside its copy";

  // The first value duplicates the identifier of the copy's fourth face; the second is negative.
  // Either must be noticed and then repaired.
  for (int faulty : {identifier, -1}) {
    ASSERT_OK(MX_STANDIN_set_identifier(FacesOf(copy)[4], faulty));
    EXPECT_FALSE(isSound());
    ASSERT_OK(MX_PART_rectify_identifiers(copy));
    EXPECT_TRUE(isSound());
  }
}

TEST_F(Events, TrackingGivesTheNetEffectOfACall) {
  Tag piece = 0;
  Tag created = 0;
  Tag replacement = 0;
  MX_TOPOL_track_r_t result{};
  InCall([&] {
    const standin::Tracking tracking;
    const Tag passing = Split(faces[0]);
    piece = Split(passing);
    // `passing` is born and absorbed within the call, so no record may mention it; its own piece
    // is reported as split from `faces[0]`.
    Merge(faces[0], passing);
    Merge(faces[1], faces[2]);
    RemoveFace(faces[3]);
    created = AddFace(body);
    replacement = AddFace(body);
    // Must come before the removal, so that `faces[4]` is reported as the source of `replacement`
    // and not as deleted.
    standin::OnReplace(faces[4], replacement);
    RemoveFace(faces[4]);
    // Returning false undoes the merge, so the records must still treat faces 0 and 1 separately.
    standin::Try([&] { return Merge(faces[0], faces[1]), false; });
    standin::HandOut(tracking.Tracks(), &result);
  });

  using Row = std::tuple<MX_TRACK_t, std::vector<int>, std::vector<int>>;
  std::vector<Row> rows;
  for (const auto& record : std::span(result.track_records, result.n_track_records)) {
    rows.push_back({record.track,
                    {record.original_topols, record.original_topols + record.n_original_topols},
                    {record.product_topols, record.product_topols + record.n_product_topols}});
    // Classes come from the record because some originals, such as `faces[3]`, no longer exist to
    // be asked.
    for (int i = 0; i < record.n_original_topols; ++i)
      EXPECT_EQ(record.original_classes[i], MX_CLASS_face);
  }
  EXPECT_THAT(rows, UnorderedElementsAre(Row{MX_TRACK_split, {faces[0]}, {faces[0], piece}},
                                         Row{MX_TRACK_merged, {faces[1], faces[2]}, {faces[1]}},
                                         Row{MX_TRACK_deleted, {faces[3]}, {}},
                                         Row{MX_TRACK_created, {}, {created}},
                                         Row{MX_TRACK_derived, {faces[4]}, {replacement}}));
  EXPECT_OK(MX_TOPOL_track_r_f(&result));
}

TEST_F(Events, ARefusalNamesItsSurvivingCulpritsInAGroup) {
  EXPECT_EQ(
      standin::Call(
          "MX_TOY_work",
          [&] {
            RemoveFace(faces[1]);
            // Refusing undoes the call: the split piece disappears and the removed `faces[1]`
            // returns. The reported group can therefore hold only `faces[1]`.
            standin::RefuseNaming(MX_ERROR_short_edges_in_the_way, {Split(faces[0]), faces[1]});
          }),
      MX_ERROR_short_edges_in_the_way);
  MX_LOGICAL_t wasError = false;
  const auto report = Get<MX_ERROR_report_t>(MX_THREAD_ask_last_error, &wasError);
  EXPECT_THAT(Ask(MX_GROUP_ask_entities, report.entity), ElementsAre(faces[1]));
}

}  // namespace
