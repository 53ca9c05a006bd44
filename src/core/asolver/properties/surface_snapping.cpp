/*
 * Reads the defining data of a kernel surface, changes its location, axis or radius, and creates a
 * new surface from the result. The public functions switch on the entity class: analytic classes
 * go through a standard form and Recreate, while swept, spun and B-surfaces need a profile curve,
 * held by a ScopedProfile while the new surface is built. A B-surface has no axis to ask for, so
 * its axis comes from the SweepFitMap record, and MakeHelicalSnap enters a record for the result
 * so that it can be snapped again. The release number picks between the direction rules.
 */
#include "core/asolver/properties/surface_snapping.h"

#include <cmath>
#include <vector>

#include <vormel/analytic.h>

#include "api/version.h"
#include "core/asolver/relations/neighbours/neighbour_passes.h"
#include "core/fit/shapes/cylinder_fit.h"
#include "core/fit/shapes/sphere_fit.h"
#include "core/fit/shapes/torus_fit.h"
#include "core/util/geometry/lines_and_planes.h"
#include "core/util/relations/comparators.h"
#include "core/util/relations/rigid_transform.h"
#include "core/util/vector/angles.h"
#include "core/util/vector/exact_vector.h"
#include "core/util/vector/rotation.h"
#include "kernel/codes.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/common/transforms.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/helical.h"
#include "kernel/surf/isoparams.h"
#include "kernel/values/box.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

// Spun and swept surfaces, and the location rules of the legacy direction snap.
constexpr int kDerivedSnaps = Release(16, 0, 0);
// The spun profile moves with the axis.
constexpr int kSpunProfileMoves = Release(37, 0, 7);
// Below this release SnapSurfaceToDirection hands over to the legacy function, which makes nothing
// for a B-surface.
constexpr int kDirectionSnapByBasis = Release(37, 0, 0);
// Radius snapping of cones.
constexpr int kConeRadiusSnapsUntil = Release(16, 0, 0);

// Directions this close are the same, and a radius this close needs no snap.
constexpr double kSameAngle = 1e-11;
constexpr double kSameRadius = 1e-8;
// Least sweep parameter, at the point nearest the centre, for which the profile copy is moved
// along the sweep.
constexpr double kSameSweepParam = 1e-8;
// Where the legacy cone may be re-based at the centre's height.
constexpr double kConeApexClearance = 1e-11;
// Least change of the cone's radius that makes the re-basing worth doing.
constexpr double kConeRebaseLeast = 1e-7;
// Where a refit starts from: beyond any deviation that a fit can give.
constexpr double kUnfittedDeviation = 1000.0;

void DeleteUnusedGeom(MX_ENTITY_t geom) { ToMXApi::Geom::DeleteIfUnused(geom); }
// A curve that a surface built on it keeps, and that is otherwise deleted.
using ScopedProfile = ScopedTag<DeleteUnusedGeom>;

// Folds the kernel's error code into the tag convention used here: whatever the create call wrote
// to `made` is passed on only when it reported success.
template <typename Form>
int Recreate(const Form& form, int (*create)(const Form&, int&)) {
  int made = MX_ENTITY_null;
  return create(form, made) == MX_ERROR_none ? made : MX_ENTITY_null;
}

// Gives null for a missing map, an unlisted surface and a record of another kind alike, so callers
// need one check. The pointer aims into the caller's map and lives no longer than the entry.
const SweepAxisRecord* AxisRecord(const SweepFitMap* sweepFits, int surface) {
  if (!sweepFits) return nullptr;
  const auto found = sweepFits->find(surface);
  if (found == sweepFits->end() || found->second.kind != SweepAxisRecord::kAxis) return nullptr;
  return &found->second;
}

// Moves the profile by the transform; on failure it stays as it is.
void TransformProfile(ScopedProfile& profile, MX_TRANSF_t transform) {
  // The kernel returns the moved curve under a new tag, so the holder switches to it only once the
  // call has succeeded and given a real entity.
  MX_GEOM_t moved = MX_ENTITY_null;
  if (ToMXApi::Geom::Transform(profile.Get(), transform, moved) == MX_ERROR_none &&
      moved != MX_ENTITY_null) {
    profile.Reset(moved);
  }
}

// The parameter ranges of a B-surface, which its snapped sweep keeps.
struct SweepRanges {
  MX_INTERVAL_t u{};
  MX_INTERVAL_t v{};
};

