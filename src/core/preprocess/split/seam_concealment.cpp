/*
 * Moves the u seam of a face's surface to where the face does not reach, so that the face need not
 * be cut there. ConcealSeam chooses a mode, works out the shift, has MakeShiftedSurface build the
 * new surface, puts it on the face and lets ReattachFinCurves rebuild the fin curves on it.
 * Surface and curves must stay matched, so these steps share one mark and are rolled back together
 * on failure. RotateSphereAboutAxis stands apart, as a helper that turns a sphere's
 * parameterisation.
 */
#include <cmath>
#include <vector>

#include <vormel/analytic.h>
#include <vormel/bspline.h>
#include <vormel/derived_geom.h>
#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/preprocess/split/periodic_face_splitter.h"
#include "core/util/vector/rotation.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/common/memory.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/type.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/edits.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix {

namespace {

// Slack for the range test in MakeShiftedSPCurve, so that rounding at a range end does not move a
// curve by a whole period.
constexpr double kParamEps = 1e-11;

}  // namespace

// Returns true with `moved` false when the seam is left where it is, and false when a query or one
// of the changes fails.
bool PeriodicFaceSplitter::ConcealSeam(MX_FACE_t target, double splitTolerance, bool onlyHalf,
                                       bool nearHalf, bool& moved) {
  moved = false;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CLASS_t surfClass = 0;
  if (ToMXApi::Face::AskSurf(target, surf) != MX_ERROR_none || surf == MX_ENTITY_null ||
      ToMXApi::Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) {
    return false;
  }
  bool inU = false, inV = false;
  if (ToMXApi::Surf::IsPeriodicByClass(surf, inU, inV) != MX_ERROR_none || !inU) return true;
  int mode = 0;
  // A failed query while choosing the mode is treated like mode 0: the seam stays and no error is
  // reported.
  if (!ChooseConcealMode(target, surf, splitTolerance, mode) || mode == 0) return true;
  MX_UVBOX_t surfBox{}, faceBox{};
  if (ToMXApi::Surf::AskUVBox(surf, surfBox) != MX_ERROR_none ||
      ToMXApi::Face::FindUVBox(target, faceBox) != MX_ERROR_none) {
    return false;
  }

  const double period = surfBox.umax - surfBox.umin;
  const double width = faceBox.umax - faceBox.umin;
  if (!(factor * period > width)) return true;
  const bool narrow = factor * period / 2 > width;
  if (!narrow && onlyHalf && !nearHalf) return true;
  // A narrow face is centred a quarter period past the seam, which keeps it clear of the half line
  // too if `factor` is at most 1. On a range of 0 to 360, a face from -20 to 40 has its middle at
  // 10, so the shift is 80 and the face ends up at 60 to 120. A wider face is centred on the half
  // line and avoids only the seam.
  const double goal = narrow ? period / 4 : period / 2;
  // How far the face's middle must move to lie `goal` past the seam.
  const double shift = goal + surfBox.umin - (faceBox.umin + faceBox.umax) / 2;
  if (std::fabs(shift) < period / 100) return true;

  ScopedMark mark;
  bool ok = mark.Exists();
  MX_SURF_t newSurf = MX_ENTITY_null;
  // The seam moves the opposite way to the face's parameters, hence the minus sign.
  if (ok) ok = MakeShiftedSurface(surf, surfClass, true, -shift, newSurf);
  if (ok) {
    const MX_FACE_t faces[] = {target};
    const MX_SURF_t surfs[] = {newSurf};
    ok = AttachFaceSurfs(faces, surfs, {}, true) == MX_ERROR_none;
  }
  if (ok) ok = ReattachFinCurves(target, newSurf, surfBox, shift, true, mode);
  if (!ok) {
    if (mark.Exists()) {
      mark.RollBack();
    } else if (newSurf != MX_ENTITY_null) {
      ToMXApi::Common::DeleteEntity(newSurf);
    }
    return false;
  }
  moved = true;
  return true;
}

// Mode 1 needs a B-surface and version 38.0.0 or later. Otherwise mode 2 applies, unless the
// tolerance is practically zero and some edge carries an icurve or spcurve. A failed edge query
// gives mode 0 and false.
bool PeriodicFaceSplitter::ChooseConcealMode(MX_FACE_t target, MX_SURF_t surf,
                                             double splitTolerance, int& mode) {
  mode = 0;
  if (IsVersionAtLeast(version, Release(38, 0, 0))) {
    MX_CLASS_t surfClass = 0;
    if (ToMXApi::Common::AskEntityClass(surf, surfClass) == MX_ERROR_none &&
        surfClass == MX_CLASS_bsurf) {
      mode = 1;
      return true;
    }
  }
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(target, edges) != MX_ERROR_none) return false;
  mode = 2;
  for (const int edge : edges) {
    if (mode == 0) break;
    MX_CURVE_t curve = MX_ENTITY_null;
    if (ToMXApi::Edge::AskCurve(edge, curve) != MX_ERROR_none) {
      mode = 0;
      return false;
    }
    if (curve == MX_ENTITY_null) continue;
    MX_CLASS_t curveClass = 0;
    if (ToMXApi::Common::AskEntityClass(curve, curveClass) != MX_ERROR_none) {
      mode = 0;
      return false;
    }
    if ((curveClass == MX_CLASS_icurve || curveClass == MX_CLASS_spcurve) &&
        std::fabs(splitTolerance) < 1e-8) {
      mode = 0;
    }
  }
  return true;
}

