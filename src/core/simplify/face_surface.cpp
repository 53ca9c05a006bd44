// The face drivers: which faces may be simplified, over which box the recogniser chain runs, what
// happens when it finds nothing, and how the new surface is put in place on one face or on every
// face of the old surface.

#include <algorithm>
#include <map>
#include <set>
#include <span>
#include <vector>

#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/rep_constraints.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/kw/surf.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/movement_guard.h"
#include "core/simplify/sampled/helical_fit.h"
#include "core/simplify/surf_simplifier.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/body/topology.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/precision.h"
#include "kernel/face/blends.h"
#include "kernel/face/change.h"
#include "kernel/face/checks.h"
#include "kernel/face/measures.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/throwing/geometry.h"
#include "kernel/throwing/measures.h"
#include "kernel/throwing/topology.h"
#include "kernel/values/parameters.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

constexpr double kIntervalTolerance = 1e-8;
constexpr double kWidening = 0.1;
constexpr double kSweepSampleAngle = 0.2617993877991494;  // 15 degrees
constexpr int kSweepSampleLimit = 20;

bool UsesInteriorPoint(int version) { return IsVersionAtLeast(version, Release(30, 0, 1)); }
bool AlwaysFitsFromProfile(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }
bool RequiresFaceToSurvive(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }
bool WidensOnlyForBGeometry(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }

bool IsAnalyticForFaces(MX_CLASS_t surfClass) {
  return surfClass == MX_CLASS_plane || surfClass == MX_CLASS_cyl || surfClass == MX_CLASS_cone ||
         surfClass == MX_CLASS_sphere;
}

using ToMXApi::Common::AskEntityClass;

bool IsProcedural(MX_CLASS_t surfClass) {
  return surfClass == MX_CLASS_swept || surfClass == MX_CLASS_spun;
}

ParamInterval UInterval(const MX_UVBOX_t& box) { return {box.umin, box.umax}; }
ParamInterval VInterval(const MX_UVBOX_t& box) { return {box.vmin, box.vmax}; }

using Relation = IntervalRelation;

std::pair<Relation, Relation> Compare(const MX_UVBOX_t& first, const MX_UVBOX_t& second) {
  return {CompareIntervals(UInterval(first), UInterval(second), kIntervalTolerance),
          CompareIntervals(VInterval(first), VInterval(second), kIntervalTolerance)};
}

// The face box widened by a tenth of its width on each side, within the surface box.
MX_UVBOX_t Widened(const MX_UVBOX_t& face, const MX_UVBOX_t& surf) {
  const double du = (face.umax - face.umin) * kWidening, dv = (face.vmax - face.vmin) * kWidening;
  return {std::max(face.umin - du, surf.umin), std::max(face.vmin - dv, surf.vmin),
          std::min(face.umax + du, surf.umax), std::min(face.vmax + dv, surf.vmax)};
}

// The face covers its surface: the surface box is simplified as a whole, without an interior
// point.
bool CoversSurf(const MX_UVBOX_t& surfBox, const MX_UVBOX_t& faceBox) {
  const auto [ru, rv] = Compare(surfBox, faceBox);
  return ru == IntervalRelation::kSame && rv == IntervalRelation::kSame;
}

bool StrictlyInsideSomewhere(const std::pair<Relation, Relation>& r) {
  using enum IntervalRelation;
  return (r.first == kSame && r.second == kFirstInside) ||
         (r.first == kFirstInside && r.second == kSame) ||
         (r.first == kFirstInside && r.second == kFirstInside);
}

// What a new surface needs to be put on a face.
struct SurfReplacementRecord {
  MX_SURF_t oldSurf = MX_ENTITY_null;
  MX_SURF_t newSurf = MX_ENTITY_null;
  bool sameSense = true;  // with the face
  double tolerance = 0.0;
  double repairTolerance = 0.0;
  std::vector<int> smoothEdges;
  double normalTolerance = 0.0;
  int version = 0;
  MovementOrigins* origins = nullptr;  // not owned
};

bool HasAnalyticSurf(MX_FACE_t face) {
  MX_SURF_t surf = MX_ENTITY_null;
  return ToMXApi::Face::AskSurf(face, surf) == MX_ERROR_none && surf != MX_ENTITY_null &&
         IsAnalyticForFaces(AskEntityClass(surf));
}

