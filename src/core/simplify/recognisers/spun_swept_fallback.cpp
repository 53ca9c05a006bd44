// The last step of the recogniser chain: a B-surface that no analytic test accepted is looked at
// as an extrusion or a surface of revolution, and replaced by an analytic surface fitted to its
// profile, or by a swept or spun surface built on the profile.

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/fit/surface_deviation.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/geom.h"
#include "core/kw/surf.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/surf_sense.h"
#include "core/util/topology/entity_queries.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/throwing/geometry.h"

namespace mendrix {
namespace {

constexpr double kIntervalTolerance = 1e-8;
constexpr double kProfileExtension = 0.1;
constexpr double kAcceptedShare = 0.8;

bool ChecksNewSpunSurfs(int version) { return IsVersionAtLeast(version, Release(31, 1, 3)); }
bool FitsCirclesByLeastSquares(int version) { return IsVersionAtLeast(version, Release(33, 0, 4)); }

MX_UV_t Centre(const MX_UVBOX_t& box) {
  return {(box.umin + box.umax) * 0.5, (box.vmin + box.vmax) * 0.5};
}

// The box lies inside the surface's range in both directions, strictly in one at least.
bool IsPieceOf(const MX_UVBOX_t& box, const MX_UVBOX_t& range) {
  using enum IntervalRelation;
  const IntervalRelation u =
      CompareIntervals({box.umin, box.umax}, {range.umin, range.umax}, kIntervalTolerance);
  const IntervalRelation v =
      CompareIntervals({box.vmin, box.vmax}, {range.vmin, range.vmax}, kIntervalTolerance);
  return (u == kSame && v == kFirstInside) || (u == kFirstInside && v == kSame) ||
         (u == kFirstInside && v == kFirstInside);
}

// Extends the profile at both ends unless that leaves a fault, which the mark undoes.
void ExtendProfile(MX_CURVE_t profile) {
  ScopedMark mark;
  const bool extended =
      ToMXApi::Common::ExtendBCurve(profile, kProfileExtension, kProfileExtension, true,
                                    MX_BCURVE_EXTEND_by_fraction) == MX_ERROR_none;
  if (mark.Exists() && (!extended || CountGeomFaults(profile) != 0)) mark.RollBack();
}

// A B-surface of the part of the surface in the box, where that is less than the whole; else 0.
MX_BSURF_t PieceInBox(MX_SURF_t surf, const MX_UVBOX_t& box) {
  MX_UVBOX_t range{};
  MX_BSURF_t made = MX_ENTITY_null;
  if (ToMXApi::Surf::AskUVBox(surf, range) == MX_ERROR_none && IsPieceOf(box, range) &&
      ToMXApi::Common::MakeBSurfFromSurf(surf, box, made) == MX_ERROR_none) {
    return made;
  }
  return MX_ENTITY_null;
}

// The surface swept along the direction by the profile, which is extended first; 0 if the kernel
// refuses it.
MX_SURF_t SweptOnProfile(MX_CURVE_t profile, const MX_VECTOR_t& direction) {
  ExtendProfile(profile);
  MX_SURF_t swept = MX_ENTITY_null;
  if (const int code = ToMXApi::Curve::Sweep(profile, direction, swept)) {
    DebugTrace("createswept: failed with error: %d ,\n", code);
    return MX_ENTITY_null;
  }
  return swept;
}

// The surface spun about the axis by the profile; 0 if the kernel refuses it, or if it does not
// check clean in the releases that check it.
MX_SURF_t SpunOnProfile(MX_CURVE_t profile, const MX_AXIS_t& axis, int version) {
  MX_SURF_t spun = MX_ENTITY_null;
  if (const int code = ToMXApi::Common::CreateSpun(profile, axis.location, axis.direction, spun)) {
    DebugTrace("createspun: failed with error: %d ,\n", code);
    return MX_ENTITY_null;
  }
  if (ChecksNewSpunSurfs(version) && !ChecksClean(spun)) {
    ToMXApi::Geom::DeleteSingle(spun);
    return MX_ENTITY_null;
  }
  return spun;
}

}  // namespace

bool VHL_GeomSimplifier::AcceptsFallbackSurf(MX_SURF_t surf, const MX_UVBOX_t& box,
                                             MX_SURF_t candidate, bool& sameSense) const {
  bool same = true;
  if (!CompareSurfSense(candidate, surf, Centre(box), same)) return false;
  if (!(BSurfKnotGridDeviationFromGeom(surf, candidate, version, &box) <
        tolerance * kAcceptedShare)) {
    return false;
  }
  sameSense = same;
  return true;
}

bool VHL_GeomSimplifier::SimplifySurfToSpunOrSwept(MX_SURF_t surf, const MX_UVBOX_t& box,
                                                   MX_SURF_t& simpler, bool& sameSense,
                                                   bool analytic, bool noProcedural) {
  if (!analytic && noProcedural) return false;
  if (!IsBSurf(surf)) return false;
  const ScopedGeomTag piece(PieceInBox(surf, box));
  KW_Surf working(piece.Get() != MX_ENTITY_null ? piece.Get() : surf);

  ScopedGeomTag profile;
  ScopedGeomTag result;
  bool resultSense = true;
  bool procedural = false;
  const auto tryAnalytic = [&](auto&& fit) {
    MX_SURF_t fitted = MX_ENTITY_null;
    bool fittedSense = true;
    if (!analytic || !fit(fitted, fittedSense)) return false;
    ScopedGeomTag held(fitted);
    if (!AcceptsFallbackSurf(surf, box, fitted, resultSense)) return false;
    result = std::move(held);
    // The profile is no longer needed.
    ToMXApi::Common::DeleteEntity(profile.Release());
    return true;
  };

  MX_CURVE_t found = MX_ENTITY_null;
  MX_VECTOR_t direction{1.0, 0.0, 0.0};
  MX_VECTOR_t axisPoint{}, axisDirection{};
  if (SimplifySurfToExtrude(working, box, found, direction)) {
    profile.Reset(found);
    const bool kept = tryAnalytic([&](MX_SURF_t& fitted, bool& fittedSense) {
      return FitSweptSurfProfile(surf, box, direction, profile.Get(), fitted, fittedSense);
    });
    if (!kept && !noProcedural) {
      result.Reset(SweptOnProfile(profile.Get(), direction));
      procedural = result.Get() != MX_ENTITY_null;
    }
  } else if (SimplifySurfToSpun(working, box, FitsCirclesByLeastSquares(version), axisPoint,
                                axisDirection, found)) {
    profile.Reset(found);
    const bool kept = tryAnalytic([&](MX_SURF_t& fitted, bool& fittedSense) {
      return FitSpunSurfProfile(surf, box, axisPoint, axisDirection, profile.Get(), fitted,
                                fittedSense);
    });
    if (!kept && !noProcedural) {
      result.Reset(SpunOnProfile(profile.Get(), {axisPoint, axisDirection}, version));
      procedural = result.Get() != MX_ENTITY_null;
    }
  } else {
    return false;
  }

  const bool accepted = result.Get() != MX_ENTITY_null &&
                        (!procedural || AcceptsFallbackSurf(surf, box, result.Get(), resultSense));
  if (!accepted) {
    result.Reset();
    if (profile.Get() != MX_ENTITY_null) ToMXApi::Geom::DeleteWithOwners(profile.Release());
    return false;
  }
  // A swept or spun surface is built on its profile and keeps it.
  if (procedural) profile.Release();
  simpler = result.Release();
  sameSense = resultSense;
  return true;
}

}  // namespace mendrix
