// A face whose geometry and boundary disagree: a fixed sequence of repairs, the most local first.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <vormel/euler.h>
#include <vormel/face_geometry.h>
#include <vormel/topology.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/bodyheal/faces/geometry/repair_support.h"
#include "core/healutil/faces/iso_bounded_face.h"
#include "core/healutil/loops/fin_sampling.h"
#include "core/healutil/loops/loop_classification.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/healutil/merging/vertex_merging.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/inspect/tracked_entity_sets.h"
#include "core/inspect/unfixed_faults.h"
#include "core/util/params/periodic.h"
#include "core/util/polyline/polygon.h"
#include "kernel/body/checks.h"
#include "kernel/body/topology.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/change.h"
#include "kernel/face/checks.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/throwing/measures.h"
#include "kernel/topol/edits.h"
#include "kernel/vertex/edges.h"

namespace mendrix {

namespace {

// The repair tolerance has to exceed the plain tolerance by more than this before a second, wider
// sliver pass is worth making.
constexpr double kToleranceSlack = 1e-8;
// The precision that the edges of a face are tightened to, at most.
constexpr double kTightPrecision = 1e-6;
// Points per fin, and the loop sampling's tolerance and budget, when the arc of an edge is judged.
constexpr int kArcSamples = 50;
constexpr double kArcLoopTolerance = 1e-5;
constexpr int kArcLoopBudget = 50000;
// A loop that advances at most this share of the period does not wind round it.
constexpr double kMaxUnwoundAdvance = 0.66;
// An interval that ends this close to the end of the curve's range counts as ending on it.
constexpr double kParamEndSlack = 1e-11;

// From this release slivers are judged at the plain tolerance first and at the repair tolerance
// later on; before it there is one pass, at the repair tolerance.
bool SecondSliverPassByVersion(int version) { return IsVersionAtLeast(version, Release(34, 1, 7)); }
bool SkipsNextToTrackedFaces(int version) { return IsVersionAtLeast(version, Release(38, 1, 1)); }
// From this release a surface known to be periodic or closed is not reapplied by the sequence
// below.
bool ReappliesOnlyOpenSurfs(int version) { return IsVersionAtLeast(version, Release(34, 0, 0)); }
bool FillsHoles(int version) { return IsVersionAtLeast(version, Release(15, 1, 0)); }
bool ChangesFaces(int version) { return IsVersionAtLeast(version, Release(27, 0, 0)); }
bool RegroupsLoops(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }
bool ReattachesArcs(int version) { return IsVersionAtLeast(version, Release(36, 1, 0)); }
bool SplitsUnderMark(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool KeepsLoopOrientation(int version) { return IsVersionAtLeast(version, Release(35, 0, 0)); }
// From this release, finding no single arc to swap is reported as not fixed; before it, that
// outcome counted as handled.
bool NoArcIsFailure(int version) { return IsVersionAtLeast(version, Release(37, 0, 0)); }

double Along(const MX_UV_t& uv, int axis) { return axis == 0 ? uv.u : uv.v; }

// The other way round a periodic curve from the interval.
MX_INTERVAL_t ComplementaryInterval(const MX_INTERVAL_t& interval, const MX_INTERVAL_t& range) {
  // Needs a periodic curve, since the result may run past the end of the range. With range 0 to
  // 10, the interval 2 to 5 gives 5 to 12. The interval 7 to 10 would give 10 to 17, so it is
  // moved back one period to 0 to 7. In the curve's direction the result runs from the interval's
  // end to its start, which both callers allow for when they set the sense.
  const double period = range.high - range.low;
  MX_INTERVAL_t other{interval.high, interval.low + period};
  if (interval.high > range.high - kParamEndSlack) {
    other.low -= period;
    other.high -= period;
  }
  return other;
}

bool SampleCurveUVs(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf,
                    std::vector<MX_UV_t>& uvs) {
  std::vector<MX_VECTOR_t> points(kArcSamples);
  for (int i = 0; i < kArcSamples; ++i) {
    // Dividing by one less than the number of samples puts the first point on the interval's low
    // end and the last on its high end, so that the arc joins up with its neighbours in the loop.
    const double t = interval.low + (interval.high - interval.low) * i / (kArcSamples - 1);
    if (ToMXApi::Curve::Eval(curve, t, points[i]) != MX_ERROR_none) return false;
  }
  return ToMXApi::Surf::ParameterisePositions(surf, points, uvs, true) == MX_ERROR_none;
}

}  // namespace

// Whether the face's check finds a singular point of its surface inside it with no vertex.
bool MissesVertex(MX_FACE_t face) {
  // A check that fails answers false here, the same as finding no such fault.
  std::vector<FaultRecord> found;
  return ToMXApi::Face::CheckFaultsByVersion(face, found) == MX_ERROR_none &&
         std::ranges::any_of(found, [](const FaultRecord& fault) {
           return fault.token == MX_FAULT_missing_vertex;
         });
}

bool FaceChecksClean(MX_FACE_t face) {
  // A count that cannot be made is not taken as clean: the repairs below rest their success on
  // this answer, so they need a check that ran and found nothing.
  int count = 0;
  return ToMXApi::Face::CountFaults(face, count) == MX_ERROR_none && count == 0;
}

bool FaceAgreesWithSurf(MX_FACE_t face) {
  // The result code is dropped on purpose of the default: a face that cannot be asked is treated
  // as agreeing with its surface.
  bool agrees = true;
  ToMXApi::Face::AskOrientationOrTrue(face, agrees);
  return agrees;
}

FaceSurfReplacement RemoverSurfReplacement(const MND_BODY_clean_o_t& options, bool notTracked,
                                           bool acceptFaultyFaces) {
  // The second tolerance is filled in whether or not the options ask for it; the flag beside it
  // says whether it is to be used.
  return {.optimiseVertices = false,
          .deleteOnFailure = true,
          .useSecondTolerance = options.use_repair_tolerance != 0,
          .secondTolerance = options.repair_tolerance,
          .acceptFaultyFaces = acceptFaultyFaces,
          .noGroups = notTracked};
}

// Tries the repairs in order and stops at the first that reports success. They work mostly on the
// face of the current fault, while the tests against the tracked sets use the remover's own face.
bool RemoveFaceErrors::RepairFaceGeometry() {
  const double tol = options_->tolerance;
  const double eff = RepairTolerance();
  const MX_FACE_t faulty = currentFault_.entity1;
  double firstSliverWidth = eff;
  bool secondSliverPass = false;
  // With a tolerance of 1e-5 and a repair tolerance of 1e-4, the first pass removes slivers at
  // 1e-5 and the wider 1e-4 is held back until reapplying the surface has failed too. When the two
  // are equal, one pass is enough.
  if (SecondSliverPassByVersion(version_) && eff - tol > kToleranceSlack) {
    firstSliverWidth = tol;
    secondSliverPass = true;
  }
  const bool skip = SkipsNextToTrackedFaces(version_) && trackedSets_ != nullptr &&
                    trackedSets_->AnyAdjacentFaceInThirdSet(face_);
  // A face among the tracked ones is not touched at all. The weaker case, a face next to one in
  // the third set, only leaves out the steps under the skip flag: surface replacement, hole
  // filling, face change and deletion.
  if (trackedSets_ != nullptr && trackedSets_->Faces().contains(face_)) return false;

  // The order matters, as each repair sees the topology left by those before it. A face without
  // loops comes first because the loop and edge repairs have nothing to work on there.
  if (SplitLooplessFace() || RepairIfVextexDisplacedFromSpinAxis(faulty) ||
      UnslitTwoEdgeNeighbour() || JoinLoopsAtSharedVertex() ||
      TryRemoveSliverFace(firstSliverWidth)) {
    return true;
  }

  // Stays true when the surface cannot be asked, so a failed query does not cost the face this
  // repair.
  bool reapply = true;
  if (ReappliesOnlyOpenSurfs(version_)) {
    MX_SURF_t surf = MX_ENTITY_null;
    bool closed = false;
    if (ToMXApi::Face::AskSurf(faulty, surf) == MX_ERROR_none &&
        ToMXApi::Surf::IsPeriodicOrClosed(surf, closed) == MX_ERROR_none) {
      reapply = !closed;
    }
  }
  if (reapply && ReapplySurfOnFace(faulty)) return true;

  if (secondSliverPass && TryRemoveSliverFace(eff)) return true;
  if (TightenFaceEdgePrecisions()) return true;

  if (!skip) {
    MX_SURF_t surf = MX_ENTITY_null;
    bool orientation = true;
    if (ToMXApi::Face::AskOrientedSurf(faulty, surf, orientation) == MX_ERROR_none) {
      const ToMXApi::Face::ReplaceSettings settings{.rules = {.noGroups = !generalTopology_},
                                                    .keepCurves = true};
      // The face must also check clean, not just take the surface; the check is run only when the
      // replacement succeeded.
      const bool replaced =
          ToMXApi::Face::ReplaceSurfsSimple(faulty, tol, settings) == MX_ERROR_none &&
          FaceChecksClean(faulty);
      const int tracked[] = {faulty};
      // Entered before the result is looked at, so that a replacement which went through but left
      // faults is tracked as well.
      AddTrackedEntities(tracked);
      if (replaced) return true;
    }
    if (!ChangesFaces(version_)) {
      if (FillsHoles(version_) && FillHole()) return true;
    } else {
      int faces = 0;
      int edges = 0;
      int notLaminar = 0;
      bool changed = false;
      // The change needs a second face in the body, and a single edge of the excluded type rules
      // it out: with four edges of which three are counted, 3 >= 4 fails and the face is left
      // alone.
      if (ToMXApi::Body::CountFaces(body_, faces) == MX_ERROR_none && faces >= 2 &&
          ToMXApi::Face::CountEdges(faulty, edges) == MX_ERROR_none &&
          ToMXApi::Face::CountEdgesNotOfType3701(faulty, notLaminar) == MX_ERROR_none &&
          notLaminar >= edges) {
        changed = ToMXApi::Face::ChangeOne(faulty, tol, {.rollBack = true}) == MX_ERROR_none &&
                  FaceChecksClean(faulty);
      }
      const int tracked[] = {faulty};
      AddTrackedEntities(tracked);
      if (changed) return true;
    }
    if (DeleteFacesFromSheet()) return true;
  }

  // The last two repairs are tried even when the steps above were skipped, since they rearrange
  // loops or swap an edge's arc and leave the surface in place.
  if (RegroupsLoops(version_) && RegroupFaceLoops()) return true;
  if (!ReattachesArcs(version_)) return false;
  return ReattachEdgeOnComplementaryArc();
}

bool RemoveFaceErrors::SplitLooplessFace() {
  const MX_FACE_t faulty = currentFault_.entity1;
  int loops = 0;
  // A failed count must not pass for zero loops, as the split is meant for a face with no boundary
  // whatever.
  if (ToMXApi::Face::CountLoops(faulty, loops) != MX_ERROR_none || loops != 0) return false;
  const bool wantMark = SplitsUnderMark(version_);
  ScopedMark mark(wantMark);
  // From the release that splits under a mark, no split is tried unless it can be undone.
  if (wantMark && !mark.Exists()) return false;
  MX_FACE_t kept = MX_ENTITY_null;
  // The call must also hand back a face other than the faulty one; getting the same face back
  // means that nothing was split off.
  const bool split = SplitFaceAlongIsoCurves(faulty, kept, version_) && kept != faulty;
  if (options_->clean_report != MND_clean_report_no && kept != MX_ENTITY_null) {
    std::vector<int> tracked{kept};
    std::vector<int> edges;
    if (ToMXApi::Face::AskEdgesVector(kept, edges) == MX_ERROR_none) {
      tracked.insert(tracked.end(), edges.begin(), edges.end());
    }
    AddTrackedEntities(tracked);
  }
  if (!split) mark.RollBack();
  return split;
}

// Looks for a neighbour with just two edges, both shared with this face, running between the same
// two vertices and closer together than the tolerance. Such a neighbour is a slit: it is closed up
// and the edge left over is deleted.
bool RemoveFaceErrors::UnslitTwoEdgeNeighbour() {
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(face_, loops) != MX_ERROR_none || loops.size() != 2) {
    return false;
  }
  for (const MX_LOOP_t loop : loops) {
    int type = 0;
    if (ToMXApi::Loop::AskType(loop, type) != MX_ERROR_none || type != MX_LOOP_type_outer) {
      return false;
    }
  }
  std::vector<int> vertices;
  if (ToMXApi::Face::AskVerticesVector(face_, vertices) != MX_ERROR_none) return false;
  bool found = false;
  for (const MX_VERTEX_t vertex : vertices) {
    std::vector<int> edges;
    if (ToMXApi::Vertex::AskEdgesOnFace(vertex, face_, edges) != MX_ERROR_none ||
        edges.size() < 2) {
      continue;
    }
    // Both lists run parallel to the edges. An edge that cannot be asked, or has fewer than two
    // faces, keeps its nulls and so never forms a pair.
    std::vector<MX_VERTEX_t> others(edges.size(), MX_ENTITY_null);
    std::vector<MX_FACE_t> across(edges.size(), MX_ENTITY_null);
    for (std::size_t k = 0; k < edges.size(); ++k) {
      MX_VERTEX_t other = MX_ENTITY_null;
      std::vector<int> faces;
      if (ToMXApi::Edge::AskOtherVertex(edges[k], vertex, other) != MX_ERROR_none ||
          ToMXApi::Edge::AskFacesVector(edges[k], faces) != MX_ERROR_none || faces.size() < 2) {
        continue;
      }
      others[k] = other;
      across[k] = faces[0] == face_ ? faces[1] : faces[0];
    }
    for (std::size_t i = 0; i < edges.size() && !found; ++i) {
      for (std::size_t j = i + 1; j < edges.size() && !found; ++j) {
        // Testing one end vertex for null is enough, as the next test requires the other to equal
        // it. Writing the distance test as a negated "less than" also turns away a distance that
        // is not a number.
        if (others[i] == MX_ENTITY_null || others[i] != others[j] || across[i] != across[j] ||
            !(MXCall::EdgeDistanceEitherWay(edges[i], edges[j]) < options_->tolerance)) {
          continue;
        }
        int acrossEdges = 0;
        if (ToMXApi::Face::CountEdges(across[i], acrossEdges) != MX_ERROR_none ||
            acrossEdges != 2) {
          continue;
        }
        // Set before the kernel is called, so at most one pair is worked on: the edit makes the
        // collected edges and faces out of date. Whether it helped is left to the face check at
        // the end.
        found = true;
        if (MX_FACE_euler_unslit(across[i], edges[i]) == MX_ERROR_none) {
          MX_EDGE_euler_delete_with_loop(edges[i], MX_LOGICAL_true);
        }
      }
    }
    if (found) break;
  }
  return found && FaceChecksClean(currentFault_.entity1);
}

bool RemoveFaceErrors::JoinLoopsAtSharedVertex() {
  const MX_FACE_t faulty = currentFault_.entity1;
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(faulty, loops) != MX_ERROR_none || loops.size() < 2) {
    return false;
  }
  // Marks loops that have been merged into an earlier one and whose tags must not be used again.
  // With loops A, B and C, once B has joined A, C is compared with the enlarged A, and the outer
  // loop passes over B.
  std::vector<bool> absorbed(loops.size(), false);
  bool changed = false;
  for (std::size_t i = 0; i < loops.size(); ++i) {
    if (absorbed[i]) continue;
    for (std::size_t j = i + 1; j < loops.size(); ++j) {
      if (absorbed[j]) continue;
      std::vector<int> common;
      // Exactly one shared vertex is required; loops that meet at two or more are left as they
      // are.
      if (ToMXApi::Loop::AskCommonVertices(loops[i], loops[j], common) != MX_ERROR_none ||
          common.size() != 1) {
        continue;
      }
      // One mark for each pair, so a join that fails is undone without losing the joins made
      // before it.
      ScopedMark mark;
      if (!mark.Exists()) continue;
      if (JoinLoopsAtVertex(loops[i], loops[j], common.front()) == MX_ERROR_none) {
        absorbed[j] = true;
        changed = true;
      } else {
        mark.RollBack();
      }
    }
  }
  return changed && FaceChecksClean(faulty);
}

