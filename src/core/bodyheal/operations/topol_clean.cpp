/*
 * Runs a topology clean on plain arrays, from the caller's input to the caller's result slots.
 * CheckOptions journals and validates the arguments and takes copies, Run passes those copies
 * through a TopolCleaner and stores the rebuilt relations, and Output writes them out. The three
 * must be called in that order, as each one reads members that the one before has filled. The
 * topologies and their classes come back as given; only the relations are rebuilt.
 */
#include "core/bodyheal/operations/topol_clean.h"

#include <algorithm>
#include <span>

#include <mendrix/clean.h>

#include "core/bodyheal/operations/topol_cleaner.h"
#include "debug/structure_table.h"
#include "kernel/common/memory.h"

namespace mendrix {
namespace {

// The code of relations that the topology cleaner refuses.
constexpr int kRelationsRefused = 15106;

// Both ends are included, and the test rests on the numeric order of the tokens. It serves for the
// senses as well as for the classes.
bool ClassIn(MX_CLASS_t topolClass, MX_CLASS_t lowest, MX_CLASS_t highest) {
  return topolClass >= lowest && topolClass <= highest;
}

// Every check reads a class only through an index already known to lie among the topologies.
bool ArgumentsHold(int nTopols, const MX_CLASS_t* classes, int nRelations, const int* parents,
                   const int* children, const int* senses, const TopolCleanResults& results) {
  if (nTopols < 0 || nRelations < 0) return false;
  // An array may be null when its count is 0, so an empty topology is accepted.
  if (nTopols > 0 && classes == nullptr) return false;
  if (nRelations > 0 && (parents == nullptr || children == nullptr || senses == nullptr)) {
    return false;
  }
  for (const MX_CLASS_t topolClass : CallerArray(nTopols, classes)) {
    if (!ClassIn(topolClass, MX_CLASS_vertex, MX_CLASS_body)) return false;
  }
  // With 3 topologies the valid indices are 0, 1 and 2.
  const auto inRange = [&](int index) { return index >= 0 && index < nTopols; };
  for (int relation = 0; relation < nRelations; ++relation) {
    const int parent = parents[relation];
    const int child = children[relation];
    // Must stay ahead of the next test, which reads `classes` at both indices.
    if (!inRange(parent) || !inRange(child)) return false;
    // Parent and child are each judged alone here. An edge with a shell as its child passes, and
    // is refused only in Run, by CheckRelations.
    if (!ClassIn(classes[parent], MX_CLASS_edge, MX_CLASS_body) ||
        !ClassIn(classes[child], MX_CLASS_vertex, MX_CLASS_shell) ||
        !ClassIn(senses[relation], MND_TOPOL_sense_none, MND_TOPOL_sense_with)) {
      return false;
    }
  }
  // All six slots are required, even when both counts are 0.
  return results.parents != nullptr && results.children != nullptr && results.senses != nullptr &&
         results.nTopols != nullptr && results.classes != nullptr && results.nRelations != nullptr;
}

}  // namespace

VHL_TopolClean::VHL_TopolClean(Caller caller) : VHL_API(caller) {}

int VHL_TopolClean::CheckOptions(int nTopols, const MX_CLASS_t* classes, int nRelations,
                                 const int* parents, const int* children, const int* senses,
                                 const TopolCleanResults& results) {
  // Journaled ahead of the check, so that a refused call leaves its arguments in the journal too.
  LogArguments(nTopols, classes, nRelations, parents, children, senses);
  if (!ArgumentsHold(nTopols, classes, nRelations, parents, children, senses, results)) {
    throw CKWMildErrorException(MND_ERROR_bad_value);
  }
  ApplyThreadSafetyPolicy(MND_thread_safety_chain, MX_ENTITY_null);
  topolCount_ = nTopols;
  relationCount_ = nRelations;
  // Run reads these copies and not the caller's arrays.
  const auto copy = [](int count, const int* values, KernelIntArray& array) {
    if (ToMXApi::Common::AllocCopy(CallerArray(count, values), array) != MX_ERROR_none) {
      throw CKWMildErrorException(MND_ERROR_insufficient_memory);
    }
  };
  copy(nTopols, classes, classes_);
  copy(nRelations, parents, parents_);
  copy(nRelations, children, children_);
  copy(nRelations, senses, senses_);
  return MND_ERROR_no_errors;
}

int VHL_TopolClean::Run() {
  TopolCleaner cleaner(topolCount_, classes_.data(), relationCount_, parents_.data(),
                       children_.data(), senses_.data());
  // Has to pass before Clean, which uses the indices without testing them again.
  if (!cleaner.CheckRelations()) {
    AttachErrorToDebugReport(kRelationsRefused);
    return kRelationsRefused;
  }
  // Clean turns the relations into records, OrientLoops changes the fins in those records, and
  // BuildRelations writes them back as relations; none of them can change places.
  cleaner.Clean();
  cleaner.OrientLoops();
  cleaner.BuildRelations();
  // The caller's arrays hold as many relations as were given. Rebuilt relations that do not fit
  // are refused rather than cut off, which would hand back a topology that lacks some of them.
  if (cleaner.Parents().size() > static_cast<std::size_t>(relationCount_)) {
    // A face listed under two shells can lead here. Take shells A and B, both with face F, its
    // loop L, and L's edge E with two vertices: 6 relations. F, L and the use of E are written
    // once per shell and E's vertices once in all, which makes 5 + 3 = 8.
    AttachErrorToDebugReport(kRelationsRefused);
    return kRelationsRefused;
  }
  // The cleaner is local to this run, so its results are copied into members for Output.
  const auto take = [](const std::vector<int>& rebuilt, std::vector<int>& clean) {
    clean.assign(rebuilt.begin(), rebuilt.end());
  };
  take(cleaner.Parents(), cleanParents_);
  take(cleaner.Children(), cleanChildren_);
  take(cleaner.Senses(), cleanSenses_);
  return MND_ERROR_no_errors;
}

void VHL_TopolClean::Output(const TopolCleanResults& results) const {
  *results.nTopols = topolCount_;
  // The classes are the copy taken by CheckOptions; the cleaner works on its own.
  std::copy_n(classes_.data(), topolCount_, results.classes);
  *results.nRelations = static_cast<int>(cleanParents_.size());
  std::ranges::copy(cleanParents_, results.parents);
  std::ranges::copy(cleanChildren_, results.children);
  std::ranges::copy(cleanSenses_, results.senses);
  // Comes last because the journal reads the counts and classes back through the result slots.
  LogResults(results);
}

// Takes the raw arguments, since the members are still empty when it is called.
void VHL_TopolClean::LogArguments(int nTopols, const MX_CLASS_t* classes, int nRelations,
                                  const int* parents, const int* children,
                                  const int* senses) const {
  JournalReceived([&](JournalArguments& arguments) {
    arguments.AddInt("int", "n_topols", nTopols);
    arguments.Add(NumberArray("MX_CLASS_t", "classes", nTopols, classes));
    arguments.AddInt("int", "n_relations", nRelations);
    arguments.Add(NumberArray("int", "parents", nRelations, parents));
    arguments.Add(NumberArray("int", "children", nRelations, children));
    arguments.Add(NumberArray("int", "senses", nRelations, senses));
  });
}

void VHL_TopolClean::LogResults(const TopolCleanResults& results) const {
  JournalReturned([&](JournalArguments& arguments) {
    arguments.AddInt("int", "clean_n_topols", *results.nTopols);
    arguments.Add(NumberArray("MX_CLASS_t", "clean_classes", *results.nTopols, results.classes));
    arguments.AddInt("int", "clean_n_relations", *results.nRelations);
    arguments.Add(NumberArray("int", "clean_parents", static_cast<int>(cleanParents_.size()),
                              cleanParents_.data()));
    arguments.Add(NumberArray("int", "clean_children", static_cast<int>(cleanChildren_.size()),
                              cleanChildren_.data()));
    arguments.Add(NumberArray("int", "clean_senses", static_cast<int>(cleanSenses_.size()),
                              cleanSenses_.data()));
  });
}

}  // namespace mendrix
