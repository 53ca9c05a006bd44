// The faults of geometry that crosses itself or degenerates.
#pragma once

#include <memory>

#include <vormel/geom_defects.h>

#include "api/scoped_mark.h"
#include "core/geomheal/framework/self_heal.h"
#include "kernel/kernel_result.h"

namespace mendrix {

std::unique_ptr<Self_Heal_Fault> CreateSelfIntCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateDegenerateCurveFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateSelfIntSurfFault(const SelfHealFaultContext* context);
std::unique_ptr<Self_Heal_Fault> CreateDegenerateSurfFault(const SelfHealFaultContext* context);

// The kernel's fixes of the curve's degeneracies.
class Self_Heal_degenerate_curve : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;
  bool Detect() override;
  // A fix that removes the whole curve succeeds with no result.
  bool Fix() override;

  std::unique_ptr<KernelResult<MX_CURVE_degens_t, MX_CURVE_degens_f>> findResult;
};

// The kernel's fixes of the curve's self-intersections, accepted only when the pieces stay within
// the tolerance of the curve.
class Self_Heal_self_int_curve : public Self_Heal_Fault {
 public:
  using Self_Heal_Fault::Self_Heal_Fault;
  bool Detect() override;
  bool Fix() override;
  // One fix; a refused one is rolled back to the mark, an accepted one is left to the caller's.
  bool TryKernelFix(ScopedMark& mark, const MX_CURVE_fix_self_int_o_t& options);

  std::unique_ptr<KernelResult<MX_CURVE_self_ints_t, MX_CURVE_self_ints_f>> findResult;
};

// A degenerate surface: lofted again over its face, else fixed by the kernel.
class Self_Heal_degenerate_surf : public Self_Heal_Surface_Fault {
 public:
  using Self_Heal_Surface_Fault::Self_Heal_Surface_Fault;
  bool Detect() override { return true; }
  bool Fix() override;

  std::unique_ptr<KernelResult<MX_SURF_degens_t, MX_SURF_degens_f>> findResult;
};

// A self-intersecting surface: lofted again over its face, else repaired through its wrapper, and
// with `kernel_self_int_repair` fixed by the kernel.
class Self_Heal_self_int_surf : public Self_Heal_Surface_Fault {
 public:
  using Self_Heal_Surface_Fault::Self_Heal_Surface_Fault;
  // Deletes the surface of the wrapper's repair unless a face uses it.
  ~Self_Heal_self_int_surf() override;
  bool Detect() override { return true; }
  bool Fix() override;
  // The repair of the B-surface's ends and self-intersections; its surface is `repairedSurface`.
  bool RepairBSurf();

  std::unique_ptr<KernelResult<MX_SURF_self_ints_t, MX_SURF_self_ints_f>> findResult;
  MX_SURF_t repairedSurface = MX_ENTITY_null;

 private:
  bool TryKernelFix(MX_SURF_t surf, ScopedMark& mark, MX_SURF_fix_self_int_o_t options);
};

}  // namespace mendrix
