// The repair of one face of a body: rounds of the kernel's face check, each fault going through
// one hub to the repair for its token.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/check.h>
#include <vormel/geom_defects.h>
#include <vormel/tracking.h>

#include "api/track_record.h"
#include "core/smallent/slivers/sliver_face_setup.h"
#include "core/util/topology/fault_comparison.h"
#include "kernel/fault_record.h"

namespace mendrix {

class KW_Curve;
class MND_GroupManager;
class TrackedEntitySets;

// The faults that the edge runs of one body have left, by edge; shared by the removers of the
// body's faces so that no edge is repaired twice.
using EdgeFaultMap = std::map<int, std::vector<FaultRecord>>;

// Built for one face, used once: the creator runs the edge pass, then one of the runs, and reads
// the noted faults, the new faces and the body. The options, the tracking results and the sets
// stay the creator's; the creator frees each tracking result that the repairs add.
//
// The repairs answer whether they fixed the current fault. The int codes of the surface heals
// are kSurfaceReplaced and those below it.
class RemoveFaceErrors {
 public:
  // What a B-surface heal of the face gave.
  static constexpr int kSurfaceReplaced = 6;  // or the face is clean, or went as a sliver
  static constexpr int kReplacedNotG1 = 5;    // on the face, but not G1 everywhere
  static constexpr int kNothingDone = 4;      // not a B-surface, or nothing to heal
  static constexpr int kDegeneracyKept = 3;   // the kernel's fix left it degenerate; undone
  static constexpr int kStepFailed = 2;       // undone where a mark was made
  static constexpr int kNoMarkOrSurface = 1;  // nothing tried
  static constexpr int kWrapperRepairFailed = 0;

  // The last argument is not used.
  RemoveFaceErrors(int face, int body, const MND_BODY_clean_o_t* options, bool removeSpikes,
                   int version, std::vector<MX_TOPOL_track_r_t>* trackResults,
                   TrackedEntitySets* trackedSets, const void* unused = nullptr);
  RemoveFaceErrors(const RemoveFaceErrors&) = delete;
  RemoveFaceErrors& operator=(const RemoveFaceErrors&) = delete;

  // Runs the edge fault remover once on each edge of the face that no earlier face of the body
  // has handled; the faults left are entered in `edgeFaults` and in the edge fault lists.
  void RemoveEdgeErrorsOfFace(EdgeFaultMap& edgeFaults);
  // Two passes of the face check, each fault through the hub.
  void Run();
  // Up to five rounds of check and repair, given up when the same fault comes back.
  void RunNearFaultPoint();
  // A run over the faults of the face's surface geometry instead of the face check.
  void RunOnSurfFaults();

  // What the creator reads afterwards.
  int Face() const { return face_; }
  int Body() const { return body_; }
  const std::vector<FaultRecord>& NotedFaults() const { return notedFaults_; }
  bool MadeNewFaces() const { return newFacesMade_; }
  const std::vector<int>& NewFaces() const { return newFaces_; }
  bool SecondEdgesClean() const { return secondEdgesClean_; }
  bool EdgesClean() const { return edgesClean_; }
  const std::vector<std::vector<FaultRecord>>& EdgeFaultLists() const { return edgeFaultLists_; }
  const FaultRecord& CurrentFault() const { return currentFault_; }

  // The hub: repairs the current fault; true when it is fixed, or noted for the tokens that are
  // only noted.
  bool FixFaceFaults();
  // Sets the fault that the hub and the repairs work on.
  void SetCurrentFault(const FaultRecord& fault) { currentFault_ = fault; }

  // Replaces the remover's body by the new one, or splits it into manifold bodies.
  void SplitManifold(int newBody, MND_GroupManager* groups, std::vector<TrackRecord>* tracks);
  // Records the new entities as tracked, and in the call's track list when asked for.
  void TrackNewEntities(int oldFace, const std::vector<int>& newEntities);

