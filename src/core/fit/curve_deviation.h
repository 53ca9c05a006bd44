// How far a curve lies from other geometry, by sampling. A distance that cannot be measured is
// 1000. With `perSpan`, the count is that of the samples inside each chord of the curve's polyline.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

double MaxDeviationFromGeom(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_GEOM_t geom,
                            int count, bool perSpan, int minimumCount);

// The larger of the two curves' distances from each other, each sampled over its own interval
// (as above, with `perSpan`); 1000 when an interval cannot be asked.
double MaxDeviationBetweenCurves(MX_CURVE_t curve, MX_CURVE_t other, int count, int minimumCount);

// Whether a fit keeps within the tolerance of the curve along both their polylines, and at and
// between the knots of each that is a B-curve. A fit through even samples holds only at its samples
// and rounds off a corner between them; this does not pass it.
bool FitKeepsToCurve(MX_CURVE_t curve, MX_CURVE_t fit, double tolerance);

// `uvs`, if given, receives the parameters of the samples' closest points.
double MaxDeviationFromGeomOrVectors(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                     MX_GEOM_t geom, int count, bool perSpan,
                                     std::vector<MX_UV_t>* uvs);

// `deviation` is untouched after an error and for a face without a surface.
int MaxDeviationFromFaceSurf(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_FACE_t face,
                             int count, double& deviation);

// The largest over all the geometries, 0 for none; the second skips the curve itself.
double MaxDeviationFromGeoms(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                             const std::vector<MX_GEOM_t>& geoms, int count, bool perSpan);
double MaxDeviationFromOtherGeoms(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                  const std::vector<MX_GEOM_t>& geoms, int count, bool perSpan);

// Chooses, of the geometries nearer than the tolerance, the first with the least mean distance, and
// gives its largest. Test `chosen`: when none qualifies it is 0, and so is the result.
double MaxDeviationFromGeomsCounted(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                    const std::vector<MX_GEOM_t>& geoms, double tolerance,
                                    MX_GEOM_t& chosen, int count, bool perSpan);

// From the surfaces at the fin's edge other than its own; 0 after an error.
int FinCurveDeviationFromOtherSurfs(MX_FIN_t fin, int count, double& deviation);

// Both ways, counting only the samples that project inside the other curve's interval.
double CurveDeviationFromGeomSets(MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                                  const std::vector<MX_CURVE_t>& others,
                                  const std::vector<MX_INTERVAL_t>& otherIntervals, int count,
                                  bool perSpan, int minimumCount);

// Despite its name: whether every point of the curve's polyline is within the tolerance.
bool CurveEndsDeviationFromGeom(MX_CURVE_t curve, MX_GEOM_t geom, double tolerance);

// The same for an interval of the curve against an interval of another.
bool CurveCopyDeviationFromGeom(MX_CURVE_t curve, const MX_INTERVAL_t& interval, MX_CURVE_t other,
                                const MX_INTERVAL_t& otherInterval, double tolerance);

// Despite its name: the distance between the curve's two ends.
int CurveMidpoint(MX_CURVE_t curve, double& distance);

}  // namespace mendrix
