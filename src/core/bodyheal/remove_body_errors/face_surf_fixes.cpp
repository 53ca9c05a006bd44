// The fixes of the faults that the geometry check finds in a face's surface: a replacement surface,
// exact, refitted, recreated, re-swept or re-spun, put on the faces of the old one, with the curves
// that were built on the old surface put on the new one.

#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/faults.h>
#include <vormel/geom.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/face_surf_fault_fixer.h"
#include "core/fit/surface_refit.h"
#include "core/healutil/queries/face_queries.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/simplify/surf_sense.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/precision.h"
#include "kernel/face/change.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/fin/geometry.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/faces.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

// Passed to the check of a newly made surface. The callers ask just whether the count is above
// zero, as one fault already rejects the surface.
constexpr int kMaxNewSurfFaults = 20;
// Slack for comparing surface and curve parameters, so that a value on the boundary of a range
// counts as inside it.
constexpr double kParamTolerance = 1e-8;
constexpr double kKnotMatch = 1e-11;

// A failed query gives 0, which lets callers compare classes directly without handling an error.
MX_CLASS_t ClassOf(int entity) {
  MX_CLASS_t entityClass = 0;
  if (ToMXApi::Common::AskEntityClass(entity, entityClass) != MX_ERROR_none) return 0;
  return entityClass;
}

MX_UV_t CentreOf(const MX_UVBOX_t& box) {
  return {0.5 * (box.umin + box.umax), 0.5 * (box.vmin + box.vmax)};
}

// A geometry that no topology and no other geometry uses. A curve that only fins carry counts as
// used, which the kernel's own test of use does not see.
void DeleteGeomIfUnused(MX_GEOM_t geom) {
  int users = 0;
  // If the uses cannot be counted, the geometry is kept rather than risk deleting something in
  // use.
  if (ToMXApi::Geom::CountUsingTopols(geom, users) != MX_ERROR_none || users > 0) return;
  ToMXApi::Geom::DeleteIfUnused(geom);
}

bool OwnerIsFace(const FaceSurfFaultFixer& fixer) {
  return fixer.owner != MX_ENTITY_null && ClassOf(fixer.owner) == MX_CLASS_face;
}

// The part of the surface that the fix is about: the owner face's, else the whole surface's.
bool FixBox(const FaceSurfFaultFixer& fixer, MX_UVBOX_t& box) {
  // With no owner, or with an edge as owner, there is no face to limit the fix, so the whole
  // surface is taken.
  if (OwnerIsFace(fixer)) return ToMXApi::Face::FindUVBox(fixer.owner, box) == MX_ERROR_none;
  return ToMXApi::Surf::AskUVBox(fixer.geometry, box) == MX_ERROR_none;
}

// Puts the surface on the owner face alone, with the sense compared. After a false the surface may
// already have been deleted, so callers must not use it further.
bool Replace(FaceSurfFaultFixer& fixer, MX_SURF_t surf) {
  return ReplaceSurfOnFaces(fixer, surf, false, false);
}

// Approximates the surface over the fix's box within the tight tolerance, 0.33 of the full one:
// 1e-5 gives 3.3e-6. Other fixes fall back on it when they cannot rebuild the surface in its own
// form.
void GridRefit(FaceSurfFaultFixer& fixer) {
  if (fixer.suppressSurfModification) return;
  MX_UVBOX_t box{};
  if (!FixBox(fixer, box)) return;
  MX_SURF_t surf = MX_ENTITY_null;
  if (!RefitSurfaceByGrid(fixer.geometry, box, fixer.tightTolerance, fixer.behaviourVersion,
                          surf) ||
      surf == MX_ENTITY_null) {
    return;
  }
  // Without a face as owner there is nothing to attach to, so the new surface is just listed. With
  // one, it is listed once the face has taken it.
  if (!OwnerIsFace(fixer) || Replace(fixer, surf)) fixer.newSurfaces.push_back(surf);
}

