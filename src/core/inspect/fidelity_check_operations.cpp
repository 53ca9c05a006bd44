// MND_BODY_check_fidelity, MND_TOPOL_check_fidelity and its result's release, and
// MND_BODY_delete_fidelity_info, MND_TOPOL_delete_fidelity_info.
#include <algorithm>
#include <vector>

#include <mendrix/fidelity.h>
#include <vormel/attrib.h>
#include <vormel/errors.h>
#include <vormel/topology.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "core/inspect/fidelity_attrib.h"
#include "core/inspect/fidelity_check.h"
#include "core/inspect/fidelity_operation.h"
#include "kernel/body/geometry.h"
#include "kernel/body/topology.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

using BodyOptions = MND_BODY_check_fidelity_o_t;
using TopolOptions = MND_TOPOL_check_fidelity_o_t;
using DeleteOptions = MND_TOPOL_delete_fidelity_o_t;

// Attributes on entities of every class.
constexpr MX_PART_delete_attribs_o_t kAnyOwner{.o_t_version = 1, .owner_class = MX_CLASS_entity};

// MX_CLASS_topol stands for faces, edges and vertices together, as Visits reads it. The check of a
// single topology has no such option and does not use this list.
constexpr int kTopologyClasses[] = {MX_CLASS_face, MX_CLASS_edge, MX_CLASS_vertex, MX_CLASS_topol};
constexpr int kFindInfidelityTokens[] = {
    MND_BODY_find_infidelity_first, MND_BODY_find_infidelity_worst,
    MND_BODY_find_infidelity_worst_per_entity, MND_BODY_find_infidelity_all};

// The values that both checks share. A tolerance of 0 reports every point off the model.
OptionValues CheckValues(double tolerance, MND_BODY_find_infidelity_t findInfidelity,
                         MX_LOGICAL_t ignoreMissingInfo, MX_LOGICAL_t checkGeometricallyOnly) {
  // Returned without calling Require, so that the body check can add its topology class to the
  // same set before the values are judged. The topology check has nothing to add and calls Require
  // at once.
  OptionValues values;
  values.NotNegative(tolerance)
      .Token(findInfidelity, kFindInfidelityTokens)
      .Logical(ignoreMissingInfo)
      .Logical(checkGeometricallyOnly);
  return values;
}

// The first argument is the class that the options name, the second the class of the pass about to
// start. With MX_CLASS_edge, only the edge pass runs; with MX_CLASS_topol, the face, edge and
// vertex passes all answer true.
bool Visits(MX_CLASS_t topologyClass, MX_CLASS_t visited) {
  return topologyClass == visited || topologyClass == MX_CLASS_topol;
}

// CheckOptions fills options_, Run copies them into check_ and gathers the infidelities there, and
// Output hands these to the caller. The check of a single topology derives from this class: it has
// its own CheckOptions and Run, but shares Output, PrepareCheck and both members.
class VHL_BodyCheckFidelity : public VHL_FidelityOperation {
 public:
  explicit VHL_BodyCheckFidelity(Caller caller) : VHL_FidelityOperation(caller) {}

