// The value behind a tag, as the class that an MX_ function takes, and results that several of the
// geometry functions share.
#pragma once

#include "capi/values.h"
#include "model/geom.h"

namespace standin {

// Each refuses a tag of any other class.
template <class T>
const T& CurveAs(Tag curve) {
  const T* value = CurveOf(curve)->As<T>();
  Require(value != nullptr, MX_ERROR_wrong_class, curve);
  return *value;
}

template <class T>
const T& SurfaceAs(Tag surf) {
  const T* value = SurfaceOf(surf)->As<T>();
  Require(value != nullptr, MX_ERROR_wrong_class, surf);
  return *value;
}

// Refuses a mesh, whose parameters are no smooth chart.
inline const Surface& SmoothSurfaceOf(Tag surf) {
  Require(SurfaceOf(surf)->Kind() != SurfaceKind::kMesh, MX_ERROR_mesh_not_supported, surf);
  return *SurfaceOf(surf);
}

// As InInterval, and longer than rounding.
inline Interval InProperInterval(MX_INTERVAL_t interval, const ParamRange& param) {
  const Interval result = InInterval(interval, param);
  Require(result.Length() > 1e-14 * std::abs(result.high), MX_ERROR_bad_interval);
  return result;
}

template <class T, class... Arguments>
Tag CreateCurveOfClass(const Arguments&... arguments) {
  return CreateCurve(std::make_shared<T>(arguments...));
}

template <class T, class... Arguments>
Tag CreateSurfaceOfClass(const Arguments&... arguments) {
  return CreateSurface(std::make_shared<T>(arguments...));
}

// A break, with the weakest level that fails at it.
struct GradedBreak {
  double param;
  MX_CONTINUITY_t kind;
};

// `find(level)` lists the ascending breaks of one level.
template <class Find>
std::vector<GradedBreak> GradedBreaks(Continuity level, const Find& find) {
  std::vector<GradedBreak> breaks;
  for (double param : find(level)) breaks.push_back({param, ToC(level)});
  for (Continuity weaker : {Continuity::kC1, Continuity::kG1}) {
    if (weaker >= level || breaks.empty()) continue;
    const std::vector<double> failing = find(weaker);
    for (GradedBreak& found : breaks) {
      if (std::binary_search(failing.begin(), failing.end(), found.param)) found.kind = ToC(weaker);
    }
  }
  return breaks;
}

}  // namespace standin
