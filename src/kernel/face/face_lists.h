// Topology gathered over several faces. Outputs are emptied first, and a face that cannot be asked
// ends the walk and gives its code, unless a function says otherwise.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Face {

struct FaceEdgeFilter {
  bool skipMesh = false;           // edges between mesh faces
  bool skipMixed = false;          // edges between a mesh face and an ordinary one
  bool tolerateDeadFaces = false;  // read by the two forms that fill a set
};

int AskEdgesOfFacesSet(const std::vector<int>& faces, std::set<int>& edges,
                       FaceEdgeFilter filter = {});

// These three skip a failing face and return the code of the last one.
int AskEdgesOfFacesSetFiltered(const std::set<int>& faces, std::set<int>& edges,
                               FaceEdgeFilter filter = {});
// Each edge once, in the order first met.
int AskEdgesOfFacesVector(const std::vector<int>& faces, std::vector<int>& edges,
                          FaceEdgeFilter filter = {});
// The edges met more than once.
int AskSharedEdgesOfFacesSet(const std::vector<int>& faces, std::set<int>& edges);

// The edges met exactly once.
int AskBoundaryEdgesOfFacesSet(const std::set<int>& faces, std::set<int>& edges);
// An edge each time that it is met again.
int AskRepeatedEdgesOfFacesVector(const std::vector<int>& faces, std::vector<int>& edges);
// Their edges with one fin, in the order of the open boundaries of the first face's body.
// MX_ERROR_unsuitable_entity without faces, or when their body or edges cannot be asked.
int AskLaminarEdgesOfFaces(const std::vector<int>& faces, std::vector<int>& edges);

// A failure empties the output.
int AskLoopsOfFacesSet(const std::set<int>& faces, std::set<int>& loops);
int AskLoopsOfFacesVector(const std::vector<int>& faces, std::vector<int>& loops);

// These skip a failing face. The vector has each vertex once, in the order first met.
int AskVerticesOfFacesVector(const std::vector<int>& faces, std::vector<int>& vertices);
int AskVerticesOfFacesSet(const std::vector<int>& faces, std::set<int>& vertices);
int AskVerticesOfFacesSet3(const std::set<int>& faces, std::set<int>& vertices);
int AskEdgesAtVerticesOfFacesSet(const std::vector<int>& faces, std::set<int>& edges);

int AskShellsOfFacesSet(const std::set<int>& faces, std::set<int>& shells,
                        Existing existing = Existing::kClear);
int AskShellsOfFacesSet2(const std::vector<int>& faces, std::set<int>& shells,
                         Existing existing = Existing::kClear);

// These two add to the output, and add the null tag for a face without a surface.
int AskSurfsSet(const std::set<int>& faces, std::set<int>& surfs);
int AskSurfsVector(const std::vector<int>& faces, std::vector<int>& surfs);

}  // namespace mendrix::ToMXApi::Face
