// The repair of one edge by rounds of the kernel's edge check, each fault going to its own fix.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/check.h>
#include <vormel/tracking.h>

#include "kernel/fault_record.h"

namespace mendrix {

class TrackedEntitySets;

// How far a curve fix got, from worst to best. Callers count kFixPartly and kFixDone as fixed.
using FixOutcome = int;
inline constexpr FixOutcome kFixQueryFailed = 1;  // a kernel query failed before any change
inline constexpr FixOutcome kFixFailed = 2;       // the fix failed, or the corrupt state remains
inline constexpr FixOutcome kFixAllTriesFailed = 3;
inline constexpr FixOutcome kFixNotTried =
    4;  // not applicable, too old a behaviour, or nothing to do
inline constexpr FixOutcome kFixPartly = 5;  // some replacements failed, or other faults remain
inline constexpr FixOutcome kFixDone = 6;

inline bool CountsAsFixed(FixOutcome outcome) {
  return outcome == kFixPartly || outcome == kFixDone;
}

// Built on the stack for one edge and used once: either `RepairEdge`, or `Run` (optionally followed
// by `RepairEdge`), or `SetCheckOptions` and `SetCurrentFault` followed by one fix. The options,
// the tracking results and the sets stay the caller's; the caller frees each tracking result that
// the repairs add. Every fix changes the model directly; a failed fix leaves what it could not
// undo, as each one says.
class RemoveEdgeErrors {
 public:
  RemoveEdgeErrors(MX_EDGE_t edge, const MND_BODY_clean_o_t* options, int version,
                   std::vector<MX_TOPOL_track_r_t>* trackResults, TrackedEntitySets* trackedSets);

  // The check and its passes.
  // One run of the kernel's edge repair, with fallbacks; true when the edge counts as repaired.
  bool RepairEdge();
  bool RepairEdgeFallback(MX_EDGE_t edge);
  // Up to three rounds of checking and fixing; what stays unfixed goes to the thread's list.
  void Run();
  void SetCheckOptions();
  // Replaces `faults` by those of the check with `checkOptions`; none when the check fails.
  void CheckEdge();
  void SetCurrentFault(const FaultRecord& fault);
  // Fixes `currentFault_`; false only when the passes must stop (tokens 13810 and 13812).
  bool FixFault(bool& fixed);

  // Vertices that do not fit the edge's curves (13803).
  bool RepairEdgeVertices();
  bool RaiseEdgePrecision(MX_EDGE_t* edge);
  bool AttachFinCurveToEdge(MX_EDGE_t edge);
  bool AttachSPCurveToFin(MX_EDGE_t* edge);
  bool MoveSPCurveToSurface(MX_SPCURVE_t spcurve, MX_SURF_t surface, double tolerance,
                            MX_SPCURVE_t& result);
  bool ProjectCurveToSPCurve(MX_CURVE_t curve, MX_SURF_t surface, double tolerance,
                             MX_SPCURVE_t& result);
  bool ReplaceCurveBySurfaceIntersection(MX_EDGE_t* edge, double tolerance, int mode, bool flag);
  bool OrientCurveLikeEdge(MX_EDGE_t edge, MX_CURVE_t candidate, bool deleteUnused,
                           MX_CURVE_t& result);
  bool DeleteRedundantAtCoincidentFaces(MX_EDGE_t edge);
  bool MergeCloseVertices(MX_EDGE_t edge);
  bool CollapseSingleFinEdge(MX_EDGE_t edge);
  bool RepairLooseVertex();

  // Simplified or healed edge curves (22903, and 13827 on this edge).
  bool ReplaceEdgeCurveBySimplified();
  bool FindToleranceFaultVertices(MX_EDGE_t edge, MX_VERTEX_t& vertexA, MX_VERTEX_t& vertexB);
  FixOutcome HealEdgeBCurve();
  FixOutcome SplitEdgeAtG1Discontinuities();

  // Fin curves (13820), precisions (13837 to 13839), points (13817), trimmed B-curves (22899).
  bool FixFinCurves();
  bool FixVertexPrecision();
  bool ImprintPointOnEdge();
  bool FixTrimmedCurve();
  MX_BCURVE_t TrimBCurveAtFaultParameter(MX_BCURVE_t bcurve, MX_CURVE_t curve, double t,
                                         double tolerance);

