// One narrow region of a face boundary: two long sides whose edges run closer than the manager's
// tolerance, closed at each end by the edges that cross it there, or left open.
#pragma once

#include <array>
#include <set>
#include <utility>
#include <vector>

#include <vormel/types.h>

#include "kernel/fault_record.h"
#include "kernel/values/narrowness.h"

namespace mendrix {

class NarrowFeatureManager;

// Lengths, widths and distances not measured yet; any negative value counts as that.
inline constexpr double kNotMeasured = -2000.0;

// The answers of a region's removal walks (zip and knit).
enum RegionWalkResult : int {
  kWalkDone = 0,
  kWalkOneSideEmpty = 1,  // nothing joined
  kWalkFailed = 2,
};

// How the first end of a region should grow next.
enum GrowthKind : int {
  kEndSettled = 0,        // its side edges face each other within the tolerance
  kSidesApart = 2,        // its side edges lie farther apart than the tolerance
  kEndTooLong = 3,        // its end edges are together longer than the tolerance
  kSideEdgeTooShort = 4,  // the gap is narrow, but a side edge is no longer than it
  kGapNotMeasured = 5,
};

// What a pair of edges is to each other (ClassifyEdgePair).
enum EdgePairCode : int {
  kPairApart = 0,                // farther apart than the tolerance
  kPairApartByFallback = 1,      // measured by the fallback, or found to run apart
  kPairWithinByFallback = 2,     // within the tolerance by the fallback measure
  kPairWithin = 3,               // within the tolerance, measured directly
  kPairWithinByFallbackNew = 4,  // as kPairWithinByFallback, from 16.1
  kPairNotMeasured = 5,
};

// One end of a region.
class NarrowRegionEnd {
 public:
  explicit NarrowRegionEnd(int behaviourVersion) : version(behaviourVersion) {}

  // An end is empty, which is open, when it has neither side edges nor end edges.
  bool IsEmpty() const { return edgeA == 0 && edgeB == 0 && endEdges.empty(); }
  // Tags 0 and no end edges; the vertices stay as they are.
  void Clear();

  // Building and growth.
  bool ComputeVertices();
  int MeasureWidth(NarrowFeatureManager& manager, double& width, int& nearEdge);
  int NextGrowthKind(NarrowFeatureManager& manager, int& entity);
  // The end moves on by one edge of the seed (Shift) or by two (Skip). True ends the search.
  bool Shift(const std::vector<int>& seed, int cursorA, int cursorB, NarrowFeatureManager& manager);
  bool Skip(const std::vector<int>& seed, int cursorA, int cursorB, NarrowFeatureManager& manager);
  bool Set(int sideEdgeA, int sideEdgeB, int count, const int* edges);

  void GetEdges(std::vector<int>& edges) const { edges = endEdges; }
  // The first pair of consecutive edges, from edgeA across the end edges to edgeB, that share no
  // vertex. Always true.
  bool FindGap(bool& singleGap, std::pair<int, int>* gap = nullptr) const;
  bool HasSingleGap() const;
  bool CrossesToMeshFaces(MX_FACE_t face) const;
  // `face` is not read.
  bool FindEdgeAndFinAtVertex(MX_FACE_t face, MX_VERTEX_t vertex, MX_EDGE_t fallbackEdge,
                              MX_EDGE_t& edge, MX_FIN_t& fin) const;

  // Edits. A failure leaves what was done for the caller's mark to undo.
  bool CloseGap(MX_FACE_t face);
  bool Collapse(MX_VERTEX_t& survivor, double zipTolerance, std::vector<int>& mergedEdges,
                std::vector<int>& mergedVertices);
  bool ReconnectAtVertices(MX_FACE_t face, MX_EDGE_t fallbackEdge, double tolerance);
  bool ReconnectAtVertex(MX_FACE_t face, MX_VERTEX_t vertex, MX_EDGE_t edge, MX_FIN_t fin,
                         double tolerance);
  bool SplitCrossingEdge(MX_VERTEX_t& newVertex, MX_EDGE_t& newEdge);