bool RemoveFaceErrors::TryRemoveSliverFace(double tolerance) {
  const MX_FACE_t faulty = currentFault_.entity1;
  int faces = 0;
  // A body with a single face is left alone, because removing that face would leave it with none.
  if (ToMXApi::Body::CountFaces(body_, faces) != MX_ERROR_none || faces < 2) return false;
  return IsSliverFace(faulty, tolerance) && RemoveSliverFace(faulty, tolerance);
}

bool RemoveFaceErrors::ReapplySurfOnFace(int face) {
  // The null face stands for the faulty one, so callers can name another face when they need to.
  if (face == MX_ENTITY_null) face = currentFault_.entity1;
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  if (ToMXApi::Face::AskOrientedSurf(face, surf, orientation) != MX_ERROR_none) return false;
  const MX_CLASS_t surfClass = ToMXApi::Common::AskEntityClass(surf);
  if (KeepsLoopOrientation(version_)) {
    std::vector<int> loops;
    int type = 0;
    if (ToMXApi::Face::AskLoopsVector(face, loops) == MX_ERROR_none && loops.size() == 1 &&
        ToMXApi::Loop::AskType(loops.front(), type) == MX_ERROR_none &&
        (type == MX_LOOP_type_outer || type == MX_LOOP_type_inner)) {
      LoopClass loopClass = LoopClass::kUnclassified;
      // A loop that already turns the way its type says is left as it is.
      if (ClassifyLoop(loops.front(), version_, loopClass) && loopClass != LoopClass::kUndecided &&
          ((type == MX_LOOP_type_inner && loopClass == LoopClass::kAnticlockwise) ||
           (type == MX_LOOP_type_outer && loopClass == LoopClass::kClockwise))) {
        return false;
      }
    }
  }
  int before = 0;
  const bool counted = ToMXApi::Face::CountVertices(face, before) == MX_ERROR_none;
  // Asked before the surface is reapplied, so that a vertex already missing at the apex is not
  // blamed on the reapplication.
  const bool apexMissing = surfClass == MX_CLASS_cone && MissesVertex(face);
  ScopedMark mark;
  if (!ReapplyFaceSurf(face, version_, false, true, !generalTopology_)) {
    mark.RollBack();
    return false;
  }
  if (surfClass == MX_CLASS_cone && counted) {
    int after = 0;
    // A cone face that gained a vertex, say from two to three, is put back: the reapplication is
    // meant to keep the boundary's vertices.
    if (ToMXApi::Face::CountVertices(face, after) == MX_ERROR_none && after > before) {
      mark.RollBack();
      return false;
    }
    // Turned over onto the side of the apex without a vertex there, the face is no more mended
    // than one that took a vertex at the apex.
    if (!apexMissing && MissesVertex(face)) {
      mark.RollBack();
      return false;
    }
  }
  std::vector<FaultRecord> faults;
  // Inconsistent loops as the sole remaining fault means the reapplication did not cure what it
  // was tried for. A clean face is kept, and so is one with different faults, which go through the
  // hub in their own right.
  if (ToMXApi::Face::CheckFaultsByVersion3(face, faults) != MX_ERROR_none ||
      (faults.size() == 1 && faults.front().token == MX_FAULT_inconsistent_loops)) {
    mark.RollBack();
    return false;
  }
  return true;
}

