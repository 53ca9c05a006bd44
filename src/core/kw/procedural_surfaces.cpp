/*
 * Repairs offset and spun surfaces by building a new surface from a re-approximated base or
 * profile. Both repairs run the same way: look at the first fault, ask the kernel for what the
 * surface was made from, approximate that, build on it and check the result. Only a result without
 * faults becomes the working entity; one with faults is deleted. Scoped tags hold the
 * approximation until the new surface is built, so an early return leaves none behind.
 */
#include "core/kw/procedural_surfaces.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include <vormel/derived_geom.h>
#include <vormel/errors.h>

#include "core/kw/geom.h"
#include "kernel/common/analytic.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/intersection.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/checks.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/bsurf_creation.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kProfileTolerance = 1e-6;
// Two crossings of the axis must leave at least this share of the profile between them.
constexpr double kLeastKeptShare = 0.8;

// Only a surface whose first fault is neither a self-intersection nor a degeneracy is rebuilt.
bool NeedsRebuilding(MX_SURF_t surf) {
  std::vector<FaultRecord> faults;
  Geom::CheckFaults(surf, faults, kGeomCheckFaultLimit);
  return !faults.empty() && faults.front().token != MX_FAULT_self_intersection &&
         faults.front().token != MX_FAULT_degenerate;
}

// The part of the profile on one side of the axis, from where it crosses it.
std::optional<MX_INTERVAL_t> KeptStretch(const std::vector<double>& crossings,
                                         const MX_INTERVAL_t& whole) {
  // One crossing splits the profile in two, and the longer part is kept. On 0 to 10 a crossing at
  // 3 keeps 3 to 10, one at 8 keeps 0 to 8, and one at exactly 5 keeps the lower half.
  if (crossings.size() == 1) {
    const double p = crossings.front();
    if (p - whole.low < whole.high - p) return MX_INTERVAL_t{p, whole.high};
    return MX_INTERVAL_t{whole.low, p};
  }
  if (crossings.size() == 2) {
    const auto [low, high] = std::minmax(crossings[0], crossings[1]);
    // The crossings may come in either order, hence the minmax. On 0 to 10, crossings at 9.5 and 1
    // leave 0.85 of the profile and are accepted; 2 and 9 leave 0.7 and are refused.
    if ((high - low) / (whole.high - whole.low) < kLeastKeptShare) return std::nullopt;
    return MX_INTERVAL_t{low, high};
  }
  // With no crossing, or more than two, no single stretch is chosen and the repair fails.
  return std::nullopt;
}

}  // namespace

StepResult KW_Offset::Repair(double tolerance) {
  if (!NeedsRebuilding(WorkingTag())) return StepResult::kFailed;
  MX_SURF_t base = MX_ENTITY_null;
  double distance = 0.0;
  Common::AskOffset(WorkingTag(), base, distance);
  if (Common::AskEntityClass(base) != MX_CLASS_bsurf) return StepResult::kFailed;
  MX_UVBOX_t box{};
  Surf::AskUVBox(base, box);
  ScopedGeomTag approximation;
  double deviation = 0.0;
  bool flag = false;
  Surf::MakeBSurf(base, box, tolerance, MX_BFORM_SMOOTHING_enforced, MX_CONTINUITY_c1,
                  approximation.Out(), deviation, flag);
  if (!approximation) return StepResult::kFailed;
  MX_OFFSET_t offset = MX_ENTITY_null;
  Common::CreateOffsetSurf(approximation.Get(), distance, offset);
  if (offset == MX_ENTITY_null) return StepResult::kFailed;
  approximation.Release();  // the offset is built on it
  if (!ChecksClean(offset)) {
    Common::DeleteEntity(offset);
    return StepResult::kFailed;
  }
  // Only the tag is set, without ReplaceWorkingEntity, so the surface that was the working one
  // until now stays alive.
  SetWorkingTag(offset);
  return StepResult::kChanged;
}

StepResult KW_Spun::Repair(double /*tolerance*/) {
  if (!NeedsRebuilding(WorkingTag())) return StepResult::kFailed;
  MX_CURVE_t spunProfile = MX_ENTITY_null;
  MX_AXIS_t spin{};
  if (Common::AskSpun(WorkingTag(), spunProfile, spin.location, spin.direction) != MX_ERROR_none)
    return StepResult::kFailed;
  ScopedEntity axis;
  Common::CreateLine(spin.location, spin.direction, axis.Out());
  MX_INTERVAL_t whole{};
  Curve::AskInterval(spunProfile, whole);
  std::vector<double> onProfile, onAxis;
  Curve::IntersectCurve(spunProfile, axis.Get(), onProfile, onAxis);
  const std::optional<MX_INTERVAL_t> kept = KeptStretch(onProfile, whole);
  if (!kept) return StepResult::kFailed;

  ScopedGeomTag profile;
  Curve::MakeBCurve(spunProfile, *kept, kProfileTolerance, profile.Out());
  spunResult_ = MX_ENTITY_null;
  // A failed spin puts the result back to null, so SpunResult never offers a surface left from an
  // earlier repair. Until the release below, the profile is deleted on return.
  if (!profile || MX_CURVE_spin(profile.Get(), spin, &spunResult_) != MX_ERROR_none ||
      spunResult_ == MX_ENTITY_null) {
    spunResult_ = MX_ENTITY_null;
    return StepResult::kFailed;
  }
  profile.Release();  // the new surface is built on it
  if (!ChecksClean(spunResult_)) {
    Common::DeleteEntity(spunResult_);
    spunResult_ = MX_ENTITY_null;
    return StepResult::kFailed;
  }
  SetWorkingTag(spunResult_);
  return StepResult::kChanged;
}

}  // namespace mendrix