// Chooses by whether the owner face reaches the ends of the faulty direction. If it does, or there
// is no owner face, the bad ends cannot be cut away and the surface is refitted.
void FixBSurfParamRangeFault(FaceSurfFaultFixer& fixer, MX_DIRECTION_t direction) {
  if (ClassOf(fixer.geometry) != MX_CLASS_bsurf || fixer.suppressSurfModification) return;
  const bool inU = direction == MX_DIRECTION_u;
  if (OwnerIsFace(fixer) && !FaceTouchesSurfBoxEdges(fixer.owner, inU, !inU)) {
    // The face keeps clear of the bad ends: an exact copy over the face's part has none.
    MX_UVBOX_t box{};
    MX_SURF_t exact = MX_ENTITY_null;
    // The order matters: the copy must exist before the face can take it, and the curves built on
    // the old surface are moved after that. A failure ends the fix; this branch does not go on to
    // the grid refit.
    if (ToMXApi::Face::FindUVBox(fixer.owner, box) != MX_ERROR_none ||
        !MakeExactBSurf(fixer, fixer.geometry, box, fixer.tightTolerance, exact) ||
        !Replace(fixer, exact) || !RepairPrecisionsOfGeomOwners(fixer, fixer.geometry, exact)) {
      return;
    }
    fixer.newSurfaces.push_back(exact);
    return;
  }
  GridRefit(fixer);
}

// The two terms of 1e-8 add up, so a distance of 1.5e-8 or -1.5e-8 is negligible while 3e-8 leaves
// the surface alone.
void FixNegligibleOffset(FaceSurfFaultFixer& fixer) {
  MX_SURF_t base = MX_ENTITY_null;
  double distance = 0.0;
  if (ToMXApi::Common::AskOffset(fixer.geometry, base, distance) != MX_ERROR_none) return;
  // Only an offset of negligible size, in either direction, is its base.
  if (std::fabs(distance) - 1e-8 > 1e-8) return;
  MX_SURF_t recreated = MX_ENTITY_null;
  if (!RecreateSurface(base, recreated)) return;
  // Without an owner the recreated surface is listed unattached. An edge as owner ends the fix
  // here, because the replacement works on faces.
  if (fixer.owner != MX_ENTITY_null &&
      !ReplaceSurfOnFaces(fixer, recreated, fixer.replaceOnAllFaces, false)) {
    return;
  }
  fixer.newSurfaces.push_back(recreated);
}

// Keeps the surface an offset but gives it a freshly made base and the same distance, measured on
// the same side.
void RebuildOffsetOnRecreatedBase(FaceSurfFaultFixer& fixer) {
  MX_SURF_t base = MX_ENTITY_null;
  double distance = 0.0;
  if (ToMXApi::Common::AskOffset(fixer.geometry, base, distance) != MX_ERROR_none) return;
  MX_SURF_t recreated = MX_ENTITY_null;
  MX_UVBOX_t box{};
  bool sameSense = true;
  if (!RecreateSurface(base, recreated) || ToMXApi::Surf::AskUVBox(base, box) != MX_ERROR_none ||
      !CompareSurfSense(base, recreated, CentreOf(box), sameSense)) {
    return;
  }
  // The distance runs along the base's normal. If the recreated base faces the other way, 2 must
  // become -2 for the offset to stay in the same place.
  if (!sameSense) distance = -distance;
  MX_OFFSET_t offset = MX_ENTITY_null;
  if (ToMXApi::Common::CreateOffset({recreated, distance}, offset) != MX_ERROR_none) return;
  if (fixer.owner != MX_ENTITY_null &&
      !ReplaceSurfOnFaces(fixer, offset, fixer.replaceOnAllFaces, true)) {
    return;
  }
  if (!RepairPrecisionsOfGeomOwners(fixer, fixer.geometry, offset)) return;
  fixer.newSurfaces.push_back(offset);
}

// The first distinct knot of `knots` within the match distance of each parameter.
std::vector<int> MatchKnots(const std::vector<double>& params, const double* knots, int count) {
  std::vector<int> indices;
  for (const double param : params) {
    for (int i = 0; i < count; ++i) {
      // The index counts distinct knots: with knots 0, 0.5 and 1, the parameter 0.5 gives 1. A
      // parameter without a match adds nothing, so the result can be shorter than `params`.
      if (std::fabs(knots[i] - param) < kKnotMatch) {
        indices.push_back(i);
        break;
      }
    }
  }
  return indices;
}

