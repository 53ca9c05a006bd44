// The self-heal framework: one curve or surface repaired in place.
//
// A caller fills SelfHealOptions and asks SelfHealFactory::Create for the healer of the
// geometry's kernel class, runs Heal on it and destroys it. A healer finds the faults of its
// geometry (by the kernel's check, or the one fault the caller supplies), turns every fault state
// it knows into a fault object, lets each fault detect and fix itself, checks what the fixes made
// again, and finally puts the results into the model in place of its geometry.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include <vormel/types.h>

#include "kernel/fault_record.h"

namespace mendrix {

class KW_Geom;

struct SelfHealOptions {
  MX_GEOM_t geometry = MX_ENTITY_null;
  bool remove_discontinuity = false;
  bool remove_self_intersections = false;
  bool fix_degeneracies = false;
  bool fix_corrupt_state = false;
  // Attach a new face surface with the session checks off when the checked replacement fails.
  bool force_attach = false;
  // Also try the kernel's own self-intersection fixes, with their extra variants.
  bool kernel_self_int_repair = false;
  double angular_tolerance = 0.0;
  double tolerance = 0.0;
  int version = 0;
  // Take `fault` as the only fault instead of checking the geometry.
  bool use_fault = false;
  FaultRecord fault;
};

// One result geometry of a fix or of a healer.
struct SelfHealFaultInfo {
  MX_GEOM_t geometry = MX_ENTITY_null;  // 0 for none
  // Made as the new surface of the face that uses the healed surface; attach it with `same_sense`.
  bool replaces_face_surface = false;
  bool same_sense = false;
  // Not checked again when the results are rechecked.
  bool skip_check = false;
};

// What a fault object is made from.
struct SelfHealFaultContext {
  FaultRecord fault;
  double tolerance = 0.0;
  double angular_tolerance = 0.0;
  MX_GEOM_t geometry = MX_ENTITY_null;  // the healer's geometry, also for faults of its results
  bool kernel_self_int_repair = false;
  int version = 0;
  // The geometry is used by topology: repairs keep to the region that its faces use.
  bool attached = false;
};

// One fault of a geometry, which analyses and repairs itself. The faulty geometry is the fault
// record's first entity.
class Self_Heal_Fault {
 public:
  explicit Self_Heal_Fault(const SelfHealFaultContext& context);
  virtual ~Self_Heal_Fault() = default;

  Self_Heal_Fault(const Self_Heal_Fault&) = delete;
  Self_Heal_Fault& operator=(const Self_Heal_Fault&) = delete;

  virtual bool Detect() = 0;
  // On success `results` holds what the fix made (possibly nothing).
  virtual bool Fix() = 0;
  virtual bool IsQueryAnswered() const { return false; }

  std::vector<SelfHealFaultInfo> results;
  FaultRecord fault;
  double tolerance = 0.0;
  double angular_tolerance = 0.0;
  MX_GEOM_t geometry = MX_ENTITY_null;
  bool kernel_self_int_repair = false;
  int version = 0;
  bool attached = false;
};

// The base of the faults of surfaces.
class Self_Heal_Surface_Fault : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;

  // Lofts a replacement for the surface (0 for the fault's own) over the region of the face that
  // uses it, steered through the uv point when there is one.
  bool LoftReplacement(MX_SURF_t surf, bool hasUVPoint, const MX_UV_t* uvPoint);
  // Whether the surface lies within the tolerance (the fault's own for 0) of the faulty geometry,
  // at its knot grid over the region.
  bool AcceptReplacement(MX_SURF_t surf, double tolerance);
  // The uv region of the face that uses the surface, or the surface's own.
  bool RegionBox(MX_UVBOX_t& box);
};

// A new fault object for a fault record, or null.
using SelfHealFaultCreator = std::unique_ptr<Self_Heal_Fault> (*)(const SelfHealFaultContext*);

// The kernel geometry check on which the healers find their faults.
struct MXGeomCheck {
  // At most kGeomCheckFaultLimit faults; none when the check fails.
  static int Run(MX_GEOM_t geom, std::vector<FaultRecord>& faults);
};

// The healer of one geometry. Results that no topology uses when the healer is destroyed are
// deleted; a caller that wants to keep one takes it out of `results` first.
template <class Check>
class Self_Heal_Geom {
 public:
  explicit Self_Heal_Geom(const SelfHealOptions& options);
  virtual ~Self_Heal_Geom();

  Self_Heal_Geom(const Self_Heal_Geom&) = delete;
  Self_Heal_Geom& operator=(const Self_Heal_Geom&) = delete;

  virtual bool RepairFault(Self_Heal_Fault* fault);
  // Finds the faults and fixes them.
  virtual bool FindFaults(bool attached);
  // Finds, fixes and puts the results into the model; the post-step runs only after a full fix.
  virtual bool Heal();
  // Puts the results into the model in place of the geometry.
  virtual bool PostStep();
  virtual bool ReplaceByLoft(const std::vector<FaultRecord>& faultRecords, MX_GEOM_t& geometry);
  // Lets each fault fix itself and checks what the fixes made, within a bounded number of tries.
  // True when no fault is left.
  virtual bool FixFaults(bool attached);

  // Turns the faults of the geometry (or the supplied fault) into fault objects; with results
  // present, checks the results instead.
  void CollectFaults(bool attached);
  // Turns the faults of the results into fault objects.
  void RecollectFaults(bool attached);

  // Repairs the fault of the given state on the wrapped geometry, or replaces the geometry by a
  // loft when the wrapper's repair does not give a clean one.
  bool RepairWithWrapper(KW_Geom& wrapper, int faultState);

  bool collected = false;
  std::map<int, SelfHealFaultCreator> creators;
  std::vector<std::unique_ptr<Self_Heal_Fault>> faults;
  std::unique_ptr<SelfHealOptions> options;
  std::vector<SelfHealFaultInfo> results;

 private:
  void AddFaultObjects(const std::vector<FaultRecord>& records, bool attached);
};

extern template class Self_Heal_Geom<MXGeomCheck>;

using SelfHealerCreator = std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> (*)(const SelfHealOptions*);

// The calling thread's healer classes, by kernel class.
class SelfHealFactory {
 public:
  // The healer of the geometry's class, or null for a class without one.
  static std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> Create(const SelfHealOptions* options);
  static std::map<int, SelfHealerCreator>& Registry();

  // Inserts the entry unless the key is present; true when it inserted.
  template <class Creator>
  static bool Register(std::map<int, Creator>& map, int key, Creator creator) {
    return map.emplace(key, creator).second;
  }
};

}  // namespace mendrix
