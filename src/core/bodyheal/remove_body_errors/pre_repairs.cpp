// The geometry repairs that run before any face or edge remover: a check of every surface and
// curve, the fixes of face surfaces, badly closed or discontinuous B-surfaces with their edges
// re-attached, grid refits, B-curve ends, and cones and tori that their faces no longer fit.

#include <array>

#include <vormel/geom.h>

#include "api/scoped_mark.h"
#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/remove_body_errors/face_surf_fault_fixer.h"
#include "core/bodyheal/remove_body_errors/remove_body_errors.h"
#include "core/fit/surface_queries.h"
#include "core/fit/surface_refit.h"
#include "core/healutil/curves/spcurve_on_surface.h"
#include "core/healutil/replacement/session_checks.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "core/healutil/vertices/vertex_to_geometry.h"
#include "core/inspect/unfixed_faults.h"
#include "core/kw/bcurve/bcurve.h"
#include "core/kw/bsurf/kw_bsurf.h"
#include "core/kw/heal_wrapped_geom.h"
#include "kernel/body/geometry.h"
#include "kernel/common/bcurve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/attach.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/face/queries.h"
#include "kernel/face/surf_candidates.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/checks.h"
#include "kernel/geom/ownership.h"
#include "kernel/surf/faces.h"
#include "kernel/topol/edits.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// Limits how many faults are asked for per surface, both when they are to be fixed and when they
// are reported as unfixed.
constexpr int kMaxSurfFaults = 20;
// An interval this short gives no curve.
constexpr double kShortestInterval = 1e-11;

// The change of a face's or an edge's geometry, when the call records track records.
void TrackGeometryChange(MX_TOPOL_t topol, MX_CLASS_t topolClass) {
  // Taken by reference: a copy would collect the record and then be lost.
  TrackRecordList& list = GetCurrentTrackList();
  if (list.IsEnabled()) {
    // The entity appears twice because it keeps its identity: it is both what was changed and what
    // came out of the change.
    list.Append(TrackRecord(topol, topolClass, TrackType::kGeometryReplaced, topol));
  }
}

// Attaches the curve as the edge's nominal curve with the session checks off; false leaves the
// curve unattached.
bool AttachNominal(MX_EDGE_t edge, MX_CURVE_t curve, const MX_INTERVAL_t& interval) {
  // The object needs a name. An unnamed temporary would be destroyed at the end of this line and
  // the checks would be on again during the attachment.
  const SessionChecksOff checksOff;
  return ToMXApi::Edge::AttachCurveNominalAt(edge, curve, interval, true) == MX_ERROR_none;
}

double Length(const MX_INTERVAL_t& interval) { return interval.high - interval.low; }

}  // namespace

void RemoveBodyErrors::CheckAllGeometry() {
  // The thorough check is made only for callers who want self-intersections removed.
  if (options->remove_self_intersections != MX_LOGICAL_true) return;
  // Sets, so a surface or curve shared by several faces or edges is checked once.
  std::set<int> surfs;
  std::set<int> curves;
  ToMXApi::Body::AskSurfsSet(body, surfs, false);
  ToMXApi::Body::AskCurvesSet(body, curves, false);
  // Only for the kernel's sake: it keeps what the thorough check finds about each.
  for (const std::set<int>* geoms : {&surfs, &curves}) {
    for (const int geom : *geoms) {
      bool faulty = false;
      ToMXApi::Geom::HasFaults(geom, faulty, true);
    }
  }
}

// Runs each reported fault through one shared fixer, which holds the face, the surface and the
// caller's tolerances. Faults are handled in the order of the report, up to kMaxSurfFaults of
// them.
bool RemoveBodyErrors::FixFaceSurfFaults(MX_FACE_t face, MX_SURF_t surf) {
  std::vector<FaultRecord> found;
  ToMXApi::Geom::CheckFaults(surf, found, kMaxSurfFaults);
  FaceSurfFaultFixer fixer(
      surf, face, behaviourVersion, options->tolerance, options->angular_tolerance,
      options->use_repair_tolerance == MX_LOGICAL_true, options->repair_tolerance,
      options->suppress_surf_modification == MX_LOGICAL_true,
      options->remove_discontinuity == MX_LOGICAL_true, true,
      options->clean_nmnl_geom == MND_BODY_clean_nmnl_geom_yes);
  bool fixed = false;
  for (const FaultRecord& fault : found) {
    // Other tokens are skipped here and do not affect the result.
    if (ToMXApi::Geom::IsCheckFaultToken(fault.token)) fixed = FixFaceSurfFault(fixer, fault);
  }
  return fixed;
}

