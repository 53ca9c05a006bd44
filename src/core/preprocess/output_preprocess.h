// The operation that prepares one body for output to a system that accepts less than the kernel
// does, and the copies of its options in their newest layouts.
#pragma once

#include <memory>

#include <mendrix/preprocess.h>

#include "api/entity_tracker.h"
#include "api/operation.h"

namespace mendrix {

class VHL_PreProcessOperations;

// Copies of the sub-records in their newest layouts; null for a null pointer or an unknown layout.
std::unique_ptr<MND_GEOM_convert_to_bspline_o_t> CopyConvertToBsplineOptions(
    const MND_GEOM_convert_to_bspline_o_t* options);
std::unique_ptr<MND_LOOP_2d_constraints_o_t> CopyLoop2dConstraintOptions(
    const MND_LOOP_2d_constraints_o_t* options);
std::unique_ptr<MND_GEOM_convert_to_facet_o_t> CopyConvertToFacetOptions(
    const MND_GEOM_convert_to_facet_o_t* options);

class VHL_BodyOutputPreprocess final : public VHL_API {
 public:
  explicit VHL_BodyOutputPreprocess(Caller caller);
  ~VHL_BodyOutputPreprocess();

  int CheckOptions(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options);

  MX_ENTITY_t GetTargetEntity() const override { return body_; }
  MX_PMARK_t GetSharedPmark() const override;

  // Whether the sub-records ask for nothing contradictory, and the curves in parameter space for
  // nothing that no edge can take.
  static bool CheckOptionConsistency(const MND_BODY_output_preprocess_o_t& options);

  const MND_BODY_output_preprocess_o_t* CopiedOptions() const { return options_.get(); }

  // Stores the newest-layout copy of `options`; false for a null pointer, an unknown layout, or
  // (from layout 6) a sub-record that cannot be copied.
  bool CopyOptions(const MND_BODY_output_preprocess_o_t* options);

 private:
  int Run() override;
  void LogOptions(MX_BODY_t body, const MND_BODY_output_preprocess_o_t& options) const;
  bool SetUpTracking(MND_Tracker& tracker, MND_preproc_tracking_t trackingType);

  std::unique_ptr<VHL_PreProcessOperations> operations_;
  std::unique_ptr<MND_BODY_output_preprocess_o_t> options_;
  std::unique_ptr<MND_BODY_simplify_geom_o_t> simplifyCopy_;
  std::unique_ptr<MND_GEOM_convert_to_bspline_o_t> conversionCopy_;
  std::unique_ptr<MND_LOOP_2d_constraints_o_t> constraints2dCopy_;
  std::unique_ptr<MND_GEOM_convert_to_facet_o_t> facetCopy_;
  MX_BODY_t body_ = MX_ENTITY_null;
  int version_ = 0;
  TrackMode savedTrackMode_ = TrackMode::kOff;
};

inline bool CopyOutputPreprocessOptions(VHL_BodyOutputPreprocess& operation,
                                        const MND_BODY_output_preprocess_o_t* options) {
  return operation.CopyOptions(options);
}

}  // namespace mendrix
