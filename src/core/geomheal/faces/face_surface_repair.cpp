// Putting the surfaces that a heal made on the faces that used the healed surface: one surface on
// one face, several pieces on one face, or one surface shared by several faces.
#include <algorithm>
#include <array>
#include <set>

#include <vormel/errors.h>
#include <vormel/geom.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/geomheal/healers/surface_healers.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/inspect/unfixed_faults.h"
#include "core/kw/face.h"
#include "core/simplify/surf_sense.h"
#include "core/smallent/slivers/sliver_face_setup.h"
#include "kernel/body/construction.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/face/deletion.h"
#include "kernel/face/imprint.h"
#include "kernel/face/measures.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/geom/ownership.h"
#include "kernel/geom/range.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/edits.h"
#include "kernel/surf/faces.h"
#include "kernel/surf/isoparams.h"
#include "kernel/surf/sheets.h"
#include "kernel/values/parameters.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

constexpr double kExtensionFraction = 0.1;
constexpr double kUnusedSecondTolerance = 1e-5;
constexpr int kEdgeMatchSamples = 2;
// Slack for rounding in the edge match. With a tolerance of 1e-5 a deviation of 1.0005e-5 still
// matches, and 1.002e-5 does not.
constexpr double kEdgeMatchMargin = 1e-8;
// Starting value for a measurement that RemoveSliverFaces has to receive but does not read.
constexpr double kUnmeasuredSliverWidth = 1000.0;

// Releases before 29.1.9 deleted a surface that could not be put on its face even when another
// face had come to use it.
bool DeletesUnplacedSurfaceAlways(int version) {
  return !IsVersionAtLeast(version, Release(29, 1, 9));
}
// Releases before 33.1.1 counted the face repairs of a shared surface done when all of them failed.
bool CountsSharedRepairsBySuccess(int version) {
  return IsVersionAtLeast(version, Release(33, 1, 1));
}

// Extends the surface smoothly by a tenth of its ranges on every side; false when refused.
bool ExtendAllSides(MX_SURF_t surf) {
  MX_SURF_EXTENDED_t status = MX_SURF_EXTENDED_fully;
  Surf::Extend(surf, MX_EXTENSION_SHAPE_smooth, kExtensionFraction, kExtensionFraction,
               kExtensionFraction, kExtensionFraction, status);
  // An extension that is only partly granted still counts as done.
  return status != MX_SURF_EXTENDED_refused;
}

// The isoparameter curves at the sides of a surface, deleted with their holder.
struct BoundaryIsoparams {
  BoundaryIsoparams() = default;
  // A copy would name the same four curves, and both holders would delete them.
  BoundaryIsoparams(const BoundaryIsoparams&) = delete;
  BoundaryIsoparams& operator=(const BoundaryIsoparams&) = delete;
  ~BoundaryIsoparams() {
    CleanUp([this] { Geom::DeleteSinglesArray(static_cast<int>(curves.size()), curves.data()); });
  }
  std::array<MX_CURVE_t, 4> curves{};  // at u low, v low, u high and v high
};

}  // namespace

