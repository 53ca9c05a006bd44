/*
 * Asks the kernel about a single curve and turns its answers into plain values, points and lists.
 * Narrow questions are mostly put to a wider function whose extra outputs are dropped, as
 * EvalTangent does with EvalWithTangent, so a change to the wider one reaches them too. Nothing is
 * remembered between calls. Kernel codes are passed back as they come, except in FindLength, which
 * can turn one failure into a success depending on the release whose behaviour is in force.
 */
#include "kernel/curve/queries.h"

#include <vormel/attach.h>
#include <vormel/curve.h>
#include <vormel/geom_defects.h>

#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/kernel_array.h"
#include "kernel/kernel_result.h"
#include "kernel/parallel_arrays.h"
#include "kernel/values/parameters.h"

namespace mendrix::ToMXApi::Curve {
namespace {

// Reported by FindLength in place of a length that cannot be measured; it is not a limit on real
// lengths.
constexpr double kUnboundedLength = 1e4;
constexpr double kFractionAccuracy = 1e-6;

// Limits so wide that the chord tolerance alone decides a polyline's density.
constexpr double kAnyTurn = 10.0;
// Zeros would not do the same: OutputPolyline passes those to get the kernel's default density.
constexpr double kAnyChord = 100.0;

// Below release 32.1.1 an unbounded curve keeps giving the kernel's error.
bool MeasuresUnboundedCurves() { return BehaviourAtLeast(Release(32, 1, 1)); }

// One infinite end is enough, so a half-line counts. A failed query gives false, which makes
// FindLength return its first error.
bool IsUnbounded(MX_CURVE_t curve) {
  MX_PARAM_RANGE_t param{};
  return MX_CURVE_ask_param(curve, &param) == MX_ERROR_none &&
         (param.low_bound == MX_BOUND_infinite || param.high_bound == MX_BOUND_infinite);
}

int OutputPolyline(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                   std::vector<MX_VECTOR_t>& positions, std::vector<double>* params) {
  // Cleared before the kernel is called, so a failure leaves empty lists and the append below
  // amounts to a replacement.
  positions.clear();
  if (params) params->clear();
  ParallelArrays<MX_VECTOR_t, double> found;
  // The flag asks for parameters only if the caller has a list for them.
  const int code = MX_CURVE_output_vectors(curve, interval, params != nullptr, 0.0, 0.0, 0.0,
                                           found.CountOut(), found.Out<0>(), found.Out<1>());
  if (code == MX_ERROR_none) found.AppendTo(&positions, params);
  return code;
}

int IsContinuous(MX_CURVE_t curve, MX_CONTINUITY_t level, bool& continuous) {
  int count = 0;
  const int code = CountDiscontinuities(curve, level, count);
  // After a failure the count is 0, which would read as continuous, so the flag is set only on
  // success. With 2 breaks it becomes false.
  if (code == MX_ERROR_none) continuous = count == 0;
  return code;
}

}  // namespace

int AskPart(MX_CURVE_t curve, MX_PART_t& part) { return MX_CURVE_ask_part(curve, &part); }

int AskInterval(MX_CURVE_t curve, MX_INTERVAL_t& interval) {
  return AskValue(MX_CURVE_ask_interval, curve, interval);
}

int IsPeriodic(MX_CURVE_t curve, bool& periodic) {
  MX_INTERVAL_t range{};
  return AskParam(curve, range, periodic);
}

int AskParam(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& periodic) {
  bool closed = false;
  return AskParamForm(curve, range, periodic, closed);
}

int AskParamBounded(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& closed) {
  bool periodic = false;
  return AskParamForm(curve, range, periodic, closed);
}

int AskParamForm(MX_CURVE_t curve, MX_INTERVAL_t& range, bool& periodic, bool& closed) {
  // The outputs are worked out from this even after a failure, so it must start out zeroed.
  MX_PARAM_RANGE_t param{};
  const int code = MX_CURVE_ask_param(curve, &param);
  range = param.range;
  periodic = param.periodicity == MX_PERIODICITY_periodic;
  // Periodic implies closed, but not the reverse. The low bound alone is looked at for a join
  // here, whereas IsParamForm18003 wants both bounds joined.
  closed =
      periodic || param.periodicity == MX_PERIODICITY_closed || param.low_bound == MX_BOUND_joined;
  return code;
}

int IsParamForm18003(MX_CURVE_t curve, bool& joined) {
  MX_PARAM_RANGE_t param{};
  const int code = MX_CURVE_ask_param(curve, &param);
  joined = param.low_bound == MX_BOUND_joined && param.high_bound == MX_BOUND_joined;
  return code;
}

int IsElementary(MX_CURVE_t curve, bool& elementary) {
  // Starting from no class makes the answer false if the class cannot be read.
  MX_CLASS_t found = MX_CLASS_none;
  const int code = Common::AskEntityClass(curve, found);
  elementary = found == MX_CLASS_line || found == MX_CLASS_circle || found == MX_CLASS_ellipse;
  return code;
}

int IsTwoDimBCurve(MX_CURVE_t curve, bool& isTwoDim) {
  isTwoDim = false;
  MX_CLASS_t found = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(curve, found)) return code;
  // Another class is a plain "no", not an error.
  if (found != MX_CLASS_bcurve) return MX_ERROR_none;
  Common::ScopedBCurveForm form;
  if (const int code = Common::AskBCurve(curve, form)) return code;
  // The dimension of a rational curve includes the weight. So 3 means a plane curve if it is
  // rational (two coordinates and a weight), but a space curve if it is not.
  isTwoDim = form.dimension == (form.is_rational ? 3 : 2);
  return MX_ERROR_none;
}

