// Two faces that clash: a chain of small repairs, each changing as little as it can and checking
// the pair again.

#include <algorithm>
#include <cmath>

#include <vormel/deletion.h>
#include <vormel/face_geometry.h>
#include <vormel/memory.h>
#include <vormel/sewing.h>
#include <vormel/topology.h>

#include "api/error_record.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/merging/edge_merge.h"
#include "core/healutil/merging/merge_records.h"
#include "core/util/topology/edge_matching.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/repair.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/checks.h"
#include "kernel/face/coincidence.h"
#include "kernel/face/deletion.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/kernel_array.h"
#include "kernel/surf/classes.h"
#include "kernel/topol/range.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// Resets that leave the precision as it was.
constexpr MX_RESET_t kResetNothingToDo = 17202;
constexpr MX_RESET_t kResetNotNeeded = 17204;
constexpr MX_RESET_METHOD_t kResetMethod = 25090;

// A failed query counts as a missing entity, so callers do not touch a tag that cannot be
// confirmed.
bool Exists(MX_ENTITY_t entity) {
  MX_LOGICAL_t exists = MX_LOGICAL_false;
  return ToMXApi::Common::EntityExistsLogical(entity, exists) == MX_ERROR_none &&
         exists == MX_LOGICAL_true;
}

// The edges common to the two faces; none after a failure.
std::vector<int> CommonEdges(MX_FACE_t first, MX_FACE_t second) {
  KernelArray<MX_EDGE_t> edges;
  if (MX_FACE_find_edges_common(first, second, edges.CountOut(), edges.DataOut()) !=
      MX_ERROR_none) {
    return {};
  }
  // Copied into a vector, so the result does not depend on the kernel array, which ends with this
  // call.
  return {edges.begin(), edges.end()};
}

// Every coordinate within 1e-8.
bool SamePoint(const MX_VECTOR_t& a, const MX_VECTOR_t& b) {
  constexpr double kSame = 1e-8;
  return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame &&
         std::fabs(a.z - b.z) < kSame;
}

}  // namespace

// Both faces are read from currentFault at each call, so the repairs below work on whatever fault
// is current and need no face arguments.
MX_FACE_t RemoveBodyErrors::FaultFaceA() const { return currentFault.entity1; }
MX_FACE_t RemoveBodyErrors::FaultFaceB() const { return currentFault.entity2; }

// The repair tolerance is worth a second try only when it is larger: a smaller one would reach no
// edge or vertex that the first try had not already reached.
bool RemoveBodyErrors::RepairToleranceApplies() const {
  return options->use_repair_tolerance == MX_LOGICAL_true &&
         options->repair_tolerance > options->tolerance;
}

// The pair check of A against B; a failed check counts as no clash unless `mustSucceed`.
bool RemoveBodyErrors::PairClear(bool mustSucceed) const {
  int count = 0;
  // Repairs pass true after a change, so that a check that fails is not taken for success. The
  // first look in FixFaceFaceFault passes false, and a pair that cannot be checked is then left
  // alone as if clear.
  const int code = ToMXApi::Face::CheckPair(FaultFaceA(), FaultFaceB(), count, false);
  if (code != MX_ERROR_none) return !mustSucceed;
  return count == 0;
}

