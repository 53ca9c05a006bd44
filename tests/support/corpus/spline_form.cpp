#include "support/corpus/spline_form.h"

#include <mendrix/fidelity.h>
#include <vormel/standin.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/kernel_test.h"
#include "support/queries.h"

namespace support {
namespace {

bool IsAnalytic(MX_CLASS_t surfClass) {
  return surfClass == MX_CLASS_plane || surfClass == MX_CLASS_cyl || surfClass == MX_CLASS_cone ||
         surfClass == MX_CLASS_sphere || surfClass == MX_CLASS_torus;
}

}  // namespace

MX_BODY_check_o_t WithoutFacePairs() {
  MX_BODY_check_o_t options = AllChecks();
  options.face_pairs = MX_CHECK_face_pairs_off;
  return options;
}

std::map<MX_FACE_t, MX_CLASS_t> GiveAnalyticFacesSplines(MX_BODY_t body) {
  std::map<MX_FACE_t, MX_CLASS_t> classes;
  for (const MX_FACE_t face : Faces(body)) {
    const MX_CLASS_t surfClass = ClassOf(SurfOf(face));
    if (!IsAnalytic(surfClass) || !TryGiveSplineSurface(face)) continue;
    classes[face] = surfClass;
  }
  return classes;
}

void AttachFidelity(MX_BODY_t body, double scale) {
  MND_TOPOL_generate_fidelity_info_o_t options = MND_TOPOL_generate_fidelity_info_o_defaults;
  const double density = options.preferred_density;
  options.preferred_density = density / (scale * scale);
  for (const MX_FACE_t face : Faces(body)) {
    MND_TOPOL_generate_fidelity_info(face, face, &options);
  }
  options.preferred_density = density / scale;
  for (const MX_EDGE_t edge : Edges(body)) {
    MND_TOPOL_generate_fidelity_info(edge, edge, &options);
  }
}

WithoutKernelSimplification::WithoutKernelSimplification() {
  MX_STANDIN_set_simplification(MX_LOGICAL_false);
}

WithoutKernelSimplification::~WithoutKernelSimplification() {
  MX_STANDIN_set_simplification(MX_LOGICAL_true);
}

}  // namespace support