// Tries to put the healed surface on the face, first by checked replacement and then, if the
// options allow it, by forced attachment. When both fail the surface may be deleted, so after
// false the caller must not count on info->geometry still existing.
bool Self_Heal_Surf::ReplaceFaceSurface(SelfHealFaultInfo* info, MX_FACE_t face) {
  const MX_SURF_t surf = info->geometry;
  bool sameSense = info->same_sense;
  bool senseKnown = true;
  // When the result already replaces the face's own surface, its recorded sense holds. Otherwise
  // the sense is worked out by comparing the new and old surfaces at the middle of the face's uv
  // box.
  if (!info->replaces_face_surface) {
    MX_UVBOX_t box{};
    MX_SURF_t old = MX_ENTITY_null;
    bool faceSense = true;
    senseKnown = Face::FindUVBox(face, box) == MX_ERROR_none &&
                 Face::AskOrientedSurf(face, old, faceSense) == MX_ERROR_none;
    if (senseKnown) {
      options->geometry = old;
      bool agrees = false;
      senseKnown = CompareSurfSense(surf, old, UVBoxCentre(box), agrees);
      // A reversed face whose old surface is opposed by the new one gets a true flag, because the
      // two reversals cancel.
      sameSense = agrees == faceSense;
    }
  }

  // Without a known sense the checked replacement is skipped, and only a forced attachment is
  // left.
  if (senseKnown) {
    int status = MX_ERROR_none;
    const bool replaced = ReplaceFaceSurf(
        face, surf, options->tolerance, status, sameSense,
        {.secondTolerance = kUnusedSecondTolerance, .acceptFaultyFaces = true, .noGroups = true});
    // Tracking depends on the status and not on success, so a replacement that worked but reported
    // an error is tracked too, along with the faces next to it.
    if (status != MX_ERROR_none) {
      std::set<int> neighbours;
      Face::AskEdgeNeighbourFaces(face, neighbours);
      std::vector<int> tracked{face};
      tracked.insert(tracked.end(), neighbours.begin(), neighbours.end());
      AddTrackedEntities(tracked);
    }
    if (replaced) return true;
  }

  if (options->force_attach) {
    // This object lives until the end of the block, so it covers the attachment but not the query
    // and deletion below. The sense worked out above plays no part in this attempt.
    const SessionChecksOff checksOff;
    if (AttachFaceSurfs({&face, 1}, {&surf, 1}, {}, true) == MX_ERROR_none) return true;
  }
  // A surface that another face has come to use stays.
  std::vector<int> users;
  // If the users cannot be asked for, the surface counts as used and stays, except on the releases
  // that delete it regardless.
  const bool unused = Surf::AskFacesVector(surf, users) == MX_ERROR_none && users.empty();
  if (DeletesUnplacedSurfaceAlways(options->version) || unused) Common::DeleteEntity(surf);
  return false;
}

bool Self_Heal_Surf::ExtendSurface(SelfHealFaultInfo* info, MX_FACE_t face) {
  return ExtendAllSides(info->geometry) && ReplaceFaceSurface(info, face);
}

// Chooses the repair by how many results survive: none fails, a single one is extended and put on
// the face, and several either fill the hole left by the face or share it after a split.
bool Self_Heal_Surf::RepairFace(MX_FACE_t face) {
  DropCollapsedResults();
  if (results.empty()) return false;
  if (results.size() == 1) return ExtendSurface(&results.front(), face);
  int shared = 0;
  std::vector<int> edges;
  if (Face::CountEdgesNotOfType3701(face, shared) != MX_ERROR_none ||
      Face::AskEdgesVector(face, edges) != MX_ERROR_none || edges.empty()) {
    return false;
  }
  // A face with no free edge leaves a hole that the pieces can fill.
  if (shared == static_cast<int>(edges.size()) && RefillFace(face)) return true;
  return SplitFaceForPieces(face);
}

// Deletes results that are too narrow to serve as a surface. One pair of opposite sides closer
// than the tolerance is enough: at 1e-5, u sides 3e-6 apart condemn a piece whose v sides are 2
// apart.
void Self_Heal_Surf::DropCollapsedResults() {
  std::vector<SelfHealFaultInfo> kept;
  for (const SelfHealFaultInfo& result : results) {
    // Starts as true so that a surface whose side curves cannot be made is dropped as well.
    bool collapsed = true;
    {
      // The inner block ends the life of the side curves before the surface they came from is
      // deleted below.
      BoundaryIsoparams sides;
      if (Surf::MakeBoundaryIsoparams(result.geometry, sides.curves) == MX_ERROR_none) {
        const auto apart = [&](int first, int second) {
          double distance = 0.0;
          return Geom::Range(sides.curves[first], sides.curves[second], distance) ==
                     MX_ERROR_none &&
                 !(distance < options->tolerance);
        };
        // Indices 0 and 2 are the two u sides, 1 and 3 the two v sides. A distance that cannot be
        // measured counts as collapsed.
        collapsed = !apart(0, 2) || !apart(1, 3);
      }
    }
    if (collapsed) {
      Common::DeleteEntity(result.geometry);
    } else {
      kept.push_back(result);
    }
  }
  // Replacing the list invalidates pointers to earlier results, so callers take the address of an
  // element only after this step.
  results = std::move(kept);
}