// Cuts the profile where it crosses the axis and spins just the piece that the owner face uses.
// The surface is returned unattached; putting it on the face is the caller's part, and `spun`
// stays null on failure.
bool FixSpunSurfFault(FaceSurfFaultFixer& fixer, MX_SURF_t& spun) {
  spun = MX_ENTITY_null;
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_AXIS_t axis{};
  if (ToMXApi::Common::AskSpun(fixer.geometry, profile, axis.location, axis.direction) !=
      MX_ERROR_none) {
    return false;
  }
  MX_LINE_t line = MX_ENTITY_null;
  if (ToMXApi::Common::CreateLine(axis.location, axis.direction, line) != MX_ERROR_none) {
    return false;
  }
  MX_INTERVAL_t interval{};
  std::vector<double> onProfile;
  std::vector<double> onLine;
  // The codes are kept instead of returning at once, so that the helper line is deleted on the
  // failing paths too.
  const int rangeCode = ToMXApi::Curve::AskInterval(profile, interval);
  const int crossCode = rangeCode == MX_ERROR_none
                            ? ToMXApi::Curve::IntersectCurve(profile, line, onProfile, onLine)
                            : rangeCode;
  ToMXApi::Common::DeleteEntity(line);
  // Without a crossing there is no place to cut the profile.
  if (crossCode != MX_ERROR_none || onProfile.empty()) return false;

  // Neighbouring entries bound the pieces, so the crossings are used in the order in which the
  // intersection gives them, between the two ends of the profile.
  std::vector<double> cuts{interval.low};
  cuts.insert(cuts.end(), onProfile.begin(), onProfile.end());
  cuts.push_back(interval.high);
  MX_UVBOX_t box{};
  // The face's u range is what selects the piece, since u runs along the profile; without a face
  // the choice cannot be made.
  if (fixer.owner == MX_ENTITY_null ||
      ToMXApi::Face::FindUVBox(fixer.owner, box) != MX_ERROR_none) {
    return false;
  }
  // The stretch of the profile between two crossings that the face's middle lies on.
  const double middle = 0.5 * (box.umin + box.umax);
  // For a profile from 0 to 10 with crossings at 4 and 7 and a face middle at 5.5, the piece from
  // 0 to 4 is passed over and the one from 4 to 7 is taken.
  std::size_t piece = 0;
  while (piece + 1 < cuts.size() &&
         !(cuts[piece] - middle < kParamTolerance && middle - cuts[piece + 1] < kParamTolerance)) {
    ++piece;
  }
  // The middle lies in none of the pieces.
  if (piece + 1 >= cuts.size()) return false;
  MX_BCURVE_t stretch = MX_ENTITY_null;
  if (ToMXApi::Curve::MakeBCurve(profile, {cuts[piece], cuts[piece + 1]}, fixer.tolerance,
                                 stretch) != MX_ERROR_none) {
    return false;
  }
  MX_SURF_t made = MX_ENTITY_null;
  if (MX_CURVE_spin(stretch, axis, &made) != MX_ERROR_none || made == MX_ENTITY_null) return false;
  int faults = 0;
  // The new surface must itself pass the geometry check, or one faulty surface would be exchanged
  // for another.
  if (ToMXApi::Geom::Check(made, faults, kMaxNewSurfFaults) != MX_ERROR_none) return false;
  if (faults > 0) {
    ToMXApi::Common::DeleteEntity(made);
    return false;
  }
  spun = made;
  return true;
}

