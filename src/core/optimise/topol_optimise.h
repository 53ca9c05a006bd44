// MND_TOPOL_optimise: the faces of one body are made as simple as they truly are. Blends are told
// apart, spline geometry becomes analytic where it fits, near-exact relations between analytic
// surfaces are made exact, edges are made accurate, faces and shared geometry are merged, redundant
// topology goes and surfaces are reparameterised, pass by pass.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <mendrix/optimise.h>
#include <vormel/types.h>

#include "api/operation.h"
#include "core/optimise/blends/chain_merging.h"

namespace mendrix {

class OptimiseContext;
class VHL_GeomSimplifier;

// What a pass did: kDone, kSomeFailed (the model is fit for the passes after it), kFailed,
// kFailedBadly. The sequence goes on while the combined result is one of the first two.
enum class PassResult { kDone = 0, kSomeFailed = 1, kFailed = 2, kFailedBadly = 3 };
// The worse of the two.
PassResult Combine(PassResult a, PassResult b);

// How blends are treated: like other faces, told apart, or told apart and merged into chains.
enum class BlendMode { kIgnore = 0, kIdentify = 1, kMerge = 2 };

class VHL_TopolOptimise final : public VHL_API {
 public:
  explicit VHL_TopolOptimise(Caller caller);
  ~VHL_TopolOptimise();

  // Copies, journals and checks the options and the topologies; a refusal changes nothing.
  int CheckOptions(int nTopols, const MX_TOPOL_t* topols, const MND_TOPOL_optimise_o_t* options);
  // The edges and faces that the run changed, edges first, each in ascending tag order. The edge
  // attributes of the targets go. A failed allocation gives its code and null arrays.
  int FillResults(MND_TOPOL_optimise_r_t& results);

  MX_ENTITY_t GetTargetEntity() const override { return body_; }
  MX_PMARK_t GetSharedPmark() const override { return options_ ? options_->shared_pmark : 0; }

  // Removes from both the faces that the call's track records, since the last look, show gone.
  void PruneVanishedFaces(std::vector<int>& faces, std::set<int>& faceSet);

 private:
  int Run() override;
  PassResult Optimise();
  void FinishOptimisation();

  bool CopyOptions(const MND_TOPOL_optimise_o_t* options);
  void LogOptions(int nTopols, const MX_TOPOL_t* topols) const;
  static int ClassifyTargets(int nTopols, const MX_TOPOL_t* topols);
  bool CheckTargets(int nTopols, const MX_TOPOL_t* topols);
  // Marks `faces` as changed by a pass, to be reported and tracked.
  void RecordChangedFaces(const std::set<int>& faces);

  // Mesh faces.
  bool IdentifyBlendFaces(std::vector<int>& candidateFaces);
  PassResult SimplifyMeshFaces(const std::vector<int>& workFaces,
                               const std::set<int>& blendNeighbourFaces,
                               const std::set<int>& blendKeepFaces);
  bool SimplifyMeshFaceList(const std::vector<int>& faces, std::set<int>& recorded,
                            double tolerance);

  // Blend grouping.
  PassResult GroupFacesAndBlends(const std::vector<int>& candidateFaces, OptimiseContext& context,
                                 std::vector<int>& workFaces, std::set<int>& blendKeepFaces,
                                 std::set<int>& blendFaces, std::set<int>& blendNeighbourFaces);
  bool VerifyBlendFace(MX_FACE_t face, const std::set<int>& underFaces, bool& verified);
  bool VerifyMeshBlendFace(MX_FACE_t face, const std::set<int>& underFaces, bool& verified);