  int CheckOptions(MX_BODY_t body, const BodyOptions* options) {
    if (!ReadOptions(options, options_,
                     {{&BodyOptions::mnd_version, {.from = 2}},
                      &BodyOptions::tolerance,
                      &BodyOptions::topology_class,
                      &BodyOptions::find_infidelity,
                      &BodyOptions::ignore_missing_info,
                      &BodyOptions::check_geometrically_only,
                      {&BodyOptions::thread_safety_policy, {.from = 3}}})) {
      return MND_ERROR_bad_value;
    }
    // Journalled before the values and the target are judged, so a call refused below has already
    // recorded what it was given. It has to follow ReadOptions, which fills options_.
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddBody(body);
      arguments.AddStructure(options_);
    });
    CheckValues(options_.tolerance, options_.find_infidelity, options_.ignore_missing_info,
                options_.check_geometrically_only)
        .Token(options_.topology_class, kTopologyClasses)
        .Require();
    RequireTarget(body, Targets::kBodies);
    // Comes last, so that the policy, the behaviour version and the target take effect only for a
    // call whose values and body have been accepted.
    return TakeTarget(body, options_.thread_safety_policy, options_.mnd_version);
  }

  // The infidelities go to the caller in kernel memory.
  int Output(int& nInfidelities, MND_BODY_check_fidelity_r_t*& infidelities) const {
    // Cleared first, so that a failed allocation below leaves the caller with no count and no
    // array.
    nInfidelities = 0;
    infidelities = nullptr;
    MND_BODY_check_fidelity_r_t* array = nullptr;
    if (check_.infidelityCount >= 1) {
      // The array is copied from the vector but its length is reported from infidelityCount, so
      // whatever fills `check_` has to keep the two equal. The local pointer keeps the caller's
      // untouched until the copy has succeeded.
      if (const int code = ToMXApi::Common::AllocCopy(check_.infidelities, array)) {
        return Failure(code);
      }
      nInfidelities = check_.infidelityCount;
      infidelities = array;
    }
    JournalReturned([&](JournalArguments& arguments) {
      arguments.AddInt("int", "n_infidelities", nInfidelities);
      arguments.AddStructures("MND_BODY_check_fidelity_r_t", "infidelities", nInfidelities,
                              infidelities);
    });
    return MND_ERROR_no_errors;
  }

 protected:
  // Both Run methods call this before measuring; otherwise the defaults of FidelityCheck would
  // apply instead of the caller's tolerance and mode. It belongs to Run rather than CheckOptions
  // because the derived class fills options_ in its own way. The class to visit and the choice of
  // kernel checks are not copied, but read from options_ directly.
  void PrepareCheck() {
    check_.tolerance = options_.tolerance;
    check_.find_infidelity = options_.find_infidelity;
    check_.ignore_missing_info = options_.ignore_missing_info;
  }

  bool RunsKernelChecks() const { return !options_.check_geometrically_only; }

  BodyOptions options_ = MND_BODY_check_fidelity_o_defaults;
  FidelityCheck check_;

 private:
  // Faces come first, then edges, then vertices, all with the one check_. Since an application
  // entity is measured once, at the first topology that carries it, an entity on both a face and
  // an edge is measured from the face when all classes are visited.
  int Run() override {
    PrepareCheck();
    const MX_CLASS_t visited = options_.topology_class;
    int code = 0;
    // Shares `code` by reference with the passes after it: once a measurement has failed, a later
    // pass returns before it even asks for its topologies, and the first failure is the one
    // reported.
    const auto checkAll = [&](auto ask, MX_CLASS_t topologyClass) {
      if (code != MX_ERROR_none || !Visits(visited, topologyClass)) return;
      std::vector<int> topols;
      ask(target_, topols);
      for (const int topology : topols) {
        // Tested before each topology, so the first infidelity ends the check for the whole body,
        // not just for its class. If the third of ten faces records one, the loop returns at the
        // fourth, and the edge and vertex passes return at their first topology. The other modes
        // go through every topology unless a measurement fails.
        const bool stop =
            check_.find_infidelity == MND_BODY_find_infidelity_first && check_.infidelityCount > 0;
        if (code != MX_ERROR_none || stop) return;
        code = CheckFidelityOfTopols(check_, topology, RunsKernelChecks());
      }
    };
    checkAll([](MX_BODY_t body,
                std::vector<int>& faces) { return ToMXApi::Body::AskFacesVector(body, faces); },
             MX_CLASS_face);
    checkAll([](MX_BODY_t body,
                std::vector<int>& edges) { return ToMXApi::Body::AskEdgesVector(body, edges); },
             MX_CLASS_edge);
    checkAll(ToMXApi::Body::AskVerticesVector, MX_CLASS_vertex);
    return Failure(code);
  }
};

