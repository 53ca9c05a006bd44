// MND_BODY_clean_sheet: a sheet body is cleaned by the body-error remover, after the steps that
// only sheets need. Heal-and-sew runs it internally on every sheet before sewing.
#pragma once

#include <memory>
#include <vector>

#include <mendrix/clean.h>
#include <vormel/tracking.h>

#include "api/operation.h"
#include "core/bodyheal/boundary/face_boundary_feature_remover.h"
#include "core/bodyheal/operations/clean_setup.h"
#include "core/simplify/geom_simplifier.h"

namespace mendrix {

class VHL_BodyCleanSheet final : public VHL_API {
 public:
  explicit VHL_BodyCleanSheet(Caller caller);
  // Deletes a working copy that was not kept.
  ~VHL_BodyCleanSheet();

  int CheckOptions(MX_BODY_t body, const MND_BODY_clean_sheet_o_t* options);

  // The cleaned body: the working copy, or the body itself; 0 after an early stop. The export
  // hands it back, and journals it with LogResults, whatever the run returned.
  MX_BODY_t WorkingBody() const { return workingBody_; }
  void LogResults() const;
  // After a run that returned 0: the working copy is the caller's from now on. Until then it is
  // deleted when the operation ends, also after a run that got to its end but was failed at the
  // close of its recovery point by a kernel error taken up during its clean-up.
  void KeepWorkingBody() { deleteCopy_ = false; }
  // After a run that returned 0: the faults left unfixed go into the library's report, unless
  // the options ask for no report.
  void WriteCleanReport() const;

  bool PrepareRollback() override;
  MX_ENTITY_t GetTargetEntity() const override { return workingBody_; }
  MX_PMARK_t GetSharedPmark() const override;

 private:
  int Run() override;
  void SimplifyFinSPCurves();
  int CleanSheet(std::vector<MX_TOPOL_track_r_t>& trackResults);
  int CheckBody(MX_BODY_t body) const;

  std::unique_ptr<VHL_GeomSimplifier> geomSimplifier_;
  std::unique_ptr<FaceBoundaryFeatureRemover> featureRemover_;
  // In the newest layout, with its own copies of the sub-records.
  std::unique_ptr<MND_BODY_clean_sheet_o_t> options_;
  CleanSubRecords subRecords_;
  MX_BODY_t inputBody_ = MX_ENTITY_null;
  MX_BODY_t workingBody_ = MX_ENTITY_null;
  // The working copy as the option check made it; the input itself when cleaned in place.
  MX_BODY_t copy_ = MX_ENTITY_null;
  bool deleteCopy_ = true;
  int behaviourVersion_ = 0;
};

}  // namespace mendrix
