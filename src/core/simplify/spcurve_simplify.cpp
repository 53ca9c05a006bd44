// SP-curves that run straight along a parameter line become exact constant-u or constant-v lines,
// and polylines in parameter space become one healed B-curve of degree 2 at least.

#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/scoped_mark.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/healed_bcurve.h"
#include "core/util/spline/bcurves.h"
#include "core/util/vector/vector3.h"
#include "kernel/body/topology.h"
#include "kernel/common/analytic.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/face/face_lists.h"
#include "kernel/fin/geometry.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kPolylineDegree = 1;
// Two points already make a single segment, with nothing to merge.
constexpr int kFewestPolylinePoints = 3;
// The line tolerance for curves that edges own; fin curves use the caller's tolerance instead.
constexpr double kConstantUVTolerance = 1e-8;
constexpr MX_VECTOR_t kUDirection{1.0, 0.0, 0.0}, kVDirection{0.0, 1.0, 0.0};

// A control point in parameter space: the weighted coordinates of a rational curve divided by the
// weight.
MX_UV_t ControlUV(const MX_BCURVE_form_t& form, int k) {
  // For dimension 3 and k = 2 the point starts at offset 6; stored as (4, 6, 2) in a rational
  // curve, it gives u = 2 and v = 3.
  const double* p = form.vertices + static_cast<std::ptrdiff_t>(k) * form.dimension;
  const double w = form.is_rational ? p[form.dimension - 1] : 1.0;
  return {p[0] / w, p[1] / w};
}

// Deletes the B-curve when the SP-curve cannot be made.
bool MakeSPCurve(MX_SURF_t surf, MX_BCURVE_t bcurve, MX_SPCURVE_t& spcurve) {
  ScopedGeomTag held(bcurve);
  const MX_SPCURVE_form_t form{.surf = surf, .bcurve = bcurve};
  if (ToMXApi::Common::CreateSPCurve(form, spcurve, true) != MX_ERROR_none) return false;
  // The SP-curve now refers to the B-curve, so the holder must let go of it or it would be deleted
  // on return.
  held.Release();
  return true;
}

bool MakeLinearUVCurve(const MX_UV_t& start, const MX_UV_t& end, bool rational,
                       MX_BCURVE_t& bcurve) {
  std::array<double, 6> vertices{};
  int dimension = 2;
  // Both weights are 1, so the rational form describes the same line with the same parameters.
  if (rational) {
    vertices = {start.u, start.v, 1.0, end.u, end.v, 1.0};
    dimension = 3;
  } else {
    vertices = {start.u, start.v, end.u, end.v};
  }
  // Degree 1 with two vertices needs 2 + 1 + 1 = 4 knots. Doubling both end knots supplies them
  // and makes the curve start exactly at the first vertex and end at the second.
  std::array<int, 2> multiplicities{2, 2};
  std::array<double, 2> knots{0.0, 1.0};
  const MX_BCURVE_form_t form{.degree = 1,
                              .n_vertices = 2,
                              .dimension = dimension,
                              .is_rational = rational,
                              .vertices = vertices.data(),
                              .shape = MX_SPLINE_CLAIM_curve_shape_unset,
                              .n_knots = 2,
                              .multiplicities = multiplicities.data(),
                              .knots = knots.data(),
                              .knot_kind = MX_SPLINE_CLAIM_knots_unset,
                              .is_periodic = false,
                              .is_closed = false,
                              .self_int = MX_SPLINE_CLAIM_no_self_int};
  return ToMXApi::Common::CreateBCurve(form, bcurve) == MX_ERROR_none;
}

bool IsSPCurve(MX_CURVE_t curve) {
  return curve != MX_ENTITY_null && ToMXApi::Common::AskEntityClass(curve) == MX_CLASS_spcurve;
}

bool MergedSPCurve(MX_SPCURVE_t spcurve, int version, MX_SPCURVE_t& simpler) {
  MX_SPCURVE_form_t data{};
  if (ToMXApi::Common::AskSPCurve(spcurve, data) != MX_ERROR_none) return false;
  MX_SPCURVE_form_t refitted{};
  if (!RefitSPCurveBCurve(data, version, refitted)) return false;
  return MakeSPCurve(refitted.surf, refitted.bcurve, simpler);
}