// Entry for a clash between the two faces of currentFault. It first rules out pairs that are gone,
// unsuited or already clear, then runs the repair that belongs to the behaviour version. True
// means that the fault counts as fixed.
bool RemoveBodyErrors::FixFaceFaceFault() {
  const MX_FACE_t a = FaultFaceA();
  const MX_FACE_t b = FaultFaceB();
  // The fault list was made before the round's fixes began, and an earlier fix may have deleted
  // one of these faces.
  if (!Exists(a) || !Exists(b)) return false;
  if (From(behaviourVersion, Release(37, 0, 0))) {
    std::vector<int> shellsA;
    std::vector<int> shellsB;
    if (ToMXApi::Face::AskShellsVector(a, shellsA) == MX_ERROR_none &&
        ToMXApi::Face::AskShellsVector(b, shellsB) == MX_ERROR_none) {
      // Sorted so that the order of the answer does not matter: shells 5, 3 and 3, 5 compare
      // equal. Faces that do not share the same shells are left unrepaired.
      std::ranges::sort(shellsA);
      std::ranges::sort(shellsB);
      if (shellsA != shellsB) return false;
    }
  }
  // An earlier fix in the same round may have cleared this clash too, and then nothing is changed.
  if (PairClear(false)) return true;
  if (From(behaviourVersion, Release(26, 1, 0))) return RepairFaceFaceClash();
  const std::vector<int> common = CommonEdges(a, b);
  const double tolerance = options->tolerance;
  bool repaired = false;
  // The older chain makes one pass. Unlike RunPrecisionChain, it does not go on to shared vertices
  // when the faces have edges in common.
  if (common.empty()) {
    repaired = ResetFaceEdgePrecisions() || ZipSheetFacesAtFault() ||
               WidenSharedVertexPrecisions(tolerance) ||
               (RepairToleranceApplies() && WidenSharedVertexPrecisions(options->repair_tolerance));
  } else {
    repaired = WidenCommonEdgePrecisions(tolerance) ||
               (RepairToleranceApplies() && WidenCommonEdgePrecisions(options->repair_tolerance)) ||
               ZipSheetFacesAtFault();
  }
  return repaired || RemoveCoincidentFacePair();
}

// Runs from the mildest repair to the strongest and stops at the first that leaves the pair clear,
// as each step checks the pair before it reports success. Precisions changed by a step that was
// not enough stay changed for the next one; only the zip undoes its work.
bool RemoveBodyErrors::RunPrecisionChain(bool commonEdges) {
  const double tolerance = options->tolerance;
  const bool second = RepairToleranceApplies();
  if (!commonEdges) {
    return ResetFaceEdgePrecisions() || ZipSheetFacesAtFault() ||
           WidenSharedVertexPrecisions(tolerance) ||
           (second && WidenSharedVertexPrecisions(options->repair_tolerance));
  }
  return WidenCommonEdgePrecisions(tolerance) ||
         (second && WidenCommonEdgePrecisions(options->repair_tolerance)) ||
         ZipSheetFacesAtFault() || WidenSharedVertexPrecisions(tolerance) ||
         (second && WidenSharedVertexPrecisions(options->repair_tolerance));
}