// Makes a repaired copy of the surface, puts it on the face and then renews the curves of the
// face's edges, which were made for the old surface. If any step up to the replacement fails, the
// face keeps its surface, the faults are reported when the caller wants that, and the copy is
// deleted.
bool RemoveBodyErrors::RepairBSurfFace(MX_FACE_t face, MX_SURF_t surf) {
  MX_SURF_t repaired = MX_ENTITY_null;
  // The lambda lets every failure leave by a plain return, and it ends the wrapper's life before
  // the old surface may be deleted below.
  const bool replaced = [&] {
    KW_BSurf wrapper(surf);
    // The ends are mended before the general healing, which then works on a surface whose ends
    // have already been treated.
    wrapper.RepairEnds(options->angular_tolerance, options->tolerance, true);
    if (HealWrappedGeom(wrapper, true, options->remove_self_intersections == MX_LOGICAL_true, true,
                        options->angular_tolerance,
                        options->tolerance * 0.3333) != MND_ERROR_no_errors) {
      return false;
    }
    // Set outside the lambda, so that the code after it can delete the new surface even when a
    // later step has failed.
    repaired = wrapper.CreateEntity();
    bool stillOpen = false;
    // A surface that still intersects itself is refused, and so is one for which the question
    // cannot be answered.
    if (repaired == MX_ENTITY_null ||
        ToMXApi::Geom::HasFault(repaired, MX_FAULT_self_intersection, stillOpen) != MX_ERROR_none ||
        stillOpen) {
      return false;
    }
    const std::array<MX_FACE_t, 1> faces{face};
    const std::array<MX_SURF_t, 1> surfs{repaired};
    return ReplaceFaceSurfs(faces, surfs, {}, false) == MX_ERROR_none;
  }();
  if (replaced) {
    // The edges are renewed only after the face has its new surface, because
    // ReattachEdgesOnNewSurf asks the face for it.
    if (From(behaviourVersion, Release(34, 0, 4))) {
      ReattachEdgesOnNewSurf(face, surf);
    } else {
      ReattachEdgesOnNewSurfLegacy(face, surf);
    }
    // The wrapper can give back the surface it was made from, and that one is now on the face and
    // must stay. Otherwise the old one is deleted after the fins have let go of their curves on
    // it.
    if (surf != repaired) ToMXApi::Geom::DeleteWithOwners(surf);
    TrackGeometryChange(face, MX_CLASS_face);
    return true;
  }
  if (reportFaults) {
    // The surface is checked afresh, since the caller's list of faults is not at hand here.
    std::vector<FaultRecord> faults;
    ToMXApi::Geom::CheckFaults(surf, faults, kMaxSurfFaults);
    AddUnfixedFaults(faults, true, face);
  }
  // The comparison keeps the face's own surface from being deleted when the wrapper returned it
  // unchanged.
  if (repaired != MX_ENTITY_null && repaired != surf) ToMXApi::Common::DeleteEntity(repaired);
  return false;
}

