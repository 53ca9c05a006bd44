/*
 * Applies the 2D loop constraints to a body, face by face, by closing gaps in its loops or by
 * moving fin curves into the base period of a periodic surface. Each face gets its own record, and
 * Apply picks one treatment at most. To confine a fin, the control points of its parameter-space
 * B-curve are tested first and points sampled along the curve then settle the shift. The shifted
 * copy replaces the old curve under a mark, so that a failed exchange leaves the fin with the
 * curve it had.
 */
#include "core/preprocess/steps/loop_constraints.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <vormel/errors.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/sampling/curve_points.h"
#include "core/preprocess/preprocess_operations.h"
#include "core/util/polyline/polyline.h"
#include "kernel/body/topology.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/spcurve.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/vertices.h"
#include "kernel/geom/ownership.h"
#include "kernel/loop/edits.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/topol/edits.h"

namespace mendrix {
namespace {

// From this release fin curves are confined to the base period.
constexpr int kConfinesFinCurves = Release(36, 0, 6);
// From this release a failed gap closing is rolled back.
constexpr int kRollsBackGapClosing = Release(38, 0, 5);
// The shift is chosen from these samples alone, so an excursion of the curve between two of them
// has no say in it.
constexpr int kSampleSteps = 50;
// How far below the start of a period a coordinate still counts as inside it.
constexpr double kBoxSlack = 1e-11;

// Version 0 passes every release test and so gets the newest behaviour.
bool IsAtLeast(int version, int release) { return version == 0 || version >= release; }

// The result 0 stands for no gap closing and is what lets Apply go on to confinement.
int LevelOf(MND_LOOP_2d_continuity_t continuity) {
  switch (continuity) {
    case MND_LOOP_2d_continuity_level_1: return 1;
    case MND_LOOP_2d_continuity_level_2: return 2;
    case MND_LOOP_2d_continuity_level_3: return 3;
    case MND_LOOP_2d_continuity_level_4: return 4;
    default: return 0;
  }
}

}  // namespace

bool VHL_PreProcessOperations::ApplyLoopConstraintsIn2D(std::vector<int>&) {
  const MND_LOOP_2d_constraints_o_t* constraints = options->constraints_in_2d;
  if (constraints == nullptr) return true;
  std::vector<int> faces;
  ToMXApi::Body::AskFacesVector(body, faces, {.skipMeshSurfs = true});
  for (const int face : faces) {
    LoopConstraintRecord record(version, face, LevelOf(constraints->continuity),
                                constraints->confinement == MND_LOOP_2d_confinement_yes ? 1 : 0,
                                constraints->gap_limit_in_2_space);
    // The next face is taken whatever this one returns, so one face that cannot be treated does
    // not hold up the others.
    record.Apply();
  }
  return true;
}

LoopConstraintRecord::LoopConstraintRecord(int version, MX_FACE_t face, int level, int confine,
                                           double gapLimit)
    : version(version), face(face), level(level), confine(confine), gapLimit(gapLimit) {}

// Gap closing comes before confinement and excludes it: level 2 with confine 1 closes gaps and
// moves no curve. Confinement is reached only when the level is outside 1 to 4.
int LoopConstraintRecord::Apply() {
  if (level >= 1 && level <= 4) return CloseGaps();
  if (confine == 1 && IsAtLeast(version, kConfinesFinCurves)) return ConfineFinCurves();
  return 0;
}

int LoopConstraintRecord::CloseGaps() {
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none) return 0;
  // Levels 1 and 2 both close gaps in the loose mode; only 3 and 4 ask for more.
  const ToMXApi::Loop::GapClosing how{.thorough = false,
                                      .mode = level == 4   ? MX_GAP_MODE_parameter_strictest
                                              : level == 3 ? MX_GAP_MODE_parameter_strict
                                                           : MX_GAP_MODE_parameter_loose,
                                      .tolerance = gapLimit,
                                      .useMark = IsAtLeast(version, kRollsBackGapClosing)};
  for (const int loop : loops) {
    if (ToMXApi::Loop::CloseGaps(loop, how) != MX_ERROR_none) failedLoops.push_back(loop);
  }
  // The list belongs to the record and is not emptied here, so the result covers every call made
  // on the same record.
  return failedLoops.empty() ? 0 : 1;
}

