#include "core/healutil/replacement/surface_spline_conversion.h"

#include <algorithm>
#include <vector>

#include "api/trace.h"
#include "kernel/common/entity.h"
#include "kernel/geom/checks.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kFirstAttemptDivisor = 5.0;
constexpr int kMostFaultsSought = 20;

bool MayIntersectItself(MX_SURF_t surf) {
  const MX_CLASS_t surfClass = Common::AskEntityClass(surf);
  return surfClass == MX_CLASS_offset || surfClass == MX_CLASS_swept || surfClass == MX_CLASS_spun;
}

bool IntersectsItself(MX_SURF_t surf) {
  std::vector<FaultRecord> faults;
  Geom::CheckFaults(surf, faults, kMostFaultsSought);
  return std::any_of(faults.begin(), faults.end(), [](const FaultRecord& fault) {
    return fault.token == MX_FAULT_self_intersection;
  });
}

}  // namespace

bool SplineConvertSurfaceGeometry(MX_SURF_t surf, const MX_UVBOX_t& box, bool cubic,
                                  bool polynomial, double tolerance, MX_SURF_t& result) {
  result = 0;
  ScopedEntity spline;
  const auto convertWithin = [&](double limit) {
    bool exact = false;
    return Surf::MakeBSurfExact(surf, box, cubic, polynomial, limit, spline.Out(), exact) == 0 &&
           spline.Get() != 0;
  };
  if (!convertWithin(std::max(tolerance / kFirstAttemptDivisor, kLinearResolution)) &&
      !convertWithin(tolerance))
    return false;
  DebugTrace("SplineConvertSurfaceGeometry created a new mxSurf %d\n", surf);

  if (MayIntersectItself(surf) && IntersectsItself(spline.Get())) {
    DebugTrace("failed check for newly created mxSurf %d", spline.Get());
    return false;
  }
  result = spline.Release();
  return true;
}

}  // namespace mendrix