// Gives every edge of the face a curve to lean on before its fins lose theirs. An edge with a
// nominal curve, or with a curve on its fin of this face, goes straight to ReattachFinCurves. A
// tolerant edge with neither borrows the curve of a fin on another face. An edge that cannot be
// served is skipped, while a failed query ends the pass with false, leaving the edges already done
// as they are.
bool RemoveBodyErrors::ReattachEdgesOnNewSurf(MX_FACE_t face, MX_SURF_t oldSurf) {
  (void)oldSurf;
  MX_SURF_t newSurf = MX_ENTITY_null;
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none ||
      ToMXApi::Face::AskSurf(face, newSurf) != MX_ERROR_none) {
    return false;
  }
  const double runTolerance = RepairTolerance();
  for (const MX_EDGE_t edge : edges) {
    std::vector<int> fins;
    MX_CURVE_t nominal = MX_ENTITY_null;
    if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none ||
        ToMXApi::Edge::AskCurveNominal(edge, nominal) != MX_ERROR_none) {
      return false;
    }
    // Remembers that the nominal curve was added here, so that ReattachFinCurves can take it away
    // again once a fin has its own curve.
    bool newNominal = false;
    if (nominal == MX_ENTITY_null) {
      MX_FIN_t fin = MX_ENTITY_null;
      MX_CURVE_t finCurve = MX_ENTITY_null;
      MX_INTERVAL_t interval{};
      bool sense = false;
      ToMXApi::Edge::AskTolerantFinGeometryOnFace(edge, face, fin, finCurve, interval, sense);
      if (finCurve == MX_ENTITY_null) {
        bool tolerant = false;
        if (ToMXApi::Edge::IsPrecisionAbove(edge, kExactPrecision, tolerant) != MX_ERROR_none) {
          return false;
        }
        // An exact edge does not depend on fin curves, so there is nothing to renew on it.
        if (!tolerant) continue;
        ToMXApi::Edge::AskTolerantFinGeometryNotOnFace(edge, face, fin, finCurve, interval, sense);
        if (finCurve == MX_ENTITY_null) continue;
        // The other fin's curve, running the edge's way, becomes the edge's nominal curve.
        MX_CURVE_t curve = MX_ENTITY_null;
        if (sense) {
          if (ToMXApi::Common::CopyEntity(finCurve, curve) != MX_ERROR_none) continue;
        } else {
          if (ToMXApi::Curve::MakeReversed(finCurve, curve) != MX_ERROR_none) continue;
          MX_INTERVAL_t own{};
          if (ToMXApi::Curve::AskInterval(curve, own) != MX_ERROR_none) {
            ToMXApi::Common::DeleteEntity(curve);
            continue;
          }
          // Reversing maps a parameter t to low + high - t, so the two bounds change places as
          // well. With a curve over 0 to 10 and an interval of 2 to 5, the reversed curve covers 5
          // to 8.
          interval = {own.low + own.high - interval.high, own.low + own.high - interval.low};
        }
        bool twoVertices = false;
        // An edge whose type cannot be asked ends the pass, as the other failed queries do.
        if (ToMXApi::Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none) {
          ToMXApi::Common::DeleteEntity(curve);
          return false;
        }
        // Only an edge with two vertices is refused for a short interval.
        if (twoVertices && Length(interval) <= kShortestInterval) {
          ToMXApi::Common::DeleteEntity(curve);
          continue;
        }
        // A first refusal can come from vertices that lie too far from the curve, so their
        // precisions are enlarged and the attachment is tried once more. The order matters: the
        // vertices are left alone when the first attempt works.
        if (!AttachNominal(edge, curve, interval) &&
            !(GrowFinsVertexPrecisions(fins) && AttachNominal(edge, curve, interval))) {
          ToMXApi::Common::DeleteEntity(curve);
          continue;
        }
        newNominal = true;
      }
    }
    ReattachFinCurves(edge, fins, newSurf, runTolerance, newNominal);
  }
  return true;
}

// The fins of the edge on the face lose their curves on the old surface and, from 36.1.0, get
// SP-curves of them on the new one.
void RemoveBodyErrors::ReattachFinCurves(MX_EDGE_t edge, const std::vector<int>& fins,
                                         MX_SURF_t newSurf, double runTolerance, bool newNominal) {
  const bool refit = From(behaviourVersion, Release(36, 1, 0));
  const bool later = From(behaviourVersion, Release(37, 1, 0));
  // A fin that fails is passed over and the others go on. The result is a fin with a new SP-curve
  // or one without a curve; the old curve never goes back on it.
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t old = MX_ENTITY_null;
    if (ToMXApi::Fin::AskCurve(fin, old) != MX_ERROR_none) continue;
    // The old curve is kept until the new SP-curve has been made from it.
    if (ToMXApi::Topol::DetachGeom(fin, false) != MX_ERROR_none) continue;
    if (refit && old != MX_ENTITY_null) {
      MX_CURVE_t spcurve = MX_ENTITY_null;
      // The fit gets part of the run's tolerance, and a larger part from 37.1.0 on: with 0.01 it
      // is 0.0033 before and 0.005 after.
      if (MakeSPCurveOnSurface(old, newSurf, (later ? 0.5 : 0.33) * runTolerance, spcurve, later) &&
          spcurve != MX_ENTITY_null) {
        MX_INTERVAL_t interval{};
        // The interval between the edge's vertices is tried first, so that the fin uses just its
        // stretch of the curve.
        bool attached = VertexDistanceToEdgeCurve(fin, spcurve, interval) &&
                        ToMXApi::Fin::AttachCurves(fin, spcurve, interval, true) == MX_ERROR_none;
        if (!attached) {
          // The second attempt takes the whole SP-curve, for when the vertices give no usable
          // interval.
          attached = ToMXApi::Curve::AskInterval(spcurve, interval) == MX_ERROR_none &&
                     ToMXApi::Fin::AttachCurves(fin, spcurve, interval, true) == MX_ERROR_none;
        }
        if (!attached) {
          ToMXApi::Geom::DeleteIfUnused(spcurve);
        } else if (newNominal) {
          // The nominal curve was a stopgap; now that the fin has a curve of its own, the edge
          // gives it up. If no fin gets one, the nominal curve stays and still describes the edge.
          ToMXApi::Edge::DetachNominalCurve(edge, true);
          ToMXApi::Topol::DetachGeom(edge, true);
        }
      }
    }
    // Other owners may still use the old curve, so it is deleted only if it has none.
    if (old != MX_ENTITY_null) ToMXApi::Geom::DeleteIfUnused(old);
  }
}

