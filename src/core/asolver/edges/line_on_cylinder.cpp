/*
 * Drops both ends of a line's interval onto the cylinder, then works from two numbers: the turn
 * between the surface normals there and the rise between the ends along the axis. Turn with rise
 * gives a helix, rise alone a straight line, turn alone a circle. Nothing is appended to `curves`
 * unless the code returned is 0.
 */
#include "core/asolver/edges/line_on_cylinder.h"

#include <array>
#include <cmath>
#include <numbers>

#include <vormel/analytic.h>
#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/range.h>
#include <vormel/spline_fit.h>

#include "api/trace.h"
#include "api/version.h"
#include "kernel/common/analytic.h"
#include "kernel/common/entity.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/range.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// From this release helices are made to the linear resolution rather than the exact precision.
bool MakesHelicesToResolution(int version) { return IsVersionAtLeast(version, Release(34, 0, 4)); }

double HelixTolerance(int version) {
  return MakesHelicesToResolution(version) ? kLinearResolution : kExactPrecision;
}

// Below these the ends neither turn about the axis nor rise along it.
constexpr double kLeastTurn = kAngularResolution;
constexpr double kLeastRise = kLinearResolution;

constexpr double kFullTurn = 2.0 * std::numbers::pi;

// `turn` must not be zero, since the pitch divides by it, and `rise` is expected along `axis`, so
// that the sign of the turn alone settles the hand. A turn of -pi/2 with a rise of 3 gives a left
// hand, 0.25 turns and a pitch of 12.
int MakeHelix(const MX_VECTOR_t& start, const MX_AXIS_t& axis, double turn, double rise,
              int version, MX_CURVE_t& curve) {
  MX_POINT_t point = MX_ENTITY_null;
  if (const int code = Common::CreatePoint(start, point)) return code;
  const MX_HAND_t hand = turn > 0.0 ? MX_HAND_right : MX_HAND_left;
  const MX_INTERVAL_t turns{0.0, std::abs(turn) / kFullTurn};
  const double pitch = std::abs(rise / turn) * kFullTurn;
  MX_INTERVAL_t made{};
  const int code = MX_POINT_make_helical_curve(point, &axis, hand, turns, pitch, 0.0,
                                               HelixTolerance(version), &curve, &made);
  // The point serves just to place the helix, so it goes whether or not the curve was made.
  Common::DeleteEntity(point);
  return code;
}

}  // namespace

int project_line_on_cyl(MX_SURF_t surface, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                        int version, std::vector<int>& curves) {
  MX_CLASS_t surfClass = MX_CLASS_none, curveClass = MX_CLASS_none;
  if (Common::AskEntityClass(surface, surfClass) != MX_ERROR_none ||
      Common::AskEntityClass(curve, curveClass) != MX_ERROR_none || surfClass != MX_CLASS_cyl ||
      curveClass != MX_CLASS_line) {
    return kNotLineOnCylinder;
  }
  MX_CYL_form_t cylinder{};
  if (const int code = Common::AskCyl(surface, cylinder)) return code;
  MX_LINE_form_t line{};
  if (const int code = MX_LINE_ask(curve, &line)) return code;
  std::array<MX_VECTOR_t, 2> ends{}, onCylinder{}, normals{};
  const std::array<double, 2> params{interval.low, interval.high};
  for (int i = 0; i < 2; ++i) {
    if (const int code = Curve::Eval(curve, params[i], ends[i])) return code;
    MX_RANGE_record_t nearest{};
    if (const int code = Geom::RangeVector(surface, ends[i], nearest)) return code;
    if (const int code =
            Surf::EvalWithNormal(surface, nearest.end.parameters[0], nearest.end.parameters[1],
                                 onCylinder[i], normals[i])) {
      return code;
    }
  }
  MX_AXIS_t axis{cylinder.placement.location, cylinder.placement.axis};
  double rise = Dot(onCylinder[1] - onCylinder[0], axis.direction);
  // Turning the axis round keeps the rise from being negative. It has to happen before the turn
  // gets its sign, which is taken about this same direction.
  if (rise < 0.0) {
    axis.direction = -axis.direction;
    rise = -rise;
  }
  double turn = 0.0;
  // The angle carries no sign and is at most pi, so the curve takes the shorter way round.
  AngleBetweenVectors(normals[0], normals[1], turn);
  if (Dot(Cross(normals[0], normals[1]), axis.direction) < 0.0) turn = -turn;

  MX_CURVE_t made = MX_ENTITY_null;
  int code = MX_ERROR_none;
  if (std::abs(turn) > kLeastTurn && rise > kLeastRise) {
    code = MakeHelix(onCylinder[0], axis, turn, rise, version, made);
  } else if (rise > kLeastRise) {
    // The rise has passed its threshold, so the chord has a length to divide by.
    const MX_LINE_form_t ruling{onCylinder[0], UnitVector(onCylinder[1] - onCylinder[0])};
    code = MX_LINE_create(&ruling, &made);
  } else if (std::abs(turn) > kLeastTurn &&
             DistanceSquared(onCylinder[1], onCylinder[0]) > kLinearResolutionSquared) {
    DebugTrace(3, "project_line_on_cyl:create line....");
    // The centre is level with the first end, one radius back along its normal; the cylinder's own
    // location may stand elsewhere on the axis.
    const MX_CIRCLE_form_t circle{
        .placement = {onCylinder[0] - normals[0] * cylinder.radius, axis.direction, normals[0]},
        .radius = cylinder.radius};
    code = MX_CIRCLE_create(&circle, &made);
  } else {
    return kNoCurveBetweenEnds;
  }
  if (code == MX_ERROR_none) curves.push_back(made);
  return code;
}

}  // namespace mendrix
