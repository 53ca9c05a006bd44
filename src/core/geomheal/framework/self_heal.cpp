/*
 * Runs the heal loop for one geometry: it gathers fault records, turns them into fault objects
 * through the healer's `creators`, lets these fix themselves and checks the new geometry again,
 * until no fault object is left or the tries run out. CollectFaults has to come before FixFaults,
 * and PostStep follows only when FixFaults left nothing. `results` carries the state between the
 * steps: while it is empty the geometry itself is examined, and once it is filled the results are.
 * The factory at the end picks the healer by the geometry's kernel class.
 */
#include "core/geomheal/framework/self_heal.h"

#include <mutex>
#include <utility>

#include <vormel/errors.h>

#include "api/recovery.h"
#include "core/geomheal/healers/curve_healers.h"
#include "core/geomheal/healers/surface_healers.h"
#include "core/kw/geom.h"
#include "kernel/common/entity.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

// Fault objects taken out of a healer's list stay alive, and reachable, until the process ends.
void RetireFaults(std::vector<std::unique_ptr<Self_Heal_Fault>>& faults) {
  // Healers on different threads share this one list, so additions are made under the lock. The
  // vector is allocated and not deleted, so no static destructor takes it down at process end.
  static std::mutex guard;
  static auto* retired = new std::vector<Self_Heal_Fault*>;
  const std::lock_guard lock(guard);
  for (auto& fault : faults) retired->push_back(fault.release());
  // After release() the list holds only null pointers, so clearing it destroys no fault.
  faults.clear();
}

}  // namespace

// The fields are copied because AddFaultObjects passes a context that lives only as long as the
// creator call.
Self_Heal_Fault::Self_Heal_Fault(const SelfHealFaultContext& context)
    : fault(context.fault),
      tolerance(context.tolerance),
      angular_tolerance(context.angular_tolerance),
      geometry(context.geometry),
      kernel_self_int_repair(context.kernel_self_int_repair),
      version(context.version),
      attached(context.attached) {}

// Faults gathered before a failure are dropped, so a partial list does not reach the caller. The
// returned code tells a failed check from one that found nothing.
int MXGeomCheck::Run(MX_GEOM_t geom, std::vector<FaultRecord>& faults) {
  const int code = ToMXApi::Geom::CheckFaults(geom, faults, kGeomCheckFaultLimit);
  if (code != MX_ERROR_none) faults.clear();
  return code;
}

// Within the initialiser `options` means the parameter, so the healer gets its own copy and does
// not depend on the lifetime of the caller's structure.
template <class Check>
Self_Heal_Geom<Check>::Self_Heal_Geom(const SelfHealOptions& options)
    : options(std::make_unique<SelfHealOptions>(options)) {}

template <class Check>
Self_Heal_Geom<Check>::~Self_Heal_Geom() {
  faults.clear();
  options.reset();
  // Results that the post-step did not put into the model are not left behind. The first
  // deletion that throws ends the cleaning.
  CleanUp([&] {
    for (const SelfHealFaultInfo& result : results) {
      ToMXApi::Geom::DeleteIfUnused(result.geometry);
    }
  });
}

template <class Check>
bool Self_Heal_Geom<Check>::RepairFault(Self_Heal_Fault* /*fault*/) {
  return false;
}

template <class Check>
bool Self_Heal_Geom<Check>::FindFaults(bool attached) {
  CollectFaults(attached);
  return FixFaults(attached);
}

template <class Check>
bool Self_Heal_Geom<Check>::Heal() {
  return FindFaults(true) && PostStep();
}

template <class Check>
bool Self_Heal_Geom<Check>::PostStep() {
  return false;
}

template <class Check>
bool Self_Heal_Geom<Check>::ReplaceByLoft(const std::vector<FaultRecord>& /*faultRecords*/,
                                          MX_GEOM_t& /*geometry*/) {
  return false;
}

template <class Check>
void Self_Heal_Geom<Check>::AddFaultObjects(const std::vector<FaultRecord>& records,
                                            bool attached) {
  for (const FaultRecord& record : records) {
    const auto creator = creators.find(record.token);
    // A token without a creator is passed over and does not count as a fault left over: if the
    // healer knows one of three reported states, FixFaults works on that one alone.
    if (creator == creators.end()) continue;
    const SelfHealFaultContext context{.fault = record,
                                       .tolerance = options->tolerance,
                                       .angular_tolerance = options->angular_tolerance,
                                       .geometry = options->geometry,
                                       .kernel_self_int_repair = options->kernel_self_int_repair,
                                       .version = options->version,
                                       .attached = attached};
    if (auto fault = creator->second(&context)) faults.push_back(std::move(fault));
  }
}

template <class Check>
void Self_Heal_Geom<Check>::CollectFaults(bool attached) {
  if (!results.empty()) {
    RecollectFaults(attached);
    return;
  }
  std::vector<FaultRecord> records;
  // The supplied fault stands in for the first check only; once there are results, RecollectFaults
  // runs the real check on them.
  if (options->use_fault) {
    records.push_back(options->fault);
  } else {
    Check::Run(options->geometry, records);
  }
  if (records.empty()) {
    // Sound geometry is its own result.
    results.push_back({.geometry = options->geometry});
    return;
  }
  faults.clear();
  AddFaultObjects(records, attached);
}