// Up to four passes over the same pair. Each tries separation where the version allows it, then
// precisions, then removal of coincident faces or gashes, and checks the pair again. A further
// pass is made only if the clash is still there but has moved to another point.
bool RemoveBodyErrors::RepairFaceFaceClash() {
  const bool separateFirst =
      behaviourVersion >= Release(28, 0, 0) && behaviourVersion < Release(37, 0, 7);
  const bool removeGashes = From(behaviourVersion, Release(27, 1, 0));
  const bool followUps = From(behaviourVersion, Release(30, 1, 0));
  const MX_FACE_t a = FaultFaceA();
  const MX_FACE_t b = FaultFaceB();
  bool coincident = false;
  if (From(behaviourVersion, Release(36, 1, 5))) {
    bool same = false;
    // Faces that coincide within 5e-8 skip the precision chain in every pass and go straight to
    // removal: wider edges or vertices cannot part faces that lie on each other all over.
    coincident =
        ToMXApi::Face::IsCoincidentWithin(a, b, 5e-8, false, same) == MX_ERROR_none && same;
  }
  if (From(behaviourVersion, Release(35, 0, 5))) {
    // The region behind each face: for a solid's faces, its material.
    std::array<MX_REGION_t, 2> regionsA{};
    std::array<MX_REGION_t, 2> regionsB{};
    // Only two known and different regions end the repair; a failed query or a null region lets it
    // go on.
    if (ToMXApi::Face::AskShellsRegions(a, regionsA) == MX_ERROR_none &&
        ToMXApi::Face::AskShellsRegions(b, regionsB) == MX_ERROR_none &&
        regionsA[0] != MX_ENTITY_null && regionsB[0] != MX_ENTITY_null &&
        regionsA[0] != regionsB[0]) {
      return false;
    }
  }
  constexpr int kPasses = 4;
  for (int pass = 0; pass < kPasses; ++pass) {
    if (separateFirst) {
      int count = 0;
      // From release 35.0.5, separation is tried only when the check of both faces with their
      // neighbours succeeds and counts no faults; earlier versions try it without that check.
      if ((!From(behaviourVersion, Release(35, 0, 5)) ||
           (ToMXApi::Face::CountFaultsWithAdjacent({a, b}, count, false) == MX_ERROR_none &&
            count == 0)) &&
          SeparateClashingFaces()) {
        return true;
      }
    }
    // Asked afresh in each pass, because a merge or an imprint in the pass before may have given
    // the faces a common edge.
    const bool commonEdges = !CommonEdges(FaultFaceA(), FaultFaceB()).empty();
    if (!coincident && RunPrecisionChain(commonEdges)) return true;
    if (RemoveCoincidentFacePair() || (removeGashes && RemoveGashAtFacePair())) return true;
    // Both ways; what is left is the fault list of the last check made, none when it failed.
    const MX_FACE_check_pair_o_t check{.o_t_version = 1, .max_faults = 1};
    std::vector<FaultRecord> left;
    // The check runs from A to B and, if that finds nothing, from B to A. Only when both succeed
    // and find nothing is the pair reported as repaired. A failed check empties the list, which
    // the size test below turns into a plain failure.
    if (ToMXApi::Face::CheckPairFaults(a, b, check, left, false) != MX_ERROR_none) {
      left.clear();
    } else if (left.empty()) {
      if (ToMXApi::Face::CheckPairFaults(b, a, check, left, false) != MX_ERROR_none) {
        left.clear();
      } else if (left.empty()) {
        return true;
      }
    }
    if (left.size() != 1) return false;
    const FaultRecord& remaining = left.front();
    if (remaining.token != MX_FAULT_faces_clash) {
      // Another kind of fault is all that is left: the face-pair pass may retry it.
      if (followUps) currentFault = remaining;
      return false;
    }
    // The same point again means that this pass achieved nothing, so another would repeat it.
    if (SamePoint(remaining.point, currentFault.point)) return false;
    // The next pass aims at the new point, since the widening and zipping steps measure their
    // distances from it.
    currentFault.point = remaining.point;
  }
  return false;
}

// Resets the precision of the edges of both faces. A precision set too wide can itself make a
// clash, so this is tried before anything is widened.
bool RemoveBodyErrors::ResetFaceEdgePrecisions() {
  bool changed = false;
  for (const MX_FACE_t face : {FaultFaceA(), FaultFaceB()}) {
    const bool fresh = precisionResetFaces.insert(face).second;
    // The set remembers faces across faults. From release 36.0.0 a face is reset only once, which
    // also keeps a later fault from undoing precisions that were widened for an earlier one.
    if (!fresh && From(behaviourVersion, Release(36, 0, 0))) continue;
    std::vector<int> edges;
    if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) continue;
    for (const MX_EDGE_t edge : edges) {
      MX_RESET_t outcome = 0;
      // Two outcomes mean that the edge kept its precision. If no edge of either face really
      // changed, the pair check is saved and the step reports failure.
      if (ToMXApi::Edge::ResetPrecision(edge, outcome, kResetMethod, false) == MX_ERROR_none &&
          outcome != kResetNothingToDo && outcome != kResetNotNeeded) {
        changed = true;
      }
    }
  }
  return changed && PairClear(true);
}

