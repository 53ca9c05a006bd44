// The recogniser chain: the first analytic test that accepts the surface decides, in a fixed
// order, and its surface is made in the kernel.

#include <cmath>

#include <vormel/errors.h>

#include "core/simplify/geom_simplifier.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

bool VHL_GeomSimplifier::MakePlane(const PlaneRecord& found, MX_SURF_t& simpler) {
  PlaneRecord record = found;
  record.placement.ref_direction = PerpendicularUnitVector(record.placement.axis);
  simpler = MX_ENTITY_null;
  return ToMXApi::Common::CreatePlane(record, simpler) == MX_ERROR_none;
}

bool VHL_GeomSimplifier::MakeCone(const ConeRecord& found, MX_SURF_t& simpler) {
  ConeRecord record = found;
  record.placement.ref_direction = PerpendicularUnitVector(record.placement.axis);
  ScopedGeomTag cone;
  if (ToMXApi::Common::CreateCone(record, cone.Out()) != MX_ERROR_none) return false;
  MX_CONE_form_t made{};
  // A cone opened out to a plane is a plane.
  if (ToMXApi::Common::AskCone(cone.Get(), made) == MX_ERROR_none &&
      std::abs(std::sin(made.half_angle) - 1.0) < kLinearResolution) {
    MX_PLANE_t plane = MX_ENTITY_null;
    if (ToMXApi::Common::CreatePlaneFromBasisSet(made.placement, plane) == MX_ERROR_none) {
      simpler = plane;
      return true;
    }
  }
  simpler = cone.Release();
  return true;
}

bool VHL_GeomSimplifier::SimplifySurf(MX_SURF_t surf, const MX_UVBOX_t& box, MX_SURF_t& simpler,
                                      bool& sameSense, bool analyticFromProfile,
                                      bool noProceduralResult, bool forced,
                                      const MX_UV_t* interior) {
  // Only a byte that is exactly 1 counts as true.
  bool sense = reinterpret_cast<const unsigned char&>(sameSense) == 1;
  const auto finish = [&](bool result) {
    sameSense = sense;
    return result;
  };
  const auto fallback = [&] {
    bool fallbackSense = sense;
    const bool made = SimplifySurfToSpunOrSwept(surf, box, simpler, fallbackSense,
                                                analyticFromProfile, noProceduralResult);
    if (made) sense = fallbackSense;
    return finish(made);
  };
  if (forced) return fallback();
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) return finish(false);
  bool converted = sense;
  if (surfClass == MX_CLASS_swept && SimplifySweptSurf(surf, box, simpler, converted, interior)) {
    sense = converted;
    return finish(true);
  }
  if (surfClass == MX_CLASS_spun && SimplifySpunSurf(surf, box, simpler, converted)) {
    sense = converted;
    return finish(true);
  }

  // Each test finds its own sense; only the one that answers is written back.
  bool found = sense;
  const auto answer = [&](bool made) {
    sense = found;
    return finish(made);
  };
  if (CylinderRecord cylinder{}; IsCylinder(surf, box, cylinder, found)) {
    return answer(MakeCylinder(cylinder, simpler));
  }
  if (PlaneRecord plane{}; IsPlane(surf, box, plane)) {
    // The plane's normal was taken from the surface.
    const bool made = MakePlane(plane, simpler);
    if (made) sense = true;
    return finish(made);
  }
  if (SphereRecord sphere{}; IsSphere(surf, box, sphere, found)) {
    return answer(MakeSphere(sphere, simpler));
  }
  if (ConeRecord cone{}; IsCone(surf, box, cone, found)) return answer(MakeCone(cone, simpler));
  if (TorusRecord torus{}; IsTorus(&surf, box, torus, found)) {
    return answer(MakeTorus(torus, simpler));
  }
  return fallback();
}

}  // namespace mendrix