// An exact curve found for a tolerant edge may cross another curve of one of its faces that runs
// within the edge's old precision of it, or leave a face near it with another fault of its
// boundary: that reset is undone, and the edge stays tolerant. `uncrossed` is handed on as to
// ReplaceUnlessFacesGainFaults. Nearly every reset between analytic faces finds no exact curve,
// and a reset can be made again, so the faces are asked how they stood only where one crosses
// after it.
void ResetUnlessFacesGainFaults(MX_EDGE_t edge, MX_RESET_t& outcome, std::set<int>& uncrossed) {
  const bool kept = ReplaceUnlessFacesGainFaults(
      edge,
      [&] {
        ToMXApi::Edge::ResetPrecision(edge, outcome, MX_RESET_METHOD_nominal_first, false);
        return outcome == MX_RESET_done;
      },
      &uncrossed, /*repeatable=*/true);
  if (!kept && outcome == MX_RESET_done) outcome = MX_RESET_not_done;
}

// Makes the edges between analytic faces exact, and repairs the vertices of those that keep no
// exact curve. Gives the faces whose boundary the last reset that stayed found not to cross itself,
// where nothing has changed since; only queries lie between one edge's reset and the next.
std::set<int> ResetFaceEdgePrecision(MX_FACE_t face) {
  std::set<int> uncrossed;
  if (!HasAnalyticSurf(face)) return uncrossed;
  std::vector<int> edges;
  ToMXApi::Face::AskEdgesVector(face, edges);
  for (const MX_EDGE_t edge : edges) {
    std::vector<int> faces;
    if (ToMXApi::Edge::AskFacesVector(edge, faces) != MX_ERROR_none ||
        !std::ranges::all_of(faces,
                             [&](int other) { return other == face || HasAnalyticSurf(other); })) {
      continue;
    }
    MX_RESET_t outcome = MX_RESET_not_done;
    ResetUnlessFacesGainFaults(edge, outcome, uncrossed);
    if (outcome != MX_RESET_no_exact_curve && outcome != MX_RESET_not_done) continue;
    uncrossed.clear();
    RepairEdgeVertexTolerances(edge);
  }
  return uncrossed;
}

// The face, and those that share an edge or a vertex with it, whose boundary crosses itself, of
// those not known to be free of crossings. A face whose check fails counts among them.
std::set<int> CrossingFacesNear(MX_FACE_t face, const std::set<int>& uncrossed = {}) {
  std::set<int> faces{face};
  ToMXApi::Face::AskNeighbourFacesSet(face, faces);
  std::erase_if(faces, [&](MX_FACE_t near) {
    bool found = false;
    return uncrossed.contains(near) ||
           (ToMXApi::Face::FindFault13804(near, found) == MX_ERROR_none && !found);
  });
  return faces;
}

bool IsUnused(MX_GEOM_t geom) {
  int users = 0;
  return ToMXApi::Geom::CountUsingTopols(geom, users) == MX_ERROR_none && users == 0;
}

// The kernel accepts a surface whose edges lie within their precisions, which may exceed the
// tolerance, and the edges that are made exact afterwards may move further: a replacement that
// moves the face or one of its edges by more than the tolerance from where the pass found it,
// so also one that adds to an earlier replacement's movement, is undone, whatever else it
// measured. So is one after which the boundary of the face or of a neighbour crosses itself where
// it did not, as where a vertex repaired for the new surface takes a fin across another. How the
// faces stood before matters only where one crosses after, which is rare, so they are asked only
// then, of the model rolled back, and the replacement is made again if it stays.
bool ReplaceFaceSurfAndResetEdges(const SurfReplacementRecord& record, MX_FACE_t face,
                                  bool sameSense, bool deleteOnFailure) {
  const MovementGuard guard(face, record.origins);
  ScopedMark mark;
  std::set<int> uncrossed;
  const auto replace = [&] {
    std::vector<int> smoothEdges = record.smoothEdges;
    int code = MX_ERROR_none;
    const bool replaced =
        ReplaceFaceSurf(face, record.newSurf, record.tolerance, code, sameSense,
                        {.deleteOnFailure = deleteOnFailure,
                         .useSecondTolerance = true,
                         .secondTolerance = record.repairTolerance,
                         .smoothEdges = smoothEdges.empty() ? nullptr : &smoothEdges,
                         .smoothAngle = record.normalTolerance,
                         .noGroups = true});
    // Measuring the movement changes nothing, so what the resets found still holds after it.
    uncrossed = ResetFaceEdgePrecision(face);
    return replaced;
  };
  const bool replaced = replace();
  if (!replaced || !mark.Exists()) return replaced;
  if (guard.Kept(record.tolerance)) {
    const std::set<int> crossing = CrossingFacesNear(face, uncrossed);
    if (crossing.empty()) return true;
    if (mark.RollBack() && std::ranges::includes(CrossingFacesNear(face), crossing)) {
      return replace();
    }
  }
  mark.RollBack();
  if (deleteOnFailure && IsUnused(record.newSurf)) {
    ToMXApi::Common::DeleteEntity(record.newSurf);
  }
  return false;
}

