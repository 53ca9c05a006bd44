// Points on a face's boundary, and how far other things lie from a face.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// Appends `countPerEdge` points inside each edge, then the vertices. What fails is left out.
void SampleBoundary(MX_FACE_t face, int countPerEdge, std::vector<MX_VECTOR_t>& positions);

// These two give MX_ERROR_no_distance_obtained when there is nothing to measure.
// The mean distance from `face` of the positions, by default of the boundary of `sampled`.
int SampleDeviation(MX_FACE_t sampled, MX_FACE_t face, double& mean,
                    const std::vector<MX_VECTOR_t>* positions = nullptr);
// A failure leaves the output as it was.
int MaxCurveDistanceToFace(MX_FACE_t face, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                           double& largest);

}  // namespace mendrix::ToMXApi::Face