bool RemoveFaceErrors::TightenFaceEdgePrecisions() {
  const MX_FACE_t faulty = currentFault_.entity1;
  // A tolerance of 1e-5 gives a target of 1e-6, while a finer tolerance of 1e-7 is used as it is.
  const double target = std::min(options_->tolerance, kTightPrecision);
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(faulty, edges) != MX_ERROR_none || edges.empty()) return false;
  if (edges.size() == 2) {
    double gap = 0.0;
    // Two edges this close would meet once their precisions were tightened.
    if (ToMXApi::Edge::FindEdgeDeviation(edges[0], edges[1], gap, false, 1.0) == MX_ERROR_none &&
        gap < 2.0 * target) {
      return false;
    }
  }
  // A precision set on an exact edge makes it tolerant, with a curve per fin and none of its own:
  // when that does not clean the face the edges go back as they were, exact geometry and all, for
  // the repairs that follow (the arc repair takes only exact edges).
  ScopedMark mark;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    // Edges without a curve of their own are passed over, which leaves those that are already
    // tolerant as they are.
    if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none || curve == MX_ENTITY_null) continue;
    if (ToMXApi::Edge::SetPrecision(edge, target, false) == MX_ERROR_none) {
      TryLowerEdgePrecision(edge, 0.5 * target, target);
    }
  }
  if (FaceChecksClean(faulty)) return true;
  mark.RollBack();
  return false;
}