bool StillExists(MX_ENTITY_t entity) {
  bool exists = false;
  return ToMXApi::Common::EntityExists(entity, exists) == MX_ERROR_none && exists;
}

// Puts a record's surface on one face after another, from its own copy of the record. Every face
// gets the sense that its own orientation asks for, all of them asked before the first change.
class ReplaceSurfFunctor {
 public:
  ReplaceSurfFunctor(const SurfReplacementRecord& record, MX_FACE_t asked) : record_(record) {
    ToMXApi::Face::AskOrientation(asked, askedOrientation_);
  }

  void AskOrientations(std::span<const MX_FACE_t> faces) {
    for (const MX_FACE_t face : faces) {
      bool orientation = askedOrientation_;
      ToMXApi::Face::AskOrientation(face, orientation);
      orientations_[face] = orientation;
    }
  }

  bool operator()(MX_FACE_t face) const {
    const auto known = orientations_.find(face);
    const bool agrees = known == orientations_.end() || known->second == askedOrientation_;
    return ReplaceFaceSurfAndResetEdges(record_, face,
                                        agrees ? record_.sameSense : !record_.sameSense, false);
  }

 private:
  SurfReplacementRecord record_;
  bool askedOrientation_ = true;
  std::map<MX_FACE_t, bool> orientations_;
};

// One result per face. The surface is deleted if no face took it.
void ReplaceSurfsOfFaces(std::span<const MX_FACE_t> faces, std::vector<bool>& results,
                         ReplaceSurfFunctor& functor, MX_SURF_t newSurf) {
  functor.AskOrientations(faces);
  for (const MX_FACE_t face : faces) results.push_back(functor(face));
  if (IsUnused(newSurf)) ToMXApi::Common::DeleteEntity(newSurf);
}

void DeleteSurf(MX_SURF_t& surf) {
  if (surf != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(surf);
  surf = MX_ENTITY_null;
}

}  // namespace

bool VHL_GeomSimplifier::ClassAdmitted(MX_CLASS_t surfClass) const {
  switch (surfClass) {
    case MX_CLASS_bsurf: return (classMask & kBSurfBit) != 0;
    case MX_CLASS_swept: return (classMask & kSweptBit) != 0;
    case MX_CLASS_spun: return (classMask & kSpunBit) != 0;
    case MX_CLASS_offset: return (classMask & kOffsetBit) != 0;
    case MX_CLASS_blendsf: return (classMask & kBlendBit) != 0;
    default: return false;
  }
}

bool VHL_GeomSimplifier::SimplifyFaceSurfs(const std::vector<int>& faces, double tol,
                                           bool useRepairTolerance, double repairTol, int mask,
                                           bool /*rational*/, bool simplifyBGeom,
                                           std::vector<int>* newSurfs, bool /*markFlag*/, int blend,
                                           bool collectSmooth, double normalTol) {
  SetTolerance(tol);
  if (collectSmooth) angularTolerance = std::max(normalTol, kAngularResolution);
  simplifyBGeometry = simplifyBGeom;
  optionTolerance = tol;
  repairTolerance = useRepairTolerance ? repairTol : tol;
  allowRationalBSurfaces = false;
  classMask = mask;
  blendToken = blend;
  collectSmoothEdges = collectSmooth;
  normalTolerance = normalTol;
  movementOrigins.Clear();
  std::vector<int> simplified;
  for (const MX_FACE_t face : faces) {
    if (SimplifyFaceSurf(face)) simplified.push_back(face);
  }
  if (newSurfs) {
    for (const MX_FACE_t face : simplified) {
      MX_SURF_t surf = MX_ENTITY_null;
      if (ToMXApi::Face::AskSurf(face, surf) == MX_ERROR_none && surf != MX_ENTITY_null &&
          std::ranges::find(*newSurfs, surf) == newSurfs->end()) {
        newSurfs->push_back(surf);
      }
    }
  }
  return true;
}

