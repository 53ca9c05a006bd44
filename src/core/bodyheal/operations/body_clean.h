// MND_BODY_clean: a copy of the body (or the body itself) is repaired by the body-error remover;
// a body with a fault that no repair can reach is refused before anything is changed.
#pragma once

#include <memory>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/tracking.h>

#include "api/operation.h"
#include "core/bodyheal/operations/clean_setup.h"
#include "core/simplify/geom_simplifier.h"

namespace mendrix {

// The records of all the results, in order, in one result of kernel memory that the caller frees
// with MX_TOPOL_track_r_f; every result is freed and the vector emptied. Without memory for it the
// merged result is empty, with count 0 and every array null, nothing of it stays allocated, and
// the code is MND_ERROR_insufficient_memory.
int MergeTrackResults(std::vector<MX_TOPOL_track_r_t>& results, MX_TOPOL_track_r_t& merged);

class VHL_BodyClean final : public VHL_API {
 public:
  explicit VHL_BodyClean(Caller caller);
  // Undoes the work of a call that failed, deletes a working copy that no completed run handed on,
  // and frees the tracking collected.
  ~VHL_BodyClean();

  int CheckOptions(MX_BODY_t body, const MND_BODY_clean_o_t* options);
  // After a run that returned 0. Gives MND_ERROR_insufficient_memory, with the tracking emptied
  // (count 0, every array null) and nothing of it left allocated, when the kernel has no memory
  // for the merged tracking; the cleaned body is handed back all the same.
  int Output(MX_BODY_t& cleanedBody, MX_TOPOL_track_r_t& tracking);

  bool PrepareRollback() override;
  MX_ENTITY_t GetTargetEntity() const override { return workingBody_; }
  MX_PMARK_t GetSharedPmark() const override;

 private:
  int Run() override;
  int CheckBody(MX_BODY_t body) const;
  void LogResults(MX_BODY_t cleanedBody, const MX_TOPOL_track_r_t& tracking) const;

  MX_BODY_t inputBody_ = MX_ENTITY_null;
  // In the newest layout, with its own copies of the sub-records.
  std::unique_ptr<MND_BODY_clean_o_t> options_;
  CleanSubRecords subRecords_;
  // 0 after an early stop.
  MX_BODY_t workingBody_ = MX_ENTITY_null;
  // The working body as the option check made it: the input, or its copy.
  MX_BODY_t copy_ = MX_ENTITY_null;
  std::vector<MX_TOPOL_track_r_t> trackResults_;
  bool deleteCopy_ = true;
  std::unique_ptr<VHL_GeomSimplifier> geomSimplifier_;
  int behaviourVersion_ = 0;
};

}  // namespace mendrix
