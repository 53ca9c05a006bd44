// Clusters of small features: the links that identification wrote into the tiny-feature
// attributes are followed from each feature that is still there, and each cluster is removed as a
// whole under one mark.
#include "core/smallent/clusters/clusters.h"

#include <algorithm>

#include "api/error_record.h"
#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/small_entities.h"
#include "core/smallent/spikes/spike_removal.h"

namespace mendrix {
namespace {

// Both sizes start here on a thread that has not called SetClusterTolerances.
constexpr double kDefaultClusterSize = 1e-6;
// The count covers the four kinds of member together. Ten are still attempted, eleven are not.
constexpr std::size_t kLargestCluster = 10;
// Thrown when any member fails, whichever kind it is. RemoveCluster reports the thread's error
// code instead of this number.
constexpr int kClusterFailure = -1;

struct ClusterTolerances {
  double smallFaceSize = kDefaultClusterSize;
  double smallEdgeLength = kDefaultClusterSize;
};

// One pair per thread, handed out by reference so that the setter and both getters work on the
// same object.
ClusterTolerances& ThreadClusterTolerances() {
  thread_local ClusterTolerances tolerances;
  return tolerances;
}

// The spike records of the current removal; none outside it.
std::vector<LegacySpikeRecord>* CurrentSpikes() {
  SmallEntityRemover* remover = CurrentSmallEntityRemover();
  return remover ? &remover->legacySpikes : nullptr;
}

// Spike numbers that an earlier search left on the model may lie beyond this removal's list.
const LegacySpikeRecord* SpikeAt(int spike) {
  const std::vector<LegacySpikeRecord>* spikes = CurrentSpikes();
  if (!spikes || spike < 0 || spike >= static_cast<int>(spikes->size())) return nullptr;
  return &(*spikes)[spike];
}

// A failed read counts as not clusterised, so such a feature can still be taken into a cluster.
bool IsClusterised(const TinyFeatureAttrib& member) {
  bool clusterised = false;
  return member.IsClusterised(clusterised) == MX_ERROR_none && clusterised;
}

// A spike has no attribute of its own here: its mark sits on its tip vertex. A number without a
// record answers false, which is why GrowCluster also tests SpikeAt before it keeps a spike.
bool SpikeIsClusterised(int spike) {
  const LegacySpikeRecord* record = SpikeAt(spike);
  return record && IsClusterised(TinyFeatureVertexAttrib(record->tipVertex));
}

}  // namespace

void SetClusterTolerances(double smallFaceSize, double smallEdgeLength) {
  ThreadClusterTolerances() = {smallFaceSize, smallEdgeLength};
}
double ClusterSmallFaceSize() { return ThreadClusterTolerances().smallFaceSize; }
double ClusterSmallEdgeLength() { return ThreadClusterTolerances().smallEdgeLength; }

// Returned by reference so that the slot can be assigned. While it is null, SpikeAt finds no
// spike, so none can enter a cluster.
SmallEntityRemover*& CurrentSmallEntityRemover() {
  thread_local SmallEntityRemover* remover = nullptr;
  return remover;
}

namespace {

// `members` must be the list of `cluster` that matches the kind of face. The flag is set before
// growing, because a neighbour usually links back: without it, GrowCluster would meet this face as
// a new one and add it twice.
int SeedClusterFromFace(ClusterRecord& cluster, std::vector<int>& members, MX_FACE_t face) {
  members.push_back(face);
  TinyFeatureFaceAttrib member(face);
  member.SetClusterisedFlag();
  GrowCluster(cluster, member);
  return 0;
}

}  // namespace

int SeedClusterFromSmallFace(ClusterRecord& cluster, MX_FACE_t face) {
  return SeedClusterFromFace(cluster, cluster.smallFaces, face);
}

int SeedClusterFromSliverFace(ClusterRecord& cluster, MX_FACE_t face) {
  return SeedClusterFromFace(cluster, cluster.sliverFaces, face);
}

int SeedClusterFromSpike(ClusterRecord& cluster, int spike) {
  const LegacySpikeRecord* record = SpikeAt(spike);
  // An unknown number leaves the cluster as it was and still answers 0.
  if (!record) return 0;
  cluster.spikes.push_back(spike);
  TinyFeatureVertexAttrib member(record->tipVertex);
  member.SetClusterisedFlag();
  GrowCluster(cluster, member);
  return 0;
}

// Depth first over the links, with the clusterised flag as the visited mark. The flag stays on the
// model's attributes, so it also keeps a feature out of every later cluster. Recursion ends
// because each call either finds nothing unmarked or marks what it adds.
int GrowCluster(ClusterRecord& cluster, const TinyFeatureAttrib& member) {
  std::vector<int> edges, smallFaces, slivers, spikes;
  member.AskLinkedSmallEdges(edges);
  member.AskLinkedSmallFaces(smallFaces);
  member.AskLinkedSliverFaces(slivers);
  member.AskLinkedSpikes(spikes);
  std::erase_if(edges, [](int edge) { return IsClusterised(TinyFeatureEdgeAttrib(edge)); });
  std::erase_if(smallFaces, [](int face) { return IsClusterised(TinyFeatureFaceAttrib(face)); });
  std::erase_if(slivers, [](int face) { return IsClusterised(TinyFeatureFaceAttrib(face)); });
  // Numbers without a record go here, so the later uses of SpikeAt on this list can be
  // dereferenced without a test.
  std::erase_if(spikes, [](int spike) { return !SpikeAt(spike) || SpikeIsClusterised(spike); });
  if (edges.empty() && smallFaces.empty() && slivers.empty() && spikes.empty()) return 0;

  std::erase_if(edges, [](int edge) { return !IsEntity(edge); });
  std::erase_if(smallFaces, [](int face) { return !IsEntity(face); });
  std::erase_if(slivers, [](int face) { return !IsEntity(face); });
  // The whole layer is added and marked before any recursion. If edges A and B are linked to this
  // member and to each other, growing from A must already find B marked, or B would be listed
  // twice.
  for (const int edge : edges) {
    cluster.smallEdges.push_back(edge);
    TinyFeatureEdgeAttrib(edge).SetClusterisedFlag();
  }
  for (const int face : smallFaces) {
    cluster.smallFaces.push_back(face);
    TinyFeatureFaceAttrib(face).SetClusterisedFlag();
  }
  for (const int face : slivers) {
    cluster.sliverFaces.push_back(face);
    TinyFeatureFaceAttrib(face).SetClusterisedFlag();
  }
  for (const int spike : spikes) {
    cluster.spikes.push_back(spike);
    TinyFeatureVertexAttrib(SpikeAt(spike)->tipVertex).SetClusterisedFlag();
  }
  int result = 0;
  for (const int edge : edges) result = GrowCluster(cluster, TinyFeatureEdgeAttrib(edge));
  for (const int face : smallFaces) result = GrowCluster(cluster, TinyFeatureFaceAttrib(face));
  for (const int face : slivers) result = GrowCluster(cluster, TinyFeatureFaceAttrib(face));
  for (const int spike : spikes) {
    result = GrowCluster(cluster, TinyFeatureVertexAttrib(SpikeAt(spike)->tipVertex));
  }
  return result;
}

int RemoveCluster(const ClusterRecord& cluster) {
  const std::size_t members = cluster.smallFaces.size() + cluster.sliverFaces.size() +
                              cluster.smallEdges.size() + cluster.spikes.size();
  // Tested before the mark is set, so a cluster of 4 small faces, 3 slivers, 3 edges and 1 spike
  // returns with the model and the spike flags untouched.
  if (members > kLargestCluster) {
    DebugTrace("Too dense cluster\n");
    return kDenseCluster;
  }
  DebugTrace("\nTrying to remove cluster\n");
  DebugTrace("Removing cluster of\n");
  DebugTrace("%d Small faces, %d Sliver Faces, %d Small Edges %d Spikes\n",
             static_cast<int>(cluster.smallFaces.size()),
             static_cast<int>(cluster.sliverFaces.size()),
             static_cast<int>(cluster.smallEdges.size()), static_cast<int>(cluster.spikes.size()));

  SmallEntityRemover* remover = CurrentSmallEntityRemover();
  // Without a current remover these empty lists stand in: every spike position is then out of
  // range and skipped, while edges and faces are still removed.
  std::vector<LegacySpikeRecord> none;
  std::vector<LegacySpikeRecord>& spikes = remover ? remover->legacySpikes : none;
  std::vector<bool> noBits;
  std::vector<bool>& spikeRemoved = remover ? remover->spikeRemoved : noBits;
  // The flags may be shorter than the records. They are filled up here because the loop below
  // writes them by spike number.
  if (spikeRemoved.size() < spikes.size()) spikeRemoved.resize(spikes.size(), false);

  int hinged = 0, invalidated = 0;
  // Must come before the first member is touched, as it is what a failure rolls back to.
  ScopedMark mark;
  const auto removeMembers = [&] {
    // Throwing leaves the member loops from any depth. The handler below turns it into a result,
    // so it does not reach the caller.
    const auto fail = [] {
      DebugTrace("Error in cluster removal,Rollback\n");
      throw CKWSeriousErrorException(kClusterFailure);
    };
    for (const int edge : cluster.smallEdges) {
      if (CollapseSmallEdge(edge) != 0) fail();
    }
    for (const int face : cluster.smallFaces) {
      if (RemoveSmallFace(face, cluster.version, ClusterSmallFaceSize(), false) != 0) fail();
    }
    for (const int i : cluster.spikes) {
      if (i < 0 || i >= static_cast<int>(spikes.size())) continue;
      LegacySpikeRecord& spike = spikes[i];
      // A hinged spike is passed over, not failed, so it does not cost the cluster its other
      // members. It keeps its place in the count for the final trace.
      if (spike.hinged) {
        ++hinged;
        continue;
      }
      switch (CheckLegacySpike(spike)) {
        // A spike may already be gone by its turn, which counts as removed. The `continue`
        // statements act on the loop over spikes, not on the switch.
        case kSpikeGone: spikeRemoved[i] = true; continue;
        case kSpikeInvalid: ++invalidated; continue;
        case kSpikeValid: break;
        default: fail();
      }
      spike.linkNeighbours = false;
      const int removed = RemoveSpike(spike);
      // The removal itself may find the spike hinged and set that on the record, so the flag is
      // read again after the call. Only an invalid result together with the flag is excused; any
      // other nonzero code fails the cluster.
      if (removed == kSpikeInvalid && spike.hinged) {
        DebugTrace("Unhinged spike num %d has been hinged\n", i);
        ++hinged;
      } else if (removed != 0) {
        fail();
      } else {
        spikeRemoved[i] = true;
      }
    }
    for (const int face : cluster.sliverFaces) {
      SliverFaceRecord sliver(face, ClusterSmallEdgeLength(), cluster.version, false, true, true);
      std::vector<int> edgesToRepair;
      if (sliver.Remove(edgesToRepair) != 0) fail();
    }
  };
  int result = 0;
  const bool ran = RunUnderRecoveryPoint([&] {
    TryOrElse(
        [&] {
          removeMembers();
          return 0;
        },
        [&] {
          // Only the exception that `fail` throws, or the same type from a member's removal,
          // becomes a result here. Everything else is thrown on to the recovery point.
          if (!HandledAs<CKWSeriousErrorException>()) throw;
          result = GetThreadErrorCode();
          return 0;
        });
  });
  if (!ran) result = GetThreadErrorCode();
  // The order matters: the code is read into `result` before the error record is taken, and the
  // rollback happens before the mark is released.
  if (result != 0) mark.RollBack();
  TakeThreadErrorRecord();
  mark.Release();

  if (hinged > 0) DebugTrace("No attempt to remove  %d hinged spikes\n", hinged);
  if (invalidated > 0) DebugTrace("No attempt to remove  %d invalidated spikes\n", invalidated);
  if (result == 0) {
    // Silent when all members were hinged spikes, since nothing was removed: 3 hinged of 3 prints
    // nothing, 2 of 3 does.
    if (static_cast<std::size_t>(hinged) != members) DebugTrace("Cluster Removed successfully\n");
  } else {
    // The rollback has brought back spikes flagged as removed in this attempt, so their flags are
    // cleared. Positions beyond the flags are skipped as in the removal.
    for (const int i : cluster.spikes) {
      if (i >= 0 && i < static_cast<int>(spikeRemoved.size())) spikeRemoved[i] = false;
    }
    DebugTrace("Failed to remove cluster\n");
  }
  return result;
}

// Every live, unremoved feature that no cluster holds yet seeds one, so a feature without links
// becomes a cluster of one. Small faces go first, then slivers, then spikes, and a feature
// gathered by an earlier seed is skipped. Small edges never seed; they enter only through links.
int SmallEntityRemover::IdentifyClusters() {
  int code = MX_ERROR_none;
  const auto clusterised = [&code](const TinyFeatureAttrib& member) {
    bool flag = false;
    code = member.IsClusterised(flag);
    return flag;
  };
  const auto startCluster = [this] {
    ClusterRecord cluster;
    cluster.version = behaviourVersion;
    return cluster;
  };
  for (std::size_t k = 0; k < smallFaces.size(); ++k) {
    // The removed flags may be shorter than the list; a face without a flag counts as not removed.
    if ((k < smallFaceRemoved.size() && smallFaceRemoved[k]) || !IsEntity(smallFaces[k])) continue;
    if (clusterised(TinyFeatureFaceAttrib(smallFaces[k]))) continue;
    ClusterRecord cluster = startCluster();
    SeedClusterFromSmallFace(cluster, smallFaces[k]);
    clusters.push_back(std::move(cluster));
  }
  for (std::size_t k = 0; k < sliverFaces.size(); ++k) {
    if ((k < sliverRemoved.size() && sliverRemoved[k]) || !IsEntity(sliverFaces[k])) continue;
    if (clusterised(TinyFeatureFaceAttrib(sliverFaces[k]))) continue;
    ClusterRecord cluster = startCluster();
    SeedClusterFromSliverFace(cluster, sliverFaces[k]);
    clusters.push_back(std::move(cluster));
  }
  for (std::size_t k = 0; k < legacySpikes.size(); ++k) {
    if (k < spikeRemoved.size() && spikeRemoved[k]) continue;
    const MX_VERTEX_t tip = legacySpikes[k].tipVertex;
    // Tested before the attribute is read, since the mark would be looked up on this vertex.
    if (!IsEntity(tip)) {
      DebugTrace("Spike tip is dead!\n");
      continue;
    }
    if (clusterised(TinyFeatureVertexAttrib(tip))) continue;
    ClusterRecord cluster = startCluster();
    // The position in legacySpikes is the spike's number, so that list must keep its order until
    // the clusters are removed.
    SeedClusterFromSpike(cluster, static_cast<int>(k));
    clusters.push_back(std::move(cluster));
  }
  return code;
}

// Each cluster has its own mark, so a failure takes back that cluster alone and the next is still
// tried. The result is that of the last cluster, 0 when there are none.
int SmallEntityRemover::RemoveClusters() {
  int result = 0;
  for (const ClusterRecord& cluster : clusters) result = RemoveCluster(ClusterRecord(cluster));
  return result;
}

}  // namespace mendrix