bool VHL_GeomSimplifier::SimplifyFaceSurfsOfBody(MX_BODY_t body, double tol,
                                                 bool useRepairTolerance, double repairTol,
                                                 int mask, bool rational, bool simplifyBGeom,
                                                 std::vector<int>* newSurfs, bool markFlag,
                                                 int blend, bool collectSmooth, double normalTol) {
  std::vector<int> faces;
  // A body whose faces cannot be had has not been simplified: that failure is the caller's.
  if (ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true}) != MX_ERROR_none) {
    return false;
  }
  return SimplifyFaceSurfs(faces, tol, useRepairTolerance, repairTol, mask, rational, simplifyBGeom,
                           newSurfs, markFlag, blend, collectSmooth, normalTol);
}

bool VHL_GeomSimplifier::SimplifyFaceSurf(MX_FACE_t face) {
  if (!StillExists(face)) return false;
  SurfReplacementRecord record{.oldSurf = MXCall::FaceAskSurf(face),
                               .tolerance = optionTolerance,
                               .repairTolerance = repairTolerance,
                               .normalTolerance = normalTolerance,
                               .version = version,
                               .origins = &movementOrigins};
  const FaceSurfOutcome outcome =
      SimplifyFaceSurfIfAllowed(face, record.newSurf, record.sameSense, record.smoothEdges);
  bool replaced = false;
  switch (outcome) {
    case FaceSurfOutcome::kThisFace:
      replaced = ReplaceFaceSurfAndResetEdges(record, face, record.sameSense, true);
      break;
    case FaceSurfOutcome::kAllFaces: {
      // The asked face's own result counts, not the first face's.
      const KernelIntArray faces = MXCall::SurfAskFaces(record.oldSurf);
      ReplaceSurfFunctor functor(record, face);
      std::vector<bool> results;
      ReplaceSurfsOfFaces({faces.begin(), faces.end()}, results, functor, record.newSurf);
      const auto asked = std::find(faces.begin(), faces.end(), face);
      replaced = asked != faces.end() && results[asked - faces.begin()];
      break;
    }
    case FaceSurfOutcome::kMadeBlend:
      DebugTrace("Face already simplified to a blend for want of more analytical surface\n");
      return true;
    default: DebugTrace("SimplifyFaceSurf: failed: face surf not simplifiable\n"); return false;
  }
  return replaced && (!RequiresFaceToSurvive(version) || StillExists(face));
}

FaceSurfOutcome VHL_GeomSimplifier::SimplifyFaceSurfIfAllowed(MX_FACE_t face, MX_SURF_t& simpler,
                                                              bool& sameSense,
                                                              std::vector<int>& smoothEdges) {
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) {
    DebugTrace("SimplifyFaceSurf: failed: face rubber\n");
    return FaceSurfOutcome::kNothing;
  }
  const MX_CLASS_t surfClass = AskEntityClass(surf);
  if (IsAnalyticForFaces(surfClass)) {
    DebugTrace("SimplifyFaceSurf: failed: surf already analytic \n");
    return FaceSurfOutcome::kNothing;
  }
  if (!ClassAdmitted(surfClass)) {
    DebugTrace("SimplifyFaceSurf: forbidden to simplify");
    return FaceSurfOutcome::kNothing;
  }
  if (HasSliverNeighbour(face)) {
    DebugTrace("SimplifyFaceSurf: failed: face has neighbouring sliver or is sliver\n");
    return FaceSurfOutcome::kNothing;
  }
  return SimplifyFaceSurfCore(face, surf, smoothEdges, simpler, sameSense);
}