// In a sheet, two faces may clash because they lie along each other at an open border. The edges
// nearest the clash are merged and the merge is carried on along the border until the pair is
// clear.
bool RemoveBodyErrors::ZipSheetFacesAtFault() {
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (ToMXApi::Body::AskType(body, type) != MX_ERROR_none || type != MX_BODY_type_sheet) {
    return false;
  }
  const double tolerance = options->tolerance;
  ScopedMark mark;
  // The steps sit in a lambda so that each early failure comes to the one rollback below, and no
  // half-zipped border is left behind.
  const auto merged = [&]() -> bool {
    MX_EDGE_t edgeA = MX_ENTITY_null;
    MX_EDGE_t edgeB = MX_ENTITY_null;
    if (!FindNearestEdgesOfTwoFaces(FaultFaceA(), FaultFaceB(), currentFault.point, tolerance, true,
                                    edgeA, edgeB)) {
      return false;
    }
    MX_EDGE_t longPiece = MX_ENTITY_null;
    MX_EDGE_t shortEdge = MX_ENTITY_null;
    // The two edges need not be of equal length. Their ends are matched or imprinted first, so
    // that the merge gets two pieces that run between the same ends.
    if (!MatchOrImprintEdgeEnds(edgeA, edgeB, tolerance, longPiece, shortEdge)) return false;
    std::vector<TrackRecord> tracks;
    std::vector<FaultRecord> faultList;
    if (MergeEdgesAtVertices(longPiece, shortEdge, tolerance, tracks, faultList, {}) !=
        MergeCode::kMerged) {
      return false;
    }
    std::array<MX_VERTEX_t, 2> ends{};
    if (ToMXApi::Edge::AskVertexPair(longPiece, ends[0], ends[1]) != MX_ERROR_none) return false;
    // Zip on from both ends of the merged edge while the laminar edges of A and B meet there.
    for (;;) {
      if (PairClear(true)) return true;
      bool moved = false;
      // Taken by reference: each end is moved along the border as its edges merge, and the next
      // turn starts from the new vertex.
      for (MX_VERTEX_t& vertex : ends) {
        std::vector<int> candidates;
        std::vector<int> atVertex;
        if (ToMXApi::Vertex::AskOrientedEdgesVector(vertex, atVertex) != MX_ERROR_none) continue;
        for (const MX_EDGE_t edge : atVertex) {
          std::vector<int> faces;
          int fins = 0;
          // One fin means that the edge is still open; edges already joined to another face are no
          // candidates.
          if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none ||
              ToMXApi::Edge::CountFins(edge, fins) != MX_ERROR_none || fins != 1) {
            continue;
          }
          if (std::ranges::all_of(
                  faces, [&](int face) { return face == FaultFaceA() || face == FaultFaceB(); })) {
            candidates.push_back(edge);
          }
        }
        // With exactly two open edges it is clear which ones belong together. With fewer there is
        // nothing to zip at this end, and with more the choice would be ambiguous, so the end
        // stays where it is.
        if (candidates.size() != 2) continue;
        if (MergeEdgesAtVertices(candidates[0], candidates[1], tolerance, tracks, faultList,
                                 {.checkOverlap = true}) != MergeCode::kMerged) {
          return false;
        }
        MX_VERTEX_t start = MX_ENTITY_null;
        MX_VERTEX_t end = MX_ENTITY_null;
        if (ToMXApi::Edge::AskVertexPair(candidates[0], start, end) != MX_ERROR_none) return false;
        // The walk steps to the far end of the merged edge. A closed edge leads back to the same
        // vertex and does not count as a move.
        const MX_VERTEX_t other = start == vertex ? end : start;
        moved = moved || other != vertex;
        vertex = other;
      }
      // Neither end got further and the pair still clashes, so the loop would repeat itself for
      // ever.
      if (!moved) return false;
    }
  }();
  if (!merged) mark.RollBack();
  return merged;
}

// Widens the common edges near the clash until their tolerance zone covers the point. Edges
// farther away than the tolerance are left alone, as even the full width would not reach.
bool RemoveBodyErrors::WidenCommonEdgePrecisions(double tolerance) {
  bool widened = false;
  for (const MX_EDGE_t edge : CommonEdges(FaultFaceA(), FaultFaceB())) {
    double distance = 0.0;
    if (ToMXApi::Topol::RangeVectorDistance(edge, currentFault.point, distance) != MX_ERROR_none ||
        distance > tolerance) {
      continue;
    }
    // Just enough to cover the clash point, or the whole tolerance when that is nearly as much.
    const bool enough = 1.1 * distance < tolerance &&
                        ToMXApi::Edge::SetPrecision(edge, distance, false) == MX_ERROR_none;
    if (enough || ToMXApi::Edge::SetPrecision(edge, tolerance, false) == MX_ERROR_none) {
      widened = true;
    }
  }
  // True only if the check confirms it. Edges widened in vain keep their new precision.
  return widened && PairClear(true);
}

