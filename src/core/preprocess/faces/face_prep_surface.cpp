/*
 * Holds the work for one surface: whether it needs a replacement, over which parameter box and
 * within which tolerance, and the spline surface made for it. Initialise sets the state from the
 * options, and Classify must follow, as it decides on the work and fills `faces`.
 * CollectCandidates then pairs faces with new surfaces from one of two makers, both of which leave
 * their result in newSurf. Unless newSurfInUse is set, the record owns that surface and deletes it
 * on reset or destruction.
 */
#include "core/preprocess/faces/face_prep_surface.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/analytic.h>
#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/geom.h>
#include <vormel/surface.h>

#include "api/recovery.h"
#include "api/version.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "kernel/common/derived_geom.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/face/queries.h"
#include "kernel/face/surf_candidates.h"
#include "kernel/surf/bsurf_creation.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix {

namespace {

// Stored when a class cannot be asked, so that the surface is handled by the default branches.
constexpr MX_CLASS_t kUnknownClass = 500;
constexpr double kParamEps = 1e-11;
// Codes of the record's surface makers.
constexpr int kConversionFailed = 914;
constexpr int kNoExactSurface = 1060;

// Whether a swept or spun surface's profile asks for continuity at level "SP-curves".
bool SweptProfileWantsContinuity(MX_SURF_t surf) {
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t direction{};
  if (ToMXApi::Common::AskSwept(surf, profile, direction) != MX_ERROR_none ||
      profile == MX_ENTITY_null) {
    return true;
  }
  MX_CLASS_t profileClass = 0;
  if (ToMXApi::Common::AskEntityClass(profile, profileClass) != MX_ERROR_none ||
      profileClass == kUnknownClass) {
    return true;
  }
  if (profileClass == MX_CLASS_circle || profileClass == MX_CLASS_ellipse) return false;
  bool g1 = false, g2 = false;
  if (ToMXApi::Curve::IsG1Continuous(profile, g1) != MX_ERROR_none || !g1) return true;
  if (ToMXApi::Curve::IsG2Continuous(profile, g2) != MX_ERROR_none) return true;
  return g2;
}

// A profile that cannot be examined counts as not wanting continuity here, whereas for swept
// surfaces it counts as wanting it.
bool SpunProfileWantsContinuity(MX_SURF_t surf) {
  MX_CURVE_t profile = MX_ENTITY_null;
  MX_VECTOR_t location{}, direction{};
  if (ToMXApi::Common::AskSpun(surf, profile, location, direction) != MX_ERROR_none ||
      profile == MX_ENTITY_null) {
    return false;
  }
  bool g1 = false;
  if (ToMXApi::Curve::IsG1Continuous(profile, g1) != MX_ERROR_none) return false;
  return !g1;
}

bool IsDegenerateTorus(MX_SURF_t torus) {
  MX_TORUS_form_t form{};
  if (MX_TORUS_ask(torus, &form) != MX_ERROR_none) return false;
  const double major = form.major_radius, minor = form.minor_radius;
  // The torus touches or crosses itself if the minor radius reaches the major one: radii 2 and 3
  // are degenerate, 5 and 2 are not. A clearly negative major radius counts as well, while one
  // within 1e-8 of zero does not.
  return (major > 1e-8 && major - minor < 1e-8) || major < -1e-8;
}

}  // namespace

FacePrepSurface::FacePrepSurface(MX_SURF_t surface, int behaviourVersion,
                                 const MND_GEOM_convert_to_bspline_o_t* conversion,
                                 const MND_GEOM_ensure_continuity_o_t* continuity,
                                 const MND_GEOM_rep_constraints_o_t* constraintOptions,
                                 double fallback)
    : version(behaviourVersion) {
  Initialise(surface, conversion, continuity, constraintOptions, fallback);
}

FacePrepSurface::~FacePrepSurface() {
  CleanUp([&] { DeleteUnusedNewSurf(); });
}

void FacePrepSurface::Reset(MX_SURF_t surface, const MND_GEOM_convert_to_bspline_o_t* conversion,
                            const MND_GEOM_ensure_continuity_o_t* continuity,
                            const MND_GEOM_rep_constraints_o_t* constraintOptions,
                            double fallback) {
  // Has to come first: Initialise sets newSurf to null, and the surface would then stay behind in
  // the kernel with no owner.
  DeleteUnusedNewSurf();
  faces.clear();
  workingBox = {};
  Initialise(surface, conversion, continuity, constraintOptions, fallback);
}

