// Curves and surfaces of every class in one line, and their evaluation. The makers here and in
// support/geoms.h give orphans, and take directions that need not be unit.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "support/geoms.h"

namespace support {

MX_CURVE_t NewEllipse(MX_VECTOR_t centre, MX_VECTOR_t axis, double firstRadius,
                      double secondRadius);
MX_CURVE_t NewPolyline(std::vector<MX_VECTOR_t> positions, bool closed = false);
MX_CURVE_t NewTrimmed(MX_CURVE_t curve, MX_INTERVAL_t interval);

// A B-curve in space with exactly these data, sound or not.
struct BCurveData {
  int degree = 3;
  std::vector<MX_VECTOR_t> vertices;  // not weighted
  std::vector<double> knots;          // each repeated by its multiplicity
  std::vector<double> weights = {};   // none for a polynomial curve
  bool periodic = false;
  bool closed = false;
  bool planar = false;  // stored without z, as the curve of an SP-curve is
};
MX_CURVE_t NewBCurveOf(const BCurveData& data);
// A two-dimensional curve gives vertices with z = 0.
BCurveData DataOf(MX_BCURVE_t bcurve);

// A B-surface with exactly these data, sound or not; vertices[i][j] has i along u.
struct BSurfData {
  int uDegree = 3;
  int vDegree = 3;
  std::vector<std::vector<MX_VECTOR_t>> vertices;  // not weighted
  std::vector<double> uKnots;                      // each repeated by its multiplicity
  std::vector<double> vKnots;
  std::vector<std::vector<double>> weights = {};  // none for a polynomial surface
  bool uPeriodic = false;
  bool uClosed = false;
  bool vPeriodic = false;
  bool vClosed = false;
};
MX_SURF_t NewBSurfOf(const BSurfData& data);
BSurfData BSurfDataOf(MX_BSURF_t bsurf);

MX_SURF_t NewCone(MX_VECTOR_t location, MX_VECTOR_t axis, double radius, double halfAngle);
MX_SURF_t NewSphere(MX_VECTOR_t centre, double radius);
MX_SURF_t NewTorus(MX_VECTOR_t centre, MX_VECTOR_t axis, double majorRadius, double minorRadius);
MX_SURF_t NewOffset(MX_SURF_t base, double distance);
MX_SURF_t NewSwept(MX_CURVE_t profile, MX_VECTOR_t direction);
MX_SURF_t NewSpun(MX_CURVE_t profile, MX_VECTOR_t location, MX_VECTOR_t axis);
// The spine lies at `offset` along the normals of both supports.
MX_SURF_t NewBlend(MX_SURF_t first, MX_SURF_t second, double offset, MX_CURVE_t spine,
                   MX_INTERVAL_t interval);

enum class SplineKind {
  kExact,      // rational for conics and quadrics
  kPolynomial  // cubic and within 1e-7
};

// A new B-curve or B-surface of the whole range, with unbounded directions cut to [-0.1, 0.1].
MX_GEOM_t AsSpline(MX_GEOM_t curveOrSurf, SplineKind kind = SplineKind::kExact);
MX_CURVE_t CurveAsSpline(MX_CURVE_t curve, MX_INTERVAL_t interval,
                         SplineKind kind = SplineKind::kExact);
MX_SURF_t SurfAsSpline(MX_SURF_t surf, MX_UVBOX_t box, SplineKind kind = SplineKind::kExact);
// A cylinder round the z axis as an exact B-surface over [0, 2 pi] x [-1, 1], closed round the axis
// but not periodic, so that its seam is a side: a projection that runs across it comes in two.
MX_SURF_t NewSeamedCylinder(double radius);

MX_INTERVAL_t CurveInterval(MX_CURVE_t curve);
MX_VECTOR_t CurvePoint(MX_CURVE_t curve, double t);
MX_VECTOR_t CurveTangent(MX_CURVE_t curve, double t);
MX_UVBOX_t SurfBox(MX_SURF_t surf);
MX_VECTOR_t SurfPoint(MX_SURF_t surf, MX_UV_t uv);
MX_VECTOR_t SurfNormal(MX_SURF_t surf, MX_UV_t uv);

// The greatest distance from `other` of samples spread over a curve or surface, which is cut as
// for AsSpline.
double GreatestGap(MX_GEOM_t curveOrSurf, MX_GEOM_t other);

}  // namespace support
