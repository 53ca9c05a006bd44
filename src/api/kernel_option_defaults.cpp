/*
 * Chooses the tokens that the header's Fill templates write into kernel option records. Except for
 * the Boolean match and geometry check functions, each one keeps a table that pairs older tokens
 * with releases, beside the kernel's current token, and selects from it by the behaviour in
 * effect. That behaviour is asked on every call, so the same function can answer differently as it
 * changes. The tables are function-local statics: the first call builds them, with other threads
 * waiting meanwhile, and they are constant from then on.
 */
#include "api/kernel_option_defaults.h"

#include <vormel/attach.h>
#include <vormel/bform.h>
#include <vormel/booleans.h>
#include <vormel/check.h>
#include <vormel/filling.h>
#include <vormel/geom_defects.h>
#include <vormel/local_edit.h>
#include <vormel/lofting.h>
#include <vormel/precision.h>

#include "api/versioned_setting.h"

namespace mendrix::KernelOptionDefaults {

int GetBehaviourToken() {
  static const VersionedEnum table(MX_BEHAVE_current, {{MX_BEHAVE_as_22_0, Release(22, 0, 0)},
                                                       {MX_BEHAVE_as_22_1, Release(22, 1, 0)},
                                                       {MX_BEHAVE_as_23_0, Release(23, 0, 0)},
                                                       {MX_BEHAVE_as_23_1, Release(23, 1, 0)},
                                                       {MX_BEHAVE_as_24_0, Release(24, 0, 0)},
                                                       {MX_BEHAVE_as_24_1, Release(24, 1, 0)},
                                                       {MX_BEHAVE_as_25_0, Release(25, 0, 0)},
                                                       {MX_BEHAVE_as_25_1, Release(25, 1, 0)},
                                                       {MX_BEHAVE_as_26_0, Release(26, 0, 0)},
                                                       {MX_BEHAVE_as_26_1, Release(26, 1, 0)},
                                                       {MX_BEHAVE_as_27_0, Release(27, 0, 0)},
                                                       {MX_BEHAVE_as_27_1, Release(27, 1, 0)},
                                                       {MX_BEHAVE_as_28_0, Release(28, 0, 0)}});
  // The version is asked outside the static initialiser, which runs only once; inside it, the
  // first caller's version would stick for the whole process.
  return table.Select(KernelBehaviourInEffect()).value;
}

// Starts at 23.1, later than the table above, and then leaves out no x.0 or x.1 release up to
// 28.0. FillBooleanOptions uses it for the outer record only, as the match options take a token of
// their own.
int detail::BooleanToken() {
  static const VersionedEnum table(MX_BOOLEAN_BEHAVE_current,
                                   {{MX_BOOLEAN_BEHAVE_as_23_1, Release(23, 1, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_24_0, Release(24, 0, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_24_1, Release(24, 1, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_25_0, Release(25, 0, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_25_1, Release(25, 1, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_26_0, Release(26, 0, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_26_1, Release(26, 1, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_27_0, Release(27, 0, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_27_1, Release(27, 1, 0)},
                                    {MX_BOOLEAN_BEHAVE_as_28_0, Release(28, 0, 0)}});
  return table.Select(KernelBehaviourInEffect()).value;
}

// 22.1 and 24.1 have no entry: the tokens go from 22_0 to 23_0 and from 24_0 to 25_0.
int detail::FillHoleToken() {
  static const VersionedEnum table(MX_FILL_BEHAVE_current,
                                   {{MX_FILL_BEHAVE_as_22_0, Release(22, 0, 0)},
                                    {MX_FILL_BEHAVE_as_23_0, Release(23, 0, 0)},
                                    {MX_FILL_BEHAVE_as_23_1, Release(23, 1, 0)},
                                    {MX_FILL_BEHAVE_as_24_0, Release(24, 0, 0)},
                                    {MX_FILL_BEHAVE_as_25_0, Release(25, 0, 0)},
                                    {MX_FILL_BEHAVE_as_25_1, Release(25, 1, 0)},
                                    {MX_FILL_BEHAVE_as_26_0, Release(26, 0, 0)},
                                    {MX_FILL_BEHAVE_as_26_1, Release(26, 1, 0)},
                                    {MX_FILL_BEHAVE_as_27_0, Release(27, 0, 0)},
                                    {MX_FILL_BEHAVE_as_27_1, Release(27, 1, 0)},
                                    {MX_FILL_BEHAVE_as_28_0, Release(28, 0, 0)}});
  return table.Select(KernelBehaviourInEffect()).value;
}

// The sparsest of the longer tables: nothing stands between 24.1 and 26.0, nor for 27.0.
int detail::LoftToken() {
  static const VersionedEnum table(MX_LOFT_BEHAVE_current,
                                   {{MX_LOFT_BEHAVE_as_24_1, Release(24, 1, 0)},
                                    {MX_LOFT_BEHAVE_as_26_0, Release(26, 0, 0)},
                                    {MX_LOFT_BEHAVE_as_26_1, Release(26, 1, 0)},
                                    {MX_LOFT_BEHAVE_as_27_1, Release(27, 1, 0)},
                                    {MX_LOFT_BEHAVE_as_28_0, Release(28, 0, 0)}});
  return table.Select(KernelBehaviourInEffect()).value;
}

int detail::AttachCurvesToken() {
  static const VersionedEnum table(MX_ATTACH_behaviour_current,
                                   {{MX_ATTACH_behaviour_24_0, Release(24, 0, 0)}});
  return table.Select(KernelBehaviourInEffect()).value;
}

// These token names count instead of naming a release, so the table is what ties them to versions:
// older_1 to 23.1 and older_2 to 24.0.
int detail::MakeBSurfToken() {
  static const VersionedEnum table(
      MX_BSURF_BEHAVE_current,
      {{MX_BSURF_BEHAVE_older_1, Release(23, 1, 0)}, {MX_BSURF_BEHAVE_older_2, Release(24, 0, 0)}});
  return table.Select(KernelBehaviourInEffect()).value;
}

// This table and the next two are matched against BehaviourInEffect, where those above use
// KernelBehaviourInEffect. A new table has to ask for the one that its releases refer to.
int detail::CurveSelfIntToken() {
  static const VersionedEnum table(MX_CURVE_fix_behaviour_current,
                                   {{MX_CURVE_fix_behaviour_until_27_1, Release(27, 1, 0)},
                                    {MX_CURVE_fix_behaviour_28_0, Release(28, 0, 0)}});
  return table.Select(BehaviourInEffect()).value;
}

int detail::EdgeOptimiseToken() {
  static const VersionedEnum table(MX_EDGE_OPTIMISE_BEHAVE_current,
                                   {{MX_EDGE_OPTIMISE_BEHAVE_as_27_0, Release(27, 0, 0)}});
  return table.Select(BehaviourInEffect()).value;
}

// Body, edge and face checks all take this token. Its releases run from 13.1 to 37.0, well past
// 28.0, the highest in the other tables.
int detail::CheckToken() {
  static const VersionedEnum table(MX_CHECK_behaviour_current,
                                   {{MX_CHECK_behaviour_to_13_1, Release(13, 1, 0)},
                                    {MX_CHECK_behaviour_to_27_0, Release(27, 0, 0)},
                                    {MX_CHECK_behaviour_to_30_1, Release(30, 1, 0)},
                                    {MX_CHECK_behaviour_to_34_1, Release(34, 1, 0)},
                                    {MX_CHECK_behaviour_to_37_0, Release(37, 0, 0)}});
  return table.Select(BehaviourInEffect()).value;
}

// Has no table: the match options get the current token whatever version is in effect, even where
// the Boolean around them gets an older one.
int detail::BooleanMatchToken() { return MX_BOOLEAN_MATCH_BEHAVE_current; }

// The caller's choice counts only below release 29.0. With 28.1 in effect `given` comes back
// unchanged; with 29.0 the answer is the fine detail, whatever the record held.
int detail::GeomCheckToken(int given) {
  return BehaviourAtLeast(Release(29, 0, 0)) ? MX_CHECK_detail_fine : given;
}

}  // namespace mendrix::KernelOptionDefaults
