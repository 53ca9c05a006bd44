// Finding blend faces and the faces that they lean on.
#pragma once

#include <set>
#include <vector>

#include <vormel/blends.h>

namespace mendrix::ToMXApi::Face {

// One group per side of the blend. A failure leaves the output as it was.
int FindBlendUnders(MX_FACE_t face, double tolerance, std::vector<std::vector<int>>& groups);
int FindBlendUndersSet(MX_FACE_t face, double tolerance, std::set<int>& unders);

// The faces of the blend chains through the face. These three empty their faces first.
int IdentifyBlends(MX_FACE_t face, double tolerance, std::vector<int>& blends);
int IdentifyBlendsSet(const std::vector<int>& faces, MX_BLEND_REQUEST_t request, double tolerance,
                      std::set<int>& blends, MX_BLEND_SURFS_t surfs);
// Appends a radius and a convexity per chain where they are wanted.
int IdentifyBlendsChains(const std::vector<int>& faces, MX_BLEND_REQUEST_t request,
                         double tolerance, std::vector<std::vector<int>>& chains,
                         std::vector<double>* radii, std::vector<MX_BLEND_CONVEXITY_t>* convexities,
                         MX_BLEND_SURFS_t surfs);

}  // namespace mendrix::ToMXApi::Face
