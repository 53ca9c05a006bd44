// Geometry that is built on other geometry: offset, blend, swept and spun surfaces and trimmed
// curves. Directions that are given need not be unit.
#pragma once

#include <array>
#include <span>
#include <vector>

#include <vormel/derived_geom.h>

namespace mendrix::ToMXApi::Common {

// A failure leaves the outputs untouched.
int AskOffsetRaw(MX_OFFSET_t offset, MX_OFFSET_form_t& form);
int AskOffset(MX_OFFSET_t offset, MX_SURF_t& base, double& distance);
int AskBlendSf(MX_BLENDSF_t blend, MX_SURF_t& firstSupport, MX_SURF_t& secondSupport,
               std::array<double, 2>& offsets);
int CreateOffset(const MX_OFFSET_form_t& form, MX_OFFSET_t& offset);
int CreateOffsetSurf(MX_SURF_t base, double distance, MX_OFFSET_t& offset);

// A failure leaves the outputs zero.
int AskSwept(MX_SWEPT_t swept, MX_CURVE_t& profile, MX_VECTOR_t& direction);
int AskSpun(MX_SPUN_t spun, MX_CURVE_t& profile, MX_VECTOR_t& location, MX_VECTOR_t& direction);
int AskSpunAxis(MX_SPUN_t spun, MX_VECTOR_t& location, MX_VECTOR_t& direction);
int AskTRCurve(MX_TRCURVE_t trimmed, MX_CURVE_t& basis, MX_INTERVAL_t& interval);
int IsTRCurveEndAt(MX_TRCURVE_t trimmed, const MX_VECTOR_t& position, bool& isEnd);
int CreateSwept(MX_CURVE_t profile, const MX_VECTOR_t& direction, MX_SURF_t& swept);

// The profile is handed out only if it is a B-curve, and is 0 otherwise.
int IsSweptProfileBCurve(MX_SWEPT_t swept, bool& isBCurve, MX_CURVE_t& profile);
int IsSpunProfileBCurve(MX_SPUN_t spun, bool& isBCurve, MX_CURVE_t& profile);

// Spins the whole profile, or the stretch between its meetings with the axis that holds `range`.
// The output is reset only in the first case.
int CreateSpun(MX_CURVE_t profile, const MX_VECTOR_t& location, const MX_VECTOR_t& direction,
               MX_SURF_t& spun, const MX_INTERVAL_t* range = nullptr);

// Spins the part of the profile that lies beyond a pole of the surface. Without a pole the output
// is 0, and so is the code.
int RespinSpun(MX_SPUN_t spun, MX_SURF_t& other);

// Appends a surface for each stretch into which the axis cuts the profile, except for those that
// have one of the parameters `avoided` inside. If a spin fails, the list is emptied and its unused
// surfaces are deleted.
int SpinProfilePieces(MX_CURVE_t profile, const MX_VECTOR_t& location, const MX_VECTOR_t& direction,
                      std::vector<MX_SURF_t>& surfs, std::span<const double> avoided = {});
// The same for the stretches of the surface's profile that it does not use itself.
int SpinOtherProfilePieces(MX_SPUN_t spun, std::vector<MX_SURF_t>& surfs);

}  // namespace mendrix::ToMXApi::Common
