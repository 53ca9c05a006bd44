// Test points for fidelity information: a vertex's position, points along an edge's curve, points
// of a face from its facets or from a grid over its parameter box.
#pragma once

#include <optional>
#include <vector>

#include <vormel/facet.h>
#include <vormel/types.h>

#include "kernel/kernel_array.h"
#include "kernel/kernel_result.h"

namespace mendrix {

// What the sampling of one topology needs and gives. Each sampler builds its arrays aside and puts
// them in only when it has succeeded; a failure leaves the request as it was.
struct TestPointRequest {
  // The curve that carries an edge, and its interval when one could be found.
  struct CurveInfo {
    MX_CURVE_t curve = MX_ENTITY_null;
    std::optional<MX_INTERVAL_t> interval;
  };

  KernelArray<MX_VECTOR_t> test_points;
  // Two per point on a face (u, v of its surface), one per point on an edge.
  KernelArray<double> test_parameters;
  MX_TOPOL_t topology = MX_ENTITY_null;
  // 0 where the caller gives none. The lower bound is also the count aimed at when the density
  // must be replaced.
  int max_points = 0;
  int min_points = 0;
  // Points per unit length of an edge, or per unit area of a face, once GenerateTestPoints has
  // scaled the caller's value.
  double density = 0.0;
  // The edge's length or the square root of the face's area.
  double measure = 0.0;
  // The scale and the ratio of the count aimed at to the count found at the last resampling; a
  // ratio of 0 is none yet.
  double last_retry_scale = 1.0;
  double last_retry_ratio = 0.0;
  std::optional<CurveInfo> curve_info;
  // A face's area where the caller has found it already with EstimateFaceArea, which is then not
  // asked again.
  std::optional<double> face_area;

  int NTestPoints() const { return test_points.Count(); }
  int NTestParameters() const { return test_parameters.Count(); }
};

// The units of a request's density: it is multiplied by these to give points per unit length of
// an edge or per unit area of a face.
inline constexpr double kPointsPerLength = 100.0;
inline constexpr double kPointsPerArea = 10000.0;

// Chooses the number of points of the request's vertex, edge or face from its size, the density
// and the bounds, and samples it. 0, or the code of the query or evaluation that failed;
// MX_ERROR_wrong_class for another class and MX_ERROR_edge_has_no_curve for an edge without curve.
int GenerateTestPoints(TestPointRequest& request);

// The length of the edge's curve over the interval, else of a polyline through 15 of its points.
int EstimateEdgeLength(MX_EDGE_t edge, const MX_INTERVAL_t& interval, double& length);

// Points along the curve as the kernel spaces them at `scale` (1 at first), sampled again at
// another scale while their number misses the bounds and the retries close in.
int SampleCurveTestPoints(TestPointRequest& request, double scale);
// min_points + 2 points at even parameters, both ends included.
int SampleCurveUniform(TestPointRequest& request);

// The area of a face, from its mass properties or else estimated from a grid of points.
int EstimateFaceArea(MX_FACE_t face, double& area);

// A mesh face gives its mesh vertices and facet centres, any other face its facet vertices.
int SampleFaceTestPoints(TestPointRequest& request, double scale);
// Facets the face at a width from the density and `scale`, and facets it again at a corrected
// scale while the number of its vertices misses the bounds and the retries close in.
int SampleFaceFacets(TestPointRequest& request, double scale);
// A square grid of at least min_points points over the face's parameter box.
int SampleFaceUVGrid(TestPointRequest& request);
// One point per mesh vertex and per mesh facet, whatever the bounds; no parameters.
int SampleMeshTestPoints(TestPointRequest& request);

// Beyond this scale a topology is not sampled again for having too many points.
inline constexpr double kLargestScaleToThin = 20000.0;
// A count more than this fraction above the upper bound is sampled again.
inline constexpr double kExcessToResample = 0.2;
// Whether a resampling at `ratio` (the count aimed at over the count found) closes in on the count:
// nearer to it than the last one, and from the same side without overshooting. A last ratio of 0
// is none yet.
bool RetryClosesIn(double ratio, double lastRatio);

// Replaces the request's points and parameters; a failed allocation leaves them.
int SwapInTestPoints(TestPointRequest& request, const std::vector<MX_VECTOR_t>& points,
                     const std::vector<double>& parameters);

using FacetTables = KernelResult<MX_TOPOL_facet_r_t, MX_TOPOL_facet_r_f>;

// The facet vertices that have kept their point.
int CountValidFacetPoints(const MX_TOPOL_facet_r_t& tables);
// Puts the kept facet vertices into the request, thinned towards max_points.
int ThinFacetTestPoints(TestPointRequest& request, const MX_TOPOL_facet_r_t& tables);

}  // namespace mendrix
