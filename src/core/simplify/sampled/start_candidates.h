// The start candidates of one class, appended for data in a box given by its centre, axes and full
// extents.
#pragma once

#include "core/simplify/surf_simplifier.h"

namespace mendrix {

using Candidates = VHL_SurfSimplifier::Candidates;

void CylinderStartCandidates(const VHL_SurfSimplifier& simplifier, const MX_VECTOR_t& centre,
                             const MX_VECTOR_t axes[3], const double extents[3],
                             Candidates& candidates);
void ConeStartCandidates(const VHL_SurfSimplifier& simplifier, const MX_VECTOR_t& centre,
                         const MX_VECTOR_t axes[3], const double extents[3],
                         Candidates& candidates);
void TorusStartCandidates(const VHL_SurfSimplifier& simplifier, const MX_VECTOR_t& centre,
                          const MX_VECTOR_t axes[3], const double extents[3],
                          Candidates& candidates);
// Before release 33.1: one torus on each side, with the cap formula for the major radius.
void LegacyTorusStartCandidates(const VHL_SurfSimplifier& simplifier, const MX_VECTOR_t& centre,
                                const MX_VECTOR_t axes[3], const double extents[3],
                                Candidates& candidates);

}  // namespace mendrix
