// What small-feature identification writes onto edges, faces and vertices.
#include "core/healutil/tiny_feature_attrib.h"

#include <vector>

#include <gmock/gmock.h>

#include "support/builders.h"
#include "support/library/operation_test.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using TinyFeatureAttribs = OperationTest;

TEST_F(TinyFeatureAttribs, ListFieldsAreSetsInTheOrderOfFirstAddition) {
  const Tags edges = Edges(Block());
  TinyFeatureEdgeAttrib attrib(edges[0]);
  // The repeated edges[3] is accepted without error but stored once, at its first position.
  for (const MX_EDGE_t linked : {edges[3], edges[1], edges[3]})
    EXPECT_OK(attrib.AddLinkedSmallEdge(linked));

  // The query appends to the vector it is given, so the -7 survives in front. Callers that reuse a
  // vector must clear it first.
  std::vector<int> linked{-7}, faces, spikes;
  EXPECT_OK(attrib.AskLinkedSmallEdges(linked));
  EXPECT_THAT(linked, ElementsAre(-7, edges[3], edges[1]));
  EXPECT_OK(attrib.AskLinkedSliverFaces(faces));
  EXPECT_OK(attrib.AskLinkedSpikes(spikes));
  EXPECT_THAT(faces, IsEmpty());
  EXPECT_THAT(spikes, IsEmpty());

  bool clusterised = true;
  EXPECT_OK(attrib.IsClusterised(clusterised));
  EXPECT_FALSE(clusterised);
  EXPECT_OK(attrib.SetClusterisedFlag());
  EXPECT_OK(attrib.IsClusterised(clusterised));
  EXPECT_TRUE(clusterised);
}

TEST_F(TinyFeatureAttribs, AnEdgeWithoutAStoredLengthIsToBeMeasured) {
  const Tags edges = Edges(Block());
  TinyFeatureEdgeAttrib attrib(edges[0]);
  double length = 0;
  // Without a stored length this query reports not found and writes 1e6, a value that no
  // small-length test would accept by mistake.
  EXPECT_EQ(attrib.AskTinyFeatureLength(length), kTinyFeatureNotFound);
  EXPECT_EQ(length, 1e6);

  bool isSmall = true;
  // The combined query treats the same state as a success: not small, with length 0. The 0 means
  // nothing unless isSmall is true.
  EXPECT_OK(attrib.AskTinyFeatureEdgeData(isSmall, length));
  EXPECT_FALSE(isSmall);
  EXPECT_EQ(length, 0.0);

  ASSERT_OK(attrib.SetLength(2e-6));
  EXPECT_OK(attrib.AskTinyFeatureLength(length));
  EXPECT_EQ(length, 2e-6);
  EXPECT_OK(attrib.AskTinyFeatureEdgeData(isSmall, length));
  EXPECT_TRUE(isSmall);
  EXPECT_EQ(length, 2e-6);

  // A negative length is stored but counts as absent. The output then holds that -1 and not 1e6,
  // so the return code decides and not the value.
  ASSERT_OK(attrib.SetLength(-1.0));
  EXPECT_EQ(attrib.AskTinyFeatureLength(length), kTinyFeatureNotFound);
  EXPECT_EQ(length, -1.0);

  // Another edge's attribute is its own, and the definition is made once.
  const int created = CallCount("MX_ATTDEF_create");
  // A second attribute object finds the existing definition and shares it, while its values stay
  // separate.
  TinyFeatureEdgeAttrib other(edges[1]);
  EXPECT_EQ(CallCount("MX_ATTDEF_create"), created);
  EXPECT_EQ(other.Attdef(), attrib.Attdef());
  EXPECT_EQ(other.AskTinyFeatureLength(length), kTinyFeatureNotFound);
}

TEST_F(TinyFeatureAttribs, AnEdgeMarkedSmallByItsMembershipsHasNoLength) {
  const MX_BODY_t block = Block();
  TinyFeatureEdgeAttrib attrib(Edges(block)[0]);
  const MX_FACE_t face = Faces(block)[0];
  // For an edge, memberships are read back as sliver faces and small faces are kept in a list of
  // their own. Neither call stores a length.
  ASSERT_OK(attrib.AddMembership(face));
  ASSERT_OK(attrib.AddSmallFace(face));
  bool found = false;
  std::vector<int> slivers, smalls;
  EXPECT_OK(attrib.AskSliverFaces(found, slivers));
  EXPECT_TRUE(found);
  EXPECT_OK(attrib.AskSmallFaces(found, smalls));
  EXPECT_THAT(smalls, ElementsAre(face));
  double length = 0;
  EXPECT_EQ(attrib.AskTinyFeatureLength(length), kTinyFeatureNotFound);
}

TEST_F(TinyFeatureAttribs, AFaceIsOfTheKindLastSet) {
  TinyFeatureFaceAttrib attrib(Faces(Block())[2]);
  bool isSmall = true, isSliver = true;
  double value = 1;
  EXPECT_OK(attrib.AskSmallFace(isSmall, value));
  EXPECT_FALSE(isSmall);
  EXPECT_EQ(value, 0.0);

  ASSERT_OK(attrib.SetSmallFace(0.25));
  // The kinds exclude each other: setting the sliver value of 0.5 drops the small-face value of
  // 0.25, which then reads as 0.
  ASSERT_OK(attrib.SetSliver(0.5));
  EXPECT_OK(attrib.AskSmallFace(isSmall, value));
  EXPECT_FALSE(isSmall);
  EXPECT_EQ(value, 0.0);
  EXPECT_OK(attrib.AskSliver(isSliver, value));
  EXPECT_TRUE(isSliver);
  EXPECT_EQ(value, 0.5);
}

TEST_F(TinyFeatureAttribs, DeletingLeavesNoAttributeOfTheDefinition) {
  const MX_VERTEX_t vertex = Vertices(Block())[0];
  TinyFeatureVertexAttrib attrib(vertex);
  // On a vertex, memberships are read back as spikes, in the order added and not sorted.
  ASSERT_OK(attrib.AddMembership(3));
  ASSERT_OK(attrib.AddMembership(1));
  std::vector<int> spikes;
  EXPECT_OK(attrib.AskSpikes(spikes));
  EXPECT_THAT(spikes, ElementsAre(3, 1));

  EXPECT_OK(attrib.DeleteAttribs());
  spikes.clear();
  EXPECT_OK(attrib.AskSpikes(spikes));
  EXPECT_THAT(spikes, IsEmpty());
  // The object stays usable after its attributes are deleted: queries give empty lists, and
  // deleting again succeeds.
  EXPECT_OK(attrib.DeleteAttribs());
}

}  // namespace
}  // namespace mendrix