// Refits when the fault touches the face's own part of the surface, and otherwise sweeps a shorter
// profile that leaves the fault out.
void FixSweptSurfFault(FaceSurfFaultFixer& fixer) {
  if (fixer.suppressSurfModification) return;
  // The x of the fault's point is used as a profile parameter here, not as a position in space: it
  // is compared with the face's u range.
  const double p = fixer.fault.point.x;
  MX_UVBOX_t box{};
  // With a face from u = 2 to 5, a fault at 3 is inside and leads to the refit, while a fault at 7
  // leads to a new sweep over 2 to 5. An owner that is not a face has no range to compare with and
  // is refitted as well.
  if (!OwnerIsFace(fixer) || (ToMXApi::Face::FindUVBox(fixer.owner, box) == MX_ERROR_none &&
                              box.umin - p < kParamTolerance && p - box.umax < kParamTolerance)) {
    GridRefit(fixer);
    return;
  }
  // The fault lies outside the face: sweep the face's part of the profile again.
  if (ToMXApi::Face::FindUVBox(fixer.owner, box) != MX_ERROR_none) return;
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t sweep{};
  if (ToMXApi::Common::AskSwept(fixer.geometry, profile, sweep) != MX_ERROR_none) return;
  MX_BCURVE_t stretch = MX_ENTITY_null;
  // The profile is cut to the face's u range, so the new sweep no longer contains the faulty
  // parameter.
  if (ToMXApi::Curve::MakeBCurve(profile, {box.umin, box.umax}, fixer.tolerance, stretch) !=
      MX_ERROR_none) {
    return;
  }
  MX_SURF_t swept = MX_ENTITY_null;
  if (MX_CURVE_sweep(stretch, sweep, &swept) != MX_ERROR_none || swept == MX_ENTITY_null) return;
  int faults = 0;
  if (ToMXApi::Geom::Check(swept, faults, kMaxNewSurfFaults) != MX_ERROR_none || faults > 0) {
    ToMXApi::Common::DeleteEntity(swept);
    return;
  }
  if (!Replace(fixer, swept)) return;
  // The surface is read back from the face, so what is listed is what the face carries now.
  MX_SURF_t now = MX_ENTITY_null;
  if (ToMXApi::Face::AskSurf(fixer.owner, now) == MX_ERROR_none) fixer.newSurfaces.push_back(now);
}

}  // namespace

// On success `smooth` may be the given surface itself, so a caller must not treat it as a copy of
// its own. The given surface is not altered in either case.
bool RemoveBSurfG1Discontinuities(FaceSurfFaultFixer& fixer, MX_BSURF_t bsurf, MX_BSURF_t& smooth) {
  smooth = MX_ENTITY_null;
  if (ClassOf(bsurf) != MX_CLASS_bsurf) return false;
  std::vector<double> uParams;
  std::vector<double> vParams;
  if (ToMXApi::Common::FindBSurfG1Discontinuities(bsurf, uParams, vParams) != MX_ERROR_none) {
    return false;
  }
  if (uParams.empty() && vParams.empty()) {
    smooth = bsurf;
    return true;
  }
  MX_GEOM_t copy = MX_ENTITY_null;
  // Knots are removed in place, and the original may still be the base of other geometry, so the
  // work is done on a copy.
  if (ToMXApi::Geom::CopyInPartition(bsurf, copy) != MX_ERROR_none) return false;
  // Failures are noted instead of returned, so that the knot form is out of scope before the copy
  // is deleted.
  bool removed = true;
  {
    ToMXApi::Common::ScopedBSurfForm form;
    if (ToMXApi::Common::AskBSurf(copy, form) != MX_ERROR_none) {
      removed = false;
    } else {
      // The form is read once, before the first removal. Its v knots remain valid after u knots
      // are taken out, because the two directions have separate knot lists.
      for (const MX_DIRECTION_t direction : {MX_DIRECTION_u, MX_DIRECTION_v}) {
        const bool inU = direction == MX_DIRECTION_u;
        const std::vector<double>& params = inU ? uParams : vParams;
        if (params.empty()) continue;
        const std::vector<int> indices = MatchKnots(params, inU ? form.u_knots : form.v_knots,
                                                    inU ? form.n_u_knots : form.n_v_knots);
        // One zero for each matched knot: a remaining multiplicity of zero asks for the knot to go
        // entirely, not just to be reduced.
        const std::vector<int> zeros(indices.size(), 0);
        const MX_BSURF_remove_knots_o_t removal{.o_t_version = 1,
                                                .has_tolerance = MX_LOGICAL_true,
                                                .tolerance = fixer.tolerance,
                                                .n_knots = static_cast<int>(indices.size()),
                                                .indices = indices.data(),
                                                .multiplicities = zeros.data()};
        std::vector<double> knots;
        std::vector<int> multiplicities;
        if (ToMXApi::Common::RemoveBSurfKnots(copy, direction, removal, knots, multiplicities) !=
            MX_ERROR_none) {
          removed = false;
        }
      }
    }
  }
  if (!removed) {
    DeleteGeomIfUnused(copy);
    return false;
  }
  // Removal without an error does not prove the result smooth, so the copy is searched again and
  // accepted only when neither direction has a discontinuity left.
  if (ToMXApi::Common::FindBSurfG1Discontinuities(copy, uParams, vParams) != MX_ERROR_none) {
    return false;
  }
  if (!uParams.empty() || !vParams.empty()) {
    DeleteGeomIfUnused(copy);
    return false;
  }
  smooth = copy;
  return true;
}

