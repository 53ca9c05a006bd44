// The wrappers of offset and spun surfaces. They keep no data: their one repair builds a new
// surface of the same kind in the kernel, which becomes the working entity when it checks clean.
// Nothing is deleted when they end, nor when the working entity is replaced.
#pragma once

#include "core/kw/surf.h"

namespace mendrix {

class KW_Offset : public KW_Surf {
 public:
  explicit KW_Offset(MX_OFFSET_t offset) : KW_Surf(offset) {}

  // Makes nothing, so an offset wrapper is never committed.
  MX_GEOM_t CreateEntity() override { return MX_ENTITY_null; }
  bool RefreshData() override { return true; }
  // For an offset of a B-surface that is corrupt: offsets a new approximation of that B-surface
  // by the same distance. kChanged or kFailed, never kNothingDone.
  StepResult Repair(double tolerance) override;
  StepResult CureSelfIntersections(double) override { return StepResult::kFailed; }
};

class KW_Spun : public KW_Surf {
 public:
  explicit KW_Spun(MX_SPUN_t spun) : KW_Surf(spun), spunResult_(spun) {}

  bool RefreshData() override { return true; }
  // For a corrupt spun surface whose profile crosses the axis: spins again the part of the profile
  // on one side of the axis, re-approximated within 1e-6. kChanged or kFailed. Not to be
  // committed: take the result from SpunResult, else the working tag.
  StepResult Repair(double tolerance) override;
  StepResult CureSelfIntersections(double) override { return StepResult::kFailed; }

  // The surface that the last repair made, 0 after a failed one; the surface itself at first.
  MX_SURF_t SpunResult() const { return spunResult_; }

 private:
  MX_SURF_t spunResult_;
};

}  // namespace mendrix