// Translates the options of a single topology into those of a body check, so that the inherited
// PrepareCheck, RunsKernelChecks and Output work unchanged.
class VHL_TopolCheckFidelity final : public VHL_BodyCheckFidelity {
 public:
  explicit VHL_TopolCheckFidelity(Caller caller) : VHL_BodyCheckFidelity(caller) {}

  int CheckOptions(MX_TOPOL_t topology, const TopolOptions* options) {
    if (!ReadOptions(options, topolOptions_,
                     {{&TopolOptions::mnd_version, {.from = 2}},
                      &TopolOptions::tolerance,
                      &TopolOptions::find_infidelity,
                      &TopolOptions::ignore_missing_info,
                      &TopolOptions::check_geometrically_only,
                      {&TopolOptions::thread_safety_policy, {.from = 3}}})) {
      return MND_ERROR_bad_value;
    }
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddEntity("TOPOL", "topol", topology);
      arguments.AddStructure(topolOptions_);
    });
    CheckValues(topolOptions_.tolerance, topolOptions_.find_infidelity,
                topolOptions_.ignore_missing_info, topolOptions_.check_geometrically_only)
        .Require();
    RequireTarget(topology, Targets::kVertexEdgeOrFace);
    // The policy is applied to the topology itself, before the target becomes its body. Calling
    // this any later would set target_ back to the topology.
    if (const int code =
            TakeTarget(topology, topolOptions_.thread_safety_policy, topolOptions_.mnd_version))
      return code;
    // From here on two entities are kept: topology_ is where Run starts measuring, while target_
    // is overwritten with the body that owns it, which is then what GetTargetEntity answers.
    topology_ = topology;
    ToMXApi::Topol::AskBodyByClass(topology, target_);
    // Starting from the defaults gives a defined value to fields without a counterpart here. The
    // thread-safety policy is not carried over, as TakeTarget has already applied it from
    // topolOptions_.
    options_ = MND_BODY_check_fidelity_o_defaults;
    options_.mnd_version = topolOptions_.mnd_version;
    options_.tolerance = topolOptions_.tolerance;
    options_.find_infidelity = topolOptions_.find_infidelity;
    options_.ignore_missing_info = topolOptions_.ignore_missing_info;
    options_.check_geometrically_only = topolOptions_.check_geometrically_only;
    options_.topology_class = ToMXApi::Common::AskEntityClass(topology);
    return MND_ERROR_no_errors;
  }

 private:
  // One call is enough, because CheckFidelityOfTopols itself reaches the other topologies of the
  // body that carry the same application entity.
  int Run() override {
    PrepareCheck();
    return Failure(CheckFidelityOfTopols(check_, topology_, RunsKernelChecks()));
  }

  MX_TOPOL_t topology_ = MX_ENTITY_null;
  TopolOptions topolOptions_ = MND_TOPOL_check_fidelity_o_defaults;
};

// Whether `entity` still has attributes of the definition after a deletion failed.
bool KeepsAttribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef) {
  std::vector<MX_ATTRIB_t> left;
  // A query that fails counts as nothing left, so a failed deletion becomes an error only when
  // remaining attributes have been seen.
  return ToMXApi::Common::AskEntityAttribs(entity, attdef, left) == MX_ERROR_none && !left.empty();
}

