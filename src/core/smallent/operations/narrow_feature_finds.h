// The finds of gashes, sliver faces and spikes: each reports what it found and removes nothing.
#pragma once

#include <vector>

#include <mendrix/small_entities.h>

#include "core/narrow/region/narrow_region.h"
#include "core/smallent/operations/small_entity_operation.h"
#include "core/smallent/spikes/legacy_spike_finder.h"

namespace mendrix {

class VHL_BodyFindGashes final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_BodyFindGashes(Caller caller) : VHL_SmallEntityOperation(caller) {}

  int CheckOptions(MX_BODY_t body, const MND_BODY_find_gashes_o_t* options);
  // On a failed allocation nothing is handed over: the count is 0 and the array null.
  int Output(int& nGashes, MND_BODY_gashes_r_t*& gashes) const;

 private:
  int Run() override;
  void LogOptions(MX_BODY_t body) const;
  void LogResults(int nGashes, const MND_BODY_gashes_r_t* gashes) const;

  MND_BODY_find_gashes_o_t options_ = MND_BODY_find_gashes_o_defaults;
  std::vector<NarrowRegion> regions_;
};

class VHL_BodyFindSliverFaces final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_BodyFindSliverFaces(Caller caller) : VHL_SmallEntityOperation(caller) {}

  int CheckOptions(MX_BODY_t body, const MND_BODY_find_sliver_faces_o_t* options);
  int Output(int& nFaces, MX_FACE_t*& faces, double*& widths) const;
  // Of the last run; 0 when none was found.
  int AskSliverFaceCount() const { return count_; }

 private:
  // Under the newer releases the model is given back as it was, whatever the search did.
  int Run() override;
  void LogOptions(MX_BODY_t body) const;
  void LogResults(int nFaces, const MX_FACE_t* faces, const double* widths) const;

  MND_BODY_find_sliver_faces_o_t options_ = MND_BODY_find_sliver_faces_o_defaults;
  int count_ = 0;
  std::vector<int> faces_;
  std::vector<double> widths_;
};

class VHL_BodyFindSpikes final : public VHL_SmallEntityOperation {
 public:
  explicit VHL_BodyFindSpikes(Caller caller) : VHL_SmallEntityOperation(caller) {}

  int CheckOptions(MX_BODY_t body, const MND_BODY_find_spikes_o_t* options);
  int Output(int& nSpikes, MND_BODY_spikes_r_t*& spikes) const;

 private:
  int Run() override;
  void LogOptions(MX_BODY_t body) const;
  void LogResults(int nSpikes, const MND_BODY_spikes_r_t* spikes) const;

  MND_BODY_find_spikes_o_t options_ = MND_BODY_find_spikes_o_defaults;
  std::vector<LegacySpikeRecord> legacySpikes_;
  std::vector<NarrowRegion> spikeRegions_;
};

// The records of the gashes, in order, each edge list in an array of its own (null when empty).
// On a failed allocation all that was taken is given back, `records` is null and the code is the
// allocation's.
int MakeGashRecords(const std::vector<NarrowRegion>& regions, MND_BODY_gashes_r_t*& records);
// One record per edge list, each with its width.
int MakeSpikeRecords(const std::vector<std::vector<int>>& edgeLists,
                     const std::vector<double>& widths, MND_BODY_spikes_r_t*& records);

}  // namespace mendrix
