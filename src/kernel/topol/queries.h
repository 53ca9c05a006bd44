// Questions that can be put to topology of any class. Outputs are reset first.
#pragma once

#include <set>
#include <vector>

#include <vormel/category.h>

namespace mendrix::ToMXApi::Topol {

// A body is its own; a class without a body gives MX_ERROR_wrong_class.
int AskBodyByClass(MX_TOPOL_t topol, MX_BODY_t& body);
int AskBodyConfigFlag(MX_TOPOL_t topol, bool& inCompoundBody);
int IsVertexEdgeOrFace(MX_TOPOL_t topol, bool& is);

// The topology of a class within a vertex, edge, face, shell or body. MX_ERROR_unsuitable_entities
// means that the two classes have no such relation, MX_ERROR_wrong_class that `topol` is none of
// those five.
int AskRelated(MX_TOPOL_t topol, MX_CLASS_t wanted, std::set<int>& related);

int AskEntitiesByAttdef(MX_TOPOL_t topol, MX_ATTDEF_t definition, MX_CLASS_t wanted,
                        std::vector<int>& entities);

// The category of its own geometry, and of that and its neighbours'; ordinary after a failure.
int CategoriseGeom(MX_TOPOL_t topol, MX_CATEGORY_t& own, MX_CATEGORY_t& overall);

// Stable. Unlike tags, identifiers give the same order in every copy of a body.
void SortByIdentifier(std::vector<int>& topols);

}  // namespace mendrix::ToMXApi::Topol
