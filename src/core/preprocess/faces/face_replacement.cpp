/*
 * Puts new surfaces on the faces of one record and takes the faces that got one off the record's
 * list, so that the list holds what is still to be done. ReplaceFaceSurfaces tries one surface for
 * all the faces and then one for each refused face, while DropReplacedFaces takes in the outcome
 * of replacements made elsewhere. The changed faces then go through MakeExplicit. The fields
 * newSurf and newSurfInUse carry ownership through all this: the record may delete the surface
 * only while no face holds it. SplitAtDiscontinuities works apart from the rest, cutting faces and
 * fitting surfaces without touching the record's list.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <vormel/attach.h>
#include <vormel/errors.h>
#include <vormel/face_geometry.h>
#include <vormel/geom.h>
#include <vormel/imprinting.h>
#include <vormel/spline_fit.h>
#include <vormel/surface.h>

#include "api/function_ref.h"
#include "api/scoped_mark.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/surface_spline_conversion.h"
#include "core/preprocess/faces/face_prep_surface.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/common/entity.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/geom/ownership.h"
#include "kernel/kernel_array.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/surf/parameterisation.h"

namespace mendrix {

namespace {

// Distance in parameter below which a discontinuity counts as lying on a side of the face's box,
// where no cut is tried.
constexpr double kParamEps = 1e-11;
constexpr int kSplitFailed = 1018;

// The replacement of one face over the new surface's box that the record's own roads use.
int ReplaceInBox(MX_FACE_t face, MX_SURF_t surf, const MX_UVBOX_t& box, bool orientation,
                 double tolerance) {
  ToMXApi::Face::ReplaceSettings settings;
  settings.excuseCrossings = true;
  settings.rules.noGroups = true;
  return ToMXApi::Face::ReplaceSurfInBox(face, {surf, box, orientation}, tolerance, settings);
}

// `deleteOnFailure` settles who disposes of a refused surface. MakeExplicit passes true because it
// drops the tag afterwards; ReplaceExactInFaceBoxes passes false because ReplaceInOwnBoxes deletes
// the surface itself, and a second deletion would hit a dead tag.
int ReplaceOverItsBox(MX_FACE_t face, MX_SURF_t surf, bool orientation, double tolerance,
                      bool deleteOnFailure) {
  ToMXApi::Face::ReplaceSettings settings;
  settings.deleteOnFailure = deleteOnFailure;
  settings.rules.noGroups = true;
  return ToMXApi::Face::ReplaceSurfOverItsBox(face, surf, orientation, tolerance, settings);
}

// Gives each face of the record in turn a surface of its own, which `make` makes over the face's
// box into the record's new surface and `put` puts on the face; a surface that does not go on is
// deleted. The faces that took one are added to `done`; the others stay in the record's list.
void ReplaceInOwnBoxes(FacePrepSurface& record, std::vector<int>& done,
                       FunctionRef<int(const MX_UVBOX_t*)> make,
                       FunctionRef<int(MX_FACE_t, bool)> put) {
  // The loop walks record.faces, so `make` and `put` must not change that list; the faces left
  // over are gathered here and moved in at the end.
  std::vector<int> left;
  for (const int face : record.faces) {
    MX_UVBOX_t faceBox{};
    bool orientation = true;
    bool replaced = false;
    // `make` comes last in the chain of queries, so a face whose box or orientation cannot be
    // found leaves no surface behind to be deleted.
    if (MX_FACE_find_uvbox(face, &faceBox) == MX_ERROR_none &&
        ToMXApi::Face::AskOrientation(face, orientation) == MX_ERROR_none && make(&faceBox) == 0 &&
        record.newSurf != MX_ENTITY_null) {
      if (put(face, orientation) == MX_ERROR_none) {
        replaced = true;
      } else {
        ToMXApi::Common::DeleteEntity(record.newSurf);
      }
      // Emptied in both cases: a surface that went on now belongs to the face, and one that did
      // not is already deleted. A caller that still needs a surface held in newSurf has to set it
      // aside first, as ReplaceFaceSurfaces does.
      record.newSurf = MX_ENTITY_null;
      record.newSurfInUse = false;
    }
    (replaced ? done : left).push_back(face);
  }
  record.faces = std::move(left);
}

int DiscontinuityCount(MX_SURF_t surf) {
  int u = 0, v = 0;
  // A surface that cannot be asked counts as having no discontinuities. The sum covers both
  // directions: one in u and two in v give 3.
  if (ToMXApi::Surf::CountDiscontinuities(surf, MX_CONTINUITY_c2, u, v) != MX_ERROR_none) {
    return 0;
  }
  return u + v;
}

}  // namespace

// Returns 914 only when there is no surface for the record as a whole. Faces that refuse both the
// shared surface and one of their own are no error; they stay in the list for the caller to see.
int FacePrepSurface::ReplaceFaceSurfaces() {
  if (faces.empty()) return 0;
  // A surface already on the record, such as one from the joint conversion, is used as it is. The
  // null box asks for one that is not limited to a single face.
  if (newSurf == MX_ENTITY_null && (MakeSplineSurface(nullptr) != 0 || newSurf == MX_ENTITY_null)) {
    return 914;
  }
  if (newSurf == MX_ENTITY_null) return 914;
  std::vector<int> done;
  std::vector<int> left;
  for (const int face : faces) {
    bool orientation = true;
    ToMXApi::Face::AskOrientation(face, orientation);
    if (ReplaceInBox(face, newSurf, newSurfBox, orientation, tolerance) == MX_ERROR_none) {
      done.push_back(face);
      // One face is enough: from here on the body holds the surface, and the record must no longer
      // delete it.
      newSurfInUse = true;
    } else {
      left.push_back(face);
    }
  }
  faces = std::move(left);

  // The shared surface and its flag are set aside, because ReplaceInOwnBoxes puts each face's
  // surface into the same two fields and empties them after each face.
  const MX_SURF_t wholeSurf = newSurf;
  const bool wholeInUse = newSurfInUse;
  newSurf = MX_ENTITY_null;
  newSurfInUse = false;
  // The test reads faceCount and not the size of the list, which by now holds only the refused
  // faces and may be 1 where faceCount is 2.
  if (!faces.empty() && faceCount >= 2) {
    ReplaceInOwnBoxes(
        *this, done, [&](const MX_UVBOX_t* box) { return MakeSplineSurface(box); },
        [&](MX_FACE_t face, bool orientation) {
          return ReplaceInBox(face, newSurf, newSurfBox, orientation, tolerance);
        });
  }
  // With no face left, a shared surface that nobody took is deleted. Otherwise it goes back to the
  // record together with its flag, so that the record goes on owning it if no face does.
  if (faces.empty()) {
    if (wholeSurf != MX_ENTITY_null && !wholeInUse) ToMXApi::Common::DeleteEntity(wholeSurf);
  } else {
    newSurf = wholeSurf;
    newSurfInUse = wholeInUse;
  }
  // `done` holds the faces of both rounds, since ReplaceInOwnBoxes adds to the list it is given.
  return MakeExplicit(&done);
}

int FacePrepSurface::ReplaceExactInFaceBoxes() {
  if (!hasDiscontinuities || faces.empty()) return 0;
  std::vector<int> done;
  ReplaceInOwnBoxes(
      *this, done, [&](const MX_UVBOX_t* box) { return MakeExactSplineSurface(box); },
      [&](MX_FACE_t face, bool orientation) {
        // newSurf is read when the lambda runs, after `make` has filled it for this very face.
        return ReplaceOverItsBox(face, newSurf, orientation, tolerance, false);
      });
  return MakeExplicit(&done);
}

// `replaced` names the faces that changed and `table` the surface given to each. A face missing
// from the table is still dropped from the list, but says nothing about who holds newSurf.
bool FacePrepSurface::DropReplacedFaces(const std::set<int>& replaced,
                                        const std::map<int, int>& table) {
  std::vector<int> done, left;
  for (const int face : faces) {
    if (!replaced.contains(face)) {
      left.push_back(face);
      continue;
    }
    const auto entry = table.find(face);
    const int given = entry != table.end() ? entry->second : MX_ENTITY_null;
    // Without this the record would still count newSurf as its own and could delete a surface that
    // a face is using. The first face that was given it settles the matter.
    if (newSurf != MX_ENTITY_null && !newSurfInUse && given == newSurf) newSurfInUse = true;
    done.push_back(face);
  }
  faces = std::move(left);
  return MakeExplicit(&done) == 0;
}

// Gives faces a spline surface made over their own box where their parameter box and that of their
// surface do not agree. A null list stands for the record's remaining faces. A face for which a
// step fails keeps the surface it has, and the result is 0 all the same.
int FacePrepSurface::MakeExplicit(const std::vector<int>* faceList) {
  if (representationConstraints == nullptr || !representationConstraints->fully_explicit) {
    return 0;
  }
  const std::vector<int> list = faceList != nullptr ? *faceList : faces;
  for (const int face : list) {
    MX_SURF_t current = MX_ENTITY_null;
    bool orientation = true;
    if (ToMXApi::Face::AskOrientedSurf(face, current, orientation) != MX_ERROR_none ||
        current == MX_ENTITY_null) {
      continue;
    }
    const PeriodicUVBox surfIntervals = SurfUVBoxWithPeriodicity(current);
    const PeriodicUVBox faceIntervals = FaceUVBoxPeriodic(face);
    const auto needsExplicit = [](IntervalRelation relation) {
      return relation == IntervalRelation::kOther || relation == IntervalRelation::kSecondInside;
    };
    // One direction is enough to need a new surface; a face is passed over only when both u and v
    // are in order to within 1e-8.
    if (!needsExplicit(CompareIntervals(faceIntervals.u, surfIntervals.u, 1e-8)) &&
        !needsExplicit(CompareIntervals(faceIntervals.v, surfIntervals.v, 1e-8))) {
      continue;
    }
    MX_UVBOX_t faceBox{};
    if (MX_FACE_find_uvbox(face, &faceBox) != MX_ERROR_none) continue;
    MX_SURF_t made = MX_ENTITY_null;
    if (!SplineConvertSurfaceGeometryInBox(current, faceBox, tolerance, constraints, made) ||
        made == MX_ENTITY_null) {
      continue;
    }
    // The sides are extended before the surface goes on, while no face depends on it yet.
    if (continuityWanted) ExtendSurfaceSides(made);
    ReplaceOverItsBox(face, made, orientation, tolerance, true);
  }
  return 0;
}

// For each recorded parameter, cuts the faces that it crosses and gives each piece a surface
// fitted to the old one on that piece's side only, so that the discontinuity ends up on a border.
// The lists of parameters and directions run in parallel and must be equally long.
int FacePrepSurface::SplitAtDiscontinuities() {
  if (!hasDiscontinuities) return 0;
  int result = 0;
  // A copy that grows with the pieces cut off, so that a later parameter can cut those too.
  std::vector<int> working = faces;
  for (std::size_t k = 0; k < discontinuityParams.size(); ++k) {
    const double p = discontinuityParams[k];
    const bool inU = discontinuityDirections[k] == MX_DIRECTION_u;
    std::vector<int> splitOff;
    for (const int face : working) {
      MX_UVBOX_t faceBox{};
      MX_SURF_t surface = MX_ENTITY_null;
      if (MX_FACE_find_uvbox(face, &faceBox) != MX_ERROR_none ||
          MX_FACE_ask_surf(face, &surface) != MX_ERROR_none || surface == MX_ENTITY_null) {
        continue;
      }
      const double lo = inU ? faceBox.umin : faceBox.vmin;
      const double hi = inU ? faceBox.umax : faceBox.vmax;
      // With a box from 0 to 1 in the direction at hand, p = 0.4 is inside and cuts the face, p =
      // 1 is on the edge, and p = 2 is neither, so the face is passed over.
      const bool inside = p - lo > kParamEps && hi - p > kParamEps;
      const bool onEdge = std::fabs(lo - p) < kParamEps || std::fabs(hi - p) < kParamEps;
      // The face that is cut keeps its tag as one of the pieces; the kernel returns only the
      // others. A face that merely touches the parameter is its own single piece and still gets a
      // surface that ends there.
      std::vector<int> pieces{face};
      if (inside) {
        const MX_FACE_split_at_param_o_t options = MX_FACE_split_at_param_o_defaults;
        KernelIntArray newEdges, newFaces;
        if (MX_FACE_split_at_param(face, p, inU ? MX_DIRECTION_u : MX_DIRECTION_v, &options,
                                   newEdges.CountOut(), newEdges.DataOut(), newFaces.CountOut(),
                                   newFaces.DataOut()) != MX_ERROR_none) {
          result = kSplitFailed;
          continue;
        }
        // Kept apart until the loop over `working` is over, since adding to that vector now would
        // invalidate the loop's iterators.
        splitOff.insert(splitOff.end(), newFaces.begin(), newFaces.end());
        pieces.insert(pieces.end(), newFaces.begin(), newFaces.end());
      } else if (!onEdge) {
        continue;
      }

      MX_UVBOX_t sBox{};
      if (MX_SURF_ask_uvbox(surface, &sBox) != MX_ERROR_none) continue;
      for (const int piece : pieces) {
        MX_UVBOX_t pieceBox{};
        if (MX_FACE_find_uvbox(piece, &pieceBox) != MX_ERROR_none) continue;
        // The middle of the piece tells which side of p it lies on; its ends would not do, as one
        // of them is p itself, give or take rounding.
        const double middle =
            inU ? (pieceBox.umin + pieceBox.umax) / 2 : (pieceBox.vmin + pieceBox.vmax) / 2;
        MX_UVBOX_t half = sBox;
        // Picks the one end of the surface's box to be moved to p. For a surface from 0 to 1 in u,
        // p = 0.4 and a piece from 0.4 to 1, the middle is 0.7, so umin becomes 0.4 and the fit
        // covers 0.4 to 1.
        double& end =
            inU ? (middle < p ? half.umax : half.umin) : (middle < p ? half.vmax : half.vmin);
        end = p;
        const MX_BSURF_create_fitted_o_t fitOptions{.o_t_version = 1,
                                                    .source = MX_FIT_source_surf,
                                                    .surf = surface,
                                                    .u_range = {half.umin, half.umax},
                                                    .v_range = {half.vmin, half.vmax},
                                                    .tolerance = tolerance,
                                                    .angular_tolerance = angularTolerance};
        MX_BSURF_t fitted = MX_ENTITY_null;
        MX_FIT_r_t fit{};
        result = MX_BSURF_create_fitted(&fitOptions, &fitted, &fit);
        // A call without error is not enough: the status and the tag must also show that a surface
        // was made.
        if (result != MX_ERROR_none || fit.status != MX_FIT_status_surf_fitted ||
            fitted == MX_ENTITY_null) {
          continue;
        }
        if (representationConstraints != nullptr) {
          const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, fitted);
          // The constraints may hand back the same tag, which must then not be deleted; only a
          // different one replaces the fitted surface.
          if (constrained != MX_ENTITY_null && constrained != fitted) {
            ToMXApi::Common::DeleteEntity(fitted);
            fitted = constrained;
          }
        }
        const int before = DiscontinuityCount(fitted);
        bool orientation = true;
        ToMXApi::Face::AskOrientation(piece, orientation);
        auto tryReplace = [&]() {
          ScopedMark mark;
          int code = 0;
          if (!ReplaceFaceSurf(piece, fitted, tolerance, code, orientation)) {
            result = code;
            return false;
          }
          // The surface is asked from the face again and compared with the count taken before, so
          // that a replacement which brings in new discontinuities is undone.
          MX_SURF_t onFace = MX_ENTITY_null;
          if (ToMXApi::Face::AskSurf(piece, onFace) == MX_ERROR_none &&
              DiscontinuityCount(onFace) > before) {
            mark.RollBack();
            return false;
          }
          result = 0;
          return true;
        };
        if (tryReplace()) continue;
        bool periodicU = false, periodicV = false;
        ToMXApi::Surf::AskPeriodicity(fitted, periodicU, periodicV);
        MX_SURF_extend_o_t extension = MX_SURF_extend_o_defaults;
        extension.measure = MX_SURF_EXTEND_by_fractions;
        extension.shape = MX_EXTENSION_SHAPE_smooth;
        extension.behaviour = MX_SURF_EXTEND_usual_behaviour;
        // A periodic direction closes on itself and has no ends to extend, so only the open
        // directions grow, by a tenth at each end.
        if (!periodicU) extension.u_low = extension.u_high = 0.1;
        if (!periodicV) extension.v_low = extension.v_high = 0.1;
        bool extended = false;
        {
          ScopedMark mark;
          MX_SURF_EXTENDED_t status{};
          result = mark.RollBackOnError(MX_SURF_extend(fitted, &extension, &status));
          extended = result == MX_ERROR_none;
        }
        if (extended && DiscontinuityCount(fitted) < before && tryReplace()) continue;
        ToMXApi::Geom::DeleteIfUnused(fitted);
      }
    }
    // Only now do the new pieces join the faces that the next parameter is tried on.
    working.insert(working.end(), splitOff.begin(), splitOff.end());
  }
  return result;
}

}  // namespace mendrix
