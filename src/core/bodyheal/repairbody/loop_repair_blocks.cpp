// The steps from which the loop repair builds its actions: removing a short edge or a sliver face,
// merging the edges of two fins, removing the strip between two chains of fins, and moving a new
// face out into a sheet of its own.
#include <algorithm>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/healutil/faces/single_loop_removal.h"
#include "core/healutil/merging/knitting.h"
#include "core/healutil/merging/short_edge_cleaning.h"
#include "core/healutil/merging/vertex_merging.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/narrow/region/narrow_region.h"
#include "core/smallent/gash/gash_manager.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/smallent/small_entities.h"
#include "kernel/body/checks.h"
#include "kernel/body/regions.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/fin/vertices.h"
#include "kernel/loop/topology.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using Code = FinRepairAction::Code;

constexpr int kShortEdgePoints = 21;
constexpr int kTwoEdgedFace = 2;
// Used for the region search and for the loop removal that follows it, so both look for the same
// width.
constexpr double kSliverSearchWidth = 1.5;  // times the width of the sliver
constexpr double kSliverAspect = 0.25;
constexpr double kUnslitShare = 0.33;  // of the gap
constexpr double kLeastUnslitTolerance = 5e-8;
constexpr double kMergedEdgePrecision = 1e-8;

// Decides how RemoveShortEdge collapses an edge: through MoveVertexToCurveEnds from 33.1.1,
// through MergeVerticesOf before that.
bool CollapsesByCurveEnds(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }
bool RemovesSliversByRegions(int version) { return IsVersionAtLeast(version, Release(28, 1, 0)); }
bool SetsWholeFaceSwitch(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool FallsBackToLoopRemoval(int version) { return IsVersionAtLeast(version, Release(38, 1, 0)); }
// From 38.1.1 a successful RemoveRegions is not enough: at least one region must also report that
// it was removed.
bool ChecksRemovalStates(int version) { return IsVersionAtLeast(version, Release(38, 1, 1)); }
// Before 38.0.5 a knit that leaves faults on the faces round it counts as failed.
bool ChecksFacesAfterKnit(int version) { return !IsVersionAtLeast(version, Release(38, 0, 5)); }
bool DeletesChainFaceFromBody(int version) { return IsVersionAtLeast(version, Release(28, 1, 0)); }

}  // namespace

// Condenses the counts, precisions and gap of an action into the values by which the chain repairs
// decide whether they apply and which method they use.
ChainMeasures::ChainMeasures(const FinRepairAction& action) {
  const double wider = std::max(action.chainPrecision1, action.chainPrecision2);
  const double narrower = std::min(action.chainPrecision1, action.chainPrecision2);
  // The gap is reduced by the difference between the two precisions and cut off at zero. A gap of
  // 0.010 with precisions 0.004 and 0.001 gives 0.007; with 0.020 and 0.001 it gives 0. Equal
  // precisions leave the gap as it is.
  overlap = std::max(0.0, action.gap - wider + narrower);
  single = action.chainCount1 == 1 && action.chainCount2 == 1;
  all3701 =
      action.chainCount1 == action.chain3701Count1 && action.chainCount2 == action.chain3701Count2;
  // Three fins of which two are of type 3701 make a mixed chain; none or all three do not.
  const auto isMixed = [](int count, int count3701) {
    return count3701 >= 1 && count3701 != count;
  };
  mixed = isMixed(action.chainCount1, action.chain3701Count1) ||
          isMixed(action.chainCount2, action.chain3701Count2);
  // As mixed chains are excluded, this means that one chain or both are wholly of type 3701.
  // Chains with 2 of 2 and 0 of 3 set it, while all3701 stays false.
  any3701 = (action.chain3701Count1 >= 1 || action.chain3701Count2 >= 1) && !mixed;
  // A gap of 0.01 gives 0.0033. A gap of 1e-7 would give 3.3e-8, so the lower limit of 5e-8 is
  // used.
  unslitTolerance = std::max(kUnslitShare * action.gap, kLeastUnslitTolerance);
}

