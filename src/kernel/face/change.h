// Attaching a surface to a bare face, and the kernel's general face change.
#pragma once

#include <span>
#include <vector>

#include <vormel/face_change.h>
#include <vormel/report.h>

#include "kernel/codes.h"
#include "kernel/kernel_result.h"

namespace mendrix {

using ScopedLocalResult = KernelResult<MX_TOPOL_local_r_t, MX_TOPOL_local_r_f>;

}  // namespace mendrix

namespace mendrix::ToMXApi::Face {

// From release 30.1 a surface that cuts itself is accepted, whatever the session's setting. The two
// have the same effect.
int AttachSurfs(MX_FACE_t face, MX_SURF_t surf, bool sense);
int AttachSurfsChecked(MX_FACE_t face, MX_SURF_t surf, bool sense);

// Remakes the faces as blends, after which `smoothEdges`, if given, must be smooth within `angle`.
// kGoalNotReached if the kernel could not do it. Every failure leaves the model as it was.
int ChangeFaces(const std::vector<int>& faces, double tolerance,
                const std::vector<int>* smoothEdges, double angle, bool checkFaces);
int Change(MX_FACE_t face, double tolerance, const std::vector<int>* smoothEdges, double angle,
           bool onlyFromBSurf);

struct BoundaryChange {
  const MX_EDGE_data_t* edges = nullptr;
  const MX_VERTEX_data_t* vertices = nullptr;
  // Receives what obstructed the change, also a failed one. The caller frees it.
  MX_REPORT_r_t* report = nullptr;
  bool rollBack = false;  // after a failure
};

// Rebuilds the edges and vertices of faces that keep their surfaces. MX_ERROR_change_not_made if
// the kernel could not, or, from release 30.0.1, if one of the faces was lost.
int ChangeAndReadReport(const std::vector<int>& faces, double tolerance,
                        const BoundaryChange& change, bool avoidClashes);
int ChangeOne(MX_FACE_t face, double tolerance, const BoundaryChange& change);

struct OffsetChange {
  const std::vector<int>* boundary = nullptr;  // edges that bound the moved patch
  bool testClashes = false;
  bool rollBack = false;  // after a failure
};

// Offsets the faces along their normals. MX_ERROR_change_not_made if the kernel could not.
int ChangeWithTolerances(const std::vector<int>& faces, double distance, double tolerance,
                         const OffsetChange& change);

// Faces, and in parallel the surface that each is to get and its sense against that surface.
struct NewSurfs {
  std::span<const MX_FACE_t> faces;
  std::span<const MX_SURF_t> surfs;
  std::span<const MX_LOGICAL_t> senses;
};

// Does the work of MX_FACE_replace_surfs_3 as a face change, making no mark and judging nothing.
// After a successful call `facesTooSmall` holds the faces whose surfaces the kernel wants extended.
// From release 38.1 listed edges go as groups, with their curves but no tolerances, unless
// `noGroups`.
int ChangeWithOptions(const NewSurfs& given, double tolerance,
                      const MX_FACE_replace_surfs_3_o_t& options, int version,
                      MX_TOPOL_track_r_t& tracking, MX_TOPOL_local_r_t& result,
                      std::vector<int>* facesTooSmall, bool noGroups);

}  // namespace mendrix::ToMXApi::Face
