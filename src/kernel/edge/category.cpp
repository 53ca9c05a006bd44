/*
 * Classifies geometry as ordinary, mesh or mixed by asking the kernel for a token and translating
 * it. One kernel function serves both questions: CategoriseGeom takes the token for the edge or
 * vertex, while SurfCategory takes the one for a face's surface. CategoriseFaceGeoms folds the
 * surface answers of the edge's faces into one.
 */
#include "kernel/edge/category.h"

#include <vector>

#include <vormel/category.h>

#include "kernel/codes.h"
#include "kernel/edge/faces.h"

namespace mendrix::ToMXApi::Edge {
namespace {

constexpr MX_TOPOL_categorise_geom_o_t kOptions{.o_t_version = 1,
                                                .scope = MX_CATEGORY_scope_connected};

GeomCategory FromToken(MX_CATEGORY_t token) {
  switch (token) {
    case MX_CATEGORY_ordinary: return GeomCategory::kOrdinary;
    case MX_CATEGORY_mesh: return GeomCategory::kMesh;
    case MX_CATEGORY_mixed: return GeomCategory::kMixed;
    default: return GeomCategory::kNone;
  }
}

// A face that cannot be asked counts as ordinary.
GeomCategory SurfCategory(MX_FACE_t face) {
  MX_CATEGORY_t token = MX_CATEGORY_none;
  const int code = MX_TOPOL_categorise_geom(face, &kOptions, nullptr, &token);
  return code == MX_ERROR_none ? FromToken(token) : GeomCategory::kOrdinary;
}

}  // namespace

GeomCategory CategoriseGeom(MX_TOPOL_t edge) {
  MX_CATEGORY_t token = MX_CATEGORY_ordinary;
  const int code = MX_TOPOL_categorise_geom(edge, &kOptions, &token, nullptr);
  return code == MX_ERROR_none ? FromToken(token) : GeomCategory::kNone;
}

GeomCategory CategoriseFaceGeoms(MX_EDGE_t edge) {
  std::vector<int> faces;
  AskFacesVector(edge, faces);
  GeomCategory combined = GeomCategory::kNone;
  for (const MX_FACE_t face : faces) {
    const GeomCategory category = SurfCategory(face);
    if (category == GeomCategory::kNone || category == combined) continue;
    // The first known category is taken over and a different one turns the result into kMixed,
    // where it stays. Ordinary, mesh, ordinary gives kOrdinary, then kMixed, then kMixed again;
    // faces of kNone have no say.
    combined = combined == GeomCategory::kNone ? category : GeomCategory::kMixed;
  }
  return combined;
}

}  // namespace mendrix::ToMXApi::Edge