// Looks first for small two-edged faces beside the edge, because removing such a face deals with
// the edge as well. Only if none was removed and none refused is the edge itself collapsed.
int KW_RepairBody::RemoveShortEdge(MX_EDGE_t edge, double maxLength) {
  double length = 0.0;
  if (!EdgePolylineLength(edge, length, kShortEdgePoints)) return kFailed;
  if (length > maxLength) return kDoesNotApply;
  int result = kDone;
  bool removedFace = false;
  std::vector<int> faces;
  // If the faces cannot be listed, the method goes straight on to the collapse.
  if (ToMXApi::Edge::AskFacesVector(edge, faces) == MX_ERROR_none) {
    for (const int f : faces) {
      int edgeCount = 0;
      bool isSmall = false;
      double size = 0.0;
      // A face that cannot be queried, has another number of edges or is not small within
      // maxLength is passed over without affecting the result.
      if (ToMXApi::Face::CountEdges(f, edgeCount) != MX_ERROR_none || edgeCount != kTwoEdgedFace ||
          IsSmallFace(f, maxLength, isSmall, size) != MX_ERROR_none || !isSmall)
        continue;
      if (RemoveSmallFace(f, version, maxLength, true) != 0) {
        // One refusal decides the result even if another face is removed, but the remaining faces
        // are still tried.
        result = kDoesNotApply;
      } else {
        removedFace = true;
      }
    }
  }
  // After a removal the edge may no longer exist, so it must not be collapsed as well.
  if (result == kDoesNotApply || removedFace) return result;
  if (!CollapsesByCurveEnds(version)) {
    return ToMXApi::Edge::MergeVerticesOf(edge, true, {.fixPrecisions = true}) == MX_ERROR_none
               ? kDone
               : kFailed;
  }
  std::vector<int> failed;
  return MoveVertexToCurveEnds(edge, version, maxLength, failed) ? kDone : kFailed;
}

// Versions before 28.1.0 use the record method. Later ones search the face for sliver regions and
// heal them, and from 38.1.0 the loop removal takes over when that search or removal brings
// nothing.
bool KW_RepairBody::RemoveSliverFace(MX_FACE_t sliver, double width, bool flag) {
  if (!RemovesSliversByRegions(version)) return RemoveSliverFaceByRecord(sliver, width);
  const std::vector<int> faces{sliver};
  // A sliver of width 0.01 is searched for with 0.015, so that a region slightly wider than
  // measured is still found.
  const double searchWidth = kSliverSearchWidth * width;
  const bool late = FallsBackToLoopRemoval(version);
  bool removed = false;
  bool fallBack = false;
  {
    // The manager lives in a block of its own, so it is destroyed before the fallback starts to
    // work on the same face.
    FaceNarrowFeatureManager manager(faces, searchWidth, kSliverAspect, version);
    manager.findSpikes = false;
    manager.findSlivers = true;
    manager.groupRegions = false;
    manager.healWound = true;
    // The flag has an effect only from 30.0.0.
    manager.wholeFaceMode = SetsWholeFaceSwitch(version) && flag;
    if (!manager.FindForFaces(faces)) {
      fallBack = late;
    } else if (manager.CountFeatures() != 0 || !late) {
      // Before 38.1.0 the removal is run even when no feature was found. From then on an empty
      // search goes to the fallback.
      if (manager.RemoveRegions() != kNarrowSuccess) {
        fallBack = late;
      } else if (!ChecksRemovalStates(version)) {
        removed = true;
      } else {
        std::vector<bool> states;
        manager.GetRemovalStates(states);
        // One region reported as removed is enough. An empty list or one with only false entries
        // leads to the fallback.
        removed = std::find(states.begin(), states.end(), true) != states.end();
        fallBack = !removed && late;
      }
    } else {
      fallBack = true;
    }
  }
  if (fallBack) {
    // Any outcome other than kMerged counts as not removed.
    removed = CollectFaceLoopFins(sliver, searchWidth) == LoopChainWalker::Outcome::kMerged;
  }
  return removed;
}