namespace {

// Smooths the base and offsets it again, which keeps the surface an offset. It acts only when
// removing discontinuities is asked for and changing surfaces is not suppressed.
void FixOffsetSurfFault(FaceSurfFaultFixer& fixer) {
  MX_SURF_t base = MX_ENTITY_null;
  double distance = 0.0;
  if (!fixer.removeDiscontinuity || fixer.suppressSurfModification ||
      ToMXApi::Common::AskOffset(fixer.geometry, base, distance) != MX_ERROR_none) {
    return;
  }
  MX_CLASS_t baseClass = 0;
  if (ToMXApi::Common::AskEntityClass(base, baseClass) != MX_ERROR_none) return;
  // Knots can be removed from a B-surface only; with another kind of base the offset itself is
  // refitted.
  if (baseClass != MX_CLASS_bsurf) {
    GridRefit(fixer);
    return;
  }
  // The lambda gathers the failing exits so that each of them leads to the one grid refit below.
  const bool rebuilt = [&] {
    MX_BSURF_t smooth = MX_ENTITY_null;
    MX_UVBOX_t box{};
    bool sameSense = true;
    if (!RemoveBSurfG1Discontinuities(fixer, base, smooth) ||
        ToMXApi::Surf::AskUVBox(base, box) != MX_ERROR_none ||
        !CompareSurfSense(base, smooth, CentreOf(box), sameSense)) {
      return false;
    }
    MX_OFFSET_t offset = MX_ENTITY_null;
    // A smoothed base that runs the other way needs the opposite distance: 3 becomes -3, and the
    // offset stays on its side.
    if (ToMXApi::Common::CreateOffset({smooth, sameSense ? distance : -distance}, offset) !=
        MX_ERROR_none) {
      return false;
    }
    if (fixer.owner != MX_ENTITY_null &&
        !ReplaceSurfOnFaces(fixer, offset, fixer.replaceOnAllFaces, false)) {
      return false;
    }
    fixer.newSurfaces.push_back(offset);
    return true;
  }();
  if (!rebuilt) GridRefit(fixer);
}

}  // namespace

// The qualified name is needed: inside the member, a plain OwnerIsFace would find the member
// itself and not the function that takes a fixer.
bool FaceSurfFaultFixer::OwnerIsFace() const { return mendrix::OwnerIsFace(*this); }