// The line is straight within the tolerance in parameter space, which says little in model space
// where the surface stretches its parameters, as a cone of nearly flat angle does along v: there
// a new fin curve can end far from its vertex, and the precision and vertex repairs that follow,
// whose results the replacement ignores, cannot cover it. A new curve after which the edge has
// more faults than before is therefore undone; `simpler` then names the curve it named before.
bool ReplaceFinCurveKeepingEdgeSound(MX_FIN_t fin, MX_EDGE_t edge, MX_SPCURVE_t& simpler,
                                     double tol) {
  int before = 0;
  // The faults must be counted before anything changes. If this count fails there is nothing to
  // compare with, and a successful replacement is kept.
  const bool counted = ToMXApi::Edge::CountFaults(edge, before, false) == MX_ERROR_none;
  const MX_SPCURVE_t given = simpler;
  // Set ahead of the replacement, so that a rollback undoes the new curve and the repairs
  // together.
  ScopedMark mark;
  if (!ReplaceEdgeCurveAndRepair(fin, simpler, tol, true, true, true)) return false;
  // Without a mark there is nothing to return to, so the replacement stands.
  if (!mark.Exists()) return true;
  int after = 0;
  // With 2 faults before, 2 after are accepted and 3 are rolled back. If the first count worked
  // but the second fails, the change is rolled back too.
  if (!counted ||
      (ToMXApi::Edge::CountFaults(edge, after, false) == MX_ERROR_none && after <= before)) {
    return true;
  }
  mark.RollBack();
  simpler = given;
  return false;
}

}  // namespace

bool MakeSPCurveLine(const MX_UV_t& start, const MX_UV_t& end, MX_SURF_t surf,
                     MX_SPCURVE_t& spcurve, bool rational) {
  // Cleared first, so the caller finds null when the B-curve cannot be made.
  spcurve = MX_ENTITY_null;
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  return MakeLinearUVCurve(start, end, rational, bcurve) && MakeSPCurve(surf, bcurve, spcurve);
}

// Turns each polyline segment into a line in the plane z = 0, heals the lines into one B-curve,
// brings that back to two dimensions and raises its degree if needed. The surface is passed
// through unchanged, and on success the caller owns the new B-curve.
bool RefitSPCurveBCurve(const MX_SPCURVE_form_t& data, int /*version*/,
                        MX_SPCURVE_form_t& refitted) {
  ToMXApi::Common::ScopedBCurveForm form;
  if (ToMXApi::Common::AskBCurve(data.bcurve, form) != MX_ERROR_none ||
      form.degree != kPolylineDegree || form.n_vertices < kFewestPolylinePoints) {
    return false;
  }
  // The holders own the lines, while `pieces` lists the same tags without owning them. The lines
  // must outlive the call to MakeHealedBCurve and are freed on every way out.
  std::vector<ScopedGeomTag> lines;
  std::vector<MX_CURVE_t> pieces;
  std::vector<MX_INTERVAL_t> intervals;
  // Four control points give three lines.
  for (int k = 0; k + 1 < form.n_vertices; ++k) {
    const MX_UV_t a = ControlUV(form, k), b = ControlUV(form, k + 1);
    const MX_VECTOR_t start{a.u, a.v, 0.0}, end{b.u, b.v, 0.0};
    // This reference and the next hold for this pass alone, because the next emplace_back may move
    // the elements.
    MX_INTERVAL_t& interval = intervals.emplace_back();
    MX_LINE_t& line = lines.emplace_back().Out();
    // The unit direction makes line parameters lengths: from (0, 0) to (3, 4) the direction is
    // (0.6, 0.8) and the interval runs from 0 to 5.
    if (ToMXApi::Common::CreateLine(start, UnitVector(end - start), line) != MX_ERROR_none ||
        ToMXApi::Curve::ParameteriseVector(line, start, interval.low) != MX_ERROR_none ||
        ToMXApi::Curve::ParameteriseVector(line, end, interval.high) != MX_ERROR_none) {
      return false;
    }
    pieces.push_back(line);
  }
  const ScopedGeomTag healed(MakeHealedBCurve(pieces, intervals));
  if (healed.Get() == MX_ENTITY_null) return false;
  ToMXApi::Common::ScopedBCurveForm healedForm;
  ScopedGeomTag copy;
  if (ToMXApi::Common::AskBCurve(healed.Get(), healedForm) != MX_ERROR_none ||
      ToMXApi::Common::CreateBCurve(healedForm, copy.Out()) != MX_ERROR_none) {
    return false;
  }
  const MX_CURVE_t flat = FlattenBCurveTo2D(copy.Get());
  if (flat == MX_ENTITY_null) return false;
  // The flattened curve may be the copy itself. Resetting the holder to the tag it already holds
  // could delete the curve still in use.
  if (flat != copy.Get()) copy.Reset(flat);
  // Degree 1 becomes 2, so the result is no longer a polyline that this function would accept and
  // refit again.
  if (healedForm.degree == kPolylineDegree &&
      ToMXApi::Common::RaiseBCurveDegree(copy.Get(), 1) != MX_ERROR_none) {
    return false;
  }
  refitted = {.surf = data.surf, .bcurve = copy.Release()};
  return true;
}

