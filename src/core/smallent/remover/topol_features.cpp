// The search of a remover's faces for small features, which it records and leaves in the model
// unchanged: sliver faces, small faces, faces narrow without being slender, and chains of short
// edges.
#include <algorithm>

#include "core/narrow/chains/small_edge_chain_finder.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/smallent/remover/small_entity_remover.h"

namespace mendrix {
namespace {

constexpr double kWidthFactor = 0.25;
constexpr double kChainToleranceShare = 0.1;
// Floor under the share of the tolerance: a tolerance of 1e-5 gives 1e-6, while 1e-7 would give
// 1e-8 and is raised to 5e-8. The floor takes over below a tolerance of 5e-7.
constexpr double kLeastChainTolerance = 5e-8;

}  // namespace

// A topology without a value gets 0.0 rather than being left out, so there are as many new records
// as topologies: {4, 8} with {0.1} appends 4 with 0.1 and 8 with 0.0.
bool AppendFeatureRecords(const std::vector<int>& topologies, const std::vector<double>& values,
                          int type, std::vector<SmallFeatureRecord>& features) {
  for (std::size_t k = 0; k < topologies.size(); ++k) {
    const double value = k < values.size() ? values[k] : 0.0;
    features.push_back(
        {.type = type, .topology = topologies[k], .scale = value, .tolerance = value});
  }
  return true;
}

bool AppendScaledFeatureRecords(const std::vector<int>& topologies,
                                const std::vector<double>& scales,
                                const std::vector<double>& tolerances, int type,
                                std::vector<SmallFeatureRecord>& features) {
  for (std::size_t k = 0; k < topologies.size(); ++k) {
    features.push_back({.type = type,
                        .topology = topologies[k],
                        .scale = k < scales.size() ? scales[k] : 0.0,
                        .tolerance = k < tolerances.size() ? tolerances[k] : 0.0});
  }
  return true;
}

// The manager that found the regions has to be alive still, since AskSeedEntity needs it to name
// the seed.
bool AppendRegionFeatureRecords(FaceNarrowFeatureManager& manager,
                                const std::vector<NarrowRegion>& regions, int type,
                                std::vector<SmallFeatureRecord>& features) {
  for (const NarrowRegion& region : regions) {
    SmallFeatureRecord& record = features.emplace_back();
    record.type = type;
    record.topology = region.AskSeedEntity(manager);
    record.scale = record.tolerance = region.GetWidth();
    region.GetGashEdgeLists(record.list1, record.list2, record.list3, record.list4);
  }
  return true;
}

bool AppendChainFeatureRecords(const SmallEdgeChainFinder& finder,
                               std::vector<SmallFeatureRecord>& features) {
  std::vector<std::vector<int>> chains;
  std::vector<double> lengths;
  // Returns before anything is appended, so a failure leaves `features` as it was.
  if (!finder.GetChains(chains, &lengths)) return false;
  for (std::size_t k = 0; k < chains.size(); ++k) {
    const double length = k < lengths.size() ? lengths[k] : 0.0;
    // A chain has no single topology of its own to name, so the record holds the body and the
    // edges go into list2.
    features.push_back({.type = kEdgeChainFeature,
                        .topology = finder.body,
                        .scale = length,
                        .tolerance = length,
                        .list2 = chains[k]});
  }
  return true;
}

// Faces are searched first, with one manager for small faces and slivers, then chains with a
// finder of their own. A failure in the face search skips the chains.
bool FindSmallTopolFeatures(SmallEntityRemover& remover) {
  if (!remover.findOptions) return false;
  const MND_TOPOL_find_small_ents_o_t& o = *remover.findOptions;
  const bool smallFaces = o.identify_small_faces == MND_find_small_face_yes;
  const bool slivers = o.identify_sliver_faces == MND_find_sliver_face_yes;
  const bool chains = o.identify_small_edges == MND_find_small_edge_yes;
  const bool wholeFaces = o.method == MND_find_small_method_whole_faces;
  std::vector<SmallFeatureRecord>& features = remover.features;
  // Drops the records of an earlier search, so a second call on the same remover does not double
  // them.
  features.clear();
  bool result = true;

  if (smallFaces || slivers) {
    FaceNarrowFeatureManager manager(remover.workFaces, o.tolerance, kWidthFactor,
                                     remover.behaviourVersion);
    manager.findSpikes = false;
    manager.findSlivers = manager.collectShortNarrowFaces = slivers;
    manager.findSmallFaces = smallFaces;
    manager.wholeFaceMode = wholeFaces;
    if (manager.Find() == kNarrowFailure) {
      result = false;
    } else {
      std::vector<int> sliverFaces, small, shortNarrow;
      std::vector<double> widths, radii, shortWidths, halfLengths;
      std::vector<NarrowRegion> regions;
      // A kind that was not asked for counts as success through its negated flag. Slivers come as
      // whole faces or, in the other mode, as regions with edges. All lists are fetched before the
      // first record is appended, so a failed query leaves no face records behind.
      result = (!slivers || (wholeFaces ? manager.GetSliverFaces(sliverFaces, widths)
                                        : manager.GetRegionsWithEdges(regions))) &&
               (!smallFaces || manager.GetFacePairs(small, radii)) &&
               (!slivers || manager.GetFaceTriples(shortNarrow, shortWidths, halfLengths));
      if (result && slivers) {
        if (wholeFaces) {
          AppendFeatureRecords(sliverFaces, widths, kSliverFeature, features);
        } else {
          AppendRegionFeatureRecords(manager, regions, kSliverFeature, features);
        }
      }
      if (result && smallFaces) AppendFeatureRecords(small, radii, kSmallFaceFeature, features);
      if (result && slivers) {
        // The half lengths go in as tolerances, so the two measures of these records differ in
        // meaning.
        result = AppendScaledFeatureRecords(shortNarrow, shortWidths, halfLengths,
                                            kShortNarrowFaceFeature, features);
      }
    }
  }
  if (chains && result) {
    // The one tolerance serves both as the least edge length and as the collapse length.
    SmallEdgeChainFinder finder(remover.workFaces, o.tolerance, o.tolerance,
                                std::max(kChainToleranceShare * o.tolerance, kLeastChainTolerance),
                                remover.behaviourVersion);
    // A failure of the chains makes the result false but keeps the face records already appended.
    result = finder.Find() && AppendChainFeatureRecords(finder, features);
  }
  return result;
}

}  // namespace mendrix
