/*
 * Finds the small features of bodies, or of faces of one body, and hands them out as a C structure
 * that has its own free function. CheckOptions copies the options, refuses what does not qualify
 * and sorts the topologies into bodies or faces. Run then searches under a mark, copies the
 * records out and rolls the model back, and Output turns the records into allocated arrays. The
 * steps need this order, because each reads members that the one before has filled.
 */
#include "core/smallent/operations/topol_find.h"

#include <algorithm>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/smallent/operations/output_blocks.h"
#include "core/smallent/remover/small_entity_remover.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/threads.h"
#include "kernel/face/queries.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

using Options = MND_TOPOL_find_small_ents_o_t;

// Below these releases the find is not offered, and then searches no chains.
bool OffersTopolFind(int version) { return version < 1 || version >= Release(26, 0, 0); }
// A version below 1 passes both tests. Release 26.0.0 passes the first but not this one, so the
// find runs and CopyOptions switches its search for edge chains off, whatever the caller asked.
bool SearchesChains(int version) { return version < 1 || version >= Release(27, 0, 0); }

// A record type without a case of its own is reported as a small face.
MND_small_entity_type_t FeatureType(int recordType) {
  switch (recordType) {
    case kSliverFeature: return MND_small_entity_type_sliver_face;
    case kSpikeFeature: return MND_small_entity_type_spike;
    case kShortNarrowFaceFeature: return MND_small_entity_type_short_narrow_face;
    case kEdgeChainFeature: return MND_small_entity_type_edge_chain;
    default: return MND_small_entity_type_small_face;
  }
}

// The lists of a record that become sub-topology arrays: all four of a sliver region, the edges
// of a chain, none of the rest.
std::vector<const std::vector<int>*> SubTopolLists(const SmallFeatureRecord& record) {
  // With list2 or list3 empty the sliver gets no arrays at all, even if list1 or list4 has
  // entries. An empty list1 or list4 does not matter and still takes its place among the four.
  if (record.type == kSliverFeature && !record.list2.empty() && !record.list3.empty())
    return {&record.list1, &record.list2, &record.list3, &record.list4};
  if (record.type == kEdgeChainFeature && !record.list2.empty()) return {&record.list2};
  return {};
}

// False stands for an unreadable layout as well as for a release without the find; CheckOptions
// answers both with MND_ERROR_bad_value.
bool CopyOptions(const Options* given, Options& copy) {
  copy = Options MND_TOPOL_find_small_ents_o_defaults;
  // Null options return here, so the defaults are not put through the release tests below.
  if (given == nullptr) return true;
  if (!ReadOptions(given, copy,
                   {&Options::mnd_version,
                    &Options::tolerance,
                    &Options::identify_small_faces,
                    &Options::identify_sliver_faces,
                    {&Options::identify_small_edges, {.from = 2}},
                    &Options::method,
                    &Options::shared_pmark,
                    {&Options::thread_safety_policy, {.from = 3}}})) {
    return false;
  }
  if (!SearchesChains(copy.mnd_version)) copy.identify_small_edges = MND_find_small_edge_no;
  return OffersTopolFind(copy.mnd_version);
}

}  // namespace

int MakeSmallFeatureResults(std::vector<SmallFeatureRecord>& records,
                            MND_TOPOL_find_small_ents_r_t& results) {
  // The structure is overwritten, not freed, so a caller that uses it again must free the earlier
  // results first.
  results = {};
  if (records.empty()) return MX_ERROR_none;
  // Owns each block until Handover, so every early return gives back what was taken. For the same
  // reason `results` is filled only after the last allocation.
  OutputBlocks blocks;
  MND_small_feature_r_t* made = nullptr;
  if (const int code = blocks.Allocate(records.size(), made)) return code;
  for (std::size_t i = 0; i < records.size(); ++i) {
    SmallFeatureRecord& record = records[i];
    MND_small_feature_r_t& feature = made[i];
    // The members not named here become null or 0. A feature without sub-topologies keeps
    // n_sub_topol_arrays at 0, by which the free function knows that it has no blocks.
    feature = {.feature_type = FeatureType(record.type),
               .topol = record.topology,
               .scale = record.scale,
               .tolerance = record.tolerance};
    // What the search made is gone again after the rollback.
    for (std::vector<int>* list : {&record.list1, &record.list2, &record.list3, &record.list4})
      RemoveDeadEntities(*list);
    // Chosen only after the dead entities are out: a sliver whose list2 held nothing but entities
    // made by the search now counts as having no lists.
    const std::vector<const std::vector<int>*> lists = SubTopolLists(record);
    if (lists.empty()) continue;
    std::size_t total = 0;
    for (const std::vector<int>* list : lists) total += list->size();
    const std::size_t arrays = lists.size();
    // All three allocations are made before the first code is tested, and the first failing code
    // is the one returned.
    for (const int code : {blocks.Allocate(total, feature.sub_topol_block),
                           blocks.Allocate(arrays, feature.n_sub_topols),
                           blocks.Allocate(arrays, feature.sub_topol_array)}) {
      if (code != MX_ERROR_none) return code;
    }
    // The lists lie end to end in one block, and sub_topol_array points into it. Lists of 2, 3, 1
    // and 0 entities give a block of 6, counts 2, 3, 1, 0 and pointers to offsets 0, 2 and 5, then
    // null for the empty list.
    std::size_t at = 0;
    for (std::size_t k = 0; k < arrays; ++k) {
      const std::vector<int>& list = *lists[k];
      std::ranges::copy(list, feature.sub_topol_block + at);
      feature.n_sub_topols[k] = static_cast<int>(list.size());
      feature.sub_topol_array[k] = list.empty() ? nullptr : feature.sub_topol_block + at;
      at += list.size();
    }
    feature.n_sub_topol_arrays = static_cast<int>(arrays);
  }
  // From here the caller owns the blocks, and nothing that follows can fail.
  blocks.Handover();
  results.n_small_features = static_cast<int>(records.size());
  results.small_features = made;
  return MX_ERROR_none;
}

