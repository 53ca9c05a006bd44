// The wrapper of a body: its checks, and the collapse of its short edges.
#pragma once

#include "core/kw/entity.h"

namespace mendrix {

class KW_Body : public KW_Topol {
 public:
  // What the kernel's body type says; kOther also when it cannot be asked.
  enum class Kind { kMinimum, kWire, kSheet, kSolid, kOther };

  KW_Body(MX_BODY_t body, int behaviourVersion);

  Kind BodyKind() const { return kind_; }

  // Replaces `faults` by those of the full body check.
  void Check(std::vector<FaultRecord>& faults) override;
  // Append.
  virtual void CheckIntoList(std::vector<FaultRecord>& faults);
  // Only the faces with inconsistent loops.
  virtual void CheckState13826(std::vector<FaultRecord>& faults);

  // Merges the vertices of each edge shorter than `minLength` by more than the resolution, where
  // their tolerances and the edge's shape allow it. Always true.
  bool CollapseShortEdges(double minLength, double tolerance);

 private:
  Kind kind_;
  int behaviourVersion_;
};

}  // namespace mendrix
