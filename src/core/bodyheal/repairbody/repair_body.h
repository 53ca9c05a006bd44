// The repair of a face whose boundary crosses or touches itself: one object per fault of two fins
// or loops of one face, which classifies the fins, chooses an action and carries it out.
#pragma once

#include <array>
#include <map>
#include <set>
#include <vector>

#include <mendrix/clean.h>

#include "core/smallent/spikes/legacy_spike_finder.h"
#include "kernel/fault_record.h"

namespace mendrix {

class TrackedEntitySets;

// What a fin repair chose for the loop repair to do. The code says which fields count.
struct FinRepairAction {
  // By the code, what the loop repair does; the codes it refuses stand for choices without an
  // action.
  enum Code : int {
    kNone = 0,
    kSplitBetweenFins = 1,
    kMergeFaultVertices = 2,
    kCutStripTwice = 3,
    kMergeChains = 4,
    kSplitReversedSeparate = 5,
    kSplitWithCleanUp = 6,
    kSplitSeparate = 7,
    kSplitReversedWithCleanUp = 8,
    kNoSplit = 9,
    kNoChainSplit = 10,
    kJoinLoops = 11,
    kNoJoin = 12,
    kJoinAndCutStrip = 13,
    kMergeChainsDoublyPeriodic = 14,
    kNoChainMerge = 15,
    kNoLoopChoice = 16,
    kNoChainChoice = 17,
    kSplitFromPrevious = 18,
    kMergeCrossingVertices = 19,
    kMergeChainsTightly = 20,
    kCutStripOnce = 21,
    kNoOpenChainChoice = 22,
    kRemoveShortFins = 23,
    kMoveVertexToPoint = 24,
    kSplitAtPrevious = 25,
    kSplitAtPreviousReversed = 26,
    kSplitPreviousReversedWithCleanUp = 27,
    kSplitAtPreviousSeparate = 28,
    kNoCrossingChoice = 29,
    kRemoveChainFace = 30,
    kMergeChainPair = 31,
    kOptimiseLoopEdges = 32,
    kUnslitAlongFin = 33,
    kDeleteIsolatedLoop = 34,
    kRepairWideVertices = 35,
  };

  int code = kNone;
  MX_FIN_t fin1 = MX_ENTITY_null;
  MX_FIN_t fin2 = MX_ENTITY_null;
  MX_VERTEX_t vertex1 = MX_ENTITY_null;  // or the one vertex of a vertex repair
  MX_VERTEX_t vertex2 = MX_ENTITY_null;
  MX_LOOP_t loop = MX_ENTITY_null;  // an isolated loop to delete
  MX_VECTOR_t position{};
  // Two chains of fins that run along each other, each from its first to its last fin in loop
  // order, with what CollectFinChain counts of them.
  MX_FIN_t chainStart1 = MX_ENTITY_null;
  MX_FIN_t chainEnd1 = MX_ENTITY_null;
  MX_FIN_t chainEnd2 = MX_ENTITY_null;
  MX_FIN_t chainStart2 = MX_ENTITY_null;
  int chainCount1 = 0;
  int chainCount2 = 0;
  int chain3701Count1 = 0;  // fins whose edge has only that fin
  int chain3701Count2 = 0;
  double gap = 0.0;  // the largest distance between the chains
  double chainPrecision1 = 0.0;
  double chainPrecision2 = 0.0;
  bool orientationFlag = false;  // which side of a split is kept as the face
};

// What the chain actions read off the two chains of an action.
struct ChainMeasures {
  explicit ChainMeasures(const FinRepairAction& action);
  double overlap = 0.0;  // how far the gap exceeds the difference of the precisions; at least 0
  bool single = false;   // one fin in each chain
  bool all3701 = false;  // every fin's edge has only that fin
  bool mixed = false;    // a chain in which some fins' edges have only that fin, but not all
  bool any3701 = false;  // some such fins, and no chain mixed
  double unslitTolerance = 0.0;
};

// How the four fins at two fault vertices lie around them.
struct FinCrossing {
  int status = 7;  // 7 when the analysis did not run through; else 0 to 6
  int kind = 4;    // 1 crossing, 0 touching, 2 and 3 the split orders, 4 none of them
  int validity = 1;
  MX_FIN_t pairedFin1 = MX_ENTITY_null;
  MX_FIN_t pairedFin2 = MX_ENTITY_null;
};

// Where a walk along two close fins ended.
struct CloseFinTrace {
  MX_FIN_t forwardEnd = MX_ENTITY_null;
  MX_FIN_t backwardEnd = MX_ENTITY_null;
  double gap = 0.0;
  bool closed = false;  // the two walks met
};

// Made for one fault and used on the caller's stack. It keeps no entity of its own: every tag
// belongs to the caller's body, and the tracked sets stay the caller's.
class KW_RepairBody {
 public:
  // Cannot fail: an unusable fault leaves `face` 0.
  KW_RepairBody(int version, const FaultRecord& fault, const MND_BODY_clean_o_t& options,
                TrackedEntitySets* trackedSets);
  KW_RepairBody(const KW_RepairBody&) = delete;
  KW_RepairBody& operator=(const KW_RepairBody&) = delete;
  virtual ~KW_RepairBody() = default;

