#include "kernel/geom/checks.h"

#include <algorithm>

#include <vormel/geom_defects.h>

#include "api/kernel_option_defaults.h"
#include "kernel/collect.h"

namespace mendrix::ToMXApi::Geom {

namespace {

constexpr int kFaultsSearchedForDegeneracy = 20;

constexpr MX_FAULT_t kGapsInCorruptDetails[] = {kFirstCorruptDetailGap, kSecondCorruptDetailGap,
                                                kThirdCorruptDetailGap};

int FindFault(MX_GEOM_t geom, MX_FAULT_t token, int maxFaults, MX_CHECK_geometry_t depth,
              bool& found) {
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(geom, faults, maxFaults, depth);
  found = std::ranges::find(faults, token, &FaultRecord::token) != faults.end();
  return code;
}

}  // namespace

int CheckFaults(MX_GEOM_t geom, std::vector<FaultRecord>& faults, int maxFaults,
                MX_CHECK_geometry_t depth) {
  MX_GEOM_check_o_t options{.o_t_version = 3,
                            .max_faults = maxFaults,
                            .geometry = depth,
                            .scope = MX_CHECK_scope_default,
                            .detail = MX_CHECK_detail_coarse};
  KernelOptionDefaults::FillGeomCheckOptions(options);
  return CollectFaults(MX_GEOM_check, geom, options, faults);
}

int Check(MX_GEOM_t geom, int& faultCount, int maxFaults) {
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(geom, faults, maxFaults);
  faultCount = CountOf(faults);
  return code;
}

int HasFaults(MX_GEOM_t geom, bool& has, bool thorough) {
  std::vector<FaultRecord> faults;
  const int code = CheckFaults(geom, faults, 1,
                               thorough ? MX_CHECK_geometry_thorough : MX_CHECK_geometry_normal);
  has = !faults.empty();
  return code;
}

int HasFault(MX_GEOM_t geom, MX_FAULT_t token, bool& has) {
  return FindFault(geom, token, 1, MX_CHECK_geometry_thorough, has);
}

int HasDegeneracy(MX_GEOM_t geom, bool& has) {
  return FindFault(geom, MX_FAULT_degenerate, kFaultsSearchedForDegeneracy,
                   MX_CHECK_geometry_normal, has);
}

bool IsCheckFaultToken(MX_FAULT_t token) {
  return token >= MX_FAULT_first_corrupt_detail && token <= MX_FAULT_last_corrupt_detail &&
         std::ranges::count(kGapsInCorruptDetails, token) == 0;
}

}  // namespace mendrix::ToMXApi::Geom
