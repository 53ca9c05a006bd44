// Repairs of a face's own surface.
#include "modelling/face_repair.h"

#include <algorithm>
#include <cmath>

#include <vormel/face_repair.h>

#include "capi/call.h"
#include "capi/tracks.h"
#include "capi/values.h"
#include "check/checker.h"

using namespace standin;

namespace {

// Ranges that differ by less than this share of their length are the same.
constexpr double kSameRange = 1e-9;

// Both ends are compared in each direction. The slack grows with the longer of the two lengths:
// [0, 1000] and [0, 1000.0000001] differ by 1e-7, within a slack of 1e-6, and count as the same.
bool SameRanges(const UvBox& a, const UvBox& b) {
  for (const ParamDir dir : kParamDirs) {
    const double slack =
        kSameRange * std::max(std::abs(a[dir].Length()), std::abs(b[dir].Length()));
    if (std::abs(a[dir].low - b[dir].low) > slack || std::abs(a[dir].high - b[dir].high) > slack)
      return false;
  }
  return true;
}

// Left to itself, the kernel gives a B-surface parameters as long as its lines on the surface.
MX_REPARAM_t ReparameteriseAsAsked(Face face, const MX_FACE_reparameterise_surf_o_t& options) {
  const SurfacePtr surface = face.Surface();
  Require(surface != nullptr, MX_ERROR_missing_geometry, face);
  const bool free = options.method == MX_REPARAM_METHOD_free;
  UvBox ranges = free ? ArcLengthRanges(face) : surface->Range();
  // A range the caller gives replaces the one the method chose, each direction on its own. For a
  // surface on [0, 1] in both directions, a method other than free and a u range of [0, 5] give u
  // [0, 5] and leave v at [0, 1].
  if (options.have_u_range) ranges.u = FromC(options.u_range);
  if (options.have_v_range) ranges.v = FromC(options.v_range);
  // With a method other than free and no range given, the ranges are the surface's own, and the
  // surface is left untouched.
  if (SameRanges(ranges, surface->Range())) return MX_REPARAM_unchanged;
  Reparameterise(face, ranges);
  return MX_REPARAM_changed;
}

}  // namespace

MX_ERROR_t MX_FACE_repair(MX_FACE_t face, const MX_FACE_repair_o_t* options,
                          MX_TOPOL_track_r_t* tracking) {
  return Call(__func__, [&] {
    std::vector<Face> pieces;
    if (In(options).discontinuities) pieces = SplitAtCreases(Face(face));
    // An empty list from SplitAtCreases counts as no split. The face itself then becomes the only
    // piece, so that the trimming below has something to work on.
    bool changed = !pieces.empty();
    if (!changed) pieces = {Face(face)};
    if (options->self_intersections) {
      // The |= does not short-circuit: each piece is trimmed even when an earlier step has already
      // made a change.
      for (Face piece : pieces) changed |= TrimAwaySelfIntersections(piece);
    }
    std::vector<Track> tracks;
    if (changed) {
      tracks.push_back({pieces.size() > 1 ? TrackKind::kSplit : TrackKind::kDerived,
                        {face},
                        {MX_CLASS_face},
                        {pieces.begin(), pieces.end()}});
    }
    HandOut(tracks, tracking);
  });
}

MX_ERROR_t MX_FACE_attach_surf_fitting(MX_FACE_t face, MX_LOGICAL_t check) {
  return Call(__func__, [&] {
    FitSurfaceToBoundary(Face(face));
    // The check has to follow the fit, since it judges the face with its new surface. One fault is
    // enough to reject the fit, hence the limit of 1.
    Require(!check || CheckFace(Face(face), {.limit = 1}).empty(), MX_ERROR_fit_rejected, face);
  });
}

MX_ERROR_t MX_FACE_reparameterise_surf(int n_faces, const MX_FACE_t* faces,
                                       const MX_FACE_reparameterise_surf_o_t* options,
                                       MX_FACE_reparameterise_surf_r_t* result) {
  return Call(__func__, [&] {
    Out(result) = {};
    std::vector<MX_FACE_reparam_outcome_t> outcomes;
    for (const Tag face : InTags(n_faces, faces, MX_CLASS_face)) {
      outcomes.push_back({face, ReparameteriseAsAsked(Face(face), In(options))});
    }
    HandOut(outcomes, &result->n_outcomes, &result->outcomes);
  });
}

MX_ERROR_t MX_FACE_reparameterise_surf_r_f(MX_FACE_reparameterise_surf_r_t* result) {
  return Call(__func__, [&] {
    // The array goes first, because emptying the result loses the pointer to it.
    Release(Out(result).outcomes);
    *result = {};
  });
}
