/*
 * Guards the border between C values and the internal types: the In functions refuse a bad
 * argument with the error code that suits its kind, and the ToC functions translate back. Checks
 * build on one another, from single numbers through vectors to axes, frames and boxes, so a
 * compound value is refused as soon as one of its numbers is.
 */
#include "capi/values.h"

#include "capi/call.h"

namespace standin {
namespace {

// Directions may miss being unit, or at right angles, by this much.
constexpr double kFrameSlack = 1e-8;
// An interval may reach this many periods beyond a periodic parameter's range.
constexpr double kMostPeriodsBeyondRange = 32;
// Beyond this, squares and products of coordinates would overflow.
constexpr double kLargestNumber = 1e60;

// A NaN fails this comparison as well, so no separate test is needed.
bool IsUsable(double value) { return std::abs(value) <= kLargestNumber; }

MX_BOUND_t ToC(Bound bound) {
  switch (bound) {
    case Bound::kInfinite: return MX_BOUND_infinite;
    case Bound::kOpen: return MX_BOUND_open;
    case Bound::kJoined: return MX_BOUND_joined;
    case Bound::kCollapsed: break;
  }
  return MX_BOUND_collapsed;
}

}  // namespace

MX_CONTINUITY_t ToC(Continuity level) {
  if (level == Continuity::kG1) return MX_CONTINUITY_g1;
  return level == Continuity::kC1 ? MX_CONTINUITY_c1 : MX_CONTINUITY_c2;
}

// Periodic wins over closed: `whenClosed` is used only for a range that closes without being
// periodic.
MX_PARAM_RANGE_t ToC(const ParamRange& param, MX_PERIODICITY_t whenClosed) {
  const MX_PERIODICITY_t periodicity = param.periodic     ? MX_PERIODICITY_periodic
                                       : param.IsClosed() ? whenClosed
                                                          : MX_PERIODICITY_none;
  return {ToC(param.range), ToC(param.low), ToC(param.high), periodicity};
}

double InNumber(double value) {
  Require(IsUsable(value), MX_ERROR_bad_argument);
  return value;
}

double InPositive(double value) {
  Require(InNumber(value) > 0, MX_ERROR_bad_argument);
  return value;
}

// Tests for finiteness alone, so a tolerance of 1e100 passes where InNumber would refuse it. Zero
// is allowed.
double InTolerance(double value) {
  Require(std::isfinite(value) && value >= 0, MX_ERROR_bad_tolerance);
  return value;
}

// The same limit as InNumber, but reported as a parameter out of range.
double InParam(double t) {
  Require(IsUsable(t), MX_ERROR_parameter_out_of_range);
  return t;
}

Uv InUv(MX_UV_t uv) { return {InParam(uv.u), InParam(uv.v)}; }

Vec3 InVector(MX_VECTOR_t vector) {
  return {InNumber(vector.x), InNumber(vector.y), InNumber(vector.z)};
}

std::vector<Vec3> InVectors(int count, const MX_VECTOR_t* vectors) {
  std::vector<Vec3> result;
  for (MX_VECTOR_t vector : InArray(count, vectors)) result.push_back(InVector(vector));
  return result;
}

// InVector checks the coordinates before the length is taken, so FromC can then convert without
// checks.
Vec3 InNonZeroVector(MX_VECTOR_t vector) {
  Require(Length(InVector(vector)) > 0, MX_ERROR_bad_argument);
  return FromC(vector);
}

Vec3 InUnitVector(MX_VECTOR_t vector) {
  Require(std::abs(Length(InVector(vector)) - 1) <= kFrameSlack, MX_ERROR_bad_argument);
  return FromC(vector);
}

Axis InAxis(const MX_AXIS_t& axis) {
  return {InVector(axis.location), InUnitVector(axis.direction)};
}

// The two directions must be unit and at right angles. They are kept as given, so later code may
// meet errors up to the slack.
Frame InFrame(const MX_PLACEMENT_t& placement) {
  const Frame frame{InVector(placement.location), InUnitVector(placement.axis),
                    InUnitVector(placement.ref_direction)};
  Require(std::abs(Dot(frame.axis, frame.reference)) <= kFrameSlack, MX_ERROR_bad_argument);
  return frame;
}

ParamDir InDirection(MX_DIRECTION_t direction) {
  Require(direction == MX_DIRECTION_u || direction == MX_DIRECTION_v, MX_ERROR_bad_token);
  return direction == MX_DIRECTION_u ? ParamDir::kU : ParamDir::kV;
}

// Searches by converting each known level to its token, so ToC remains the only table of the two.
Continuity InContinuity(MX_CONTINUITY_t level) {
  for (Continuity known : {Continuity::kG1, Continuity::kC1, Continuity::kC2}) {
    if (ToC(known) == level) return known;
  }
  Refuse(MX_ERROR_bad_token);
}

ExtensionShape InShape(MX_EXTENSION_SHAPE_t shape) {
  Require(shape == MX_EXTENSION_SHAPE_linear || shape == MX_EXTENSION_SHAPE_smooth,
          MX_ERROR_bad_token);
  return shape == MX_EXTENSION_SHAPE_linear ? ExtensionShape::kLinear : ExtensionShape::kSmooth;
}

// On a periodic parameter with range 0 to 1, the interval must lie within -32 to 33. On other
// parameters its ends are not compared with the range here.
Interval InInterval(MX_INTERVAL_t interval, const ParamRange& param) {
  const Interval result{InParam(interval.low), InParam(interval.high)};
  Require(!result.IsEmpty(), MX_ERROR_bad_interval);
  Require(!param.periodic ||
              param.range.Grown(kMostPeriodsBeyondRange * param.Period()).Contains(result),
          MX_ERROR_parameter_out_of_range);
  return result;
}

UvBox InUvBox(const MX_UVBOX_t& box, const Surface& surface) {
  return {InInterval({box.umin, box.umax}, surface.U()),
          InInterval({box.vmin, box.vmax}, surface.V())};
}

// Computed values need only be finite; the limit on incoming numbers is not applied.
MX_VECTOR_t OutVector(Vec3 vector) {
  Require(IsFinite(vector), MX_ERROR_parameter_out_of_range);
  return ToC(vector);
}

}  // namespace standin