  // Finds `face` from the fault's fin, loop or face.
  void Init();

  // Repairs the fault and those that its repairs bring up, on the face and on the faces split off
  // it. Both sets are cleared first. False when the fault's geometry vetoed the repair (nothing
  // changed) or a mark could not be made.
  bool RepairFaces(std::set<int>& repaired, std::set<int>& failed);
  // 0 done, 1 nothing could be done, else what the loop repair answered. Adds the faces to look
  // at next to `next`; `newFaces` receives the faces made, with their sense against `face`.
  int RepairFaultOnce(std::set<int>& next, std::map<int, int>& newFaces);
  // Whether the face must not be repaired: a vertex of a fault too far off its curves.
  bool CheckFaultGeometry(MX_FACE_t face);
  // Moves the loops of faces of the other sense into the sense-one faces that hold them.
  bool RegroupFaceLoops(const std::vector<int>& senseOne, const std::vector<int>& senseOther);

  // Whether the fins' edges lie within their precisions, or the tolerance if larger (below 1e-8
  // none). False when it cannot be told.
  bool AreFinEdgesClose(MX_FIN_t fin1, MX_FIN_t fin2, bool& close, double tolerance,
                        MX_FIN_t* nearerFin = nullptr, double* distance = nullptr);
  // The fins from one to the other along the loop, both included.
  bool CollectFinChain(MX_FIN_t fromFin, MX_FIN_t toFin, int& count, int& count3701,
                       double& maxPrecision);

  // The fin repairs: each chooses an action for its case. `point` may move.
  bool RepairCrossingFins(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1, MX_VERTEX_t vertex2,
                          MX_VECTOR_t& point, FinRepairAction& action);
  bool RepairFinChain(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1, MX_VERTEX_t vertex2,
                      MX_VECTOR_t& point, FinRepairAction& action);
  bool RepairFinChainSplit(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1, MX_VERTEX_t vertex2,
                           MX_VECTOR_t& point, FinRepairAction& action);
  // Chooses a split by how the two arcs of the loop between the fins wind.
  bool ChooseSplitAction(MX_FIN_t fin1, MX_FIN_t fin2, bool crossing, int kind, bool loopFlag,
                         FinRepairAction& action);