  MX_EDGE_t edgeA = 0;  // the side edge that meets this end first in loop order
  MX_VERTEX_t vertexA = 0;
  std::vector<int> endEdges;  // across the region, in loop order from edgeA to edgeB
  MX_EDGE_t edgeB = 0;        // the side edge that leaves this end
  MX_VERTEX_t vertexB = 0;
  int version = 0;
};

// The boundary of a closed region runs sideA, the end edges of `start`, sideB, the end edges of
// `finish`. The first end's edgeA is the last edge of side A and its edgeB the first of side B; the
// second end's edgeA is the last edge of side B and its edgeB the first of side A.
class NarrowRegion {
 public:
  explicit NarrowRegion(int behaviourVersion)
      : start(behaviourVersion), finish(behaviourVersion), version(behaviourVersion) {}

  // The record.
  void GetSideAEdges(std::vector<int>& edges) const { edges = sideA; }
  void GetSideBEdges(std::vector<int>& edges) const { edges = sideB; }
  void GetStartEdges(std::vector<int>& edges) const { edges = start.endEdges; }
  void GetEndEdges(std::vector<int>& edges) const { edges = finish.endEdges; }
  // Side A, the first end's edges, side B, the second end's edges.
  void GetAllEdges(std::vector<int>& edges) const;
  // The first edge of side A while an end is open, else 0.
  MX_EDGE_t GetOpenEndEdgeOfSideA() const;
  MX_EDGE_t GetOpenEndEdgeOfSideB() const;
  bool RefersTo(MX_EDGE_t edge) const;
  // Cleared when the faces cannot be asked.
  void GetFacesOfEdges(std::set<int>& faces) const;
  bool HasEdges() const;
  bool AskBody(MX_BODY_t& body) const;
  bool GetBox(MX_BOX_t& box) const;
  // Always true.
  bool GetGashEdgeLists(std::vector<int>& tips, std::vector<int>& inward, std::vector<int>& outward,
                        std::vector<int>& tails) const;
  // 0 when the manager has none.
  int AskSeedEntity(NarrowFeatureManager& manager) const;
  double GetWidth() const { return width; }
  void WidenTo(double distance);
  double GetLength(NarrowFeatureManager& manager);
  double SideLength(const std::vector<int>& edges, NarrowFeatureManager& manager) const;

  // Classification. -1 for a region not measured, 0 for no width, 1000 for no length.
  double AspectRatio(NarrowFeatureManager& manager);
  bool Classify(NarrowFeatureManager& manager, FaceNarrowness& token);
  bool ClassifyWithEntity(NarrowFeatureManager& manager, MX_FACE_t face, FaceNarrowness& token);
  bool ClassifyOpenRegion(MX_FACE_t face, FaceNarrowness& token);
  // Does not change `state`.
  bool ClassifyForSeed(NarrowFeatureManager& manager, MX_FACE_t seed, FaceNarrowness& token);
  // True when some edge has mesh or mixed geometry.
  bool ClassifyEdgeCategories(bool& allMesh, bool& allMixed) const;
  bool HasSmoothSide() const;

  // The meeting of the sides at an open end, for the classification.
  bool CollectSideFinsOnFace(MX_FACE_t face, std::vector<int>& fins) const;
  bool MeasureTipFins(MX_FACE_t face, std::array<int, 4>& fins, double& splitA,
                      double& splitB) const;
  bool SampleTipFins(const std::array<int, 4>& fins, double splitA, double splitB,
                     std::vector<int>& curves, std::vector<MX_INTERVAL_t>& intervals,
                     std::vector<bool>& senses, std::vector<double>& precisions,
                     std::vector<MX_VECTOR_t>& points) const;
  static bool FindVertexBetweenFaceEdges(std::vector<int> faces, std::vector<int> edges,
                                         MX_VERTEX_t& vertex);

