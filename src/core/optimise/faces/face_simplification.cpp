// The face geometry pass: analytic surfaces are found for the spline and procedural surfaces of
// the work faces and recorded on the faces for the passes that relate and apply them. No face
// changes its surface here.

#include <algorithm>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/asolver/surface_attribs.h"
#include "core/fit/surface_queries.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/optimise/topol_optimise.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/body/geometry.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/faces.h"
#include "kernel/values/box.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Faces next to a blend are fitted this much tighter.
constexpr double kNeighbourToleranceFactor = 0.15;
// Half a degree, in radians.
constexpr double kNormalTolerance = 0.008726646;
// From 16.1 blend surfaces are simplified too.
bool SimplifiesBlendSurfaces(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
// From 26.0 the simplifier keeps to the work faces.
bool LimitsToWorkFaces(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
// From 37.1 a B-surface that gives no analytic surface may become a sweep.
bool FallsBackToSweeps(int version) { return IsVersionAtLeast(version, Release(37, 1, 0)); }

constexpr int kAllButBlends = kBSurfBit | kSweptBit | kSpunBit | kOffsetBit;
// Adds the blend class, which SimplifyGeometryOfFaces allows only on the current path from 16.1.
constexpr int kAllClasses = kAllButBlends | kBlendBit;

// How one face is fitted: the current path with the body's size, or the older one. The legacy
// records carry origin 0.
struct FaceFitter {
  // Held by reference, so a tolerance set through the fitter changes the caller's simplifier and
  // stays until it is set again.
  VHL_GeomSimplifier& simplifier;
  bool legacy;
  // Read only on the current path; the legacy callers pass 0.
  double bodySize;

  double Tolerance() const {
    double t = 0.0;
    simplifier.GetTolerance(&t);
    return t;
  }
  // Can be const because it changes the simplifier behind the reference and not the fitter itself.
  void SetTolerance(double t) const {
    if (legacy)
      simplifier.SetTolerance(t);
    else
      simplifier.SetTolerances(t, bodySize);
  }
  FaceSurfOutcome Fit(MX_FACE_t face, MX_SURF_t& simpler, bool& sense) const {
    // Both outputs get defined values before the fit, whichever path is taken and whatever comes
    // of it.
    simpler = MX_ENTITY_null;
    sense = true;
    if (legacy) {
      std::vector<int> smoothEdges;
      return simplifier.SimplifyFaceSurfIfAllowed(face, simpler, sense, smoothEdges);
    }
    return simplifier.SimplifyMeshFaceSurf(face, simpler, sense, false);
  }
  // The legacy path reaches every face on the surface. The current one keeps to the simplifier's
  // face filter, and treats an empty filter like none at all, not as a filter that lets no face
  // through.
  int FacesOf(MX_SURF_t surf, std::vector<int>& faces) const {
    if (legacy) return Surf::AskFacesVector(surf, faces);
    const std::set<int>* filter = simplifier.faceFilter;
    return Surf::AskFacesInSet(surf, filter != nullptr && !filter->empty() ? filter : nullptr,
                               faces);
  }
  int Origin() const { return legacy ? kWorkingSurfSolved : kWorkingSurfSimplified; }
};

// The two fitted outcomes differ in reach: kThisFace is recorded on the one face, while kAllFaces
// may be recorded on the other faces of its surface too. Any other outcome leaves the face without
// a record.
bool IsFitted(FaceSurfOutcome outcome) {
  return outcome == FaceSurfOutcome::kThisFace || outcome == FaceSurfOutcome::kAllFaces;
}

}  // namespace

// Whether every face of the surface is in the set; false when they cannot be asked.
bool AllSurfaceFacesInSet(MX_SURF_t surface, const std::set<int>& faces) {
  // A surface without faces also gives true, since nothing in its empty list is outside the set.
  // CollectOffsetSurfaceGroups therefore passes over such a surface in the same way as one that
  // lies only on blends.
  std::vector<int> onSurface;
  if (Surf::AskFacesVector(surface, onSurface) != MX_ERROR_none) return false;
  return std::ranges::all_of(onSurface, [&](int face) { return faces.contains(face); });
}

PassResult VHL_TopolOptimise::SimplifyFaceGeometry(std::vector<int>& workFaces,
                                                   double surfaceFitTolerance, double edgeTolerance,
                                                   const std::set<int>& blendFaces,
                                                   const std::set<int>& blendNeighbourFaces,
                                                   const std::set<int>& blendKeepFaces) {
  return SimplifyGeometryOfFaces(workFaces, surfaceFitTolerance, edgeTolerance, blendFaces,
                                 blendNeighbourFaces, blendKeepFaces, false);
}

PassResult VHL_TopolOptimise::SimplifyFaceGeometryLegacy(std::vector<int>& workFaces,
                                                         double surfaceFitTolerance,
                                                         double edgeTolerance,
                                                         const std::set<int>& blendFaces,
                                                         const std::set<int>& blendNeighbourFaces,
                                                         const std::set<int>& blendKeepFaces) {
  return SimplifyGeometryOfFaces(workFaces, surfaceFitTolerance, edgeTolerance, blendFaces,
                                 blendNeighbourFaces, blendKeepFaces, true);
}

// Offset families go first, each recorded completely or not at all, and the remaining faces are
// then fitted one by one. A group that fails does not stop the other groups or the remaining
// faces; it only turns the result into kSomeFailed.
PassResult VHL_TopolOptimise::SimplifyGeometryOfFaces(
    std::vector<int>& workFaces, double surfaceFitTolerance, double edgeTolerance,
    const std::set<int>& blendFaces, const std::set<int>& blendNeighbourFaces,
    const std::set<int>& blendKeepFaces, bool legacy) {
  VHL_GeomSimplifier simplifier(version_);
  // Slivers are dealt with before the work set and the offset groups are built, so both start from
  // the list as this call leaves it.
  simplifier.RemoveSliverFaces(workFaces, surfaceFitTolerance);
  simplifier.simplifyBGeometry = false;
  simplifier.repairTolerance = edgeTolerance;
  simplifier.tolerance = surfaceFitTolerance;
  // The legacy path keeps blends out in every release; the current path lets them in from 16.1.
  simplifier.classMask = !legacy && SimplifiesBlendSurfaces(version_) ? kAllClasses : kAllButBlends;
  simplifier.blendToken = MND_BODY_simplify_to_blends_no;
  simplifier.collectSmoothEdges = false;
  simplifier.normalTolerance = kNormalTolerance;
  simplifier.tryAnalytic = true;
  simplifier.keepSharedSurfaces = !legacy && surfaceSharing_;
  simplifier.sweepFallback = !legacy && FallsBackToSweeps(version_);
  simplifier.SetTolerance(surfaceFitTolerance);
  simplifier.SetFineTolerance(kNormalTolerance);
  // Outlives every use of the simplifier.
  const std::set<int> workSet(workFaces.begin(), workFaces.end());
  if (!legacy && LimitsToWorkFaces(version_)) simplifier.faceFilter = &workSet;

  std::vector<std::set<int>> groups;
  std::vector<int> remaining;
  CollectOffsetSurfaceGroups(workFaces, blendFaces, blendKeepFaces, groups, remaining);
  bool ok = true;
  for (const std::set<int>& group : groups) {
    const bool done = legacy ? SimplifyOffsetGroupLegacy(simplifier, group, blendNeighbourFaces,
                                                         blendKeepFaces, kNeighbourToleranceFactor)
                             : SimplifyOffsetGroup(simplifier, group, blendNeighbourFaces,
                                                   blendKeepFaces, kNeighbourToleranceFactor);
    // The group has already been handled when ok is combined, so a failure is remembered without
    // cutting the loop short.
    ok = done && ok;
  }
  const bool recorded = legacy
                            ? SimplifyFaceSurfacesLegacy(remaining, simplifier, blendNeighbourFaces,
                                                         blendKeepFaces, kNeighbourToleranceFactor)
                            : SimplifyFaceSurfaces(remaining, simplifier, blendNeighbourFaces,
                                                   blendKeepFaces, kNeighbourToleranceFactor);
  return ok && recorded ? PassResult::kDone : PassResult::kSomeFailed;
}

// Sorts the faces by whether their surface belongs to an offset family, meaning an underlying
// surface with the offset surfaces built on it. The groups hold surfaces, not faces. Faces outside
// any family go to remainingFaces, while those of a refused family go to neither list.
bool VHL_TopolOptimise::CollectOffsetSurfaceGroups(const std::vector<int>& faces,
                                                   const std::set<int>& blendFaces,
                                                   const std::set<int>& blendKeepFaces,
                                                   std::vector<std::set<int>>& groups,
                                                   std::vector<int>& remainingFaces) {
  groups.clear();
  remainingFaces.clear();
  std::set<int> faceSet;
  std::set<int> surfaces;
  std::set<int> offsets;
  for (const int face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    // A face whose surface cannot be found takes no part in the grouping.
    if (Face::AskSurf(face, surf) != MX_ERROR_none || surf == MX_ENTITY_null) continue;
    faceSet.insert(face);
    // A surface shared by several faces is classified only once.
    if (!surfaces.insert(surf).second) continue;
    bool isOffset = false;
    if (Surf::IsClass4008(surf, isOffset) == MX_ERROR_none && isOffset) offsets.insert(surf);
  }
  // With no offset surface among the faces there is nothing to keep together, so the whole list
  // goes to the face-by-face fit.
  if (offsets.empty()) {
    remainingFaces = faces;
    return true;
  }
  // Blend faces now count as covered, so a surface shared by work faces and blend faces does not
  // spoil its family.
  faceSet.insert(blendFaces.begin(), blendFaces.end());
  std::set<int> visited;
  for (const int offset : offsets) {
    if (visited.contains(offset)) continue;
    MX_SURF_t underlying = MX_ENTITY_null;
    // When the underlying surface or its owners cannot be found, the offset stays unvisited, and
    // its faces are fitted on their own unless another family covers them.
    if (!AskOffsetUnderlyingSurf(offset, underlying)) continue;
    std::set<MX_SURF_t> family;
    if (!OffsetSurfOwners(underlying, family)) continue;
    // The underlying surface joins its own family, because simplifying it alone would part it from
    // the offsets that are built on it.
    family.insert(underlying);
    bool ok = true;
    std::set<int> group;
    for (const int member : family) {
      // Members are marked even after the family has been refused, which keeps their faces out of
      // remainingFaces. Take an underlying surface 40 with offsets 41 and 42, where 42 has a face
      // outside the set: the group is dropped, all three are visited, and none of their faces is
      // fitted alone.
      visited.insert(member);
      if (!ok) continue;
      // A member that lies only on blend faces is left out without refusing the family.
      if (AllSurfaceFacesInSet(member, blendFaces)) continue;
      // An offset that lies only on faces kept with their blends refuses the family. The
      // underlying surface is exempt from this test and goes on to the next one.
      if (member != underlying && AllSurfaceFacesInSet(member, blendKeepFaces))
        ok = false;
      else if (AllSurfaceFacesInSet(member, faceSet))
        group.insert(member);
      else
        ok = false;
    }
    if (ok && !group.empty()) groups.push_back(std::move(group));
  }
  // The surfaces are asked again because the first loop kept only sets and not which face had
  // which surface.
  for (const int face : faces) {
    MX_SURF_t surf = MX_ENTITY_null;
    Face::AskSurf(face, surf);
    if (!visited.contains(surf)) remainingFaces.push_back(face);
  }
  return true;
}

namespace {

// Records the new surface on a face; whether it was written.
bool RecordFaceSurf(MX_FACE_t face, MX_SURF_t surf, bool sense, int origin) {
  return FaceSimpSurfAttrib(face).Set(surf, sense, origin);
}

void AddOwners(MX_SURF_t surf, int n) {
  // The call needs a variable for its count, but the value is not used here.
  int count = 0;
  AddSurfOwners(count, surf, n);
}

// The faces of a surface that a whole-surface replacement found for `fitted` reaches: none kept
// with their blends and, unless `fitted` is itself next to a blend, none next to one.
bool ReachedFace(int face, int fitted, const std::set<int>& neighbours, const std::set<int>& keep) {
  // With faces 5 and 6 on one surface and only 6 next to a blend, a fit made for 5 at the full
  // tolerance does not reach 6, which needs the tighter one. A fit made for 6 is tight enough for
  // both and reaches 5 as well.
  if (keep.contains(face)) return false;
  return neighbours.contains(fitted) || !neighbours.contains(face);
}

bool SimplifyListedFaces(const FaceFitter& fitter, MX_BODY_t body, const std::vector<int>& faces,
                         const std::set<int>& neighbours, const std::set<int>& keep,
                         double factor) {
  // Read once, so each face starts from the same value and the factor does not build up. With t0
  // at 0.01 and a factor of 0.15, a face next to a blend is fitted at 0.0015 and the next ordinary
  // face at 0.01 again.
  const double t0 = fitter.Tolerance();
  std::set<int> processed;
  bool ok = true;
  for (const int face : faces) {
    // Only a failed write ends the list early. A face that gives no simpler surface is passed over
    // and does not count as a failure.
    if (!ok) break;
    if (processed.contains(face) || keep.contains(face)) continue;
    fitter.SetTolerance(neighbours.contains(face) ? t0 * factor : t0);
    MX_SURF_t simpler = MX_ENTITY_null;
    bool sense = true;
    const FaceSurfOutcome outcome = fitter.Fit(face, simpler, sense);
    if (!IsFitted(outcome)) continue;
    // The new surface joins the body before any face records it, so a record refers to geometry
    // that the body already holds.
    Body::AddGeomToPart(body, simpler);
    if (outcome == FaceSurfOutcome::kThisFace) {
      ok = RecordFaceSurf(face, simpler, sense, fitter.Origin());
      AddOwners(simpler, 1);
      processed.insert(face);
      continue;
    }
    MX_SURF_t surf = MX_ENTITY_null;
    std::vector<int> onSurface;
    if (Face::AskSurf(face, surf) != MX_ERROR_none ||
        fitter.FacesOf(surf, onSurface) != MX_ERROR_none)
      continue;
    int count = 0;
    for (const int other : onSurface) {
      if (!ok) break;
      // The fitted face passes this test too, so it gets its own record in this loop along with
      // the others.
      if (!ReachedFace(other, face, neighbours, keep)) continue;
      ok = RecordFaceSurf(other, simpler, sense, fitter.Origin());
      processed.insert(other);
      ++count;
    }
    // The owners added match the records attempted: one for a single face, or the number of faces
    // reached here.
    AddOwners(simpler, count);
  }
  return ok;
}

// Works through the faces of one surface and reports in two ways. The return value tells whether
// the faces could be asked and every record was written, while all tells whether every face tried
// got a fit. With stop set, the first face without a fit ends the search, as the group can no
// longer succeed. The faces recorded up to then are still in recorded, so the caller can undo
// them.
bool SimplifyFacesOfSurface(const FaceFitter& fitter, MX_BODY_t body, MX_SURF_t surface,
                            const std::set<int>& neighbours, const std::set<int>& keep,
                            double factor, std::set<int>& recorded, bool& all, bool stop) {
  const double t0 = fitter.Tolerance();
  all = true;
  std::vector<int> faces;
  if (fitter.FacesOf(surface, faces) != MX_ERROR_none) return false;
  recorded.clear();
  // Every write counts: one failed write among several fails the surface.
  bool written = true;
  const auto record = [&](int face, MX_SURF_t simpler, bool sense) {
    written = RecordFaceSurf(face, simpler, sense, fitter.Origin()) && written;
    recorded.insert(face);
  };
  for (const int face : faces) {
    // Kept faces are skipped before the fit, so they do not turn all to false.
    if (recorded.contains(face) || keep.contains(face)) continue;
    fitter.SetTolerance(neighbours.contains(face) ? t0 * factor : t0);
    MX_SURF_t simpler = MX_ENTITY_null;
    bool sense = true;
    const FaceSurfOutcome outcome = fitter.Fit(face, simpler, sense);
    if (IsFitted(outcome)) Body::AddGeomToPart(body, simpler);
    if (outcome == FaceSurfOutcome::kThisFace) {
      record(face, simpler, sense);
      AddOwners(simpler, 1);
    } else if (outcome == FaceSurfOutcome::kAllFaces) {
      int count = 0;
      for (const int other : faces) {
        // A face that already has a record from an earlier fit in this call keeps it and is not
        // counted again.
        if (recorded.contains(other) || !ReachedFace(other, face, neighbours, keep)) continue;
        record(other, simpler, sense);
        ++count;
      }
      AddOwners(simpler, count);
    } else {
      all = false;
      if (stop) break;
    }
  }
  // The starting value has to be put back, because the next call on the same simplifier reads it
  // as its t0. Left at a tightened 0.0015, it would be multiplied by the factor again and give
  // 0.000225.
  fitter.SetTolerance(t0);
  return written;
}

// Takes the records and the new surfaces of the faces away again.
void UndoFaceRecords(const std::set<int>& faces) {
  // Several faces can record the same new surface, so the surfaces are gathered in a set and each
  // is deleted once, after the records that refer to it have gone.
  std::set<int> surfaces;
  for (const int face : faces) {
    FaceSimpSurfAttrib attrib(face);
    MX_SURF_t surf = MX_ENTITY_null;
    bool sense = true;
    // A face without a record has nothing to undo; its record may have failed to be written.
    if (!attrib.Ask(surf, sense)) continue;
    attrib.DeleteAttribs();
    surfaces.insert(surf);
  }
  for (const int surf : surfaces) {
    // The owner record sits on the surface, so it is removed while the surface still exists.
    SurfGroupAttrib(surf, SurfGroupAttrib::kOwnersKind).DeleteAttribs();
    Common::DeleteEntity(surf);
  }
}

}  // namespace

bool VHL_TopolOptimise::SimplifyFaceSurfaces(const std::vector<int>& faces,
                                             VHL_GeomSimplifier& simplifier,
                                             const std::set<int>& neighbours,
                                             const std::set<int>& keep, double factor) {
  // The size given to the fitter is a length taken from the body's box, and goes into
  // SetTolerances with each tolerance.
  return SimplifyListedFaces({simplifier, false, SegmentLength(bodyBox_)}, body_, faces, neighbours,
                             keep, factor);
}

bool VHL_TopolOptimise::SimplifyFaceSurfacesLegacy(const std::vector<int>& faces,
                                                   VHL_GeomSimplifier& simplifier,
                                                   const std::set<int>& neighbours,
                                                   const std::set<int>& keep, double factor) {
  return SimplifyListedFaces({simplifier, true, 0.0}, body_, faces, neighbours, keep, factor);
}

bool VHL_TopolOptimise::SimplifySurfaceFaces(VHL_GeomSimplifier& simplifier, MX_SURF_t surface,
                                             const std::set<int>& neighbours,
                                             const std::set<int>& keep, double factor,
                                             std::set<int>& recorded, bool& all, bool stop) {
  return SimplifyFacesOfSurface({simplifier, false, SegmentLength(bodyBox_)}, body_, surface,
                                neighbours, keep, factor, recorded, all, stop);
}

bool VHL_TopolOptimise::SimplifySurfaceFacesLegacy(VHL_GeomSimplifier& simplifier,
                                                   MX_SURF_t surface,
                                                   const std::set<int>& neighbours,
                                                   const std::set<int>& keep, double factor,
                                                   std::set<int>& recorded, bool& all, bool stop) {
  return SimplifyFacesOfSurface({simplifier, true, 0.0}, body_, surface, neighbours, keep, factor,
                                recorded, all, stop);
}

// A group is recorded completely or not at all: the surfaces are handled in turn until one fails,
// and a failure takes away everything recorded so far.
bool VHL_TopolOptimise::SimplifyOffsetGroup(VHL_GeomSimplifier& simplifier,
                                            const std::set<int>& group,
                                            const std::set<int>& neighbours,
                                            const std::set<int>& keep, double factor) {
  // The sweep fallback is switched off for the group and put back afterwards on success and
  // failure alike, so the faces fitted after the groups still have it.
  const bool sweepFallback = std::exchange(simplifier.sweepFallback, false);
  std::set<int> done;
  bool ok = true;
  for (const int surface : group) {
    if (!ok) break;
    std::set<int> recorded;
    bool all = true;
    const bool written =
        SimplifySurfaceFaces(simplifier, surface, neighbours, keep, factor, recorded, all, true);
    // The faces recorded before a failure are undone with the rest of the group.
    done.insert(recorded.begin(), recorded.end());
    // A face without a fit fails the group just as a failed write does, since its surface would
    // otherwise stay as it was while the rest of the family changed.
    ok = written && all;
  }
  if (!ok) UndoFaceRecords(done);
  simplifier.sweepFallback = sweepFallback;
  return ok;
}

// Handles the group like SimplifyOffsetGroup but leaves sweepFallback alone, as
// SimplifyGeometryOfFaces has already set it to false for the legacy path.
bool VHL_TopolOptimise::SimplifyOffsetGroupLegacy(VHL_GeomSimplifier& simplifier,
                                                  const std::set<int>& group,
                                                  const std::set<int>& neighbours,
                                                  const std::set<int>& keep, double factor) {
  std::set<int> done;
  bool ok = true;
  for (const int surface : group) {
    if (!ok) break;
    std::set<int> recorded;
    bool all = true;
    const bool written = SimplifySurfaceFacesLegacy(simplifier, surface, neighbours, keep, factor,
                                                    recorded, all, true);
    // Collected before the outcome is looked at, so the faces of the surface that failed are
    // undone as well.
    done.insert(recorded.begin(), recorded.end());
    ok = written && all;
  }
  if (!ok) UndoFaceRecords(done);
  return ok;
}

}  // namespace mendrix
