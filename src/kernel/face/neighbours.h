// The faces round a face, and the patch that hangs together with it. Outputs are emptied first
// unless a function says otherwise.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

#include "kernel/existing.h"

namespace mendrix::ToMXApi::Face {

int FindEdgesCommonVector(MX_FACE_t first, MX_FACE_t second, std::vector<int>& edges,
                          Existing existing = Existing::kClear);
int FindEdgesCommonSet(MX_FACE_t first, MX_FACE_t second, std::set<int>& edges,
                       Existing existing = Existing::kClear);

// The kernel's adjacency, which is across edges.
struct Adjacency {
  bool acrossVertices = false;  // a common vertex is enough
  bool includeInputs = false;   // read by the forms for several faces
};
int AskAdjacentFacesVector(MX_FACE_t face, std::vector<int>& adjacent, Adjacency how = {});
// The two vectors may be the same.
int AskAdjacentFacesOfFacesVector(const std::vector<int>& faces, std::vector<int>& adjacent,
                                  Adjacency how = {});
int AskAdjacentFacesOfFacesSet(const std::vector<int>& faces, std::set<int>& adjacent,
                               Adjacency how = {}, Existing existing = Existing::kClear);
// The face and all that repeated adjacency reaches, in the order found; empty after a failure.
int AskAdjacentComponent(MX_FACE_t face, std::vector<int>& component, Adjacency how = {});

// The other faces at its edges. A failure leaves the output as it was.
int AskEdgeNeighbourFaces(MX_FACE_t face, std::set<int>& neighbours);
// Adds the other faces at its vertices and ring edges. Only the last ring edge's failure is
// returned.
int AskNeighbourFacesSet(MX_FACE_t face, std::set<int>& neighbours);
void AskNeighbourFacesSetCleared(MX_FACE_t face, std::set<int>& neighbours);
// The edges at the faces' vertices that are not edges of the faces.
int AskOuterEdgesAtVertices(const std::vector<int>& faces, std::set<int>& edges);

// Chooses the faces of a patch.
class Predicate {
 public:
  virtual ~Predicate() = default;
  virtual bool operator()(MX_FACE_t /*face*/) { return true; }
};

// The face and all that can be reached from it through vertices and ring edges. Whatever cannot be
// asked is passed over, so these always return MX_ERROR_none. The predicate is asked once per face.
int AskVertexConnectedFacesSet(MX_FACE_t face, std::set<int>& patch);
int AskVertexConnectedFaces(MX_FACE_t face, std::vector<int>& patch);
int AskVertexConnectedFacesIf(MX_FACE_t face, std::set<int>& patch, Predicate& accepts);

// Ring edges, of one face or several; the last leaves out `excluded`.
int CollectType3652EdgesOfFace(MX_FACE_t face, std::set<int>& edges);
int CollectType3652EdgesOfFaces(const std::set<int>& faces, std::set<int>& edges);
int CollectType3652Edges(const std::set<int>& faces, const std::set<int>& excluded,
                         std::set<int>& edges);
int AskVerticesOfFacesSetExcept(const std::set<int>& faces, const std::set<int>& excluded,
                                std::set<int>& vertices);

}  // namespace mendrix::ToMXApi::Face
