#include "kernel/topol/queries.h"

#include <algorithm>
#include <map>

#include <vormel/attrib.h>
#include <vormel/body.h>
#include <vormel/errors.h>
#include <vormel/topology.h>

#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/collect.h"
#include "kernel/common/entity.h"
#include "kernel/common/shells.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/topology.h"
#include "kernel/loop/topology.h"
#include "kernel/surf/faces.h"

namespace mendrix::ToMXApi::Topol {

namespace {

constexpr int kNoRelation = MX_ERROR_unsuitable_entities;

int AskWithinEdge(MX_EDGE_t edge, MX_CLASS_t wanted, std::set<int>& related) {
  switch (wanted) {
    case MX_CLASS_vertex: return Edge::AskVerticesSet(edge, related);
    case MX_CLASS_fin: return Edge::AskFinsSet(edge, related);
    default: return kNoRelation;
  }
}

int AskWithinFace(MX_FACE_t face, MX_CLASS_t wanted, std::set<int>& related) {
  switch (wanted) {
    case MX_CLASS_vertex: return Face::AskVerticesSet(face, related);
    case MX_CLASS_edge: return Face::AskEdgesSet(face, related);
    case MX_CLASS_loop: return Face::AskLoopsSetCleared(face, related);
    case MX_CLASS_fin: return Face::AskFinsSet(face, related);
    default: return kNoRelation;
  }
}

int AskWithinShell(MX_SHELL_t shell, MX_CLASS_t wanted, std::set<int>& related) {
  const auto through = [&](MX_CLASS_t between, int (*ask)(const std::set<int>&, std::set<int>&)) {
    std::set<int> found;
    if (const int code = AskWithinShell(shell, between, found)) return code;
    return ask(found, related);
  };
  switch (wanted) {
    case MX_CLASS_vertex: return through(MX_CLASS_face, Face::AskVerticesOfFacesSet3);
    case MX_CLASS_edge: return Common::AskShellFaceEdgesSet(shell, related);
    case MX_CLASS_loop: return through(MX_CLASS_face, Face::AskLoopsOfFacesSet);
    case MX_CLASS_face: return Common::AskShellFacesSet(shell, related);
    case MX_CLASS_fin: return through(MX_CLASS_loop, Loop::AskFinsSet);
    default: return kNoRelation;
  }
}

int AskWithinBody(MX_BODY_t body, MX_CLASS_t wanted, std::set<int>& related) {
  switch (wanted) {
    case MX_CLASS_vertex: return Body::AskVerticesSet(body, related);
    case MX_CLASS_edge: return Body::AskEdgesSet(body, related);
    case MX_CLASS_face: return Body::AskFacesSet(body, related);
    case MX_CLASS_shell: return Body::AskShellsSet(body, related);
    case MX_CLASS_region: return Body::AskRegionsSet(body, related);
    default: return kNoRelation;
  }
}

}  // namespace

int AskBodyByClass(MX_TOPOL_t topol, MX_BODY_t& body) {
  body = MX_ENTITY_null;
  MX_CLASS_t topolClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(topol, topolClass)) return code;
  switch (topolClass) {
    case MX_CLASS_vertex: return MX_VERTEX_ask_body(topol, &body);
    case MX_CLASS_edge: return MX_EDGE_ask_body(topol, &body);
    case MX_CLASS_fin: return MX_FIN_ask_body(topol, &body);
    case MX_CLASS_loop: return MX_LOOP_ask_body(topol, &body);
    case MX_CLASS_face: return MX_FACE_ask_body(topol, &body);
    case MX_CLASS_shell: return MX_SHELL_ask_body(topol, &body);
    case MX_CLASS_region: return MX_REGION_ask_body(topol, &body);
    case MX_CLASS_body: body = topol; return MX_ERROR_none;
    default: return MX_ERROR_wrong_class;
  }
}

int AskBodyConfigFlag(MX_TOPOL_t topol, bool& inCompoundBody) {
  MX_BODY_t body = MX_ENTITY_null;
  int code = AskBodyByClass(topol, body);
  if (code == MX_ERROR_none) code = Body::AskConfig(body, inCompoundBody);
  if (code != MX_ERROR_none) inCompoundBody = false;
  return code;
}

int IsVertexEdgeOrFace(MX_TOPOL_t topol, bool& is) {
  MX_CLASS_t found = MX_CLASS_none;
  const int code = Common::AskEntityClass(topol, found);
  is = found == MX_CLASS_vertex || found == MX_CLASS_edge || found == MX_CLASS_face;
  return code;
}

int AskRelated(MX_TOPOL_t topol, MX_CLASS_t wanted, std::set<int>& related) {
  related.clear();
  MX_CLASS_t topolClass = MX_CLASS_none;
  if (const int code = Common::AskEntityClass(topol, topolClass)) return code;
  const auto itself = [&] {
    related.insert(topol);
    return MX_ERROR_none;
  };
  switch (topolClass) {
    case MX_CLASS_vertex: return wanted == topolClass ? itself() : kNoRelation;
    case MX_CLASS_edge:
      return wanted == topolClass ? itself() : AskWithinEdge(topol, wanted, related);
    case MX_CLASS_face:
      return wanted == topolClass ? itself() : AskWithinFace(topol, wanted, related);
    case MX_CLASS_shell: return AskWithinShell(topol, wanted, related);
    case MX_CLASS_body: return AskWithinBody(topol, wanted, related);
    default: return MX_ERROR_wrong_class;
  }
}

int AskEntitiesByAttdef(MX_TOPOL_t topol, MX_ATTDEF_t definition, MX_CLASS_t wanted,
                        std::vector<int>& entities) {
  const auto ask = [&](MX_TOPOL_t within, int* count, MX_ENTITY_t** found) {
    return MX_TOPOL_ask_entities_by_attdef(within, definition, true, wanted, count, found);
  };
  return Collect(ask, topol, entities);
}

int CategoriseGeom(MX_TOPOL_t topol, MX_CATEGORY_t& own, MX_CATEGORY_t& overall) {
  own = overall = MX_CATEGORY_none;
  const MX_TOPOL_categorise_geom_o_t options{.o_t_version = 1,
                                             .scope = MX_CATEGORY_scope_connected};
  const int code = MX_TOPOL_categorise_geom(topol, &options, &overall, &own);
  if (code != MX_ERROR_none) own = overall = MX_CATEGORY_ordinary;
  return code;
}

void SortByIdentifier(std::vector<int>& topols) {
  std::map<int, int> identifiers;
  std::ranges::stable_sort(
      topols, {}, [&](MX_TOPOL_t topol) { return Surf::CachedIdentifier(identifiers, topol); });
}

}  // namespace mendrix::ToMXApi::Topol
