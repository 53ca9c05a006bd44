// The steps of the repair of two faces whose interiors clash: whether their normals are opposed,
// whether one lies on the other, and moving one away from the other; and the small tests of the
// face-pair repairs.

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include <vormel/face_change.h>
#include <vormel/local_edit.h>
#include <vormel/thread.h>

#include "api/kernel_option_defaults.h"
#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/face_fix_support.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/healutil/precision/precision_tightening.h"
#include "kernel/body/containment.h"
#include "kernel/common/entity.h"
#include "kernel/common/marks.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/type.h"
#include "kernel/face/checks.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/sampling.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/kernel_result.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/range.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

// A face with 100 edges is still examined, one with 101 is answered false without measuring. The
// limit holds from release 36.0.0 on.
constexpr int kMaxEdgesOfLyingFace = 100;
// From release 36.1.5 on, an offset that leaves 51 or more new faces since the mark is undone,
// even when the face pairs check out.
constexpr int kMaxFacesMadeByOffset = 50;

// The normal of the face's surface at the point of the face nearest `point`, as the surface has it.
bool SurfNormalNear(MX_FACE_t face, MX_SURF_t surf, const MX_VECTOR_t& point, MX_VECTOR_t& normal) {
  // The range query gives the nearest point's surface parameters, which are what the normal is
  // evaluated at. The face's sense is not applied here, so a caller has to account for it.
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeVector(face, point, nearest) != MX_ERROR_none) return false;
  return ToMXApi::Surf::EvalNormalAt(surf, nearest.end.parameters[0], nearest.end.parameters[1],
                                     normal) == MX_ERROR_none;
}

// Whether the two faces pass the check of a pair, in both orders.
bool PairChecksClean(MX_FACE_t first, MX_FACE_t second) {
  // A check that fails to run counts as a clash, so true means that both orders ran and found
  // nothing.
  int count = 0;
  if (ToMXApi::Face::CheckPair(first, second, count, false) != MX_ERROR_none || count > 0) {
    return false;
  }
  return ToMXApi::Face::CheckPair(second, first, count, false) == MX_ERROR_none && count == 0;
}

}  // namespace

// The return value says whether the normals could be evaluated near the current fault's point; the
// answer itself is in `opposed`, which stays untouched on false.
bool RemoveBodyErrors::AreFaceNormalsOpposed(MX_FACE_t first, MX_FACE_t second, bool& opposed) {
  MX_SURF_t firstSurf = MX_ENTITY_null;
  MX_SURF_t secondSurf = MX_ENTITY_null;
  bool firstSense = true;
  bool secondSense = true;
  MX_VECTOR_t firstNormal{};
  MX_VECTOR_t secondNormal{};
  if (ToMXApi::Face::AskOrientedSurfBool(first, firstSurf, firstSense) != MX_ERROR_none ||
      ToMXApi::Face::AskOrientedSurfBool(second, secondSurf, secondSense) != MX_ERROR_none ||
      !SurfNormalNear(first, firstSurf, currentFault.point, firstNormal) ||
      !SurfNormalNear(second, secondSurf, currentFault.point, secondNormal)) {
    return false;
  }
  // The product is of surface normals, not face normals. When the senses differ, one face normal
  // is flipped, so the sign of the test flips too: senses differing with d = 0.95 means face
  // normals at -0.95, which is opposed. With d = 0.7 the same pair is opposed from release 35.1.3
  // on, but not before.
  const double d = Dot(firstNormal, secondNormal);
  const double limit = IsVersionAtLeast(behaviourVersion, Release(35, 1, 3)) ? 0.6 : 0.9;
  opposed = firstSense != secondSense ? d > limit : d < -limit;
  return true;
}

