// The trim data of a surface as a tree of trim sets, loops and SP-curves, and the repairs made on
// it in place: short, coincident and spiking SP-curves removed, the SP-curves of each loop turned
// head to tail, and consecutive ones that overshoot each other trimmed or, where a gap opens
// between them, extended. The kernel SP-curves are deleted or replaced as the repairs go; the tree
// itself only holds wrappers of them.
#pragma once

#include <memory>
#include <vector>

#include <vormel/sheets.h>

#include "core/kw/spcurve/kw_spcurve.h"

namespace mendrix {

// The flags of the gap and intersection pass.
inline constexpr int kTrimIntersections = 2;
inline constexpr int kCloseTrimGaps = 4;

// One SP-curve of a loop. Its interval is the trim interval until the curve is replaced, and then
// the new curve's own.
class VHL_TrimDataSPCurve : public KW_SPCurve {
 public:
  VHL_TrimDataSPCurve(MX_SPCURVE_t spcurve, const MX_INTERVAL_t& interval);

  // The length of the whole SP-curve, measured once until the curve changes: 0 where the kernel
  // finds nothing to measure, -1 after another failure.
  double Length() override;
  bool SetCurve(MX_SPCURVE_t spcurve, bool reload) override;

  bool lengthKnown = false;
  double length = 0.0;
};

class VHL_TrimLoop {
 public:
  virtual ~VHL_TrimLoop() = default;

  // Deletes the item's SP-curve and the item, and clears the caller's pointer. False, with
  // nothing changed, when the kernel refuses the deletion or the item is not in the loop.
  bool DeleteItem(VHL_TrimDataSPCurve** item);
  // Deletes the shorter of each pair of neighbours that coincide, unless both are about as long.
  // False for a loop of fewer than two.
  bool RemoveCoincidentSPCurves(double tolerance);
  // Where the shorter of two neighbours runs back along the longer: 3 when both were removed,
  // 1 or 2 when the short one went and the long one was cut back (or stayed), 0 for no spike and
  // -1 when nothing could be done.
  int RemoveSpikes(VHL_TrimDataSPCurve* a, VHL_TrimDataSPCurve* b, double tolerance);
  // Reverses the SP-curves that run against their neighbours.
  void OrientSPCurves(double tolerance);
  // Trims `a` and the `b` that follows it back to where they cross, or closes the gap between them.
  void TrimIntersections(VHL_TrimDataSPCurve* a, VHL_TrimDataSPCurve* b, double tolerance,
                         int flags);

  std::vector<std::unique_ptr<VHL_TrimDataSPCurve>> items;

 private:
  // The kernel deletion of an item's SP-curve.
  bool DeleteCurveOf(VHL_TrimDataSPCurve& item) const;
};

class VHL_TrimSet {
 public:
  virtual ~VHL_TrimSet() = default;

  std::vector<std::unique_ptr<VHL_TrimLoop>> loops;
};

class VHL_TrimData {
 public:
  // Consecutive SP-curves of the same set and loop share a loop; an index that comes back after
  // another starts a new set or loop, and so does every new set.
  explicit VHL_TrimData(const MX_SURF_trim_data_t& trimData);
  virtual ~VHL_TrimData() = default;

  // Writes the tree into arrays from the kernel's memory, numbering the sets and the loops from 1,
  // the loops across all sets.
  int Export(MX_SURF_trim_data_t& trimData) const;
  // Reverses every loop; false at the first SP-curve that cannot be reversed.
  bool Reverse();
  bool RemoveSmallSPCurves(double minLength);
  // False when a loop of fewer than two ends the pass.
  bool RemoveCoincidentSPCurves(double tolerance);
  // False when a loop of fewer than four ends the pass.
  bool RemoveSpikes(double tolerance);
  bool CloseGapsAndIntersections(double tolerance, int flags);

  std::vector<std::unique_ptr<VHL_TrimSet>> sets;
};

// Replaces the item's SP-curve by one over the part of it before (or after) t. False, with the item
// unchanged, when none can be made.
bool RebuildSPCurveAsBCurve(VHL_TrimDataSPCurve& item, double t);
bool RebuildSPCurveTailAsBCurve(VHL_TrimDataSPCurve& item, double t);

// Extends or trims two consecutive SP-curves so that they meet, where the gap between them is at
// most thirty times the tolerance.
void CloseTrimGap(VHL_TrimDataSPCurve& a, VHL_TrimDataSPCurve& b, double tolerance, int flags);

}  // namespace mendrix