  // The runs' steps.
  void Init(int face, int body, const MND_BODY_clean_o_t* options,
            std::vector<MX_TOPOL_track_r_t>* trackResults);
  void SetCheckOptionsForPass(int pass);
  // Appends the face's faults to the fault list; a failed check empties the list.
  void CollectFaceFaults(bool sort);
  bool TakeRecordedEdgeFaults(int edge, EdgeFaultMap& edgeFaults);

  // Sheet faces.
  bool CleanSheetFaces();

  // Tolerant edges.
  bool FixTolerantEdges();
  bool FixTolerantEdgesLegacy();
  bool RepairFaultEdge(int face, int edge);
  bool RebuildEdgeCurveFromFaces(int& edge);
  bool MakeSPCurveOnSurf(int spcurve, bool sameSense, int surface, double limit, int& newSPCurve);
  int CountFaceFinsOnSurf(int face, int surface, int& total);
  int CountFinsOnSurf(std::vector<int> fins, int surface, int& total);

  // Rotational faces.
  bool RebuildRotationalFace(int face);
  bool RemoveConesSpunsNotOnEdgesOfFacesErrs(int face);

  // Degenerate faces and B-surface heals.
  bool FixDegenerateFace();
  int HealFaceBSurf(bool discontinuity, bool selfIntersection, bool thirdFlag, bool useSelfHeal);
  int FixDegenerateSurf();
  bool MergeEdgesOfTwoEdgeFace(double tolerance);
  bool BSurfNeedsRepair();
  bool IsSliverFace(int face, double width);

  // Close knots.
  bool ReplaceSurfByIsoparamBSurf(bool uDirection);
  int MakeTrimmedIsoparamBSurf(int surface, int second, bool uDirection, double parameter,
                               double tolerance);

  // Sheets: hole filling and face deletion.
  bool FillHole();
  bool DeleteFacesFromSheet();
  bool RemakeFaceAsTrimSheet(int face, int& newBody, std::vector<TrackRecord>& tracks);

  // Supporting operations.
  bool MoveVertexOntoSurf(int face, int vertex, double tolerance);
  int FaceOfFaultEntity();
  bool AskLoopsOfType5412(int face, std::vector<int>& loops);
  bool EvalCurveWithTangent(const KW_Curve& curve, double parameter, MX_VECTOR_t& position,
                            MX_VECTOR_t& direction);
  void FindCoincidentLaminarEdges(int& face, int& edgeA, int& edgeB);
  bool ReplaceIncompleteSurf(const MX_SURF_fix_self_int_r_t& fixResult);
  bool CheckReplacedSurf();
  bool HealSpunProfile(int spunSurface, int& newSurface);
  bool RegroupFaceLoops();
  bool JoinVerticesByEdge(std::vector<int>& vertices);

  // Face geometry repair: the second hub and its repairs.
  bool RepairFaceGeometry();
  bool SplitLooplessFace();
  bool RepairIfVextexDisplacedFromSpinAxis(int face);
  bool UnslitTwoEdgeNeighbour();
  bool JoinLoopsAtSharedVertex();
  bool TryRemoveSliverFace(double tolerance);
  // 0 means the faulty face.
  bool ReapplySurfOnFace(int face);
  bool TightenFaceEdgePrecisions();
  bool ReattachEdgeOnComplementaryArc();

  // Vertices.
  bool FixVertexPrecisionsOnFace();
  bool FixFaceVerticesLegacy();
  bool ReverseConeOfFaces(int face, int cone);

  // B-surface continuity and parameterisation.
  bool FixBSurfG1Fault();
  bool FixPeriodicBSurf();
  bool ReparamFaceSurf();

  // Noted faults and the order of faults.
  bool HasNotedFault(const FaultRecord& fault);
  void NoteFault(const FaultRecord& fault);
  // Always true.
  bool OrderPrioritisedFaults(std::vector<FaultRecord>& faults);
  // Always false.
  bool AdoptSurfOfMostFins(int face, int edge);

  // Swept, spun and blend surfaces.
  bool RebuildSweptSurf();
  bool CleanFaceToBlends(int mode, bool onlyBSurfaces);

  // Close edges.
  bool MergeCloseEdgesOfFace();
  bool FixCloseEdgesVertex();