// Tests one direction: the edges of `face` are measured against `other`, not the reverse. A failed
// query in the edge test answers false, so a face is not taken as lying on the other without proof
// from its edges.
bool RemoveBodyErrors::FaceLiesOnFace(MX_FACE_t face, MX_FACE_t other,
                                      const std::set<int>& commonEdges) {
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  if (IsVersionAtLeast(behaviourVersion, Release(36, 0, 0)) &&
      edges.size() > kMaxEdgesOfLyingFace) {
    return false;
  }
  MX_SURF_t otherSurf = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(other, otherSurf) != MX_ERROR_none) return false;
  for (const MX_EDGE_t edge : edges) {
    if (edge == MX_ENTITY_null) break;
    // A shared edge already belongs to both faces, so its distance need not be measured.
    if (commonEdges.contains(edge)) continue;
    std::vector<int> fins;
    // An edge can have two fins on one face, as at a seam; the first supplies the curve and the
    // interval to measure.
    if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none || fins.empty()) {
      return false;
    }
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    double distance = 0.0;
    if (ToMXApi::Fin::AskGeometryCurve(fins.front(), curve, interval) != MX_ERROR_none ||
        ToMXApi::Face::MaxCurveDistanceToFace(other, curve, interval, distance) != MX_ERROR_none) {
      return false;
    }
    // The slack of 1e-8 absorbs rounding at the limit: with a repair tolerance of 1e-5, a distance
    // of 1.0005e-5 passes and 1.002e-5 does not. Written as a negated less-than, the test also
    // rejects a distance that is not a number.
    if (!(distance - options->repair_tolerance < 1e-8)) return false;
  }
  if (IsVersionAtLeast(behaviourVersion, Release(32, 1, 0))) {
    // A face with the body's material just behind it is no face lying loose on the other.
    MX_SURF_t surf = MX_ENTITY_null;
    bool sense = true;
    MX_VECTOR_t inside{};
    double u = 0.0;
    double v = 0.0;
    MX_VECTOR_t normal{};
    MX_CONTAINMENT_t containment = 0;
    // If no interior point or normal can be found, this test is passed over and the result of the
    // edge test stands.
    if (ToMXApi::Face::AskOrientedSurfBool(face, surf, sense) == MX_ERROR_none &&
        ToMXApi::Face::FindInteriorVec(face, inside, u, v) == MX_ERROR_none &&
        ToMXApi::Surf::EvalNormalAt(surf, u, v, normal) == MX_ERROR_none) {
      // The step goes against the face's own normal. With a true sense that is against the surface
      // normal, with a false sense along it, hence the change of sign.
      const MX_VECTOR_t moved = inside + (sense ? -1e-5 : 1e-5) * normal;
      if (ToMXApi::Body::ContainsVector(body, moved, containment) == MX_ERROR_none &&
          containment == MX_CONTAINMENT_inside) {
        return false;
      }
    }
  }
  return true;
}

// Zero means success. Callers must also expect kernel codes, the unsuitable-entity error for a
// face that already has faults, and -1 for an offset that was not accepted.
int RemoveBodyErrors::OffsetFace(MX_FACE_t face, double distance, double secondTolerance,
                                 MX_TOPOL_track_r_t* tracking) {
  if (IsVersionAtLeast(behaviourVersion, Release(33, 1, 0))) {
    int count = 0;
    if (ToMXApi::Face::CountFaults(face, count) != MX_ERROR_none || count > 0) {
      return MND_ERROR_unsuitable_entity;
    }
  }
  MX_FACE_offset_2_o_t offsetOptions{.o_t_version = 11,
                                     .reserved_1 = MX_LOGICAL_false,
                                     .clash_test = MX_CHECK_face_pairs_on,
                                     .reserved_2 = {22150, 0, 24850, 0, 22312, 0, 24140, 22640},
                                     .reserved_3 = 0.0,
                                     .growth = MX_CHANGE_GROWTH_plain,
                                     .tracking = MX_CHANGE_TRACKING_plain,
                                     .reserved_4 = 24320,
                                     .behaviour = MX_BEHAVE_current};
  KernelOptionDefaults::FillLocalOperationOptions(offsetOptions);
  KernelResult<MX_TOPOL_track_r_t, MX_TOPOL_track_r_f> ownTracking;
  KernelResult<MX_TOPOL_local_r_t, MX_TOPOL_local_r_f> result;
  // The kernel needs somewhere to put its tracking; without a caller's record it goes to the local
  // one.
  const int code = MX_FACE_offset_2(1, &face, &distance, secondTolerance, &offsetOptions,
                                    tracking != nullptr ? tracking : &ownTracking, &result);
  if (result.status == MX_LOCAL_done) return code;
  // A clash is the one unfinished status that may still be accepted, after the comparison with the
  // known faults below.
  if (result.status != MX_LOCAL_clashing_faces) return -1;
  // The kernel blames only faces that already clashed before the offset: nothing new is wrong.
  std::set<int> clashing;
  // Both faces of each recorded clash are collected. Clashes of 12 with 15 and 15 with 20 give the
  // set 12, 15, 20.
  for (const FaultRecord& fault : faults) {
    if (fault.token != MX_FAULT_faces_clash) continue;
    clashing.insert(fault.entity1);
    clashing.insert(fault.entity2);
  }
  // Entities are compared singly, not as pairs, and an empty list of blamed entities passes. One
  // entity outside the set is enough to refuse the offset.
  const bool blamesOnlyClashes =
      std::all_of(result.entities, result.entities + result.n_entities,
                  [&clashing](MX_ENTITY_t entity) { return clashing.contains(entity); });
  if (!blamesOnlyClashes) return -1;
  // The exclusion has to be lifted before success is reported, since the caller goes straight on
  // with further kernel calls.
  MX_THREAD_clear_exclusion(MX_THREAD_exclusion_serious);
  return 0;
}