int VHL_TopolFindSmallEntity::CheckOptions(int nTopols, const MX_TOPOL_t* topols,
                                           const Options* options) {
  if (!CopyOptions(options, options_)) return MND_ERROR_bad_value;
  // Logged before the tolerance and the topologies are judged, so a call that they refuse is still
  // recorded. The log must therefore cope with a null array.
  LogOptions(nTopols, topols);
  // Each token other than its one that switches a search on leaves it off, so only the tolerance
  // can be refused.
  if (const int code = OptionValues().Finite(options_.tolerance).Refusal()) return code;
  // Past this call there is at least one topology and the array is not null, which the uses of
  // topols[0] below rely on.
  RequireTopols(nTopols, topols);
  if (const int code = ApplyThreadSafetyPolicy(options_.thread_safety_policy, topols[0]))
    return code;
  if (IsKernelCheckedThreadSafety()) {
    // Starts as false, so a query that leaves it untouched refuses the call as well.
    bool held = false;
    ToMXApi::Common::AreEntitiesInHeldPartitions({topols, std::size_t(nTopols)}, held);
    if (!held) throw CKWMildErrorException(MND_ERROR_thread_safety_conflic);
  }
  if (const int code = ApplyBehaviourVersion(options_.mnd_version)) return code;
  const bool taken = TakeTopols(nTopols, topols);
  // The search gets the version in effect after ApplyBehaviourVersion, which is why this is not
  // read from the options.
  version_ = BehaviourInEffect();
  return taken ? MND_ERROR_no_errors : MND_ERROR_bad_value;
}

void VHL_TopolFindSmallEntity::RequireTopols(int nTopols, const MX_TOPOL_t* topols) const {
  if (nTopols < 1 || topols == nullptr) throw CKWMildErrorException(MND_ERROR_bad_value);
  MX_BODY_t body = MX_ENTITY_null;
  bool compound = false;
  if (ToMXApi::Topol::AskBodyByClass(topols[0], body) != MX_ERROR_none ||
      ToMXApi::Topol::AskBodyConfigFlag(body, compound) != MX_ERROR_none) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  for (int i = 0; i < nTopols; ++i) {
    // The first topology decides for all. If it is its own body, each one must be a body of an
    // accepted type; otherwise each must be a face owned by that same body. A face followed by a
    // body is refused.
    if (topols[0] == body) {
      RequireBody(topols[i], BodyTypes::kSolidSheetOrWire);
      continue;
    }
    bool isFace = false;
    MX_BODY_t owner = MX_ENTITY_null;
    if (ToMXApi::Face::IsFace(topols[i], isFace) != MX_ERROR_none || !isFace ||
        ToMXApi::Face::AskBody(topols[i], owner) != MX_ERROR_none || owner != body) {
      throw CKWMildErrorException(MND_ERROR_wrong_entity);
    }
  }
}

// Looks at the class of the first entry alone, since RequireTopols has already held the others to
// it. On success exactly one of bodies_ and faces_ is filled, and Run chooses its search by
// whether faces_ is empty.
bool VHL_TopolFindSmallEntity::TakeTopols(int nTopols, const MX_TOPOL_t* topols) {
  faces_.clear();
  bodies_.clear();
  body_ = MX_ENTITY_null;
  if (nTopols < 1 || topols == nullptr) return false;
  const std::vector<int> given(topols, topols + nTopols);
  MX_CLASS_t topolClass = MX_CLASS_none;
  if (ToMXApi::Common::AskEntityClass(topols[0], topolClass) != MX_ERROR_none) {
    faces_ = given;
    return false;
  }
  if (topolClass == MX_CLASS_body) {
    body_ = topols[0];
    bodies_ = given;
  } else {
    if (topolClass == MX_CLASS_face) ToMXApi::Face::AskBody(topols[0], body_);
    faces_ = given;
  }
  return true;
}

