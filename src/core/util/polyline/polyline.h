// Measures and edits of polylines. The polyline parameter of a point is k + f when it lies at the
// fraction f of the segment from vertex k to vertex k + 1.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

double PolylineLength(std::span<const MX_VECTOR_t> polyline);

// False, with a zero point, for a parameter more than kParamResolution beyond an end.
bool PointAtParamOnPolyline(std::span<const MX_VECTOR_t> polyline, double param,
                            MX_VECTOR_t& point);

// param: that of the nearest point. Both are 0 for an empty polyline.
double PointPolylineDistance(const MX_VECTOR_t& point, std::span<const MX_VECTOR_t> polyline,
                             double* param = nullptr);

// The largest, and the mean, distance of the vertices of other from reference. A vertex beyond an
// end of reference counts only as far as that end is from other. Both are 0 when either is empty.
double PolylineDeviation(std::span<const MX_VECTOR_t> reference, std::span<const MX_VECTOR_t> other,
                         double* mean = nullptr);

// Divides every segment longer than maxStep evenly. A step that is not positive changes nothing.
void DensifyPolyline(std::vector<MX_VECTOR_t>& polyline, double maxStep);

// Drops the samples strictly inside either sphere and adds one, with an interpolated parameter,
// where a chord from or to such a sample crosses a sphere. False when the lists differ in length.
bool ClipSampledCurveBySpheres(std::vector<MX_VECTOR_t>& points, std::vector<double>& params,
                               const std::array<MX_VECTOR_t, 2>& centres,
                               const std::array<double, 2>& radii);

}  // namespace mendrix
