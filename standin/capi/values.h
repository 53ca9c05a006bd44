// Conversion between the value structures of the C interface and the stand-in's own. FromC checks
// nothing; the In functions refuse what the interface does not allow.
#pragma once

#include <vector>

#include <vormel/geom.h>

#include "geometry/continuity.h"
#include "geometry/extension.h"

namespace standin {

constexpr Vec3 FromC(MX_VECTOR_t vector) { return {vector.x, vector.y, vector.z}; }
constexpr Uv FromC(MX_UV_t uv) { return {uv.u, uv.v}; }
constexpr Interval FromC(MX_INTERVAL_t interval) { return {interval.low, interval.high}; }
constexpr UvBox FromC(const MX_UVBOX_t& box) {
  return {{box.umin, box.umax}, {box.vmin, box.vmax}};
}
constexpr Box FromC(const MX_BOX_t& box) {
  return {{box.xmin, box.ymin, box.zmin}, {box.xmax, box.ymax, box.zmax}};
}

constexpr MX_VECTOR_t ToC(Vec3 vector) { return {vector.x, vector.y, vector.z}; }
constexpr MX_UV_t ToC(Uv uv) { return {uv.u, uv.v}; }
constexpr MX_INTERVAL_t ToC(Interval interval) { return {interval.low, interval.high}; }
constexpr MX_UVBOX_t ToC(const UvBox& box) {
  return {box.u.low, box.v.low, box.u.high, box.v.high};
}
constexpr MX_BOX_t ToC(const Box& box) {
  return {box.low.x, box.low.y, box.low.z, box.high.x, box.high.y, box.high.z};
}
constexpr MX_AXIS_t ToC(const Axis& axis) { return {ToC(axis.location), ToC(axis.direction)}; }
constexpr MX_PLACEMENT_t ToC(const Frame& frame) {
  return {ToC(frame.location), ToC(frame.axis), ToC(frame.reference)};
}
constexpr MX_DIRECTION_t ToC(ParamDir dir) {
  return dir == ParamDir::kU ? MX_DIRECTION_u : MX_DIRECTION_v;
}
MX_CONTINUITY_t ToC(Continuity level);
// `whenClosed` is the periodicity of a range that is closed but not periodic.
MX_PARAM_RANGE_t ToC(const ParamRange& param, MX_PERIODICITY_t whenClosed);

template <class T>
auto ToC(const std::vector<T>& values) {
  std::vector<decltype(ToC(values[0]))> converted;
  converted.reserve(values.size());
  for (const T& value : values) converted.push_back(ToC(value));
  return converted;
}

double InNumber(double value);      // finite
double InPositive(double value);    // finite and above 0
double InTolerance(double value);   // finite and not negative
double InParam(double t);           // finite
Uv InUv(MX_UV_t uv);                // finite
Vec3 InVector(MX_VECTOR_t vector);  // finite
std::vector<Vec3> InVectors(int count, const MX_VECTOR_t* vectors);
Vec3 InNonZeroVector(MX_VECTOR_t vector);
Vec3 InUnitVector(MX_VECTOR_t vector);  // unit to rounding; returned unchanged
Axis InAxis(const MX_AXIS_t& axis);
Frame InFrame(const MX_PLACEMENT_t& placement);
ParamDir InDirection(MX_DIRECTION_t direction);
Continuity InContinuity(MX_CONTINUITY_t level);
ExtensionShape InShape(MX_EXTENSION_SHAPE_t shape);

// Finite and ascending, and on a periodic parameter at most a few periods long.
Interval InInterval(MX_INTERVAL_t interval, const ParamRange& param);
UvBox InUvBox(const MX_UVBOX_t& box, const Surface& surface);

// A computed value for the caller; refuses one that is not finite.
MX_VECTOR_t OutVector(Vec3 vector);

}  // namespace standin
