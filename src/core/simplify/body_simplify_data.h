// The options of body simplification in all their layouts, and the record of one run, which body
// repair also fills and uses.
#pragma once

#include <list>
#include <memory>
#include <vector>

#include <mendrix/clean.h>
#include <mendrix/simplify.h>
#include <vormel/types.h>

#include "api/option_values.h"

namespace mendrix {

class VHL_GeomSimplifier;

// A record of the newest layout from any of layouts 1 to 8; null for a null pointer or an unknown
// layout. Below layout 3 the repair tolerance is the tolerance.
std::unique_ptr<MND_BODY_simplify_geom_o_t> CopySimplifyGeomOptions(
    const MND_BODY_simplify_geom_o_t* options);
// Layout 1 only.
// Adds the logicals of an SP-curve options record, where one is given, to an option check.
OptionValues& CheckSPCurveValues(OptionValues& values, const MND_SPCURVE_simplify_o_t* options);

std::unique_ptr<MND_BODY_facet_quality_o_t> CopyFacetQualityOptions(
    const MND_BODY_facet_quality_o_t* options);

struct BodySimplifyGeomData {
  explicit BodySimplifyGeomData(int behaviourVersion) : version(behaviourVersion) {}

  MND_BODY_simplify_geom_o_t* options = nullptr;  // not owned
  bool markFlag = true;
  VHL_GeomSimplifier* simplifier = nullptr;  // not owned
  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> faces;  // empty for the whole body
  int version;
  std::list<int> kernelResults;
  std::list<int> surfaceResults;
  std::list<int> curveResults;
  std::list<int> spcurveResults;
};

// Checks the copied options and the body; the normal tolerance becomes its absolute value reduced
// modulo 2 pi, and missing SP-curve options the thread's defaults. Refusals are thrown (bad
// tolerance, wrong entity, compound body); a null record gives MND_ERROR_bad_value.
int CheckSimplifyGeomOptions(BodySimplifyGeomData& data, MX_BODY_t body,
                             MND_BODY_simplify_geom_o_t* options, VHL_GeomSimplifier* simplifier);

// The kernel's own simplification, when B-surfaces, B-curves and rational B-geometry may all be
// simplified; what it makes goes to kernelResults. The kernel's code, 0 when it was not run.
int SimplifyGeomByKernel(BodySimplifyGeomData& data);

}  // namespace mendrix