  // Construction and growth along a seed, a cyclic list of edges read from position `cursorA`
  // and bounded by position `cursorB`.
  bool BuildFromLoop(const std::vector<int>& seed, int cursorA, int cursorB,
                     NarrowFeatureManager& manager);
  bool GrowEnd(NarrowRegionEnd& end, const std::vector<int>& seed, int cursorA, int cursorB,
               GrowthKind kind, int x, NarrowFeatureManager& manager);
  bool BuildSidesFromLoop(const std::vector<int>& seed, NarrowFeatureManager& manager);
  int StepSides(MX_EDGE_t candidate1, std::vector<int>& side1, double& length1,
                MX_EDGE_t candidate2, std::vector<int>& side2, double& length2,
                NarrowFeatureManager& manager);
  bool CloseFinishEnd(const std::vector<int>& seed, std::vector<int>& listA,
                      std::vector<int>& listB, NarrowFeatureManager& manager);
  void FoldFinishEnd(bool fold);
  int GrowBothSides(MX_EDGE_t edgeA, std::vector<int>& listA, MX_EDGE_t edgeB,
                    std::vector<int>& listB, NarrowFeatureManager& manager);
  int GrowOneSide(MX_EDGE_t edge, std::vector<int>& list, MX_EDGE_t otherEdge,
                  std::vector<int>& otherList, NarrowFeatureManager& manager);
  // A gash given by the caller. False, with the region unfilled, when a side is missing.
  bool SetFromGash(int tipCount, const int* tips, int tailCount, const int* tails, int inwardCount,
                   const int* inward, int outwardCount, const int* outward, double gashWidth);

  // Edge operations.
  EdgePairCode ClassifyEdgePair(MX_EDGE_t a, MX_EDGE_t b, NarrowFeatureManager& manager,
                                double& distance, MX_EDGE_t& nearEdge,
                                std::array<bool, 4>& endFlags);
  static bool TestEdgeSeparation(MX_EDGE_t a, MX_EDGE_t b, double tolerance, bool& apart);
  bool IsEdgeCollapsible(MX_EDGE_t edge, double bound, bool& collapsible, bool optimise) const;
  bool TryCollapseShortEdge(MX_EDGE_t edge, double zipTolerance, double bound, bool& collapsed);
  static bool CollapseShortEdge(MX_EDGE_t edge, bool careful, double zipTolerance, int version);
  bool CollapseShortPair(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t seed, FaceNarrowness token,
                         bool lastPair, double zipTolerance, double distance, bool& aCollapsed,
                         bool& bCollapsed);
  static bool EnsureTolerantEdgePrecision(MX_EDGE_t edge, double bound);
  static void RecordVertexMerge(NarrowFeatureManager& manager, MX_VERTEX_t shared, MX_VERTEX_t farA,
                                MX_VERTEX_t farB, bool flagA, bool flagB);
  bool PairEndNeighbourEdges(MX_FACE_t face, std::vector<int>& listA,
                             std::vector<int>& listB) const;
  bool CoversFace(MX_FACE_t face) const;
  bool IsGone(NarrowFeatureManager& manager, bool& gone) const;

  // The imprint that gives a pair of opposite edges equal extent. True with no new edge when
  // nothing needed splitting.
  bool ImprintMatchingPoint(MX_EDGE_t a, MX_EDGE_t b, double tolerance, MX_EDGE_t& newEdge,
                            MX_VERTEX_t& newVertex, bool& onA) const;
  bool ImprintMatchingPointAtVertices(MX_EDGE_t a, MX_EDGE_t b, MX_VERTEX_t vertexOfA,
                                      MX_VERTEX_t vertexOfB, double tolerance, MX_EDGE_t& newEdge,
                                      MX_VERTEX_t& newVertex, bool& onA) const;

