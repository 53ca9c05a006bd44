// The working object of one clean of one body: the fixed sequence of repair passes, the rounds of
// the body check whose faults go one by one to a repair chosen by their token, and the repairs.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/check.h>
#include <vormel/tracking.h>

#include "core/bodyheal/remove_body_errors/coincidence_caches.h"
#include "core/bodyheal/remove_body_errors/fault_groups.h"
#include "core/inspect/tracked_entity_sets.h"
#include "kernel/fault_record.h"

namespace mendrix {

class MND_GroupManager;
class MND_Tracker;
class SmallEntityRemover;
class VHL_GeomSimplifier;
class WeightedGraph;
struct BodySimplifyGeomData;

// Built on the stack of a clean operation, run once, and read back for its body. The options,
// the simplifier, the small-entity remover and the tracking results stay the caller's; the
// repairs append kernel tracking results, which the caller frees.
//
// Every repair of a fault reads the fault from `currentFault` and answers true when the fault
// counts as repaired. Failed kernel queries skip the entity in hand; no pass stops the run.
class RemoveBodyErrors {
 public:
  // For the clean of a body: spikes are left to the other repairs.
  RemoveBodyErrors(MX_BODY_t body, MND_BODY_clean_o_t* options, VHL_GeomSimplifier* geomSimplifier,
                   SmallEntityRemover* smallEntityRemover, int behaviourVersion,
                   std::vector<MX_TOPOL_track_r_t>* trackResults);
  // For the clean of a sheet, with its option to remove spikes.
  RemoveBodyErrors(MX_BODY_t body, MND_BODY_clean_o_t* options, VHL_GeomSimplifier* geomSimplifier,
                   SmallEntityRemover* smallEntityRemover, bool removeSpikes, int behaviourVersion,
                   std::vector<MX_TOPOL_track_r_t>* trackResults);
  // Hands the faces left with faults to the thread's tracked entities (when reporting), and takes
  // default simplify options it attached off the options again. Lets no exception out.
  ~RemoveBodyErrors();
  RemoveBodyErrors(const RemoveBodyErrors&) = delete;
  RemoveBodyErrors& operator=(const RemoveBodyErrors&) = delete;

  // The whole clean. The body may be replaced; read `body` afterwards.
  void Run();

  // Modes 0 (the face-pair pass), 1 and 2 (the rounds before and from 33.1.1); other modes
  // change nothing.
  void SetBodyCheckOptions(int mode);
  // One body check with `checkOptions`, its faults appended to `faults`; a failed check adds none.
  void CheckBody();

  // The tolerance of the repairs: `repair_tolerance` when asked for, else `tolerance`.
  double RepairTolerance() const;
  bool Reporting() const { return reportFaults; }

  // ---- General bodies and nominal curves
  void IdentifyGeneralBody(TrackedEntitySets& sets, MX_BODY_t body);
  void HealNominalEdgeCurves(const std::vector<int>& edges);

  // ---- Geometry repairs before the faces and edges
  void CheckAllGeometry();
  // Whether the last fix worked.
  bool FixFaceSurfFaults(MX_FACE_t face, MX_SURF_t surf);
  bool RepairBSurfFace(MX_FACE_t face, MX_SURF_t surf);
  bool RefitBSurfFace(MX_FACE_t face);
  bool RepairBCurveEnds(MX_EDGE_t edge, MX_CURVE_t curve);
  bool RebuildConeOrTorusFace(MX_FACE_t face, MX_SURF_t surf, MX_CLASS_t surfClass);
  bool ReattachEdgesOnNewSurf(MX_FACE_t face, MX_SURF_t oldSurf);
  bool ReattachEdgesOnNewSurfLegacy(MX_FACE_t face, MX_SURF_t oldSurf);
  void RefitInvalidFaceSurfs(const std::vector<int>& faces);
  void RepairInvalidEdgeCurves(const std::vector<int>& edges);
  // True when a curve was put on the edge, or on the fin.
  bool FixEdgeCurveDirection(MX_EDGE_t edge, double tolerance);
  bool FixFinCurveDirection(MX_FIN_t fin, double tolerance);
  // True when a vertex was moved or enlarged.
  bool GrowFinVertexPrecisions(MX_FIN_t fin);
  bool GrowFinsVertexPrecisions(const std::vector<int>& fins);
  // False when a query needed failed.
  bool TorusReplacementSense(MX_FACE_t face, MX_SURF_t torus, bool& sense, int version);