// Fits a line to the B-curve in parameter space, but takes only the direction from it: the new
// curve runs between the first and last control points. With `makeConstUV` it must also follow u
// or v, and its end is moved to make that exact.
bool VHL_GeomSimplifier::SimplifySPCurve(MX_SPCURVE_t spcurve, MX_SPCURVE_t& simpler, double tol,
                                         bool makeConstUV, bool preferToleranceLine) {
  SetTolerance(tol);
  MX_SPCURVE_form_t data{};
  ToMXApi::Common::ScopedBCurveForm form;
  if (ToMXApi::Common::AskSPCurve(spcurve, data) != MX_ERROR_none ||
      ToMXApi::Common::AskBCurve(data.bcurve, form) != MX_ERROR_none || form.n_vertices < 2) {
    return false;
  }
  const MX_UV_t start = ControlUV(form, 0);
  if (form.degree == 1) {
    const MX_UV_t second = ControlUV(form, 1);
    // A first segment that already keeps u or v within the tolerance ends the attempt. From (0.2,
    // 0) to (0.2, 1) the difference in u is 0, so false is returned; SimplifySPCurves may then
    // still merge the segments.
    if (std::abs(second.u - start.u) < tol || std::abs(second.v - start.v) < tol) return false;
  }
  MX_CURVE_t line = MX_ENTITY_null;
  if (!SimplifyCurveToAnalytic(data.bcurve, line, kLineKind, preferToleranceLine, false, false)) {
    return false;
  }
  // The line serves for reading the direction and is freed on return.
  const ScopedGeomTag heldLine(line);
  MX_VECTOR_t lineLocation{}, lineDirection{};
  if (ToMXApi::Common::AskLine(line, lineLocation, lineDirection) != MX_ERROR_none) return false;
  MX_UV_t end = ControlUV(form, form.n_vertices - 1);
  if (makeConstUV) {
    const Vector3 d = Vector3(lineDirection).Normalised();
    // For unit vectors the length of the cross product is the sine of the angle between them. A
    // direction of about (1, 1e-12, 0) gives 1e-12, which passes if fineTolerance is 1e-11.
    if (Length(Cross(d, kUDirection)) < fineTolerance) {
      // Only the end moves: from (0, 0.5) to (1, 0.5 + 1e-12) the end becomes (1, 0.5), and v is
      // then constant to the last bit.
      end.v = start.v;
    } else if (Length(Cross(d, kVDirection)) < fineTolerance) {
      end.u = start.u;
    } else {
      // An oblique line is refused, and the null tells the caller that there is no replacement.
      simpler = MX_ENTITY_null;
      return false;
    }
  }
  MX_BCURVE_t bcurve = MX_ENTITY_null;
  return MakeLinearUVCurve(start, end, false, bcurve) && MakeSPCurve(data.surf, bcurve, simpler);
}

bool SimplifySPCurveGeom(MX_SPCURVE_t spcurve, MX_SPCURVE_t& simpler, double /*tol*/, int version) {
  return MergedSPCurve(spcurve, version, simpler);
}

