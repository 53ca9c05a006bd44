// A boundary that crosses itself: from the cheapest repair to the dearest, a narrow sheet deleted,
// the fins repaired, laminar edges knitted, vertices at the fault point joined, the face cleaned
// as a sheet, or removed as a sliver.

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "api/exceptions.h"
#include "api/group_manager.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/repairbody/repair_body.h"
#include "core/bodyheal/sheets/sheet_face_cleaner.h"
#include "core/healutil/faces/face_narrowness.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/precision/vertex_optimisation.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/kw/face.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/util/topology/entity_queries.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/common/shells.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/type.h"
#include "kernel/face/checks.h"
#include "kernel/face/deletion.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/topology.h"
#include "kernel/protected_call.h"
#include "kernel/values/narrowness.h"
#include "kernel/vertex/position.h"

namespace mendrix {

namespace {

// A vertex this close (squared) to the fault point is at it.
constexpr double kAtFaultPointSquared = 1e-16;
// The sewing test subtracts this once and then compares with it again, so a gap of 1.5e-8 still
// counts as coincident and one of 2e-8 does not.
constexpr double kCoincidentEdgeGap = 1e-8;
// A shell of more faces than this is no narrow sheet.
constexpr std::size_t kMostNarrowShellFaces = 3;
constexpr double kNarrowShellAspect = 0.25;
// The small-edge tolerance of the thread; nothing changes it.
constexpr double kSmallEdgeTolerance = 1e-4;
// The kernel cannot measure the length of these curves.
constexpr int kNoLengthA = 1057;
// On either code CollapseEdgeAtFaultPoint takes the distance between the edge's end vertices as
// its length; other errors drop the edge.
constexpr int kNoLengthB = 5028;
// The one result of a sliver removal that is thrown as a serious error instead of being followed
// by a vertex repair.
constexpr int kSliverFailed = -1;

// These gates compare the session's version with a release, so that a lower version skips the step
// and keeps its earlier results.
bool DeletesNarrowSheets(int version) { return IsVersionAtLeast(version, Release(35, 0, 5)); }
bool RepairsFins(int version) { return IsVersionAtLeast(version, Release(15, 0, 0)); }
bool KnitsLaminarEdges(int version) { return IsVersionAtLeast(version, Release(30, 1, 2)); }
bool ChecksKnitTwice(int version) { return IsVersionAtLeast(version, Release(36, 0, 0)); }
// Unlike the gates above, this one changes which edge is chosen, not whether the step runs.
bool CollapsesOnlyShortEdges(int version) { return IsVersionAtLeast(version, Release(30, 1, 2)); }

const std::set<MX_CLASS_t> kGroupedClasses = {MX_CLASS_face, 2003, MX_CLASS_edge, 2002};

}  // namespace

// `before` must hold the faults of this same body, gathered before the change being judged.
bool RemoveFaceErrors::LeavesBodyWorse(const std::vector<FaultRecord>& before,
                                       bool shellsApart) const {
  return ToMXApi::Body::ChecksWorse(body_, before, true, shellsApart);
}

// Tries the repairs in order and stops at the first that settles the matter. True means that the
// fault is taken as dealt with. A step that fails mostly falls through to the next, but a failed
// knit and a pair of edges left to the sewing return false at once.
bool RemoveFaceErrors::KnitAndCleanSheetFaces() {
  const double tol = options_->tolerance;
  if (DeletesNarrowSheets(version_) && DeleteNarrowShellFaces(face_)) return true;

  if (RepairsFins(version_)) {
    // The fin repair judges only the faces that it works on. Splitting a loop where its fins cross
    // also splits the edges there, which other faces share, so the body as a whole is checked
    // before and after, and a repair that leaves it worse is undone.
    std::vector<FaultRecord> before;
    // Without a fault list from before there is nothing to compare with, so no mark is wanted and
    // the repair stands as it is.
    const bool measured = ToMXApi::Body::CheckFaultsByVersion(body_, before) == MX_ERROR_none;
    ScopedMark mark(measured);
    KW_RepairBody repair(version_, currentFault_, *options_, trackedSets_);
    std::set<int> repaired;
    std::set<int> failed;
    repair.RepairFaces(repaired, failed);
    // The order matters: the body is compared only under a mark, and rolled back only when worse.
    // If the rollback itself fails, `worse` is false and the changed faces are still recorded
    // below.
    const bool worse = mark.Exists() && LeavesBodyWorse(before) && mark.RollBack();
    if (!worse) {
      // Failed faces are recorded with the repaired ones, and only the current face is left out.
      // With repaired {5, 7}, failed {9} and face 7, the new faces gain 5 and 9.
      std::set<int> others = repaired;
      others.insert(failed.begin(), failed.end());
      others.erase(face_);
      if (!others.empty()) {
        newFacesMade_ = true;
        newFaces_.insert(newFaces_.end(), others.begin(), others.end());
      }
      // A face still listed as failed goes on to the knitting, with the fin repair's changes kept.
      if (!failed.contains(face_)) return true;
    }
  }

  if (KnitsLaminarEdges(version_)) {
    int face = face_;
    int first = MX_ENTITY_null;
    int second = MX_ENTITY_null;
    FindCoincidentLaminarEdges(face, first, second);
    if (first != MX_ENTITY_null && second != MX_ENTITY_null) {
      ScopedMark mark;
      // The knit is judged only after it is made, so it is not tried unless it can be undone.
      if (!mark.Exists()) return false;
      int faults = 0;
      int moreFaults = 0;
      // An error from the knit, an error from the check and a fault found all count alike as a
      // failed knit.
      bool knitted = ToMXApi::Edge::ApplyKnitPattern(first, second) == MX_ERROR_none &&
                     ToMXApi::Face::CheckFaultsByVersion4(face_, faults) == MX_ERROR_none &&
                     faults == 0;
      if (knitted && ChecksKnitTwice(version_)) {
        knitted = ToMXApi::Face::CountFaults(face_, moreFaults) == MX_ERROR_none && moreFaults == 0;
      }
      if (!knitted) mark.RollBack();
      // Once a pair has been found the answer is final, and no later repair is tried even after a
      // rollback.
      return knitted;
    }
  }

  std::vector<int> atPoint;
  std::vector<int> vertices;
  if (ToMXApi::Face::AskVerticesVector(face_, vertices) == MX_ERROR_none) {
    for (const MX_VERTEX_t vertex : vertices) {
      double squared = 0.0;
      if (VertexPointDistanceSquared(vertex, currentFault_.point, squared) &&
          squared < kAtFaultPointSquared) {
        atPoint.push_back(vertex);
      }
    }
  }
  const MX_FACE_t faultFace = FaceOfFaultEntity();
  // With exactly two vertices a short edge between them is collapsed if possible; with three or
  // more the collapse declines at once and the joining gets them all.
  if (atPoint.size() >= 2) {
    if (CollapseEdgeAtFaultPoint(atPoint) || JoinVerticesByEdge(atPoint)) return true;
  } else if (faultFace != MX_ENTITY_null) {
    std::vector<int> edges;
    bool firstLaminar = false;
    bool secondLaminar = false;
    double gap = 0.0;
    // Two laminar edges that already coincide are left to the sewing.
    if (ToMXApi::Face::AskEdgesVector(faultFace, edges) == MX_ERROR_none && edges.size() == 2 &&
        ToMXApi::Edge::IsType3701(edges[0], firstLaminar) == MX_ERROR_none && firstLaminar &&
        ToMXApi::Edge::IsType3701(edges[1], secondLaminar) == MX_ERROR_none && secondLaminar &&
        ToMXApi::Edge::FindEdgeDeviation(edges[0], edges[1], gap, false, 1.0) == MX_ERROR_none &&
        gap - kCoincidentEdgeGap < kCoincidentEdgeGap) {
      return false;
    }
  }

  if (MergeEdgesOfTwoEdgeFace(tol)) return true;

  int bodyFaces = 0;
  // The sheet cleaning works on the whole body, so it is kept to bodies of a single face.
  if (ToMXApi::Body::CountFaces(body_, bodyFaces) == MX_ERROR_none && bodyFaces == 1) {
    if (faultFace == MX_ENTITY_null) return true;
    ScopedMark mark;
    // Built before the cleaner changes the face, because the split afterwards is handed these
    // groups.
    MND_GroupManager groups(faultFace, kGroupedClasses);
    SheetFaceCleaner cleaner(faultFace, tol, version_, 0);
    cleaner.SetTracking(true);
    if (cleaner.Clean(tol)) {
      // The split can replace the face, so the old tag is kept for the tracking while `face_`
      // moves to the first face of the body.
      const MX_FACE_t oldFace = face_;
      std::vector<TrackRecord> tracks;
      SplitManifold(cleaner.ResultBody(), &groups, &tracks);
      std::vector<int> faces;
      if (ToMXApi::Body::AskFacesVector(body_, faces) == MX_ERROR_none && !faces.empty()) {
        face_ = faces.front();
      }
      TrackNewEntities(oldFace, faces);
      return true;
    }
    // The sliver and vertex repairs below must start from the face as it was before the cleaning.
    mark.RollBack();
  }

  if (faultFace == MX_ENTITY_null) return true;
  const double eff = RepairTolerance();
  KW_Face wrapped(faultFace);
  int result = MX_ERROR_none;
  if (wrapped.IsNarrowByEdges(tol) && wrapped.IsSliver(tol)) {
    SliverFaceRecord record(faultFace, tol, version_, true, true, true);
    std::vector<int> edgesToRepair;
    result = ProtectedCall([&] { return record.Remove(edgesToRepair); });
    if (result == kSliverFailed) throw CKWSeriousErrorException(kSliverFailed);
    // The removal's own error is dropped here: the vertices are optimised, and the vertex repair
    // alone decides the result.
    if (result != MX_ERROR_none) {
      std::vector<int> faceVertices;
      ToMXApi::Face::AskVerticesVector(faultFace, faceVertices);
      for (const MX_VERTEX_t vertex : faceVertices) OptimiseVertex(vertex, eff);
      KW_RepairBody repair(version_, currentFault_, *options_, trackedSets_);
      result = repair.RepairVertexPrecisions();
    }
  } else {
    KW_RepairBody repair(version_, currentFault_, *options_, trackedSets_);
    result = repair.RepairVertexPrecisions();
    // A result of 1 earns one more run with a fresh repair object, whose result is final.
    if (result == 1) {
      KW_RepairBody again(version_, currentFault_, *options_, trackedSets_);
      result = again.RepairVertexPrecisions();
    }
  }
  return result == MX_ERROR_none;
}

// Deletes all the faces of the shells on both sides of the face, or none. They must be few, and
// each must pass as narrow by two separate measures.
bool RemoveFaceErrors::DeleteNarrowShellFaces(int face) {
  std::array<MX_SHELL_t, 2> shells{};
  std::set<int> faces;
  if (ToMXApi::Face::AskShells(face, shells) != MX_ERROR_none ||
      ToMXApi::Common::AskShellFacesSet(shells[0], faces) != MX_ERROR_none ||
      faces.size() > kMostNarrowShellFaces) {
    return false;
  }
  // The same shell on both sides is read once. Otherwise its faces join the set already gathered
  // and the limit holds for the union: two faces and two others make four, which is too many.
  if (shells[1] != shells[0] &&
      (ToMXApi::Common::AskShellFacesSet(shells[1], faces, Existing::kKeep) != MX_ERROR_none ||
       faces.size() > kMostNarrowShellFaces)) {
    return false;
  }
  const std::vector<int> list(faces.begin(), faces.end());
  FaceNarrowFeatureManager manager(list, options_->tolerance, kNarrowShellAspect, version_);
  manager.findSpikes = false;
  manager.findSlivers = true;
  manager.collectShortNarrowFaces = true;
  manager.findSmallFaces = true;
  // There must be as many features as faces, so three faces with two features are refused.
  if (!manager.FindForFaces(list) || manager.CountFeatures() != static_cast<int>(list.size())) {
    return false;
  }
  for (const MX_FACE_t each : list) {
    FaceNarrowness state = FaceNarrowness::kUnclassified;
    if (!MeasureFaceByFacets(each, options_->tolerance, state, version_, true) ||
        state != FaceNarrowness::kNarrow) {
      return false;
    }
  }
  ScopedMark mark;
  return mark.RollBackOnError(ToMXApi::Face::DeleteFaces(list)) == MX_ERROR_none;
}

// Works only on two vertices that are neighbours in a loop of the face, and collapses the shorter
// suitable edge between them.
bool RemoveFaceErrors::CollapseEdgeAtFaultPoint(std::vector<int> vertices) {
  if (vertices.size() != 2) return false;
  std::array<MX_FIN_t, 2> fins{};
  std::array<MX_FIN_t, 2> nexts{};
  for (std::size_t i = 0; i < 2; ++i) {
    if (!FindFinEndingAtVertex(vertices[i], face_, fins[i]) ||
        ToMXApi::Fin::AskNextInLoop(fins[i], nexts[i]) != MX_ERROR_none) {
      return false;
    }
  }
  // An edge of the face from one vertex to the other.
  std::vector<MX_FIN_t> candidates;
  // Each fin ends at its own vertex. If the first follows the second in the loop, it starts where
  // the second ends, so it runs from vertex 1 to vertex 0. In a loop of two fins both tests hold.
  if (fins[0] == nexts[1]) candidates.push_back(fins[0]);
  if (fins[1] == nexts[0]) candidates.push_back(fins[1]);
  if (candidates.empty()) return false;

  const double half = 0.5 * options_->tolerance;
  const bool onlyShort = CollapsesOnlyShortEdges(version_);
  MX_EDGE_t chosen = MX_ENTITY_null;
  double chosenLength = 0.0;
  for (const MX_FIN_t fin : candidates) {
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
        ToMXApi::Edge::AskOrientedCurve(edge, curve) != MX_ERROR_none ||
        AskEdgeVertexParams(edge, curve, interval) != MX_ERROR_none) {
      continue;
    }
    double length = 0.0;
    const int code = ToMXApi::Curve::FindLength(curve, interval, length);
    if (code == kNoLengthA || code == kNoLengthB) {
      if (EdgeEndVertexDistance(edge, length) != MX_ERROR_none) length = 0.0;
    } else if (code != MX_ERROR_none) {
      continue;
    }
    const bool better = chosen == MX_ENTITY_null || length < chosenLength;
    // With tolerance 0.01 the limit is 0.005. A lone edge of length 0.02 is refused under the
    // newer rule, but the older one takes the first measured edge whatever its length, and leaves
    // it only for one that is both shorter and under the limit.
    if (onlyShort ? (length < half && better)
                  : (chosen == MX_ENTITY_null || (length < chosenLength && length < half))) {
      chosen = edge;
      chosenLength = length;
    }
  }
  if (chosen == MX_ENTITY_null) return false;
  return CollapseShortEdge(KeptVertex::kStart, chosen, kSmallEdgeTolerance, false);
}

}  // namespace mendrix