  // Degenerate curves (13806) and vertices too close (13821).
  bool FixDegenerateCurve();
  bool FixDegenerateBCurve();
  bool ReembedSPCurve();
  bool FixDegenerateSPCurve();
  bool FixDegenerateCurveEdges();
  bool RemoveSmallFaceOfEdge(MX_EDGE_t edge);
  bool MergeVerticesAndEdges(bool useCheckOptions);
  void ResetTolerancesAroundEdge(MX_EDGE_t edge);
  bool AreVerticesApart(const std::pair<MX_VERTEX_t, MX_VERTEX_t>* vertices);
  bool CollapseShortEdge(MX_EDGE_t edge, double tolerance);

  // Edge tolerances (13818).
  bool FixEdgeTolerance();
  bool OrientEdgeCurveToVertices(MX_EDGE_t edge, MX_VERTEX_t vertex, double tolerance);
  bool RepairVertexEdges(MX_VERTEX_t vertex, MX_EDGE_t edge, double tolerance, bool flag);
  bool RepairEdgePrecisionToCurves(MX_EDGE_t edge, bool& nothingToDo);
  bool RepairTolerantEdgeFinCurves(MX_EDGE_t edge, bool& fixed, bool& nothingToDo);
  bool ChooseFinCurve(MX_EDGE_t edge, const std::vector<MX_FIN_t>& fins,
                      const std::vector<MX_CURVE_t>& curves,
                      const std::vector<MX_INTERVAL_t>& intervals, double tolerance, int& index);
  bool EdgeCurveDeviationFromFaces(MX_EDGE_t edge, double& deviation);
  bool RebuildDeviatingEdgeCurve(MX_EDGE_t edge, double deviation);

  // Edge curves brought to their vertices.
  bool RepairEdgeCurveEnds(MX_EDGE_t edge, bool& nothingFound);
  bool FindCurvesShortOfVertices(MX_EDGE_t edge, bool& found, MX_ENTITY_t& bestEntity,
                                 double& shortfall, std::vector<MX_ENTITY_t>& failing);
  bool RefitEdgeCurveToVertices(MX_EDGE_t edge, double tolerance);
  bool RefitLaminarEdgeCurve(MX_EDGE_t edge, double tolerance);
  bool RebuildSmoothEdgeCurve(MX_EDGE_t* edge);
  int MakeStraightSPCurveOnFace(MX_EDGE_t edge, MX_CURVE_t& curve);
  int MakeStraightSPCurve(const MX_VECTOR_t& start, const MX_VECTOR_t& end, MX_SURF_t surface,
                          MX_CURVE_t& curve);
  // 0 when a curve was made, -1 when the candidate failed the checks, else the kernel's code.
  int ExtendSPCurveToPoint(MX_EDGE_t edge, MX_SPCURVE_t spcurve, int endIndex, double parameter,
                           const MX_VECTOR_t& target, MX_CURVE_t reference, MX_CURVE_t& curve);

  // Hair-pin fin pairs either side of a short edge.
  bool KnitNeighbourFins(MX_FIN_t nextFin, MX_FIN_t previousFin, double tolerance);
  bool CollectFinPairsToKnit(MX_FIN_t finA, MX_FIN_t finB, double tolerance,
                             std::vector<MX_FIN_t>& firstList, std::vector<MX_FIN_t>& secondList);

  // Corrupt curves (13808).
  bool FixCorruptCurve();
  bool FixCurveGeomFaults();
  bool SplitFinOfSPCurve(int orderToken);
  bool FindFinOfEdgeOnCurve(MX_CURVE_t curve, MX_EDGE_t edge, MX_FIN_t& fin);
  bool FixCorruptTrimmedCurve();
  bool FixCorruptGeometry();
  FixOutcome FixCorruptEdgeEntity();
  FixOutcome HealCorruptBCurve();
  FixOutcome FixCorruptPolylineEdge();
  bool RebuildEdgeOrResetPrecision(MX_EDGE_t* edge, int mode, int precisionToken);
  bool RaiseEdgePrecisionStepwise();
  bool FixCurveOnEdge();

