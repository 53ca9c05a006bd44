/*
 * Brings B-curves and B-surfaces within the limits held in a record that is filled from the
 * caller's options. The steps run as clamping, degrees, weights, each working on the geometry that
 * the one before left in hand. Clamping edits that geometry itself, while the other two may put a
 * new one in its place. In this sequence geometry of another class passes through untouched, and a
 * failed kernel query counts as no reason to change anything.
 */
#include "core/healutil/replacement/rep_constraints.h"

#include <algorithm>

#include <vormel/errors.h>

#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool WithinBounds(const RepConstraintRecord& constraints, int degree) {
  return degree >= constraints.lowestDegree && degree <= constraints.highestDegree;
}

bool IsClassOf(MX_GEOM_t geom, MX_CLASS_t& geomClass) {
  return Common::AskEntityClass(geom, geomClass) == MX_ERROR_none;
}

// The tag stays the same, so callers need no result back. A B-surface clamped in only one of u and
// v is still sent for clamping, and a failed query leaves the knots alone.
void Clamp(MX_GEOM_t geom) {
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (!IsClassOf(geom, geomClass)) return;
  bool clamped = true, inU = true, inV = true;
  if (geomClass == MX_CLASS_bsurf && Common::IsBSurfClamped(geom, inU, inV) == MX_ERROR_none &&
      !(inU && inV))
    Common::ClampBSurfKnots(geom);
  if (geomClass == MX_CLASS_bcurve && Common::IsBCurveClamped(geom, clamped) == MX_ERROR_none &&
      !clamped)
    Common::ClampBCurveKnots(geom);
}

// Whether the degrees are known to be out of bounds.
bool DegreesOutOfBounds(const RepConstraintRecord& constraints, MX_GEOM_t geom,
                        MX_CLASS_t geomClass) {
  int uDegree = 0, vDegree = 0;
  if (geomClass == MX_CLASS_bsurf)
    return Common::AskBSurfDegrees(geom, uDegree, vDegree) == MX_ERROR_none &&
           !(WithinBounds(constraints, uDegree) && WithinBounds(constraints, vDegree));
  if (geomClass == MX_CLASS_bcurve)
    return Common::AskBCurveDegree(geom, uDegree) == MX_ERROR_none &&
           !WithinBounds(constraints, uDegree);
  return false;
}

// The class must be a B-surface or a B-curve, since any other class would go to the curve call.
// BoundDegrees and ApplyDegreeBounds both rule those out first.
int ChangeDegree(const RepConstraintRecord& constraints, MX_GEOM_t geom, MX_CLASS_t geomClass,
                 MX_GEOM_t& result) {
  const int lowest = constraints.lowestDegree, highest = constraints.highestDegree;
  return geomClass == MX_CLASS_bsurf ? Common::ChangeBSurfDegree(geom, lowest, highest, result)
                                     : Common::ChangeBCurveDegree(geom, lowest, highest, result);
}

// Makes the replacement the geometry in hand, deleting a copy that it replaces.
void TakeOver(MX_GEOM_t given, MX_GEOM_t& inHand, MX_GEOM_t replacement) {
  if (replacement == MX_ENTITY_null || replacement == inHand) return;
  // With 10 given, a degree step that returns 11 leaves 10 alive, as it is the caller's; a weight
  // step that then returns 12 deletes 11, which was only an intermediate copy.
  if (inHand != given) Geom::DeleteSingle(inHand);
  inHand = replacement;
}

void BoundDegrees(const RepConstraintRecord& constraints, MX_GEOM_t given, MX_GEOM_t& inHand) {
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (!IsClassOf(inHand, geomClass) || !DegreesOutOfBounds(constraints, inHand, geomClass)) return;
  MX_GEOM_t changed = MX_ENTITY_null;
  if (ChangeDegree(constraints, inHand, geomClass, changed) == MX_ERROR_none)
    TakeOver(given, inHand, changed);
}

void BoundWeights(const RepConstraintRecord& constraints, MX_GEOM_t given, MX_GEOM_t& inHand) {
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (!IsClassOf(inHand, geomClass) || geomClass != MX_CLASS_bsurf) return;
  const MX_INTERVAL_t range{constraints.lowestWeight, constraints.highestWeight};
  bool within = true;
  MX_BSURF_t rescaled = MX_ENTITY_null;
  if (Common::AreBSurfWeightsWithin(inHand, range, within) == MX_ERROR_none && !within &&
      Common::RescaleBSurfWeights(inHand, range, rescaled) == MX_ERROR_none)
    TakeOver(given, inHand, rescaled);
}

}  // namespace

RepConstraintRecord& CopyRepConstraintOptions(RepConstraintRecord& record,
                                              const MND_GEOM_rep_constraints_o_t* options,
                                              int conversionMode) {
  // Every field goes back to its default first, so nothing from an earlier use of the record
  // survives. The mode comes from the argument and is kept even when there are no options.
  record = RepConstraintRecord{.conversionMode = conversionMode};
  if (!options) return record;
  record.tolerance = options->constraint_tolerance;
  record.imposeClamping = options->impose_clamping == MX_LOGICAL_true;
  record.fullyExplicit = options->fully_explicit == MX_LOGICAL_true;
  record.degreeBounded = options->degree_bounded == MX_LOGICAL_true;
  // The bounds are copied even when their flag is off; the flags alone decide whether they are
  // applied.
  record.lowestDegree = options->degree_bounds[0];
  record.highestDegree = options->degree_bounds[1];
  record.weightsBounded = options->weights_bounded == MX_LOGICAL_true;
  record.lowestWeight = options->weights_bounds[0];
  record.highestWeight = options->weights_bounds[1];
  return record;
}

MX_GEOM_t ApplyRepresentationConstraints(const RepConstraintRecord& constraints, MX_GEOM_t geom) {
  MX_GEOM_t inHand = geom;
  if (constraints.imposeClamping) Clamp(inHand);
  if (constraints.degreeBounded) BoundDegrees(constraints, geom, inHand);
  if (constraints.weightsBounded) BoundWeights(constraints, geom, inHand);
  return inHand;
}

MX_GEOM_t ApplyDegreeBounds(const RepConstraintRecord& constraints, MX_GEOM_t geom) {
  if (!constraints.degreeBounded) return geom;
  MX_CLASS_t geomClass = MX_CLASS_none;
  if (!IsClassOf(geom, geomClass)) return MX_ENTITY_null;
  if (geomClass != MX_CLASS_bsurf && geomClass != MX_CLASS_bcurve) return geom;
  MX_GEOM_t changed = MX_ENTITY_null;
  // Unlike BoundDegrees, a failure gives null and not the old geometry. The input is not deleted
  // here, and the result may be the input itself, so compare the two before deleting either.
  return ChangeDegree(constraints, geom, geomClass, changed) == MX_ERROR_none ? changed
                                                                              : MX_ENTITY_null;
}

// Both degrees of a B-surface must fit: with bounds 1 to 3, degrees 3 and 3 pass, while 3 and 5 do
// not.
bool IsWithinDegreeBounds(const RepConstraintRecord& constraints, MX_GEOM_t geom) {
  MX_CLASS_t geomClass = MX_CLASS_none;
  return !constraints.degreeBounded || !IsClassOf(geom, geomClass) ||
         !DegreesOutOfBounds(constraints, geom, geomClass);
}

}  // namespace mendrix