  // The vertex precision repair: 0 nothing left or an edge collapsed, -1 a fault edge is kept away
  // from repairs, 1 faults remain on the face.
  int RepairVertexPrecisions();
  void SetVertexPrecisionsOfFace();
  bool CollapseShortFaultEdges(std::vector<int>& edges, std::vector<double>& precisions,
                               std::vector<double>& distances);
  int OptimiseFaultsNearEdges(const std::vector<int>& edges);
  void OptimiseFaultEdgePrecisions();
  // 0 split, 1 does not apply, else the kernel's code.
  int SplitFaceAtFacePairPoint(MX_FIN_t& fin1, MX_FIN_t& fin2, MX_VECTOR_t& point);
  // 0, or -1 with the edge as it was. A negative fin becomes its fin on the new edge.
  int ImprintPointOnFinEdge(MX_FIN_t& fin, const MX_VECTOR_t& point);
  // 0 unless the fin's edge has exactly two faces.
  void AskOtherFaceOfFin(MX_FIN_t fin, MX_FACE_t& otherFace);
  int ReplaceSurfOfFaultyFace(MX_FACE_t faultyFace);

  // Two fins that run into each other: 0 repaired, 1 everything rolled back, else the result of
  // the last spike removal.
  int RepairIntersectedFinsOfFault();
  int RepairIntersectedFins(MX_FIN_t fin1, MX_FIN_t fin2);
  int ImprintFinOverlap(MX_FIN_t& fin1, MX_FIN_t& fin2, MX_EDGE_t& edgeA, MX_EDGE_t& edgeB);
  int SplitFinEdgeAtPoint(MX_FIN_t fin, const MX_VECTOR_t& point, double precision, bool first,
                          MX_EDGE_t& edge);
  bool MergeCloseEdges(MX_EDGE_t edgeA, MX_EDGE_t edgeB);
  bool MergeEdgesOfFin(MX_EDGE_t edgeA, MX_EDGE_t edgeB);
  // 0 zipped; the two may be swapped.
  int ZipEdges(MX_EDGE_t& edgeA, MX_EDGE_t& edgeB);
  int CollectSpikes(MX_LOOP_t loop);
  int RemoveSpikeFins(MX_LOOP_t loop, std::vector<LegacySpikeRecord>& records);
  int RemoveSpikeProtected();
  bool RemoveHairpin(MX_EDGE_t edge);

  // The classification of the fault's fins.
  bool ClassifyBadFinPair(MX_FIN_t& fin1, MX_FIN_t& fin2, MX_VECTOR_t& point, bool& adjacent,
                          bool& differentLoops, bool& isolatedLoop);
  bool ChooseFinPair(const FaultRecord& pairFault, MX_FIN_t& fin1, MX_FIN_t& fin2, bool& adjacent,
                     MX_VECTOR_t& point);
  bool FindFaultVertices(MX_FIN_t fin1, MX_FIN_t fin2, bool adjacent, MX_VECTOR_t& point,
                         MX_VERTEX_t& vertex1, MX_VERTEX_t& vertex2);
  bool CheckIsolatedLoopVertex(MX_ENTITY_t entity1, MX_ENTITY_t entity2, const MX_VECTOR_t& point,
                               FinRepairAction& action);

  // The four-fin analysis and the chain trace.
  bool AnalyseFinCrossing(MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1, MX_VERTEX_t vertex2,
                          FinCrossing& crossing, bool wantPairs);
  bool OrderFinCurves(const std::array<MX_FIN_t, 4>& fins, const std::array<bool, 4>& forwards,
                      MX_SURF_t surf, const MX_VECTOR_t& centre, double radius,
                      std::array<int, 4>& order, std::array<int, 4>& groups);
  bool TraceCloseFins(MX_FIN_t& forwardFin, MX_FIN_t& backwardFin, CloseFinTrace& trace);
  bool StepCloseFin(MX_FIN_t& finA, MX_FIN_t& finB, int directionA, int directionB);
  bool AdjustFaultFins(const MX_VECTOR_t& point, MX_FIN_t& fin1, MX_FIN_t& fin2,
                       MX_VERTEX_t& vertex1, MX_VERTEX_t& vertex2, bool keepFins);
  // The split's code; `vertex` and `newFin` are set on success.
  int FindFinVertexNearPoint(MX_FIN_t fin, const MX_VECTOR_t& point, double distance, int behaviour,
                             MX_VERTEX_t& vertex, MX_FIN_t& newFin);
  bool CheckOtherLoopTypes(MX_FIN_t fin, bool& loopFlag);
  bool FindLargePrecisionVertices(MX_FIN_t fin, double largeTolerance, int behaviour,
                                  MX_VERTEX_t& vertex1, MX_VERTEX_t& vertex2, bool& found);
  bool ClassifyFaceLoops(MX_FIN_t fin, int& loopClass);