FaceSurfOutcome VHL_GeomSimplifier::SimplifyFaceSurfCore(MX_FACE_t face, MX_SURF_t surf,
                                                         std::vector<int>& smoothEdges,
                                                         MX_SURF_t& simpler, bool& sameSense) {
  MX_UVBOX_t faceBox{}, surfBox{};
  if (!MXCall::FaceFindUVBoxUnchecked(face, faceBox) || !MXCall::SurfAskUVBox(surf, surfBox)) {
    return FaceSurfOutcome::kNothing;
  }
  bool orientation = true;
  if (ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) {
    orientation = true;
    sameSense = true;
  }
  MX_UV_t interiorPoint{};
  const MX_UV_t* interior = nullptr;
  // Only the test of a swept surface reads the point, over a face inside its surface box, and
  // finding it is costly.
  if (UsesInteriorPoint(version) && !CoversSurf(surfBox, faceBox) &&
      AskEntityClass(surf) == MX_CLASS_swept) {
    MX_VECTOR_t position{};
    if (ToMXApi::Face::FindInteriorVec(face, position, interiorPoint.u, interiorPoint.v) ==
        MX_ERROR_none) {
      interior = &interiorPoint;
    }
  }

  bool collect = collectSmoothEdges;
  FaceSurfOutcome outcome = FaceSurfOutcome::kNothing;
  {
    // The recognisers measure the surface again at each attempt, and none of them changes it.
    const ScopedSurfSize size(surf);
    outcome = SimplifyOverFaceOrSurfBox(surf, faceBox, surfBox, interior, simpler, sameSense);
  }
  if (outcome != FaceSurfOutcome::kNothing) {
    if (!orientation) sameSense = !sameSense;
    return PostProcess(face, outcome, collect, smoothEdges, simpler);
  }
  if (blendToken != MND_BODY_simplify_to_blends_no &&
      SimplifyFaceSurfToBlend(face, collect, smoothEdges, angularTolerance, blendToken)) {
    return FaceSurfOutcome::kMadeBlend;
  }
  if (!ConvertToSimplerBSurf(surf, faceBox, surfBox, simpler)) return FaceSurfOutcome::kNothing;
  sameSense = orientation;
  return PostProcess(face, FaceSurfOutcome::kThisFace, collect, smoothEdges, simpler);
}

FaceSurfOutcome VHL_GeomSimplifier::SimplifyOverFaceOrSurfBox(MX_SURF_t surf,
                                                              const MX_UVBOX_t& faceBox,
                                                              const MX_UVBOX_t& surfBox,
                                                              const MX_UV_t* interior,
                                                              MX_SURF_t& simpler, bool& sameSense) {
  const bool fromProfile = refineFits || AlwaysFitsFromProfile(version);
  const bool forced = !tryAnalytic;
  const auto simplify = [&](const MX_UVBOX_t& box, bool noProcedural, bool force, const MX_UV_t* at,
                            MX_SURF_t& result, bool& sense) {
    sense = true;
    return SimplifySurf(surf, box, result, sense, fromProfile, noProcedural, force, at);
  };
  if (CoversSurf(surfBox, faceBox)) {
    return simplify(surfBox, false, forced, nullptr, simpler, sameSense)
               ? FaceSurfOutcome::kAllFaces
               : FaceSurfOutcome::kNothing;
  }
  using enum IntervalRelation;
  const auto [ru, rv] = Compare(surfBox, faceBox);
  const bool faceInsideSurf = (ru == kSame && rv == kSecondInside) ||
                              (ru == kSecondInside && rv == kSame) ||
                              (ru == kSecondInside && rv == kSecondInside);
  if (faceInsideSurf && simplify(surfBox, false, forced, interior, simpler, sameSense)) {
    // A procedural surface over the whole surface gives way to an analytic one over the face.
    MX_SURF_t local = MX_ENTITY_null;
    bool localSense = true;
    if (IsProcedural(AskEntityClass(simpler)) && tryAnalytic &&
        simplify(faceBox, true, false, nullptr, local, localSense)) {
      DeleteSurf(simpler);
      simpler = local;
      sameSense = localSense;
      return FaceSurfOutcome::kThisFace;
    }
    return FaceSurfOutcome::kAllFaces;
  }
  return simplify(faceBox, false, forced, interior, simpler, sameSense) ? FaceSurfOutcome::kThisFace
                                                                        : FaceSurfOutcome::kNothing;
}