bool ReplaceSurfOnFaces(FaceSurfFaultFixer& fixer, MX_SURF_t surf, bool allFaces,
                        bool skipSenseCheck) {
  if (!OwnerIsFace(fixer)) return false;
  MX_UVBOX_t box{};
  MX_SURF_t old = MX_ENTITY_null;
  if (ToMXApi::Face::FindUVBox(fixer.owner, box) != MX_ERROR_none ||
      ToMXApi::Face::AskSurf(fixer.owner, old) != MX_ERROR_none) {
    return false;
  }
  // Starts as true, so that skipping the comparison means the new surface runs as the old one
  // does.
  bool sameSense = true;
  if (!skipSenseCheck) CompareSurfSense(surf, old, CentreOf(box), sameSense);
  std::vector<int> faces;
  // Faces and their orientations are gathered before the first edit, because a detached face can
  // no longer be found through the old surface.
  ToMXApi::Surf::AskFacesVector(old, faces);
  struct Entry {
    MX_FACE_t face;
    bool sense;
  };
  std::vector<Entry> entries;
  for (const MX_FACE_t face : faces) {
    if (face != fixer.owner && !allFaces) continue;
    // Each face keeps its own side: one that runs against the old surface runs against the new.
    bool orientation = true;
    ToMXApi::Face::AskOrientation(face, orientation);
    // If the new surface runs against the old, the flag is turned round: a face with orientation
    // false gets true, and its outward side stays where it was.
    entries.push_back({face, orientation ? sameSense : !sameSense});
  }
  ScopedMark mark;
  // Without a mark nothing could be undone, so no face is touched and the failure path is taken.
  bool done = mark.Exists();
  for (const Entry& entry : entries) {
    if (!done) break;
    // The old surface has to come off before the new one can be attached. A failure between the
    // two would leave a face without a surface, which the rollback repairs.
    done = ToMXApi::Topol::DetachGeom(entry.face, false) == MX_ERROR_none &&
           ToMXApi::Face::AttachSurfs(entry.face, surf, entry.sense) == MX_ERROR_none;
  }
  if (done) {
    mark.Release();
    // With only the owner replaced, other faces may still lie on the old surface; it then stays.
    ToMXApi::Geom::DeleteIfUnused(old);
    return true;
  }
  // The rollback must come first: it takes the new surface off the faces already changed, and only
  // then can it be unused.
  mark.RollBack();
  mark.Release();
  ToMXApi::Geom::DeleteIfUnused(surf);
  return false;
}

// Goes through the geometries built on the old one. True also covers the cases where no mark can
// be set or the owners cannot be listed, and then nothing is changed.
bool RepairPrecisionsOfGeomOwners(FaceSurfFaultFixer& fixer, MX_GEOM_t old, MX_GEOM_t replacement) {
  ScopedMark mark;
  if (!mark.Exists()) return true;
  std::vector<int> owners;
  if (ToMXApi::Geom::AskOwnersVector(old, owners) != MX_ERROR_none) return true;
  const auto repairOwner = [&](MX_GEOM_t owner) {
    const MX_CLASS_t ownerClass = ClassOf(owner);
    if (ownerClass == MX_CLASS_icurve) {
      std::vector<int> edges;
      if (ToMXApi::Curve::AskEdgesNominalVector(owner, edges) != MX_ERROR_none) return false;
      for (const MX_EDGE_t edge : edges) {
        // The edges on an intersection curve keep their curve and are given the tight tolerance as
        // precision.
        if (ToMXApi::Edge::SetPrecision(edge, fixer.tightTolerance) != MX_ERROR_none) return false;
      }
      return true;
    }
    // Owners of other classes are left as they are and do not count as a failure.
    if (ownerClass != MX_CLASS_spcurve) return true;
    std::vector<int> fins;
    if (ToMXApi::Curve::AskUsers(owner, fins) != MX_ERROR_none) return false;
    for (const MX_FIN_t fin : fins) {
      MX_INTERVAL_t interval{};
      MX_BCURVE_t paramCurve = MX_ENTITY_null;
      MX_SURF_t onSurf = MX_ENTITY_null;
      MX_BCURVE_t approximated = MX_ENTITY_null;
      MX_SPCURVE_t moved = MX_ENTITY_null;
      // The curve's u and v values are reused unchanged on the replacement, so both surfaces must
      // share the same parameters. The new curve covers just the fin's interval and is complete
      // before the fin gives up its old one.
      if (ToMXApi::Fin::FindInterval(fin, interval) != MX_ERROR_none ||
          ToMXApi::Common::AskSPCurveValues(owner, paramCurve, onSurf) != MX_ERROR_none ||
          ToMXApi::Curve::MakeBCurve(paramCurve, interval, fixer.tightTolerance, approximated) !=
              MX_ERROR_none ||
          ToMXApi::Common::CreateSPCurveOn(replacement, approximated, moved, true) !=
              MX_ERROR_none ||
          ToMXApi::Topol::DetachGeom(fin, false) != MX_ERROR_none ||
          ToMXApi::Fin::AttachCurves(fin, moved, interval, true) != MX_ERROR_none) {
        return false;
      }
    }
    // The old curve goes once its fins have moved, unless something else still uses it.
    DeleteGeomIfUnused(owner);
    return true;
  };
  for (const MX_GEOM_t owner : owners) {
    if (!repairOwner(owner)) {
      // One failing owner also undoes the owners already repaired, so the curves do not end up
      // divided between the two surfaces.
      mark.RollBack();
      return false;
    }
  }
  return true;
}

