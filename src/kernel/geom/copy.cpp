#include "kernel/geom/copy.h"

#include <vormel/entity.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/partition.h>
#include <vormel/transform.h>

#include "kernel/kernel_result.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Geom {

int CopyInPartition(MX_GEOM_t geom, MX_GEOM_t& copy) {
  copy = MX_ENTITY_null;
  MX_GEOM_copy_o_t options{.o_t_version = 1,
                           .dependents = MX_GEOM_COPY_usual_dependents,
                           .attributes = MX_GEOM_COPY_usual_attributes};
  if (const int code = MX_ENTITY_ask_partition(geom, &options.partition)) return code;
  ScopedEntityTracking tracking;
  return MX_GEOM_copy(1, &geom, &options, &copy, &tracking);
}

int Transform(MX_GEOM_t geom, MX_TRANSF_t transform, MX_GEOM_t& result) {
  const MX_GEOM_transform_2_o_t options{.o_t_version = 1,
                                        .tolerance = kLinearResolution,
                                        .mode = MX_TRANSFORM_into_copies,
                                        .want_results = true};
  MX_GEOM_t made = MX_ENTITY_null;
  MX_LOGICAL_t exact = false;
  const int code = MX_GEOM_transform_2(1, &geom, transform, &options, &made, &exact);
  result = code == MX_ERROR_none ? made : MX_ENTITY_null;
  return code;
}

}  // namespace mendrix::ToMXApi::Geom
