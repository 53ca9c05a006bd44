// The wrapper of a face: its checks and its sliver tests.
#pragma once

#include "core/kw/entity.h"

namespace mendrix {

class KW_Face : public KW_Topol {
 public:
  explicit KW_Face(MX_FACE_t face) : KW_Topol(face) {}

  // Leaves `faults` as it is: a face is checked only through the calls below.
  void Check(std::vector<FaultRecord>& faults) override;
  // These append. All faults of the face check:
  virtual void CheckIntoList(std::vector<FaultRecord>& faults);
  // Places where the boundary crosses itself, whose entities are a pair of fins of the face.
  virtual void CheckState13804(std::vector<FaultRecord>& faults);
  // Inconsistent loops.
  virtual void CheckState13826(std::vector<FaultRecord>& faults);

  // Whether the face is everywhere narrower than the width (see IsSliverFace).
  bool IsSliver(double width);
  bool IsSliverMeasured(double width, double& measuredWidth);

  // A cheaper test by whole edges: whether the face's one loop runs back along itself within the
  // distance. False also when a query fails.
  bool IsNarrowByEdges(double distance);
};

}  // namespace mendrix
