/*
 * Runs curve-curve intersections through a single kernel call and gives back only the lists that
 * the caller asked for. The public functions differ in which members of Meetings they point at
 * their outputs, and in whether intervals are given or looked up. Those for whole curves go
 * through IntersectWhole, which asks for both intervals and then joins the others in Intersect. An
 * error code from any step is returned before anything is appended, so the outputs then keep what
 * they held.
 */
#include "kernel/curve/intersection.h"

#include "kernel/codes.h"
#include "kernel/curve/queries.h"
#include "kernel/parallel_arrays.h"

namespace mendrix::ToMXApi::Curve {
namespace {

// Sets neither a box nor a common surface. Callers that narrow the search pass options of their
// own, which replace this value whole and so must name the version again.
constexpr MX_CURVE_intersect_curve_o_t kAnywhere{.o_t_version = 1};

// The lists that the caller wants.
struct Meetings {
  // A list left null is one the caller does not want. The order of these members matters:
  // IntersectCurvePositionsParams fills them by position, and a swap of the two parameter lists
  // would still compile.
  std::vector<MX_VECTOR_t>* positions = nullptr;
  std::vector<double>* firstParams = nullptr;
  std::vector<double>* secondParams = nullptr;
  std::vector<MX_MEETING_t>* kinds = nullptr;
};

int Intersect(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
              const MX_INTERVAL_t& secondInterval, const Meetings& wanted,
              const MX_CURVE_intersect_curve_o_t& options = kAnywhere) {
  // The columns stand in the order of the kernel's output arguments, and AppendTo below takes its
  // lists in that same order.
  ParallelArrays<MX_VECTOR_t, double, double, MX_MEETING_t> found;
  if (const int code = MX_CURVE_intersect_curve(first, firstInterval, second, secondInterval,
                                                &options, found.CountOut(), found.Out<0>(),
                                                found.Out<1>(), found.Out<2>(), found.Out<3>())) {
    return code;
  }
  // Existing entries stay: a list of 3 that gains 2 meetings ends with 5. Lists of unequal length
  // on entry therefore no longer match index by index.
  found.AppendTo(wanted.positions, wanted.firstParams, wanted.secondParams, wanted.kinds);
  return MX_ERROR_none;
}

int IntersectWhole(MX_CURVE_t first, MX_CURVE_t second, const Meetings& wanted,
                   const MX_CURVE_intersect_curve_o_t& options = kAnywhere) {
  MX_INTERVAL_t firstInterval{}, secondInterval{};
  // Both intervals must be known before the curves are intersected.
  if (const int code = AskInterval(first, firstInterval)) return code;
  if (const int code = AskInterval(second, secondInterval)) return code;
  return Intersect(first, firstInterval, second, secondInterval, wanted, options);
}

}  // namespace

int IntersectCurve(MX_CURVE_t first, MX_CURVE_t second, std::vector<double>& firstParams,
                   std::vector<double>& secondParams) {
  return IntersectWhole(first, second,
                        {.firstParams = &firstParams, .secondParams = &secondParams});
}

int IntersectCurveWithin(MX_CURVE_t first, MX_CURVE_t second, std::vector<MX_VECTOR_t>& positions) {
  return IntersectWhole(first, second, {.positions = &positions});
}

int IntersectCurveInBox(MX_CURVE_t first, MX_CURVE_t second, const MX_BOX_t& box,
                        std::vector<MX_VECTOR_t>& positions) {
  // The braced lists and options are temporaries that live until the call returns, so passing them
  // on by reference is enough.
  return IntersectWhole(first, second, {.positions = &positions},
                        {.o_t_version = 1, .have_box = true, .box = box});
}

int IntersectCurveParams(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                         const MX_INTERVAL_t& secondInterval, std::vector<double>& firstParams,
                         std::vector<double>& secondParams) {
  return Intersect(first, firstInterval, second, secondInterval,
                   {.firstParams = &firstParams, .secondParams = &secondParams});
}

int IntersectCurvePositions(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                            const MX_INTERVAL_t& secondInterval,
                            std::vector<MX_VECTOR_t>& positions) {
  return Intersect(first, firstInterval, second, secondInterval, {.positions = &positions});
}

int IntersectCurvePoints(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval, MX_CURVE_t second,
                         const MX_INTERVAL_t& secondInterval, std::vector<MX_VECTOR_t>& positions,
                         std::vector<MX_MEETING_t>& kinds) {
  // The kind at an index belongs to the position at that index, provided that both lists had the
  // same length on entry.
  return Intersect(first, firstInterval, second, secondInterval,
                   {.positions = &positions, .kinds = &kinds});
}

int IntersectCurvePositionsParams(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval,
                                  MX_CURVE_t second, const MX_INTERVAL_t& secondInterval,
                                  std::vector<MX_VECTOR_t>& positions,
                                  std::vector<double>& firstParams,
                                  std::vector<double>& secondParams) {
  return Intersect(first, firstInterval, second, secondInterval,
                   {&positions, &firstParams, &secondParams});
}

int IntersectCurveWithCurveOf(MX_CURVE_t first, const MX_INTERVAL_t& firstInterval,
                              MX_CURVE_t second, const MX_INTERVAL_t& secondInterval,
                              MX_SURF_t commonSurf, std::vector<MX_VECTOR_t>& positions) {
  // The surface is passed on as given. Nothing here checks that the curves lie on it, so that is
  // for the caller to ensure.
  return Intersect(first, firstInterval, second, secondInterval, {.positions = &positions},
                   {.o_t_version = 1, .common_surf = commonSurf});
}

}  // namespace mendrix::ToMXApi::Curve
