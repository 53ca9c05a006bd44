// Bounded degrees and weights, explicit face surfaces and clamped knots for all the B-geometry of
// the body, converted or not.

#include <vector>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/healutil/replacement/rep_constraints.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/body/topology.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/fin/geometry.h"

namespace mendrix {
namespace {

// From this release continuity asked for keeps the replaced surfaces' edges smooth.
constexpr int kRetriesWithContinuity = Release(38, 0, 0);
// From this release an explicit surface is brought within the degree bounds.
constexpr int kBoundsExplicitDegrees = Release(36, 0, 6);

bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

bool AsksContinuity(const MND_GEOM_ensure_continuity_o_t* continuity) {
  return continuity != nullptr && (continuity->level == MND_GEOM_continuity_level_all ||
                                   continuity->level == MND_GEOM_continuity_level_spcurves);
}

bool AsksAllContinuity(const MND_GEOM_ensure_continuity_o_t* continuity) {
  return continuity != nullptr && continuity->level == MND_GEOM_continuity_level_all;
}

// The B-surface of the face with the face's orientation; false when it has another surface.
bool FaceBSurf(MX_FACE_t face, MX_SURF_t& surf, bool& orientation) {
  return ToMXApi::Face::AskOrientedSurf(face, surf, orientation) == MX_ERROR_none && surf != 0 &&
         ToMXApi::Common::AskEntityClass(surf) == MX_CLASS_bsurf;
}

void PutSurfOnFace(MX_FACE_t face, MX_SURF_t surf, bool orientation, double tolerance, bool retry) {
  ToMXApi::Face::ReplaceSettings settings;
  settings.deleteOnFailure = true;
  settings.rules.retryLeniently = retry;
  settings.rules.noGroups = true;
  ToMXApi::Face::ReplaceSurfOverItsBox(face, surf, orientation, tolerance, settings);
}

// The curve of the edge (its nominal curve when it has one), whether it is a B-curve, and whether
// it runs along the edge.
bool EdgeBCurve(MX_EDGE_t edge, MX_CURVE_t& curve, bool& sense) {
  return ToMXApi::Edge::AskCurveNominalOrCurve(edge, curve, sense) == MX_ERROR_none && curve != 0 &&
         ToMXApi::Common::AskEntityClass(curve) == MX_CLASS_bcurve;
}

void ClampCurve(MX_BCURVE_t bcurve) {
  bool clamped = false;
  if (ToMXApi::Common::IsBCurveClamped(bcurve, clamped) == MX_ERROR_none && !clamped) {
    ToMXApi::Common::ClampBCurveKnots(bcurve);
  }
}

// The B-curve to clamp of a B-curve or an SP-curve; 0 for other curves.
MX_BCURVE_t ClampableBCurve(MX_CURVE_t curve) {
  const MX_CLASS_t curveClass = ToMXApi::Common::AskEntityClass(curve);
  if (curveClass == MX_CLASS_bcurve) return curve;
  if (curveClass != MX_CLASS_spcurve) return 0;
  MX_BCURVE_t bcurve = 0;
  ToMXApi::Common::AskSPCurveBCurve(curve, bcurve);
  return bcurve;
}

}  // namespace

bool VHL_PreProcessOperations::ApplyRepresentationConstraints() {
  BoundDegrees();
  BoundWeights();
  MakeFacesExplicit();
  ClampKnots();
  return true;
}

bool VHL_PreProcessOperations::BoundDegrees() {
  const MND_GEOM_rep_constraints_o_t* constraints = options->representation_constraints;
  if (constraints == nullptr || !constraints->degree_bounded) return true;
  const int lower = constraints->degree_bounds[0], upper = constraints->degree_bounds[1];
  const bool retry =
      AsksContinuity(options->ensure_continuity) && IsAtLeast(version, kRetriesWithContinuity);
  std::vector<int> faces, edges;
  ToMXApi::Body::AskFacesVector(body, faces);
  for (const int face : faces) {
    MX_SURF_t surf = 0;
    bool orientation = true;
    if (!FaceBSurf(face, surf, orientation)) continue;
    int du = 0, dv = 0;
    if (ToMXApi::Common::AskBSurfDegrees(surf, du, dv) != MX_ERROR_none) continue;
    if (du < lower || dv < lower) {
      ToMXApi::Common::RaiseBSurfDegree(surf, std::max(lower - du, 0), std::max(lower - dv, 0));
    }
    if (du > upper || dv > upper) {
      MX_ENTITY_t copy = 0;
      if (ToMXApi::Common::CopyEntity(surf, copy) != MX_ERROR_none) continue;
      if (ToMXApi::Common::LowerBSurfDegree(copy, std::max(du - upper, 0),
                                            std::max(dv - upper, 0)) != MX_ERROR_none) {
        ToMXApi::Common::DeleteEntity(copy);
        continue;
      }
      PutSurfOnFace(face, copy, orientation, constraints->constraint_tolerance, retry);
    }
  }
  ToMXApi::Body::AskEdgesVector(body, edges);
  for (const int edge : edges) {
    MX_CURVE_t curve = 0;
    bool sense = true;
    int degree = 0;
    if (!EdgeBCurve(edge, curve, sense) ||
        ToMXApi::Common::AskBCurveDegree(curve, degree) != MX_ERROR_none) {
      continue;
    }
    if (degree > upper) {
      MX_ENTITY_t copy = 0;
      const int code = sense ? ToMXApi::Common::CopyEntity(curve, copy)
                             : ToMXApi::Curve::MakeReversed(curve, copy);
      if (code != MX_ERROR_none) continue;
      if (ToMXApi::Common::LowerBCurveDegree(copy, degree - upper) != MX_ERROR_none) {
        ToMXApi::Common::DeleteEntity(copy);
        continue;
      }
      ReplaceEdgeCurveUnchecked(edge, copy, constraints->constraint_tolerance, true);
    } else if (degree < lower) {
      ToMXApi::Common::RaiseBCurveDegree(curve, lower - degree);
    }
  }
  return true;
}

bool VHL_PreProcessOperations::BoundWeights() {
  const MND_GEOM_rep_constraints_o_t* constraints = options->representation_constraints;
  if (constraints == nullptr || !constraints->weights_bounded) return true;
  const MX_INTERVAL_t bounds{constraints->weights_bounds[0], constraints->weights_bounds[1]};
  const bool continuity = AsksContinuity(options->ensure_continuity);
  const bool retry = continuity && IsAtLeast(version, kRetriesWithContinuity);
  std::vector<int> faces, edges;
  ToMXApi::Body::AskFacesVector(body, faces);
  for (const int face : faces) {
    MX_SURF_t surf = 0;
    bool orientation = true;
    if (!FaceBSurf(face, surf, orientation)) continue;
    MX_BSURF_t rebuilt = 0;
    ToMXApi::Common::RescaleBSurfWeights(surf, bounds, rebuilt);
    if (rebuilt == 0 || rebuilt == surf) continue;
    if (continuity) ExtendSurfaceSides(rebuilt);
    PutSurfOnFace(face, rebuilt, orientation, constraints->constraint_tolerance, retry);
  }
  ToMXApi::Body::AskEdgesVector(body, edges);
  for (const int edge : edges) {
    MX_CURVE_t curve = 0;
    bool sense = true;
    if (!EdgeBCurve(edge, curve, sense)) continue;
    MX_BCURVE_t rebuilt = 0;
    ToMXApi::Common::RescaleBCurveWeights(curve, bounds, rebuilt);
    if (rebuilt == 0 || rebuilt == curve) continue;
    if (!sense) {
      MX_CURVE_t reversed = 0;
      const int code = ToMXApi::Curve::MakeReversed(rebuilt, reversed);
      ToMXApi::Common::DeleteEntity(rebuilt);
      if (code != MX_ERROR_none || reversed == 0) continue;
      rebuilt = reversed;
    }
    ReplaceEdgeCurveUnchecked(edge, rebuilt, constraints->constraint_tolerance, true);
  }
  return true;
}

bool VHL_PreProcessOperations::MakeFacesExplicit() {
  const MND_GEOM_rep_constraints_o_t* constraints = options->representation_constraints;
  if (constraints == nullptr || !constraints->fully_explicit) return true;
  const bool allContinuity = AsksAllContinuity(options->ensure_continuity);
  const bool retry = allContinuity && IsAtLeast(version, kRetriesWithContinuity);
  RepConstraintRecord record;
  CopyRepConstraintOptions(record, constraints, allContinuity ? 2 : 1);
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(body, faces);
  for (const int face : faces) {
    MX_SURF_t surf = 0;
    bool orientation = true;
    if (!FaceBSurf(face, surf, orientation)) continue;
    const PeriodicUVBox surfBox = SurfUVBoxWithPeriodicity(surf);
    const PeriodicUVBox faceBox = FaceUVBoxPeriodic(face);
    const auto inside = [](IntervalRelation relation) {
      return relation == IntervalRelation::kSame || relation == IntervalRelation::kFirstInside;
    };
    if (inside(CompareIntervals(faceBox.u, surfBox.u, 1e-8)) &&
        inside(CompareIntervals(faceBox.v, surfBox.v, 1e-8))) {
      continue;
    }
    const MX_UVBOX_t box{faceBox.u.low, faceBox.v.low, faceBox.u.high, faceBox.v.high};
    MX_SURF_t made = 0;
    if (!SplineConvertSurfaceGeometryInBox(surf, box, constraints->constraint_tolerance, record,
                                           made) ||
        made == 0) {
      continue;
    }
    if (!IsWithinDegreeBounds(record, made) && IsAtLeast(version, kBoundsExplicitDegrees)) {
      const MX_GEOM_t bounded = ApplyDegreeBounds(record, made);
      if (bounded != 0 && bounded != made) {
        ToMXApi::Common::DeleteEntity(made);
        made = bounded;
      }
    }
    if (allContinuity) ExtendSurfaceSides(made);
    PutSurfOnFace(face, made, orientation, constraints->constraint_tolerance, retry);
  }
  return true;
}

bool VHL_PreProcessOperations::ClampKnots() {
  const MND_GEOM_rep_constraints_o_t* constraints = options->representation_constraints;
  if (constraints == nullptr || !constraints->impose_clamping) return true;
  std::vector<int> faces, edges;
  ToMXApi::Body::AskFacesVector(body, faces);
  for (const int face : faces) {
    MX_SURF_t surf = 0;
    if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == 0 ||
        ToMXApi::Common::AskEntityClass(surf) != MX_CLASS_bsurf) {
      continue;
    }
    bool inU = false, inV = false;
    if (ToMXApi::Common::IsBSurfClamped(surf, inU, inV) == MX_ERROR_none && !(inU && inV)) {
      ToMXApi::Common::ClampBSurfKnots(surf);
    }
  }
  ToMXApi::Body::AskEdgesVector(body, edges);
  for (const int edge : edges) {
    MX_CURVE_t curve = 0;
    if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none) continue;
    if (curve != 0) {
      if (const MX_BCURVE_t bcurve = ClampableBCurve(curve)) ClampCurve(bcurve);
      continue;
    }
    std::vector<int> fins;
    if (ToMXApi::Edge::AskFinsVector(edge, fins) != MX_ERROR_none) continue;
    for (const int fin : fins) {
      MX_CURVE_t finCurve = 0;
      if (ToMXApi::Fin::AskCurve(fin, finCurve) != MX_ERROR_none || finCurve == 0 ||
          ToMXApi::Common::AskEntityClass(finCurve) != MX_CLASS_spcurve) {
        continue;
      }
      if (const MX_BCURVE_t bcurve = ClampableBCurve(finCurve)) ClampCurve(bcurve);
    }
  }
  return true;
}

}  // namespace mendrix
