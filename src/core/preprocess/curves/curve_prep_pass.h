// The curve half of preparing a body for output: B-curves, continuous curves and nominal curves
// where the options ask for them, then the repair of the edges whose curves changed.
#pragma once

#include <set>
#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

namespace mendrix {

class CurvePrepCurve;

class CurvePrepPass {
 public:
  CurvePrepPass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options, int version);
  CurvePrepPass(const CurvePrepPass&) = delete;
  CurvePrepPass& operator=(const CurvePrepPass&) = delete;
  ~CurvePrepPass();

  // 0, or the kernel code of the body's edge query when the curves cannot be collected.
  int Run();

  // The SP-curves that were in the body before the face pass; filled by the caller before Run.
  std::set<int> knownSPCurves;

 private:
  std::vector<int> changedEdges_;
  MX_BODY_t body_;
  double fallbackTolerance_;
  bool noPspaceLoops_;
  std::vector<CurvePrepCurve*> records_;  // owned
  const MND_GEOM_convert_to_bspline_o_t* splineConversion_;
  const MND_GEOM_ensure_continuity_o_t* ensureContinuity_;
  const MND_GEOM_rep_constraints_o_t* representationConstraints_;
  bool ensure3dCurve_;
  double tolerance_;
  int version_;
};

}  // namespace mendrix
