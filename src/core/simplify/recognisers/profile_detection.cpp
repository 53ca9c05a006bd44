// Extrusions and surfaces of revolution found in a B-surface: the direction that every normal is
// perpendicular to, or the axis of a family of isoparameter circles, and the profile that the
// surface is made of.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include <vormel/errors.h>

#include "api/exceptions.h"
#include "api/recovery.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/healutil/queries/geom_queries.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/surf.h"
#include "core/simplify/geom_simplifier.h"
#include "core/simplify/unexpected_failure.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/intersection.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/throwing/geometry.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kGridSize = 10;
constexpr int kCircleSamples = 10;
constexpr int kCheckCircles = 10;
constexpr double kStartSize = 10.0;
constexpr double kSmallestSize = 0.01;
constexpr double kLargestSize = 10.0;
constexpr double kSectionToleranceShare = 10.0;
constexpr double kCheckInset = 1e-8;

bool ChecksCircleCentresByTolerance(int version) {
  return IsVersionAtLeast(version, Release(33, 1, 4));
}

double ClampedSize(double size) {
  if (std::min(size, kLargestSize) <= kSmallestSize) return kSmallestSize;
  return size >= kLargestSize ? kLargestSize : size;
}

MX_SURF_t WorkingSurf(KW_Surf& surf) { return surf.WorkingTag(); }

// Finds, among unit normals given one at a time, three that lie off every plane through the
// origin by more than an angle whose sine is the bound: unit vectors that lie within it of one
// plane have a determinant of at most three times the bound. Such normals fail the coplanarity
// test at that bound, whichever three points it spans its plane by. Zero normals, which that test
// leaves out, are left out here too.
class NormalsOffEveryPlane {
 public:
  explicit NormalsOffEveryPlane(double bound) : limit_(3.0 * bound + kRoundingRoom) {}

  // Whether the normals so far, this one with them, are shown to lie off every plane.
  bool Add(const MX_VECTOR_t& normal) {
    if (LengthSquared(normal) < kUnitSquared) return false;
    if (!hasFirst_) {
      first_ = normal;
      hasFirst_ = true;
      return false;
    }
    if (std::abs(Dot(normal, across_)) > limit_) return true;
    const MX_VECTOR_t across = Cross(first_, normal);
    if (LengthSquared(across) > LengthSquared(across_)) across_ = across;
    return false;
  }

 private:
  // Far more than the rounding of a determinant of unit vectors, far less than any bound.
  static constexpr double kRoundingRoom = 1e-12;
  // Below the square of the length of any normalised vector.
  static constexpr double kUnitSquared = 0.5;

  double limit_;
  bool hasFirst_ = false;
  MX_VECTOR_t first_{};
  MX_VECTOR_t across_{};  // the cross product of the first normal with the one farthest from it
};

}  // namespace

bool ProfileCurveSample(MX_CURVE_t curve, int n, MX_VECTOR_t* points) {
  MX_INTERVAL_t interval{};
  ToMXApi::Curve::AskInterval(curve, interval);
  for (int i = 0; i < n; ++i) {
    const double t = interval.low + i * (interval.high - interval.low) / (n - 1);
    if (ToMXApi::Curve::Eval(curve, t, points[i]) != MX_ERROR_none) return false;
  }
  return true;
}

