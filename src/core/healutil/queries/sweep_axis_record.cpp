/*
 * Hands out the axis held in a record only while its kind marks one as present, and empties a
 * record by assigning it a default-built one.
 */
#include "core/healutil/queries/sweep_axis_record.h"

namespace mendrix {

bool SweepAxisRecord::AskAxis(const SweepAxisRecord& record, MX_VECTOR_t& point,
                              MX_VECTOR_t& direction) {
  if (record.kind != kAxis) return false;
  point = record.axisPoint;
  direction = record.axisDirection;
  return true;
}

bool SweepAxisRecord::AskDirection(const SweepAxisRecord& record, MX_VECTOR_t& direction) {
  if (record.kind != kAxis) return false;
  direction = record.axisDirection;
  return true;
}

void ResetSweepAxisRecord(SweepAxisRecord& record) {
  // Saved first, because the assignment below returns every member to its default.
  const double growth = record.radialGrowthPerTurn;
  record = SweepAxisRecord{};
  record.radialGrowthPerTurn = growth;
}

}  // namespace mendrix
