/*
 * Extends a surface in place, or builds a new surface from the definition of an old one. The
 * copies read the old form, remake its base or profile as a spline over the requested box, and
 * create the same kind of surface on it. Until that last step succeeds, the new basis belongs to a
 * ScopedEntity. Seams are moved by turning the reference direction of an analytic surface, or by
 * shifting the period of a B-surface.
 */
#include "kernel/surf/edits.h"

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/util/vector/rotation.h"
#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/spline_form.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix::ToMXApi::Surf {
namespace {

bool MovesSeamsOfBSurfs() { return BehaviourAtLeast(Release(38, 0, 0)); }

// Keeps the basis if the surface was made on it.
int KeepIfMade(int code, ScopedEntity& basis) {
  // Once the surface exists it depends on the basis, so the scoped owner must let go of it. On
  // failure the owner keeps it. The create call is an argument of this function and has therefore
  // finished before this test.
  if (code == MX_ERROR_none) basis.Release();
  return code;
}

int CopyOffset(MX_OFFSET_t offset, const MX_UVBOX_t& box, MX_SURF_t& copy) {
  MX_OFFSET_form_t form{};
  if (const int code = Common::AskOffsetRaw(offset, form)) return code;
  ScopedEntity base;
  if (const int code = Common::MakeBSurfFromSurf(form.base, box, base.Out())) return code;
  // The offset distance is carried over unchanged, and only the base is remade.
  return KeepIfMade(Common::CreateOffsetSurf(base.Get(), form.distance, copy), base);
}

// The profile runs along u, so just the u range of the box matters here; v runs along the sweep
// and is not trimmed.
int CopySwept(MX_SWEPT_t swept, const MX_INTERVAL_t& uRange, MX_SURF_t& copy) {
  MX_SWEPT_form_t form{};
  if (const int code = MX_SWEPT_ask(swept, &form)) return code;
  ScopedEntity profile;
  if (const int code = Common::MakeBCurveFromCurve(form.profile, uRange, profile.Out()))
    return code;
  return KeepIfMade(Common::CreateSwept(profile.Get(), form.direction, copy), profile);
}

// As with a swept surface, u follows the profile. The v range of the box is not used, and the axis
// is taken over as it was.
int CopySpun(MX_SPUN_t spun, const MX_INTERVAL_t& uRange, MX_SURF_t& copy) {
  MX_SPUN_form_t form{};
  if (const int code = MX_SPUN_ask(spun, &form)) return code;
  ScopedEntity profile;
  if (const int code = Common::MakeBCurveFromCurve(form.profile, uRange, profile.Out()))
    return code;
  return KeepIfMade(
      Common::CreateSpun(profile.Get(), form.axis.location, form.axis.direction, copy), profile);
}

// `Form` is deduced from the ask and create functions, which must therefore belong to the same
// class. The form needs a `placement` member.
template <class Form>
int TurnAboutAxis(int (*ask)(MX_SURF_t, Form&), int (*create)(const Form&, MX_SURF_t&),
                  MX_SURF_t surf, bool inU, double angle, MX_SURF_t& turned) {
  // The angle around the axis is u, so v has no seam that a turn could move.
  if (!inU) return MX_ERROR_parameter_out_of_range;
  Form form{};
  if (const int code = ask(surf, form)) return code;
  MX_PLACEMENT_t& placement = form.placement;
  // u is measured from the reference direction, so turning that direction moves the seam, and
  // `angle` is in radians. With a shift of 0.5, the point that was at u = 1.5 is at u = 1.0 on the
  // copy. `placement` refers into `form`, so the create call sees the change.
  placement.ref_direction = RotateAboutAxis(placement.ref_direction, placement.axis, angle);
  return create(form, turned);
}

int MoveBSurfSeam(MX_BSURF_t bsurf, bool inU, double shift, MX_SURF_t& moved) {
  SurfParams params{};
  if (const int code = AskParamsRaw(bsurf, params)) return code;
  MX_PARAM_RANGE_t& shifted = params[inU ? 0 : 1];
  if (!IsPeriodic(shifted)) return MX_ERROR_parameter_out_of_range;
  // Both ends move together, so the copy still covers exactly one period: 0 to 1 with a shift of
  // 0.25 becomes 0.25 to 1.25. That runs past the old end, which is why the direction must be
  // periodic. The other direction keeps its range.
  shifted.range = {shifted.range.low + shift, shifted.range.high + shift};
  return MakeBSurfTolerant(bsurf, RangeBox(params), Common::kConversionTolerance, moved);
}

}  // namespace

int Extend(MX_SURF_t surf, MX_EXTENSION_SHAPE_t shape, double uLow, double uHigh, double vLow,
           double vHigh, MX_SURF_EXTENDED_t& status) {
  status = MX_SURF_EXTENDED_unknown;
  bool uJoined = false, vJoined = false;
  IsUnboundedUV(surf, uJoined, vJoined);
  MX_SURF_extend_o_t options = MX_SURF_extend_o_defaults;
  options.shape = shape;
  // In a joined direction the caller's fractions are ignored and the kernel's defaults stay in
  // place.
  if (!uJoined) {
    options.u_low = uLow;
    options.u_high = uHigh;
  }
  if (!vJoined) {
    options.v_low = vLow;
    options.v_high = vHigh;
  }
  // The mark must be set before the extension starts, because it is the state that a failure
  // returns to.
  ScopedMark mark;
  return mark.RollBackOnError(MX_SURF_extend(surf, &options, &status));
}

int MakeSplineBasedCopy(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& copy) {
  copy = MX_ENTITY_null;
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(surf, surfClass)) return code;
  if (surfClass == MX_CLASS_offset || surfClass == MX_CLASS_swept || surfClass == MX_CLASS_spun) {
    bool found = false;
    MX_GEOM_t basis = MX_ENTITY_null;
    if (const int code = FindBSplineBasis(surf, found, basis)) return code;
  }
  switch (surfClass) {
    case MX_CLASS_bsurf: return Common::MakeBSurfFromSurf(surf, box, copy);
    case MX_CLASS_offset: return CopyOffset(surf, box, copy);
    case MX_CLASS_swept: return CopySwept(surf, {box.umin, box.umax}, copy);
    case MX_CLASS_spun: return CopySpun(surf, {box.umin, box.umax}, copy);
    // The code is a success although nothing was made, so callers must test `copy` as well.
    default: return MX_ERROR_none;
  }
}

// The class comes from the caller and isn't checked against `surf`. It selects the ask function,
// so it has to be the real class of the tag.
int MoveSeam(MX_SURF_t surf, MX_CLASS_t surfClass, bool inU, double shift, MX_SURF_t& moved) {
  moved = MX_ENTITY_null;
  switch (surfClass) {
    case MX_CLASS_cyl:
      return TurnAboutAxis(Common::AskCyl, Common::CreateCyl, surf, inU, shift, moved);
    case MX_CLASS_cone:
      return TurnAboutAxis(Common::AskCone, Common::CreateCone, surf, inU, shift, moved);
    case MX_CLASS_sphere:
      return TurnAboutAxis(Common::AskSphere, Common::CreateSphere, surf, inU, shift, moved);
    case MX_CLASS_torus:
      return TurnAboutAxis(Common::AskTorus, Common::CreateTorus, surf, inU, shift, moved);
    case MX_CLASS_bsurf:
      return MovesSeamsOfBSurfs() ? MoveBSurfSeam(surf, inU, shift, moved) : MX_ERROR_none;
    default: return MX_ERROR_unsuitable_entity;
  }
}

}  // namespace mendrix::ToMXApi::Surf