// The method for versions before 28.1.0, limited to faces with exactly one loop.
bool KW_RepairBody::RemoveSliverFaceByRecord(MX_FACE_t sliver, double width) {
  int loopCount = 0;
  double largest = 0.0;
  if (ToMXApi::Face::CountLoops(sliver, loopCount) != MX_ERROR_none || loopCount != 1 ||
      ToMXApi::Face::AskMaxVertexPrecision(sliver, largest) != MX_ERROR_none)
    return false;
  // The width is widened by the largest vertex precision and then doubled, but held to
  // repair_tolerance. A precision of 0.001 and a width of 0.002 give 2 * (0.002 + 0.002) = 0.008.
  const double sliverWidth = std::min(2.0 * (2.0 * largest + width), repair_tolerance);
  SliverFaceRecord record(sliver, sliverWidth, version, true, true, true);
  std::vector<int> edges;
  if (record.Remove(edges) != 0) return false;
  // Edges come before vertices, so that the vertices are optimised when the edges already have
  // their new precision.
  for (const int edge : edges) SetEdgePrecisionByDeviation(edge, version);
  std::set<int> vertices;
  ToMXApi::Edge::AskVerticesOfEdgesSet(edges, vertices);
  for (const int vertex : vertices) ToMXApi::Vertex::OptimiseAndSetPrecision(vertex);
  return true;
}

// The merge is limited by mergeTolerance, the work on the vertices and the edge afterwards by
// repairTolerance. After the merge only the edge of finA is used.
bool KW_RepairBody::MergeFinEdges(MX_FIN_t finA, MX_FIN_t finB, double mergeTolerance,
                                  double repairTolerance) {
  MX_EDGE_t edgeA = MX_ENTITY_null, edgeB = MX_ENTITY_null;
  ToMXApi::Edge::VertexPair ends{};
  if (ToMXApi::Fin::AskEdge(finA, edgeA) != MX_ERROR_none ||
      ToMXApi::Fin::AskEdge(finB, edgeB) != MX_ERROR_none ||
      !MergeEdgesWithinTolerance(edgeA, edgeB, mergeTolerance, true, ChecksFacesAfterKnit(version),
                                 false) ||
      ToMXApi::Edge::AskVertices(edgeA, ends) != MX_ERROR_none)
    return false;
  // The ends were read after the merge, so these are the vertices of the joined edge. A null end
  // is skipped.
  for (const MX_VERTEX_t vertex : ends) {
    if (vertex != MX_ENTITY_null) RepairEdgeTolerance(vertex, repairTolerance, false, true, false);
  }
  // An attempt only: the merge counts as done whether or not the precision can be lowered.
  TryLowerEdgePrecision(edgeA, kMergedEdgePrecision, repairTolerance);
  return true;
}