void FacePrepSurface::Initialise(MX_SURF_t surface,
                                 const MND_GEOM_convert_to_bspline_o_t* conversion,
                                 const MND_GEOM_ensure_continuity_o_t* continuity,
                                 const MND_GEOM_rep_constraints_o_t* constraintOptions,
                                 double fallback) {
  // The surface, its class and the continuity options must be set before WantsContinuity, which
  // reads all three. The faces are not cleared here; Reset does that itself.
  surf = surface;
  splineConversion = conversion;
  ensureContinuity = continuity;
  representationConstraints = constraintOptions;
  if (ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) surfClass = kUnknownClass;
  convert = false;
  hasDiscontinuities = false;
  newSurf = MX_ENTITY_null;
  newSurfInUse = false;
  tolerance = 0.0;
  fallbackTolerance = fallback;
  workingBox = {};
  surfBox = {};
  faceCount = 0;
  discontinuityKinds.clear();
  discontinuityDirections.clear();
  discontinuityParams.clear();
  angularTolerance = ensureContinuity != nullptr ? ensureContinuity->angular_tolerance : 0.0;
  continuityWanted = ensureContinuity != nullptr && WantsContinuity();
  constraints = {};
  CopyRepConstraintOptions(constraints, representationConstraints, continuityWanted ? 2 : 1);
}

// ensureContinuity must not be null. At level "SP-curves", planes, blends, offsets and foreign
// surfaces qualify outright, swept and spun ones depend on their profile, and the rest need level
// "all".
bool FacePrepSurface::WantsContinuity() const {
  const int level = ensureContinuity->level;
  const bool all = level == MND_GEOM_continuity_level_all;
  const bool spcurves = level == MND_GEOM_continuity_level_spcurves;
  switch (surfClass) {
    case MX_CLASS_plane:
    case MX_CLASS_blendsf:
    case MX_CLASS_offset:
    case MX_CLASS_fsurf: return all || spcurves;
    case MX_CLASS_swept: return all || (spcurves && SweptProfileWantsContinuity(surf));
    case MX_CLASS_spun: return all || (spcurves && SpunProfileWantsContinuity(surf));
    default: return all;
  }
}

void FacePrepSurface::DeleteUnusedNewSurf() {
  if (newSurf != MX_ENTITY_null && !newSurfInUse) ToMXApi::Common::DeleteEntity(newSurf);
  // Cleared even if the surface was in use, so a second call does nothing.
  newSurf = MX_ENTITY_null;
  newSurfInUse = false;
}

// Looks for one reason to work, in the order conversion, discontinuities, constraints; the first
// that holds decides the tolerance. A surface to be converted is thus not searched for
// discontinuities. With no reason `faces` stays empty, which is how the caller knows that the
// record can be reused.
int FacePrepSurface::Classify() {
  convert = false;
  hasDiscontinuities = false;
  // A surface that is already a B-surface is never converted, even if all surfaces are asked for.
  if (splineConversion != nullptr && surfClass != MX_CLASS_bsurf) {
    if (splineConversion->surfs_to_bsurfs) {
      convert = true;
    } else {
      switch (surfClass) {
        case MX_CLASS_torus:
          convert = splineConversion->degenerate_tori_to_bsurf && IsDegenerateTorus(surf);
          break;
        case MX_CLASS_blendsf: convert = splineConversion->blend_surf_to_bsurf; break;
        case MX_CLASS_offset: convert = splineConversion->offset_surf_to_bsurf; break;
        case MX_CLASS_swept:
        case MX_CLASS_spun: convert = splineConversion->swept_and_spun_surf_to_bsurf; break;
        case MX_CLASS_fsurf: convert = splineConversion->foreign_surf_to_bsurf; break;
        default: break;
      }
    }
  }

  bool hasWork = false;
  if (convert) {
    // A tolerance that is already set is kept.
    if (tolerance == 0.0) tolerance = splineConversion->tolerance;
    hasWork = true;
  } else if (continuityWanted &&
             ToMXApi::Surf::FindDiscontinuities(surf, MX_CONTINUITY_c2, discontinuityKinds,
                                                discontinuityDirections,
                                                discontinuityParams) == MX_ERROR_none &&
             !discontinuityParams.empty()) {
    hasDiscontinuities = true;
    if (tolerance == 0.0) tolerance = ensureContinuity->tolerance;
    hasWork = true;
  } else if (surfClass == MX_CLASS_bsurf && representationConstraints != nullptr) {
    // Three outcomes: null means that the constraints gave no surface, the same tag means that
    // nothing had to change, and another tag is a new surface. In that last case the replacement
    // is ready, and MakeSplineSurface will leave it alone.
    const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, surf);
    if (constrained == MX_ENTITY_null) {
      DeleteUnusedNewSurf();
    } else if (constrained != surf) {
      newSurf = constrained;
      newSurfInUse = false;
      MX_SURF_ask_uvbox(newSurf, &newSurfBox);
      tolerance = representationConstraints->constraint_tolerance;
      hasWork = true;
    }
  }
  if (!hasWork) return 0;

  ToMXApi::Surf::AskFacesVector(surf, faces);
  MX_SURF_ask_uvbox(surf, &surfBox);
  // Without a usable box of the faces, the whole range of the surface is taken.
  if (ComputeWorkingBox(workingBox) != MX_ERROR_none) workingBox = surfBox;
  faceCount = static_cast<int>(faces.size());
  return 0;
}

