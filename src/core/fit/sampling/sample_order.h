// Putting unordered points in order along the curve they lie on, ready for a spline fit.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

// Reorders the samples and gives each a parameter that grows, from 0, with the distance travelled.
// A stretch counts as straight when it is narrower than `thickness` or a tenth of its length. False
// unless the stretches form one chain.
bool FitBCurveToSamples(std::vector<MX_VECTOR_t>& samples, std::vector<double>& params,
                        int behaviour, double thickness);

// Replaces each run of samples that share a parameter by their mean.
void MergeCoincidentSamples(std::vector<MX_VECTOR_t>& samples, std::vector<double>& params);

// Pulls in the corners sharper than `angle`, the sharpest first. Returns whether any moved.
bool SmoothSampleSpikes(std::vector<MX_VECTOR_t>& samples, double angle);

}  // namespace mendrix
