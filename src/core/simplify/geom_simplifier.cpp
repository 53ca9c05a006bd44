/*
 * Gives each simplifier its starting tolerances from defaults kept per thread, and derives the
 * fine tolerance from the main one whenever that is set.
 */
#include "core/simplify/geom_simplifier.h"

#include <algorithm>

#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

constexpr double kDefaultTolerance = 1e-6;
constexpr double kFineRatio = 10.0;
// Half a degree, rounded to six significant digits.
constexpr double kDefaultAngle = 0.00872664;

// Built when the thread first uses them; only SetDefaultSimplifyTolerance changes them, and
// nothing restores them.
struct SimplifyDefaults {
  double tolerance = kDefaultTolerance;
  double fineTolerance = kDefaultTolerance / kFineRatio;
  double angle = kDefaultAngle;
};

SimplifyDefaults& ThreadDefaults() {
  thread_local SimplifyDefaults defaults;
  return defaults;
}

}  // namespace

// The defaults are read once, here, so changing them later leaves existing simplifiers as they
// were.
VHL_GeomSimplifier::VHL_GeomSimplifier(int behaviourVersion)
    : tolerance(ThreadDefaults().tolerance),
      fineTolerance(ThreadDefaults().fineTolerance),
      angularTolerance(ThreadDefaults().angle),
      version(behaviourVersion) {}

void VHL_GeomSimplifier::SetTolerance(double t) { SetTolerances(t, kFineRatio); }

void VHL_GeomSimplifier::SetTolerances(double t, double ratio) {
  // Raised to the floor before the division, so the fine tolerance follows the value in force:
  // 1e-5 with ratio 10 gives 1e-6. The ratio must not be zero.
  tolerance = std::max(t, kLinearResolution);
  fineTolerance = tolerance / ratio;
}

// Call this after SetTolerance or SetTolerances, since either overwrites the fine value.
void VHL_GeomSimplifier::SetFineTolerance(double value) {
  fineTolerance = std::max(value, kAngularResolution);
}

// Affects only simplifiers built afterwards on the calling thread; the default angle stays.
void SetDefaultSimplifyTolerance(double t) {
  SimplifyDefaults& defaults = ThreadDefaults();
  defaults.tolerance = std::max(t, kLinearResolution);
  defaults.fineTolerance = defaults.tolerance / kFineRatio;
}

}  // namespace mendrix