// Unites the parameter boxes of the faces, then adjusts u and v separately to the surface's range.
// The box may hold a partial result when a code is returned, so callers must not use it then.
int FacePrepSurface::ComputeWorkingBox(MX_UVBOX_t& box) {
  if (faces.empty()) return MX_ERROR_failed;
  if (const int code = MX_FACE_find_uvbox(faces.front(), &box)) return code;
  const bool blend = surfClass == MX_CLASS_blendsf;
  std::array<bool, 2> closed{};
  std::array<MX_BOUND_t, 4> bounds{};
  MX_UVBOX_t range{};
  if (const int code = ToMXApi::Surf::AskFormsAndRange(surf, closed, bounds, &range)) {
    if (!blend || !IsVersionAtLeast(version, Release(38, 0, 0))) return code;
    // Newer versions go on with a blend whose forms cannot be asked and treat it as open. The
    // unset range does no harm, because an open blend's box is not adjusted below.
    closed = {false, false};
  }
  int result = MX_ERROR_none;
  for (std::size_t i = 1; i < faces.size(); ++i) {
    MX_UVBOX_t faceBox{};
    if (const int code = MX_FACE_find_uvbox(faces[i], &faceBox)) {
      result = code;
      break;
    }
    box.umin = std::min(box.umin, faceBox.umin);
    box.vmin = std::min(box.vmin, faceBox.vmin);
    box.umax = std::max(box.umax, faceBox.umax);
    box.vmax = std::max(box.vmax, faceBox.vmax);
  }
  const bool widen = !blend && IsVersionAtLeast(version, Release(36, 1, 0));
  // Take a range of [0, 10], so a margin of 0.3. Closed: a width of 8 becomes the full range;
  // [0.1, 3] widens to [-0.2, 3.3] and moves up a period to [9.8, 13.3]; widths from 5 to 7.9
  // stay. Open: [0.2, 6] becomes [0, 6.3], as an end within the margin snaps to the bound and
  // never passes it.
  auto fit = [&](double& lo, double& hi, double sLow, double sHigh, bool isClosed,
                 MX_BOUND_t lowBound, MX_BOUND_t highBound) {
    const double whole = sHigh - sLow;
    const double w = hi - lo;
    // An infinite range has no usable width, so the margin is then taken from the box itself.
    const double margin =
        lowBound == MX_BOUND_infinite || highBound == MX_BOUND_infinite ? 0.05 * w : 0.03 * whole;
    if (isClosed) {
      if (w > 0.79 * whole) {
        lo = sLow;
        hi = sHigh;
      } else if (widen && w < 0.5 * whole) {
        lo -= margin;
        hi += margin;
        if (lo < sLow - kParamEps) {
          lo += whole;
          hi += whole;
        }
      }
    } else if (widen) {
      if (lo > sLow) lo = lo < sLow + margin ? sLow : lo - margin;
      if (hi < sHigh) hi = hi > sHigh - margin ? sHigh : hi + margin;
    }
  };
  fit(box.umin, box.umax, range.umin, range.umax, closed[0], bounds[0], bounds[1]);
  fit(box.vmin, box.vmax, range.vmin, range.vmax, closed[1], bounds[2], bounds[3]);
  return result;
}

