// Clusters of small features: grown along the links of the tiny-feature attributes, and removed
// whole or not at all.
#include "core/smallent/clusters/clusters.h"

#include <vector>

#include <gmock/gmock.h>

#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "support/builders.h"
#include "support/checks.h"
#include "support/damage.h"
#include "support/library/operation_test.h"
#include "support/queries.h"

namespace mendrix {
namespace {

using namespace support;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

constexpr double kPiece = 1e-5;

class Clusters : public OperationTest {
 protected:
  Clusters() {
    // Two short pieces in a row at the end of an upright edge, each linked to the other.
    const MX_EDGE_t upright = EdgeAt(block, {0.1, 0.1, 0.05});
    first = AddShortEdge(upright, kPiece);
    second = AddShortEdge(upright, kPiece);
    TinyFeatureEdgeAttrib(first).AddLinkedSmallEdge(second);
    TinyFeatureEdgeAttrib(second).AddLinkedSmallEdge(first);
  }
  ~Clusters() override { CurrentSmallEntityRemover() = nullptr; }

  ClusterRecord SeededFromFirst() {
    ClusterRecord cluster;
    cluster.smallEdges.push_back(first);
    TinyFeatureEdgeAttrib member(first);
    member.SetClusterisedFlag();
    GrowCluster(cluster, member);
    return cluster;
  }

  const MX_BODY_t block = Block();
  MX_EDGE_t first = MX_ENTITY_null, second = MX_ENTITY_null;
};

TEST_F(Clusters, GrowAlongTheLinksOnceEach) {
  const MX_FACE_t face = Faces(block)[0], sliver = Faces(block)[1];
  TinyFeatureEdgeAttrib(second).AddLinkedSmallFace(face);
  TinyFeatureFaceAttrib(face).AddLinkedSmallEdge(second);
  TinyFeatureFaceAttrib(face).AddLinkedSliverFace(sliver);
  TinyFeatureFaceAttrib(sliver).AddLinkedSmallFace(face);
  const ClusterRecord cluster = SeededFromFirst();
  EXPECT_THAT(cluster.smallEdges, ElementsAre(first, second));
  EXPECT_THAT(cluster.smallFaces, ElementsAre(face));
  EXPECT_THAT(cluster.sliverFaces, ElementsAre(sliver));
  // Every member is clusterised, so another seed finds nothing new.
  ClusterRecord again;
  EXPECT_EQ(GrowCluster(again, TinyFeatureFaceAttrib(face)), 0);
  EXPECT_THAT(again.smallEdges, IsEmpty());
  EXPECT_THAT(again.sliverFaces, IsEmpty());
}

// An edge linked to a small face linked to a sliver face: one cluster of the three, whichever
// seeds it.
TEST_F(Clusters, GrowTheSameWhicheverMemberSeedsThem) {
  const MX_FACE_t face = Faces(block)[0], sliver = Faces(block)[1];
  for (const int seed : {0, 1, 2}) {
    SCOPED_TRACE(seed);
    for (const MX_EDGE_t edge : Edges(block)) TinyFeatureEdgeAttrib(edge).DeleteAttribs();
    for (const MX_FACE_t each : Faces(block)) TinyFeatureFaceAttrib(each).DeleteAttribs();
    TinyFeatureEdgeAttrib(second).AddLinkedSmallFace(face);
    TinyFeatureFaceAttrib(face).AddLinkedSmallEdge(second);
    TinyFeatureFaceAttrib(face).AddLinkedSliverFace(sliver);
    TinyFeatureFaceAttrib(sliver).AddLinkedSmallFace(face);
    ClusterRecord cluster;
    if (seed == 0) {
      cluster.smallEdges.push_back(second);
      TinyFeatureEdgeAttrib member(second);
      member.SetClusterisedFlag();
      GrowCluster(cluster, member);
    } else if (seed == 1) {
      SeedClusterFromSmallFace(cluster, face);
    } else {
      SeedClusterFromSliverFace(cluster, sliver);
    }
    EXPECT_THAT(cluster.smallEdges, ElementsAre(second));
    EXPECT_THAT(cluster.smallFaces, ElementsAre(face));
    EXPECT_THAT(cluster.sliverFaces, ElementsAre(sliver));
  }
}

TEST_F(Clusters, IgnoreSpikeNumbersBeyondTheRemoversList) {
  const MND_BODY_remove_small_entity_o_t options = MND_BODY_remove_small_entity_o_defaults;
  SmallEntityRemover remover(block, &options, 150000);
  CurrentSmallEntityRemover() = &remover;
  TinyFeatureEdgeAttrib(second).AddLinkedSpike(7);
  TinyFeatureEdgeAttrib(second).AddLinkedSpike(-1);
  const ClusterRecord cluster = SeededFromFirst();
  EXPECT_THAT(cluster.smallEdges, ElementsAre(first, second));
  EXPECT_THAT(cluster.spikes, IsEmpty());
}

TEST_F(Clusters, AreRemovedWhole) {
  const ClusterRecord cluster = SeededFromFirst();
  EXPECT_EQ(RemoveCluster(cluster), 0);
  EXPECT_FALSE(IsEntity(first));
  EXPECT_FALSE(IsEntity(second));
  EXPECT_THAT(block, ChecksClean());
  EXPECT_THAT(Edges(block), testing::SizeIs(12));
}

// A member face that is no sliver cannot be removed as one: that fails the cluster, which takes
// back the pieces collapsed before it.
TEST_F(Clusters, AreRolledBackWhenAMemberFails) {
  ClusterRecord cluster = SeededFromFirst();
  cluster.sliverFaces.push_back(Faces(block)[0]);
  const auto digest = DigestOf(block);
  EXPECT_NE(RemoveCluster(cluster), 0);
  EXPECT_TRUE(IsEntity(first));
  EXPECT_TRUE(IsEntity(second));
  EXPECT_EQ(DigestOf(block), digest);
}

TEST_F(Clusters, OfMoreThanTenMembersAreLeft) {
  ClusterRecord cluster;
  cluster.smallEdges.assign(10, first);
  cluster.smallFaces.push_back(Faces(block)[0]);
  const auto digest = DigestOf(block);
  EXPECT_EQ(RemoveCluster(cluster), kDenseCluster);
  EXPECT_EQ(DigestOf(block), digest);
}

}  // namespace
}  // namespace mendrix