// Clears the whole body of fidelity attributes, under the present definition and under two older
// names. The outcome is judged by what remains: a deletion that reports failure but leaves no
// attribute behind still counts as success.
class VHL_BodyDeleteFidelity final : public VHL_FidelityOperation {
 public:
  explicit VHL_BodyDeleteFidelity(Caller caller)
      : VHL_FidelityOperation(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(MX_BODY_t body) {
    JournalReceived([&](JournalArguments& arguments) { arguments.AddBody(body); });
    RequireTarget(body, Targets::kBodies);
    // The call has no options, so the policy is fixed and no behaviour version is passed on.
    return TakeTarget(body, MND_thread_safety_chain);
  }

 private:
  int Run() override {
    std::vector<MX_ATTDEF_t> attdefs{FindOrCreateFidelityAttdef()};
    // The older definitions are only looked up, never created: one that does not exist has no
    // attributes to delete.
    for (const char* older : {kFidelityAttdefName2, kFidelityAttdefName1}) {
      MX_ATTDEF_t attdef = MX_ENTITY_null;
      if (ToMXApi::Common::FindAttdefNamed(older, attdef) == MX_ERROR_none &&
          attdef != MX_ENTITY_null) {
        attdefs.push_back(attdef);
      }
    }
    bool attribsLeft = false;
    for (const MX_ATTDEF_t attdef : attdefs) {
      // Only the first entry can be null, when the present definition could be neither found nor
      // created; the older ones were tested before they were added.
      if (attdef == MX_ENTITY_null) continue;
      int deleted = 0;
      // With kAnyOwner one call reaches the attributes on faces, edges, vertices and other
      // entities of the body, so no walk over its topologies is needed. After a failure the loop
      // still goes on to the next definition.
      if (MX_PART_delete_attribs(target_, 1, &attdef, &kAnyOwner, &deleted) != MX_ERROR_none) {
        std::vector<int> remaining;
        attribsLeft |= ToMXApi::Body::AskPartAttribs(target_, attdef, remaining) == MX_ERROR_none &&
                       !remaining.empty();
      }
    }
    JournalReturned([](JournalArguments&) {});
    return Failure(attribsLeft ? MND_ERROR_kernel_mild : MND_ERROR_no_errors);
  }
};

// Deletes from one topology and, unless the options restrict it, from those that bound it or
// belong to it. It works with the present attribute definition alone.
class VHL_TopolDeleteFidelity final : public VHL_FidelityOperation {
 public:
  explicit VHL_TopolDeleteFidelity(Caller caller)
      : VHL_FidelityOperation(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(MX_TOPOL_t topology, const DeleteOptions* options) {
    if (!ReadOptions(options, options_,
                     {{&DeleteOptions::mnd_version, {.from = 2}},
                      &DeleteOptions::specified_topol_only,
                      {&DeleteOptions::thread_safety_policy, {.from = 3}}})) {
      return MND_ERROR_bad_value;
    }
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddEntity("TOPOL", "topol", topology);
      arguments.AddStructure(options_);
    });
    OptionValues().Logical(options_.specified_topol_only).Require();
    RequireTarget(topology, Targets::kAlsoBodies);
    return TakeTarget(topology, options_.thread_safety_policy, options_.mnd_version);
  }

 private:
  int Run() override {
    const MX_ATTDEF_t attdef = FindOrCreateFidelityAttdef();
    std::vector<int> faces, edges, vertices;
    // With specified_topol_only the three lists stay empty and only the target loses its
    // attributes.
    if (!options_.specified_topol_only) CollectDependents(attdef, faces, edges, vertices);
    bool attribsLeft = false;
    // A failure does not end the deletion: the remaining entities are still treated, and the flag
    // records whether any attribute was seen to survive.
    const auto remove = [&](MX_ENTITY_t entity) {
      int deleted = 0;
      if (MX_ENTITY_delete_attribs(entity, attdef, &deleted) != MX_ERROR_none) {
        attribsLeft |= KeepsAttribs(entity, attdef);
      }
    };
    if (attdef != MX_ENTITY_null) {
      for (const auto* topols : {&faces, &edges, &vertices}) std::ranges::for_each(*topols, remove);
      remove(target_);
    }
    JournalReturned([](JournalArguments&) {});
    return Failure(attribsLeft ? MND_ERROR_kernel_mild : MND_ERROR_no_errors);
  }

