// The curve pass's record of one curve of the body: what it needs, at what tolerance, who uses it,
// and the new curves made for it.
#pragma once

#include <vector>

#include <mendrix/preprocess.h>
#include <vormel/types.h>

#include "core/healutil/replacement/rep_constraints.h"

namespace mendrix {

// Owns its new curve until a user carries it.
class CurvePrepCurve {
 public:
  CurvePrepCurve(MX_CURVE_t curve, MX_ENTITY_t owner, int version,
                 const MND_GEOM_convert_to_bspline_o_t* conversion,
                 const MND_GEOM_ensure_continuity_o_t* continuity,
                 const MND_GEOM_rep_constraints_o_t* constraints);
  CurvePrepCurve(const CurvePrepCurve&) = delete;
  CurvePrepCurve& operator=(const CurvePrepCurve&) = delete;
  ~CurvePrepCurve();

  void Reset(MX_CURVE_t curve, const MND_GEOM_convert_to_bspline_o_t* conversion,
             const MND_GEOM_ensure_continuity_o_t* continuity,
             const MND_GEOM_rep_constraints_o_t* constraints);
  // 0, or the code of the fin query.
  int Classify();
  bool IsConversionRequested() const;
  bool AskState(MX_CURVE_t& curveOut, MX_INTERVAL_t& intervalOut, bool& continuity,
                double& toleranceOut) const;
  bool SetNewCurve(MX_CURVE_t curve, bool isExact);
  // A tolerance below 1e-8 gives the record its own again.
  void SetTolerance(double t);
  bool ApplyConstraints();
  int ComputeUsersInterval(MX_INTERVAL_t& out);
  // 0; 30 for a curve that is no SP-curve; 39 for a reversed interval; or a kernel code.
  int PeriodicInterval(const MX_INTERVAL_t& in, MX_INTERVAL_t& out);
  // 0; 914 when no user gives a curve; or a kernel code.
  int RefreshCurve();
  int MakeNewCurve(const MX_INTERVAL_t* given);
  int FitBCurve(const MX_INTERVAL_t* given, bool inParameterSpace);
  int MakeSubCurve(const MX_INTERVAL_t* given);

  // Putting the new curves on the users.
  int AttachNewCurve();
  int SplitAtDiscontinuities();
  int AttachSubCurves();

  bool HasUsers() const { return !fins.empty() || !edges.empty() || !nominalEdges.empty(); }

  MX_CURVE_t curve = MX_ENTITY_null;
  MX_ENTITY_t owner = MX_ENTITY_null;
  MX_CURVE_t newCurve = MX_ENTITY_null;
  bool newCurveOwned = true;
  MX_CURVE_t subCurve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_INTERVAL_t curveRange{};
  bool periodic = false;
  std::vector<int> fins;
  std::vector<int> edges;
  std::vector<int> nominalEdges;
  std::vector<int> changedEdges;
  MX_CLASS_t curveClass = 0;
  bool convert = false;
  bool hasDiscontinuities = false;
  bool continuityWanted = false;
  double tolerance = 0.0;
  double angularTolerance = 0.0;
  double deviation = 1e-8;
  bool exact = false;
  const MND_GEOM_convert_to_bspline_o_t* splineConversion = nullptr;
  const MND_GEOM_ensure_continuity_o_t* ensureContinuity = nullptr;
  const MND_GEOM_rep_constraints_o_t* representationConstraints = nullptr;
  RepConstraintRecord constraints;
  std::vector<double> discontinuityParams;
  int version = 0;

 private:
  void Initialise(MX_CURVE_t target, const MND_GEOM_convert_to_bspline_o_t* conversion,
                  const MND_GEOM_ensure_continuity_o_t* continuity,
                  const MND_GEOM_rep_constraints_o_t* constraintOptions);
  void DeleteOwnedNewCurve();
  // Imposes the constraints on a curve the record has just made; false when nothing is left.
  void ConstrainNewCurve();
};

// The SP-curve rebuilt over the interval: 0, or 1060 when none could be made.
int MakeSPCurveOverInterval(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_CURVE_t& made);

}  // namespace mendrix