// The same widening for vertices that both faces use, which helps where the faces touch at a
// corner without a common edge.
bool RemoveBodyErrors::WidenSharedVertexPrecisions(double tolerance) {
  MX_FACE_t walked = FaultFaceA();
  MX_FACE_t other = FaultFaceB();
  std::vector<int> vertices;
  std::set<int> otherVertices;
  if (ToMXApi::Face::AskVerticesVector(walked, vertices) != MX_ERROR_none) return false;
  // Walks the face with far fewer vertices. With 120 on A and 20 on B, 120 exceeds both 100 and 5
  // * 20, so B is walked; with 30 on B the limit is 150 and A stays. The shared vertices are the
  // same either way, only the cost changes.
  if (From(behaviourVersion, Release(36, 0, 0)) && vertices.size() > 100) {
    std::vector<int> otherList;
    if (ToMXApi::Face::AskVerticesVector(other, otherList) == MX_ERROR_none &&
        vertices.size() > 5 * otherList.size()) {
      std::swap(walked, other);
      vertices = std::move(otherList);
    }
  }
  // Asked after the possible swap, so that the set belongs to the face that is not walked.
  if (ToMXApi::Face::AskVerticesSet(other, otherVertices) != MX_ERROR_none) return false;
  bool widened = false;
  for (const MX_VERTEX_t vertex : vertices) {
    if (!otherVertices.contains(vertex)) continue;
    double distance = 0.0;
    if (ToMXApi::Topol::RangeVectorDistance(vertex, currentFault.point, distance) !=
            MX_ERROR_none ||
        distance > tolerance) {
      continue;
    }
    const bool enough = 1.1 * distance < tolerance &&
                        ToMXApi::Vertex::SetPrecision(vertex, distance) == MX_ERROR_none;
    if (enough || ToMXApi::Vertex::SetPrecision(vertex, tolerance) == MX_ERROR_none) {
      widened = true;
    }
  }
  return widened && PairClear(true);
}