bool VHL_GeomSimplifier::ExtrudeProfileBySection(KW_Surf& surf, const MX_UVBOX_t& box,
                                                 const MX_VECTOR_t& direction,
                                                 ScopedGeomTag& profile) {
  const MX_VECTOR_t centre = MXCall::SurfEval(
      WorkingSurf(surf), {(box.umin + box.umax) * 0.5, (box.vmin + box.vmax) * 0.5});
  const ScopedGeomTag plane = MXCall::PlaneCreate(direction, centre);
  const ScopedGeomTag copy = MXCall::EntityCopy(WorkingSurf(surf));
  std::vector<MX_CURVE_t> curves;
  const int code = ToMXApi::Surf::IntersectSurfsVector(plane.Get(), copy.Get(), curves);
  if (code == MX_ERROR_none && curves.size() == 1) {
    const MX_INTERVAL_t interval = MXCall::CurveAskInterval(curves[0]);
    profile = MXCall::CurveMakeBCurve(
        curves[0], interval, std::max(tolerance / kSectionToleranceShare, kLinearResolution));
    ToMXApi::Common::DeleteExistingEntities(curves);
    return true;
  }
  for (const MX_CURVE_t curve : curves) ToMXApi::Geom::DeleteSingle(curve);
  return false;
}

bool VHL_GeomSimplifier::SimplifySurfToExtrude(KW_Surf& surf, const MX_UVBOX_t& box,
                                               MX_CURVE_t& profile, MX_VECTOR_t& direction) {
  const double saved = tolerance, savedFine = fineTolerance;
  // Whether the tolerances as restored at the end are those found, so that a failure before the
  // size is known leaves what one after it would.
  SetTolerance(saved);
  const bool restoredAsFound = tolerance == saved && fineTolerance == savedFine;
  tolerance = saved;
  fineTolerance = savedFine;
  bool sizeFailed = false;
  ScopedGeomTag held;
  const bool found = TryOrElse(
      [&] {
        return UnlessUnexpected("SimplifySurfToExtrude", false, [&] {
          double size = kStartSize;
          // The size is costly to find, and normals that lie off every plane by more than the
          // loosest bound that any size gives lie off it whatever the size. They are tested
          // first, unless a failure there would leave other tolerances than one after the size.
          const bool sizeFirst = !restoredAsFound;
          const auto findSize = [&] {
            if (!surf.NonAlignedBox(size)) {
              sizeFailed = true;
              return false;
            }
            fineTolerance = tolerance / ClampedSize(size);
            return true;
          };
          if (sizeFirst && !findSize()) return false;
          // The origin and the normals: coplanar exactly when every normal is perpendicular to
          // the plane's normal. Normals that fail the first test of that are not all found.
          std::vector<MX_VECTOR_t> points{{0.0, 0.0, 0.0}};
          points.reserve(1 + kGridSize * kGridSize);
          NormalsOffEveryPlane offPlanes(sizeFirst ? fineTolerance : tolerance / kSmallestSize);
          for (int i = 0; i < kGridSize; ++i) {
            for (int j = 0; j < kGridSize; ++j) {
              const MX_UV_t uv{box.umin + i * (box.umax - box.umin) / (kGridSize - 1),
                               box.vmin + j * (box.vmax - box.vmin) / (kGridSize - 1)};
              MX_VECTOR_t point{};
              Vector3 normal;
              if (!surf.EvalWithNormal(uv, point, normal)) return false;
              points.push_back(normal);
              if (offPlanes.Add(normal)) return false;
            }
          }
          MX_VECTOR_t centroid{}, normal{1.0, 0.0, 0.0};
          if (!sizeFirst) {
            fineTolerance = tolerance / kSmallestSize;
            if (!PointsCoplanar(static_cast<int>(points.size()), points.data(), centroid, normal) ||
                !findSize()) {
              return false;
            }
          }
          if (!PointsCoplanar(static_cast<int>(points.size()), points.data(), centroid, normal) ||
              !ExtrudeProfileBySection(surf, box, normal, held)) {
            return false;
          }
          ScopedGeomTag smoothed = SmoothG1DiscontinuitiesOfCopy(held.Get());
          if (smoothed.Get() != MX_ENTITY_null) held = std::move(smoothed);
          if (CountGeomFaults(held.Get()) != 0) return false;
          profile = held.Release();
          direction = normal;
          return true;
        });
      },
      [&]() -> bool {
        SetTolerance(saved);
        DebugTrace(HandledAs<CClientEndogenousException>()
                       ? "SimplifySurfToExtrude aborted by client\n"
                       : "SimplifySurfToExtrude aborted by unknown agent\n");
        throw;
      });
  if (sizeFailed) {
    // A size that cannot be found changes nothing.
    tolerance = saved;
    fineTolerance = savedFine;
    return false;
  }
  SetTolerance(saved);
  return found;
}