// The procedure for a behaviour before 34.0.4. It handles tolerant edges only and takes the curves
// off the fins without making new ones, so the edge relies on its nominal curve from then on.
bool RemoveBodyErrors::ReattachEdgesOnNewSurfLegacy(MX_FACE_t face, MX_SURF_t oldSurf) {
  (void)oldSurf;
  std::vector<int> edges;
  if (ToMXApi::Face::AskEdgesVector(face, edges) != MX_ERROR_none) return false;
  for (const MX_EDGE_t edge : edges) {
    bool tolerant = false;
    if (ToMXApi::Edge::IsPrecisionAbove(edge, kExactPrecision, tolerant) != MX_ERROR_none) {
      return false;
    }
    if (!tolerant) continue;
    std::vector<int> fins;
    MX_CURVE_t nominal = MX_ENTITY_null;
    MX_INTERVAL_t nominalInterval{};
    bool nominalSense = false;
    if (ToMXApi::Edge::AskFinsOnFaceVector(edge, face, fins) != MX_ERROR_none ||
        ToMXApi::Edge::AskGeometryNominal(edge, nominal, nominalInterval, nominalSense) !=
            MX_ERROR_none) {
      return false;
    }
    // When no nominal curve could be attached the fins must keep their curves, or the edge would
    // be left with no geometry.
    if (nominal == MX_ENTITY_null && !LegacyNominalFromFin(edge, fins)) continue;
    for (const MX_FIN_t fin : fins) {
      MX_CURVE_t old = MX_ENTITY_null;
      if (ToMXApi::Fin::AskCurve(fin, old) != MX_ERROR_none) continue;
      if (ToMXApi::Topol::DetachGeom(fin, false) == MX_ERROR_none && old != MX_ENTITY_null) {
        ToMXApi::Geom::DeleteIfUnused(old);
      }
    }
  }
  return true;
}

// Before 34.0.4: unless a fin on the face already has a curve, the first fin curve that can be
// read becomes the edge's nominal curve. False when the edge is to be left.
bool RemoveBodyErrors::LegacyNominalFromFin(MX_EDGE_t edge, const std::vector<int>& fins) {
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t own = MX_ENTITY_null;
    if (ToMXApi::Fin::AskCurve(fin, own) == MX_ERROR_none && own != MX_ENTITY_null) return true;
  }
  for (const MX_FIN_t fin : fins) {
    MX_CURVE_t curve = MX_ENTITY_null;
    bool curveSense = false;
    MX_INTERVAL_t interval{};
    bool positive = false;
    if (ToMXApi::Fin::AskOrientedCurve(fin, curve, curveSense) != MX_ERROR_none ||
        curve == MX_ENTITY_null || ToMXApi::Fin::FindInterval(fin, interval) != MX_ERROR_none ||
        ToMXApi::Fin::IsPositiveBool(fin, positive) != MX_ERROR_none) {
      continue;
    }
    bool twoVertices = false;
    // Here and at the failures below, true means "go on": the caller still detaches the fins. The
    // one false comes from a nominal curve that was made but could not be attached.
    if (ToMXApi::Edge::IsFinsType3650(edge, twoVertices) != MX_ERROR_none ||
        (twoVertices && Length(interval) <= kShortestInterval)) {
      return true;
    }
    MX_CURVE_t made = MX_ENTITY_null;
    // The curve follows the edge when the two flags agree, also when both are false, because then
    // two reversals cancel out. If they differ, the curve is reversed and its interval mirrored as
    // in ReattachEdgesOnNewSurf.
    if (curveSense != positive) {
      MX_INTERVAL_t own{};
      if (ToMXApi::Curve::MakeReversed(curve, made) != MX_ERROR_none) return true;
      if (ToMXApi::Curve::AskInterval(made, own) != MX_ERROR_none) {
        ToMXApi::Common::DeleteEntity(made);
        return true;
      }
      interval = {own.low + own.high - interval.high, own.low + own.high - interval.low};
    } else if (ToMXApi::Common::CopyEntity(curve, made) != MX_ERROR_none) {
      return true;
    }
    if (!AttachNominal(edge, made, interval) &&
        !(GrowFinVertexPrecisions(fin) && AttachNominal(edge, made, interval))) {
      ToMXApi::Common::DeleteEntity(made);
      return false;
    }
    return true;
  }
  return true;
}

