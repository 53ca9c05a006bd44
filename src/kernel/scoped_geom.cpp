#include "kernel/scoped_geom.h"

#include <vormel/attach.h>
#include <vormel/geom.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"

namespace mendrix {
namespace {

namespace Common = ToMXApi::Common;

bool HasNone(int (*askUsers)(MX_GEOM_t, int*, MX_TOPOL_t**), MX_GEOM_t geom) {
  int count = 0;
  return AskCount(askUsers, geom, count) == MX_ERROR_none && count == 0;
}

bool IsUnownedSurf(MX_GEOM_t geom) {
  bool isSurf = false;
  Common::IsSurf(geom, isSurf);
  return isSurf && HasNone(MX_SURF_ask_faces, geom);
}

bool IsUnownedCurve(MX_GEOM_t geom) {
  bool isCurve = false;
  Common::IsCurve(geom, isCurve);
  MX_FIN_t fin = MX_ENTITY_null;
  return isCurve && MX_CURVE_ask_fin(geom, &fin) == MX_ERROR_none && fin == MX_ENTITY_null &&
         HasNone(MX_CURVE_ask_edges, geom) && HasNone(MX_CURVE_ask_edges_nmnl, geom);
}

}  // namespace

void DeleteGeomIfUnowned(MX_GEOM_t geom) {
  if (geom == MX_ENTITY_null || !Common::EntityExists(geom)) return;
  if (IsUnownedSurf(geom) || IsUnownedCurve(geom)) Common::DeleteEntity(geom);
}

void detail::DeleteGeomAlone(MX_GEOM_t geom) { MX_GEOM_delete_single(geom); }
void detail::DeleteIfAlive(MX_ENTITY_t entity) { Common::DeleteExistingEntities({&entity, 1}); }

}  // namespace mendrix
