/*
 * Takes SP-curves apart into surface and B-curve, and creates them from a B-curve, from an
 * embedded curve, from a straight parameter line or by joining others. The readers all go through
 * AskSPCurve and its form. The creating functions can switch off the continuity check while the
 * kernel call runs. Curves made on the way are held by scoped tags, which are released only once
 * the result is complete, so an early return leaves none behind.
 */
#include "kernel/common/spcurve.h"

#include <cmath>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/scoped_geom.h"
#include "kernel/scoped_setting.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"

namespace mendrix::ToMXApi::Common {
namespace {

// The farthest, in periods, that either end of a span moves to make it a whole period.
constexpr double kLargestSnap = 0.05;

// Moves both ends by the same amount, so the middle of the span stays put. With a period of 1, a
// span from 0.03 to 0.97 lacks 0.06, and each end moves 0.03 to give 0 to 1. A span slightly too
// long has a negative shortfall and shrinks instead.
void SnapToPeriod(double period, double& start, double& end) {
  const double shortfall = (period - std::abs(end - start)) * 0.5;
  // Leaves alone the spans too far from a period, and those that already match it within the
  // resolution.
  if (std::abs(shortfall) > kLargestSnap * period || std::abs(shortfall) < kParamResolution) return;
  // The sign follows the direction of the span, so one that runs from 0.97 to 0.03 becomes 1 to 0
  // and keeps its sense.
  const double outwards = end > start ? shortfall : -shortfall;
  start -= outwards;
  end += outwards;
}

int CreateParameterLine(const MX_UV_t& start, const MX_UV_t& end, MX_BCURVE_t& line) {
  double vertices[] = {start.u, start.v, end.u, end.v};
  double knots[] = {0.0, 1.0};
  // Degree plus one at both knots clamps the line, so it starts and ends exactly on its two
  // vertices.
  int multiplicities[] = {2, 2};
  MX_BCURVE_form_t form = MX_BCURVE_form_defaults;
  form.degree = 1;
  form.n_vertices = 2;
  form.dimension = 2;
  form.vertices = vertices;
  form.n_knots = 2;
  form.multiplicities = multiplicities;
  form.knots = knots;
  return CreateBCurve(form, line);
}

// A copy of the SP-curve's B-curve, at least quadratic.
bool CopyForJoin(MX_SPCURVE_t spcurve, ScopedSingleGeomTag& copy) {
  MX_SPCURVE_form_t form{};
  int degree = 0;
  // Each step needs the one before, so the chain stops at the first failure. The degree is raised
  // in place, which is why this works on a copy and not on the SP-curve's own B-curve.
  return AskSPCurve(spcurve, form) == MX_ERROR_none &&
         CopyEntity(form.bcurve, copy.Out()) == MX_ERROR_none &&
         AskBCurveDegree(copy.Get(), degree) == MX_ERROR_none &&
         (degree != 1 || RaiseBCurveDegree(copy.Get(), 1) == MX_ERROR_none);
}

}  // namespace

int AskSPCurve(MX_SPCURVE_t spcurve, MX_SPCURVE_form_t& form) {
  return MX_SPCURVE_ask(spcurve, &form);
}

int AskSPCurveSurf(MX_SPCURVE_t spcurve, MX_SURF_t& surf) {
  MX_SPCURVE_form_t form{};
  const int code = AskSPCurve(spcurve, form);
  if (code == MX_ERROR_none) surf = form.surf;
  return code;
}

void AskSPCurveBCurve(MX_SPCURVE_t spcurve, MX_BCURVE_t& bcurve) {
  MX_SPCURVE_form_t form{};
  if (AskSPCurve(spcurve, form) == MX_ERROR_none) bcurve = form.bcurve;
}

int AskSPCurveValues(MX_SPCURVE_t spcurve, MX_BCURVE_t& bcurve, MX_SURF_t& surf) {
  MX_SPCURVE_form_t form{};
  const int code = AskSPCurve(spcurve, form);
  // Assigned whatever the code, since the form starts zeroed.
  bcurve = form.bcurve;
  surf = form.surf;
  return code;
}

int CreateSPCurve(const MX_SPCURVE_form_t& form, MX_SPCURVE_t& spcurve, bool unchecked) {
  // The guard has to live until the kernel call has returned, as the flag is put back when it goes
  // out of scope.
  const ScopedSessionFlag check(SessionFlag::kCheckContinuity, false, unchecked);
  return AskValue(MX_SPCURVE_create, &form, spcurve);
}

int CreateSPCurveOn(MX_SURF_t surf, MX_BCURVE_t bcurve, MX_SPCURVE_t& spcurve, bool unchecked) {
  return CreateSPCurve({surf, bcurve}, spcurve, unchecked);
}

int EmbedCurveInSurf(MX_CURVE_t curve, MX_SURF_t surf, std::vector<MX_SPCURVE_t>& spcurves,
                     bool unchecked) {
  const ScopedSessionFlag check(SessionFlag::kCheckContinuity, false, unchecked);
  const auto embed = [surf](MX_CURVE_t subject, int* count, MX_SPCURVE_t** made) {
    const MX_CURVE_embed_in_surf_2_o_t options = MX_CURVE_embed_in_surf_2_o_defaults;
    return MX_CURVE_embed_in_surf_2(subject, surf, &options, count, made);
  };
  return Collect(embed, curve, spcurves);
}

int EmbedCurveInSurfSimple(std::pair<MX_CURVE_t, MX_SURF_t> curveAndSurf,
                           std::vector<MX_SPCURVE_t>& spcurves, bool unchecked) {
  return EmbedCurveInSurf(curveAndSurf.first, curveAndSurf.second, spcurves, unchecked);
}

int CreateBCurveOnSurf(MX_SURF_t surf, MX_UV_t start, MX_UV_t end,
                       std::vector<MX_SPCURVE_t>& spcurves, bool snapToPeriod) {
  if (snapToPeriod) {
    // The code of the query is not looked at; a direction counts as periodic only if its flag is
    // turned from false to true.
    bool inU = false, inV = false;
    double uPeriod = 0.0, vPeriod = 0.0;
    Surf::AskPeriodsAndRanges(surf, inU, inV, uPeriod, vPeriod);
    if (inU) SnapToPeriod(uPeriod, start.u, end.u);
    if (inV) SnapToPeriod(vPeriod, start.v, end.v);
  }
  ScopedSingleGeomTag line;
  if (const int code = CreateParameterLine(start, end, line.Out())) return code;
  if (const int code = EmbedCurveInSurf(line.Get(), surf, spcurves, /*unchecked=*/true))
    return code;
  // The line has to outlive this call along with the SP-curves, so the guard gives it up. On the
  // returns above it still owned the line.
  line.Release();
  return MX_ERROR_none;
}

int JoinSPCurves(std::span<const MX_SPCURVE_t> spcurves, MX_SPCURVE_t& joined) {
  // A single curve is handed back as it is, so the caller then holds the same tag twice and not a
  // new entity.
  joined = spcurves.size() == 1 ? spcurves.front() : MX_ENTITY_null;
  if (spcurves.size() < 2) return spcurves.empty() ? MX_ERROR_unsuitable_entity : MX_ERROR_none;

  std::vector<ScopedSingleGeomTag> copies;
  std::vector<MX_BCURVE_t> pieces;
  for (const MX_SPCURVE_t spcurve : spcurves) {
    if (!CopyForJoin(spcurve, copies.emplace_back())) return MX_ERROR_unsuitable_entity;
    // The tag is stored by value, so it stays good when `copies` grows and moves its elements.
    pieces.push_back(copies.back().Get());
  }
  // The pieces belong to the guards in `copies`, so the join must not delete them as well. The
  // surfaces of the later curves are not compared with that of the first.
  MX_SURF_t surf = MX_ENTITY_null;
  ScopedSingleGeomTag whole;
  if (AskSPCurveSurf(spcurves.front(), surf) != MX_ERROR_none ||
      JoinBCurves(pieces, whole.Out(), /*deleteInputs=*/false) != MX_ERROR_none ||
      CreateSPCurveOn(surf, whole.Get(), joined, /*unchecked=*/true) != MX_ERROR_none) {
    return MX_ERROR_unsuitable_entity;
  }
  whole.Release();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Common
