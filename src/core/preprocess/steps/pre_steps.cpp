// The steps that run before the face and curve passes, or instead of them: frames, facets, the
// SP-curves known beforehand and the nested spline simplification.

#include <set>
#include <vector>

#include <vormel/body.h>
#include <vormel/errors.h>

#include "api/exceptions.h"
#include "api/scoped_mark.h"
#include "core/healutil/replacement/rep_constraints.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/simplify/body_simplify.h"
#include "kernel/body/geometry.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/entity.h"
#include "kernel/topol/edits.h"

namespace mendrix {

bool VHL_PreProcessOperations::ImprintFrames() {
  if (options->imprint_frames == MND_FRAME_imprint_no) return true;
  bool hasFrames = false;
  if (ToMXApi::Body::HasFrames(body, hasFrames) != MX_ERROR_none) {
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  // A setting that is neither no nor yes still has the body queried, and can raise the error
  // above, but imprints nothing.
  if (!hasFrames || options->imprint_frames != MND_FRAME_imprint_yes) return true;
  ScopedMark mark;
  // Without a mark the imprint could not be undone, so the step gives up before it touches the
  // body.
  if (!mark.Exists()) throw CKWMildErrorException(MND_ERROR_wrong_entity);
  bool sound = ToMXApi::Topol::ImprintFrames(body, true, true) == MX_ERROR_none;
  bool general = false;
  MX_BODY_type_t type = MX_BODY_type_unspecified;
  // The type is asked for only when the imprinted body has no general features; a body that has
  // them counts as a failure and is rolled back.
  sound = sound && ToMXApi::Body::HasGeneralFeatures(body, general) == MX_ERROR_none && !general &&
          ToMXApi::Body::AskType(body, type) == MX_ERROR_none;
  if (sound && type == MX_BODY_type_general) {
    // The first manifold type that the kernel accepts for the imprinted body.
    sound = false;
    // The order decides when several types would be accepted. If all three are refused, sound
    // stays false and the imprint is undone.
    for (const MX_BODY_type_t manifold :
         {MX_BODY_type_solid, MX_BODY_type_sheet, MX_BODY_type_wire}) {
      if (ToMXApi::Body::SetType(body, manifold, true) == MX_ERROR_none) {
        sound = true;
        break;
      }
    }
  }
  if (!sound) {
    // The body is restored before the exception leaves, so a caller that catches it does not find
    // a half-finished imprint.
    mark.RollBack();
    mark.Release();
    throw CKWMildErrorException(MND_ERROR_wrong_entity);
  }
  return true;
}

bool VHL_PreProcessOperations::ConvertToFacets() {
  const MND_GEOM_convert_to_facet_o_t* facets = options->facet_conversion;
  if (facets == nullptr || facets->make_facet != MND_GEOM_make_facet_yes) return true;
  std::vector<int> topols, wires;
  // A body with neither faces nor wireframe edges, or one whose topology cannot be listed, is left
  // as it is and the step still counts as done.
  if (ToMXApi::Body::AskFacesVector(body, topols) != MX_ERROR_none ||
      ToMXApi::Body::AskWireframeEdges(body, wires) != MX_ERROR_none ||
      (topols.empty() && wires.empty())) {
    return true;
  }
  // Faces and wireframe edges go to the kernel in one call, so they share the same limits and
  // succeed or are undone together.
  topols.insert(topols.end(), wires.begin(), wires.end());
  ScopedMark mark;
  if (!mark.Exists()) return false;
  ToMXApi::Topol::FacetLimits limits;
  // A limit that the options do not flag as given keeps the default of FacetLimits.
  if (facets->have_angular_tolerance) limits.angularTolerance = facets->angular_tolerance;
  if (facets->have_max_chord_length) limits.maxChordLength = facets->max_chord_length;
  if (facets->have_max_facet_width) limits.maxFacetWidth = facets->max_facet_width;
  limits.storeNormals = facets->store_normals == MX_LOGICAL_true;
  return mark.RollBackOnError(ToMXApi::Topol::MakeFacetTopol(topols, facets->distance_tolerance,
                                                             limits)) == MX_ERROR_none;
}

bool VHL_PreProcessOperations::CollectSPCurves(std::set<int>& spcurves) {
  spcurves.clear();
  const MND_GEOM_ensure_continuity_o_t* continuity = options->ensure_continuity;
  // Only the SP-curve level collects anything. At the level for all geometry the set comes back
  // empty, which is a success too.
  if (continuity == nullptr || continuity->level != MND_GEOM_continuity_level_spcurves) {
    return true;
  }
  std::set<int> curves;
  ToMXApi::Body::AskEdgeAndFinCurvesSet(body, curves);
  for (const int curve : curves) {
    MX_CLASS_t curveClass = 0;
    if (ToMXApi::Common::AskEntityClass(curve, curveClass) != MX_ERROR_none) {
      // The set is emptied so that a failure never hands back the part collected so far.
      spcurves.clear();
      return false;
    }
    if (curveClass == MX_CLASS_spcurve) spcurves.insert(curve);
  }
  return true;
}

bool VHL_PreProcessOperations::SimplifySplineGeometry() {
  if (options->simplify_spline_geometry == nullptr) return true;
  const MND_GEOM_ensure_continuity_o_t* continuity = options->ensure_continuity;
  // The mode passed on with the representation constraints is 2 when continuity is demanded of all
  // geometry, and 1 for every other level or when no continuity is asked for.
  const int mode =
      continuity != nullptr && continuity->level == MND_GEOM_continuity_level_all ? 2 : 1;
  RepConstraintRecord constraints;
  CopyRepConstraintOptions(constraints, options->representation_constraints, mode);
  VHL_BodySimplifyGeom nested(Caller::kLibrary);
  // Options that the check turns down mean that nothing is simplified, and the step still returns
  // true. The constraints are passed by address and outlive both calls.
  if (nested.CheckOptions(body, options->simplify_spline_geometry, &constraints) ==
      MND_ERROR_no_errors) {
    nested.Execute();
  }
  return true;
}

}  // namespace mendrix