template <class Check>
void Self_Heal_Geom<Check>::RecollectFaults(bool attached) {
  // The fault objects are let go without being destroyed: the results of their fixes are now
  // the healer's, and destroying a fault may delete what its fix made. A fix that made nothing
  // leaves nothing to check.
  RetireFaults(faults);
  for (const SelfHealFaultInfo& result : results) {
    if (result.skip_check) continue;
    std::vector<FaultRecord> records;
    Check::Run(result.geometry, records);
    AddFaultObjects(records, attached);
  }
  // Tells FixFaults that the results have been checked, so it does not retire the faults that
  // remain at its end.
  collected = true;
}

template <class Check>
bool Self_Heal_Geom<Check>::FixFaults(bool attached) {
  if (faults.empty()) return true;
  // A fix that keeps making faulty geometry cannot loop.
  const size_t limit = 2 * faults.size();
  // Only successful fixes count as attempts, so three faults at the start allow six fixes. After
  // each fix the list is rebuilt and the scan restarts at its first fault; a refused fault only
  // moves the scan on. The limit stays as it is when a later list is longer.
  size_t attempts = 0;
  size_t index = 0;
  while (index < faults.size() && attempts < limit) {
    Self_Heal_Fault& fault = *faults[index];
    if (fault.Detect() && fault.Fix()) {
      // The copy has to come before RecollectFaults, which empties the fault list and reads
      // `results` to know what to check.
      results = fault.results;
      RecollectFaults(attached);
      ++attempts;
      index = 0;
    } else {
      ++index;
    }
  }
  // With no fix made and nothing to recheck, the faults that every fix refused stay: retiring them
  // here would report them healed.
  if (!collected && !results.empty()) RecollectFaults(attached);
  return faults.empty();
}

template <class Check>
bool Self_Heal_Geom<Check>::RepairWithWrapper(KW_Geom& wrapper, int faultState) {
  wrapper.SetKeep(true);
  StepResult result = StepResult::kNothingDone;
  if (faultState == MX_FAULT_self_intersection) {
    // The ends are treated before the crossings. The outcome of RepairEnds is not looked at:
    // CureSelfIntersections alone decides whether the wrapper's geometry is considered.
    wrapper.RepairEnds(options->angular_tolerance, options->tolerance, false);
    result = wrapper.CureSelfIntersections(options->tolerance);
  } else if (faultState == MX_FAULT_degenerate) {
    result = wrapper.Rebuild(options->tolerance);
  } else {
    return false;
  }
  std::vector<FaultRecord> records;
  if (result == StepResult::kChanged && wrapper.Commit() &&
      wrapper.WorkingTag() != MX_ENTITY_null) {
    // An empty list can also come from a failed check, so the code has to be good as well.
    const bool checked = Check::Run(wrapper.WorkingTag(), records) == MX_ERROR_none;
    if (checked && records.empty()) {
      results = {{.geometry = wrapper.WorkingTag()}};
      return true;
    }
  }
  wrapper.SetKeep(false);
  MX_GEOM_t lofted = MX_ENTITY_null;
  // `records` holds the faults still found on the wrapper's geometry, or nothing when it was not
  // checked. The base version of ReplaceByLoft refuses, so a healer without its own ends here with
  // `results` untouched.
  if (!ReplaceByLoft(records, lofted)) return false;
  results = {{.geometry = lofted}};
  return true;
}

// The member templates are defined in this source file and the header declares this instance
// extern, so other sources link to it. Another Check type needs its own instantiation here.
template class Self_Heal_Geom<MXGeomCheck>;

std::map<int, SelfHealerCreator>& SelfHealFactory::Registry() {
  // Each thread has its own map, so no lock is needed; the returned reference is to the calling
  // thread's map.
  thread_local std::map<int, SelfHealerCreator> registry;
  return registry;
}

std::unique_ptr<Self_Heal_Geom<MXGeomCheck>> SelfHealFactory::Create(
    const SelfHealOptions* options) {
  auto& registry = Registry();
  // These run on every call, but Register leaves a present key alone, so an entry put into the
  // thread's registry earlier wins over the one given here.
  Register<SelfHealerCreator>(registry, MX_CLASS_bsurf, &Self_Heal_BSurf::Create);
  Register<SelfHealerCreator>(registry, MX_CLASS_bcurve, &Self_Heal_BCurve::Create);
  Register<SelfHealerCreator>(registry, MX_CLASS_offset, &Self_Heal_Offset::Create);
  Register<SelfHealerCreator>(registry, MX_CLASS_spcurve, &Self_Heal_SPCurve::Create);
  Register<SelfHealerCreator>(registry, MX_CLASS_spun, &Self_Heal_Spun::Create);
  Register<SelfHealerCreator>(registry, MX_CLASS_trcurve, &Self_Heal_Trim_Curve::Create);
  MX_CLASS_t geomClass = MX_CLASS_none;
  // A failed query is treated as no class, so that nothing left in `geomClass` by the call can
  // choose a healer.
  if (ToMXApi::Common::AskEntityClass(options->geometry, geomClass) != MX_ERROR_none) {
    geomClass = MX_CLASS_none;
  }
  const auto creator = registry.find(geomClass);
  if (creator == registry.end()) return nullptr;
  return creator->second(options);
}

}  // namespace mendrix
