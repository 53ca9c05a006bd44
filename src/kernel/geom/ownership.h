// Who holds a geometry, and deleting it when nobody does. Containers are emptied first.
#pragma once

#include <set>
#include <span>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Geom {

// Dependents are the geometry that this one is built on, owners the geometry built on it. The
// vectors hold the direct ones; the sets also theirs, and so on.
int AskDependentsVector(MX_GEOM_t geom, std::vector<int>& dependents);
int AskDependentsSet(MX_GEOM_t geom, std::set<int>& dependents);
int AskOwnersVector(MX_GEOM_t geom, std::vector<int>& owners);
int AskOwnersSet(MX_GEOM_t geom, std::set<int>& owners);

// The dependents that are known to have no user of the class.
int AskDependentsNotUsedByClass(MX_GEOM_t geom, MX_CLASS_t userClass, std::vector<int>& dependents);
int AskDependentsNotUsedByClassSet(MX_GEOM_t geom, MX_CLASS_t userClass, std::set<int>& dependents);

// A curve's fins and then the edges whose nominal curve it is, a surface's faces, or a point's
// vertex (0 if it has none). Empty for a tag that is no geometry.
int AskUsingTopols(MX_GEOM_t geom, std::vector<int>& topols);
int CountUsingTopols(MX_GEOM_t geom, int& count);
// True whenever it cannot be told. A curve counts as used only when an edge has it.
int IsUsed(MX_GEOM_t geom, bool& used);

int AskPart(MX_GEOM_t geom, MX_PART_t& part);
// Despite its name: whether the geometry belongs to a compound body.
int IsInBodyPart(MX_GEOM_t geom, bool& inCompoundBody);
// Whether it is mesh geometry, or its body has any.
int CheckCategory(MX_GEOM_t geom, bool& hasMeshGeometry);

// Leaves the geometry that it is built on. The forms for many ignore refusals.
int DeleteSingle(MX_GEOM_t geom);
int DeleteSinglesArray(int count, const MX_GEOM_t* geoms);
int DeleteSingles(const std::vector<int>& geoms);
// Deletes geometry that has no owner. For a curve whose one owner is a trimmed curve, deletes that
// instead; anything else is left.
int DeleteWithOwners(MX_GEOM_t geom);
// The same unless IsUsed. A dead tag is no error.
int DeleteIfUnused(MX_GEOM_t geom);

}  // namespace mendrix::ToMXApi::Geom
