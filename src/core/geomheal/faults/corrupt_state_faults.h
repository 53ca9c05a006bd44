// The faults of geometry whose data the kernel finds corrupt. Each rebuilds the geometry from
// corrected data; the faulty geometry itself is never changed.
#pragma once

#include <memory>

#include <vormel/derived_geom.h>

#include "core/geomheal/framework/self_heal.h"
#include "core/kw/bcurve/bcurve_cache.h"
#include "core/kw/spline/bsurf_cache.h"

namespace mendrix {

std::unique_ptr<Self_Heal_Fault> CreateCorruptBCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptSPCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptBSurfFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptOffsetSurfFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateCorruptSpunSurfFault(const SelfHealFaultContext* context);

// A B-curve whose closed and periodic flags disagree with its ends.
class Self_Heal_state_corrupt_bcurve : public Self_Heal_Fault {
 public:
  // Loads the cache from the faulty curve.
  explicit Self_Heal_state_corrupt_bcurve(const SelfHealFaultContext& context);
  bool Detect() override;
  // The curve made from the corrected cache; geometry 0 when the kernel refuses it.
  bool Fix() override;

  // Sets the cached closed and periodic flags by how the ends meet and turn.
  void AnalyseEnds();
  // Makes a closed, clamped curve periodic through knots close to both ends, within the tolerance.
  bool InsertKnotsAtClosedEnds();

  std::unique_ptr<BCurveCache> cache;
};

// A B-surface flagged closed: rebuilt open.
class Self_Heal_state_corrupt_bsurf : public Self_Heal_Fault {
 public:
  explicit Self_Heal_state_corrupt_bsurf(const SelfHealFaultContext& context);
  bool Detect() override;
  bool Fix() override;

  std::unique_ptr<BSurfCache> cache;
};

// An offset of a B-surface: the B-surface approximated again, and offset anew.
class Self_Heal_fault_state_corrupt_offset_surf : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;
  bool Detect() override;
  bool Fix() override;

  MX_UVBOX_t uvBox{};
  MX_SURF_t underlying = MX_ENTITY_null;
  double offsetDistance = 0.0;
};

// An SP-curve whose basis curve is faulty: an SP-curve on the same surface with the healed basis.
class self_heal_state_corrupt_spcurve : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;
  // Heals the basis; the healed one, when there is one, replaces it in `spcurveData`.
  bool Detect() override;
  // False without a healed basis.
  bool Fix() override;

  MX_SPCURVE_form_t spcurveData{};
};

// A spun surface whose profile runs across the axis: spun again from the part on one side.
class Self_Heal_state_corrupt_spun_surf : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;
  bool Detect() override;
  bool Fix() override;

  MX_LINE_t axisLine = MX_ENTITY_null;
  MX_SPUN_form_t spunData{};
};

}  // namespace mendrix
