// Surface replacements that describe the faces' present boundary to the kernel. Codes are those of
// ReplaceSurfs, or of a query that failed before anything was changed; MX_ERROR_too_few_points
// stands for a vertex without a position.
#pragma once

#include <vector>

#include "kernel/face/replace_one.h"
#include "kernel/face/replace_surfs.h"

namespace mendrix::ToMXApi::Face {

struct ReplaceSettings {
  ReplaceRules rules = {};
  // Offer the edges' present curves. If the kernel then gives an error, try again without them.
  bool keepCurves = false;
  bool mergeFaces = false;  // with neighbours that lie on the same surface
  bool testClashes = false;
  bool deleteOnFailure = false;  // the new surfaces, unless the result stays in the model
  bool excuseCrossings = false;  // for one face only; see ReplaceRemedies
};

int ReplaceSurfsWithBoundaryData(const std::vector<int>& faces, const std::vector<int>& surfs,
                                 const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                                 const ReplaceSettings& settings);

// Leaves the `kept` edges and their vertices out of the rebuilding, and lets no other become looser
// than it is. Edges that the kernel then refuses are left out too, for a second attempt.
int ReplaceSurfsKeepingEdges(const std::vector<int>& faces, const std::vector<int>& surfs,
                             const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                             const std::vector<int>& kept, bool extendSmallSurfs);

// One face, with the fix-ups of ReplaceSurfsWithCheck. Unless `noGroups`, curves are offered
// whatever `keepCurves` says, and from release 38.1 also withdrawn after an error.
int ReplaceSurfsCore(MX_FACE_t face, const NewSurf& given, double tolerance,
                     const ReplaceSettings& settings);

// Rebuilds the face's edges on the surface that it has; without one it does nothing. Never tests
// for clashes or deletes the surface.
int ReplaceSurfsOriented(MX_FACE_t face, double tolerance, const ReplaceSettings& settings);

// These never retry leniently, whatever the rules say. They stand for ReplaceSurfsWithBoundaryData,
// ReplaceSurfsCore (two) and ReplaceSurfsOriented.
int ReplaceSurfsWithBoundaryDataNoRetry(const std::vector<int>& faces,
                                        const std::vector<int>& surfs,
                                        const std::vector<MX_LOGICAL_t>& senses, double tolerance,
                                        const ReplaceSettings& settings);
int ReplaceSurfInBox(MX_FACE_t face, const NewSurf& given, double tolerance,
                     const ReplaceSettings& settings);
int ReplaceSurfOverItsBox(MX_FACE_t face, MX_SURF_t surf, bool sense, double tolerance,
                          const ReplaceSettings& settings);
int ReplaceSurfsSimple(MX_FACE_t face, double tolerance, const ReplaceSettings& settings);

// The kernel recomputes the listed edges, the laminar ones on their present curves; every other
// edge of the faces keeps its present precision. `acceptFaultyFaces` goes to ReplaceSurfs.
int ReplaceSurfsRecursive(const std::vector<int>& faces, const std::vector<int>& surfs,
                          const std::vector<bool>& senses, double tolerance,
                          const std::vector<int>* edges, bool acceptFaultyFaces);

}  // namespace mendrix::ToMXApi::Face