// Offsets the face by minus the tolerance and keeps the result if the pair checks pass. Everything
// happens under one mark, so on false the body is as it was before the call.
bool RemoveBodyErrors::OffsetFaceFromPartner(MX_FACE_t face, MX_FACE_t partner) {
  const double tolerance = options->tolerance;
  // From release 36.0.0 on the second tolerance follows the first but has a floor: 1e-6 gives
  // 4e-7, while 1e-7 would give 4e-8 and is raised to 5e-8.
  const double secondTolerance = IsVersionAtLeast(behaviourVersion, Release(36, 0, 0))
                                     ? std::max(0.4 * tolerance, 5e-8)
                                     : options->repair_tolerance;
  ScopedMark mark;
  // The steps sit in a lambda so that each early exit reaches the single rollback at the end.
  const bool kept = [&] {
    if (OffsetFace(face, -tolerance, secondTolerance, nullptr) != 0) return false;
    const MX_FACE_t a = FaultFaceA();
    const MX_FACE_t b = FaultFaceB();
    if (IsVersionAtLeast(behaviourVersion, Release(35, 1, 3))) {
      TightenFacesPrecisions({a, b}, behaviourVersion, {3.0, 1e-6});
    }
    // The pair may be given in either order. When it is the fault's own pair, checking it a second
    // time would add nothing.
    const bool faultPair = (face == a && partner == b) || (face == b && partner == a);
    const auto accepted = [&] {
      return PairChecksClean(a, b) && (faultPair || PairChecksClean(face, partner));
    };
    bool clean = accepted();
    if (!clean) {
      // From release 32.1.0 on, a failed check gets one more chance: the precisions of the face's
      // vertices are optimised and the same checks run again.
      if (!IsVersionAtLeast(behaviourVersion, Release(32, 1, 0))) return false;
      std::vector<int> vertices;
      ToMXApi::Face::AskVerticesVector(face, vertices);
      for (const MX_VERTEX_t vertex : vertices) ToMXApi::Vertex::OptimiseAndSetPrecision(vertex);
      clean = accepted();
    }
    if (!clean) return false;
    if (IsVersionAtLeast(behaviourVersion, Release(36, 1, 5))) {
      int made = 0;
      if (ToMXApi::Common::CountPMarkEntities(mark.Tag(), MX_CLASS_face, made) == MX_ERROR_none &&
          made > kMaxFacesMadeByOffset) {
        return false;
      }
    }
    // Changes are listed after the last test that can reject the offset, so that the track list
    // gets no entries for faces that are then rolled back.
    if (IsVersionAtLeast(behaviourVersion, Release(32, 1, 4))) {
      GetCurrentTrackList().AppendFaceChangesSincePMark(mark.Tag());
    }
    return true;
  }();
  if (!kept) mark.RollBack();
  return kept;
}

// Exactly one loop is required. A face without loops is answered false, and so is one whose
// queries fail.
bool RemoveBodyErrors::IsClosedSingleLoopFace(MX_FACE_t face) {
  const bool skip = IsVersionAtLeast(behaviourVersion, Release(38, 0, 4));
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(face, loops, {.skipIsolated = skip, .skipLaminar = skip}) !=
          MX_ERROR_none ||
      loops.size() != 1) {
    return false;
  }
  MX_SURF_t surf = MX_ENTITY_null;
  bool uPeriodic = false;
  bool vPeriodic = false;
  std::array<bool, 2> uCollapsed{};
  std::array<bool, 2> vCollapsed{};
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
      ToMXApi::Surf::AskParams(surf, uPeriodic, vPeriodic, uCollapsed, vCollapsed) !=
          MX_ERROR_none) {
    return false;
  }
  // Closed all round: joined in one direction and joined or pinched at both ends in the other.
  if (uPeriodic) return vPeriodic || (vCollapsed[0] && vCollapsed[1]);
  // Here u is not periodic, so v must be, with both u ends pinched. A surface pinched at one end,
  // like a cone with its apex, stays open and gives false.
  return vPeriodic && uCollapsed[0] && uCollapsed[1];
}

// Appends to `edges` without clearing it. False means that the nearest point could not be found;
// finding no matching edge is still true.
bool CollectType3701EdgesNearPoint(MX_TOPOL_t topol, const MX_VECTOR_t& point,
                                   std::vector<int>& edges) {
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeVector(topol, point, nearest) != MX_ERROR_none) return false;
  const MX_ENTITY_t place = nearest.end.sub_entity;
  MX_CLASS_t placeClass = 0;
  // Without a sub-entity the nearest point is on no particular edge or vertex, so there is nothing
  // to collect.
  if (place == MX_ENTITY_null ||
      ToMXApi::Common::AskEntityClass(place, placeClass) != MX_ERROR_none) {
    return true;
  }
  const auto isLaminar = [](MX_EDGE_t edge) {
    bool oneFin = false;
    return ToMXApi::Edge::IsType3701(edge, oneFin) == MX_ERROR_none && oneFin;
  };
  // At a vertex the nearest point does not single out one edge, so the edges meeting there are
  // tested one by one: of three, two that pass are both added.
  if (placeClass == MX_CLASS_vertex) {
    std::vector<int> atVertex;
    ToMXApi::Vertex::AskOrientedEdgesVector(place, atVertex);
    for (const MX_EDGE_t edge : atVertex) {
      if (isLaminar(edge)) edges.push_back(edge);
    }
  } else if (placeClass == MX_CLASS_edge && isLaminar(place)) {
    edges.push_back(place);
  }
  return true;
}

}  // namespace mendrix
