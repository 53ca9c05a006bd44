/*
 * Turns a caller's options record into a copy of the newest layout, checks that copy together with
 * the body, and runs the kernel's own simplification. The steps share one BodySimplifyGeomData:
 * the check fills in its options, body and simplifier, and the kernel step then reads the options,
 * faces and body and adds to kernelResults. The check has to come first, since without options the
 * kernel step does nothing and still reports no error.
 */
#include "core/simplify/body_simplify_data.h"

#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/exceptions.h"
#include "api/options_layout.h"
#include "api/trace.h"
#include "core/util/vector/angles.h"
#include "kernel/body/geometry.h"
#include "kernel/common/entity.h"
#include "kernel/common/session.h"
#include "kernel/face/repair.h"
#include "kernel/topol/queries.h"

namespace mendrix {
namespace {

using Options = MND_BODY_simplify_geom_o_t;

// The record is reset to the defaults at every call, so a change made through an earlier reference
// does not carry over. All callers on one thread share the same record.
MND_SPCURVE_simplify_o_t& ThreadDefaultSPCurveOptions() {
  thread_local MND_SPCURVE_simplify_o_t options{};
  options = MND_SPCURVE_simplify_o_defaults;
  return options;
}

bool KernelMaySimplify(const Options& options) {
  return options.simplify_bsurfs && options.simplify_bcurves && options.simplify_rational_bgeometry;
}

}  // namespace

std::unique_ptr<Options> CopySimplifyGeomOptions(const Options* options) {
  if (options == nullptr) return nullptr;
  // Starting from the defaults gives a value to the fields that an older layout lacks.
  auto copy = std::make_unique<Options>(Options MND_BODY_simplify_geom_o_defaults);
  if (!ReadOptions(options, *copy,
                   {{&Options::mnd_version, {.from = 6}},
                    &Options::simplify_bsurfs,
                    &Options::simplify_swept_spun_surfs,
                    &Options::simplify_bcurves,
                    &Options::simplify_rational_bgeometry,
                    {&Options::simplify_bgeometry, {.from = 2}},
                    &Options::spcurve_simplification,
                    &Options::tolerance,
                    {&Options::use_repair_tolerance, {.from = 3}},
                    {&Options::repair_tolerance, {.from = 3}},
                    {&Options::simplify_to_blends, {.from = 4}},
                    {&Options::normal_constraint, {.from = 5}},
                    {&Options::normal_tolerance, {.from = 5}},
                    {&Options::shared_pmark, {.from = 7}},
                    {&Options::thread_safety_policy, {.from = 8}}})) {
    return nullptr;
  }
  // The version tested is the caller's, not the copy's. With layout 2 and a tolerance of 0.01, the
  // repair tolerance becomes 0.01 and its flag is off.
  if (options->o_t_version < 3) {
    copy->use_repair_tolerance = MX_LOGICAL_false;
    copy->repair_tolerance = copy->tolerance;
  }
  return copy;
}

OptionValues& CheckSPCurveValues(OptionValues& values, const MND_SPCURVE_simplify_o_t* options) {
  if (options == nullptr) return values;
  return values.Logical(options->make_const_uv).Logical(options->merge_segments);
}

std::unique_ptr<MND_BODY_facet_quality_o_t> CopyFacetQualityOptions(
    const MND_BODY_facet_quality_o_t* options) {
  if (options == nullptr || options->o_t_version != 1) return nullptr;
  return std::make_unique<MND_BODY_facet_quality_o_t>(*options);
}

int CheckSimplifyGeomOptions(BodySimplifyGeomData& data, MX_BODY_t body, Options* options,
                             VHL_GeomSimplifier* simplifier) {
  data.options = options;
  if (options == nullptr) return MND_ERROR_bad_value;
  if (options->normal_constraint != MND_SURF_normal_constraint_none) {
    double anglePrecision = 0.0;
    ToMXApi::Common::AskSessionAnglePrecision(anglePrecision);
    // The sign is dropped and the size tested before whole turns are taken off: -7 is tested as 7
    // and ends as about 0.717.
    const double angle = std::abs(options->normal_tolerance);
    if (angle < anglePrecision) throw CKWMildErrorException(MND_ERROR_bad_tolerance);
    options->normal_tolerance = angle - std::floor(angle / kFullTurn) * kFullTurn;
  }
  if (options->spcurve_simplification == nullptr) {
    // The options now point into thread storage, so they must not be used after the thread that
    // checked them has ended.
    options->spcurve_simplification = &ThreadDefaultSPCurveOptions();
  }
  bool isBody = false;
  if (ToMXApi::Common::IsBody(body, isBody) != MX_ERROR_none || !isBody) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  bool compound = false;
  if (ToMXApi::Topol::AskBodyConfigFlag(body, compound) != MX_ERROR_none) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  // Body and simplifier are set only once every check has passed, while the options were set at
  // the start.
  data.body = body;
  data.simplifier = simplifier;
  return MND_ERROR_no_errors;
}

int SimplifyGeomByKernel(BodySimplifyGeomData& data) {
  if (data.options == nullptr || !KernelMaySimplify(*data.options)) return MX_ERROR_none;
  std::vector<int> made;
  int code = MX_ERROR_none;
  if (!data.faces.empty()) {
    code = ToMXApi::Face::SimplifyGeom(data.faces, made);
  } else {
    code = ToMXApi::Body::SimplifyGeom(data.body, /*withinFaces=*/false, made);
    DebugTrace("MX_BODY_simplify_geomsimplified %zu\n ", made.size());
  }
  // Whatever the call listed is kept whether or not it succeeded; only the returned code tells of
  // a failure.
  data.kernelResults.insert(data.kernelResults.end(), made.begin(), made.end());
  return code;
}

}  // namespace mendrix
