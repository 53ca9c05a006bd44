// Carrying out the action chosen for a crossing of a face's boundary: a split between two fins, a
// merge of two vertices, the removal of a narrow strip between two chains of fins, the removal of
// a short edge, or the repair of a vertex.
#include <algorithm>

#include "api/version.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/healutil/loops/face_split_at_vertices.h"
#include "core/healutil/merging/vertex_merging.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/vertices/vertex_gap_bridge.h"
#include "core/kw/face.h"
#include "core/util/geometry/spheres.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/face/edits.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/vertex/position.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using Code = FinRepairAction::Code;

// Both edges of kRemoveShortFins are measured with this same point count, so their lengths can be
// added and held against one limit.
constexpr int kShortEdgePoints = 21;
// The target point of kMoveVertexToPoint is treated as a ball of this radius when it is enclosed
// in one sphere with the vertex.
constexpr double kFaultPointPrecision = 1e-8;
constexpr int kFewestFinsForStrip = 5;  // a loop with more fins may hold a strip between the two

// From 34.1.0 a reversed split passes invertSense to SplitFaceAtVertices. Older versions split
// without it and then call ReapplyFaceSurf on the new face. A given version uses one of the two,
// not both.
bool SplitsWithSurface(int version) { return IsVersionAtLeast(version, Release(34, 1, 0)); }
bool KeepsSplitOrderOfReversed(int version) { return IsVersionAtLeast(version, Release(35, 0, 0)); }
bool MergesOnDoublyPeriodic(int version) { return IsVersionAtLeast(version, Release(36, 0, 6)); }
bool DeletesStripDisconnected(int version) { return IsVersionAtLeast(version, Release(33, 1, 1)); }
bool KeepsNewFaceOfChainFace(int version) { return IsVersionAtLeast(version, Release(35, 0, 0)); }

// The status of the call is dropped and the result starts as null, so callers test for a null fin
// instead of an error code.
MX_FIN_t Previous(MX_FIN_t fin) {
  MX_FIN_t previous = MX_ENTITY_null;
  ToMXApi::Fin::AskPreviousInLoop(fin, previous);
  return previous;
}

// A failed query counts as "no", which makes the vertex merges in RepairLoops answer kDoesNotApply
// and not kFailed.
bool HasOneFin(MX_FIN_t fin) {
  bool oneFin = false;
  return ToMXApi::Fin::IsEdgeType3701(fin, oneFin) == MX_ERROR_none && oneFin;
}

}  // namespace

// Returns kDone when there is no face or the face does not measure as a sliver, so it can be
// called after any successful split. The width measured by the test is handed on to the removal.
int KW_RepairBody::SliverCleanUp(MX_FACE_t newFace) {
  double width = 0.0;
  if (newFace == MX_ENTITY_null || !KW_Face(newFace).IsSliverMeasured(repair_tolerance, width)) {
    return kDone;
  }
  return RemoveSliverFace(newFace, width, false) ? kDone : kFailed;
}

