// The base of the wrappers of curves and surfaces, and the protocol by which geometry is repaired.
//
// A repair runs steps on the wrapper's own data (a B-spline wrapper's cache) and commits: a new
// kernel entity is made from the data and becomes the working entity, and the previous working
// entity is deleted unless it is the original. The original is never changed or deleted here;
// the caller decides what becomes of the working entity.
#pragma once

#include "core/kw/entity.h"

namespace mendrix {

// How many faults a check of a curve or a surface looks for.
inline constexpr int kGeomCheckFaultLimit = 20;

// Whether the kernel's check of the curve or surface runs and finds no fault.
bool ChecksClean(MX_GEOM_t geom, int faultLimit = kGeomCheckFaultLimit);

// Whether the kernel's check finds the curve or surface crossing itself.
bool IntersectsItself(MX_GEOM_t geom);

// What a repair step answers.
enum class StepResult {
  kFailed,
  kNothingDone,  // nothing to do, or nothing could be done
  kChanged,      // the data or the working entity changed, and a commit follows
  kDoneInPlace,  // succeeded without a change that needs committing
};

class KW_Geom : public KW_Entity {
 public:
  explicit KW_Geom(MX_GEOM_t geom) : KW_Entity(geom) {}

  // Appends the faults of the kernel's geometry check, at most kGeomCheckFaultLimit; nothing if the
  // check fails.
  void Check(std::vector<FaultRecord>& faults) final;

  // A new kernel entity made from the wrapper's data, owned by the caller; 0 if none was made.
  // Only the classes that override it may be committed.
  virtual MX_GEOM_t CreateEntity();
  // No class has it; reaching it is a programming error.
  virtual MX_GEOM_t NotImplemented();

  // Read the wrapper's data again from the working entity. False when it has none usable.
  virtual bool RefreshData() { return false; }

  // The repair steps that every class offers. The base has nothing to do.
  virtual StepResult Repair(double /*tolerance*/) { return StepResult::kNothingDone; }
  virtual StepResult Rebuild(double /*tolerance*/) { return StepResult::kNothingDone; }
  // `useCurveData` takes the closure flags from the spline's own data rather than from the
  // parameterisation.
  virtual StepResult RepairEnds(double /*angularTolerance*/, double /*tolerance*/,
                                bool /*useCurveData*/) {
    return StepResult::kNothingDone;
  }
  virtual StepResult CureSelfIntersections(double /*tolerance*/) {
    return StepResult::kNothingDone;
  }

  // These filter the same check: the limit of 20 applies before the filter.
  void FindSelfIntersections(std::vector<FaultRecord>& faults);
  void FindSelfIntOrDegeneracies(std::vector<FaultRecord>& faults);
  void FindDegeneracies(std::vector<FaultRecord>& faults);
  void FindCorruptState(std::vector<FaultRecord>& faults);

  // False also when the check fails.
  bool HasFaults();

  // Makes the wrapper's data the working entity. False, with nothing changed, when no entity could
  // be made.
  bool Commit();

  // While set, a B-surface wrapper's destructor leaves a rebuilt working entity alive.
  bool Keep() const { return keep_; }
  void SetKeep(bool keep) { keep_ = keep; }

 protected:
  // Deletes the working entity unless it is the original, and makes `tag` the working one.
  void ReplaceWorkingEntity(MX_GEOM_t tag);
  // Deletes a working entity that the wrapper made; for destructors, so it lets nothing out.
  void DeleteRebuiltEntity() noexcept;

 private:
  bool keep_ = false;
};

}  // namespace mendrix
