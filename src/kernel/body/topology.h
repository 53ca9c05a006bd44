// What a body is made of. Unless a function says otherwise it empties its container first, keeps
// the kernel's order and returns the kernel's code.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Body {

int CountFaces(MX_BODY_t body, int& count);
int CountEdges(MX_BODY_t body, int& count);
int CountRegions(MX_BODY_t body, int& count);

// Which faces a listing leaves out.
struct FaceFilter {
  bool skipMeshSurfs = false;
  bool skipMixedEdges = false;  // faces with an edge that has both mesh and ordinary geometry
};
int AskFacesVector(MX_BODY_t body, std::vector<int>& faces, FaceFilter filter = {});
int AskFacesSet(MX_BODY_t body, std::set<int>& faces, Existing existing = Existing::kClear);

// Which edges a listing leaves out, by the geometry of their faces.
struct EdgeFilter {
  bool skipMesh = false;
  bool skipMixed = false;
};
int AskEdgesVector(MX_BODY_t body, std::vector<int>& edges, EdgeFilter filter = {});
int AskEdgesSet(MX_BODY_t body, std::set<int>& edges, EdgeFilter filter = {});

int AskFinsVector(MX_BODY_t body, std::vector<int>& fins);
int AskLoopsVector(MX_BODY_t body, std::vector<int>& loops);
int AskVerticesVector(MX_BODY_t body, std::vector<int>& vertices);
int AskVerticesSet(MX_BODY_t body, std::set<int>& vertices);
int AskRegionsVector(MX_BODY_t body, std::vector<int>& regions);
int AskRegionsSet(MX_BODY_t body, std::set<int>& regions);
int AskShellsSet(MX_BODY_t body, std::set<int>& shells);

// 0 for a body without faces.
int AskFirstFace(MX_BODY_t body, MX_FACE_t& face);
// MX_ERROR_unsuitable_entity unless the body has exactly one face. The first face is written even
// then.
int AskSingleFace(MX_BODY_t body, MX_FACE_t& face);
// The region outside the body; 0 when it has none.
int AskFirstRegion(MX_BODY_t body, MX_REGION_t& region);
int AskShellsOfFirstRegion(MX_BODY_t body, std::vector<int>& shells);
// The edges that bound no face, shell by shell.
int AskWireframeEdges(MX_BODY_t body, std::vector<int>& edges);

}  // namespace mendrix::ToMXApi::Body
