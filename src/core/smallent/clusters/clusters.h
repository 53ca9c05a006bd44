// Clusters of small features: grown along the links of the tiny-feature attributes and removed as
// one, under one mark that takes the whole cluster back when any member fails.
#pragma once

#include <vormel/types.h>

#include "core/healutil/tiny_feature_attrib.h"
#include "core/smallent/clusters/cluster_record.h"

namespace mendrix {

class SmallEntityRemover;

// The sizes at which a cluster's small faces and sliver faces are removed on this thread; 1e-6
// until set.
void SetClusterTolerances(double smallFaceSize, double smallEdgeLength);
double ClusterSmallFaceSize();
double ClusterSmallEdgeLength();

// The remover whose spikes the clusters of this thread number; none outside its removal.
SmallEntityRemover*& CurrentSmallEntityRemover();

// A cluster that is not attempted, having more members than this.
inline constexpr int kDenseCluster = 2;

// Each adds the member, marks it clusterised and grows the cluster from it; 0.
int SeedClusterFromSmallFace(ClusterRecord& cluster, MX_FACE_t face);
int SeedClusterFromSliverFace(ClusterRecord& cluster, MX_FACE_t face);
int SeedClusterFromSpike(ClusterRecord& cluster, int spike);

// Adds the features linked to the member that are in no cluster yet, and grows from each. The code
// of the last growth from them, 0 when nothing new was linked.
int GrowCluster(ClusterRecord& cluster, const TinyFeatureAttrib& member);

// 0 when every member went, kDenseCluster when it has too many; otherwise the code of the failure,
// after which the model is as it was.
int RemoveCluster(const ClusterRecord& cluster);

}  // namespace mendrix