  // Curve discontinuities (13827 on a fin).
  FixOutcome SplitAtCurveDiscontinuities(MX_FIN_t fin, int orderToken);
  FixOutcome SplitAtCurveDiscontinuitiesLegacy(MX_FIN_t fin, int orderToken);

  // Self-intersecting curves (13805).
  bool FixSelfIntersectingCurve();

  // Corrupt SP-curves.
  FixOutcome FixCorruptSPCurve();
  FixOutcome ClipSPCurveToSurfaceBox();
  FixOutcome HealSPCurveByGeomHeal();
  bool RefitSPCurve(MX_SPCURVE_t spcurve, MX_SPCURVE_t& result);
  FixOutcome ResetTolerantEdgesOfCurve();

  // Putting a new curve where topology uses an old one.
  FixOutcome ReplaceCurveOnUsers(MX_CURVE_t oldCurve, MX_CURVE_t newCurve, double tolerance,
                                 bool onFins, bool onEdges, bool nominalEdges);
  // Mode 0: the curve of the edge `target`; 1: its nominal curve; 2: the curve of the fin
  // `target`. The trimmed curve is the first entity of `currentFault_`.
  bool ReplaceTrimmedCurveByBasis(int mode, MX_ENTITY_t target);
  bool FitClosedEdgeVertexToCurve(MX_EDGE_t edge, MX_CURVE_t curve, bool curveChanged);
  bool FitClosedEdgeVertexToCurveLegacy(MX_EDGE_t edge, MX_CURVE_t curve, bool curveChanged);

  // The faults left to the caller: first faults that repeated, faults 13810 and 13812, and those
  // that some fixes hand back after checking again.
  std::vector<FaultRecord> leftFaults;

 private:
  bool VersionAtLeast(int release) const;
  // Checks the edge again after a curve fix and hands every fault found to `leftFaults`: kFixDone
  // when there is none, else kFixPartly, or kFixFailed when the corrupt state remains, which then
  // becomes the current fault.
  FixOutcome CheckAndHandBack(MX_EDGE_t edge);

  // The steps of the self-intersection fix. The SP-curve repair ends with the edge checked again
  // and gives the fix's answer, or none when the check of the edge and the kernel's repair follow.
  void RepairEdgeBCurve();
  std::optional<bool> RepairFaultySPCurve();
  bool PutCurveOnFin(MX_FIN_t fin, MX_CURVE_t curve);
  void RemakeFaultySPCurve(MX_FIN_t fin, MX_SPCURVE_t faulty, bool sense);
  bool HealFaultyCurveInner();
  bool CheckAndCutOutSelfIntersections();
  // The small fixes that the dispatch makes itself.
  bool FixReversedCurve();
  bool FixCurveDiscontinuity();
  bool FixNominalVertexPrecision();
  bool WidenMixedEdge();
  // The vertex merge after a failed repair of a degenerate curve.
  bool MergeVerticesAfterCurveRepair();
  // Puts the replacement on the users of the old curve; deletes the replacement when that fails,
  // and with `deleteOld` the old curve when it succeeds and nothing uses it any more.
  bool PutOnUsersOf(MX_CURVE_t old, MX_CURVE_t replacement, bool deleteOld);
  // The midpoint stage of the vertex merge; true only when the caller need not check again.
  bool MergeAtMidpoint(MX_EDGE_t edge, MX_VERTEX_t v0, MX_VERTEX_t v1);

  double tolerance_;  // the repair tolerance when the options ask for it, else the plain one
  MX_EDGE_t edge_;
  const MND_BODY_clean_o_t* options_;
  MX_EDGE_check_o_t checkOptions_{};
  int version_;
  TrackedEntitySets* trackedSets_;
  std::vector<FaultRecord> faults_;
  FaultRecord currentFault_;
  std::vector<FaultRecord> previousFaults_;
  std::vector<MX_TOPOL_track_r_t>* trackResults_;
  int maxPasses_ = 3;
};

}  // namespace mendrix
