// The axis that a helical or extruded fit of a face found, as its users keep it per face.
#pragma once

#include <vormel/types.h>

namespace mendrix {

struct SweepAxisRecord {
  // Whether the record holds an axis.
  enum Kind : int { kAxis = 0, kEmpty = 2 };

  int kind = kEmpty;
  double startTurn = 0.0;
  double endTurn = 0.0;
  double pitch = 0.0;
  double radialGrowthPerTurn = 0.0;
  double shortRangeMiddle = 0.0;  // of the fitted face's shorter parameter range
  double longRangeMiddle = 0.0;
  MX_VECTOR_t axisPoint{};
  MX_VECTOR_t axisDirection{};
  bool rightHanded = true;

  // Both answer false, writing nothing, for an empty record.
  static bool AskAxis(const SweepAxisRecord& record, MX_VECTOR_t& point, MX_VECTOR_t& direction);
  static bool AskDirection(const SweepAxisRecord& record, MX_VECTOR_t& direction);
};

// Empties the record; the radial growth is kept.
void ResetSweepAxisRecord(SweepAxisRecord& record);

}  // namespace mendrix