bool VHL_GeomSimplifier::ConvertToSimplerBSurf(MX_SURF_t surf, const MX_UVBOX_t& faceBox,
                                               const MX_UVBOX_t& surfBox, MX_SURF_t& simpler) {
  // Only a B-surface's form can be read.
  ToMXApi::Common::ScopedBSurfForm form;
  if (ToMXApi::Common::AskBSurf(surf, form) != MX_ERROR_none) return false;
  MX_UVBOX_t box = surfBox;
  bool widened = false;
  if (simplifyBGeometry || !WidensOnlyForBGeometry(version)) {
    const MX_UVBOX_t wider = Widened(faceBox, surfBox);
    const auto relation = Compare(wider, surfBox);
    if (StrictlyInsideSomewhere(relation)) {
      box = wider;
      widened = true;
    }
  }
  const bool highDegree = simplifyBGeometry && (form.u_degree > kHighestPlainDegree ||
                                                form.v_degree > kHighestPlainDegree);
  return (widened || highDegree) &&
         SplineConvertSurfaceGeometry(surf, box, highDegree, false, tolerance, simpler);
}

FaceSurfOutcome VHL_GeomSimplifier::PostProcess(MX_FACE_t face, FaceSurfOutcome outcome,
                                                bool collect, std::vector<int>& smoothEdges,
                                                MX_SURF_t& simpler) {
  if (collect) CollectSmoothFaceEdges(face, angularTolerance, smoothEdges);
  if (repConstraints == nullptr) return outcome;
  // That conversion mode also asks for geometry free of discontinuities.
  if (AskConversionMode(*repConstraints) == kAlternateTokensConversionMode) {
    int uCount = 1, vCount = 1;
    if (ToMXApi::Surf::CountDiscontinuities(simpler, MX_CONTINUITY_c2, uCount, vCount) !=
            MX_ERROR_none ||
        uCount != 0 || vCount != 0) {
      DeleteSurf(simpler);
      return FaceSurfOutcome::kNothing;
    }
  }
  if (AskEntityClass(simpler) != MX_CLASS_bsurf) return outcome;
  const MX_GEOM_t constrained = ApplyRepresentationConstraints(*repConstraints, simpler);
  if (constrained == MX_ENTITY_null) {
    DeleteSurf(simpler);
    return FaceSurfOutcome::kNothing;
  }
  if (constrained != simpler) {
    DeleteSurf(simpler);
    simpler = constrained;
  }
  return outcome;
}

bool VHL_GeomSimplifier::SimplifyFaceSurfToBlend(MX_FACE_t face, bool& collect,
                                                 std::vector<int>& smoothEdges, double angle,
                                                 int blend) {
  if (blend == MND_BODY_simplify_to_blends_face) {
    MX_SURF_t surf = MX_ENTITY_null;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none ||
        AskEntityClass(surf) != MX_CLASS_bsurf) {
      return false;
    }
    std::vector<int> blends;
    if (ToMXApi::Face::IdentifyBlends(face, optionTolerance, blends) != MX_ERROR_none ||
        blends.empty()) {
      return false;
    }
    if (collect) {
      CollectSmoothFaceEdges(face, angle, smoothEdges);
      collect = false;
    }
    return ToMXApi::Face::Change(face, optionTolerance, &smoothEdges, angle, true) == MX_ERROR_none;
  }
  if (blend == MND_BODY_simplify_to_blends_chain) {
    std::vector<int> blends;
    if (ToMXApi::Face::IdentifyBlends(face, optionTolerance, blends) != MX_ERROR_none ||
        blends.empty() || std::ranges::none_of(blends, [](int other) {
          MX_SURF_t surf = MX_ENTITY_null;
          return ToMXApi::Face::AskSurf(other, surf) == MX_ERROR_none &&
                 AskEntityClass(surf) == MX_CLASS_bsurf;
        })) {
      return false;
    }
    std::vector<int> edges;
    CollectSmoothFaceEdgesSet(blends, angle, edges);
    return ToMXApi::Face::ChangeFaces(blends, optionTolerance, &edges, angle, false) ==
           MX_ERROR_none;
  }
  return false;
}

