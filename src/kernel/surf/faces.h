// The topology that lies on a surface, and the order of entities by identifier. Outputs are emptied
// or zeroed first. A filter that is null or empty passes every face.
#pragma once

#include <map>
#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Surf {

int AskPart(MX_SURF_t surf, MX_PART_t& part);

int CountFaces(MX_SURF_t surf, int& count);
int AskFacesVector(MX_SURF_t surf, std::vector<int>& faces);
int AskFacesSet(MX_SURF_t surf, std::set<int>& faces, Existing existing = Existing::kClear);
int AskFacesInSet(MX_SURF_t surf, const std::set<int>* filter, std::vector<int>& faces);

// The union of the faces' parameter boxes, and their number. Where several faces together span more
// than a period, it is the surface's own range.
int AskFacesUVBox(MX_SURF_t surf, MX_UVBOX_t& box, int& count,
                  const std::set<int>* filter = nullptr);

// For geometry of any class. A fin stands for itself only if it has no edge.
int AskUsingTopolsFinsAsEdges(MX_GEOM_t geom, std::vector<int>& topols);

// The identifier of any entity, 0 if it has none; the kernel is asked once per entity.
int CachedIdentifier(std::map<int, int>& cache, MX_ENTITY_t entity);

}  // namespace mendrix::ToMXApi::Surf
