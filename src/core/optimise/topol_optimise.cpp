/*
 * Takes a call to simplify the faces of a body from its raw arguments to its returned arrays.
 * CheckOptions copies, journals and checks the input and leaves it in members, among them the
 * target faces, the body, the tolerances and the behaviour version. FillResults relies on those
 * members: it compares the faces recorded as changed with the targets that still exist and copies
 * the survivors and their changed edges into allocated arrays. The exported functions at the end
 * tie the two steps together and release those arrays again.
 */
#include "core/optimise/topol_optimise.h"

#include <algorithm>

#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/version.h"
#include "core/asolver/edges/edge_record.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/threads.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/queries.h"
#include "kernel/topol/boxes.h"
#include "kernel/topol/queries.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

using Options = MND_TOPOL_optimise_o_t;

// Releases before which options that did not exist yet keep their defaults.
constexpr int kSharesSurfacesFrom = Release(26, 0, 0);
constexpr int kReparameterisesFrom = Release(28, 1, 0);
constexpr int kSimplifiesMeshFrom = Release(33, 1, 0);

// From 28.1 the edge attributes of the targets go with the output.
bool DeletesEdgeAttribsOnOutput(int version) {
  return IsVersionAtLeast(version, Release(28, 1, 0));
}

// The healed mark of an edge record that a pass changed.
constexpr int kChangedEdgeMark = 2;

}  // namespace

// Relies on the enumerators of PassResult being ordered from best to worst: kSomeFailed with
// kFailed gives kFailed. A new value must be placed by its severity.
PassResult Combine(PassResult a, PassResult b) { return std::max(a, b); }

VHL_TopolOptimise::VHL_TopolOptimise(Caller caller)
    : VHL_API(caller, {.chain = MX_THREAD_chain_exclusive, .undoesFailedWork = true}) {}

VHL_TopolOptimise::~VHL_TopolOptimise() = default;

bool VHL_TopolOptimise::CopyOptions(const Options* options) {
  // The copy starts as the defaults, so a null pointer is a complete request, and a field that
  // ReadOptions leaves alone keeps its default.
  options_ = Options MND_TOPOL_optimise_o_defaults;
  if (options == nullptr) return true;
  if (!ReadOptions(options, *options_,
                   {{&Options::mnd_version, {.from = 3}},
                    &Options::simplify_faces,
                    &Options::surface_fit_tolerance,
                    &Options::improve_edge_accuracy,
                    &Options::edge_tolerance,
                    &Options::merge_geoms_topols,
                    &Options::blend_treatment,
                    {&Options::avoid_fa_fa, {.from = 2}},
                    {&Options::shared_pmark, {.from = 4}},
                    {&Options::surface_sharing, {.from = 5}},
                    {&Options::reparam_surfaces, {.from = 6}},
                    {&Options::simplify_mesh, {.from = 7}},
                    {&Options::mesh_fit_tolerance, {.from = 7}},
                    {&Options::thread_safety_policy, {.from = 8}}})) {
    // Emptying the optional again makes GetSharedPmark give 0 rather than a value from a half-read
    // structure.
    options_.reset();
    return false;
  }
  const Options defaults = MND_TOPOL_optimise_o_defaults;
  const int requested = options_->mnd_version;
  // Options newer than the requested version are put back to their defaults. A request for 27.0
  // keeps surface_sharing (from 26.0) but loses reparam_surfaces (28.1) and simplify_mesh (33.1).
  // A value below 1 leaves all three as given.
  if (requested >= 1) {
    if (requested < kSharesSurfacesFrom) options_->surface_sharing = defaults.surface_sharing;
    if (requested < kReparameterisesFrom) options_->reparam_surfaces = defaults.reparam_surfaces;
    if (requested < kSimplifiesMeshFrom) options_->simplify_mesh = defaults.simplify_mesh;
  }
  return true;
}

// Reads options_ without a test, so CopyOptions must have succeeded before.
void VHL_TopolOptimise::LogOptions(int nTopols, const MX_TOPOL_t* topols) const {
  JournalReceived([&](JournalArguments& arguments) {
    // A null array is journalled as an empty list; the target check refuses it afterwards.
    const std::size_t count = topols != nullptr && nTopols > 0 ? std::size_t(nTopols) : 0;
    arguments.AddEntities("TOPOL", "topols", {topols, count});
    arguments.AddStructure(*options_);
  });
}