void FacePrepSurface::AskSurfaceAndBox(MX_SURF_t& surface, MX_UVBOX_t& box) const {
  surface = surf;
  box = workingBox;
}

// `continuity` asks for exact surfaces per face and overrides perFace; without either flag, the
// faces share one surface over the working box. False means that the shared surface could not be
// made. True with an empty list means that this way does not apply or gave nothing.
bool FacePrepSurface::CollectCandidates(bool perFace, bool continuity, double& toleranceOut,
                                        std::vector<FaceCandidate>& candidates) {
  candidates.clear();
  toleranceOut = tolerance;
  bool exact = false;
  if (continuity) {
    if (!hasDiscontinuities) return true;
    exact = true;
  } else if (!perFace) {
    // The shared surface is made once and kept in the record, so a later call finds it ready.
    if (newSurf == MX_ENTITY_null &&
        (MakeSplineSurface(nullptr) != 0 || newSurf == MX_ENTITY_null)) {
      return false;
    }
    if (newSurf == MX_ENTITY_null) return false;
    for (const int face : faces) {
      bool orientation = true;
      if (ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) continue;
      candidates.push_back({face, newSurf, orientation, newSurfBox});
    }
    // faceCount is the number of faces at classification. A record that began with three faces and
    // has one left still gets a surface per face, while one that began with a single face does
    // not.
    return true;
  } else if (faceCount < 2) {
    return true;
  }

  // One new surface per face, over the face's own box.
  const MX_SURF_t keptSurf = newSurf;
  const MX_UVBOX_t keptBox = newSurfBox;
  const bool keptInUse = newSurfInUse;
  for (const int face : faces) {
    MX_UVBOX_t faceBox{};
    bool orientation = true;
    if (MX_FACE_find_uvbox(face, &faceBox) != MX_ERROR_none ||
        ToMXApi::Face::AskOrientation(face, orientation) != MX_ERROR_none) {
      continue;
    }
    // The surface listed for the previous face belongs to its candidate now.
    newSurf = MX_ENTITY_null;
    newSurfInUse = false;
    // newSurf has to be null at this point: MakeSplineSurface would otherwise return without
    // making anything, and MakeExactSplineSurface would delete the surface just listed for the
    // previous face.
    const int code = exact ? MakeExactSplineSurface(&faceBox) : MakeSplineSurface(&faceBox);
    if (code == 0 && newSurf != MX_ENTITY_null) {
      candidates.push_back({face, newSurf, orientation, newSurfBox});
    }
  }
  newSurf = keptSurf;
  newSurfBox = keptBox;
  newSurfInUse = keptInUse;
  return true;
}

// Does nothing if a surface is already there or no spline is called for. The result can be 0 with
// newSurf still null, so callers have to test both.
int FacePrepSurface::MakeSplineSurface(const MX_UVBOX_t* box) {
  if (newSurf != MX_ENTITY_null || (!convert && !hasDiscontinuities)) return 0;
  MX_SURF_t made = MX_ENTITY_null;
  if (!SplineConvertSurfaceGeometryInBox(
          surf, box != nullptr ? *box : workingBox, tolerance, constraints, made,
          {.secondTolerance = fallbackTolerance, .snapFraction = 0.15})) {
    newSurf = MX_ENTITY_null;
    return kConversionFailed;
  }
  if (made == MX_ENTITY_null) return 0;
  if (representationConstraints != nullptr) {
    const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, made);
    // If the constraints gave another surface, the unconstrained one is no longer needed and goes.
    // The result may also be null, which leaves the record without a new surface.
    if (constrained != made) {
      ToMXApi::Common::DeleteEntity(made);
      made = constrained;
    }
  }
  newSurf = made;
  if (newSurf != MX_ENTITY_null) {
    MX_SURF_ask_uvbox(newSurf, &newSurfBox);
    if (continuityWanted) ExtendSurfaceSides(newSurf);
  }
  newSurfInUse = false;
  return 0;
}

