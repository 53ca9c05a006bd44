// Shells and regions. Output containers are emptied first unless the caller chooses otherwise.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Common {

int AskShellFacesSet(MX_SHELL_t shell, std::set<MX_FACE_t>& faces,
                     Existing existing = Existing::kClear);
// Each face once, in the kernel's order.
int AskShellFacesVector(MX_SHELL_t shell, std::vector<MX_FACE_t>& faces);
// A face comes once for each of its sides that the shell holds; the sense is true for the front.
int AskShellFacesAndSenses(MX_SHELL_t shell, std::vector<MX_FACE_t>& faces,
                           std::vector<bool>& senses);

// The edges of the shell's faces. A face that cannot be asked is passed over; the code is that of
// the last face.
int AskShellFaceEdgesSet(MX_SHELL_t shell, std::set<MX_EDGE_t>& edges);
// The edges that bound no face.
int AskShellWireframeEdges(MX_SHELL_t shell, std::vector<MX_EDGE_t>& edges);

int AskShellRegion(MX_SHELL_t shell, MX_REGION_t& region);
int AskRegionShells(MX_REGION_t region, std::vector<MX_SHELL_t>& shells);
int AskAdjacentRegions(MX_REGION_t region, std::vector<MX_REGION_t>& regions);

// Moves the body's topology into the region, which ends the body.
int CombineRegionBodies(MX_REGION_t region, MX_BODY_t body);
int MakeRegionSolid(MX_REGION_t region);
int MakeRegionVoid(MX_REGION_t region);

}  // namespace mendrix::ToMXApi::Common
