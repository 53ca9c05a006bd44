// B-curves by their standard forms.
#pragma once

#include <vormel/bspline.h>

namespace mendrix::ToMXApi::Common {

// The caller releases the form's arrays with FreeBCurveSf.
int AskBCurve(MX_BCURVE_t bcurve, MX_BCURVE_form_t& form);

// The tag is 0 after a failure.
int CreateBCurve(const MX_BCURVE_form_t& form, MX_BCURVE_t& bcurve);

}  // namespace mendrix::ToMXApi::Common
