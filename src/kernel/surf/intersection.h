// Intersections of a surface, each under a mark: a failure leaves the model as it was.
#pragma once

#include <vector>

#include <vormel/intersect.h>

namespace mendrix::ToMXApi::Surf {

// Appends one entry per meeting to each list.
int IntersectCurve(MX_SURF_t surf, MX_CURVE_t curve, const MX_INTERVAL_t& interval,
                   std::vector<MX_VECTOR_t>& positions, std::vector<MX_UV_t>& uvs,
                   std::vector<double>& params, std::vector<MX_MEETING_t>& kinds);

// All of these replace `curves` by new ones; `kinds` is appended to. A box keeps the branches that
// pass through it, and a seed those nearest to it.
int IntersectSurfGuarded(MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                         const MX_VECTOR_t* seed, std::vector<MX_CURVE_t>& curves,
                         std::vector<MX_BRANCH_t>& kinds);
int IntersectSurf(MX_SURF_t first, MX_SURF_t second, const MX_UVBOX_t* firstBox,
                  const MX_UVBOX_t* secondBox, std::vector<MX_CURVE_t>& curves);

// These list a curve once, however many branches lie on it.
int IntersectSurfsWithBoxes(MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                            const MX_VECTOR_t* seed, std::vector<MX_CURVE_t>& curves);
int IntersectSurfsInBox(MX_SURF_t first, MX_SURF_t second, const MX_BOX_t* box,
                        std::vector<MX_CURVE_t>& curves);
int IntersectSurfsVector(MX_SURF_t first, MX_SURF_t second, std::vector<MX_CURVE_t>& curves);

}  // namespace mendrix::ToMXApi::Surf
