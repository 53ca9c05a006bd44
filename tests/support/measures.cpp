/*
 * Measures bodies, faces and edges with the kernel's mass property, box and range queries, each
 * with fixed options. Volume, area, length and centre all come from one mass property call, whose
 * amount takes its meaning from the kind of entity asked about. Error codes and unsuitable bodies
 * are reported as test failures, but a number is still returned.
 */
#include "support/measures.h"

#include <cmath>

#include <vormel/body.h>
#include <vormel/range.h>

#include "support/kernel_test.h"

namespace support {
namespace {

struct Mass {
  double amount = 0;
  MX_VECTOR_t centre{};
};

// The amount is a volume for a solid, an area for a face and a length for an edge, so callers must
// know what they pass. The null pointers skip the outputs that are not needed.
Mass MassOf(MX_TOPOL_t topol) {
  const MX_TOPOL_eval_mass_props_o_t options{
      .o_t_version = 7, .wanted = MX_MASS_wanted_all, .periphery = MX_MASS_periphery_no};
  Mass mass;
  EXPECT_OK(MX_TOPOL_eval_mass_props(1, &topol, 1, &options, &mass.amount, nullptr, &mass.centre,
                                     nullptr, nullptr));
  return mass;
}

}  // namespace

double Volume(MX_BODY_t body) {
  const MX_BODY_type_t type = Get(MX_BODY_ask_type, body);
  EXPECT_TRUE(type != MX_BODY_type_sheet && type != MX_BODY_type_wire) << "it has no material";
  return MassOf(body).amount;
}

double Area(MX_TOPOL_t faceOrBody) {
  // A face gives its own amount, by magnitude so that no negative one can cancel others in the
  // sum: -2 and 3 add up to 5. Anything else is taken as a body and summed over its faces, as a
  // solid's own amount would be its volume.
  if (ClassOf(faceOrBody) == MX_CLASS_face) return std::abs(MassOf(faceOrBody).amount);
  double area = 0;
  for (const MX_FACE_t face : Ask(MX_BODY_ask_faces, faceOrBody)) area += Area(face);
  return area;
}

double LengthOf(MX_EDGE_t edge) { return MassOf(edge).amount; }

MX_VECTOR_t CentreOf(MX_TOPOL_t topol) { return MassOf(topol).centre; }

MX_BOX_t BoxOf(MX_TOPOL_t topol) { return Get<MX_BOX_t>(MX_TOPOL_find_box, topol); }

MX_UVBOX_t UvBoxOf(MX_FACE_t face) { return Get<MX_UVBOX_t>(MX_FACE_find_uvbox, face); }

MX_LOOP_type_t LoopType(MX_LOOP_t loop) { return Get(MX_LOOP_ask_type, loop); }

MX_VECTOR_t InteriorPoint(MX_FACE_t face) {
  const MX_FACE_find_interior_vec_o_t options{.o_t_version = 1};
  MX_VECTOR_t position{};
  EXPECT_OK(MX_FACE_find_interior_vec(face, &options, &position, nullptr));
  return position;
}

double DistanceTo(MX_ENTITY_t entity, MX_VECTOR_t position) {
  MX_RANGE_result_t result = MX_RANGE_not_found;
  // Topology and geometry have separate range queries, each with its own options type, so the kind
  // of entity is asked first.
  if (Get<MX_LOGICAL_t>(MX_ENTITY_is_topol, entity)) {
    const MX_TOPOL_range_vector_o_t options{.o_t_version = 3};
    return Get<MX_RANGE_record_t>(MX_TOPOL_range_vector, entity, position, &options, &result)
        .distance;
  }
  const MX_GEOM_range_vector_o_t options{.o_t_version = 2};
  return Get<MX_RANGE_record_t>(MX_GEOM_range_vector, entity, position, &options, &result).distance;
}

double DistanceBetween(MX_TOPOL_t first, MX_TOPOL_t second) {
  const MX_TOPOL_range_o_t options{.o_t_version = 3};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  return Get<MX_RANGE_pair_record_t>(MX_TOPOL_range, first, second, &options, &result).distance;
}

}  // namespace support
