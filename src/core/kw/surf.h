// The wrapper of any surface: evaluation, projection, a measure of size and the analytic test.
#pragma once

#include <optional>

#include <vormel/types.h>

#include "core/kw/geom.h"
#include "core/util/vector/vector3.h"

namespace mendrix {

class KW_Surf : public KW_Geom {
 public:
  explicit KW_Surf(MX_SURF_t surf) : KW_Geom(surf) {}

  // The point is zero after a failure.
  bool Eval(const MX_UV_t& uv, Vector3& point);
  // A unit normal, or zero where it is shorter than the resolution. Nothing is written after a
  // failure.
  bool EvalWithNormal(const MX_UV_t& uv, MX_VECTOR_t& point, Vector3& normal);
  // The parameters of the nearest point; (0, 0) after a failure.
  bool Project(const MX_VECTOR_t& position, MX_UV_t& uv);
  // Half the diagonal of the tightest box of any orientation round the surface over its parameter
  // box;
  // written only on success.
  bool NonAlignedBox(double& size);
  // A plane, cylinder, cone or sphere; a torus is not.
  bool IsAnalytic();
};

// While one is alive on its thread, KW_Surf::NonAlignedBox asks the kernel for the tight box of
// `surf` once and gives the size it found every time after: for a run of tests that read the
// surface many times and change it nowhere. Scopes nest, and only the innermost one keeps a size.
class ScopedSurfSize {
 public:
  explicit ScopedSurfSize(MX_SURF_t surf);
  ~ScopedSurfSize();
  ScopedSurfSize(const ScopedSurfSize&) = delete;
  ScopedSurfSize& operator=(const ScopedSurfSize&) = delete;

 private:
  friend class KW_Surf;

  MX_SURF_t surf_;
  std::optional<double> size_;
  ScopedSurfSize* outer_;
};

}  // namespace mendrix
