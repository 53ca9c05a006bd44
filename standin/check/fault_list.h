// Where the parts of the checker put what they find.
#pragma once

#include <algorithm>

#include "check/checker.h"

namespace standin {

class FaultList {
 public:
  explicit FaultList(int limit) : limit_(std::max(limit, 1)) {}

  // Both drop the fault once the list is full.
  void Add(const MX_FAULT_record_t& fault) {
    if (!IsFull()) faults_.push_back(fault);
  }
  void Add(MX_FAULT_t token, Tag first, Tag second = 0, Vec3 point = {}) {
    Add({token, first, second, {point.x, point.y, point.z}});
  }

  int Count() const { return static_cast<int>(faults_.size()); }
  bool IsFull() const { return Count() >= limit_; }
  int Room() const { return std::max(limit_ - Count(), 0); }
  Faults Take() { return std::move(faults_); }

 private:
  int limit_;
  Faults faults_;
};

// The gap that an edge or vertex of this precision may leave.
inline double AllowedGap(double precision) { return std::max(precision, kLengthResolution); }

inline bool Covers(Vertex vertex, Vec3 position) {
  return vertex && vertex.PointTag() &&
         Distance(vertex.Position(), position) <= AllowedGap(vertex.Precision());
}

// The same for many positions, with the vertex read once.
class VertexCover {
 public:
  explicit VertexCover(Vertex vertex) : hasPoint_(vertex && vertex.PointTag()) {
    if (!hasPoint_) return;
    position_ = vertex.Position();
    reach_ = AllowedGap(vertex.Precision());
  }

  bool Covers(Vec3 position) const { return hasPoint_ && Distance(position_, position) <= reach_; }

 private:
  bool hasPoint_;
  Vec3 position_;
  double reach_ = 0;
};

}  // namespace standin