// Isolates the strip between the two chains as a face of its own, then removes that face.
// kDoesNotApply is returned only before the first edit, whereas kFailed can also come after the
// loop or the face has been changed.
int KW_RepairBody::CutChainStrip(FinRepairAction& action, MX_FACE_t& newFace) {
  const ChainMeasures chains(action);
  if (chains.overlap > repair_tolerance || chains.mixed) return kDoesNotApply;
  MX_FACE_t strip = MX_ENTITY_null;
  // Looked up before the join or first cut, because those edits change which fins follow each
  // other. This fin leads up to the first chain and marks one end of the strip cut.
  const MX_FIN_t beforeFirst = Previous(action.chainStart1);
  if (beforeFirst == MX_ENTITY_null) return kFailed;
  if (action.code == Code::kJoinAndCutStrip) {
    // The far ends of the chains are first connected by an edge whose two vertices are then
    // merged, which closes the strip at that side without a cut.
    MX_EDGE_t joint = MX_ENTITY_null;
    if (ToMXApi::Loop::DeleteMakeEdge(action.chainEnd1, Previous(action.chainStart2), joint) !=
            MX_ERROR_none ||
        ToMXApi::Edge::MergeVerticesOf(joint, true, {.fixPrecisions = true}) != MX_ERROR_none)
      return kFailed;
  } else if (action.code == Code::kCutStripTwice) {
    // The face from this first cut goes back to the caller as newFace. With kCutStripOnce neither
    // branch runs and newFace stays null, as RepairLoops set it.
    if (!SplitFaceAtVertices(action.chainEnd1, Previous(action.chainStart2), tolerance, newFace,
                             {.moveInnerLoops = true}))
      return kFailed;
  }
  // The strip gets its own variable and not newFace, because it is removed below and must not
  // reach the caller.
  if (!SplitFaceAtVertices(beforeFirst, action.chainEnd2, tolerance, strip)) return kFailed;
  // Mixed chains have been turned away above, so any3701 means that at least one chain consists
  // wholly of type 3701 edges. The strip can then be deleted without joining its two sides.
  if (chains.any3701) {
    // After two cuts the strip lies between the remaining face and newFace, so deleting it can
    // leave the sheet in separate pieces. From 33.1.1 that is allowed.
    const bool allowDisconnected =
        action.code == Code::kCutStripTwice && DeletesStripDisconnected(version);
    return ToMXApi::Face::DeleteFromSheetBody(strip, allowDisconnected) == MX_ERROR_none ? kDone
                                                                                         : kFailed;
  }
  // With one edge on each side the strip is closed by an unslit. Chains of, say, one and two edges
  // go through the sliver removal instead.
  if (!chains.single) return RemoveSliverFace(strip, action.gap, false) ? kDone : kFailed;
  return UnslitStrip(strip, chains.unslitTolerance);
}

// Splits the face between the fin before fin1 and fin2. If the two fins then turn out to lie close
// together, the action is rewritten as a chain action and passed to MergeChains or
// RemoveChainFace. The code is put back on every way out after that, but the chain fields and the
// gap keep their new values.
int KW_RepairBody::SplitAtPreviousFin(FinRepairAction& action, MX_FACE_t& newFace) {
  const int code = action.code;
  const MX_FIN_t previous = Previous(action.fin1);
  if (previous == MX_ENTITY_null) return kFailed;
  int finCount = 0;
  // For kSplitAtPreviousSeparate the count stays 0, which skips the closeness test below and
  // leaves close false.
  if (code != Code::kSplitAtPreviousSeparate) {
    MX_LOOP_t loop = MX_ENTITY_null;
    if (ToMXApi::Fin::AskLoop(action.fin1, loop) != MX_ERROR_none ||
        ToMXApi::Loop::CountFins(loop, finCount) != MX_ERROR_none)
      return kFailed;
  }
  bool separate = false;
  // For kSplitAtPrevious the flag stays false, since that code ends in SliverCleanUp and does not
  // move the new face out.
  if (code != Code::kSplitAtPrevious) {
    if (!IsSheetWithFreeEdgesOnly(separate)) return kFailed;
  }
  bool close = false;
  double distance = 0.0;
  // Loops of up to four fins are not tested, so their split counts as an ordinary one. From five
  // fins on, the fins are compared within repair_tolerance, and the distance found later serves as
  // the gap of the chains.
  if (finCount > 4 &&
      !AreFinEdgesClose(action.fin1, action.fin2, close, repair_tolerance, nullptr, &distance))
    return kFailed;

  bool split = false;
  if (code == Code::kSplitAtPrevious) {
    split = action.orientationFlag ? SplitFaceAtVertices(action.fin2, previous, repair_tolerance,
                                                         newFace, {.moveInnerLoops = true})
                                   : SplitFaceAtVertices(previous, action.fin2, repair_tolerance,
                                                         newFace, {.moveInnerLoops = true});
  } else if (code == Code::kSplitAtPreviousReversed) {
    const FaceSplitFlags flags{.invertSense = SplitsWithSurface(version)};
    // From 35.0.0 a set orientationFlag gives the order fin2, previous, the same as for
    // kSplitAtPrevious. In older versions the same flag gives previous, fin2.
    split = action.orientationFlag != KeepsSplitOrderOfReversed(version)
                ? SplitFaceAtVertices(previous, action.fin2, repair_tolerance, newFace, flags)
                : SplitFaceAtVertices(action.fin2, previous, repair_tolerance, newFace, flags);
    if (split && !SplitsWithSurface(version) &&
        !ReapplyFaceSurf(newFace, version, true, true, true))
      return kFailed;
  } else {
    split = SplitFaceAtVertices(previous, action.fin2, repair_tolerance, newFace);
  }
  if (!split) return kFailed;

  // When the face does not qualify for separation the split alone is the repair, and the new face
  // stays in its body.
  const auto separateOrKeep = [&]() {
    if (!separate) return kDone;
    return SeparateFaceAsSheet(face, newFace, code == Code::kSplitAtPreviousReversed) ? kDone
                                                                                      : kFailed;
  };
  if (!close) return code == Code::kSplitAtPrevious ? SliverCleanUp(newFace) : separateOrKeep();

  // The strip between the two fins is a face of its own: remove it as a chain face.
  const bool merges = code == Code::kSplitAtPrevious && action.orientationFlag;
  // RemoveChainFace and MergeChains each refuse an action that does not carry their own code, so
  // the code must be swapped before the call.
  action.code = merges ? Code::kMergeChainPair : Code::kRemoveChainFace;
  // Each chain is a single fin, so its start and end coincide. CollectFinChain fills in the counts
  // and precisions that ChainMeasures needs.
  action.chainStart1 = action.chainEnd1 = action.fin1;
  action.chainEnd2 = action.chainStart2 = action.fin2;
  action.gap = distance;
  if (!CollectFinChain(action.fin1, action.fin1, action.chainCount1, action.chain3701Count1,
                       action.chainPrecision1) ||
      !CollectFinChain(action.fin2, action.fin2, action.chainCount2, action.chain3701Count2,
                       action.chainPrecision2)) {
    action.code = code;
    return kFailed;
  }
  int r = merges ? MergeChains(action) : RemoveChainFace(action);
  // Restored before the result is judged, so that the caller finds the code it passed in.
  action.code = code;
  if (code == Code::kSplitAtPrevious) {
    // The split has already been carried out, so a chain step that does not apply still leaves a
    // finished repair.
    if (r == kDoesNotApply) r = kDone;
    if (r == kDone && !merges) newFace = MX_ENTITY_null;
    return r != kDone ? r : SliverCleanUp(newFace);
  }
  if (r == kDone) {
    // The removal may have deleted the new face. From 35.0.0 the tag is kept if it still names an
    // entity; older versions drop it in either case.
    if (!IsEntity(newFace) || !KeepsNewFaceOfChainFace(version)) newFace = MX_ENTITY_null;
    return kDone;
  }
  // The strip could not be treated as a chain face, so the result is handled as if the fins had
  // not been close.
  if (r == kDoesNotApply) return separateOrKeep();
  return kFailed;
}