int VHL_TopolFindSmallEntity::Run() {
  ScopedMark mark;
  // Without a mark the search could not be undone, so the run ends before it touches the model.
  if (!mark.Exists()) return MND_ERROR_internal_error;
  results_.clear();
  int result = MND_ERROR_no_errors;
  // Copies the records out while the remover still exists. A failed search adds nothing, but the
  // records of earlier bodies stay: if the third body fails, results_ holds those of the first
  // two.
  const auto search = [&](SmallEntityRemover& remover) {
    std::vector<SmallFeatureRecord> found;
    if (!FindSmallTopolFeatures(remover) || !remover.CopyFeatureResults(found)) return false;
    results_.insert(results_.end(), found.begin(), found.end());
    return true;
  };
  if (faces_.empty()) {
    for (const int body : bodies_) {
      SmallEntityRemover remover(body, &options_, version_);
      if (!search(remover)) {
        result = MND_ERROR_internal_error;
        // Leaves the loop rather than the method, so that the rollback below also follows a failed
        // search.
        break;
      }
    }
  } else {
    // One remover can take all the faces because RequireTopols lets through only faces of a single
    // body.
    SmallEntityRemover remover(faces_, &options_, version_);
    if (!search(remover)) result = MND_ERROR_internal_error;
  }
  // Only the records survive what the search did to the model.
  mark.RollBack();
  return result;
}

int VHL_TopolFindSmallEntity::Output(MND_TOPOL_find_small_ents_r_t& results) {
  // Made first and logged second, so the log shows what the caller receives, which is an empty
  // structure after a failed allocation.
  const int code = MakeSmallFeatureResults(results_, results);
  LogResults(results);
  return code;
}

void VHL_TopolFindSmallEntity::LogOptions(int nTopols, const MX_TOPOL_t* topols) const {
  JournalReceived([&](JournalArguments& arguments) {
    // A null array or a count below 1 is logged as an empty list, because nothing has checked them
    // yet.
    const std::size_t count = topols != nullptr && nTopols > 0 ? std::size_t(nTopols) : 0;
    arguments.AddEntities("TOPOL", "topols", {topols, count});
    arguments.AddStructure(options_);
  });
}

void VHL_TopolFindSmallEntity::LogResults(const MND_TOPOL_find_small_ents_r_t& results) const {
  JournalReturned([&](JournalArguments& arguments) { arguments.AddStructure(results); });
}

}  // namespace mendrix

MND_ERROR_t MND_TOPOL_find_small_ents(int n_topols, const MX_TOPOL_t* topols,
                                      const MND_TOPOL_find_small_ents_o_t* options,
                                      MND_TOPOL_find_small_ents_r_t* results) {
  return mendrix::RunOperation<mendrix::VHL_TopolFindSmallEntity>(
      __func__, {results},
      [&](auto& operation) { return operation.CheckOptions(n_topols, topols, options); },
      [&](auto& operation) { return operation.Output(*results); });
}

// Undoes MakeSmallFeatureResults. The entries of sub_topol_array point into sub_topol_block, so
// only the three blocks of a feature are freed, never the single lists.
MND_ERROR_t MND_TOPOL_find_small_ents_r_f(MND_TOPOL_find_small_ents_r_t* results) {
  return mendrix::RunExport(__func__, [&]() -> int {
    mendrix::RequirePointers({results});
    using mendrix::ToMXApi::Common::FreeMemory;
    int code = MX_ERROR_none;
    if (results->n_small_features >= 1) {
      for (int i = 0; results->small_features != nullptr && i < results->n_small_features; ++i) {
        MND_small_feature_r_t& feature = results->small_features[i];
        if (feature.n_sub_topol_arrays <= 0) continue;
        FreeMemory(feature.sub_topol_block);
        FreeMemory(feature.n_sub_topols);
        FreeMemory(feature.sub_topol_array);
        feature.sub_topol_block = nullptr;
        feature.n_sub_topols = nullptr;
        feature.sub_topol_array = nullptr;
      }
      // With the count at 0 and the pointers null, a second call on the same structure frees
      // nothing.
      results->n_small_features = 0;
      code = FreeMemory(results->small_features);
      if (results->feature_cluster != nullptr) code = FreeMemory(results->feature_cluster);
    }
    results->small_features = nullptr;
    results->feature_cluster = nullptr;
    return code;
  });
}