int LoopConstraintRecord::ConfineFinCurves() {
  MX_SURF_t surf = 0;
  double uPeriod = 0.0, vPeriod = 0.0, uStart = 0.0, vStart = 0.0;
  if (ToMXApi::Face::AskSurf(face, surf) != MX_ERROR_none || surf == 0 ||
      ToMXApi::Surf::AskParamRanges(surf, uPeriod, vPeriod, &uStart, &vStart) != MX_ERROR_none) {
    return 1;
  }
  // A period of 0 marks a direction that is not periodic. With neither direction periodic there is
  // no whole period to shift by.
  if (uPeriod == 0.0 && vPeriod == 0.0) return 0;
  std::vector<int> fins;
  const int result = ToMXApi::Face::AskFinsVector(face, fins) == MX_ERROR_none ? 0 : 1;
  for (const int fin : fins) {
    MX_CURVE_t curve = 0;
    MX_INTERVAL_t interval{};
    bool sense = true;
    if (ToMXApi::Fin::AskGeometry(fin, true, curve, interval, sense) != MX_ERROR_none ||
        curve == 0) {
      continue;
    }
    std::array<MX_VECTOR_t, 2> ends{};
    std::array<double, 2> precisions{};
    bool isRing = false;
    if (ToMXApi::Fin::AskEndVertexData(fin, ends, precisions, isRing) != MX_ERROR_none) continue;
    MX_CURVE_t shifted = 0;
    // A ring fin has no end vertices to clip against, so clipping is asked for only when the fin
    // is not a ring.
    if (!ShiftSPCurveIntoBox(curve, interval, !isRing, ends, precisions, uPeriod, vPeriod, uStart,
                             vStart, shifted) ||
        shifted == 0) {
      continue;
    }
    // The mark is set after the shifted curve was created. Rolling back therefore undoes the
    // reversal, detaching and attaching but leaves that curve in existence, which is why the
    // failure branch deletes it separately.
    ScopedMark mark;
    MX_CURVE_t old = 0;
    MX_INTERVAL_t oldInterval{};
    bool oldSense = true;
    bool attached =
        ToMXApi::Fin::AskOrientedGeometry(fin, old, oldInterval, oldSense) == MX_ERROR_none;
    MX_INTERVAL_t range{};
    bool periodic = false;
    attached = attached && ToMXApi::Curve::AskParam(shifted, range, periodic) == MX_ERROR_none;
    MX_INTERVAL_t along = oldInterval;
    if (attached && !oldSense) {
      // Reversal maps t to low + high - t over the curve's range, so the stretch in use is
      // mirrored with it.
      attached = ToMXApi::Curve::ReverseInPlace(shifted) == MX_ERROR_none;
      // Over a range of 0 to 10 the stretch 2 to 5 becomes 5 to 8. The two ends change places so
      // that low stays below high.
      const double mirror = range.low + range.high;
      along = {mirror - oldInterval.high, mirror - oldInterval.low};
    }
    // The old curve has to come off before the new one goes on. If attaching then fails, the fin
    // has no curve until the mark is rolled back.
    attached = attached && ToMXApi::Topol::DetachGeom(fin, false) == MX_ERROR_none &&
               ToMXApi::Fin::AttachCurves(fin, shifted, along, false) == MX_ERROR_none;
    if (attached) {
      ToMXApi::Geom::DeleteIfUnused(old);
    } else {
      mark.RollBack();
      ToMXApi::Geom::DeleteIfUnused(shifted);
    }
  }
  return result;
}