// Replaces a twisted surface by one fitted to a grid of its points. The fit covers the box of all
// faces on the surface, and from 35.1.6 on all of those faces move to it together or none does.
// False means that the face still has its old surface.
bool RemoveBodyErrors::RefitBSurfFace(MX_FACE_t face) {
  MX_SURF_t surf = MX_ENTITY_null;
  bool faceSense = false;
  if (ToMXApi::Face::AskOrientedSurfBool(face, surf, faceSense) != MX_ERROR_none) return false;
  MX_UVBOX_t box{};
  int count = 0;
  if (ToMXApi::Surf::AskFacesUVBox(surf, box, count) != MX_ERROR_none) return false;
  const bool wholeSurface = From(behaviourVersion, Release(35, 1, 6));
  std::vector<int> faces{face};
  if (wholeSurface && count > 1) {
    std::vector<int> onSurf;
    // If the faces cannot be listed, the pass goes on with the one it was given.
    if (ToMXApi::Surf::AskFacesVector(surf, onSurf) == MX_ERROR_none) faces = onSurf;
  }
  bool twisted = false;
  if (!SurfIsoAngleClass(surf, twisted, wholeSurface ? &box : nullptr,
                         From(behaviourVersion, Release(37, 0, 7))) ||
      !twisted) {
    return false;
  }
  MX_SURF_t refitted = MX_ENTITY_null;
  bool keepsOrientation = false;
  // Half of the tolerance goes to the fit itself; the boundary of each face is tested separately
  // below, against five times the tolerance.
  if (!RefitSurfaceByGrid(surf, box, options->tolerance * 0.5, behaviourVersion, refitted,
                          &keepsOrientation)) {
    return false;
  }
  // Set after the new surface was made, so rolling back undoes the replacements but not the
  // surface, which therefore has to be deleted by hand.
  ScopedMark mark;
  bool allReplaced = true;
  for (const MX_FACE_t each : faces) {
    bool within = false;
    double deviation = 0.0;
    const int code = ToMXApi::Face::SurfDeviationFromBoundary(
        each, refitted, options->tolerance * 5.0, within, deviation);
    // Before 35.1.6 the deviation is measured but does not stop the replacement.
    if (wholeSurface && (code != MX_ERROR_none || !within)) {
      allReplaced = false;
      break;
    }
    // Each face keeps its own side: the sense is worked out from the face's own orientation.
    bool eachSense = faceSense;
    MX_SURF_t eachSurf = MX_ENTITY_null;
    if (ToMXApi::Face::AskOrientedSurfBool(each, eachSurf, eachSense) != MX_ERROR_none) {
      allReplaced = false;
      break;
    }
    const std::array<MX_FACE_t, 1> one{each};
    const std::array<MX_SURF_t, 1> surfs{refitted};
    // The flag is true when both agree. A fit that keeps the surface's direction leaves the face's
    // sense as it is, and one that turns it round inverts the sense: a face with a false sense
    // then gets true.
    const std::array<bool, 1> senses{keepsOrientation == eachSense};
    if (ReplaceFaceSurfs(one, surfs, senses, false) != MX_ERROR_none) {
      allReplaced = false;
      break;
    }
  }
  if (!allReplaced) {
    mark.RollBack();
    ToMXApi::Common::DeleteEntity(refitted);
    return false;
  }
  // Other faces may still hold the old surface.
  ToMXApi::Geom::DeleteIfUnused(surf);
  return true;
}