// Builds a spline surface for a part of the surface that is free of discontinuities. The box must
// lie within the surface's own and leave out something on at least one side. Boxes that cannot
// qualify are turned down before a surface is built.
int FacePrepSurface::MakeExactSplineSurface(const MX_UVBOX_t* given) {
  DeleteUnusedNewSurf();
  const MX_UVBOX_t box = given != nullptr ? *given : workingBox;
  auto inside = [](double x, double lo, double hi) {
    return x > lo - kParamEps && x < hi + kParamEps;
  };
  if (!inside(box.umin, surfBox.umin, surfBox.umax) ||
      !inside(box.umax, surfBox.umin, surfBox.umax) ||
      !inside(box.vmin, surfBox.vmin, surfBox.vmax) ||
      !inside(box.vmax, surfBox.vmin, surfBox.vmax)) {
    return kConversionFailed;
  }
  if (box.umin <= surfBox.umin + kParamEps && box.vmin <= surfBox.vmin + kParamEps &&
      box.umax >= surfBox.umax - kParamEps && box.vmax >= surfBox.vmax - kParamEps) {
    return kConversionFailed;
  }
  // The three lists of discontinuities run parallel. One on the edge of the box counts as inside:
  // with a break at u = 0.5, a box up to 0.4 passes and one up to 0.5 is refused.
  for (std::size_t i = 0; i < discontinuityParams.size(); ++i) {
    const bool inU = discontinuityDirections[i] == MX_DIRECTION_u;
    const double lo = inU ? box.umin : box.vmin;
    const double hi = inU ? box.umax : box.vmax;
    const double p = discontinuityParams[i];
    if (p >= lo - 1.6e-14 && p <= hi + 1.6e-14) return kConversionFailed;
  }
  MX_BSURF_t made = MX_ENTITY_null;
  bool exact = false;
  // The tight tolerance is tried first, and the record's own only if that gives no surface.
  int code = ToMXApi::Surf::MakeBSurfExact(surf, box, false, false, 5e-9, made, exact);
  if (code != MX_ERROR_none || made == MX_ENTITY_null) {
    made = MX_ENTITY_null;
    code = ToMXApi::Surf::MakeBSurfExact(surf, box, false, false, tolerance, made, exact);
  }
  if (made == MX_ENTITY_null) {
    newSurf = MX_ENTITY_null;
    return kNoExactSurface;
  }
  // A surface that comes with an error code has no owner yet, so it must be deleted here.
  if (code != MX_ERROR_none) {
    ToMXApi::Common::DeleteEntity(made);
    newSurf = MX_ENTITY_null;
    return code;
  }
  newSurf = made;
  MX_SURF_ask_uvbox(newSurf, &newSurfBox);
  if (continuityWanted) ExtendSurfaceSides(newSurf);
  return 0;
}

// A value below 1e-8 is not stored but brings back the tolerance from the options, chosen in the
// same order as in Classify. Callers pass 0.0 to undo a temporary tolerance.
void FacePrepSurface::SetTolerance(double t) {
  if (t >= 1e-8) {
    tolerance = t;
  } else if (convert) {
    tolerance = splineConversion->tolerance;
  } else if (hasDiscontinuities) {
    tolerance = ensureContinuity->tolerance;
  } else if (representationConstraints != nullptr) {
    tolerance = representationConstraints->constraint_tolerance;
  } else {
    tolerance = 0.0;
  }
}

// Finds the largest distance between the faces' boundaries and the new surface: 1e-5 and 3e-5 give
// 3e-5. The value 1000.0 marks the lack of a measure. It comes with false if there is nothing to
// measure or a query fails, but with true if a boundary lies beyond `t`, so callers must check
// both.
bool FacePrepSurface::MeasureDeviation(double t, double& deviation) {
  deviation = 1000.0;
  if (faces.empty() || newSurf == MX_ENTITY_null) return false;
  deviation = 0.0;
  for (const int face : faces) {
    bool within = false;
    double distance = 0.0;
    if (ToMXApi::Face::SurfDeviationFromBoundary(face, newSurf, t, within, distance) !=
        MX_ERROR_none) {
      deviation = 1000.0;
      return false;
    }
    if (!within) {
      deviation = 1000.0;
      break;
    }
    deviation = std::max(deviation, distance);
  }
  return true;
}

}  // namespace mendrix
