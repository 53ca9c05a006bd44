// MND_VECTOR_fit_bcurve: one B-curve from a sequence of positions.

#include <vector>

#include <mendrix/fit.h>
#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "core/healutil/queries/point_set.h"
#include "core/simplify/healed_bcurve.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/threads.h"
#include "kernel/curve/queries.h"
#include "kernel/scoped_geom.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

using Options = MND_VECTOR_fit_bcurve_o_t;

constexpr int kCubic = 3;

// Translates the kernel's spline codes into those of this interface. A code without a case becomes
// an internal error, so a new kernel code needs its own case to reach the caller distinctly.
int ResultOfSplineCreation(int code) {
  switch (code) {
    case MX_ERROR_none: return MND_ERROR_no_errors;
    case MX_ERROR_incompatible_end_conditions: return MND_ERROR_incompatible_bdry_conds;
    case MX_ERROR_bad_derivative: return MND_ERROR_bad_derivative;
    case MX_ERROR_bad_end_condition: return MND_ERROR_bad_bdry_cond;
    case MX_ERROR_too_few_points: return MND_ERROR_insufficient_points;
    case MX_ERROR_coincident_points: return MND_ERROR_coincident_points;
    case MX_ERROR_bad_position: return MND_ERROR_bad_position;
    case MX_ERROR_repeated_knots: return MND_ERROR_repeated_knots;
    case MX_ERROR_bad_knots: return MND_ERROR_bad_knots;
    default: return MND_ERROR_internal_error;
  }
}