// Closes the gap between two chains that run in opposite directions. Their end vertices are merged
// first, and the edges between are then handed over as the two sides of a narrow region.
bool KW_RepairBody::RemoveChainGash(MX_FIN_t chainStart1, MX_FIN_t chainEnd1, MX_FIN_t chainEnd2,
                                    MX_FIN_t chainStart2, double /*gap*/) {
  MX_VERTEX_t start1 = MX_ENTITY_null, end1 = MX_ENTITY_null;
  MX_VERTEX_t end2 = MX_ENTITY_null, start2 = MX_ENTITY_null;
  // The flag picks the end vertex of a fin when true and its start when false, so these calls give
  // the outer corners of both chains.
  if (ToMXApi::Fin::AskEndVertex(chainStart1, false, start1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEndVertex(chainEnd1, true, end1) != MX_ERROR_none ||
      ToMXApi::Fin::AskEndVertex(chainEnd2, true, end2) != MX_ERROR_none ||
      ToMXApi::Fin::AskEndVertex(chainStart2, false, start2) != MX_ERROR_none)
    return false;
  // The two chains are first joined at both ends.
  for (const auto& [first, second] : {std::pair{start1, end2}, std::pair{end1, start2}}) {
    // Chains that already meet at this end need no merge there.
    if (first == second) continue;
    MX_VERTEX_t kept = MX_ENTITY_null;
    if (!MergeTwoVertices(first, second, version, &kept)) return false;
    RepairEdgeTolerance(kept, repair_tolerance, false, true, false);
  }
  std::vector<int> firstSide, secondSide;
  // Collected after the corners have been merged, so the region is built from the edges as they
  // now are.
  if (!CollectChainEdges(chainStart1, chainEnd1, true, firstSide) ||
      !CollectChainEdges(chainStart2, chainEnd2, true, secondSide))
    return false;
  NarrowRegion region(version);
  if (!region.SetFromGash(0, nullptr, 0, nullptr, static_cast<int>(firstSide.size()),
                          firstSide.data(), static_cast<int>(secondSide.size()), secondSide.data(),
                          repair_tolerance))
    return false;
  GashManager manager(repair_tolerance, {region}, version);
  return manager.RemoveRegions() == kNarrowSuccess;
}

// Lists the edges from fromFin to toFin in that order. With forward set it follows the loop from
// fromFin; otherwise it walks from toFin to fromFin and turns the list round.
bool KW_RepairBody::CollectChainEdges(MX_FIN_t fromFin, MX_FIN_t toFin, bool forward,
                                      std::vector<int>& edges) {
  edges.clear();
  const MX_FIN_t start = forward ? fromFin : toFin;
  const MX_FIN_t stop = forward ? toFin : fromFin;
  std::vector<int> fins;
  MX_FIN_t fin = start;
  while (true) {
    fins.push_back(fin);
    if (fin == stop) break;
    // Coming back to the first fin without having met the last means that the two are not in one
    // loop. Without this test the walk would not end. As the stop test comes first, a chain of one
    // fin still gives its one edge.
    if (ToMXApi::Fin::AskNextInLoop(fin, fin) != MX_ERROR_none || fin == start) return false;
  }
  if (!forward) std::reverse(fins.begin(), fins.end());
  return ToMXApi::Fin::AskEdgesVector(fins, edges) == MX_ERROR_none;
}

// Makes a sheet body from the new face, deletes the face from its old body and brings the sheet
// back into the same region. newFace then names the face of the sheet, not the one passed in.
bool KW_RepairBody::SeparateFaceAsSheet(MX_FACE_t splitFace, MX_FACE_t& newFace, bool reverse) {
  std::array<MX_REGION_t, 2> regions{};
  // Both sides of the face must lie in the same region, since the sheet is put back into just one.
  if (ToMXApi::Face::AskShellsRegions(splitFace, regions) != MX_ERROR_none ||
      regions[0] != regions[1])
    return false;
  MX_BODY_t sheet = MX_ENTITY_null;
  // The sheet has to be made before the deletion, because it is built from the face that is then
  // deleted.
  if (ToMXApi::Face::MakeSheetBodyOne(newFace, sheet) != MX_ERROR_none ||
      ToMXApi::Face::DeleteFromBody(newFace, {.allowDisconnected = false, .lastFaceToo = false}) !=
          MX_ERROR_none)
    return false;
  if (reverse && ToMXApi::Body::ReverseOrientation(sheet) != MX_ERROR_none) return false;
  // The old tag was deleted above, so newFace is pointed at the sheet's face while the sheet can
  // still be asked for it.
  if (ToMXApi::Body::AskFirstFace(sheet, newFace) != MX_ERROR_none ||
      ToMXApi::Common::CombineRegionBodies(regions[0], sheet) != MX_ERROR_none)
    return false;
  // A face that touches the rest where it was split off, as a lobe of a crossed loop does at the
  // crossing, comes back as a shell that clashes with the other one: that is no repair.
  MX_BODY_t body = MX_ENTITY_null;
  std::array<MX_SHELL_t, 2> shells{};
  bool clashes = false;
  return ToMXApi::Face::AskBody(newFace, body) == MX_ERROR_none &&
         ToMXApi::Face::AskShells(newFace, shells) == MX_ERROR_none &&
         ToMXApi::Body::HasFault13834(body, shells[0], clashes) == MX_ERROR_none && !clashes;
}

// Here the strip is already a face: it is the owner of the loop through chainStart1. Every
// kDoesNotApply comes before the first edit, which lets SplitAtPreviousFin carry on with the new
// face as it is.
int KW_RepairBody::RemoveChainFace(const FinRepairAction& action) {
  const ChainMeasures chains(action);
  if (action.code != Code::kRemoveChainFace || chains.overlap > repair_tolerance) {
    return kDoesNotApply;
  }
  MX_LOOP_t loop = MX_ENTITY_null;
  if (ToMXApi::Fin::AskLoop(action.chainStart1, loop) != MX_ERROR_none) return kFailed;
  if (chains.mixed) return kDoesNotApply;
  MX_FACE_t strip = MX_ENTITY_null;
  MX_BODY_t body = MX_ENTITY_null;
  int faceCount = 0;
  if (ToMXApi::Loop::AskFace(loop, strip) != MX_ERROR_none ||
      ToMXApi::Face::AskBody(strip, body) != MX_ERROR_none ||
      ToMXApi::Body::CountFaces(body, faceCount) != MX_ERROR_none)
    return kFailed;
  if (faceCount == 1) return kDoesNotApply;  // the only face is never deleted
  // A chain wholly of type 3701 edges lets the face be deleted without joining its sides. From
  // 28.1.0 the deletion may also leave the body in separate pieces.
  if (chains.any3701) {
    const int code = DeletesChainFaceFromBody(version)
                         ? ToMXApi::Face::DeleteFromBody(
                               strip, {.allowDisconnected = true, .lastFaceToo = false})
                         : ToMXApi::Face::DeleteFromSheetBody(strip, false);
    return code == MX_ERROR_none ? kDone : kFailed;
  }
  if (!chains.single) {
    // Asks for whole-face mode from 30.0.0, unlike CutChainStrip and SliverCleanUp, which pass
    // false.
    return RemoveSliverFace(strip, action.gap, SetsWholeFaceSwitch(version)) ? kDone : kFailed;
  }
  return UnslitStrip(strip, chains.unslitTolerance);
}

// Joins the two sides of the strip and checks the result. The mark makes this all or nothing: once
// the unslit has been tried, each failure rolls the model back before returning.
int KW_RepairBody::UnslitStrip(MX_FACE_t strip, double tolerance) {
  // Listed in advance, because the strip may be gone after the unslit and can then no longer be
  // asked for its edges.
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(strip, edges) != MX_ERROR_none) return kFailed;
  ScopedMark mark;
  if (!mark.Exists()) return kFailed;
  if (ToMXApi::Face::Unslit(strip, tolerance) != MX_ERROR_none) {
    mark.RollBack();
    return kFailed;
  }
  // The unslit joins the two edges as they are: the precision that it gives them, a share of the
  // gap, need not hold that gap.
  for (const MX_EDGE_t edge : edges) {
    std::vector<FaultRecord> faults;
    // Edges that were absorbed by the unslit no longer exist and are skipped.
    if (!ToMXApi::Common::EntityExists(edge)) continue;
    // Only curves lying apart count against the result; other faults are let through. A check that
    // cannot be run is treated like a fault.
    if (ToMXApi::Edge::CheckFaultsByVersion(edge, faults) != MX_ERROR_none ||
        std::ranges::any_of(faults, [](const FaultRecord& found) {
          return found.token == MX_FAULT_fin_curves_apart;
        })) {
      mark.RollBack();
      return kFailed;
    }
  }
  return kDone;
}

// The counterpart of RemoveChainFace for chains that border a gap and not a face: it joins their
// edges and deletes no strip. Both chains must consist wholly of type 3701 edges.
int KW_RepairBody::MergeChains(const FinRepairAction& action) {
  const ChainMeasures chains(action);
  if (action.code != Code::kMergeChainPair || chains.overlap > repair_tolerance) {
    return kDoesNotApply;
  }
  MX_LOOP_t loop = MX_ENTITY_null;
  if (ToMXApi::Fin::AskLoop(action.fin1, loop) != MX_ERROR_none) return kFailed;
  if (!chains.all3701) return kDoesNotApply;
  // With one fin per chain, start and end are the same fin, so chainEnd2 stands for the whole
  // second chain.
  const bool merged =
      chains.single
          ? MergeFinEdges(action.chainStart1, action.chainEnd2, repair_tolerance, repair_tolerance)
          : RemoveChainGash(action.chainStart1, action.chainEnd1, action.chainEnd2,
                            action.chainStart2, action.gap);
  return merged ? kDone : kFailed;
}

}  // namespace mendrix
