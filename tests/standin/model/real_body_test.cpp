// Marks, partitions, attributes and groups on bodies with real topology and geometry.
#include <random>

#include <gmock/gmock.h>

#include <vormel/attrib.h>
#include <vormel/copy.h>
#include <vormel/euler.h>
#include <vormel/group.h>
#include <vormel/precision.h>

#include "support/builders.h"

namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class RealBody : public KernelTest {
 protected:
  // The definition has no fields, so only the presence of a label matters. The multiple class lets
  // random edits label the same edge more than once.
  static MX_ATTDEF_t DefineLabel() {
    const MX_CLASS_t owners[] = {MX_CLASS_topol, MX_CLASS_geom, MX_CLASS_group};
    const MX_ATTDEF_sf_t form{"label", MX_ATTRIB_class_multiple, 3, owners, 0, nullptr};
    return Get(MX_ATTDEF_create, &form);
  }

  MX_ATTRIB_t Label(MX_ENTITY_t owner) const { return Get(MX_ATTRIB_create_empty, owner, label); }

  MX_GROUP_t Group(MX_ENTITY_t member) const {
    return Get(MX_GROUP_create_from_entities, body, MX_CLASS_entity, 1, &member);
  }

  // Asks for the edges afresh each time, since earlier edits and rollbacks may have changed them.
  // Every branch must alter the digest, even the copy, which leaves `body` itself alone.
  void EditAtRandom(std::mt19937& random) const {
    const Tags edges = Edges(body);
    const MX_EDGE_t edge = edges[random() % edges.size()];
    int count = 0;
    MX_VERTEX_t vertex = 0;
    switch (random() % 5) {
      case 0: Get(MX_EDGE_imprint_point, edge, NewPoint(PositionAlong(edge)), &vertex); break;
      case 1: EXPECT_OK(MX_EDGE_set_precision(edge, 1e-6, &count, nullptr)); break;
      case 2: Label(edge); break;
      case 3: Group(edge); break;
      default: Get(MX_ENTITY_copy, body);
    }
  }

  const MX_ATTDEF_t label = DefineLabel();
  const MX_BODY_t body = FilletedBlock();
};

TEST_F(RealBody, NestedMarksUndoRandomEdits) {
  // The fixed seed makes the generator yield the same sequence on each run, so a failure can be
  // repeated.
  std::mt19937 random(7);
  // The lambda receives itself as `self` in order to recurse, and needs the explicit return type
  // because it is called before one could be deduced. Depth 3 gives 1 + 2 + 4 + 8 = 15 calls, each
  // with two rounds of three edits: 90 edits in all.
  const auto editAndUndo = [&](const auto& self, int depth) -> void {
    const Mark mark;
    const std::uint64_t atMark = Digest();
    for (int round = 0; round < 2; ++round) {
      for (int i = 0; i < 3; ++i) EditAtRandom(random);
      if (depth > 0) self(self, depth - 1);
      // Deeper levels have undone their own work by now, so the difference comes from this level's
      // three edits. The second round shows that a mark can be rolled back to again.
      EXPECT_NE(Digest(), atMark);
      mark.RollBack();
      EXPECT_EQ(Digest(), atMark);
    }
  };
  editAndUndo(editAndUndo, 3);
}

TEST_F(RealBody, TakesAllThatItHoldsToAnotherPartitionAndBack) {
  const MX_EDGE_t edge = Edges(body)[0];
  Ask(MX_EDGE_set_precision, edge, 1e-6);
  const MX_SURF_t surface = SurfOf(Faces(body)[0]);
  // The edge has its precision by now, and the curve is read from one of its fins. The list also
  // covers a label on geometry and a group, which must move along with the body.
  const Tags held{edge, CurveOf(Fins(edge)[0]), surface, Label(surface), Group(edge)};
  const Mark mark;
  const std::uint64_t before = Digest();

  const MX_PARTITION_t other = Get(MX_PARTITION_create_empty);
  ASSERT_OK(MX_BODY_change_partition(body, other));
  for (MX_ENTITY_t entity : held) EXPECT_EQ(Get(MX_ENTITY_ask_partition, entity), other);
  ASSERT_OK(MX_BODY_change_partition(body, CurrentPartition()));
  // The body has to be moved back out first, so that deleting this partition does not concern it.
  ASSERT_OK(MX_PARTITION_delete(other));
  EXPECT_EQ(Digest(), before);
  mark.RollBack();
  EXPECT_EQ(Digest(), before);
}

TEST_F(RealBody, AttributesAreFoundOnGeometryWithinTopologyAndOnGroups) {
  const MX_FACE_t face = Faces(body).back();
  const MX_EDGE_t edge = Edges(face)[0];
  const MX_VERTEX_t vertex = Vertices(edge)[0];
  const MX_GROUP_t group = Group(face);
  // Braced initialisers run from left to right, so the labels are created in the order in which
  // the next check expects them.
  const Tags labels{Label(SurfOf(face)), Label(CurveOf(edge)), Label(vertex), Label(group)};
  EXPECT_EQ(Ask(MX_PART_ask_all_attribs, body, label), labels);

  const auto find = [&](MX_TOPOL_t within, bool isLabelled, MX_CLASS_t wanted) {
    return Ask(MX_TOPOL_ask_entities_by_attdef, within, label, isLabelled, wanted);
  };
  // A search includes the starting entity itself, so even `vertex` finds itself. The edge is never
  // found, because the label is on its curve.
  for (MX_TOPOL_t within : {body, face, edge, vertex}) {
    EXPECT_THAT(find(within, true, MX_CLASS_vertex), ElementsAre(vertex));
    EXPECT_THAT(find(within, true, MX_CLASS_edge), IsEmpty());
  }
  // The face has four vertices, and one of them is labelled.
  EXPECT_THAT(find(face, false, MX_CLASS_vertex), SizeIs(3));

  const MX_GROUP_ask_closure_o_t options{1, true};
  MX_GROUP_closure_t status = 0;
  EXPECT_THAT(Ask(MX_GROUP_ask_closure, group, &options, &status), ElementsAre(labels.back()));
  EXPECT_EQ(status, MX_GROUP_closure_reported);
}

}  // namespace