  // ---- Faces and edges one at a time
  void RemoveEdgeAndFaceErrors(std::vector<int>& faces, std::vector<int>& edges);
  void SimplifyAndRepairFaces(std::vector<int>& faces, std::vector<int>& revisitFaces);
  void RecordUnfixedFaceFaults(const FaultRecord& fault, MX_FACE_t face);
  void RemoveFaceManifoldErrors(std::vector<int>& faces);
  void SimplifyEdgeAndSPCurves();

  // ---- Passes over groups of entity faults. Each takes the groups, fills `changed` with the
  // entities it modified, and returns the groups it left.
  void RunEntityRepairPasses();
  std::vector<FaultGroup> FixMeshDefects(std::vector<FaultGroup>& groups,
                                         std::vector<int>& changed);
  std::vector<FaultGroup> RepairEdgeCurveFaults(std::vector<FaultGroup>& groups,
                                                std::vector<int>& changed);
  std::vector<FaultGroup> RepairEdgeCheckFaults(std::vector<FaultGroup>& groups,
                                                std::vector<int>& changed);
  std::vector<FaultGroup> RepairGroupEdges(std::vector<FaultGroup>& groups,
                                           std::vector<int>& changed);
  std::vector<FaultGroup> FixMeshDefectsByFace(std::vector<FaultGroup>& groups,
                                               std::vector<int>& changed);
  std::vector<FaultGroup> RepairFinFaceFaults(std::vector<FaultGroup>& groups,
                                              std::vector<int>& changed);

  // ---- The faults of the body check, by token
  bool FixFault();
  bool FixByManifoldSplit();
  bool ReverseInsideOutBody();
  bool RectifyIdentifiers();
  bool RepairShells();

  // ---- Regions rebuilt from pieces
  bool RebuildRegionsByDisjoin();
  bool RebuildRegionsByOrientation();
  bool RepairRegionsByGraph();
  // False only when no partition mark could be made.
  bool SewPieces(const std::vector<int>& bodies, std::vector<int>& sewn, bool append);
  bool ReduceToSingleParents(WeightedGraph& regionGraph, WeightedGraph& pieceGraph);
  // True when the two node lists have the same length.
  bool PruneRegionGraph(std::vector<int>& firstNodes, std::vector<int>& secondNodes,
                        WeightedGraph& graph);
  bool CollectShellsWithPositiveFace(MX_BODY_t body, std::vector<int>& shells);
  bool DisjoinIntoShellSolids(MX_BODY_t body, std::vector<int>& pieces);
  bool SplitInnerShellsToSolids(MX_BODY_t piece, std::vector<int>& pieces);
  bool MakeShellSheetBodies(MX_BODY_t body, std::vector<int>& pieces);
  bool SplitFaceComponentsToSolids(MX_BODY_t body, std::vector<int>& pieces);
  bool FindOuterFaceComponent(MX_BODY_t body, std::vector<int>& faces);
  bool MakeComponentSheetBodies(MX_BODY_t body, std::vector<int>& pieces);
  bool NestSolidsAndSubtract(const std::vector<int>& pieces, MX_BODY_t& result);
  bool UniteRebuiltBodies(const std::vector<int>& pieces, MND_GroupManager& groups,
                          MND_Tracker& tracker);
  void AdoptRebuiltBody(MX_BODY_t rebuilt, MND_GroupManager& groups, MND_Tracker& tracker);
  bool PeelFaceComponentsToSheets(MX_BODY_t body, std::vector<int>& sheets);
  bool BuildSheetNestingGraph(const std::vector<int>& sheets, WeightedGraph& regionGraph,
                              WeightedGraph& nestingGraph);
  bool AssembleBodyFromNesting(MX_BODY_t& body, const std::vector<int>& sheets,
                               WeightedGraph& nestingGraph);
  bool UpdateRegionRepairTracking(MX_BODY_t body, MND_GroupManager& groups, MND_Tracker& tracker);
  void RecordBodyReplacement(MX_BODY_t oldBody, MX_BODY_t newBody);