  // Removal walks, each a RegionWalkResult. `zipped` receives the edges that survived a join,
  // `removed` (the region's removalResult) the side edges that went.
  int ZipSides(NarrowFeatureManager& manager, double tolerance, std::vector<int>& zipped,
               std::vector<int>& removed);
  int ZipSidesLegacy(NarrowFeatureManager& manager, std::vector<int>& zipped,
                     std::vector<int>& removed);
  int KnitSides(NarrowFeatureManager& manager, double tolerance, bool allMesh, MX_FACE_t seed,
                std::vector<int>& zipped, std::vector<int>& removed);
  int RemoveWithEndEdges(NarrowFeatureManager& manager, double tolerance, bool allMesh,
                         MX_FACE_t seed, std::vector<int>& zipped, std::vector<int>& removed);
  int KnitSidesWithEndPairs(NarrowFeatureManager& manager, MX_FACE_t seed, double tolerance,
                            std::vector<int>& zipped, std::vector<int>& removed);
  int KnitSidesSplittingEndEdges(NarrowFeatureManager& manager, MX_FACE_t seed, double tolerance,
                                 std::vector<int>& zipped, std::vector<int>& removed);

  // Preparation of the walks.
  bool RefineSideEdgePrecisions(NarrowFeatureManager& manager, std::vector<int>& side, bool atEnd,
                                MX_VERTEX_t vertex);
  int SideFaceCount(const std::vector<int>& edges) const;
  void ProjectBranchVertices(MX_FACE_t face, const std::vector<int>& side,
                             const std::vector<int>& otherSide, std::vector<int>& vertices);
  bool PrepareCrossingEdgeEnds(NarrowFeatureManager& manager, MX_EDGE_t edge, MX_FACE_t face,
                               double tolerance);
  bool OpenZipAtFinEnd(NarrowFeatureManager& manager, MX_FIN_t fin, double tolerance, bool atEnd,
                       MX_EDGE_t& edge);
  bool SplitEdgeNearVertex(NarrowFeatureManager& manager, MX_VERTEX_t vertex, MX_EDGE_t edge,
                           double tolerance, MX_EDGE_t& newEdge);

  // Removal of the whole region.
  bool Remove(NarrowFeatureManager& manager);
  bool IsRemoved() const { return removed; }
  void ClearRemoved() { removed = false; }
  // Marks a region that other work has taken out.
  void MarkRemoved();
  std::vector<int>& GetRemovalResult(std::vector<int>& result) const;
  bool CloseEnds(NarrowFeatureManager& manager, double zipTolerance);
  bool CollapseShortSideEdges(double zipTolerance, std::vector<int>& result);
  bool CleanUpZippedEdges(std::vector<int>& zipped, double zipTolerance, bool healWound,
                          std::vector<int>& result);
  bool CollectFaceFaults(const std::vector<int>& edges, NarrowFeatureManager& manager,
                         std::vector<FaultRecord>& faults, bool first);
  bool RefreshEdgeLists(NarrowFeatureManager& manager);
  bool UpdateEdgeList(NarrowFeatureManager& manager, MX_FACE_t face, std::vector<int>& list,
                      MX_VERTEX_t anchor, bool reverse, bool& changed);

  NarrowRegionEnd start;
  std::vector<int> sideA;
  std::vector<int> sideB;
  NarrowRegionEnd finish;
  double width = kNotMeasured;
  double length = kNotMeasured;  // the shorter side, measured on first request
  FaceNarrowness state = FaceNarrowness::kUnclassified;
  bool removed = false;
  std::vector<int> removalResult;
  int index = -1;  // the manager's region count when it kept the region
  int version = 0;
  double smoothAngle = 0.349066;  // radians: side edges smoother than this count as smooth
  std::set<int> pendingEdges;     // taken into a side, but may still become end edges
};

}  // namespace mendrix
