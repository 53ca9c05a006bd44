/*
 * Takes a call to heal and sew sheet bodies from its arguments to its returned arrays.
 * CheckOptions validates the input, fixes the behaviour version and fills workingBodies_, either
 * with the caller's own bodies or with copies. Run then heals those, sews them, fills holes on
 * request and builds the fault lists, passing its results on through members. Output hands the
 * arrays to the caller, and the destructor releases whatever was not handed over. Output must
 * therefore follow a successful run, and Run needs the state that CheckOptions leaves.
 */
#include "core/bodyheal/sewing/heal_and_sew.h"

#include <algorithm>
#include <cmath>

#include <vormel/entity.h>
#include <vormel/errors.h>

#include "api/options_layout.h"
#include "api/recovery.h"
#include "api/version.h"
#include "api/versioned_setting.h"
#include "core/bodyheal/operations/clean_setup.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/threads.h"

namespace mendrix {
namespace {

using Options = MND_BODY_heal_and_sew_o_t;

// Reference instances refuse the call from this release.
bool RefusesInstancedParts() { return BehaviourAtLeast(Release(32, 1, 1)); }
// From this release a copy made under the kernel-checked policy stays in the body's partition.
bool CopiesIntoOwnPartition() { return BehaviourAtLeast(Release(36, 1, 0)); }

// Whether the sheets are cleaned at a tolerance that grows more slowly than the sewing's.
const VersionedInt kGradedSheetTolerance(0, {{0, Release(15, 0, 0)}, {1, Release(15, 1, 0)}});

// The code by which the call ends when a body's part has reference instances.
constexpr int kInstancedPart = 9014;

constexpr Options kDefaultOptions = MND_BODY_heal_and_sew_o_defaults;

// Every layout keeps its fields where the newest has them: the behaviour version fills room that
// the first two leave empty.
std::unique_ptr<Options> CopyOptions(const Options* given) {
  if (given == nullptr) return nullptr;
  // Starting from the defaults gives a value to each field that an older layout lacks: a caller
  // with layout 4 gets the default thread_safety_policy, which is read only from layout 5 on.
  auto copy = std::make_unique<Options>(kDefaultOptions);
  const bool known = ReadOptions(given, *copy,
                                 {{&Options::mnd_version, {.from = 3, .slot = 1}},
                                  &Options::angular_tolerance,
                                  &Options::replace_missing_geometry,
                                  {&Options::heal_and_sew_copies, {.from = 2}},
                                  {&Options::shared_pmark, {.from = 4}},
                                  {&Options::thread_safety_policy, {.from = 5}}});
  // The move is needed because a local named inside a conditional expression is not moved
  // implicitly, and a unique_ptr cannot be copied.
  return known ? std::move(copy) : nullptr;
}

// The first failure of the checks of one body, in their order; 0 when it passes. A tag that names
// no live entity is the wrong entity, as for every other call that takes a body, not a body in
// another partition.
int CheckBody(MX_BODY_t body, MX_PARTITION_t firstPartition) {
  MX_PARTITION_t partition = 0;
  const MX_ERROR_t asked = MX_ENTITY_ask_partition(body, &partition);
  if (asked == MX_ERROR_dead_tag) return MND_ERROR_wrong_entity;
  // A partition of 0 is refused even when firstPartition is 0 too, so two failed queries never
  // count as a match.
  if (asked != MX_ERROR_none || partition == 0 || partition != firstPartition) {
    return MND_ERROR_not_in_same_partition;
  }
  bool isBody = false;
  if (ToMXApi::Common::IsBody(body, isBody) != MX_ERROR_none || !isBody) {
    return MND_ERROR_wrong_entity;
  }
  bool isCompound = false;
  if (ToMXApi::Body::AskConfig(body, isCompound) != MX_ERROR_none) return MND_ERROR_wrong_entity;
  if (isCompound) return MND_ERROR_compound_body;
  bool hasMeshGeometry = false;
  if (ToMXApi::Body::CategoriseGeom(body, hasMeshGeometry) != MX_ERROR_none) {
    return MND_ERROR_wrong_entity;
  }
  // Compound and mesh bodies are sorted out before the sheet test so that they get their own codes
  // instead of the general wrong entity.
  if (hasMeshGeometry) return MX_ERROR_mesh_not_supported;
  bool isSheet = false;
  if (ToMXApi::Body::IsType5602(body, isSheet) != MX_ERROR_none || !isSheet) {
    return MND_ERROR_wrong_entity;
  }
  return MND_ERROR_no_errors;
}

bool HasInstancedPart(MX_BODY_t body) {
  MX_PART_t part = MX_ENTITY_null;
  bool isInstanced = false;
  // The order matters, since the second query reads the part that the first one wrote. A query
  // that fails counts as no instances, so it does not refuse the call.
  return ToMXApi::Common::AskEntityPart(body, part) == MX_ERROR_none &&
         ToMXApi::Body::HasRefInstances(part, isInstanced) == MX_ERROR_none && isInstanced;
}

}  // namespace

VHL_BodyHealAndSew::VHL_BodyHealAndSew(Caller caller)
    : VHL_API(caller, {.useWorkPartition = true, .undoesFailedWork = true}) {}

VHL_BodyHealAndSew::~VHL_BodyHealAndSew() {
  CleanUp([&] {
    // The copies were made before the work's mark, which would bring them back.
    if (deletesCopies_) {
      UndoUnkeptWork();
      for (const MX_BODY_t copy : workingBodies_) DeleteWorkingCopy(copy, MX_ENTITY_null);
    }
    FreeSewFaults(sewFaults_);
    // Results that no output handed over.
    if (outFaultLists_ != nullptr) {
      // Runs only while outFaultLists_ is still owned here, with one list per result body. Memory
      // is freed from the inside out: the entities of each fault, then the fault array, then the
      // outer arrays.
      for (std::size_t list = 0; list < resultBodies_.size(); ++list) {
        MND_BODY_fault_list_r_t& faults = outFaultLists_[list];
        for (int fault = 0; fault < faults.n_faults; ++fault) {
          ToMXApi::Common::FreeMemory(faults.faults[fault].entities);
        }
        ToMXApi::Common::FreeMemory(faults.faults);
      }
    }
    ToMXApi::Common::FreeEach({outFaultLists_, outBodies_});
  });
}

// Bad arguments come back as a return code, whereas a failing body or a thread safety conflict is
// thrown as a mild error. No copy is made until these checks have passed.
int VHL_BodyHealAndSew::CheckOptions(int nBodies, const MX_BODY_t* bodies, double tolerance,
                                     const MND_BODY_heal_and_sew_o_t* options) {
  options_ = CopyOptions(options);
  if (!options_) return MND_ERROR_bad_value;
  // A negative count must be stopped here because it is later cast to size_t, where -1 would
  // become an enormous span length. An empty call with a null array is accepted.
  if (nBodies < 0 || (nBodies > 0 && bodies == nullptr) || !std::isfinite(tolerance) ||
      !std::isfinite(options_->angular_tolerance)) {
    return MND_ERROR_bad_value;
  }
  // Journalled before the bodies are checked, so a call refused for one of its bodies still
  // appears with its arguments.
  LogOptions(nBodies, bodies, tolerance);
  if (nBodies > 0) {
    MX_PARTITION_t firstPartition = 0;
    // The result can be ignored: a dead first tag is reported by CheckBody at index 0, before
    // partitions are compared.
    MX_ENTITY_ask_partition(bodies[0], &firstPartition);
    for (int index = 0; index < nBodies; ++index) {
      if (const int code = CheckBody(bodies[index], firstPartition)) {
        throw CKWMildErrorException(code);
      }
    }
  }
  const std::span<const MX_BODY_t> given(bodies, static_cast<std::size_t>(nBodies));
  switch (options_->thread_safety_policy) {
    case MND_thread_safety_chain:
      SetThreadSafetyMode(ThreadSafetyMode::kThreadChain);
      if (!GetThreadChainGuard().RequireChain()) {
        throw CKWMildErrorException(MND_ERROR_thread_safety_conflic);
      }
      break;
    case MND_thread_safety_held_partition: {
      SetThreadSafetyMode(ThreadSafetyMode::kKernelChecked);
      bool held = false;
      if (ToMXApi::Common::AreEntitiesInHeldPartitions(given, held) != MX_ERROR_none || !held) {
        throw CKWMildErrorException(MND_ERROR_thread_safety_conflic);
      }
      break;
    }
    default: return MND_ERROR_bad_value;
  }
  // Has to precede the copying, because CopiesIntoOwnPartition depends on the behaviour in effect,
  // as does the version stored at the end.
  if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
  nInputBodies_ = nBodies;
  // Only the pointer is kept, so the caller's array must outlive the use of GetTargetEntity.
  inputBodies_ = bodies;
  if (options_->heal_and_sew_copies == MND_ENTITY_copy_input_no) {
    // Here the caller's bodies are worked on directly; deletesCopies_ stays false, which keeps the
    // destructor from deleting them.
    workingBodies_.assign(given.begin(), given.end());
  } else {
    const bool intoOwnPartition = CopiesIntoOwnPartition() && options_->thread_safety_policy ==
                                                                  MND_thread_safety_held_partition;
    // Set before the first copy, so that an exception partway through the loop still leaves the
    // finished copies to be deleted by the destructor.
    deletesCopies_ = true;
    for (const MX_BODY_t body : given) {
      MX_ENTITY_t copy = MX_ENTITY_null;
      if (intoOwnPartition) {
        ToMXApi::Common::CopyEntityToPartition(body, copy);
      } else {
        ToMXApi::Common::CopyEntity(body, copy);
      }
      workingBodies_.push_back(copy);
    }
  }
  tolerance_ = tolerance;
  behaviourVersion_ = BehaviourInEffect();
  return MND_ERROR_no_errors;
}

bool VHL_BodyHealAndSew::PrepareRollback() {
  // Needs the list that CheckOptions fills, so it must come after it.
  return GetRollbackHandler().MoveBodiesToWorkPartitionForSew(workingBodies_);
}

MX_ENTITY_t VHL_BodyHealAndSew::GetTargetEntity() const {
  return nInputBodies_ > 0 && inputBodies_ != nullptr ? inputBodies_[0] : MX_ENTITY_null;
}

MX_PMARK_t VHL_BodyHealAndSew::GetSharedPmark() const {
  return options_ ? options_->shared_pmark : 0;
}

double VHL_BodyHealAndSew::SheetCleanTolerance() const {
  const double t = tolerance_;
  // The older rule is a flat 4%: a sewing tolerance of 1e-3 gives 4e-5.
  if (kGradedSheetTolerance.Select().value == 0) return 0.04 * t;
  // Piecewise linear: steep for fine sewing, ever flatter for coarse.
  const auto stretch = [t](double from, double to, double slope) {
    return t > from ? slope * (std::min(t, to) - from) : 0.0;
  };
  // Each stretch adds only the part of the tolerance inside its range, so the curve has no jumps.
  // For 1e-3 the sum is 1e-7 + 2.475e-6 + 9.9e-5, about 1.016e-4. Tolerances up to 1e-7 give 1e-7,
  // and those above 100 give no more than 100 does, about 0.101.
  return 1e-7 + stretch(1e-7, 1e-5, 0.25) + stretch(1e-5, 1e-3, 0.1) + stretch(1e-3, 0.1, 0.01) +
         stretch(0.1, 100, 0.001);
}

int VHL_BodyHealAndSew::Run() {
  if (RefusesInstancedParts() && std::ranges::any_of(workingBodies_, HasInstancedPart)) {
    throw CKWMildErrorException(kInstancedPart);
  }
  const double sheetTolerance = SheetCleanTolerance();
  // Stays at 4% whichever rule the sheet tolerance follows.
  duplicateTolerance_ = 0.04 * tolerance_;
  std::vector<int> healed;
  HealSheets(sheetTolerance, healed);
  SewBodies(std::move(healed), duplicateTolerance_);
  // Holes are filled before the fault list is built, so that the list describes the bodies as they
  // are returned.
  if (options_->replace_missing_geometry) FillHoles();
  return BuildFaultList();
}

int VHL_BodyHealAndSew::Output(int& nBodies, MX_BODY_t*& bodies,
                               MND_BODY_fault_list_r_t*& faultLists) {
  nBodies = static_cast<int>(resultBodies_.size());
  // Emptying the members passes ownership on; otherwise the destructor would free arrays that the
  // caller now holds.
  bodies = std::exchange(outBodies_, nullptr);
  faultLists = std::exchange(outFaultLists_, nullptr);
  // From here the destructor neither undoes the work nor deletes the copies, which may be among
  // the returned bodies.
  deletesCopies_ = false;
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddEntities("BODY", "returned_bodies", resultBodies_);
    arguments.AddStructures("MND_BODY_fault_list_r_t", "faults_list", nBodies, faultLists);
  });
  return MND_ERROR_no_errors;
}

void VHL_BodyHealAndSew::LogOptions(int nBodies, const MX_BODY_t* bodies, double tolerance) const {
  // The copy, in the newest layout: fields that the caller's layout lacks show their defaults.
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddEntities("BODY", "bodies",
                          std::span<const MX_BODY_t>(bodies, static_cast<std::size_t>(nBodies)));
    arguments.AddDouble("tolerance", tolerance);
    arguments.AddStructure(*options_);
  });
}

}  // namespace mendrix
