// The kernel's own repairs of a face's surface.
#pragma once

#include <optional>
#include <vector>

#include <vormel/tracking.h>

namespace mendrix::ToMXApi::Face {

struct RepairKinds {
  bool discontinuities = true;
  bool selfIntersections = true;
};

// Protected calls. `products` is replaced by the faces that the repair made. The caller frees a
// record that is appended to `trackings`.
int RepairProtected(MX_FACE_t face, std::vector<int>& products);
int RepairProtectedWithOptions(MX_FACE_t face, RepairKinds kinds, std::vector<int>& products,
                               std::vector<MX_TOPOL_track_r_t>* trackings = nullptr);

// Protected calls. A tolerance under 1e-8 leaves it to the kernel.
int FixMeshDefectsProtected(MX_FACE_t face, double tolerance);
int FixMeshDefectsOfFacesProtected(const std::vector<int>& faces, double tolerance);

// Gives the face a surface fitted to its edges, each of which must have a curve. Every failure
// leaves the model as it was.
int AttachSurfFitting(MX_FACE_t face);

struct Reparameterisation {
  std::optional<MX_INTERVAL_t> uRange;
  std::optional<MX_INTERVAL_t> vRange;
  bool toRanges = false;  // otherwise as the kernel sees fit
  bool rollBack = false;  // after a failure
};
int ReparameteriseSurf(MX_FACE_t face, bool* changed, const Reparameterisation& how);

// The kernel's own simplification of the faces' exactly analytic geometry and that of their edges;
// appends what it made.
int SimplifyGeom(const std::vector<int>& faces, std::vector<int>& made);

}  // namespace mendrix::ToMXApi::Face
