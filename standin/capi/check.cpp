// The checks of edges, faces and bodies.
#include <vormel/check.h>

#include "capi/call.h"
#include "check/checker.h"

using namespace standin;

namespace {

// The fields that every record has.
template <class Options>
CheckOptions InEdgeOptions(const Options& options) {
  return {.limit = options.max_faults,
          .geometry = options.geometry,
          .continuity = options.continuity == MX_CHECK_continuity_on,
          .edgeFit = options.fit == MX_CHECK_fit_edges || options.fit == MX_CHECK_fit_all,
          .faceFit = options.fit == MX_CHECK_fit_faces || options.fit == MX_CHECK_fit_all};
}

template <class Options>
CheckOptions InFaceOptions(const Options& options) {
  CheckOptions check = InEdgeOptions(options);
  check.boundary = options.boundary == MX_CHECK_boundary_on;
  check.loops = options.loops == MX_CHECK_loops_on;
  check.meshes =
      options.mesh == MX_CHECK_mesh_on && (options.geometry == MX_CHECK_geometry_normal ||
                                           options.geometry == MX_CHECK_geometry_thorough);
  return check;
}

CheckOptions InBodyOptions(const MX_BODY_check_o_t& options) {
  CheckOptions check = InFaceOptions(options);
  check.facePairs = options.face_pairs == MX_CHECK_face_pairs_on;
  check.shells = options.shells == MX_CHECK_shells_on;
  check.structure = options.structure == MX_CHECK_structure_on;
  check.detailed = options.detail == MX_CHECK_detail_fine;
  return check;
}

}  // namespace

MX_ERROR_t MX_EDGE_check(MX_EDGE_t edge, const MX_EDGE_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults) {
  return Call(__func__, [&] {
    HandOut(CheckEdge(Edge(edge), InEdgeOptions(In(options))), n_faults, faults);
  });
}

MX_ERROR_t MX_FACE_check(MX_FACE_t face, const MX_FACE_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults) {
  return Call(__func__, [&] {
    HandOut(CheckFace(Face(face), InFaceOptions(In(options))), n_faults, faults);
  });
}

MX_ERROR_t MX_FACE_check_pair(MX_FACE_t first, MX_FACE_t second,
                              const MX_FACE_check_pair_o_t* options, int* n_faults,
                              MX_FAULT_record_t** faults) {
  return Call(__func__, [&] {
    HandOut(CheckFacePair(Face(first), Face(second), In(options).max_faults), n_faults, faults);
  });
}

MX_ERROR_t MX_BODY_check(MX_BODY_t body, const MX_BODY_check_o_t* options, int* n_faults,
                         MX_FAULT_record_t** faults) {
  return Call(__func__, [&] {
    HandOut(CheckBody(Body(body), InBodyOptions(In(options))), n_faults, faults);
  });
}
