// Apart from the spline form, so that kernel tests can use that form without the library.
#include <mendrix/fidelity.h>

#include "support/corpus/spline_form.h"
#include "support/queries.h"

namespace support {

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

}  // namespace support
