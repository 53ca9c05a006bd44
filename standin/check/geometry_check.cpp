#include "check/geometry_check.h"

#include "geometry/defects/geometry_faults.h"
#include "model/geom.h"

namespace standin {
namespace {

// The entity that holds the knots of a B-curve, an SP-curve or a trimmed one of either.
Tag KnotHolderOf(Tag curve) {
  const Tag basis = BasisOf(curve);
  return Is(basis, MX_CLASS_spcurve) ? ReadGeom(basis).dependents.back() : basis;
}

MX_FAULT_record_t RecordOf(const GeometryFault& fault, Tag geometry) {
  MX_FAULT_record_t record{fault.token, geometry, 0, {fault.point.x, fault.point.y, fault.point.z}};
  if (fault.token == MX_FAULT_close_knots) record.first = KnotHolderOf(geometry);
  if (fault.token >= MX_FAULT_close_knots && fault.token <= MX_FAULT_close_v_knots) {
    record.second = geometry;
  }
  return record;
}

}  // namespace

std::vector<MX_FAULT_record_t> CheckGeometry(Tag geometry, const GeometryCheck& check) {
  const GeomRecord& geom = ReadGeom(geometry);
  if (check.level == MX_CHECK_geometry_off || (!geom.curve && !geom.surface)) return {};
  const CheckDepth depth =
      check.level == MX_CHECK_geometry_basic ? CheckDepth::kData : CheckDepth::kShape;

  std::vector<MX_FAULT_record_t> records;
  for (const GeometryFault& fault :
       geom.curve ? FaultsOf(*geom.curve, depth) : FaultsOf(*geom.surface, depth)) {
    if (fault.token == MX_FAULT_spcurve_not_g1 && !check.spCurveCorners) continue;
    // Faults of the data come first, so the coarse token is given once unless details follow it.
    if (fault.IsCorruptData() && (check.detailed || records.empty())) {
      records.push_back({MX_FAULT_corrupt, geometry});
    }
    if (!fault.IsCorruptData() || check.detailed) records.push_back(RecordOf(fault, geometry));
  }
  return records;
}

}  // namespace standin