bool VHL_GeomSimplifier::SimplifySurfToSpun(KW_Surf& surf, const MX_UVBOX_t& box, bool leastSquares,
                                            MX_VECTOR_t& axisPoint, MX_VECTOR_t& axisDirection,
                                            MX_CURVE_t& profile) {
  std::array<bool, 2> uCollapsed{}, vCollapsed{};
  if (ToMXApi::Surf::AskDegenerateBounds(WorkingSurf(surf), uCollapsed, vCollapsed) !=
      MX_ERROR_none) {
    return false;
  }
  const MX_BSURF_t bsurf = WorkingSurf(surf);
  const auto isoparam = [&](bool alongU, double t, const char* name, ScopedGeomTag& curve) {
    return UnlessUnexpected(name, false, [&] {
      curve = alongU ? MXCall::BSurfMakeBCurveUIsoparam(bsurf, t)
                     : MXCall::BSurfMakeBCurveVIsoparam(bsurf, t);
      return curve.Get() != MX_ENTITY_null;
    });
  };
  const auto circleOf = [&](MX_CURVE_t curve, MX_VECTOR_t& centre, MX_VECTOR_t& normal) {
    std::array<MX_VECTOR_t, kCircleSamples> samples{};
    MX_VECTOR_t reference{};
    return ProfileCurveSample(curve, kCircleSamples, samples.data()) &&
           FitCircleToPoints(kCircleSamples, samples.data(), centre, reference, normal,
                             leastSquares);
  };
  const double centreBound = ChecksCircleCentresByTolerance(version) ? tolerance : fineTolerance;
  for (const bool alongU : {true, false}) {
    const double lo = alongU ? box.umin : box.vmin, hi = alongU ? box.umax : box.vmax;
    const std::array<bool, 2>& collapsed = alongU ? uCollapsed : vCollapsed;
    ScopedGeomTag curve;
    MX_VECTOR_t c1{}, n1{};
    if (!isoparam(alongU, (lo + hi) * 0.5, "bsurf_make_bcurve_u/v_isoparam", curve) ||
        !circleOf(curve.Get(), c1, n1)) {
      continue;
    }
    bool shared = true;
    for (int i = 0; i < kCheckCircles && shared; ++i) {
      double t = lo + i * (hi - lo) / (kCheckCircles - 1);
      if (i == 0) {
        if (collapsed[0]) continue;
        t += kCheckInset;
      } else if (i == kCheckCircles - 1) {
        if (collapsed[1]) continue;
        t -= kCheckInset;
      }
      // A check circle that the kernel cannot make is left out.
      if (!isoparam(alongU, t, "bsurf_make_bcurve_u/v_isoparam", curve)) continue;
      MX_VECTOR_t c2{}, n2{};
      shared = circleOf(curve.Get(), c2, n2) && Length(Cross(n2, n1)) <= fineTolerance &&
               Length(Cross(c2 - c1, n1)) <= centreBound;
    }
    if (!shared) continue;
    ScopedGeomTag other;
    const bool made = UnlessUnexpected("SimplifySurfToSpun", false, [&] {
      other = alongU ? MXCall::BSurfMakeBCurveVIsoparam(bsurf, (box.vmin + box.vmax) * 0.5)
                     : MXCall::BSurfMakeBCurveUIsoparam(bsurf, (box.umin + box.umax) * 0.5);
      return other.Get() != MX_ENTITY_null;
    });
    if (!made) return false;
    profile = other.Release();
    axisPoint = c1;
    axisDirection = n1;
    return true;
  }
  return false;
}

}  // namespace mendrix
