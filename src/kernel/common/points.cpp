/*
 * Thin wrappers over the kernel's point calls, which pass its codes on unchanged; the three ways
 * to create a point all end in CreatePoint.
 */
#include "kernel/common/points.h"

#include <vormel/attach.h>

namespace mendrix::ToMXApi::Common {

int AskPoint(MX_POINT_t point, MX_POINT_form_t& form) { return MX_POINT_ask(point, &form); }
int AskPointPart(MX_POINT_t point, MX_PART_t& part) { return MX_POINT_ask_part(point, &part); }

int AskPointVertex(MX_POINT_t point, MX_VERTEX_t& vertex) {
  return MX_POINT_ask_vertex(point, &vertex);
}

int CreatePoint(const MX_VECTOR_t& position, MX_POINT_t& point) {
  // Cleared first, so that a creation that fails without writing still leaves a null point.
  point = MX_ENTITY_null;
  const MX_POINT_form_t form{position};
  return MX_POINT_create(&form, &point);
}

int CreatePointRaw(const MX_VECTOR_t& position, MX_POINT_t& point) {
  return CreatePoint(position, point);
}

int CreatePointAt(const MX_VECTOR_t& position, MX_POINT_t& point) {
  return CreatePoint(position, point);
}

}  // namespace mendrix::ToMXApi::Common
