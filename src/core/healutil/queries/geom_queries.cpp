#include "core/healutil/queries/geom_queries.h"

#include <vector>

#include <vormel/errors.h>

#include "core/kw/geom.h"
#include "kernel/common/derived_geom.h"
#include "kernel/geom/checks.h"

namespace mendrix {
namespace {

constexpr int kCheckFailed = -1;

}  // namespace

int CountGeomFaults(MX_GEOM_t geom) {
  std::vector<FaultRecord> faults;
  if (ToMXApi::Geom::CheckFaults(geom, faults, kGeomCheckFaultLimit) != MX_ERROR_none)
    return kCheckFailed;
  return static_cast<int>(faults.size());
}

bool AskOffsetUnderlyingSurf(MX_SURF_t offset, MX_SURF_t& underlying) {
  MX_SURF_t base = MX_ENTITY_null;
  double distance = 0.0;
  if (ToMXApi::Common::AskOffset(offset, base, distance) != MX_ERROR_none) return false;
  underlying = base;
  return true;
}

}  // namespace mendrix
