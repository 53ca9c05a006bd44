// The find of the small features of bodies, or of faces of one body, which gives the model back as
// it found it.
#pragma once

#include <vector>

#include <mendrix/small_entities.h>

#include "core/smallent/operations/small_entity_operation.h"
#include "core/smallent/small_feature_record.h"

namespace mendrix {

class VHL_TopolFindSmallEntity final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_TopolFindSmallEntity(Caller caller) : VHL_SmallEntityOperation(caller) {}

  MX_PMARK_t GetSharedPmark() const override { return options_.shared_pmark; }

  // Null options are the defaults.
  int CheckOptions(int nTopols, const MX_TOPOL_t* topols,
                   const MND_TOPOL_find_small_ents_o_t* options);
  // On a failed allocation nothing is handed over: the count is 0 and both arrays null.
  int Output(MND_TOPOL_find_small_ents_r_t& results);

 private:
  int Run() override;
  void LogOptions(int nTopols, const MX_TOPOL_t* topols) const;
  void LogResults(const MND_TOPOL_find_small_ents_r_t& results) const;
  // Throws the refusal of the first topology that does not qualify.
  void RequireTopols(int nTopols, const MX_TOPOL_t* topols) const;
  bool TakeTopols(int nTopols, const MX_TOPOL_t* topols);

  std::vector<SmallFeatureRecord> results_;
  std::vector<int> faces_;
  std::vector<int> bodies_;
  MND_TOPOL_find_small_ents_o_t options_ = MND_TOPOL_find_small_ents_o_defaults;
};

// The results of the records, in order, each with the sub-topologies that still exist. On a failed
// allocation `results` is empty, all that was taken is given back, and the code is the
// allocation's.
int MakeSmallFeatureResults(std::vector<SmallFeatureRecord>& records,
                            MND_TOPOL_find_small_ents_r_t& results);

}  // namespace mendrix