// The sheets are made under the mark too: a failed fill leaves no sheet holding the pieces.
bool Self_Heal_Surf::RefillFace(MX_FACE_t face) {
  std::vector<MX_SURF_t> surfs;
  for (const SelfHealFaultInfo& result : results) surfs.push_back(result.geometry);
  ScopedMark mark;
  std::vector<MX_BODY_t> sheets;
  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> edges;
  // The order matters: the body and the edges must be read while the face still exists, since
  // deleting it opens the hole that they describe. The first sheet stands for the united pieces in
  // the fill.
  const bool filled =
      Surf::MakeSheetBodies(surfs, sheets) == MX_ERROR_none && !sheets.empty() &&
      Body::UniteAll(sheets) == MX_ERROR_none && Face::AskBody(face, body) == MX_ERROR_none &&
      body != MX_ENTITY_null && Face::AskEdgesVector(face, edges) == MX_ERROR_none &&
      !edges.empty() && Face::Delete(face) == MX_ERROR_none &&
      Body::FillHole(body, edges, sheets.front(), options->tolerance) == MX_ERROR_none;
  if (!filled && mark.Exists()) mark.RollBack();
  return filled;
}

// Cuts the face along the sides of each piece but the last, covers each part cut off, and gives
// the remainder to the last piece. Three pieces mean two cuts, and the target is whatever has not
// yet been covered.
bool Self_Heal_Surf::SplitFaceForPieces(MX_FACE_t face) {
  ScopedMark mark;
  // Without a mark a half-finished split could not be undone, so none is begun.
  if (!mark.Exists() || results.empty()) return false;
  const double tolerance = options->tolerance;
  MX_FACE_t target = face;
  const auto splitOff = [&](SelfHealFaultInfo& result) {
    BoundaryIsoparams sides;
    if (Surf::MakeBoundaryIsoparams(result.geometry, sides.curves) != MX_ERROR_none) return false;
    std::vector<ScopedSingleGeomTag> made;
    std::vector<int> cuts;
    int converted = MX_ERROR_none;
    for (const MX_CURVE_t side : sides.curves) {
      // A side that already runs along an edge of the face needs no cut.
      if (CurveAlongFaceEdge(target, side)) continue;
      MX_BCURVE_t bcurve = MX_ENTITY_null;
      converted = Curve::MakeBCurveOverInterval(side, tolerance, bcurve);
      if (bcurve == MX_ENTITY_null) continue;
      // One list owns the cutting curves and deletes them, while the other only carries their tags
      // to the imprint.
      made.emplace_back(bcurve);
      cuts.push_back(bcurve);
    }
    // No cut at all means that nothing separates this piece from the rest, and the whole split
    // fails.
    if (converted != MX_ERROR_none || cuts.empty()) return false;
    std::vector<int> newEdges, newFaces;
    if (Face::ImprintNormalCurves(target, cuts, tolerance, newEdges, newFaces) != MX_ERROR_none ||
        newFaces.empty()) {
      return true;  // this piece is left to the faces as they are
    }
    MX_FACE_t piece = MX_ENTITY_null;
    if (!PickFacePiece(result.geometry, target, newFaces, newEdges, piece)) return false;
    // The imprint and the choice of the piece are finished, so the cutting curves can go before
    // the surface is extended.
    made.clear();
    if (!ExtendSurface(&result, piece)) return false;
    // The imprint may list the face itself among the faces that it made.
    if (piece == target) {
      // When the piece took the target itself, the remainder must be another face, and the first
      // different one is used. Otherwise the target is unchanged. Inside this lambda the name made
      // means a face, not the list of curves.
      const auto other = std::ranges::find_if(newFaces, [&](int made) { return made != target; });
      if (other != newFaces.end()) target = *other;
    }
    return true;
  };

  bool done = true;
  for (std::size_t i = 0; done && i + 1 < results.size(); ++i) done = splitOff(results[i]);
  // The last piece takes what is left of the face.
  done = done && ExtendAllSides(results.back().geometry) &&
         ReplaceFaceSurface(&results.back(), target);
  // The rollback covers the pieces already placed, so a failure at the third also undoes the first
  // two.
  if (!done) mark.RollBack();
  return done;
}