// Takes out faces that cover each other within the tolerance. In a sheet one of the two goes; in a
// solid both go, and the hole is knitted shut along their neighbouring edges. Every failure on the
// way puts the body back.
bool RemoveBodyErrors::RemoveCoincidentFacePair() {
  const MX_FACE_t a = FaultFaceA();
  const MX_FACE_t b = FaultFaceB();
  const double tolerance = options->tolerance;
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  if (ToMXApi::Body::AskType(body, type) != MX_ERROR_none ||
      (type != MX_BODY_type_solid && type != MX_BODY_type_sheet)) {
    return false;
  }
  const MX_FACE_is_coincident_o_t coincidenceOptions{.o_t_version = 2};
  MX_COINCIDENCE_t coincidence = MX_COINCIDENCE_none;
  if (MX_FACE_is_coincident(a, b, tolerance, &coincidenceOptions, &coincidence, nullptr) !=
          MX_ERROR_none ||
      (coincidence != MX_COINCIDENCE_same_sense && coincidence != MX_COINCIDENCE_opposite_sense)) {
    return false;
  }
  // A sheet needs only one of two layers, so A goes and B stays. Before release 36.1.5 the step
  // reports failure even when the face was deleted, and the caller goes on to its next step.
  if (type == MX_BODY_type_sheet) {
    ScopedMark mark;
    const bool deleted = MX_FACE_delete_from_sheet_body(a) == MX_ERROR_none;
    if (!deleted) mark.RollBack();
    return deleted && From(behaviourVersion, Release(36, 1, 5));
  }
  std::vector<int> common;
  std::vector<int> nearA;
  std::vector<int> nearB;
  // nearA and nearB are read side by side: the edge at one index of the first is knitted to the
  // edge at the same index of the second.
  if (!FindCommonAndNearEdges(a, b, tolerance, behaviourVersion, common, nearA, nearB)) {
    return false;
  }
  ScopedMark outer;
  // Without edge pairs there is nothing to knit, so only the removal of a small closed pair is
  // possible, and that only from release 36.1.5.
  if (nearA.empty())
    return From(behaviourVersion, Release(36, 1, 5)) && DeleteSmallClosedFacePair(a, b);
  const std::array<MX_FACE_t, 2> pair{a, b};
  KernelArray<MX_BODY_t> pieces;
  // Both faces go in one call and without healing, because the kernel must leave the wound open
  // for the knit that follows.
  if (MX_FACE_delete(2, pair.data(), MX_HEAL_none, MX_LOGICAL_false, MX_LOGICAL_false,
                     pieces.CountOut(), pieces.DataOut()) != MX_ERROR_none) {
    outer.RollBack();
    return false;
  }
  // The wound is knitted shut along the edge pairs, under a recovery point of its own.
  const MX_KNIT_pattern_t pattern{
      .n_pairs = static_cast<int>(nearA.size()), .edges = nearA.data(), .partners = nearB.data()};
  const MX_BODY_apply_knit_pattern_o_t knitOptions{.o_t_version = 2,
                                                   .type = MX_SEW_TYPE_keep,
                                                   .rebuild_shells = MX_LOGICAL_true,
                                                   .close_faces = MX_LOGICAL_true};
  // Starts as incomplete, so a knit that is broken off before it fills in the record cannot pass
  // for a finished one.
  MX_BODY_apply_knit_pattern_r_t knit{.status = MX_KNIT_incomplete, .n_edges = 0, .edges = nullptr};
  int code = MX_ERROR_none;
  {
    ScopedMark inner;
    const bool completed = RunUnderRecoveryPoint(
        [&] { code = MX_BODY_apply_knit_pattern(body, &pattern, &knitOptions, &knit); });
    // A call that did not complete returned no code, so the code is fetched from the thread, and
    // the inner mark undoes whatever the knit had begun.
    if (!completed) {
      code = GetThreadErrorCode();
      inner.RollBack();
    }
    TakeThreadErrorRecord();
  }
  // The edge array is kernel memory owned by the caller; it is freed whether or not the knit
  // worked.
  if (knit.edges != nullptr) MX_MEMORY_free(knit.edges);
  // A call without an error may still leave the knit unfinished, so both are asked. Only then are
  // the joined edges repaired to the tolerance; otherwise the outer mark brings the two deleted
  // faces back.
  if (code == MX_ERROR_none && knit.status == MX_KNIT_done) {
    for (const MX_EDGE_t edge : nearA) {
      ToMXApi::Edge::RepairTracked(
          edge, {.thorough = false, .haveTolerance = true, .tolerance = tolerance});
    }
  } else {
    outer.RollBack();
  }
  // Whether the clash is gone shows in the next round of the body check.
  return false;
}