// Accepts either a single body or faces that all belong to one body. The first entity decides
// which body that is, and the others are measured against it.
int VHL_TopolOptimise::ClassifyTargets(int nTopols, const MX_TOPOL_t* topols) {
  if (nTopols < 1 || topols == nullptr) return MND_ERROR_bad_value;
  MX_BODY_t body = MX_ENTITY_null;
  bool compound = false;
  bool mesh = false;
  if (Topol::AskBodyByClass(topols[0], body) != MX_ERROR_none ||
      Body::AskConfig(body, compound) != MX_ERROR_none)
    return MND_ERROR_wrong_entity;
  if (compound) return MND_ERROR_compound_body;
  if (Body::CategoriseGeom(body, mesh) != MX_ERROR_none) return MND_ERROR_wrong_entity;
  // A body must stand alone: a body followed by one of its faces is refused as a bad value, not as
  // a wrong entity.
  if (topols[0] == body) {
    if (nTopols != 1) return MND_ERROR_bad_value;
    bool isBody = false;
    if (Common::IsBody(topols[0], isBody) != MX_ERROR_none || !isBody)
      return MND_ERROR_wrong_entity;
    if (Topol::AskBodyConfigFlag(topols[0], compound) != MX_ERROR_none)
      return MND_ERROR_wrong_entity;
    if (compound) return MND_ERROR_compound_body;
    if (Body::CategoriseGeom(body, mesh) != MX_ERROR_none) return MND_ERROR_wrong_entity;
    bool typeKnown = false;
    if (Body::IsType5601To5604(body, typeKnown) != MX_ERROR_none || !typeKnown)
      return MND_ERROR_wrong_entity;
    return MND_ERROR_no_errors;
  }
  // The loop starts at 0 because the first entity has so far only been shown to have a body, not
  // to be a face. Faces of two different bodies fail on the owner test. A face given twice passes.
  for (int i = 0; i < nTopols; ++i) {
    bool isFace = false;
    MX_BODY_t owner = MX_ENTITY_null;
    if (Face::IsFace(topols[i], isFace) != MX_ERROR_none || !isFace ||
        Face::AskBody(topols[i], owner) != MX_ERROR_none || owner != body)
      return MND_ERROR_wrong_entity;
  }
  return MND_ERROR_no_errors;
}

// Stores the targets in members and expects ClassifyTargets to have accepted them. For a body the
// target list is all of its faces, so the code after this deals with faces in both cases.
bool VHL_TopolOptimise::CheckTargets(int nTopols, const MX_TOPOL_t* topols) {
  if (nTopols == 1) {
    MX_CLASS_t topolClass = MX_CLASS_none;
    if (Common::AskEntityClass(topols[0], topolClass) != MX_ERROR_none) return false;
    if (topolClass == MX_CLASS_body) {
      body_ = topols[0];
      if (Body::AskFacesVector(body_, targetFaces_) != MX_ERROR_none) return false;
    } else if (topolClass == MX_CLASS_face) {
      targetFaces_ = {topols[0]};
    } else {
      return false;
    }
  } else if (nTopols > 1) {
    targetFaces_.assign(topols, topols + nTopols);
  } else {
    return true;
  }
  // The body is still null only when faces were given. The first face is enough to find it, as all
  // of them share one body.
  if (body_ == MX_ENTITY_null && Face::AskBody(targetFaces_.front(), body_) != MX_ERROR_none)
    return false;
  return Topol::FindBox(body_, bodyBox_) == MX_ERROR_none;
}

