// Geometry that only the stand-in lets an application make.
#pragma once

#include <vormel/derived_geom.h>

MX_BEGIN_DECLS

// Refuses (999) unless the ball touches both supports all along the interval, at places less than
// half a turn apart.
MX_ERROR_t MX_STANDIN_create_blend(const MX_BLENDSF_form_t* form, MX_BLENDSF_t* blendsf);

MX_END_DECLS
