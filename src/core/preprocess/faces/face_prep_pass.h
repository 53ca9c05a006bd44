// The face half of preparing a body for output: new surfaces for the faces whose surfaces the
// options ask to convert, make continuous or constrain.
#pragma once

#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

namespace mendrix {

class FacePrepSurface;

class FacePrepPass {
 public:
  FacePrepPass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options, int version);
  FacePrepPass(const FacePrepPass&) = delete;
  FacePrepPass& operator=(const FacePrepPass&) = delete;
  ~FacePrepPass();

  // 0, or the kernel code that stopped the collection of surfaces.
  int Run();

 private:
  MX_BODY_t body_;
  int version_;
  double fallbackTolerance_;
  std::vector<FacePrepSurface*> records_;  // owned
  const MND_GEOM_convert_to_bspline_o_t* splineConversion_;
  const MND_GEOM_ensure_continuity_o_t* ensureContinuity_;
  const MND_GEOM_rep_constraints_o_t* representationConstraints_;
};

}  // namespace mendrix