  // ---- Clashing faces
  bool FixFaceFaceFault();
  bool RepairFaceFaceClash();
  bool ResetFaceEdgePrecisions();
  bool ZipSheetFacesAtFault();
  bool WidenCommonEdgePrecisions(double tolerance);
  bool WidenSharedVertexPrecisions(double tolerance);
  bool RemoveCoincidentFacePair();
  bool SeparateClashingFaces();
  bool MoveClashAcrossEdge(MX_FACE_t& face, MX_FACE_t other, MX_EDGE_t edge);
  bool DeleteCoveredFace(MX_FACE_t covered, MX_FACE_t other);
  bool FixFacePairAtEdge();
  bool FixFacePairByVertices(MX_FACE_t faceA, MX_FACE_t faceB, double tolerance);
  bool FixFacePairByEdgeMerge(MX_FACE_t faceA, MX_FACE_t faceB, double tolerance);
  void FixFacePairClashes();
  bool FixFacePairsByGraph(std::vector<FaultRecord>& faultList);
  bool AreFaceNormalsOpposed(MX_FACE_t first, MX_FACE_t second, bool& opposed);
  bool FaceLiesOnFace(MX_FACE_t face, MX_FACE_t other, const std::set<int>& commonEdges);
  bool OffsetFaceFromPartner(MX_FACE_t face, MX_FACE_t partner);
  // 0 on success, 914 for a refused face, the kernel's code, or -1.
  int OffsetFace(MX_FACE_t face, double distance, double secondTolerance,
                 MX_TOPOL_track_r_t* tracking);
  bool DeleteSmallClosedFacePair(MX_FACE_t first, MX_FACE_t second);
  // Works on `currentFault`; true when its two faces no longer clash.
  bool RemoveGashAtFacePair();
  bool IsClosedSingleLoopFace(MX_FACE_t face);

  // ---- Coincident faces
  void FixCoincidentFaces();
  // Always true. `outcome` says what becomes of the group: 0 given up, 1 its faults kept for the
  // rounds, 2 nothing yet, 3 its shell faces to be deleted.
  bool ResolveCoincidentFaces(WeightedGraph& graph, const CoincidentGroup& group,
                              const std::map<std::uint64_t, MX_VECTOR_t>& points,
                              std::set<std::uint64_t>& groupKeys, const std::set<int>& graphFaces,
                              CoincidenceCaches& caches, TopolBoxCache& boxes,
                              std::set<int>& changed,
                              const std::set<std::uint64_t>& coincidentPairs,
                              const std::set<int>& adjacentFaces, int& outcome);
  bool ClassifyCoincidentPair(MX_FACE_t first, MX_FACE_t second, const MX_VECTOR_t& point,
                              ChordTreeCache& chordTrees, EdgePairFractionCache& fractions,
                              int& kind);
  // Always true.
  bool GroupCoincidentFaces(WeightedGraph& faceGraph, std::vector<CoincidentGroup>& groups,
                            std::vector<std::set<std::uint64_t>>& groupPairKeys);
  bool OffsetCoincidentFaceSet(const std::set<int>& faces, std::set<int>& doneFaces,
                               FaceCheckStateCache& checkStates, WeightedGraph& pairGraph,
                               std::set<std::uint64_t>& resolvedPairs,
                               const std::set<int>& excludedFaces, double tolerance);