// An edge's own curve is handled once for the edge; an edge without one has the curves of its fins
// handled one by one. Each replacement must pass ReplaceUnlessFacesGainFaults. True means that the
// edges were gone through, not that any curve changed.
bool VHL_GeomSimplifier::SimplifySPCurves(const std::vector<int>& faces, double tol,
                                          bool useRepairTolerance, double repairTol, int runVersion,
                                          std::vector<int>* newCurves, bool makeConstUV,
                                          bool mergeSegments) {
  SetTolerance(tol);
  std::vector<int> edges;
  ToMXApi::Face::AskEdgesOfFacesVector(faces, edges);
  if (!makeConstUV && !mergeSegments) return false;
  // This applies to curves that edges own; fin curves are replaced within `tol`.
  const double replacementTolerance = useRepairTolerance ? repairTol : tol;
  const auto simplify = [&](MX_SPCURVE_t curve, double lineTolerance) {
    MX_SPCURVE_t simpler = MX_ENTITY_null;
    if (makeConstUV) SimplifySPCurve(curve, simpler, lineTolerance, true, false);
    // Merging is the second choice, tried when no constant line came out or none was wanted.
    if (mergeSegments && simpler == MX_ENTITY_null) MergedSPCurve(curve, runVersion, simpler);
    return simpler;
  };
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    ToMXApi::Edge::AskCurve(edge, curve);
    if (curve != MX_ENTITY_null) {
      if (!IsSPCurve(curve)) continue;
      // The geometry next to a remaining sliver is left as it is; only the vertex tolerances are
      // repaired.
      if (IsEdgeOfSliver(edge)) {
        RepairEdgeVertexTolerances(edge);
        continue;
      }
      // The narrow tolerance limits the line search; the replacement itself has its own tolerance.
      const MX_SPCURVE_t simpler = simplify(curve, kConstantUVTolerance);
      if (simpler == MX_ENTITY_null) continue;
      const auto replace = [&] {
        return ReplaceEdgeCurve(
            edge, simpler, replacementTolerance,
            {.setPrecisions = true, .deleteOld = true, .reverseIfNeeded = true});
      };
      // What the replacement deletes comes back with a rollback: it can be made again.
      if (ReplaceUnlessFacesGainFaults(edge, replace, nullptr, /*repeatable=*/true)) {
        // An edge that runs against the new curve takes a reversed copy, and the curve passed
        // is gone: list what the edge has instead.
        MX_CURVE_t taken = simpler;
        if (!ToMXApi::Common::EntityExists(taken)) ToMXApi::Edge::AskCurve(edge, taken);
        if (newCurves && taken != MX_ENTITY_null && ToMXApi::Common::EntityExists(taken)) {
          newCurves->push_back(taken);
        }
      } else {
        // A refused curve was made here and belongs to nothing, so it would stay behind in the
        // model if it were not deleted.
        DeleteGeomIfUnowned(simpler);
      }
      continue;
    }
    std::vector<int> fins;
    ToMXApi::Edge::AskFinsVector(edge, fins);
    // The fins are independent: one may get a new curve while another keeps its old one.
    for (const MX_FIN_t fin : fins) {
      MX_CURVE_t finCurve = MX_ENTITY_null;
      if (ToMXApi::Fin::AskCurve(fin, finCurve) != MX_ERROR_none || !IsSPCurve(finCurve)) continue;
      if (IsEdgeOfSliver(edge)) {
        RepairEdgeVertexTolerances(edge);
        continue;
      }
      MX_SPCURVE_t simpler = simplify(finCurve, tol);
      if (simpler == MX_ENTITY_null) continue;
      if (ReplaceUnlessFacesGainFaults(
              edge, [&] { return ReplaceFinCurveKeepingEdgeSound(fin, edge, simpler, tol); })) {
        if (newCurves) newCurves->push_back(simpler);
      } else {
        DeleteGeomIfUnowned(simpler);
      }
    }
  }
  return true;
}

bool VHL_GeomSimplifier::SimplifySPCurvesOfBody(MX_BODY_t body, double tol, bool useRepairTolerance,
                                                double repairTol, int runVersion,
                                                std::vector<int>* newCurves, bool makeConstUV,
                                                bool mergeSegments) {
  std::vector<int> faces;
  // Faces on mesh surfaces are left out of the list. A failed listing gives false before any edge
  // is touched.
  if (ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true}) != MX_ERROR_none) {
    return false;
  }
  return SimplifySPCurves(faces, tol, useRepairTolerance, repairTol, runVersion, newCurves,
                          makeConstUV, mergeSegments);
}

}  // namespace mendrix