// For a face whose one loop winds round a periodic surface because an edge runs the long way round
// its closed curve. Each long fin is tried on the other arc, in parameter space only; if exactly
// one swap gives a loop that no longer winds and turns the right way, the edge is moved there.
bool RemoveFaceErrors::ReattachEdgeOnComplementaryArc() {
  const MX_FACE_t faulty = currentFault_.entity1;
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(faulty, loops) != MX_ERROR_none || loops.size() != 1) {
    return false;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  if (ToMXApi::Face::AskOrientedSurf(faulty, surf, orientation) != MX_ERROR_none) return false;
  bool uPeriodic = false;
  bool vPeriodic = false;
  std::array<bool, 2> uCollapsed{};
  std::array<bool, 2> vCollapsed{};
  MX_UVBOX_t box{};
  if (ToMXApi::Surf::AskParams(surf, uPeriodic, vPeriodic, uCollapsed, vCollapsed, &box) !=
          MX_ERROR_none ||
      !(uPeriodic || vPeriodic) || uCollapsed[0] || uCollapsed[1] || vCollapsed[1]) {
    return false;
  }

  std::vector<MX_UV_t> loopUVs;
  LoopWindings windings;
  // The loop must wind in exactly one direction: the comparison rejects both windings being zero
  // as well as both being nonzero, and the axis chosen next depends on that.
  if (!SampleFaceLoopPoints(loops.front(), kArcLoopTolerance, version_, loopUVs, windings,
                            kArcLoopBudget) ||
      (windings.u != 0) == (windings.v != 0)) {
    return false;
  }
  const int axis = windings.u != 0 ? 0 : 1;
  const int winding = axis == 0 ? windings.u : windings.v;
  const double low = axis == 0 ? box.umin : box.vmin;
  const double period = axis == 0 ? box.umax - box.umin : box.vmax - box.vmin;
  std::vector<int> fins;
  if (ToMXApi::Loop::AskFinsVector(loops.front(), fins) != MX_ERROR_none || fins.size() < 3) {
    return false;
  }
  // A copy is classified so that the fins stay in loop order whatever the call does to its list;
  // the samples, the advances and the joined polyline are all indexed by that order.
  std::vector<int> classified = fins;
  if (!ClassifyLoopFins(classified)) return false;
  const int expected = orientation ? 1 : -1;

  std::vector<std::vector<MX_UV_t>> finUVs(fins.size());
  std::vector<double> advances(fins.size(), 0.0);
  for (std::size_t i = 0; i < fins.size(); ++i) {
    std::vector<MX_VECTOR_t> points;
    if (!SampleFinPoints(fins[i], kArcSamples, points, false) || points.empty() ||
        ToMXApi::Surf::ParameterisePositions(surf, points, finUVs[i], true) != MX_ERROR_none ||
        finUVs[i].empty()) {
      return false;
    }
    advances[i] = Along(finUVs[i].back(), axis) - Along(finUVs[i].front(), axis);
  }

  int candidate = -1;
  bool twice = false;
  for (std::size_t i = 0; i < fins.size() && !twice; ++i) {
    // Only a fin that covers more than half the period, in the loop's winding direction, can be
    // the long arc. With a period of 6.28 and a winding of -1, an advance of -4.19 gives 4.19 >
    // 3.14 and is tried; an advance of +4.19 gives -4.19 and is not.
    if (!(0.5 * period < winding * advances[i])) continue;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    MX_INTERVAL_t range{};
    bool periodic = false;
    if (ToMXApi::Fin::AskGeometry(fins[i], true, curve, interval, sense) != MX_ERROR_none ||
        ToMXApi::Curve::AskParam(curve, range, periodic) != MX_ERROR_none) {
      return false;
    }
    // A curve that does not close on itself has no other way round.
    if (!periodic) continue;
    std::vector<MX_UV_t> arc;
    if (!SampleCurveUVs(curve, ComplementaryInterval(interval, range), surf, arc)) return false;
    // The complementary arc is sampled from the interval's end to its start. A fin running with
    // its curve goes from start to end, so its samples are turned round; one running against the
    // curve already matches.
    if (sense) std::reverse(arc.begin(), arc.end());
    std::vector<MX_UV_t> polyline;
    for (std::size_t k = 0; k < fins.size(); ++k) {
      const std::vector<MX_UV_t>& piece = k == i ? arc : finUVs[k];
      polyline.insert(polyline.end(), piece.begin(), piece.end());
    }
    // Unwrapping takes out the jumps of a whole period between neighbouring samples, without which
    // neither the advance nor the orientation of the joined polyline would mean anything.
    UnwrapPeriodicSequence(polyline, axis, period, low);
    // Measured as a share of the period: a loop that still winds once comes out near 1 or -1, one
    // that closes without winding near 0.
    const double advance = (Along(polyline.back(), axis) - Along(polyline.front(), axis)) / period;
    int sign = 0;
    if (std::abs(advance) <= kMaxUnwoundAdvance &&
        PolygonOrientationSign(polyline, version_, sign) && sign == expected) {
      // A second fitting arc makes the choice ambiguous, so the search ends and no edge is
      // changed.
      if (candidate >= 0) twice = true;
      candidate = static_cast<int>(i);
    }
  }
  if (candidate < 0 || twice) return !NoArcIsFailure(version_);

  MX_EDGE_t edge = MX_ENTITY_null;
  bool tolerant = false;
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  bool sense = true;
  MX_INTERVAL_t range{};
  bool periodic = false;
  // The geometry is asked again from the edge, because the curve is attached to the edge and the
  // fin's sense need not be the edge's. A tolerant edge is refused, as it has no curve of its own
  // to move along.
  if (ToMXApi::Fin::AskEdge(fins[candidate], edge) != MX_ERROR_none ||
      ToMXApi::Edge::IsTolerant(edge, tolerant) != MX_ERROR_none || tolerant ||
      ToMXApi::Edge::AskGeometryAndSense(edge, curve, interval, sense) != MX_ERROR_none ||
      curve == MX_ENTITY_null ||
      ToMXApi::Curve::AskParam(curve, range, periodic) != MX_ERROR_none || !periodic) {
    return false;
  }
  // The arc is judged on this face alone, but its edge is shared. Where an earlier repair has split
  // the edge, the piece that still runs the long way round is only part of the arc, and putting it
  // on the rest of its circle takes it away from the faces beside it. The body is checked before
  // and after, and a change that leaves it worse is undone.
  std::vector<FaultRecord> before;
  // Must be taken before the edge is changed. If this check fails there is nothing to compare
  // with, and the change is then kept without the comparison.
  const bool measured = ToMXApi::Body::CheckFaultsByVersion(body_, before) == MX_ERROR_none;
  ScopedMark mark;
  const MX_INTERVAL_t other = ComplementaryInterval(interval, range);
  // The old curve has to come off before the same curve goes on over the other interval. The sense
  // is flipped because that interval runs from the edge's end to its start, so the edge still
  // leaves and reaches the same vertices.
  if (ToMXApi::Topol::DetachGeom(edge, false) != MX_ERROR_none ||
      ToMXApi::Edge::AttachCurveOverInterval(edge, curve, !sense, other) != MX_ERROR_none) {
    mark.RollBack();
    return false;
  }
  if (measured && mark.Exists() && LeavesBodyWorse(before)) {
    mark.RollBack();
    return false;
  }
  return true;
}

}  // namespace mendrix