// A B-surface must still be periodic in the shifted direction; if it is not, it is built anew from
// its form with the flag set.
bool PeriodicFaceSplitter::MakeShiftedSurface(MX_SURF_t surf, MX_CLASS_t surfClass, bool isU,
                                              double amount, MX_SURF_t& moved) {
  moved = MX_ENTITY_null;
  MX_SURF_t copy = MX_ENTITY_null;
  if (ToMXApi::Surf::MoveSeam(surf, surfClass, isU, amount, copy) != MX_ERROR_none) return false;
  if (copy == MX_ENTITY_null) return false;
  if (surfClass != MX_CLASS_bsurf) {
    moved = copy;
    return true;
  }
  bool inU = false, inV = false;
  if (ToMXApi::Surf::AskPeriodicity(copy, inU, inV) != MX_ERROR_none) {
    // The comparison keeps the input surface, which the face still uses, from being deleted should
    // MoveSeam have handed it back.
    if (copy != surf) ToMXApi::Common::DeleteEntity(copy);
    return false;
  }
  if (isU ? inU : inV) {
    moved = copy;
    return true;
  }
  // The copy lost its periodicity in the shifted direction: make it periodic again.
  MX_BSURF_form_t form{};
  MX_BSURF_t periodic = MX_ENTITY_null;
  int code = ToMXApi::Common::AskBSurf(copy, form);
  if (code == MX_ERROR_none) {
    if (isU) {
      form.is_u_periodic = MX_LOGICAL_true;
    } else {
      form.is_v_periodic = MX_LOGICAL_true;
    }
    code = ToMXApi::Common::CreateBSurf(form, periodic);
    ToMXApi::Common::FreeBSurfSf(form);
  }
  if (copy != surf) ToMXApi::Common::DeleteEntity(copy);
  if (code != MX_ERROR_none || periodic == MX_ENTITY_null) return false;
  moved = periodic;
  return true;
}

// Gives each fin that has a curve a new one on `newSurf`. A failure returns at once with earlier
// fins already changed, so the caller has to roll back.
bool PeriodicFaceSplitter::ReattachFinCurves(MX_FACE_t target, MX_SURF_t newSurf,
                                             const MX_UVBOX_t& oldBox, double shift, bool isU,
                                             int mode) {
  const bool setPrecisionPerEdge = version != kCurrentBehaviour && version < Release(26, 0, 0);
  std::vector<int> fins;
  if (ToMXApi::Face::AskFinsVector(target, fins) != MX_ERROR_none) return false;
  const MX_INTERVAL_t range =
      isU ? MX_INTERVAL_t{oldBox.umin, oldBox.umax} : MX_INTERVAL_t{oldBox.vmin, oldBox.vmax};

  for (const int fin : fins) {
    bool setPrecision = false;
    if (setPrecisionPerEdge) {
      MX_EDGE_t edge = MX_ENTITY_null;
      bool hasOneFin = false;
      // Stays true unless both queries succeed and report a single fin, so a failed query counts
      // as an edge without that property.
      setPrecision = !(ToMXApi::Fin::AskEdge(fin, edge) == MX_ERROR_none &&
                       ToMXApi::Edge::IsType3701(edge, hasOneFin) == MX_ERROR_none && hasOneFin);
    }
    MX_CURVE_t curve = MX_ENTITY_null;
    bool sense = true;
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, sense) != MX_ERROR_none) return false;
    if (curve == MX_ENTITY_null) continue;
    const bool reverse = !sense;

    MX_CURVE_t made = MX_ENTITY_null;
    if (mode == 1) {
      // The parameter curve is copied unchanged; only the surface it refers to is exchanged.
      MX_SPCURVE_form_t data{};
      MX_ENTITY_t copy = MX_ENTITY_null;
      if (ToMXApi::Common::AskSPCurve(curve, data) != MX_ERROR_none ||
          ToMXApi::Common::CopyEntity(data.bcurve, copy) != MX_ERROR_none) {
        return false;
      }
      const MX_SPCURVE_form_t onNew{newSurf, copy};
      if (ToMXApi::Common::CreateSPCurve(onNew, made, true) != MX_ERROR_none) {
        ToMXApi::Common::DeleteEntity(copy);
        return false;
      }
      if (reverse) {
        MX_CURVE_t reversed = MX_ENTITY_null;
        // Reversing yields a separate curve, so the forward one is deleted whether or not this
        // worked.
        const int code = ToMXApi::Curve::MakeReversed(made, reversed);
        ToMXApi::Common::DeleteEntity(made);
        made = MX_ENTITY_null;
        if (code != MX_ERROR_none || reversed == MX_ENTITY_null) return false;
        made = reversed;
      }
    } else if (mode == 2) {
      if (!MakeShiftedSPCurve(curve, newSurf, shift, isU, range, reverse, made)) return false;
    } else {
      return false;
    }

    double precision = 0.0;
    if (ToMXApi::Fin::AskEdgePrecision(fin, precision) != MX_ERROR_none ||
        !ReplaceEdgeCurveAndRepair(fin, made, precision, false, false, setPrecision)) {
      if (made != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(made);
      return false;
    }
  }
  return true;
}