  // The answers of the loop repair and its steps.
  enum LoopRepairResult : int { kDone = 0, kFailed = 1, kDoesNotApply = 2 };
  int RepairLoops(FinRepairAction& action, MX_FACE_t& newFace, bool& reversed);
  int RemoveShortEdge(MX_EDGE_t edge, double maxLength);
  bool RemoveSliverFace(MX_FACE_t sliver, double width, bool flag);
  bool RemoveSliverFaceByRecord(MX_FACE_t sliver, double width);
  bool MergeFinEdges(MX_FIN_t finA, MX_FIN_t finB, double mergeTolerance, double repairTolerance);
  bool RemoveChainGash(MX_FIN_t chainStart1, MX_FIN_t chainEnd1, MX_FIN_t chainEnd2,
                       MX_FIN_t chainStart2, double gap);
  bool CollectChainEdges(MX_FIN_t fromFin, MX_FIN_t toFin, bool forward, std::vector<int>& edges);
  bool SeparateFaceAsSheet(MX_FACE_t splitFace, MX_FACE_t& newFace, bool reverse);
  int RemoveChainFace(const FinRepairAction& action);
  int MergeChains(const FinRepairAction& action);
  // Unslits a strip of two edges at the tolerance: 0, or 1 with the model as it was when the
  // kernel refuses, or when the edge left takes the fins of both farther apart than its precision
  // holds.
  static int UnslitStrip(MX_FACE_t strip, double tolerance);

  // Which fin repair chooses: for adjacent fins, for fins of two loops, for two fins of one loop.
  enum class Producer { kCrossing, kChain, kChainSplit };

  FaultRecord fault;
  MX_FACE_t face = MX_ENTITY_null;
  double tolerance = 0.0;
  bool use_repair_tolerance = false;
  double repair_tolerance = 0.0;  // the tolerance when use_repair_tolerance is off
  std::vector<LegacySpikeRecord> spikes;
  bool hairpinRemoved = false;  // lives for one RepairIntersectedFins
  bool preserve_nominal_geom = false;
  TrackedEntitySets* trackedSets = nullptr;
  int version = 0;

 private:
  // Whether the object's behaviour is that of the release or a later one; 0 is the newest.
  bool From(int release) const;
  bool ChooseByAnalysis(Producer producer, MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                        MX_VERTEX_t vertex2, const FinCrossing& crossing, bool loopFlag,
                        FinRepairAction& action);
  bool FinalChoice(Producer producer, MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                   MX_VERTEX_t vertex2, int kind, bool loopFlag, FinRepairAction& action);
  // One trace, or two when the last two walkers are set: forward, backward, forward, backward.
  bool ChooseByTraces(Producer producer, MX_FIN_t fin1, MX_FIN_t fin2, MX_VERTEX_t vertex1,
                      MX_VERTEX_t vertex2, int firstKind, const std::array<MX_FIN_t, 4>& walkers,
                      FinRepairAction& action);
  bool TraceEndKind(const CloseFinTrace& trace, int& kind);
  bool FillChain(FinRepairAction& action, bool second, MX_FIN_t from, MX_FIN_t to);
  bool FillClosedChoice(MX_FIN_t fin1, FinRepairAction& action);
  int SplitAtPreviousFin(FinRepairAction& action, MX_FACE_t& newFace);
  int CutChainStrip(FinRepairAction& action, MX_FACE_t& newFace);
  int SliverCleanUp(MX_FACE_t newFace);
  // Whether `face` lies in a sheet whose edges are all free; false when it cannot be told.
  bool IsSheetWithFreeEdgesOnly(bool& separate);
};

}  // namespace mendrix