// The return value tells only whether the queries worked; the answer is in separate. A body that
// is not a sheet gives true with separate false. On a sheet, separate is set when not one edge of
// the face is of a type other than 3701.
bool KW_RepairBody::IsSheetWithFreeEdgesOnly(bool& separate) {
  separate = false;
  MX_BODY_t body = MX_ENTITY_null;
  bool isSheet = false;
  if (ToMXApi::Face::AskBody(face, body) != MX_ERROR_none ||
      ToMXApi::Body::IsType5602(body, isSheet) != MX_ERROR_none)
    return false;
  if (!isSheet) return true;
  int shared = 0;
  if (ToMXApi::Face::CountEdgesNotOfType3701(face, shared) != MX_ERROR_none) return false;
  separate = shared == 0;
  return true;
}

// Carries out one action. kDone means the repair was made, kDoesNotApply that its conditions were
// not met, and kFailed that a step went wrong. Both outputs are reset first, and reversed is set
// as soon as a reversed code is recognised, even if the split then fails. Some codes work within
// tolerance, others within repair_tolerance, so the two must not be exchanged.
int KW_RepairBody::RepairLoops(FinRepairAction& action, MX_FACE_t& newFace, bool& reversed) {
  newFace = MX_ENTITY_null;
  reversed = false;
  const bool withSurface = SplitsWithSurface(version);
  const auto split = [&](MX_FIN_t a, MX_FIN_t b, double splitTolerance, bool moveInnerLoops,
                         bool surfaceFlag) {
    return SplitFaceAtVertices(a, b, splitTolerance, newFace,
                               {.moveInnerLoops = moveInnerLoops, .invertSense = surfaceFlag});
  };
  // From 34.1.0 this succeeds without doing anything, because the split has already taken
  // invertSense.
  const auto reapply = [&]() {
    return withSurface || ReapplyFaceSurf(newFace, version, true, true, true);
  };
  const bool ordered = action.orientationFlag;

  switch (action.code) {
    case Code::kSplitBetweenFins: {
      MX_FACE_t finFace = MX_ENTITY_null;
      if (ToMXApi::Fin::AskFace(action.fin1, finFace) != MX_ERROR_none) return kFailed;
      return split(action.fin1, action.fin2, tolerance, true, false) ? kDone : kFailed;
    }
    case Code::kMergeFaultVertices:
    case Code::kMergeCrossingVertices: {
      if (!HasOneFin(action.fin1) || !HasOneFin(action.fin2)) return kDoesNotApply;
      MX_VERTEX_t kept = MX_ENTITY_null;
      if (!MergeTwoVertices(action.vertex1, action.vertex2, version, &kept)) return kFailed;
      // Only the vertex that survived the merge is treated, and the outcome of this step does not
      // affect the result.
      RepairEdgeTolerance(kept, repair_tolerance, false, true, false);
      return kDone;
    }
    case Code::kCutStripTwice:
    case Code::kJoinAndCutStrip:
    case Code::kCutStripOnce: return CutChainStrip(action, newFace);
    case Code::kMergeChains:
    case Code::kMergeChainsTightly:
    case Code::kMergeChainsDoublyPeriodic: {
      const ChainMeasures chains(action);
      // Nothing is cut here: the edges of the two chains are brought together directly, so the
      // decision rests on the overlap and on the edge types.
      if (chains.overlap > repair_tolerance) return kDoesNotApply;
      if (action.code == Code::kMergeChainsDoublyPeriodic) {
        MX_SURF_t surf = MX_ENTITY_null;
        bool uPeriodic = false, vPeriodic = false;
        std::array<bool, 2> uCollapsed{}, vCollapsed{};
        // This code replaces the demand for type 3701 edges with one on the surface, which must be
        // periodic in both u and v, as a torus is. Versions before 36.0.6 do not attempt it.
        if (!MergesOnDoublyPeriodic(version)) return kDoesNotApply;
        if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
            ToMXApi::Surf::AskParams(surf, uPeriodic, vPeriodic, uCollapsed, vCollapsed) !=
                MX_ERROR_none)
          return kFailed;
        if (!uPeriodic || !vPeriodic) return kDoesNotApply;
      } else if (!chains.all3701) {
        return kDoesNotApply;
      }
      bool merged = false;
      if (chains.single) {
        // The tight variant differs only for single edges. Longer chains go to RemoveChainGash,
        // which works with repair_tolerance for every code.
        const double mergeTolerance =
            action.code == Code::kMergeChainsTightly ? tolerance : repair_tolerance;
        merged =
            MergeFinEdges(action.chainStart1, action.chainEnd2, mergeTolerance, repair_tolerance);
      } else {
        // The ends of the second chain are passed in reverse, because the chains run in opposite
        // directions: the start of one faces the end of the other.
        merged = RemoveChainGash(action.chainStart1, action.chainEnd1, action.chainEnd2,
                                 action.chainStart2, action.gap);
      }
      return merged ? kDone : kFailed;
    }
    case Code::kSplitReversedSeparate:
    case Code::kSplitSeparate: {
      const bool reversedSplit = action.code == Code::kSplitReversedSeparate;
      if (reversedSplit) reversed = true;
      const MX_FIN_t a = ordered ? action.fin1 : action.fin2;
      const MX_FIN_t b = ordered ? action.fin2 : action.fin1;
      // Asked before the split, so that the answer describes the edges of the face as it was and
      // not those it has once it is cut.
      bool separate = false;
      if (!IsSheetWithFreeEdgesOnly(separate)) return kFailed;
      // Inner loops are moved to the new face's side only in a split that is not reversed.
      if (!split(a, b, repair_tolerance, !reversedSplit, reversedSplit && withSurface)) {
        return kFailed;
      }
      if (reversedSplit && !reapply()) return kFailed;
      // The new face of a reversed split is also turned round when it is made into a sheet.
      if (separate && !SeparateFaceAsSheet(face, newFace, reversedSplit)) return kFailed;
      return kDone;
    }
    case Code::kSplitWithCleanUp:
    case Code::kSplitReversedWithCleanUp: {
      const bool reversedSplit = action.code == Code::kSplitReversedWithCleanUp;
      if (reversedSplit) reversed = true;
      // The fin order for a given orientationFlag is the opposite of the one used by the two
      // separating codes above.
      const MX_FIN_t a = ordered ? action.fin2 : action.fin1;
      const MX_FIN_t b = ordered ? action.fin1 : action.fin2;
      if (!split(a, b, repair_tolerance, !reversedSplit, reversedSplit && withSurface)) {
        return kFailed;
      }
      if (reversedSplit && !reapply()) return kFailed;
      return SliverCleanUp(newFace);
    }
    case Code::kJoinLoops: {
      MX_EDGE_t joint = MX_ENTITY_null;
      // Read while the joint is still there, since the merge that follows works on that edge and
      // the vertex is needed afterwards.
      MX_VERTEX_t start = MX_ENTITY_null;
      if (ToMXApi::Loop::DeleteMakeEdge(action.fin1, action.fin2, joint) != MX_ERROR_none ||
          ToMXApi::Edge::AskEndVertex(joint, false, start) != MX_ERROR_none ||
          ToMXApi::Edge::MergeVerticesOf(joint, true, {.fixPrecisions = true}) != MX_ERROR_none)
        return kFailed;
      OptimiseVertex(start, repair_tolerance);
      return kDone;
    }
    case Code::kSplitFromPrevious: {
      // Cuts at the same place as kSplitAtPrevious, but within tolerance, in a fixed order and
      // with no sliver removal afterwards.
      const MX_FIN_t previous = Previous(action.fin1);
      if (previous == MX_ENTITY_null) return kFailed;
      return split(previous, action.fin2, tolerance, true, false) ? kDone : kFailed;
    }
    case Code::kRemoveShortFins: {
      MX_EDGE_t edge1 = MX_ENTITY_null, edge2 = MX_ENTITY_null;
      if (action.fin1 != MX_ENTITY_null &&
          ToMXApi::Fin::AskEdge(action.fin1, edge1) != MX_ERROR_none)
        return kFailed;
      if (action.fin2 != MX_ENTITY_null &&
          ToMXApi::Fin::AskEdge(action.fin2, edge2) != MX_ERROR_none)
        return kFailed;
      if (edge1 == MX_ENTITY_null && edge2 == MX_ENTITY_null) return kDoesNotApply;
      // With one edge only, RemoveShortEdge makes the length check itself.
      if (edge1 == MX_ENTITY_null || edge2 == MX_ENTITY_null) {
        return RemoveShortEdge(edge1 != MX_ENTITY_null ? edge1 : edge2, repair_tolerance);
      }
      double length1 = 0.0, length2 = 0.0;
      if (!EdgePolylineLength(edge1, length1, kShortEdgePoints) ||
          !EdgePolylineLength(edge2, length2, kShortEdgePoints))
        return kFailed;
      // The sum is limited, not each length. With a repair_tolerance of 0.01, lengths of 0.006 and
      // 0.005 would pass one by one, but together they make 0.011 and the action does not apply.
      if (length1 + length2 > repair_tolerance) return kDoesNotApply;
      // The first edge may be gone by the time the second is refused, so anything but kDone from
      // either call counts as a failure.
      if (RemoveShortEdge(edge1, repair_tolerance) != kDone ||
          RemoveShortEdge(edge2, repair_tolerance) != kDone)
        return kFailed;
      return kDone;
    }
    case Code::kMoveVertexToPoint: {
      // Exactly one vertex must be given. The comparison is true when both are null and when both
      // are set, and neither case says which vertex to move.
      if ((action.vertex1 != MX_ENTITY_null) == (action.vertex2 != MX_ENTITY_null)) {
        return kDoesNotApply;
      }
      const MX_VERTEX_t vertex = action.vertex1 != MX_ENTITY_null ? action.vertex1 : action.vertex2;
      // Done before the precision is read, so that the sphere is built on the repaired value.
      RepairEdgeTolerance(vertex, repair_tolerance, false, true, false);
      MX_VECTOR_t position{}, centre{};
      double precision = 0.0, radius = 0.0;
      if (ToMXApi::Vertex::AskPrecisionAndPosition(vertex, position, precision) != MX_ERROR_none ||
          !EnclosingSphereOfTwo(position, precision, action.position, kFaultPointPrecision, centre,
                                radius))
        return kFailed;
      // The limit applies to the growth in precision, not to the radius. A vertex of precision
      // 0.001 with the point 0.01 away needs a tight sphere of radius about 0.0055, a growth of
      // about 0.0045.
      if (radius - precision > repair_tolerance) return kDoesNotApply;
      return ToMXApi::Vertex::SetPrecisionAndMove(vertex, centre, radius) == MX_ERROR_none
                 ? kDone
                 : kFailed;
    }
    case Code::kSplitAtPreviousReversed:
      // Set here because SplitAtPreviousFin has no access to this output.
      reversed = true;
      return SplitAtPreviousFin(action, newFace);
    case Code::kSplitAtPrevious:
    case Code::kSplitAtPreviousSeparate: return SplitAtPreviousFin(action, newFace);
    case Code::kSplitPreviousReversedWithCleanUp: {
      reversed = true;
      MX_LOOP_t loop = MX_ENTITY_null;
      int finCount = 0;
      const MX_FIN_t previous = Previous(action.fin1);
      if (ToMXApi::Fin::AskLoop(action.fin1, loop) != MX_ERROR_none ||
          ToMXApi::Loop::CountFins(loop, finCount) != MX_ERROR_none || previous == MX_ENTITY_null)
        return kFailed;
      // Same order as in the other clean-up codes, with the previous fin in the place of fin1.
      const MX_FIN_t a = ordered ? action.fin2 : previous;
      const MX_FIN_t b = ordered ? previous : action.fin2;
      if (!split(a, b, repair_tolerance, false, withSurface) || !reapply()) return kFailed;
      return SliverCleanUp(newFace);
    }
    case Code::kRemoveChainFace: return RemoveChainFace(action);
    case Code::kMergeChainPair: return MergeChains(action);
    case Code::kOptimiseLoopEdges: {
      MX_LOOP_t loop = MX_ENTITY_null;
      std::vector<int> edges;
      bool changed = false;
      if (ToMXApi::Fin::AskLoop(action.fin1, loop) != MX_ERROR_none ||
          ToMXApi::Loop::AskEdgesVector(loop, edges) != MX_ERROR_none ||
          OptimiseEdgesAndVertices(edges, &changed) != 1)
        return kFailed;
      // A run that succeeds but changes nothing is reported as not applicable, so it does not pass
      // for a repair.
      return changed ? kDone : kDoesNotApply;
    }
    case Code::kUnslitAlongFin: {
      MX_FACE_t finFace = MX_ENTITY_null;
      MX_EDGE_t edge = MX_ENTITY_null;
      MX_BODY_t body = MX_ENTITY_null;
      int faceCount = 0;
      if (ToMXApi::Fin::AskFace(action.fin1, finFace) != MX_ERROR_none ||
          ToMXApi::Fin::AskEdge(action.fin1, edge) != MX_ERROR_none ||
          ToMXApi::Face::AskBody(finFace, body) != MX_ERROR_none ||
          ToMXApi::Body::CountFaces(body, faceCount) != MX_ERROR_none)
        return kFailed;
      // The only face of a body is left alone, as in RemoveChainFace.
      if (faceCount == 1) return kDoesNotApply;
      if (ToMXApi::Face::EulerUnslit(finFace, edge) != MX_ERROR_none) return kFailed;
      // The unslit has been made by now, so the result of this merge is not consulted and the
      // action counts as done.
      ToMXApi::Edge::MergeVerticesOf(
          edge, true, {.fixPrecisions = true, .optimiseEdge = true, .tolerance = tolerance});
      return kDone;
    }
    case Code::kDeleteIsolatedLoop:
      return ToMXApi::Loop::EulerDeleteIsolated(action.loop) == MX_ERROR_none ? kDone : kFailed;
    case Code::kRepairWideVertices: {
      if (action.vertex1 == MX_ENTITY_null) return kDoesNotApply;
      // Both vertices are attempted, even when the first one succeeds, and one success is enough
      // for kDone.
      const bool first = BridgeVertexGap(action.vertex1, tolerance, version);
      const bool second =
          action.vertex2 != MX_ENTITY_null && BridgeVertexGap(action.vertex2, tolerance, version);
      return first || second ? kDone : kFailed;
    }
    default: return kDoesNotApply;
  }
}

}  // namespace mendrix