  // ---- State of the clean
  MND_BODY_clean_o_t* options;
  bool removeSpikes = false;
  MX_BODY_check_o_t checkOptions{};
  bool reportFaults = true;
  int behaviourVersion = 0;
  bool simplify = false;
  bool ownsSimplifyOptions = false;
  // The faults of the running round, and what the previous round left.
  std::vector<FaultRecord> faults;
  std::vector<FaultRecord> previousFaults;
  FaultRecord currentFault;
  TrackedEntitySets trackedSets;
  // The faces that the face simplify-and-repair pass leaves for the manifold-error pass.
  std::vector<int> repairedFaces;
  // Faces whose remover left faults (true); later face passes pass them over.
  std::map<int, bool> facesWithFaults;
  std::vector<MX_TOPOL_track_r_t>* trackResults;
  int maxRounds = 2;
  // Cleared when a face remover finds that the rounds of the body check would be of no use.
  bool checkRounds = true;
  // 1 solid or sheet, 2 wire, 3 general without faces and edges, 4 other, 5 general with faces,
  // 6 general with edges only.
  int bodyClass = 4;
  std::set<int> facePairFaces;
  VHL_GeomSimplifier* geomSimplifier = nullptr;
  std::unique_ptr<BodySimplifyGeomData> simplifyData;
  // Handed to every face remover of the manifold-error pass.
  std::vector<int> faceRemoverShared;
  SmallEntityRemover* smallEntityRemover;
  MX_BODY_t body;
  // Faces whose edge precisions the face-face repair has reset; emptied by the face-pair pass.
  std::set<int> precisionResetFaces;

 private:
  // Steps of the run.
  bool FacesAndEdgesApply() const;
  bool RebuildRegionsFromPieces(bool byDisjoin);
  // The two faces of the current fault.
  MX_FACE_t FaultFaceA() const;
  MX_FACE_t FaultFaceB() const;
  // When asked for and larger than the tolerance, the repair tolerance gives a second attempt.
  bool RepairToleranceApplies() const;
  bool PairClear(bool mustSucceed) const;
  bool RunPrecisionChain(bool commonEdges);
  bool IsCurrentFaultAgain(const FaultRecord& fault) const;
  bool DispatchFacePairFaults();
  void ReattachFinCurves(MX_EDGE_t edge, const std::vector<int>& fins, MX_SURF_t newSurf,
                         double runTolerance, bool newNominal);
  bool LegacyNominalFromFin(MX_EDGE_t edge, const std::vector<int>& fins);
  bool ReapplyClashingFace(MX_FACE_t face, const WeightedGraph& clashes);
  // False when the check fails.
  bool PairStillShowsFault(MX_FACE_t faceA, MX_FACE_t faceB, bool& shows) const;
  void PrepareFaceSimplifier();
  void RepairPointlessVertices();
  void RepairSurfaces(const std::vector<int>& faces, const std::vector<int>& edges);
  bool NeedsBSurfRepair(MX_SURF_t surf) const;
  void RepairBCurveEdges(const std::vector<int>& edges);
  void RebuildConesAndTori(const std::vector<int>& faces);
  void RepairEachEdge(const std::vector<int>& edges);
  void RunCheckRounds();
  // A face remover's body replaces ours, by the rule of the clean mode.
  void TakeOverBody(MX_BODY_t removerBody);

  std::unique_ptr<MND_BODY_simplify_geom_o_t> defaultSimplifyOptions_;

  void Init(MX_BODY_t workBody, MND_BODY_clean_o_t* cleanOptions, VHL_GeomSimplifier* simplifier,
            std::vector<MX_TOPOL_track_r_t>* results);
};

// Whether a geometry that `geom` depends on, directly or through others, fails its check; `geom`
// itself is not checked. The maps carry what is known from call to call: validity by tag, and
// the results of checks made. Always true.
bool FindInvalidDependentGeom(int geom, bool& found, std::map<int, bool>& validity,
                              std::map<int, bool>& checked);

// The angle (radians, 0 to pi) between the normals of the edge's two faces, each turned by its
// face's sense; false when the edge has not two fins or an evaluation fails.
bool EdgeNormalAngle(MX_EDGE_t edge, double& angle);

}  // namespace mendrix
