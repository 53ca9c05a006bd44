// Whether geometry is ordinary or made of facets.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

typedef int MX_CATEGORY_t;
enum {
  MX_CATEGORY_ordinary = 25870,
  MX_CATEGORY_mesh = 25871,  // meshes and polylines only
  MX_CATEGORY_none = 25872,  // no geometry to judge
  MX_CATEGORY_mixed = 25874
};

typedef int MX_CATEGORY_scope_t;
enum { MX_CATEGORY_scope_own = 25880, MX_CATEGORY_scope_connected = 25881 };

typedef struct MX_TOPOL_categorise_geom_o_t {
  int o_t_version;  // 1
  MX_CATEGORY_scope_t scope;
} MX_TOPOL_categorise_geom_o_t;

// `own` judges what the topology itself carries: a face's surface, the curves of an edge and its
// fins, everything in a body. With the connected scope `overall` also takes in a face's edges, an
// edge's faces and a vertex's edges and faces; otherwise it equals `own`. Either may be null.
MX_ERROR_t MX_TOPOL_categorise_geom(MX_TOPOL_t topol, const MX_TOPOL_categorise_geom_o_t* options,
                                    MX_CATEGORY_t* overall, MX_CATEGORY_t* own);

MX_END_DECLS