int IsIsoparam(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_SURF_t surf, bool& isoparam) {
  const MX_CURVE_is_isoparam_o_t options = MX_CURVE_is_isoparam_o_defaults;
  MX_ISOPARAM_t status = MX_ISOPARAM_no;
  const int code = MX_CURVE_is_isoparam(curve, interval, surf, &options, &status, nullptr, nullptr,
                                        nullptr, nullptr);
  // Any status other than a clear yes counts as no.
  isoparam = status == MX_ISOPARAM_yes;
  return code;
}

int HasDegeneracy(MX_CURVE_t curve, bool& degenerate) {
  degenerate = false;
  const MX_CURVE_find_degens_o_t options{.o_t_version = 1};
  KernelResult<MX_CURVE_degens_t, MX_CURVE_degens_f> found;
  if (const int code = MX_CURVE_find_degens(curve, &options, &found)) return code;
  // With no degenerate range the answer is no, and several separate ranges do not count as the
  // whole curve either.
  if (found.n_degens != 1) return MX_ERROR_none;
  MX_INTERVAL_t whole{};
  if (const int code = AskInterval(curve, whole)) return code;
  const MX_INTERVAL_t& range = found.degens[0].range;
  // UVEqual compares pairs, so each interval is passed as one, low then high. A range of 0 to 0.4
  // on a curve of 0 to 1 leaves the answer false.
  degenerate = UVEqual({range.low, range.high}, {whole.low, whole.high});
  return MX_ERROR_none;
}

int Eval(MX_CURVE_t curve, double param, MX_VECTOR_t& position) {
  position = {};
  // Zero derivatives are asked for, so the single vector is all that is written.
  return MX_CURVE_eval(curve, param, 0, &position);
}

int EvalWithDerivative(MX_CURVE_t curve, double param, std::array<MX_VECTOR_t, 2>& values) {
  values = {};
  // One derivative means two vectors, which is the size of `values`; a higher order would need a
  // larger array.
  return MX_CURVE_eval(curve, param, 1, values.data());
}

int EvalWithTangent(MX_CURVE_t curve, double param, MX_VECTOR_t& position, MX_VECTOR_t& tangent) {
  position = tangent = {};
  return MX_CURVE_eval_with_tangent(curve, param, 0, &position, &tangent);
}

int EvalTangent(MX_CURVE_t curve, double param, MX_VECTOR_t& tangent) {
  MX_VECTOR_t position{};
  return EvalWithTangent(curve, param, position, tangent);
}

