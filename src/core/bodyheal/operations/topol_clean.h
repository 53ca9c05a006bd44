// MND_TOPOL_clean: a topology given as plain arrays of classes and parent-child relations is
// checked, put in order by the topology cleaner and handed back in the caller's arrays.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "api/operation.h"
#include "kernel/kernel_array.h"

namespace mendrix {

// The caller's result slots, each sized for the topologies and relations given.
struct TopolCleanResults {
  int* nTopols = nullptr;
  MX_CLASS_t* classes = nullptr;
  int* nRelations = nullptr;
  int* parents = nullptr;
  int* children = nullptr;
  int* senses = nullptr;
};

class VHL_TopolClean final : public VHL_API {
 public:
  explicit VHL_TopolClean(Caller caller);

  // Throws MND_ERROR_bad_value for a negative count, a missing array, an index outside the
  // topologies, a class or sense outside its set, or a missing result slot; nothing is read
  // through an index before it is known to be in range.
  int CheckOptions(int nTopols, const MX_CLASS_t* classes, int nRelations, const int* parents,
                   const int* children, const int* senses, const TopolCleanResults& results);
  // After a run that returned 0. As many relations are written as the cleaner rebuilt, but never
  // more than were given.
  void Output(const TopolCleanResults& results) const;

 private:
  int Run() override;
  void LogArguments(int nTopols, const MX_CLASS_t* classes, int nRelations, const int* parents,
                    const int* children, const int* senses) const;
  void LogResults(const TopolCleanResults& results) const;

  int topolCount_ = 0;
  int relationCount_ = 0;
  KernelIntArray classes_;
  KernelIntArray parents_;
  KernelIntArray children_;
  KernelIntArray senses_;
  std::vector<int> cleanParents_;
  std::vector<int> cleanChildren_;
  std::vector<int> cleanSenses_;
};

}  // namespace mendrix