// The order of the steps matters: the options are copied before anything reads them, the call is
// journalled before the checks that may refuse it, and the topologies are classified before their
// first element is used.
int VHL_TopolOptimise::CheckOptions(int nTopols, const MX_TOPOL_t* topols, const Options* options) {
  if (!CopyOptions(options)) return MND_ERROR_bad_value;
  const Options& copy = *options_;
  simplifyFaces_ = copy.simplify_faces == MND_optimise_simplify_yes;
  improveEdgeAccuracy_ = copy.improve_edge_accuracy == MND_optimise_edge_acc_yes;
  // The choice of both sets this flag and mergeTopols_, so the passes can test each kind of merge
  // by itself.
  mergeGeoms_ = copy.merge_geoms_topols == MND_optimise_merge_geoms ||
                copy.merge_geoms_topols == MND_optimise_merge_both;
  mergeTopols_ = copy.merge_geoms_topols == MND_optimise_merge_topols ||
                 copy.merge_geoms_topols == MND_optimise_merge_both;
  surfaceFitTolerance_ = copy.surface_fit_tolerance;
  edgeTolerance_ = copy.edge_tolerance;
  meshFitTolerance_ = copy.mesh_fit_tolerance;
  surfaceSharing_ = copy.surface_sharing == MND_GEOM_share_yes;
  // Any token other than ignore or identify ends up as kMerge.
  blendMode_ = copy.blend_treatment == MND_optimise_blend_ignore     ? BlendMode::kIgnore
               : copy.blend_treatment == MND_optimise_blend_identify ? BlendMode::kIdentify
                                                                     : BlendMode::kMerge;
  avoidFaFa_ = copy.avoid_fa_fa == MND_avoid_fa_fa_yes;
  reparamSurfaces_ = copy.reparam_surfaces == MND_SURF_reparam_yes;
  simplifyMesh_ = copy.simplify_mesh == MND_mesh_simplify_yes;
  LogOptions(nTopols, topols);
  // Every token has a meaning of its own (a merge token outside the three merges nothing), so only
  // the tolerances can be refused.
  if (const int code = OptionValues()
                           .NotNegative(copy.surface_fit_tolerance)
                           .NotNegative(copy.edge_tolerance)
                           .NotNegative(copy.mesh_fit_tolerance)
                           .Refusal())
    return code;
  // Must come before the thread safety step, which reads topols[0] and would otherwise meet a null
  // or empty array. Unlike a refused tolerance, a refused target leaves by an exception.
  if (const int code = ClassifyTargets(nTopols, topols)) throw CKWMildErrorException(code);
  if (AppliesThreadSafetyPolicy()) {
    if (const int code = ApplyThreadSafetyPolicy(copy.thread_safety_policy, topols[0])) return code;
    // Every given topology has to lie in a held partition. A query that fails is treated like one
    // that answers no.
    if (IsKernelCheckedThreadSafety()) {
      bool held = false;
      if (Common::AreEntitiesInHeldPartitions({topols, std::size_t(nTopols)}, held) !=
              MX_ERROR_none ||
          !held)
        throw CKWMildErrorException(MND_ERROR_thread_safety_conflic);
    }
  }
  if (const int code = ApplyBehaviourVersion(copy.mnd_version)) return code;
  const bool taken = CheckTargets(nTopols, topols);
  // Read back after ApplyBehaviourVersion instead of being copied from the option, so the version
  // tests of the passes follow the behaviour actually in effect.
  version_ = BehaviourInEffect();
  return taken ? MND_ERROR_no_errors : MND_ERROR_bad_value;
}