  // An edge brings its vertices, a face its edges and vertices, whether or not they carry
  // information. A body brings only topologies that have the attribute. A vertex has no
  // dependents. Edges and vertices are shared between neighbours, so deleting from one face also
  // takes the information from the edges it has in common with the next.
  void CollectDependents(MX_ATTDEF_t attdef, std::vector<int>& faces, std::vector<int>& edges,
                         std::vector<int>& vertices) const {
    switch (ToMXApi::Common::AskEntityClass(target_)) {
      case MX_CLASS_edge: ToMXApi::Edge::AskVerticesVector(target_, vertices); break;
      case MX_CLASS_face:
        ToMXApi::Face::AskEdgesVector(target_, edges);
        ToMXApi::Face::AskVerticesVector(target_, vertices);
        break;
      case MX_CLASS_body:
        ToMXApi::Topol::AskEntitiesByAttdef(target_, attdef, MX_CLASS_face, faces);
        ToMXApi::Topol::AskEntitiesByAttdef(target_, attdef, MX_CLASS_edge, edges);
        ToMXApi::Topol::AskEntitiesByAttdef(target_, attdef, MX_CLASS_vertex, vertices);
        break;
      default: break;
    }
  }

  DeleteOptions options_ = MND_TOPOL_delete_fidelity_o_defaults;
};

// Runs a check of the target's fidelity. After a failed run, though not after refused options, the
// caller is told of no infidelities.
template <class Operation, class Target, class Options>
MND_ERROR_t RunFidelityCheck(const char* name, Target target, const Options* options,
                             int* nInfidelities, MND_BODY_check_fidelity_r_t** infidelities) {
  // Tells a refusal from a later failure. If CheckOptions returns a code or throws, this stays
  // false and the caller's outputs are left as they were.
  bool checked = false;
  const MND_ERROR_t code = RunOperation<Operation>(
      name, {options, nInfidelities, infidelities},
      [&](auto& operation) {
        const int refusal = operation.CheckOptions(target, options);
        checked = refusal == 0;
        return refusal;
      },
      [&](auto& operation) { return operation.Output(*nInfidelities, *infidelities); });
  if (code != MND_ERROR_no_errors && checked) {
    if (nInfidelities != nullptr) *nInfidelities = 0;
    if (infidelities != nullptr) *infidelities = nullptr;
  }
  return code;
}

}  // namespace
}  // namespace mendrix

// __func__ is taken here rather than in the shared template, so that the name handed on is that of
// the exported function.
MND_ERROR_t MND_BODY_check_fidelity(MX_BODY_t body, const MND_BODY_check_fidelity_o_t* options,
                                    int* n_infidelities,
                                    MND_BODY_check_fidelity_r_t** infidelities) {
  return mendrix::RunFidelityCheck<mendrix::VHL_BodyCheckFidelity>(__func__, body, options,
                                                                   n_infidelities, infidelities);
}

MND_ERROR_t MND_TOPOL_check_fidelity(MX_TOPOL_t topology,
                                     const MND_TOPOL_check_fidelity_o_t* options,
                                     int* n_infidelities,
                                     MND_BODY_check_fidelity_r_t** infidelities) {
  return mendrix::RunFidelityCheck<mendrix::VHL_TopolCheckFidelity>(__func__, topology, options,
                                                                    n_infidelities, infidelities);
}

// Resets one record in place and leaves alone a record whose type is 0 or less. The array that
// Output allocated is not freed here.
MND_ERROR_t MND_BODY_check_fidelity_r_f(MND_BODY_check_fidelity_r_t* record) {
  return mendrix::RunExport(__func__, [&] {
    mendrix::RequirePointers({record});
    if (record->type > 0) *record = {};
    return static_cast<int>(MND_ERROR_no_errors);
  });
}

MND_ERROR_t MND_BODY_delete_fidelity_info(MX_BODY_t body) {
  return mendrix::RunOperation<mendrix::VHL_BodyDeleteFidelity>(
      __func__, {}, [&](auto& operation) { return operation.CheckOptions(body); });
}

MND_ERROR_t MND_TOPOL_delete_fidelity_info(MX_TOPOL_t topology,
                                           const MND_TOPOL_delete_fidelity_o_t* options) {
  return mendrix::RunOperation<mendrix::VHL_TopolDeleteFidelity>(
      __func__, {options},
      [&](auto& operation) { return operation.CheckOptions(topology, options); });
}