bool MakeExactBSurf(FaceSurfFaultFixer&, MX_BSURF_t bsurf, const MX_UVBOX_t& box, double tolerance,
                    MX_SURF_t& exact) {
  exact = MX_ENTITY_null;
  if (ClassOf(bsurf) != MX_CLASS_bsurf) return false;
  MX_BSURF_t made = MX_ENTITY_null;
  bool isExact = false;
  if (ToMXApi::Surf::MakeBSurfExact(bsurf, box, false, false, tolerance, made, isExact) !=
      MX_ERROR_none) {
    return false;
  }
  // The kernel can succeed and still return an approximation. That surface is dropped and `exact`
  // stays null.
  if (!isExact) {
    if (made != MX_ENTITY_null) DeleteGeomIfUnused(made);
    return false;
  }
  exact = made;
  return true;
}

// Runs the fix that belongs to the fault's token. The fault is stored first because the fix for
// swept surfaces reads its point from the fixer.
bool FixFaceSurfFault(FaceSurfFaultFixer& fixer, const FaultRecord& fault) {
  fixer.fault = fault;
  if (!IsVersionAtLeast(fixer.behaviourVersion, Release(29, 0, 0))) return false;
  // A null owner is allowed, as the surface can then be fixed unattached; an owner that is neither
  // face nor edge is refused.
  if (fixer.owner != MX_ENTITY_null) {
    const MX_CLASS_t ownerClass = ClassOf(fixer.owner);
    if (ownerClass != MX_CLASS_face && ownerClass != MX_CLASS_edge) return false;
  }
  // The fixes return nothing, so success is read from the list: a growth from 2 surfaces to 3
  // means fixed, and a fix that gave up leaves the size as it was.
  const std::size_t before = fixer.newSurfaces.size();
  switch (fault.token) {
    case MX_FAULT_bad_u_ends:
    case MX_FAULT_bad_u_ends_2: FixBSurfParamRangeFault(fixer, MX_DIRECTION_u); break;
    case MX_FAULT_bad_v_ends:
    case MX_FAULT_bad_v_ends_2: FixBSurfParamRangeFault(fixer, MX_DIRECTION_v); break;
    case MX_FAULT_offset_negligible: FixNegligibleOffset(fixer); break;
    case MX_FAULT_offset_disagrees_with_base: RebuildOffsetOnRecreatedBase(fixer); break;
    case MX_FAULT_offset_base_not_g1: FixOffsetSurfFault(fixer); break;
    case MX_FAULT_profile_crosses_axis:
      if (OwnerIsFace(fixer)) {
        MX_SURF_t spun = MX_ENTITY_null;
        // The spun surface is merely built by the first call. It is listed after the face has
        // taken it, since a failed replacement may have deleted it.
        if (FixSpunSurfFault(fixer, spun) && Replace(fixer, spun)) {
          fixer.newSurfaces.push_back(spun);
        }
      }
      break;
    case MX_FAULT_profile_along_sweep: FixSweptSurfFault(fixer); break;
    default: break;
  }
  return fixer.newSurfaces.size() > before;
}

}  // namespace mendrix