// The isoparameter curve that serves as the sweep's profile, or 0.
MX_CURVE_t SweepProfile(int surface, const SweepAxisRecord& record, MX_INTERVAL_t& interval,
                        SweepRanges& ranges) {
  // The ranges are read here, before the sweep is rebuilt, because MakeHelicalSnap has to hand the
  // old u and v ranges to the new surface.
  if (ToMXApi::Surf::AskUVRanges(surface, ranges.u, ranges.v) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  MX_CURVE_t profile = MX_ENTITY_null;
  // The curve is taken at the record's longRangeMiddle, and `interval` receives its range for the
  // later sweep. The curve is a new entity that the caller must own, which both callers do by
  // wrapping the result in a ScopedProfile.
  if (ToMXApi::Surf::MakeCurveIsoparam(surface, record.longRangeMiddle, false, profile, &interval,
                                       true) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  return profile;
}

// The helical surface of the record's profile about the new axis, with its record entered.
int MakeHelicalSnap(ScopedProfile& profile, const MX_INTERVAL_t& interval,
                    const SweepRanges& ranges, const SweepAxisRecord& record,
                    const MX_VECTOR_t& point, const MX_VECTOR_t& direction,
                    SweepFitMap& sweepFits) {
  // An empty profile means that SweepProfile failed, and this is where that failure ends the snap.
  if (!profile) return MX_ENTITY_null;
  MX_SURF_t made = MX_ENTITY_null;
  MX_INTERVAL_t turns{};
  // The old turns go in and the turns of the surface actually made come back in `turns`. The
  // record must store the latter, or a later snap would start from turns that do not belong to its
  // surface.
  const MX_INTERVAL_t oldTurns{record.startTurn, record.endTurn};
  if (ToMXApi::Surf::MakeHelicalSurf(profile.Get(), interval, point, direction, oldTurns,
                                     record.pitch, record.radialGrowthPerTurn, record.rightHanded,
                                     made, &ranges.u, &ranges.v, &turns) != MX_ERROR_none ||
      made == MX_ENTITY_null) {
    return MX_ENTITY_null;
  }
  // Pitch, radial growth, handedness and longRangeMiddle carry over from the old record; only the
  // axis and the turns are replaced.
  SweepAxisRecord snapped = record;
  snapped.axisPoint = point;
  snapped.axisDirection = direction;
  snapped.startTurn = turns.low;
  snapped.endTurn = turns.high;
  // The index operator also overwrites an entry already listed under this tag, so the new surface
  // can't inherit an outdated record.
  sweepFits[made] = snapped;
  return made;
}

// Shifts the spin axis parallel to itself until it passes through axis.point. The direction is the
// surface's own; axis.direction is not read.
int SnapSpunToAxis(const int& version, int surface, const SnapAxis& axis) {
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t point{}, direction{};
  if (Common::AskSpun(surface, profile, point, direction) != MX_ERROR_none) return MX_ENTITY_null;
  // The old axis point is projected onto the target line, so the shift is square to the axis and
  // the height along it is kept. With a z axis through (0,0,5) and a target point (2,1,0), the new
  // point is (2,1,5).
  const MX_VECTOR_t moved = ProjectPointOnLine(point, axis.point, direction);
  ScopedProfile curve;
  // Before this release the copied profile keeps its place while the axis moves, so the distance
  // between them can change. From it on, the profile gets the same shift as the axis and the
  // surface keeps its shape.
  if (!IsVersionAtLeast(version, kSpunProfileMoves)) {
    ToMXApi::Geom::CopyInPartition(profile, curve.Out());
  } else {
    ScopedEntity shift;
    if (Common::CreateTranslation(moved - point, shift.Out()) == MX_ERROR_none && shift) {
      ToMXApi::Geom::Transform(profile, shift.Get(), curve.Out());
    }
  }
  MX_SURF_t made = MX_ENTITY_null;
  // An empty `curve` covers a failed copy, a failed translation and a failed transform, so none of
  // them needs its own exit above.
  if (!curve || Common::CreateSpun(curve.Get(), moved, direction, made) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  return made;
}

// Works like SnapSpunToAxis, but takes the axis from the record and the profile from an
// isoparameter curve. The map is not null past the record check, since AxisRecord finds nothing
// without one, and so it can be dereferenced for the new entry.
int SnapSweepToAxis(int surface, const SnapAxis& axis, SweepFitMap* sweepFits) {
  const SweepAxisRecord* record = AxisRecord(sweepFits, surface);
  if (!record) return MX_ENTITY_null;
  const SweepAxisRecord old = *record;  // the map may move it
  const MX_VECTOR_t point = ProjectPointOnLine(old.axisPoint, axis.point, old.axisDirection);
  MX_INTERVAL_t interval{};
  SweepRanges ranges;
  ScopedProfile profile(SweepProfile(surface, old, interval, ranges));
  if (profile) {
    ScopedEntity shift;
    // The profile takes the same shift as the axis point, which keeps their distance and therefore
    // the radii of the sweep.
    if (Common::CreateTranslation(point - old.axisPoint, shift.Out()) == MX_ERROR_none && shift) {
      TransformProfile(profile, shift.Get());
    }
  }
  return MakeHelicalSnap(profile, interval, ranges, old, point, old.axisDirection, *sweepFits);
}

// Rebuilds the surface from a copy of its profile and the new sweep direction. With a centre, the
// copy is first slid along the old sweep to the centre's level, so the surface tilts about that
// level and not about the original profile.
int SnapSweptToDirection(int surface, MX_VECTOR_t direction, const MX_VECTOR_t* centre) {
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t sweep{};
  if (Common::AskSwept(surface, profile, sweep) != MX_ERROR_none) return MX_ENTITY_null;
  ScopedProfile curve;
  ToMXApi::Geom::CopyInPartition(profile, curve.Out());
  // Keeps the sense of the sweep: for a sweep of (0,0,1) a requested (0,0,-1) is reversed and the
  // surface runs on as before. `direction` is a copy, so the caller does not see the change.
  if (Dot(sweep, direction) < 0.0) direction = -direction;
  MX_RANGE_record_t nearest{};
  // parameters[1] is the distance along the sweep of the surface point nearest the centre. A value
  // of 5 with a z sweep moves the profile by (0,0,5). If the range call fails or the value is
  // negligible, the profile stays where it is and the snap goes on.
  if (centre && curve && ToMXApi::Geom::RangeVector(surface, *centre, nearest) == MX_ERROR_none &&
      std::fabs(nearest.end.parameters[1]) >= kSameSweepParam) {
    RigidTransform shift;
    shift.SetTranslation(sweep * nearest.end.parameters[1]);
    MX_GEOM_t moved = MX_ENTITY_null;
    shift.TransformSurface(curve.Get(), moved);
    curve.Reset(moved);  // none when the move failed, and then no surface
  }
  MX_SURF_t made = MX_ENTITY_null;
  if (!curve || Common::CreateSwept(curve.Get(), direction, made) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  return made;
}

int SnapSpunToDirection(int surface, MX_VECTOR_t direction, const MX_VECTOR_t* centre) {
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t point{}, axis{};
  if (Common::AskSpun(surface, profile, point, axis) != MX_ERROR_none) return MX_ENTITY_null;
  ScopedProfile curve;
  ToMXApi::Geom::CopyInPartition(profile, curve.Out());
  if (Dot(axis, direction) < 0.0) direction = -direction;
  // The foot of the centre on the old axis is turned about the centre and becomes the new axis
  // point. The offset from centre to foot is square to the old axis, so after the turn it is
  // square to the new one and their distance is unchanged. When no correction is found, the old
  // axis point stays.
  if (centre) {
    RigidTransform turn;
    if (SolveAngleRelation(axis, direction, 0.0, *centre, turn) == RelationResult::kCorrectable) {
      point = turn.ApplyToPoint(ProjectPointOnLine(*centre, point, axis));
    }
  }
  MX_SURF_t made = MX_ENTITY_null;
  if (!curve || Common::CreateSpun(curve.Get(), point, direction, made) != MX_ERROR_none) {
    return MX_ENTITY_null;
  }
  return made;
}

int SnapSweepToDirection(int surface, MX_VECTOR_t direction, const MX_VECTOR_t* centre,
                         SweepFitMap* sweepFits) {
  const SweepAxisRecord* record = AxisRecord(sweepFits, surface);
  if (!record) return MX_ENTITY_null;
  const SweepAxisRecord old = *record;
  MX_VECTOR_t point = old.axisPoint;
  const MX_VECTOR_t axis = old.axisDirection;
  // The sense is fixed first and the length second, because the angle and the cross product below
  // are taken from the final unit direction.
  if (Dot(axis, direction) < 0.0) direction = -direction;
  PreciseMakeUnit(direction);
  const double angle = PreciseAngleBetween(axis, direction);
  // For parallel directions the cross product has no usable direction, so the rotation is skipped.
  // Without a centre the point and the profile both stay, and only the direction handed to the
  // sweep changes.
  if (angle > kSameAngle && centre) {
    const MX_VECTOR_t about = PreciseUnitCross(axis, direction);
    point = *centre + PreciseRotateAboutAxis(point - *centre, about, angle);
  }
  MX_INTERVAL_t interval{};
  SweepRanges ranges;
  ScopedProfile profile(SweepProfile(surface, old, interval, ranges));
  if (profile && centre) {
    ScopedEntity turn;
    // The same turn as the one applied to `point`, now as a kernel transform, so that the profile
    // and the axis move as one body.
    if (Common::CreateRotation(*centre, axis, direction, turn.Out()) == MX_ERROR_none && turn) {
      TransformProfile(profile, turn.Get());
    }
  }
  return MakeHelicalSnap(profile, interval, ranges, old, point, direction, *sweepFits);
}

// A surface of revolution moved along the line through the axis point that its own axis gives;
// the given direction is not used, since callers give an exactly parallel one.
template <typename Form>
int MoveOntoAxisLine(int surface, const SnapAxis& axis, int (*ask)(int, Form&),
                     int (*create)(const Form&, int&)) {
  Form form{};
  if (ask(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
  MX_PLACEMENT_t& basis = form.placement;
  // Projecting the location, instead of taking axis.point itself, keeps its height along the axis.
  // A cone depends on this, since its radius holds at its location: a z-axis cone at (0,0,10) with
  // target (1,0,0) goes to (1,0,10).
  basis.location = ProjectPointOnLine(basis.location, axis.point, basis.axis);
  return Recreate(form, create);
}

// The standard-form surfaces: the basis turned onto the direction.
template <typename Form>
int RotateAndRecreate(int surface, MX_VECTOR_t direction, const MX_VECTOR_t* centre,
                      int (*ask)(int, Form&), int (*create)(const Form&, int&)) {
  Form form{};
  if (ask(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
  MX_PLACEMENT_t& basis = form.placement;
  // Without a centre the location stays and the surface turns in place about it.
  RotateBasisToDirection(direction, basis.location, basis.axis, basis.ref_direction, centre);
  return Recreate(form, create);
}

// The legacy rule: the new axis is the direction, and the reference direction turns with it when
// the relation was correctable.
void TurnLegacyBasis(MX_PLACEMENT_t& basis, const MX_VECTOR_t& direction, RelationResult relation,
                     const RigidTransform& turn) {
  // A relation other than kCorrectable gives no turn to apply, so the reference direction stays
  // while the axis is still replaced. Since the old axis is lost here, callers do everything that
  // needs it beforehand.
  if (relation == RelationResult::kCorrectable) {
    basis.ref_direction = turn.ApplyToDirection(basis.ref_direction);
  }
  basis.axis = direction;
}

// Without a centre the turn is about the origin; with one, about it, and `onTurn` places the
// location when the relation was correctable.
template <typename Form, typename OnTurn>
int SnapLegacyRevolved(int surface, MX_VECTOR_t direction, const MX_VECTOR_t* centre,
                       int (*ask)(int, Form&), int (*create)(const Form&, int&), OnTurn onTurn) {
  Form form{};
  if (ask(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
  MX_PLACEMENT_t& basis = form.placement;
  if (Dot(basis.axis, direction) < 0.0) direction = -direction;
  RigidTransform turn;
  // This value is overwritten on both paths below, so it never decides the outcome.
  RelationResult relation = RelationResult::kUnrelated;
  if (!centre) {
    relation = SolveAngleRelationAboutAxis(basis.axis, direction, 0.0, turn);
  } else {
    relation = SolveAngleRelation(basis.axis, direction, 0.0, *centre, turn);
    // Has to run before TurnLegacyBasis, because the cylinder and cone callbacks still read the
    // old axis from the form.
    if (relation == RelationResult::kCorrectable) onTurn(form, turn, *centre);
  }
  TurnLegacyBasis(basis, direction, relation, turn);
  return Recreate(form, create);
}

// Sets the new radius and then, given a box, lets the location settle so that the resized surface
// follows the old one's points as well as it can. Only the position is free in the fit: axis and
// radius stay as set. A radius that already matches ends with a null tag before any sampling.
int SnapToRadiusWithFit(int surface, const std::array<double, 2>& radii, const MX_BOX_t* box,
                        const int& version, MX_CLASS_t surfaceClass) {
  // Only once the radius is known to change; released before the surface is made.
  std::vector<MX_VECTOR_t> points;
  const auto sample = [&] {
    // Without a box this is false before the box is dereferenced, so the fits are skipped and the
    // location stays.
    return box && SampleSurfaceInBox(version, surface, *box, points, false);
  };
  Deviation deviation{kUnfittedDeviation, kUnfittedDeviation};
  switch (surfaceClass) {
    case MX_CLASS_cyl: {
      MX_CYL_form_t form{};
      if (Common::AskCyl(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
      if (std::fabs(form.radius - radii[0]) < kSameRadius) return MX_ENTITY_null;
      form.radius = radii[0];
      // The cylinder needs this check of its own because its starting shape already uses the box.
      // The start is the foot of the box centre on the axis, which lies level with the sampled
      // points, whereas the stored location may be far along the axis.
      if (box) {
        MX_PLACEMENT_t& basis = form.placement;
        CylinderShape shape{ProjectPointOnLine(BoxCentre(*box), basis.location, basis.axis),
                            basis.axis, form.radius};
        // If sampling or fitting fails, the form keeps its old location and the cylinder is still
        // made with the new radius.
        if (sample() &&
            FitCylinderConstrained(points, FreeParts{.position = true}, shape, deviation)) {
          basis.location = shape.point;
        }
      }
      points.clear();
      return Recreate(form, Common::CreateCyl);
    }
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      if (Common::AskSphere(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
      if (std::fabs(form.radius - radii[0]) < kSameRadius) return MX_ENTITY_null;
      form.radius = radii[0];
      // The fit starts at the old centre but with the new radius, which it then holds fixed.
      SphereShape shape{form.placement.location, form.radius};
      if (sample() && FitSphereConstrained(points, FreeParts{.position = true}, shape, deviation)) {
        form.placement.location = shape.centre;
      }
      points.clear();
      return Recreate(form, Common::CreateSphere);
    }
    case MX_CLASS_torus: {
      MX_TORUS_form_t form{};
      if (Common::AskTorus(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
      bool changed = false;
      const auto take = [&changed](double& radius, double value) {
        // Zero means keep. For a torus of radii 10 and 2, radii {2.5, 0.0} leave the major radius
        // at 10, set the minor to 2.5 and mark a change, while {2.0, 0.0} change nothing and no
        // surface is made.
        if (value != 0.0 && std::fabs(radius - value) >= kSameRadius) {
          radius = value;
          changed = true;
        }
      };
      take(form.major_radius, radii[1]);
      take(form.minor_radius, radii[0]);
      if (!changed) return MX_ENTITY_null;
      TorusShape shape{form.placement.location, form.placement.axis, form.major_radius,
                       form.minor_radius};
      if (sample() && FitTorusConstrained(points, FreeParts{.position = true}, shape, deviation)) {
        form.placement.location = shape.centre;
      }
      points.clear();
      return Recreate(form, Common::CreateTorus);
    }
    default: return MX_ENTITY_null;
  }
}

}  // namespace

int SnapSurfaceToAxis(const int& version, int surface, const SnapAxis& axis,
                      SweepFitMap* sweepFits) {
  MX_CLASS_t surfaceClass{};
  if (Common::AskEntityClass(surface, surfaceClass) != MX_ERROR_none) return MX_ENTITY_null;
  switch (surfaceClass) {
    case MX_CLASS_plane: {
      MX_PLANE_form_t form{};
      if (Common::AskPlane(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
      MX_PLACEMENT_t& basis = form.placement;
      // The location slides along the normal into the parallel plane through axis.point. A plane
      // at (4,0,3) with normal z and target (0,0,5) goes to (4,0,5); the normal and reference
      // direction stay.
      basis.location = ProjectPointOnPlane(basis.location, axis.point, basis.axis);
      return Recreate(form, Common::CreatePlane);
    }
    case MX_CLASS_cyl: return MoveOntoAxisLine(surface, axis, Common::AskCyl, Common::CreateCyl);
    case MX_CLASS_cone: return MoveOntoAxisLine(surface, axis, Common::AskCone, Common::CreateCone);
    case MX_CLASS_torus:
      return MoveOntoAxisLine(surface, axis, Common::AskTorus, Common::CreateTorus);
    case MX_CLASS_sphere: {
      MX_SPHERE_form_t form{};
      if (Common::AskSphere(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
      // A sphere has no axis of its own to project along, so its centre goes straight to the given
      // point.
      form.placement.location = axis.point;
      return Recreate(form, Common::CreateSphere);
    }
    case MX_CLASS_spun:
      if (!IsVersionAtLeast(version, kDerivedSnaps)) return MX_ENTITY_null;
      return SnapSpunToAxis(version, surface, axis);
    case MX_CLASS_bsurf: return SnapSweepToAxis(surface, axis, sweepFits);
    default: return MX_ENTITY_null;
  }
}

void RotateBasisToDirection(MX_VECTOR_t& direction, MX_VECTOR_t& location, MX_VECTOR_t& axis,
                            MX_VECTOR_t& reference, const MX_VECTOR_t* centre) {
  // The caller gets the reversed and normalised direction back, since the parameter is a
  // reference.
  if (Dot(axis, direction) < 0.0) direction = -direction;
  PreciseMakeUnit(direction);
  PreciseMakeUnit(reference);
  const double angle = PreciseAngleBetween(axis, direction);
  if (angle > kSameAngle) {
    const MX_VECTOR_t about = PreciseUnitCross(axis, direction);
    // Location and reference direction take the same rotation, so the basis turns as a rigid
    // frame.
    if (centre) location = *centre + PreciseRotateAboutAxis(location - *centre, about, angle);
    reference = PreciseRotateAboutAxis(reference, about, angle);
  } else {
    // The directions are too close to give a rotation axis, so the reference only loses its part
    // along the new axis and stays square to it: (1,0,1e-12) against z becomes (1,0,0). The
    // location is not touched here.
    reference = reference - direction * PreciseDotOfVectors(reference, direction);
    PreciseMakeUnit(reference);
  }
  axis = direction;
}

int SnapSurfaceToDirection(const int& version, int surface, MX_VECTOR_t direction,
                           const MX_VECTOR_t* centre, SweepFitMap* sweepFits) {
  if (!IsVersionAtLeast(version, kDirectionSnapByBasis)) {
    return SnapSurfaceToDirectionLegacy(version, surface, direction, centre);
  }
  MX_CLASS_t surfaceClass{};
  if (Common::AskEntityClass(surface, surfaceClass) != MX_ERROR_none) return MX_ENTITY_null;
  switch (surfaceClass) {
    case MX_CLASS_plane:
      return RotateAndRecreate(surface, direction, centre, Common::AskPlane, Common::CreatePlane);
    case MX_CLASS_cyl:
      return RotateAndRecreate(surface, direction, centre, Common::AskCyl, Common::CreateCyl);
    case MX_CLASS_cone:
      return RotateAndRecreate(surface, direction, centre, Common::AskCone, Common::CreateCone);
    case MX_CLASS_torus:
      return RotateAndRecreate(surface, direction, centre, Common::AskTorus, Common::CreateTorus);
    case MX_CLASS_swept: return SnapSweptToDirection(surface, direction, centre);
    case MX_CLASS_spun: return SnapSpunToDirection(surface, direction, centre);
    case MX_CLASS_bsurf: return SnapSweepToDirection(surface, direction, centre, sweepFits);
    default: return MX_ENTITY_null;
  }
}

int SnapSurfaceToDirectionLegacy(const int& version, int surface, MX_VECTOR_t direction,
                                 const MX_VECTOR_t* centre) {
  const bool turnsLocation = IsVersionAtLeast(version, kDerivedSnaps);
  MX_CLASS_t surfaceClass{};
  if (Common::AskEntityClass(surface, surfaceClass) != MX_ERROR_none) return MX_ENTITY_null;
  switch (surfaceClass) {
    case MX_CLASS_plane: {
      MX_PLANE_form_t form{};
      if (Common::AskPlane(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
      MX_PLACEMENT_t& basis = form.placement;
      if (Dot(basis.axis, direction) < 0.0) direction = -direction;
      RigidTransform turn;
      const RelationResult relation = SolveAngleRelationAboutAxis(basis.axis, direction, 0.0, turn);
      // The centre's foot on the old plane becomes the location, so the plane turns about the
      // point nearest the centre. This must precede TurnLegacyBasis, which overwrites the normal.
      if (centre) basis.location = ProjectPointOnPlane(*centre, basis.location, basis.axis);
      TurnLegacyBasis(basis, direction, relation, turn);
      return Recreate(form, Common::CreatePlane);
    }
    case MX_CLASS_cyl:
      return SnapLegacyRevolved(
          surface, direction, centre, Common::AskCyl, Common::CreateCyl,
          [turnsLocation](MX_CYL_form_t& form, const RigidTransform& turn, const MX_VECTOR_t& at) {
            MX_PLACEMENT_t& basis = form.placement;
            // The centre's foot on the old axis replaces the location. Before kDerivedSnaps it is
            // used unturned, so the new axis passes through a point of the old one.
            const MX_VECTOR_t foot = ProjectPointOnLine(at, basis.location, basis.axis);
            basis.location = turnsLocation ? turn.ApplyToPoint(foot) : foot;
          });
    case MX_CLASS_cone:
      return SnapLegacyRevolved(
          surface, direction, centre, Common::AskCone, Common::CreateCone,
          [turnsLocation](MX_CONE_form_t& form, const RigidTransform& turn, const MX_VECTOR_t& at) {
            MX_PLACEMENT_t& basis = form.placement;
            if (turnsLocation) {
              basis.location = turn.ApplyToPoint(basis.location);
              return;
            }
            // The centre's height above the location along the axis; `slope` is the cone's radius
            // gain per unit of height.
            const double height = Dot(at - basis.location, basis.axis);
            const double slope = std::tan(form.half_angle);
            // The left side is the centre's height above the apex. With radius 2 and slope 1, a
            // centre at height 3 gives 5, so the base moves up 3 and the radius becomes 5: the
            // same cone described from another point, which the new axis then passes through. At
            // height -2.5 the sum is -0.5 and the base stays.
            if (height + form.radius / slope > kConeApexClearance &&
                std::fabs(slope * height) > kConeRebaseLeast) {
              form.radius += slope * height;
              basis.location = basis.location + basis.axis * height;
            }
          });
    case MX_CLASS_torus:
      return SnapLegacyRevolved(
          surface, direction, centre, Common::AskTorus, Common::CreateTorus,
          [turnsLocation](MX_TORUS_form_t& form, const RigidTransform& turn, const MX_VECTOR_t&) {
            if (turnsLocation) form.placement.location = turn.ApplyToPoint(form.placement.location);
          });
    case MX_CLASS_swept:
      return turnsLocation ? SnapSweptToDirection(surface, direction, centre) : MX_ENTITY_null;
    case MX_CLASS_spun:
      return turnsLocation ? SnapSpunToDirection(surface, direction, centre) : MX_ENTITY_null;
    default: return MX_ENTITY_null;
  }
}

int SnapSurfaceToRadius(const int& version, int surface, const std::array<double, 2>& radii,
                        const MX_BOX_t* box) {
  MX_CLASS_t surfaceClass{};
  if (Common::AskEntityClass(surface, surfaceClass) != MX_ERROR_none) return MX_ENTITY_null;
  // Cones are settled here because SnapToRadiusWithFit has no case for them, so their location is
  // never refitted.
  if (surfaceClass == MX_CLASS_cone) {
    if (IsVersionAtLeast(version, kConeRadiusSnapsUntil)) return MX_ENTITY_null;
    MX_CONE_form_t form{};
    if (Common::AskCone(surface, form) != MX_ERROR_none) return MX_ENTITY_null;
    if (std::fabs(form.radius - radii[0]) < kSameRadius) return MX_ENTITY_null;
    // The location and half angle stay, so the apex moves: at 45 degrees a radius going from 2 to
    // 3 takes it from 2 to 3 below the location.
    form.radius = radii[0];
    return Recreate(form, Common::CreateCone);
  }
  return SnapToRadiusWithFit(surface, radii, box, version, surfaceClass);
}

}  // namespace mendrix
