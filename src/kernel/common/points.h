// Kernel points.
#pragma once

#include <vormel/geom.h>

namespace mendrix::ToMXApi::Common {

int AskPoint(MX_POINT_t point, MX_POINT_form_t& form);
int AskPointPart(MX_POINT_t point, MX_PART_t& part);
int AskPointVertex(MX_POINT_t point, MX_VERTEX_t& vertex);

// The three behave alike: the point is 0 after a failure.
int CreatePoint(const MX_VECTOR_t& position, MX_POINT_t& point);
int CreatePointRaw(const MX_VECTOR_t& position, MX_POINT_t& point);
int CreatePointAt(const MX_VECTOR_t& position, MX_POINT_t& point);

}  // namespace mendrix::ToMXApi::Common