// Parts two faces whose normals are opposed, by deleting one that is covered or by offsetting one
// away from the other. If the given faces are not opposed, the clash may belong to a neighbour,
// and the local a or b is moved there first.
bool RemoveBodyErrors::SeparateClashingFaces() {
  MX_FACE_t a = FaultFaceA();
  MX_FACE_t b = FaultFaceB();
  bool opposed = false;
  if (!AreFaceNormalsOpposed(a, b, opposed) || !opposed) {
    MX_RANGE_record_t nearestA{};
    MX_RANGE_record_t nearestB{};
    // Finds what on each face lies nearest the clash. An edge there means that the neighbour
    // across it may be the face that really opposes the other one.
    if (ToMXApi::Topol::RangeArrayVector({a}, currentFault.point, nearestA) != MX_ERROR_none ||
        ToMXApi::Topol::RangeArrayVector({b}, currentFault.point, nearestB) != MX_ERROR_none) {
      return false;
    }
    const auto isEdge = [](MX_ENTITY_t entity) {
      MX_CLASS_t entityClass = 0;
      return entity != MX_ENTITY_null &&
             ToMXApi::Common::AskEntityClass(entity, entityClass) == MX_ERROR_none &&
             entityClass == MX_CLASS_edge;
    };
    bool moved = false;
    // Only one move is tried: when A's nearest entity is an edge, B's is not looked at, even if
    // the move fails.
    if (isEdge(nearestA.end.entity)) {
      moved = MoveClashAcrossEdge(a, b, nearestA.end.entity);
    } else if (isEdge(nearestB.end.entity)) {
      moved = MoveClashAcrossEdge(b, a, nearestB.end.entity);
    }
    if (!moved) return false;
  }
  if (DeleteCoveredFace(a, b)) return true;
  MX_SURF_t surfA = MX_ENTITY_null;
  MX_SURF_t surfB = MX_ENTITY_null;
  MX_CLASS_t classA = 0;
  MX_CLASS_t classB = 0;
  if (ToMXApi::Face::AskSurf(a, surfA) != MX_ERROR_none || surfA == MX_ENTITY_null ||
      ToMXApi::Face::AskSurf(b, surfB) != MX_ERROR_none || surfB == MX_ENTITY_null ||
      ToMXApi::Common::AskEntityClass(surfA, classA) != MX_ERROR_none ||
      ToMXApi::Common::AskEntityClass(surfB, classB) != MX_ERROR_none) {
    return false;
  }
  // The face whose surface class ranks lower is offset first.
  bool aFirst = false;
  ToMXApi::Surf::ClassRankLess(classA, classB, aFirst);
  const MX_FACE_t first = aFirst ? a : b;
  const MX_FACE_t second = aFirst ? b : a;
  // If the first face cannot be offset, the roles are exchanged, so either face may end up as the
  // one that moves.
  return OffsetFaceFromPartner(first, second) || OffsetFaceFromPartner(second, first);
}

// `face` is both input and output, and it changes only on success. The edge must have exactly two
// faces, `face` being one of them, and the other must oppose `other`.
bool RemoveBodyErrors::MoveClashAcrossEdge(MX_FACE_t& face, MX_FACE_t other, MX_EDGE_t edge) {
  std::vector<int> faces;
  if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none || faces.size() != 2) {
    return false;
  }
  const auto opposedTo = [&](MX_FACE_t candidate) {
    bool opposed = false;
    return AreFaceNormalsOpposed(other, candidate, opposed) && opposed;
  };
  // Whichever slot holds `face`, the opposite slot is tested: with face 10 and an edge between 10
  // and 12, `face` becomes 12 if 12 is opposed. An edge with the same face on both sides fits
  // neither branch.
  if (faces[0] != MX_ENTITY_null && faces[0] != face && faces[1] == face) {
    if (opposedTo(faces[0])) {
      face = faces[0];
      return true;
    }
  } else if (faces[1] != MX_ENTITY_null && faces[0] == face && faces[1] != face) {
    if (opposedTo(faces[1])) {
      face = faces[1];
      return true;
    }
  }
  return false;
}

// Despite the parameter names, either face may be the one deleted. If each lies on the other,
// `covered` goes, because it is tested first. The pair is not checked again here: a successful
// deletion counts as the repair.
bool RemoveBodyErrors::DeleteCoveredFace(MX_FACE_t covered, MX_FACE_t other) {
  std::set<int> common;
  if (ToMXApi::Face::FindEdgesCommonSet(covered, other, common) != MX_ERROR_none) return false;
  MX_FACE_t doomed = MX_ENTITY_null;
  if (FaceLiesOnFace(covered, other, common)) {
    doomed = covered;
  } else if (FaceLiesOnFace(other, covered, common)) {
    doomed = other;
  } else {
    return false;
  }
  ScopedMark mark;
  if (ToMXApi::Face::DeleteOne2(doomed) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  return true;
}

}  // namespace mendrix
