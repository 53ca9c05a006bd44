// The narrow-feature manager for faces: sliver regions and spikes of face boundaries, whole sliver
// faces, small faces, and faces that are narrow without being slender.
#pragma once

#include <map>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <mendrix/small_entities.h>
#include <vormel/types.h>

#include "core/narrow/manager/narrow_feature_manager.h"
#include "core/util/bounds/non_aligned_box.h"

namespace mendrix {

// A piece of a sampled face boundary, from `start` to `end`.
struct Chord {
  MX_VECTOR_t start{};
  MX_VECTOR_t end{};
};

// One-ended regions are spikes, two-ended regions slivers. The five mode flags are set by the
// caller between construction and the first find. `width` of the base is the largest width over
// length that a kept region may have.
class FaceNarrowFeatureManager : public NarrowFeatureManager {
 public:
  FaceNarrowFeatureManager(const std::vector<int>& inputFaces, double narrowTolerance,
                           double aspectBound, int behaviourVersion);
  FaceNarrowFeatureManager(MX_BODY_t inputBody, double narrowTolerance, double aspectBound,
                           int behaviourVersion);
  ~FaceNarrowFeatureManager() override = default;

  // The base's operations.
  bool ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t face, FaceNarrowness state,
                 double gap) override;
  // The face of the region's seed; false with 0 when the region or its seed is unknown.
  bool AskSeedEntity(int regionIndex, int& entity) override;
  bool Detect() override;
  // Classifies every region; always true.
  bool PrepareRemoval(int regionCount) override;
  // Marks removed the regions that other removals took out; always true.
  bool FinishRemoval() override;
  // Turns the whole-face findings into result entries; always true.
  bool FilterFound() override;
  bool BuildRegionsForSeed(NarrowRegion& region, int seedIndex) override;
  bool AreRegionsConnected(const NarrowRegion& first, const NarrowRegion& second) override;
  // True when the two edges were knitted; the face and the state are not read.
  virtual bool KnitRegionEdges(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t face, FaceNarrowness state,
                               double gap);

  // Detection. False only when the edges of a face cannot be asked; the candidates found until
  // then stay.
  bool MeasureFaces(const std::vector<int>& faceList, double faceTolerance,
                    std::vector<int>& candidates);
  // False, with both answers true, when the midpoint of the longest edge cannot be had.
  bool LongestEdgeMidpointTest(const std::vector<int>& edgeList, double edgeTolerance,
                               bool& withinTolerance, bool& withinTwiceTolerance);
  bool IsNarrowFaceLegacy(MX_FACE_t face, double faceTolerance, bool& narrow);
  bool SampleFaceBoundary(MX_FACE_t face, double faceTolerance, bool fine,
                          std::vector<Chord>& chords, std::vector<MX_VECTOR_t>& points);
  bool FitChordBox(const std::vector<Chord>& chords, VHL_NonAlignedBox& box);
  // Cuts the closed chord polygon in two across the box's longest axis. The chord outputs are both
  // given or both null.
  bool SplitChordPolygon(const std::vector<Chord>& chords, const VHL_NonAlignedBox& box,
                         double splitTolerance, VHL_NonAlignedBox& boxA, VHL_NonAlignedBox& boxB,
                         std::vector<Chord>* chordsA = nullptr,
                         std::vector<Chord>* chordsB = nullptr);

  // Seeds.
  bool RecordSeeds(const std::vector<int>& candidates);
  bool FindSeedsOfFace(MX_FACE_t face, std::vector<std::vector<int>>& faceSeedList,
                       std::vector<int>& types);
  // The two loops of a face joined where they come within the tolerance; true with an empty list
  // when they stay apart.
  bool BuildPinchedLoopSeed(MX_FACE_t face, const std::vector<int>& loops,
                            std::vector<int>& edgeList);
  // Always true.
  bool InsertSplitEdgesIntoSeeds();

  // Regions without detection; both always true. The maps take a face or chain position to the
  // position of the region it gave.
  bool FindForFaces(const std::vector<int>& faceList, std::map<int, int>* regionOfFace = nullptr);
  bool BuildRegionsFromEdgeChains(int chainCount, const MND_BODY_spikes_r_t* chains,
                                  std::map<int, int>* regionOfChain = nullptr);
  bool FindFaceOfRegion(NarrowRegion& region, int& face);

  // Results. The maps take a region position to the position of its entry.
  bool GetSliverFaces(std::vector<int>& sliverFaceList, std::vector<double>& widths,
                      std::map<int, int>* entryOfRegion = nullptr);
  bool GetSpikes(std::vector<NarrowRegion>& spikes, std::map<int, int>* entryOfRegion = nullptr);
  // False, with nothing copied, in whole-face mode.
  bool GetRegionsWithEdges(std::vector<NarrowRegion>& twoEnded);
  int CountFeatures() const;
  // One bit per entry of GetSliverFaces, and per entry of GetSpikes.
  bool GetRemovalStates(std::vector<bool>& states) const;
  bool GetEdgelessRegionStates(std::vector<bool>& states) const;
  // These two append.
  bool GetFacePairs(std::vector<int>& faceList, std::vector<double>& radii) const;
  bool GetFaceTriples(std::vector<int>& faceList, std::vector<double>& widths,
                      std::vector<double>& extents) const;

  static bool SameEdgeSet(const std::vector<int>& a, const std::vector<int>& b);

  bool findSpikes = true;
  bool findSlivers = true;
  bool collectShortNarrowFaces = false;
  bool findSmallFaces = false;
  bool wholeFaceMode = false;
  std::vector<std::pair<int, double>> sliverFaces;                // face, width
  std::vector<std::pair<int, double>> smallFaces;                 // face, radius about its centre
  std::vector<std::tuple<int, double, double>> shortNarrowFaces;  // face, width, extent
  std::map<int, double> smallFaceRadii;
  std::map<int, std::pair<double, double>> shortNarrowFaceMeasures;  // width, extent
  std::map<int, int> seedFaces;
  std::map<int, int> seedLoopTypes;
  std::map<int, std::pair<int, int>> splitEdges;  // edge -> new piece, face being seeded
  std::map<int, std::pair<int, int>> faceSeeds;   // face -> first seed, seed count

 private:
  std::set<int> inputEdgeSet_;  // the base's edges, for the regions' test against them
  bool inputEdgesIndexed_ = false;
};

}  // namespace mendrix
