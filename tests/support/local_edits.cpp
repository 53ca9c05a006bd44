/*
 * Makes edits to edges and faces through the kernel. Setting a precision and replacing a surface
 * hand a refusal back as a value that a test can expect, while resetting a precision fails the
 * test on an error code. If no sense is given for a new surface, it is worked out from the normals
 * of the old and new surfaces near a point inside the face.
 */
#include "support/local_edits.h"

#include <vormel/range.h>

#include "support/geometry.h"
#include "support/measures.h"

namespace support {
namespace {

// The position need not lie on the surface: the normal is taken at the parameters of the nearest
// point found.
MX_VECTOR_t NormalNear(MX_SURF_t surf, MX_VECTOR_t position) {
  const MX_GEOM_range_vector_o_t options{.o_t_version = 2};
  MX_RANGE_result_t result = MX_RANGE_not_found;
  const MX_RANGE_end_t foot =
      Get<MX_RANGE_record_t>(MX_GEOM_range_vector, surf, position, &options, &result).end;
  return SurfNormal(surf, {foot.parameters[0], foot.parameters[1]});
}

MX_LOGICAL_t SenseAgainst(MX_FACE_t face, MX_SURF_t surf) {
  MX_SURF_t own = 0;
  MX_LOGICAL_t sense = 0;
  EXPECT_OK(MX_FACE_ask_oriented_surf(face, &own, &sense));
  const MX_VECTOR_t inside = InteriorPoint(face);
  const MX_VECTOR_t before = NormalNear(own, inside), after = NormalNear(surf, inside);
  // The sense is kept if the two normals point the same way and flipped if not. With a dot product
  // of -1, a sense of 1 becomes 0 and a sense of 0 becomes 1.
  return (before.x * after.x + before.y * after.y + before.z * after.z > 0) == (sense != 0);
}

}  // namespace

MX_ERROR_t SetEdgePrecision(MX_EDGE_t edge, double precision) {
  int newEdgeCount = 0;
  return MX_EDGE_set_precision(edge, precision, &newEdgeCount, nullptr);
}

MX_RESET_t ResetEdgePrecision(MX_EDGE_t edge, MX_RESET_METHOD_t method) {
  const MX_EDGE_reset_precision_2_o_t options{.o_t_version = 1, .method = method};
  return Get<MX_RESET_t>(MX_EDGE_reset_precision_2, edge, &options);
}

MX_LOCAL_t ReplaceSurface(MX_FACE_t face, MX_SURF_t surf, std::optional<bool> sense,
                          double tolerance) {
  const MX_FACE_replace_surfs_3_o_t options = MX_FACE_replace_surfs_3_o_defaults;
  const MX_LOGICAL_t alike = sense ? *sense : SenseAgainst(face, surf);
  MX_TOPOL_local_r_t result{};
  const MX_ERROR_t code =
      MX_FACE_replace_surfs_3(1, &face, &surf, &alike, tolerance, &options, nullptr, &result);
  // The status is copied out before the result is freed, and it is read only if the call
  // succeeded.
  const MX_LOCAL_t status = code == MX_ERROR_none ? result.status : MX_LOCAL_failed;
  EXPECT_OK(MX_TOPOL_local_r_f(&result));
  return status;
}

}  // namespace support