// Works on each periodic direction by itself. The control points give a cheap first test, and the
// curve is sampled only when their least coordinate lies outside the period. A new B-curve and
// SP-curve are made only if some direction really moves.
bool LoopConstraintRecord::ShiftSPCurveIntoBox(MX_CURVE_t spcurve, const MX_INTERVAL_t& interval,
                                               bool clip, const std::array<MX_VECTOR_t, 2>& ends,
                                               const std::array<double, 2>& precisions,
                                               double uPeriod, double vPeriod, double uStart,
                                               double vStart, MX_CURVE_t& shifted) {
  shifted = 0;
  MX_SPCURVE_form_t spform{};
  if (ToMXApi::Common::AskSPCurve(spcurve, spform) != MX_ERROR_none) return false;
  ToMXApi::Common::ScopedBCurveForm form;
  if (ToMXApi::Common::AskBCurve(spform.bcurve, form) != MX_ERROR_none) return false;
  MX_BCURVE_form_t& sf = form;
  const int stride = sf.dimension;
  const bool rational = sf.is_rational == MX_LOGICAL_true;
  // The coordinate of a control point; stored weighted when the curve is rational.
  const auto weight = [&](int i) { return rational ? sf.vertices[i * stride + stride - 1] : 1.0; };
  std::vector<MX_VECTOR_t> samples;
  bool sampled = false, moved = false;
  const double periods[2] = {uPeriod, vPeriod};
  const double starts[2] = {uStart, vStart};
  for (int d = 0; d < 2; ++d) {
    const double p = periods[d];
    if (p == 0.0) continue;
    // Both bounds are lowered by the slack, so the window keeps the length of one period and a
    // coordinate a rounding error below the start is not sent a whole period up.
    const double lo = starts[d] - kBoxSlack, hi = lo + p;
    double m = std::numeric_limits<double>::infinity();
    for (int i = 0; i < sf.n_vertices; ++i)
      m = std::min(m, sf.vertices[i * stride + d] / weight(i));
    // Only the least coordinate is tested. A curve that begins inside the period and runs past its
    // end stays where it is.
    if (lo <= m && m <= hi) continue;
    if (!sampled) {
      if (!SampleSPCurveInParameterSpace(spcurve, interval, spform.bcurve, clip, ends, precisions,
                                         samples)) {
        return false;
      }
      // The samples serve both directions: they come from the unshifted curve, and a shift in u
      // does not alter its v coordinates.
      sampled = true;
    }
    double s = std::numeric_limits<double>::infinity();
    for (const MX_VECTOR_t& point : samples) s = std::min(s, d == 0 ? point.x : point.y);
    // The count of periods is rounded up so that the least sample lands inside. With a period of
    // 10 from 0, a least sample of -3 gives ceil(0.3) = 1 period and moves to 7, while 23 gives
    // ceil(1.3) = 2 periods back and moves to 3.
    double shift = 0.0;
    if (s < lo) {
      shift = std::ceil((lo - s) / p) * p;
    } else if (s > hi) {
      shift = -std::ceil((s - hi) / p) * p;
    }
    // Control points may lie outside the period while the sampled curve is inside it; then this
    // direction needs no move.
    if (shift == 0.0) continue;
    // Rational coordinates are stored multiplied by their weight, so the shift must be too. With
    // weight 2, coordinate 3 is stored as 6; a shift of 10 adds 20, and 26 / 2 gives 13.
    for (int i = 0; i < sf.n_vertices; ++i) sf.vertices[i * stride + d] += shift * weight(i);
    moved = true;
  }
  if (!moved) return true;
  MX_BCURVE_t bcurve = 0;
  if (ToMXApi::Common::CreateBCurve(sf, bcurve) != MX_ERROR_none) return false;
  return ToMXApi::Common::CreateSPCurveOn(spform.surf, bcurve, shifted, false) == MX_ERROR_none;
}

// Samples the SP-curve in space, where the end vertices' precisions can be applied, and then
// evaluates the B-curve at the parameters that are left. This relies on both curves sharing one
// parameter.
bool SampleSPCurveInParameterSpace(MX_CURVE_t spcurve, const MX_INTERVAL_t& interval,
                                   MX_BCURVE_t bcurve, bool clip,
                                   const std::array<MX_VECTOR_t, 2>& ends,
                                   const std::array<double, 2>& precisions,
                                   std::vector<MX_VECTOR_t>& points) {
  points.clear();
  std::vector<MX_VECTOR_t> samples;
  std::vector<double> params;
  if (!SampleCurveEvenly(spcurve, interval, kSampleSteps, samples, nullptr, nullptr, &params) ||
      params.size() != samples.size()) {
    return false;
  }
  // The clipping has to thin out the parameters along with the samples, because only the
  // parameters are used from here on.
  if (clip && !ClipSampledCurveBySpheres(samples, params, ends, precisions)) return false;
  for (const double t : params) {
    MX_VECTOR_t uv{};
    if (ToMXApi::Curve::Eval(bcurve, t, uv) != MX_ERROR_none) return false;
    points.push_back(uv);
  }
  return true;
}

}  // namespace mendrix
