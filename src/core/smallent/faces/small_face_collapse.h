// The steps of small-face removal, shared by the test, the collapses and the finder. Results are
// kernel codes unless said otherwise; kSmallFaceKept (small_entities.h) is a refusal.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "api/version.h"

namespace mendrix {

// 4 pi: the area of a sphere of radius r is r * kFourPi * r.
inline constexpr double kFourPi = 12.566370614359172;
// A face with less area is small whatever its shape.
inline constexpr double kTinyFaceArea = 1.9634954e-17;

// Refusals and failures of the collapse of early releases.
inline constexpr int kLegacyFaceKept = 2;
inline constexpr int kLegacyCollapseFailed = -1;

// The gates of the removal.
constexpr bool CollapsesByPresentRules(int version) {
  return IsVersionAtLeast(version, Release(28, 1, 0));
}
constexpr bool SendsMeshFacesApart(int version) {
  return IsVersionAtLeast(version, Release(33, 0, 0));
}
constexpr bool RetriesPrecisionReset(int version) {
  return IsVersionAtLeast(version, Release(33, 0, 0));
}
constexpr bool ChecksRingNeighbour(int version) {
  return IsVersionAtLeast(version, Release(31, 1, 0));
}

// The face's area (unsigned) and centre of gravity; both 0 after a failure.
int FaceAreaAndCentre(MX_FACE_t face, double& area, MX_VECTOR_t& centre);

// The edges at the face's vertices that are not its own, each once, in the order met.
int SpokeEdgesOfFace(MX_FACE_t face, std::vector<int>& spokes);

// Records on the face's tiny-feature attribute the small and sliver faces, and the short edges,
// that a collapse of it would meet. `noShortSpokes` tells whether every spoke edge is at least 2
// `size` long; `shortest` is the shortest spoke edge that is not part of a small or sliver face
// (1000.0 without one). The code of the last call.
int LinkSmallFaceNeighbours(MX_FACE_t face, double size, bool& noShortSpokes, double& shortest);

// The faces of mesh geometry: the most suitable edge is deleted as redundant. kSmallFaceKept when
// none is; MX_ERROR_unsuitable_entity when the face's edges cannot be asked.
int RemoveMeshSmallFace(MX_FACE_t face, int version, double size, bool skipIfShortEdges);

// The present collapse into one vertex, under a mark that is rolled back on failure and always
// released. `vertex`, if given, receives the vertex that the face became on success.
int CollapseSmallFace(MX_FACE_t face, int version, double size, bool skipIfShortEdges,
                      MX_VERTEX_t* vertex);

// The collapse of early releases: kLegacyFaceKept for a refusal, kLegacyCollapseFailed for a
// failure or a collapse that needs too large a tolerance, else a kernel code. Every result but 0
// leaves the model as it was.
int CollapseSmallFaceLegacy(MX_FACE_t face, int version, double size, bool skipIfShortEdges);

// Deletes a face of two edges and two vertices, and then the edge left between its vertices; the
// vertex that stays is `vertex`.
int UnslitAndMerge(MX_FACE_t face, MX_VERTEX_t& vertex);

// A face bounded by one ring edge is deleted with it. From release 31.1 only where the loop on
// the other side is an inner loop or lies on a sphere; MX_ERROR_unsuitable_entity when it does not
// or a query fails.
int DeleteRingFace(MX_FACE_t face, int version);

// A face of one closed edge is deleted with that edge; kLegacyCollapseFailed for other faces.
int DeleteEdgeWithFace(MX_FACE_t face);

}  // namespace mendrix
