// MND_SURF_heal_trim_data: the trim data of a surface repaired into new trim data, which is the
// caller's. SP-curves of the given trim data may be deleted or replaced; its arrays are only read.

#include <memory>

#include <mendrix/heal.h>
#include <vormel/analytic.h>
#include <vormel/errors.h>

#include "api/export_frame.h"
#include "api/option_values.h"
#include "api/options_layout.h"
#include "core/geomheal/trimdata/trim_data.h"
#include "core/healutil/replacement/session_check_guard.h"
#include "core/util/topology/entity_queries.h"
#include "debug/structures.h"
#include "kernel/common/analytic.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/geom/ownership.h"

namespace mendrix {
namespace {

using namespace ToMXApi;
using Options = MND_SURF_heal_trim_data_o_t;

// The repairs that the options ask for.
constexpr int kSmallSPCurves = 1;
constexpr int kSpikes = 8;

// Only a byte of exactly 1 sets a flag of these options.
bool IsSet(MX_LOGICAL_t logical) { return logical == MX_LOGICAL_true; }

// The test of the part and category of the surface or of one of its SP-curves.
void RefusePartOrCategory(MX_GEOM_t geom) {
  bool compound = false;
  if (const int code = Geom::IsInBodyPart(geom, compound)) throw CKWMildErrorException(code);
  if (compound) throw CKWMildErrorException(MND_ERROR_compound_body);
  bool mesh = false;
  if (const int code = Geom::CheckCategory(geom, mesh)) throw CKWMildErrorException(code);
  if (mesh) throw CKWMildErrorException(MX_ERROR_mesh_not_supported);
}

// Gaps are not closed on surfaces whose parameterisation is not smooth enough for the construction
// lines of the closing to mean anything.
bool AllowsGapClosing(MX_SURF_t surf) {
  if (IsBSurf(surf)) {
    std::vector<double> uBreaks, vBreaks;
    {
      SessionCheckGuard continuity(true, true, false, false);
      Common::FindBSurfG1Discontinuities(surf, uBreaks, vBreaks);
    }
    if (!uBreaks.empty() || !vBreaks.empty()) return false;
  }
  const MX_CLASS_t surfClass = Common::AskEntityClass(surf);
  if (surfClass == MX_CLASS_cone || surfClass == MX_CLASS_sphere) return false;
  if (surfClass == MX_CLASS_torus) {
    MX_TORUS_form_t torus{};
    if (Common::AskTorus(surf, torus) == MX_ERROR_none && torus.minor_radius > torus.major_radius) {
      return false;
    }
  }
  return true;
}

}  // namespace

class VHL_SurfHealTrimData final : public VHL_API {
 public:
  explicit VHL_SurfHealTrimData(Caller caller) : VHL_API(caller, {.undoesFailedWork = true}) {}

  int CheckOptions(MX_SURF_t surf, const MX_SURF_trim_data_t& trimData, double tolerance,
                   const Options* options) {
    auto copy = std::make_unique<Options>(Options MND_SURF_heal_trim_data_o_defaults);
    if (!ReadOptions(options, *copy,
                     {{&Options::mnd_version, {.from = 2}},
                      &Options::remove_small_spcurves,
                      &Options::min_length,
                      &Options::close_gaps,
                      &Options::remove_intersections,
                      &Options::remove_spikes,
                      &Options::spike_tolerance,
                      {&Options::thread_safety_policy, {.from = 3}}})) {
      return MND_ERROR_bad_value;
    }
    options_ = std::move(copy);
    JournalReceived([&](JournalArguments& arguments) {
      arguments.AddEntity("SURF", "surf", surf);
      arguments.Add(TrimDataArgument(trimData, serial_qv_part::Embed::kYes));
      arguments.AddDouble("tolerance", tolerance);
      arguments.AddStructure(*options_);
    });
    // A count of 0 is trim data without SP-curves.
    const int count = trimData.n_spcurves;
    if (const int code = OptionValues()
                             .Finite(tolerance)
                             .Finite(options_->min_length)
                             .Finite(options_->spike_tolerance)
                             .Count(count)
                             .Holds(count <= 0 || (trimData.spcurves && trimData.intervals &&
                                                   trimData.trim_loop && trimData.trim_set))
                             .Refusal()) {
      return code;
    }
    RefusePartOrCategory(surf);
    bool isSurf = false;
    if (const int code = Common::IsSurf(surf, isSurf)) throw CKWMildErrorException(code);
    if (!isSurf) throw CKWMildErrorException(MND_ERROR_wrong_entity);
    for (int k = 0; k < count; ++k) {
      const MX_CURVE_t spcurve = trimData.spcurves[k];
      RefusePartOrCategory(spcurve);
      MX_CLASS_t spcurveClass = MX_CLASS_none;
      if (const int code = Common::AskEntityClass(spcurve, spcurveClass)) {
        throw CKWMildErrorException(code);
      }
      if (spcurveClass != MX_CLASS_spcurve) throw CKWMildErrorException(MND_ERROR_wrong_entity);
    }
    if (const int code = ApplyThreadSafetyPolicy(options_->thread_safety_policy, surf)) {
      return code;
    }
    if (const int code = ApplyBehaviourVersion(options_->mnd_version)) return code;
    trimData_ = std::make_unique<VHL_TrimData>(trimData);
    surf_ = surf;
    tolerance_ = tolerance;
    return MND_ERROR_no_errors;
  }

  int Output(MX_SURF_trim_data_t& healed) const {
    MX_SURF_trim_data_t exported{};
    if (const int code = trimData_->Export(exported)) return code;
    healed = exported;
    JournalReturned([&](JournalArguments& arguments) {
      arguments.Add(TrimDataArgument(healed, serial_qv_part::Embed::kYes));
    });
    return MND_ERROR_no_errors;
  }

  MX_ENTITY_t GetTargetEntity() const override { return surf_; }

 private:
  int Run() override {
    int flags = 0;
    if (IsSet(options_->remove_small_spcurves)) flags |= kSmallSPCurves;
    if (IsSet(options_->remove_intersections)) flags |= kTrimIntersections;
    if (IsSet(options_->remove_spikes)) flags |= kSpikes;
    if (IsSet(options_->close_gaps) && AllowsGapClosing(surf_)) flags |= kCloseTrimGaps;
    if (flags & kSmallSPCurves) trimData_->RemoveSmallSPCurves(options_->min_length);
    trimData_->RemoveCoincidentSPCurves(tolerance_);
    // Spikes are judged by the tolerance of the call, as the other passes are.
    if (flags & kSpikes) trimData_->RemoveSpikes(tolerance_);
    if (flags & (kTrimIntersections | kCloseTrimGaps)) {
      trimData_->CloseGapsAndIntersections(tolerance_, flags);
    }
    return MND_ERROR_no_errors;
  }

  MX_SURF_t surf_ = MX_ENTITY_null;
  std::unique_ptr<VHL_TrimData> trimData_;
  double tolerance_ = 0.0;
  std::unique_ptr<Options> options_;
};

}  // namespace mendrix

MND_ERROR_t MND_SURF_heal_trim_data(MX_SURF_t surf, MX_SURF_trim_data_t trim_data, double tolerance,
                                    const MND_SURF_heal_trim_data_o_t* options,
                                    MX_SURF_trim_data_t* healed_trim_data) {
  return mendrix::RunOperation<mendrix::VHL_SurfHealTrimData>(
      __func__, {options, healed_trim_data},
      [&](auto& operation) { return operation.CheckOptions(surf, trim_data, tolerance, options); },
      [&](auto& operation) { return operation.Output(*healed_trim_data); });
}