FaceSurfOutcome VHL_GeomSimplifier::SimplifyMeshFaceSurf(MX_FACE_t face, MX_SURF_t& simpler,
                                                         bool& sameSense, bool flag) {
  MX_SURF_t surf = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) {
    return FaceSurfOutcome::kNothing;
  }
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) {
    return FaceSurfOutcome::kNothing;
  }
  const bool admitted = ClassAdmitted(surfClass);
  if (HasSliverNeighbour(face)) return FaceSurfOutcome::kNothing;
  if (!admitted) return FaceSurfOutcome::kNotAdmitted;
  VHL_SurfSimplifier sampled(tolerance, fineTolerance, version);
  sampled.allowAnalytic = tryAnalytic;
  simpler = MX_ENTITY_null;
  sameSense = true;
  bool fitsAllFaces = false;
  if (sampled.SimplifyFace(face, keepSharedSurfaces, faceFilter, simpler, sameSense,
                           fitsAllFaces)) {
    return fitsAllFaces ? FaceSurfOutcome::kAllFaces : FaceSurfOutcome::kThisFace;
  }
  if (surfClass == MX_CLASS_bsurf && sweepFallback) {
    return SimplifyFaceSurfBySweep(face, simpler, sameSense, flag);
  }
  return FaceSurfOutcome::kNothing;
}

FaceSurfOutcome VHL_GeomSimplifier::SimplifyFaceSurfBySweep(MX_FACE_t face, MX_SURF_t& simpler,
                                                            bool& sameSense, bool /*flag*/) {
  simpler = MX_ENTITY_null;
  sameSense = true;
  MX_SURF_t surf = MX_ENTITY_null;
  bool orientation = true;
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null ||
      ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) {
    return FaceSurfOutcome::kNothing;
  }
  ToMXApi::Surf::SurfParams params{};
  if (ToMXApi::Surf::AskParamsRaw(surf, params) != MX_ERROR_none) return FaceSurfOutcome::kNothing;
  if (params[0].periodicity != MX_PERIODICITY_none &&
      params[1].periodicity != MX_PERIODICITY_none) {
    return FaceSurfOutcome::kNothing;
  }
  for (const MX_PARAM_RANGE_t& param : params) {
    if (param.low_bound == MX_BOUND_collapsed || param.high_bound == MX_BOUND_collapsed) {
      return FaceSurfOutcome::kNothing;
    }
  }
  const MX_UVBOX_t s = ToMXApi::Surf::RangeBox(params);
  int countV = 0, countU = 0;
  if (!CountCentreLineSamples(surf, s, kSweepSampleAngle, kSweepSampleLimit, countV, countU,
                              true) ||
      (countV < kSweepSampleLimit && countU < kSweepSampleLimit)) {
    return FaceSurfOutcome::kNothing;
  }
  MX_UVBOX_t f{};
  int faceCount = 0;
  if (ToMXApi::Surf::AskFacesUVBox(surf, f, faceCount, faceFilter) != MX_ERROR_none) {
    return FaceSurfOutcome::kNothing;
  }
  MX_UVBOX_t g = f;
  if (faceCount != 1 && !MXCall::FaceFindUVBoxUnchecked(face, g)) return FaceSurfOutcome::kNothing;
  const double hu = f.umax - f.umin, hv = f.vmax - f.vmin;
  const MX_UVBOX_t e{std::max(f.umin - hu / 2.0, s.umin), std::max(f.vmin - hv / 2.0, s.vmin),
                     std::min(f.umax + hu / 2.0, s.umax), std::min(f.vmax + hv / 2.0, s.vmax)};
  bool fitSense = true;
  double deviation = 0.0;
  const auto fit = [&](const MX_UVBOX_t& box) {
    return FitHelicalSurfEntry(surf, box, version, tolerance, simpler, fitSense, deviation,
                               nullptr);
  };
  FaceSurfOutcome outcome = FaceSurfOutcome::kNothing;
  if (fit(e) || (!UVBoxEqual(e, f) && fit(f))) {
    outcome = FaceSurfOutcome::kAllFaces;
  } else if (!UVBoxEqual(f, g) && fit(g)) {
    outcome = FaceSurfOutcome::kThisFace;
  }
  if (outcome != FaceSurfOutcome::kNothing) sameSense = fitSense == orientation;
  return outcome;
}

}  // namespace mendrix
