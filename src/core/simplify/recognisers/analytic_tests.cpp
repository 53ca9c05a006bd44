// Whether a surface lies within the tolerance of a plane, cylinder, sphere, cone or torus over a
// parameter box. Each test builds a candidate from a few sampled points and normals, then checks a
// fixed grid over the box against it, stopping at the first point out of tolerance, and only then
// the candidate's size against the surface's.

#include "core/simplify/recognisers/analytic_tests.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include <vormel/errors.h>

#include "api/trace.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/kw/surf.h"
#include "core/simplify/geom_simplifier.h"
#include "kernel/common/bsurf.h"
#include "kernel/common/entity.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/thresholds.h"
#include "kernel/values/vector.h"

namespace mendrix {
namespace {

constexpr int kGridSize = 10;
// 1000 times the square root of 3, as the tests have always written it.
constexpr double kLargestSizedRadius = 1732.050807569;
constexpr double kRadiusToSize = 10.0;
constexpr double kCoplanarNormals = 1e-5;
constexpr double kTinyComponent = 1e-30;
constexpr double kNotFlatOrStraight = 0.01;
constexpr double kLargestTubeOffset = 100.0;

struct Sample {
  MX_VECTOR_t point{};
  Vector3 normal;
};

MX_UV_t Corner(const MX_UVBOX_t& box, bool high) {
  return high ? MX_UV_t{box.umax, box.vmax} : MX_UV_t{box.umin, box.vmin};
}

// from + (to - from) / k
MX_UV_t Towards(const MX_UV_t& from, const MX_UV_t& to, double k) {
  return {from.u + (to.u - from.u) / k, from.v + (to.v - from.v) / k};
}

// Mixes the v of the first four samples so that they do not lie on one line of the parameter
// plane.
void MixSamples(std::span<MX_UV_t> uv) {
  const MX_UV_t a0 = uv[0], b0 = uv[1], c0 = uv[2], d0 = uv[3];
  uv[0] = {a0.u, c0.v};
  uv[1] = {b0.u, d0.v};
  uv[2] = {c0.u, (a0.v + c0.v) / 2.0};
  uv[3] = {d0.u, (b0.v + d0.v) / 2.0};
}

// The first sample at a seventh of the box, the others towards its high corner by the divisors.
template <std::size_t N>
std::array<MX_UV_t, N> SpreadSamples(const MX_UVBOX_t& box,
                                     const std::array<double, N - 1>& divisors) {
  std::array<MX_UV_t, N> uv{};
  uv[0] = Towards(Corner(box, false), Corner(box, true), 7.0);
  for (std::size_t i = 1; i < N; ++i) uv[i] = Towards(uv[0], Corner(box, true), divisors[i - 1]);
  return uv;
}

bool Evaluate(KW_Surf& surf, const MX_UV_t& uv, Sample& sample) {
  return surf.EvalWithNormal(uv, sample.point, sample.normal);
}

// Visits the 10 x 10 grid (or its interior 8 x 8), v in the outer loop, each parameter advanced by
// adding its step. False at the first point for which `accept` is false.
template <class Accept>
bool AllGridPoints(const MX_UVBOX_t& box, bool interiorOnly, Accept&& accept) {
  const double du = (box.umax - box.umin) / (kGridSize - 1);
  const double dv = (box.vmax - box.vmin) / (kGridSize - 1);
  double v = box.vmin;
  for (int j = 0; j < kGridSize; ++j, v += dv) {
    double u = box.umin;
    for (int i = 0; i < kGridSize; ++i, u += du) {
      const bool interior = i > 0 && j > 0 && i < kGridSize - 1 && j < kGridSize - 1;
      if (interiorOnly && !interior) continue;
      if (!accept(MX_UV_t{u, v})) return false;
    }
  }
  return true;
}

// The same walk over the full grid for tests that read only positions: each row is found in one
// kernel call, the points at the same parameters as one at a time. False where a row cannot be
// found, as a single point of it could not, and at the first point for which `accept` is false.
template <class Accept>
bool AllGridPositions(KW_Surf& surf, const MX_UVBOX_t& box, Accept&& accept) {
  const double du = (box.umax - box.umin) / (kGridSize - 1);
  const double dv = (box.vmax - box.vmin) / (kGridSize - 1);
  std::array<double, kGridSize> us{};
  double u = box.umin;
  for (int i = 0; i < kGridSize; ++i, u += du) us[i] = u;
  std::vector<MX_VECTOR_t> row;
  row.reserve(kGridSize);
  double v = box.vmin;
  for (int j = 0; j < kGridSize; ++j, v += dv) {
    if (ToMXApi::Surf::EvalAlongIsoparam(surf.WorkingTag(), false, v, us, row) != MX_ERROR_none) {
      return false;
    }
    for (const MX_VECTOR_t& position : row) {
      if (!accept(Vector3(position))) return false;
    }
  }
  return true;
}

// Whether a radius is at most kRadiusToSize times the surface's size, the half diagonal of its
// tight box. A surface whose box cannot be found has no size, and passes with no radius. Each test
// asks after its grid: the box reads no sample, and costs far more than the grid.
bool WithinSizeMultiple(KW_Surf& surf, double radius) {
  double size = 0.0;
  return surf.NonAlignedBox(size) && radius <= kRadiusToSize * size;
}

bool WithinSizeLimit(KW_Surf& surf, double radius) {
  return radius <= kLargestSizedRadius && WithinSizeMultiple(surf, radius);
}

double DistanceFromAxis(const MX_VECTOR_t& p, const MX_VECTOR_t& origin, const MX_VECTOR_t& axis) {
  const MX_VECTOR_t w = p - origin;
  return Length(w - Dot(w, axis) * axis);
}

}  // namespace

int SolveCubic(double c0, double c1, double c2, double c3, std::array<double, 3>& roots) {
  if (c3 == 0.0) {
    if (c2 == 0.0) {
      if (c1 == 0.0) return 0;
      roots[0] = -c0 / c1;
      return 1;
    }
    const double p = c1 / (2.0 * c2), q = c0 / c2;
    const double disc = p * p - q;
    if (disc < 0.0) return 0;
    roots[0] = -p - std::sqrt(disc);
    roots[1] = -p + std::sqrt(disc);
    return 2;
  }
  const double a = c2 / (3.0 * c3);
  const double p = c1 / (3.0 * c3) - a * a;
  const double q = (c1 * a - c0) / c3;
  const double h = (q - 2.0 * a * a * a) / 2.0;
  const double disc = h * h + p * p * p;
  int count = 0;
  if (disc < 0.0) {
    const double theta = std::acos(std::clamp(h / std::sqrt(-p * p * p), -1.0, 1.0));
    const double m = std::pow(-p * p * p, 1.0 / 6.0);
    for (int j = 0; j < 3; ++j) {
      roots[j] = 2.0 * m * std::cos((theta + 2.0 * std::numbers::pi * j) / 3.0) - a;
    }
    std::sort(roots.begin(), roots.end());
    count = 3;
  } else {
    const auto cubeRoot = [](double x) {
      return x > 0.0 ? std::pow(x, 1.0 / 3.0) : -std::pow(-x, 1.0 / 3.0);
    };
    const double s = std::sqrt(disc);
    roots[0] = cubeRoot(h + s) + cubeRoot(h - s) - a;
    count = 1;
  }
  for (int i = 0; i < count; ++i) {
    double& t = roots[i];
    const double f = ((c3 * t + c2) * t + c1) * t + c0;
    const double slope = (3.0 * c3 * t + 2.0 * c2) * t + c1;
    if (slope != 0.0) t -= f / slope;
  }
  return count;
}

namespace {

// The axis with which the normals of four samples of a cone make one angle, and the mean cosine of
// that angle. False where the normals lie on no such circle, or on that of a plane or a cylinder.
bool ConeAxisOfNormals(const std::array<Sample, 4>& s, MX_VECTOR_t& k, double& c) {
  // The normals of a cone lie on a circle of the unit sphere, so their differences are coplanar.
  const MX_VECTOR_t e1 = s[0].normal - s[1].normal, e2 = s[1].normal - s[2].normal,
                    e3 = s[2].normal - s[3].normal;
  if (!(std::abs(Dot(e1, Cross(e2, e3))) < kCoplanarNormals)) return false;
  k = Cross(e1, e2);
  const auto tiny = [](double x) { return x > -kTinyComponent && x < kTinyComponent; };
  if (tiny(k.x) && tiny(k.y) && tiny(k.z)) return false;
  const double ax = std::abs(k.x), ay = std::abs(k.y), az = std::abs(k.z);
  const double divisor = (ax > ay && ax > az) ? k.x : (ay > az ? k.y : k.z);
  k = NormalisedVector(k / divisor);
  c = 0.0;
  for (const Sample& sample : s) c += Dot(k, sample.normal);
  c /= 4.0;
  return std::abs(c) >= kNotFlatOrStraight && std::abs(1.0 - std::abs(c)) >= kNotFlatOrStraight;
}

// The mean of the points where the samples' generators, the lines along the cone through them,
// pass each other in pairs. False where a generator cannot be told or two are parallel.
bool ApexOfGenerators(const std::array<Sample, 4>& s, const MX_VECTOR_t& k, MX_VECTOR_t& apex) {
  std::array<MX_VECTOR_t, 4> generators{};
  for (int i = 0; i < 4; ++i) {
    generators[i] = NormalisedVector(Cross(Cross(s[i].normal, k), s[i].normal));
    if (LengthSquared(generators[i]) == 0.0) return false;
  }
  apex = {};
  for (int i = 0; i < 4; ++i) {
    for (int j = i + 1; j < 4; ++j) {
      MX_VECTOR_t q1{}, q2{};
      bool parallel = false;
      LinesIntersection(s[i].point, generators[i], s[j].point, generators[j], q1, q2, parallel);
      if (parallel) return false;
      apex += Midpoint(q1, q2);
    }
  }
  apex /= 6.0;
  return true;
}

// The offsets t along the normals at which the points p + t n of the first four samples lie in
// one plane, as the tube centres of a torus do: the roots of det[(pA - pB) + t (nA - nB); ...].
int TubeCentreOffsets(const std::array<Sample, 6>& s, std::array<double, 3>& roots) {
  const MX_VECTOR_t a1 = s[0].point - s[1].point, a2 = s[1].point - s[2].point,
                    a3 = s[2].point - s[3].point;
  const MX_VECTOR_t b1 = s[0].normal - s[1].normal, b2 = s[1].normal - s[2].normal,
                    b3 = s[2].normal - s[3].normal;
  const auto det = [](const MX_VECTOR_t& x, const MX_VECTOR_t& y, const MX_VECTOR_t& z) {
    return Dot(x, Cross(y, z));
  };
  const double c0 = det(a1, a2, a3);
  const double c1 = det(b1, a2, a3) + det(a1, b2, a3) + det(a1, a2, b3);
  const double c2 = det(a1, b2, b3) + det(b1, a2, b3) + det(b1, b2, a3);
  const double c3 = det(b1, b2, b3);
  return SolveCubic(c0, c1, c2, c3, roots);
}

}  // namespace

bool CheckBSurfForm(MX_BSURF_t bsurf, const MX_UVBOX_t& box, double tolerance, MX_SURF_t& result,
                    bool force, bool checkDegree, bool checkRationality) {
  ToMXApi::Common::ScopedBSurfForm form;
  if (ToMXApi::Common::AskBSurf(bsurf, form) != MX_ERROR_none) return false;
  const bool highDegree =
      checkDegree && (form.u_degree > kHighestPlainDegree || form.v_degree > kHighestPlainDegree);
  const bool rational = checkRationality && form.is_rational;
  if (!force && !highDegree && !rational) return false;
  return SplineConvertSurfaceGeometry(bsurf, box, highDegree, rational, tolerance, result);
}

bool VHL_GeomSimplifier::IsPlane(MX_SURF_t surf, const MX_UVBOX_t& box, PlaneRecord& record) {
  KW_Surf wrapper(surf);
  Sample centre;
  const MX_UV_t middle{(box.umin + box.umax) / 2.0, (box.vmin + box.vmax) / 2.0};
  if (!Evaluate(wrapper, middle, centre) || LengthSquared(centre.normal) == 0.0) return false;
  const bool flat = AllGridPositions(wrapper, box, [&](const Vector3& p) {
    return std::abs(Dot(p - centre.point, centre.normal)) <= tolerance;
  });
  if (!flat) return false;
  record.placement.location = centre.point;
  record.placement.axis = centre.normal;
  return true;
}

bool VHL_GeomSimplifier::IsCylinder(MX_SURF_t surf, const MX_UVBOX_t& box, CylinderRecord& record,
                                    bool& sameSense) {
  KW_Surf wrapper(surf);
  const MX_UV_t a = Towards(Corner(box, false), Corner(box, true), 5.0);
  const MX_UV_t b = Towards(a, Corner(box, true), 3.0);
  Sample pa, pb;
  if (!Evaluate(wrapper, a, pa) || !Evaluate(wrapper, b, pb)) return false;
  const MX_VECTOR_t c = Cross(pa.normal, pb.normal);
  const double cc = LengthSquared(c);
  if (cc < kLinearResolutionSquared) return false;
  const double t = Dot(Cross(pb.point - pa.point, pb.normal), c) / cc;
  const MX_VECTOR_t origin = pa.point + t * pa.normal;
  const MX_VECTOR_t axis = NormalisedVector(c);
  sameSense = t < 0.0;
  const double radius = Distance(pa.point, origin);
  if (radius > kLargestRadius) return false;
  const auto onCylinder = [&](const MX_VECTOR_t& p) {
    return std::abs(DistanceFromAxis(p, origin, axis) - radius) <= tolerance;
  };
  if (!onCylinder(pa.point) || !onCylinder(pb.point)) return false;
  const bool fits = AllGridPositions(wrapper, box, onCylinder);
  if (!fits || !WithinSizeLimit(wrapper, radius)) return false;
  record.placement.location = origin;
  record.placement.axis = axis;
  record.radius = radius;
  return true;
}

bool VHL_GeomSimplifier::IsSphere(MX_SURF_t surf, const MX_UVBOX_t& box, SphereRecord& record,
                                  bool& sameSense) {
  KW_Surf wrapper(surf);
  const MX_UV_t a = Towards(Corner(box, false), Corner(box, true), 7.0);
  const MX_UV_t b = Towards(a, Corner(box, true), std::numbers::sqrt3);
  Sample pa, pb;
  if (!Evaluate(wrapper, a, pa) || !Evaluate(wrapper, b, pb)) return false;
  if (LengthSquared(Cross(pa.normal, pb.normal)) < kLinearResolutionSquared) return false;
  MX_VECTOR_t q1{}, q2{};
  bool parallel = false;
  LinesIntersection(pa.point, pa.normal, pb.point, pb.normal, q1, q2, parallel);
  if (parallel) return false;
  const MX_VECTOR_t centre = Midpoint(q1, q2);
  const double ra = Distance(pa.point, centre), rb = Distance(pb.point, centre);
  if (std::abs(ra - rb) > tolerance) return false;
  const double radius = rb;
  sameSense = Dot(pa.normal, pa.point - centre) > 0.0;
  const bool fits = AllGridPositions(wrapper, box, [&](const Vector3& p) {
    return std::abs(Distance(p, centre) - radius) <= tolerance;
  });
  if (!fits || !WithinSizeLimit(wrapper, radius)) return false;
  record.placement.location = centre;
  record.radius = radius;
  DebugTrace("Surf simplified to sphere. Radius = %.9f\n", radius);
  return true;
}

bool VHL_GeomSimplifier::IsCone(MX_SURF_t surf, const MX_UVBOX_t& box, ConeRecord& record,
                                bool& sameSense) {
  KW_Surf wrapper(surf);
  std::array<MX_UV_t, 4> uv =
      SpreadSamples<4>(box, {std::sqrt(7.0), std::sqrt(5.0), std::numbers::sqrt2});
  MixSamples(uv);
  std::array<Sample, 4> s;
  for (int i = 0; i < 4; ++i) {
    if (!Evaluate(wrapper, uv[i], s[i])) return false;
  }
  MX_VECTOR_t k{}, apex{};
  double c = 0.0;
  if (!ConeAxisOfNormals(s, k, c) || !ApexOfGenerators(s, k, apex)) return false;
  const MX_VECTOR_t w = apex - s[0].point;
  const MX_VECTOR_t location = s[0].point + (w - Dot(w, k) * k);
  const double radius = Distance(s[0].point, location);
  sameSense = Dot(location - s[0].point, s[0].normal) < 0.0;
  const bool fits = AllGridPoints(box, true, [&](const MX_UV_t& at) {
    Sample p;
    return Evaluate(wrapper, at, p) && std::abs(Dot(p.normal, k) - c) <= fineTolerance &&
           std::abs(Dot(NormalisedVector(p.point - apex), p.normal)) <= fineTolerance;
  });
  if (!fits || !WithinSizeLimit(wrapper, radius)) return false;
  record.placement.location = location;
  record.placement.axis = Dot(k, NormalisedVector(apex - location)) < 0.0 ? k : -k;
  record.radius = radius;
  record.half_angle = std::asin(std::abs(c));
  return true;
}

bool VHL_GeomSimplifier::IsTorus(const MX_SURF_t* surf, const MX_UVBOX_t& box, TorusRecord& record,
                                 bool& sameSense) {
  KW_Surf wrapper(*surf);
  std::array<MX_UV_t, 6> uv = SpreadSamples<6>(
      box,
      {std::sqrt(7.0), std::sqrt(5.0), std::numbers::sqrt2, std::numbers::sqrt3, std::sqrt(6.0)});
  MixSamples(uv);
  std::array<Sample, 6> s;
  for (int i = 0; i < 6; ++i) {
    if (!Evaluate(wrapper, uv[i], s[i])) return false;
  }
  std::array<double, 3> roots{};
  const int count = TubeCentreOffsets(s, roots);

  double offset = 0.0;
  bool found = false;
  MX_VECTOR_t centre{}, reference{}, axis{};
  for (int r = 0; r < count && !found; ++r) {
    const double t = roots[r];
    if (std::abs(t) > kLargestTubeOffset) continue;
    std::array<MX_VECTOR_t, 6> tubeCentres{};
    for (int i = 0; i < 6; ++i) tubeCentres[i] = s[i].point + t * s[i].normal;
    if (FitCircleToPoints(6, tubeCentres.data(), centre, reference, axis, false)) {
      found = true;
      offset = t;
    }
  }
  if (!found) return false;
  const double major = Length(reference);
  const double minor = std::abs(offset);
  sameSense = offset < 0.0;

  TorusRecord trial{};
  trial.placement.location = centre;
  trial.placement.axis = UnitVector(axis);
  trial.major_radius = major;
  trial.minor_radius = minor;
  ScopedGeomTag trialTorus;
  if (!MakeTorus(trial, trialTorus.Out())) return false;
  KW_Surf torus(trialTorus.Get());

  if (minor > major) {
    // The apple form: the second sample must lie on the trial torus.
    MX_UV_t at{};
    Vector3 foot;
    if (!torus.Project(s[1].point, at) || !torus.Eval(at, foot) ||
        Distance(foot, s[1].point) > tolerance) {
      return false;
    }
  }
  const bool fits = AllGridPoints(box, false, [&](const MX_UV_t& at) {
    Sample p;
    MX_UV_t onTorus{};
    MX_VECTOR_t foot{};
    Vector3 m;
    if (!Evaluate(wrapper, at, p) || !torus.Project(p.point, onTorus) ||
        !torus.EvalWithNormal(onTorus, foot, m)) {
      return false;
    }
    if (Length(Cross(m, p.normal)) > fineTolerance) return false;
    if (Dot(m, p.normal) < 0.0) m = Vector3(-m.x, -m.y, -m.z);
    const MX_VECTOR_t tube = p.point + offset * m;
    return std::abs(Distance(centre, tube) - std::abs(major)) <= tolerance;
  });
  if (!fits || !WithinSizeMultiple(wrapper, major)) return false;
  record.placement.location = centre;
  record.placement.axis = axis;
  record.major_radius = major;
  record.minor_radius = minor;
  return true;
}

}  // namespace mendrix