// `shift` is a copy, so a period correction made for one curve does not carry over to the next
// fin.
bool PeriodicFaceSplitter::MakeShiftedSPCurve(MX_CURVE_t curve, MX_SURF_t newSurf, double shift,
                                              bool isU, MX_INTERVAL_t range, bool reverse,
                                              MX_CURVE_t& out) {
  out = MX_ENTITY_null;
  MX_SPCURVE_form_t data{};
  MX_BCURVE_form_t form{};
  if (ToMXApi::Common::AskSPCurve(curve, data) != MX_ERROR_none ||
      ToMXApi::Common::AskBCurve(data.bcurve, form) != MX_ERROR_none) {
    return false;
  }
  const int k = isU ? 0 : 1;
  const int weight = form.dimension - 1;
  auto weightOf = [&](int i) {
    return form.is_rational ? form.vertices[i * form.dimension + weight] : 1.0;
  };
  // Stored coordinates of a rational curve are weighted; compare the real one.
  const double w0 = weightOf(0);
  const double first = shift + form.vertices[k] / w0;
  const double period = range.high - range.low;
  // Corrects by one period if the first control point would leave the old surface range. On 0 to
  // 360, a first point at 300 with a shift of 80 gives 380, so the shift becomes -280 and the
  // point lands on 20. All points then move by the same amount, which keeps the curve's shape.
  if (first < range.low - kParamEps) {
    shift += period;
  } else if (first > range.high + kParamEps) {
    shift -= period;
  }
  // A weighted coordinate needs a weighted shift: a stored 6 with weight 2 really is 3, and a
  // shift of 5 makes it 16, which is 8.
  for (int i = 0; i < form.n_vertices; ++i)
    form.vertices[i * form.dimension + k] += shift * weightOf(i);

  MX_BCURVE_t bcurve = MX_ENTITY_null;
  MX_CURVE_t made = MX_ENTITY_null;
  if (ToMXApi::Common::CreateBCurve(form, bcurve) == MX_ERROR_none) {
    const MX_SPCURVE_form_t onNew{newSurf, bcurve};
    if (ToMXApi::Common::CreateSPCurve(onNew, made, true) != MX_ERROR_none) {
      made = MX_ENTITY_null;
      ToMXApi::Common::DeleteEntity(bcurve);
    }
  }
  if (made != MX_ENTITY_null && reverse) {
    MX_CURVE_t reversed = MX_ENTITY_null;
    const int code = ToMXApi::Curve::MakeReversed(made, reversed);
    ToMXApi::Common::DeleteEntity(made);
    made = code == MX_ERROR_none ? reversed : MX_ENTITY_null;
  }
  // Reached on success and failure alike, as the form has to be freed either way.
  ToMXApi::Common::FreeBCurveSf(form);
  out = made;
  return out != MX_ENTITY_null;
}

// The new sphere covers the same points, since centre and radius stay; only its poles and seam
// turn. The input sphere is not changed.
bool RotateSphereAboutAxis(MX_SURF_t sphere, const MX_VECTOR_t& axis, double angle,
                           MX_SURF_t& rotated) {
  rotated = MX_ENTITY_null;
  MX_SPHERE_form_t form{};
  if (MX_SPHERE_ask(sphere, &form) != MX_ERROR_none) return false;
  // Both directions get the same turn, so they stay perpendicular to each other.
  form.placement.axis = RotateAboutAxis(form.placement.axis, axis, angle);
  form.placement.ref_direction = RotateAboutAxis(form.placement.ref_direction, axis, angle);
  MX_SPHERE_t made = MX_ENTITY_null;
  if (MX_SPHERE_create(&form, &made) != MX_ERROR_none) return false;
  rotated = made;
  return true;
}

}  // namespace mendrix