  // Face geometry.
  PassResult SimplifyFaceGeometry(std::vector<int>& workFaces, double surfaceFitTolerance,
                                  double edgeTolerance, const std::set<int>& blendFaces,
                                  const std::set<int>& blendNeighbourFaces,
                                  const std::set<int>& blendKeepFaces);
  PassResult SimplifyFaceGeometryLegacy(std::vector<int>& workFaces, double surfaceFitTolerance,
                                        double edgeTolerance, const std::set<int>& blendFaces,
                                        const std::set<int>& blendNeighbourFaces,
                                        const std::set<int>& blendKeepFaces);
  PassResult SimplifyGeometryOfFaces(std::vector<int>& workFaces, double surfaceFitTolerance,
                                     double edgeTolerance, const std::set<int>& blendFaces,
                                     const std::set<int>& blendNeighbourFaces,
                                     const std::set<int>& blendKeepFaces, bool legacy);
  bool CollectOffsetSurfaceGroups(const std::vector<int>& faces, const std::set<int>& blendFaces,
                                  const std::set<int>& blendKeepFaces,
                                  std::vector<std::set<int>>& groups,
                                  std::vector<int>& remainingFaces);
  bool SimplifyOffsetGroup(VHL_GeomSimplifier& simplifier, const std::set<int>& group,
                           const std::set<int>& neighbours, const std::set<int>& keep,
                           double factor);
  bool SimplifyOffsetGroupLegacy(VHL_GeomSimplifier& simplifier, const std::set<int>& group,
                                 const std::set<int>& neighbours, const std::set<int>& keep,
                                 double factor);
  bool SimplifySurfaceFaces(VHL_GeomSimplifier& simplifier, MX_SURF_t surface,
                            const std::set<int>& neighbours, const std::set<int>& keep,
                            double factor, std::set<int>& recorded, bool& all, bool stop);
  bool SimplifySurfaceFacesLegacy(VHL_GeomSimplifier& simplifier, MX_SURF_t surface,
                                  const std::set<int>& neighbours, const std::set<int>& keep,
                                  double factor, std::set<int>& recorded, bool& all, bool stop);
  bool SimplifyFaceSurfaces(const std::vector<int>& faces, VHL_GeomSimplifier& simplifier,
                            const std::set<int>& neighbours, const std::set<int>& keep,
                            double factor);
  bool SimplifyFaceSurfacesLegacy(const std::vector<int>& faces, VHL_GeomSimplifier& simplifier,
                                  const std::set<int>& neighbours, const std::set<int>& keep,
                                  double factor);

  // Relations, application and edges.
  PassResult RelateAnalyticSurfaces(const std::vector<int>& workFaces,
                                    const std::set<int>& blendFaces,
                                    const std::set<int>& blendNeighbourFaces,
                                    const std::set<int>& blendKeepFaces);
  PassResult ApplySimplifiedSurfaces(std::vector<int>& workFaces, std::set<int>& blendFaces,
                                     std::set<int>& improvedEdges);
  PassResult ImproveEdgeAccuracy(const std::vector<int>& workFaces, const std::set<int>& blendFaces,
                                 std::set<int>& improvedEdges);

  // Face merges.
  PassResult MergeFacesPass(OptimiseContext& context);
  PassResult MergeFacesPassV2(OptimiseContext& context);
  PassResult MergeFacesPassV1(OptimiseContext& context);
  bool MergeFaceChains(OptimiseContext& context, std::vector<int> group);
  void RecordMerge(const std::set<int>& changedSurfaceFaces, const std::set<int>& keptFaces);

  // Edges and topology.
  PassResult SimplifyEdgesPass(std::vector<int>& workFaces, std::set<int>& blendFaces);
  PassResult CleanTopologyPass(std::vector<int>& workFaces, std::set<int>& blendFaces,
                               bool includeMesh);
  PassResult ReparamSurfacesPass(const std::vector<int>& workFaces,
                                 const std::set<int>& blendFaces);

  std::vector<int> targetFaces_;
  std::set<int> optimisedFaces_;
  std::set<int> trackedFaces_;
  std::set<int> optimisedEdges_;
  MX_BODY_t body_ = MX_ENTITY_null;
  std::optional<MND_TOPOL_optimise_o_t> options_;
  bool simplifyFaces_ = false;
  bool improveEdgeAccuracy_ = false;
  bool mergeGeoms_ = false;
  bool mergeTopols_ = false;
  BlendMode blendMode_ = BlendMode::kIgnore;
  bool avoidFaFa_ = false;
  bool surfaceSharing_ = false;
  bool reparamSurfaces_ = false;
  bool simplifyMesh_ = false;
  double surfaceFitTolerance_ = 0.0;
  double edgeTolerance_ = 0.0;
  double meshFitTolerance_ = 0.0;
  MX_BOX_t bodyBox_{};
  int version_ = 0;
  std::size_t trackRecordsSeen_ = 0;
};

}  // namespace mendrix