  // Knitting sheet faces.
  bool KnitAndCleanSheetFaces();
  // Whether the body now has more faults than `before`, or one of a kind not among them; true when
  // it cannot be checked. With `shellsApart`, faults of a shell's make-up and of its regions count
  // on neither side: a repair that gives loops faces of their own can leave a shell in pieces or a
  // face turned against its neighbours, which is the shell repair's to sort out.
  bool LeavesBodyWorse(const std::vector<FaultRecord>& before, bool shellsApart = false) const;
  bool DeleteNarrowShellFaces(int face);
  bool CollapseEdgeAtFaultPoint(std::vector<int> vertices);

  // Surface faults.
  bool RepairSurfFault();
  bool RepairSelfIntersectingSurf();
  bool RefitSelfIntersectingSurf();

  // Slivers and small repairs.
  bool RemoveSliverFace(int face, double width);
  bool RebuildSurfFromAxisData();
  bool RemakeTolerantEdgeFinCurves(int face, int edge);

  // The tolerance of the repairs: the repair tolerance when the options ask for it.
  double RepairTolerance() const;

 private:
  void FillCheckOptions();
  // Sends each fault of the round to the hub and notes those it leaves; true when any was fixed.
  // The record-unfixed flag is set before each fault only when asked, and so are noted faults
  // passed over. Precisions are tightened after each fix for releases from the one given up to
  // that which tightens once per round.
  bool WorkRound(bool setRecordFlagEachFault, int tightenEachFrom);
  void TightenPrecisions();
  // Whether a near-fault round found the fault of the round before again.
  bool IsRepeatedFault(const FaultRecord& fault, const FaultRecord& earlier) const;
  void AdjustNearFaultCheck(MX_FAULT_t firstToken);
  bool FixVertexOfFace();
  bool RemoveAsSliver();
  int HealFaceBSurfByWrapper(bool discontinuity, bool selfIntersection, bool thirdFlag);
  // Through the checked replacement, with the face's group tracking as the sets ask.
  bool ReplaceSurfOfFace(MX_SURF_t surf, bool sameSense);
  void RecurveFinOnFace(MX_FACE_t face, MX_EDGE_t edge);
  bool CleanSingleFaceSheet();
  bool RemoveFreeEdges(bool& done);
  bool RemoveHangingFlap();

  int face_ = 0;  // a repair may replace it
  const MND_BODY_clean_o_t* options_ = nullptr;
  bool removeSpikes_ = false;  // the clean-sheet driver's flag
  MX_FACE_check_o_t checkOptions_{};
  std::vector<FaultRecord> faults_;
  std::vector<FaultRecord> previousFaults_;
  FaultRecord currentFault_;
  std::vector<MX_TOPOL_track_r_t>* trackResults_ = nullptr;
  int roundFaultCount_ = 0;  // re-read before each fault of a round
  double tolerance_ = 0.0;
  TrackedEntitySets* trackedSets_ = nullptr;
  int version_ = 0;
  int maxNearFaultRounds_ = 5;
  bool stop_ = false;
  bool edgesClean_ = true;
  bool recordUnfixed_ = true;  // a repair clears it to keep its fault out of the noted faults
  bool newFacesMade_ = false;
  std::vector<int> newFaces_;
  int body_ = 0;  // a manifold split may replace it
  std::vector<std::vector<FaultRecord>> edgeFaultLists_;
  bool secondEdgesClean_ = true;
  std::vector<FaultRecord> notedFaults_;
  // The positions in the noted faults of those that may equal a fault of the key.
  std::map<FaultBucketKey, std::vector<std::size_t>> notedBuckets_;
  std::set<int> tolerantEdgesTried_;
  // The face is general topology, or next to it; its surface replacements are then tracked.
  bool generalTopology_ = false;
  // The body's faces for the sliver removals, asked at the first and kept up to date.
  std::optional<SliverFaceSetup> sliverSetup_;
};

// Whether the first fault goes to the hub before the second: the inconsistent loops of a face
// first, then the crossings of its boundary, then all others.
bool FaultPriorityGreater(const FaultRecord& first, const FaultRecord& second);

}  // namespace mendrix
