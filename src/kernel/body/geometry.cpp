/*
 * Reads and changes the geometry and attributes of bodies and parts. The curve and surface queries
 * go from the body to its topology and from there to the geometry, gathered in a set so that a tag
 * shared by several edges or faces appears once. Kernel calls that take further arguments are
 * wrapped in lambdas of the form that Collect calls.
 */
#include "kernel/body/geometry.h"

#include <vormel/attach.h>
#include <vormel/attrib.h>
#include <vormel/body.h>
#include <vormel/entity.h>
#include <vormel/simplification.h>

#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/geom/ownership.h"

namespace mendrix::ToMXApi::Body {
namespace {

// Adds the geometry that `askGeom` gives for each topology that `askTopols` lists.
template <class TopolQuery, class GeomQuery>
int AddGeomOfAll(MX_BODY_t body, TopolQuery askTopols, GeomQuery askGeom, std::set<int>& geoms) {
  std::vector<int> topols;
  if (const int code = Collect(askTopols, body, topols)) return code;
  // Keeps what the set holds, because AskCurvesSet adds edge curves and fin curves in two calls.
  const int code = AskValueOfAll(askGeom, topols, geoms, Existing::kKeep);
  // Topology without geometry of its own answers with the null tag, which must not pass for a
  // curve or surface.
  geoms.erase(MX_ENTITY_null);
  return code;
}

}  // namespace

int AskCurvesSet(MX_BODY_t body, std::set<int>& curves, bool withConstruction) {
  curves.clear();
  int code = AddGeomOfAll(body, MX_BODY_ask_edges, MX_EDGE_ask_curve_nmnl, curves);
  if (code == MX_ERROR_none) code = AddGeomOfAll(body, MX_BODY_ask_fins, MX_FIN_ask_curve, curves);
  if (code == MX_ERROR_none && withConstruction) {
    code = Collect(MX_PART_ask_construction_curves, body, curves, Existing::kKeep);
  }
  // Each step adds to the same set and runs only if the one before succeeded. Emptying it here
  // keeps a caller from taking a partial set for the whole.
  if (code != MX_ERROR_none) curves.clear();
  return code;
}

int AskEdgeAndFinCurvesSet(MX_BODY_t body, std::set<int>& curves) {
  return AskCurvesSet(body, curves, false);
}

int AskSurfsSet(MX_BODY_t body, std::set<int>& surfs, bool withConstruction) {
  surfs.clear();
  int code = AddGeomOfAll(body, MX_BODY_ask_faces, MX_FACE_ask_surf, surfs);
  if (code == MX_ERROR_none && withConstruction) {
    code = Collect(MX_PART_ask_construction_surfs, body, surfs, Existing::kKeep);
  }
  if (code != MX_ERROR_none) surfs.clear();
  return code;
}

int AskPartGeoms(MX_PART_t part, std::vector<int>& geoms) {
  return Collect(MX_PART_ask_geoms, part, geoms);
}

int AddGeomToPart(MX_PART_t part, MX_GEOM_t geom) {
  const int code = MX_PART_add_geoms(part, 1, &geom);
  // The error does not say which part holds the geometry, so the owner is asked. Adding geometry
  // of part 7 to part 7 again succeeds; adding it to part 9 still gives MX_ERROR_already_in_part,
  // as does a failed owner query.
  if (code != MX_ERROR_already_in_part) return code;
  MX_PART_t owner = MX_ENTITY_null;
  return Geom::AskPart(geom, owner) == MX_ERROR_none && owner == part ? MX_ERROR_none : code;
}

int SimplifyGeom(MX_BODY_t body, bool withinFaces, std::vector<int>& made) {
  const auto query = [withinFaces](MX_BODY_t subject, int* count, MX_GEOM_t** geoms) {
    return MX_BODY_simplify_geom(subject, withinFaces ? MX_LOGICAL_true : MX_LOGICAL_false, count,
                                 geoms);
  };
  return Collect(query, body, made, Existing::kKeep);
}

int ShareGeom(MX_BODY_t body, bool analyticOnly, int* removed) {
  int count = 0;
  const int code = MX_BODY_share_geom(body, analyticOnly, &count);
  // A failed call reports 0, whatever the kernel may have written to the count.
  if (removed != nullptr) *removed = code == MX_ERROR_none ? count : 0;
  return code;
}

int AskPartAttribs(MX_PART_t part, MX_ATTDEF_t definition, std::vector<int>& attribs) {
  const auto query = [definition](MX_PART_t owner, int* count, MX_ATTRIB_t** array) {
    return MX_PART_ask_all_attribs(owner, definition, count, array);
  };
  return Collect(query, part, attribs);
}

int DeletePartAttribs(const std::set<int>& parts, MX_ATTDEF_t definition) {
  // Tested ahead of the loop, so a null definition is refused even for an empty set of parts.
  if (definition == MX_ENTITY_null) return MX_ERROR_unsuitable_entity;
  const MX_PART_delete_attribs_o_t options{.o_t_version = 1, .owner_class = MX_CLASS_entity};
  for (const MX_PART_t part : parts) {
    bool exists = false;
    if (const int code = AskFlag(MX_ENTITY_is, part, exists)) return code;
    if (!exists) continue;
    int deleted = 0;
    // No mark is set here: when a later part fails, the attributes of the parts before it stay
    // deleted.
    if (const int code = MX_PART_delete_attribs(part, 1, &definition, &options, &deleted))
      return code;
  }
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Body