// Must run after the passes, since it reads the faces they recorded and the marks they left on
// edges.
int VHL_TopolOptimise::FillResults(MND_TOPOL_optimise_r_t& results) {
  // A target may have disappeared during the run, for instance in a merge. With targets 10, 11 and
  // 12, of which 11 is gone, and 11 and 12 recorded as changed, only 12 is reported.
  std::set<int> live;
  for (const int face : targetFaces_) {
    bool isFace = false;
    if (Face::IsFace(face, isFace) == MX_ERROR_none && isFace) live.insert(face);
  }
  std::vector<int> faces;
  std::ranges::copy_if(optimisedFaces_, std::back_inserter(faces),
                       [&](int face) { return live.contains(face); });
  // Edges are looked for on the reported faces only, and gathering them in a set removes the
  // duplicates of an edge shared by two faces and puts them in ascending order.
  optimisedEdges_.clear();
  std::vector<int> edges;
  Face::AskEdgesOfFacesVector(faces, edges);
  for (const int edge : edges) {
    int mark = 0;
    if (ASolverEdgeRecord(edge).AskMarked(mark) == MX_ERROR_none && mark == kChangedEdgeMark)
      optimisedEdges_.insert(edge);
  }
  // Has to follow the reading of the marks above, as both work on the same edge records. It covers
  // the edges of all live targets, not just those of the reported faces.
  if (DeletesEdgeAttribsOnOutput(version_)) {
    std::set<int> liveEdges;
    Face::AskEdgesOfFacesSetFiltered(live, liveEdges);
    for (const int edge : liveEdges) ASolverEdgeRecord(edge).DeleteAttribs();
  }
  // Clearing first means that an empty output and a failed allocation both leave a count of 0 and
  // null arrays.
  results = {};
  // The three lists run in parallel. With two edges and three faces, classes starts as two edge
  // entries and the resize adds three face entries, matching the order in which the entities are
  // appended.
  std::vector<int> entities(optimisedEdges_.begin(), optimisedEdges_.end());
  std::vector<int> classes(entities.size(), MX_CLASS_edge);
  entities.insert(entities.end(), faces.begin(), faces.end());
  classes.resize(entities.size(), MX_CLASS_face);
  const std::vector<int> statuses(entities.size(), MND_optimise_status_optimised);
  int code = MX_ERROR_none;
  if (!entities.empty()) {
    // The pointers start as null because the chain of allocations stops at the first failure, and
    // FreeEach is then handed all three, including those never allocated.
    MX_ENTITY_t* madeEntities = nullptr;
    MX_CLASS_t* madeClasses = nullptr;
    MND_optimise_status_t* madeStatuses = nullptr;
    if (Common::AllocCopy(entities, madeEntities) != MX_ERROR_none ||
        Common::AllocCopy(classes, madeClasses) != MX_ERROR_none ||
        Common::AllocCopy(statuses, madeStatuses) != MX_ERROR_none) {
      // Nothing of a partial output reaches the caller.
      Common::FreeEach({madeEntities, madeClasses, madeStatuses});
      code = MND_ERROR_insufficient_memory;
    } else {
      results = {.n_optimised_entities = static_cast<int>(entities.size()),
                 .optimisation_statuses = madeStatuses,
                 .optimised_entities = madeEntities,
                 .entity_classes = madeClasses};
    }
  }
  // Journals the result on every path, including the cleared one after a failed allocation.
  JournalReturned([&](JournalArguments& arguments) { arguments.AddStructure(results); });
  return code;
}

}  // namespace mendrix

// The first callable checks the input and the second fills the output. The track list is written
// to the report only once the result arrays have been made.
MND_ERROR_t MND_TOPOL_optimise(int n_topols, const MX_TOPOL_t* topols,
                               const MND_TOPOL_optimise_o_t* options,
                               MND_TOPOL_optimise_r_t* results) {
  return mendrix::RunOperation<mendrix::VHL_TopolOptimise>(
      __func__, {results},
      [&](auto& operation) { return operation.CheckOptions(n_topols, topols, options); },
      [&](auto& operation) {
        if (const int code = operation.FillResults(*results)) return code;
        operation.GetTrackList().WriteToReport();
        return int(MND_ERROR_no_errors);
      });
}

MND_ERROR_t MND_TOPOL_optimise_r_f(MND_TOPOL_optimise_r_t* results) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({results});
    using mendrix::ToMXApi::Common::FreeMemory;
    int code = MX_ERROR_none;
    // The count decides whether there is anything to release. FillResults pairs a count of 0 with
    // null arrays, so skipping the release then loses nothing.
    if (results->n_optimised_entities > 0) {
      results->n_optimised_entities = 0;
      FreeMemory(results->optimised_entities);
      FreeMemory(results->entity_classes);
      code = FreeMemory(results->optimisation_statuses);
    }
    // With the count at 0 and the pointers null, a second call on the same structure releases
    // nothing.
    results->optimised_entities = nullptr;
    results->entity_classes = nullptr;
    results->optimisation_statuses = nullptr;
    return code;
  });
}