// Holds one call from its arguments to its result. CheckOptions validates them and copies the
// positions into the object, Run works on that copy alone, and Output hands back the curve. The
// curve stays null until one of the two construction methods fills it.
class VHL_VectorFitBcurve final : public VHL_API {
 public:
  explicit VHL_VectorFitBcurve(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(int count, const MX_VECTOR_t* positions, const Options* options) {
    if (!ReadOptions(options, options_,
                     {{&Options::mnd_version, {.from = 2}},
                      &Options::use_line_fit,
                      &Options::use_interpolation,
                      {&Options::thread_safety_policy, {.from = 3}}})) {
      return MND_ERROR_bad_value;
    }
    // The arguments are journalled as received, ahead of the checks below, so the count and the
    // pointer are still unverified here.
    LogOptions(count, positions);
    // One position is enough to pass here; Fit later turns it down with a different code, since a
    // curve needs two.
    OptionValues()
        .Holds(count >= 1 && positions != nullptr)
        .Logical(options_.use_line_fit)
        .Logical(options_.use_interpolation)
        .Require();
    if (const int code = ApplyPositionsThreadSafety(options_.thread_safety_policy)) return code;
    if (const int code = ApplyBehaviourVersion(options_.mnd_version)) return code;
    // The copy must follow the check on count and pointer, because it does arithmetic on both.
    // Afterwards the caller's array is no longer needed.
    positions_.assign(positions, positions + count);
    return MND_ERROR_no_errors;
  }

  MX_BCURVE_t Output() const {
    LogResults();
    return bcurve_;
  }

 private:
  // There is no target: the kernel-checked policy asks only that the thread hold a partition.
  int ApplyPositionsThreadSafety(MND_thread_safety_t policy) {
    if (!AppliesThreadSafetyPolicy()) return MND_ERROR_no_errors;
    if (policy != MND_thread_safety_held_partition) {
      // Other policies are applied by the shared routine, with null in place of an entity to
      // guard.
      return ApplyThreadSafetyPolicy(policy, MX_ENTITY_null);
    }
    SetThreadSafetyMode(ThreadSafetyMode::kKernelChecked);
    std::vector<MX_PARTITION_t> held;
    // A failed query is treated like a thread without a partition. The conflict leaves as an
    // exception, unlike the codes returned elsewhere in this method.
    if (ToMXApi::Common::AskThreadPartitions(held) != MX_ERROR_none || held.empty()) {
      throw CKWMildErrorException(MND_ERROR_thread_safety_conflic);
    }
    return MND_ERROR_no_errors;
  }

  int Run() override {
    const int code = Fit();
    if (code != MND_ERROR_no_errors) AttachErrorToDebugReport(code);
    return code;
  }

  // Turns away input that cannot carry a curve, then picks the method. Line fitting wins when both
  // options are set; with neither set the call succeeds and the curve stays null.
  int Fit() {
    if (positions_.size() < 2) return MND_ERROR_wrong_entity;
    MX_VECTOR_t centre;
    double spread = 0.0;
    // Only the spread is used; the centre is there because the call has to write it. Positions
    // that all but coincide are stopped here, before any geometry is made.
    PointSetCentroidAxis(positions_, centre, spread);
    if (spread <= kLinearResolution) return MND_ERROR_unsuitable_entity;
    if (options_.use_line_fit) return HealPolyline();
    return options_.use_interpolation ? Interpolate() : MND_ERROR_no_errors;
  }

  // Joins consecutive positions by lines, each limited to the interval between its two ends, and
  // heals the chain into one curve. Four positions make three lines.
  int HealPolyline() {
    std::vector<ScopedGeomTag> temporaries;
    std::vector<MX_CURVE_t> lines;
    std::vector<MX_INTERVAL_t> intervals;
    for (std::size_t i = 0; i + 1 < positions_.size(); ++i) {
      const MX_VECTOR_t& start = positions_[i];
      const MX_VECTOR_t& end = positions_[i + 1];
      // This reference and the one below point into vectors that may reallocate, so they hold only
      // until the next emplace_back.
      MX_LINE_t& line = temporaries.emplace_back().Out();
      MX_INTERVAL_t& interval = intervals.emplace_back();
      // The chain stops at the first non-zero code, so the end parameters are asked for only on a
      // line that exists.
      if (ToMXApi::Common::CreateLine(start, UnitVector(end - start), line) ||
          ToMXApi::Curve::ParameteriseVector(line, start, interval.low) ||
          ToMXApi::Curve::ParameteriseVector(line, end, interval.high)) {
        return MND_ERROR_internal_error;
      }
      lines.push_back(line);
    }
    // The lines and intervals match by index, and the temporaries keep the lines alive until the
    // healed curve has been built.
    bcurve_ = MakeHealedBCurve(lines, intervals);
    return bcurve_ == MX_ENTITY_null ? MND_ERROR_internal_error : MND_ERROR_no_errors;
  }

  int Interpolate() {
    // The form only borrows the positions, so the vector must not change before the creation call
    // returns.
    const MX_BCURVE_splinewise_sf_t form{.degree = kCubic,
                                         .n_positions = static_cast<int>(positions_.size()),
                                         .positions = positions_.data(),
                                         .start_condition = MX_SPLINE_end_free,
                                         .end_condition = MX_SPLINE_end_free,
                                         .spacing = MX_SPLINE_spacing_chordal};
    // Unlike the polyline path, which reports every failure as an internal error, this one keeps
    // the kernel's reason.
    return ResultOfSplineCreation(ToMXApi::Common::CreateBCurveSplinewise(form, bcurve_));
  }

  void LogOptions(int count, const MX_VECTOR_t* positions) const {
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddInt("int", "n_vectors", count);
      arguments.AddStructures("VECTOR", "vectors", count, positions, "vector");
      arguments.AddStructure(options_);
    });
  }

  void LogResults() const {
    JournalReturned(
        [&](JournalArguments& arguments) { arguments.AddEntity("BCURVE", "bcurve", bcurve_); });
  }

  Options options_ = MND_VECTOR_fit_bcurve_o_defaults;
  std::vector<MX_VECTOR_t> positions_;
  MX_BCURVE_t bcurve_ = MX_ENTITY_null;
};

}  // namespace
}  // namespace mendrix

MND_ERROR_t MND_VECTOR_fit_bcurve(int n_vectors, const MX_VECTOR_t* vectors,
                                  const MND_VECTOR_fit_bcurve_o_t* options, MX_BCURVE_t* bcurve) {
  // The lambdas capture by reference and may run only within this call. The caller's curve is
  // written in the last one alone.
  return mendrix::RunOperation<mendrix::VHL_VectorFitBcurve>(
      __func__, {options, bcurve},
      [&](auto& operation) { return operation.CheckOptions(n_vectors, vectors, options); },
      [&](auto& operation) { *bcurve = operation.Output(); });
}