// Tells whether a curve runs along one of the face's edges within the tolerance. A measurement
// that fails answers false, and the caller then cuts along that curve.
bool Self_Heal_Surf::CurveAlongFaceEdge(MX_FACE_t face, MX_CURVE_t curve) {
  MX_INTERVAL_t interval{};
  double length = 0.0;
  std::vector<int> edges, edgeCurves;
  if (Curve::AskInterval(curve, interval) != MX_ERROR_none ||
      Curve::FindLength(curve, interval, length) != MX_ERROR_none ||
      Face::AskEdgesVector(face, edges) != MX_ERROR_none ||
      Edge::AskCurvesVector(edges, edgeCurves) != MX_ERROR_none) {
    return false;
  }
  for (std::size_t i = 0; i < edges.size() && i < edgeCurves.size(); ++i) {
    MX_INTERVAL_t edgeInterval{};
    double edgeLength = 0.0;
    if (Edge::FindInterval(edges[i], edgeInterval) != MX_ERROR_none ||
        Curve::FindLength(edgeCurves[i], edgeInterval, edgeLength) != MX_ERROR_none) {
      return false;
    }
    // The shorter of the two is sampled against the longer. A side of length 2 on an edge of
    // length 5 lies wholly on it, while sampling the edge would reach 3 beyond the side and hide
    // the match.
    const bool curveShorter = length < edgeLength;
    const double deviation =
        curveShorter
            ? MaxDeviationFromGeom(curve, interval, edgeCurves[i], kEdgeMatchSamples, false, 0)
            : MaxDeviationFromGeom(edgeCurves[i], edgeInterval, curve, kEdgeMatchSamples, false, 0);
    if (deviation - options->tolerance < kEdgeMatchMargin) return true;
  }
  return false;
}

// Finds the face that the surface covers by testing one old edge of each candidate. The face that
// was cut is tried last, as it may itself be the piece.
bool Self_Heal_Surf::PickFacePiece(MX_SURF_t surf, MX_FACE_t face,
                                   const std::vector<MX_FACE_t>& newFaces,
                                   const std::vector<MX_EDGE_t>& newEdges, MX_FACE_t& piece) {
  std::vector<MX_FACE_t> candidates = newFaces;
  candidates.push_back(face);
  for (const MX_FACE_t candidate : candidates) {
    std::set<int> edges;
    if (Face::AskEdgesSet(candidate, edges) != MX_ERROR_none) return false;
    // The imprinted edges come from the sides of this surface and lie on it whichever face they
    // bound, so they cannot tell the piece from its neighbour.
    for (const MX_EDGE_t edge : newEdges) edges.erase(edge);
    if (edges.empty()) return false;
    // An old edge of the piece lies on the surface that covers it.
    const MX_EDGE_t edge = *edges.begin();
    MX_INTERVAL_t interval{};
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_VECTOR_t position{}, closest{};
    double distance = 0.0;
    if (Edge::FindInterval(edge, interval) != MX_ERROR_none ||
        Edge::AskCurveOfGeometry(edge, curve) != MX_ERROR_none ||
        Curve::Eval(curve, (interval.low + interval.high) / 2, position) != MX_ERROR_none ||
        Geom::ClosestPoint(surf, position, closest, distance) != MX_ERROR_none) {
      return false;
    }
    if (distance < options->tolerance) {
      piece = candidate;
      return true;
    }
  }
  return false;
}

// Removes the faces that are slivers and repairs the others with the healed results. A sliver
// whose removal fails joins the repairs, and if nothing is left to repair the answer is true.
bool Self_Heal_Surf::RemoveSliverFaces(const std::vector<MX_FACE_t>& faces) {
  MX_BODY_t body = MX_ENTITY_null;
  if (faces.empty() || Face::AskBody(faces.front(), body) != MX_ERROR_none) return false;
  // With a tolerance of 1e-5, faces up to about 2e-5 wide are tested as slivers.
  const double sliverWidth = 2 * options->tolerance;
  std::vector<MX_FACE_t> toRepair;
  for (const MX_FACE_t face : faces) {
    double measured = kUnmeasuredSliverWidth;
    if (!KW_Face(face).IsSliverMeasured(sliverWidth, measured)) {
      toRepair.push_back(face);
      continue;
    }
    SliverFaceSetup setup(std::vector<int>{face}, sliverWidth, options->version);
    if (RemoveSliverFaceGuarded(setup, face, sliverWidth) != MX_ERROR_none)
      toRepair.push_back(face);
  }

  const bool bySuccess = CountsSharedRepairsBySuccess(options->version);
  bool answer = true;
  for (const MX_FACE_t face : toRepair) {
    const bool repaired =
        results.size() == 1 ? ReplaceFaceSurface(&results.front(), face) : RepairFace(face);
    // The repair runs before this test, so a failure does not keep later faces from their turn.
    // With two faces, newer releases answer true only if both were repaired, older ones only if
    // neither was.
    answer = answer && (bySuccess ? repaired : !repaired);
  }
  return answer;
}

}  // namespace mendrix