int EvalWithTanHanded(MX_CURVE_t curve, double param, bool fromBelow, MX_VECTOR_t& position,
                      MX_VECTOR_t& tangent) {
  position = tangent = {};
  // The left-hand limit is the one approached from lower parameters.
  const MX_HAND_t hand = fromBelow ? MX_HAND_left : MX_HAND_right;
  return MX_CURVE_eval_with_tan_handed(curve, param, 0, hand, &position, &tangent);
}

int EvalTanHanded(MX_CURVE_t curve, double param, bool fromBelow, MX_VECTOR_t& tangent) {
  MX_VECTOR_t position{};
  return EvalWithTanHanded(curve, param, fromBelow, position, tangent);
}

int ParameteriseVector(MX_CURVE_t curve, const MX_VECTOR_t& position, double& param) {
  param = 0.0;
  return MX_CURVE_parameterise_vector(curve, position, &param);
}

int IsAtIntervalEnds(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double param, double distance,
                     bool& atStart, bool& atEnd) {
  // Cleared before three evaluations, any of which may fail and return early.
  atStart = atEnd = false;
  MX_VECTOR_t position{}, start{}, end{};
  if (const int code = Eval(curve, param, position)) return code;
  if (const int code = Eval(curve, interval.low, start)) return code;
  if (const int code = Eval(curve, interval.high, end)) return code;
  // Positions are compared, not parameters, so on a closed curve both flags can be true at once.
  // Squares spare a root: a gap of 0.005 against a distance of 0.01 gives 0.000025 < 0.0001, hence
  // true. The test is strict, so a distance of 0 matches nothing.
  atStart = DistanceSquared(position, start) < distance * distance;
  atEnd = DistanceSquared(position, end) < distance * distance;
  return MX_ERROR_none;
}

int FindBox(MX_CURVE_t curve, MX_BOX_t& box, const MX_INTERVAL_t* interval) {
  box = {};
  // The zero interval only fills the field when none is given; `has_interval` tells the kernel to
  // disregard it.
  const MX_CURVE_find_box_o_t options{.o_t_version = 1,
                                      .has_interval = interval != nullptr,
                                      .interval = interval ? *interval : MX_INTERVAL_t{}};
  return MX_CURVE_find_box(curve, &options, &box);
}

int FindLength(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& length) {
  length = kUnmeasuredLength;
  const int code = MX_CURVE_find_length(curve, interval, &length, nullptr);
  // Only this error is replaced, and only for a curve with an infinite end under the newer
  // behaviour. Such a curve gets 1e4 and success; other failures keep their code. The error is
  // tested first, so a measured curve costs no further query.
  if (code == MX_ERROR_parameter_out_of_range && IsUnbounded(curve) && MeasuresUnboundedCurves()) {
    length = kUnboundedLength;
    return MX_ERROR_none;
  }
  return code;
}

int FindVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_VECTOR_t& position,
                bool atMidParam) {
  // For an interval of 2 to 6 this evaluates at 4, which need not be half way by length.
  if (atMidParam) return Eval(curve, (interval.low + interval.high) * 0.5, position);
  std::vector<MX_VECTOR_t> found;
  const int code = FindVectorsVector(curve, interval, std::array{0.5}, found);
  // The list may be empty after a failure, and front() must not be called on it then.
  if (!found.empty()) position = found.front();
  return code;
}

int FindVectorsVector(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                      std::span<const double> fractions, std::vector<MX_VECTOR_t>& positions) {
  MX_CURVE_find_vectors_o_t options = MX_CURVE_find_vectors_o_defaults;
  // The options point into the caller's fractions without copying them, so these must stay alive
  // during the kernel call.
  options.n_fractions = CountOf(fractions);
  options.fractions = fractions.data();
  KernelResult<MX_CURVE_find_vectors_r_t, MX_CURVE_find_vectors_r_f> found;
  const int code = MX_CURVE_find_vectors(curve, interval, kFractionAccuracy, &options, &found);
  // Inserting at the end keeps the positions that the caller already has.
  positions.insert(positions.end(), found.positions, found.positions + found.n_positions);
  return code;
}

int OutputVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                  std::vector<MX_VECTOR_t>& positions) {
  return OutputPolyline(curve, interval, positions, nullptr);
}

int OutputVectorsParams(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        std::vector<MX_VECTOR_t>& positions, std::vector<double>& params) {
  return OutputPolyline(curve, interval, positions, &params);
}

int OutputVectorsWithin(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double tolerance,
                        std::vector<MX_VECTOR_t>& positions) {
  positions.clear();
  KernelArray<MX_VECTOR_t> found;
  // Parameters are not asked for, yet the kernel call still takes a place to put them.
  KernelArray<double> unwanted;
  const int code =
      MX_CURVE_output_vectors(curve, interval, MX_LOGICAL_false, tolerance, kAnyTurn, kAnyChord,
                              found.CountOut(), found.DataOut(), unwanted.DataOut());
  if (code == MX_ERROR_none) positions.assign(found.begin(), found.end());
  return code;
}

int CountDiscontinuities(MX_CURVE_t curve, MX_CONTINUITY_t level, int& count) {
  std::vector<double> params;
  const int code = FindDiscontinuities(curve, level, params);
  // The list is empty after a failure, so the count is then 0; only the returned code tells this
  // from a curve without breaks.
  count = CountOf(params);
  return code;
}

int FindDiscontinuities(MX_CURVE_t curve, MX_CONTINUITY_t level, std::vector<double>& params,
                        std::vector<MX_CONTINUITY_t>* kinds) {
  params.clear();
  if (kinds) kinds->clear();
  MX_CURVE_find_discontinuity_o_t options = MX_CURVE_find_discontinuity_o_defaults;
  options.level = level;
  ParallelArrays<double, MX_CONTINUITY_t> found;
  const int code = MX_CURVE_find_discontinuity(curve, &options, found.CountOut(), found.Out<0>(),
                                               found.Out<1>());
  // Both lists were cleared above, so each kind stands at the index of its parameter.
  if (code == MX_ERROR_none) found.AppendTo(&params, kinds);
  return code;
}

int IsG1Continuous(MX_CURVE_t curve, bool& continuous) {
  // A jump in the size of the derivative is enough for false, even if the tangent direction does
  // not break.
  return IsContinuous(curve, MX_CONTINUITY_c1, continuous);
}

int IsG2Continuous(MX_CURVE_t curve, bool& continuous) {
  return IsContinuous(curve, MX_CONTINUITY_c2, continuous);
}

int FindMinRadius(MX_CURVE_t curve, const MX_INTERVAL_t& interval, int& count, double& radius,
                  double& param) {
  count = 0;
  radius = param = 0.0;
  // The kernel also gives the position of the least radius, which is dropped here.
  MX_VECTOR_t position{};
  return MX_CURVE_find_min_radius(curve, interval, &count, &radius, &position, &param);
}

int FindMinRadiusParam(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& radius,
                       double& param) {
  int count = 0;
  // The count is lost here, so a caller who must tell a straight curve from a bent one needs
  // FindMinRadius.
  return FindMinRadius(curve, interval, count, radius, param);
}

int FindMinRadiusValue(MX_CURVE_t curve, const MX_INTERVAL_t& interval, double& radius) {
  double param = 0.0;
  return FindMinRadiusParam(curve, interval, radius, param);
}

int FindMinRadiusAt(MX_CURVE_t curve, int& count, double& radius, double& param) {
  // Zeroed here too, because AskInterval can fail before FindMinRadius gets to do it.
  count = 0;
  radius = param = 0.0;
  MX_INTERVAL_t whole{};
  if (const int code = AskInterval(curve, whole)) return code;
  return FindMinRadius(curve, whole, count, radius, param);
}

int FindMinRadiusOverInterval(MX_CURVE_t curve, int& count, double& radius) {
  double param = 0.0;
  return FindMinRadiusAt(curve, count, radius, param);
}

}  // namespace mendrix::ToMXApi::Curve
