// The curve half of preparing a body for output: B-curves, continuous curves and nominal curves
// where the options ask for them, then the repair of the edges whose curves changed.
#pragma once

#include <set>
#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

#include "core/preprocess/curves/curve_prep_curve.h"

namespace mendrix {

// One fin's curve, ranked against the other fins' for the edge's nominal curve.
struct FinCurveCandidate {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_FIN_t fin = MX_ENTITY_null;
  int version = 0;
};

// Whether `a` is the better fin curve to make an edge's curve from.
bool FinCurveRankLess(const FinCurveCandidate& a, const FinCurveCandidate& b);

// Raises a tolerant edge's precision to the gap between its nominal curve and its other curves.
bool FitEdgePrecisionToNominalCurve(MX_EDGE_t edge);

class CurvePrepPass {
 public:
  CurvePrepPass(MX_BODY_t body, const MND_BODY_output_preprocess_o_t* options, int version);
  CurvePrepPass(const CurvePrepPass&) = delete;
  CurvePrepPass& operator=(const CurvePrepPass&) = delete;
  ~CurvePrepPass();

  // 0, or the kernel code of the body's edge query when the curves cannot be collected.
  int Run();

  int CollectCurves();
  int EnsureNominalCurve(MX_EDGE_t edge);
  int MakeCurveFromFins(MX_EDGE_t edge, MX_CURVE_t& curve);
  void PickFinCurve(const std::vector<int>& fins, MX_CURVE_t& curve);
  void MakeBCurve(MX_CURVE_t curve, MX_CURVE_t& out, const MX_INTERVAL_t* interval);
  int AttachSubCurves();
  int ConvertCurvesTogether();
  int AttachRecordsOneByOne();
  int Finish();
  int AttachWithTolerance(double tolerance, bool average);
  int RepairChangedEdges();
  void ClearRecords();

  const std::vector<CurvePrepCurve*>& Records() const { return records_; }
  const std::vector<int>& ChangedEdges() const { return changedEdges_; }

  // The SP-curves that were in the body before the face pass; filled by the caller before Run.
  std::set<int> knownSPCurves;

 private:
  // Runs `step` on every record; those for which it gives 0 hand over their changed edges, and
  // leave the list when they have no users left.
  template <class Step>
  void FinishRecords(Step step);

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