// Mends the ends of an edge's B-curve on a copy and swaps the copy in. The old curve is deleted
// only after the edge has accepted the new one, so on any failure the edge keeps what it had.
bool RemoveBodyErrors::RepairBCurveEnds(MX_EDGE_t edge, MX_CURVE_t curve) {
  MX_CURVE_t repaired = MX_ENTITY_null;
  {
    KW_BCurve wrapper(curve);
    wrapper.RepairEnds(options->angular_tolerance, options->tolerance, true);
    repaired = wrapper.CreateEntity();
  }
  // Nothing was made, or the wrapper gave back the same curve: there is nothing to attach, and
  // deleting would hit the curve in use.
  if (repaired == MX_ENTITY_null || repaired == curve) return false;
  bool periodic = false;
  bool closed = false;
  // A curve that claims to be periodic but does not close contradicts itself and is refused. If
  // the flags cannot be read, the attachment decides.
  if (ToMXApi::Common::AskBCurveFlags(repaired, periodic, closed) == MX_ERROR_none && periodic &&
      !closed) {
    ToMXApi::Common::DeleteEntity(repaired);
    return false;
  }
  const std::array<MX_EDGE_t, 1> edges{edge};
  const std::array<MX_CURVE_t, 1> curves{repaired};
  if (AttachEdgeCurves(edges, curves, false) != MX_ERROR_none) {
    ToMXApi::Common::DeleteEntity(repaired);
    return false;
  }
  ToMXApi::Geom::DeleteWithOwners(curve);
  TrackGeometryChange(edge, MX_CLASS_edge);
  return true;
}

// Fits a new cone or torus to a face whose boundary has drifted from its surface. The face is left
// alone when its boundary lies within tolerance, and also when the deviation cannot be measured.
// Any class other than a cone is handled as a torus, so the caller must pass in only these two.
bool RemoveBodyErrors::RebuildConeOrTorusFace(MX_FACE_t face, MX_SURF_t surf,
                                              MX_CLASS_t surfClass) {
  const double tolerance = RepairTolerance();
  bool within = false;
  double deviation = 0.0;
  if (ToMXApi::Face::SurfDeviationFromBoundary(face, surf, tolerance, within, deviation) !=
          MX_ERROR_none ||
      within) {
    return false;
  }
  MX_SURF_t rebuilt = MX_ENTITY_null;
  bool sense = true;
  std::vector<bool> senses;
  if (surfClass == MX_CLASS_cone) {
    rebuilt =
        ToMXApi::Face::ReplaceConeSurf(face, tolerance, !From(behaviourVersion, Release(26, 0, 1)));
  } else {
    if (ToMXApi::Face::ReplaceTorusSurf(face, tolerance, rebuilt) != MX_ERROR_none ||
        rebuilt == MX_ENTITY_null) {
      return false;
    }
    // The new torus can face the other way from the old one, so its sense is worked out before it
    // goes on. Without an answer the torus is given up, since a wrong sense would turn the face
    // inside out.
    if (!TorusReplacementSense(face, rebuilt, sense, behaviourVersion)) {
      ToMXApi::Geom::DeleteIfUnused(rebuilt);
      return false;
    }
    senses.push_back(sense);
  }
  if (rebuilt == MX_ENTITY_null) return false;
  const std::array<MX_FACE_t, 1> faces{face};
  const std::array<MX_SURF_t, 1> surfs{rebuilt};
  std::array<bool, 1> senseArray{sense};
  // A cone passes no senses, as none was worked out for it. An empty `senses` is the sign for
  // that; `senseArray` exists because a std::vector<bool> packs its values and cannot be viewed as
  // a span of bool.
  if (ReplaceFaceSurfs(faces, surfs, senses.empty() ? std::span<const bool>{} : senseArray,
                       false) != MX_ERROR_none) {
    ToMXApi::Geom::DeleteIfUnused(rebuilt);
    return false;
  }
  // Other faces may still lie on the old surface, in which case it stays.
  ToMXApi::Geom::DeleteIfUnused(surf);
  TrackGeometryChange(face, MX_CLASS_face);
  return true;
}

}  // namespace mendrix
