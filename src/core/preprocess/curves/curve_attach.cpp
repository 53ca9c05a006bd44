/*
 * Puts replacement curves on the edges, nominal edges and fins that a CurvePrepCurve has listed as
 * users of its curve. AttachNewCurve offers one whole curve to all of them, SplitAtDiscontinuities
 * offers the pieces between the discontinuities, and AttachSubCurves makes a trimmed curve for
 * each user in turn. The user lists, the tolerance and the discontinuity parameters must have been
 * filled by Classify first. Each method handles edges, then nominal edges, then fins, and takes
 * changed users off their list, so what remains listed is still to be done. Curves that no user
 * took are deleted before the methods return or are left owned by the record.
 */
#include <algorithm>
#include <set>
#include <vector>

#include <vormel/curve.h>
#include <vormel/errors.h>
#include <vormel/spline_fit.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/imprints/curve_pieces.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/kw/spcurve/kw_spcurve.h"
#include "core/preprocess/curves/curve_prep_curve.h"
#include "kernel/common/entity.h"
#include "kernel/curve/creation.h"
#include "kernel/curve/queries.h"
#include "kernel/curve/users.h"
#include "kernel/edge/checks.h"
#include "kernel/edge/curves.h"
#include "kernel/edge/geometry.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/throwing/measures.h"

namespace mendrix {

namespace {

// The new curve, and its reversed copy made on first need, for the users that run either way.
class Targets {
 public:
  explicit Targets(MX_CURVE_t forward) : forward_(forward) {}
  // Users that run backwards share one reversed copy. If the copy cannot be made the result stays
  // null, so callers must test it before use.
  MX_CURVE_t For(bool sense) {
    if (sense) return forward_;
    if (reversed_ == MX_ENTITY_null) ToMXApi::Curve::MakeReversed(forward_, reversed_);
    return reversed_;
  }
  // Call this only after a replacement has worked. The flag is what keeps a curve in use from
  // being deleted later.
  void Attached(bool sense) { (sense ? forwardAttached_ : reversedAttached_) = true; }
  bool ForwardAttached() const { return forwardAttached_; }
  // A reversed copy that some user took now belongs to the model, so it is only forgotten here.
  // The next reversed user gets a fresh copy.
  void DeleteUnattachedReversed() {
    if (reversed_ != MX_ENTITY_null && !reversedAttached_) ToMXApi::Common::DeleteEntity(reversed_);
    reversed_ = MX_ENTITY_null;
    reversedAttached_ = false;
  }
  // Forgets the curves without deleting them.
  void Reset(MX_CURVE_t forward) {
    forward_ = forward;
    reversed_ = MX_ENTITY_null;
    forwardAttached_ = reversedAttached_ = false;
  }

 private:
  // This class never deletes the forward curve; AttachNewCurve does so itself after asking
  // ForwardAttached.
  MX_CURVE_t forward_;
  MX_CURVE_t reversed_ = MX_ENTITY_null;
  bool forwardAttached_ = false;
  bool reversedAttached_ = false;
};

// Runs after a loop has ended, because erasing from the list while it is being walked would
// invalidate the iteration. The rest keep their order: {4, 7, 9} without {7} becomes {4, 9}.
void Remove(std::vector<int>& list, const std::vector<int>& done) {
  std::erase_if(list,
                [&](int tag) { return std::find(done.begin(), done.end(), tag) != done.end(); });
}

}  // namespace

// Makes the new curve if none is held yet, then offers it to every listed user in the direction
// that user runs. Users that refuse it stay in their list. The result carries the kernel code from
// the loop over the edges only; the nominal edges and fins do not change it.
int CurvePrepCurve::AttachNewCurve() {
  if (!HasUsers()) return 0;
  if (newCurve == MX_ENTITY_null && (MakeNewCurve(nullptr) != 0 || newCurve == MX_ENTITY_null)) {
    return 914;
  }
  if (newCurve == MX_ENTITY_null) return 914;
  // Must be taken before the loops shrink the lists, or a fin left over after its edges were done
  // would pass for the only user.
  const bool singleFin = edges.empty() && nominalEdges.empty() && fins.size() == 1;
  Targets targets(newCurve);
  int result = 0;

  std::vector<int> done;
  for (const int edge : edges) {
    if (!exact) {
      // The precision leaves ten times the measured deviation as room but never exceeds the
      // tolerance. With a tolerance of 1e-5, a deviation of 2e-7 gives 2e-6, while one of 1e-5 is
      // capped at 1e-5.
      const double t = std::min(10 * deviation, tolerance);
      if ((result = ToMXApi::Edge::SetPrecision(edge, t, continuityWanted)) != MX_ERROR_none) {
        continue;
      }
      MX_CURVE_t nominal = MX_ENTITY_null;
      MX_INTERVAL_t range{};
      bool sense = true;
      // The nominal curve is asked for after the precision has been set. An edge that has none
      // counts as done without taking the new curve.
      if (ToMXApi::Edge::AskGeometryNominal(edge, nominal, range, sense) == MX_ERROR_none &&
          nominal != MX_ENTITY_null) {
        const MX_CURVE_t target = targets.For(sense);
        if (target == MX_ENTITY_null || !ReplaceEdgeNominalCurve(edge, target, t, false)) continue;
        targets.Attached(sense);
      }
      done.push_back(edge);
    } else {
      MX_CURVE_t own = MX_ENTITY_null;
      MX_LOGICAL_t sense = MX_LOGICAL_true;
      if ((result = ToMXApi::Edge::AskOrientedCurveRaw(edge, own, sense)) != MX_ERROR_none) {
        continue;
      }
      const bool forward = sense == MX_LOGICAL_true;
      const MX_CURVE_t target = targets.For(forward);
      if (target == MX_ENTITY_null ||
          !ReplaceEdgeCurve(edge, target, tolerance,
                            {.deleteOld = true, .smoothFinCurves = continuityWanted})) {
        continue;
      }
      targets.Attached(forward);
      done.push_back(edge);
    }
  }
  Remove(edges, done);
  changedEdges.insert(changedEdges.end(), done.begin(), done.end());

  done.clear();
  // These edges carry a precision already, and the larger of it and the tolerance is used so that
  // the replacement is not held to a tighter limit than the edge has. A precision of 5e-5 wins
  // over a tolerance of 1e-5.
  for (const int edge : nominalEdges) {
    double precision = 0.0;
    MX_CURVE_t nominal = MX_ENTITY_null;
    bool sense = true;
    if (ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none ||
        ToMXApi::Edge::AskCurveNominalOrCurve(edge, nominal, sense) != MX_ERROR_none) {
      continue;
    }
    const MX_CURVE_t target = targets.For(sense);
    if (target == MX_ENTITY_null ||
        !ReplaceEdgeNominalCurve(edge, target, std::max(precision, tolerance), false)) {
      continue;
    }
    targets.Attached(sense);
    done.push_back(edge);
  }
  Remove(nominalEdges, done);
  changedEdges.insert(changedEdges.end(), done.begin(), done.end());

  if (convert && hasDiscontinuities) {
    // The fins need a curve of their own in parameter space.
    targets.DeleteUnattachedReversed();
    // The curve fitted for the edges stays if an edge took it. Otherwise it must go now, because
    // the refit overwrites the only tag that leads to it.
    if (!targets.ForwardAttached()) ToMXApi::Common::DeleteEntity(newCurve);
    newCurve = MX_ENTITY_null;
    FitBCurve(nullptr, true);
    targets.Reset(newCurve);
  }

  done.clear();
  const bool late = IsVersionAtLeast(version, Release(38, 0, 0));
  for (const int fin : fins) {
    // The refit above, or a failed retry below, can leave no curve. The fins not yet handled then
    // stay listed.
    if (newCurve == MX_ENTITY_null) break;
    MX_CURVE_t own = MX_ENTITY_null;
    bool sense = true;
    MX_EDGE_t edge = MX_ENTITY_null;
    double precision = 0.0;
    bool hasOneFin = false;
    MX_INTERVAL_t range{};
    if (ToMXApi::Fin::AskOrientedCurve(fin, own, sense) != MX_ERROR_none ||
        ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none ||
        ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
      continue;
    }
    ToMXApi::Edge::IsType3701(edge, hasOneFin);
    ToMXApi::Fin::FindInterval(fin, range);

    // The mark is set anew for each fin, so a rollback undoes this fin's replacement and leaves
    // the earlier ones in place.
    ScopedMark mark;
    MX_CURVE_t target = targets.For(sense);
    if (target == MX_ENTITY_null ||
        !ReplaceEdgeCurveAndRepair(fin, target, std::max(precision, tolerance), false, false,
                                   !hasOneFin)) {
      continue;
    }
    targets.Attached(sense);
    double edgeDeviation = -1.0, separation = -1.0;
    // With -1 for an unknown deviation the test against the precision below fails, so the retry is
    // not entered on a measure that was never made.
    if (!MXCall::EdgeDeviation(edge, edgeDeviation)) edgeDeviation = -1.0;
    const bool separationKnown = MXCall::EdgeCheckVertexSeparation(edge, separation);
    bool retried = false, retryFailed = false;
    // The fitted curve may lie further from the edge than its precision allows. The precision is
    // raised to the deviation first, and only if that leads to trouble near the vertices or in the
    // faces is the curve refitted more tightly.
    if (late && singleFin && precision < edgeDeviation) {
      std::set<int> offending;
      const int code = ToMXApi::Edge::SetPrecisionOrCollect(edge, edgeDeviation, offending);
      double gap = 0.0;
      bool retry = false;
      if (!offending.empty() || code == MX_ERROR_bad_tolerance) {
        bool clashing = false;
        if (ToMXApi::Edge::HasClashingFaces(edge, clashing) == MX_ERROR_none && clashing &&
            separationKnown && separation <= edgeDeviation && separation - precision >= 2e-7) {
          retry = true;
          // Half the room between precision and vertex separation becomes the new fit tolerance.
          // Precision 1e-6, separation 3e-6 and deviation 5e-6 give a gap of 1e-6.
          gap = (separation - precision) * 0.5;
        }
      } else if (separationKnown && edgeDeviation > separation / 10) {
        bool crossing = false;
        if (ToMXApi::Edge::HasFaceWithFault13804(edge, crossing) == MX_ERROR_none && crossing &&
            separation - precision >= 1e-6) {
          retry = true;
          // Here the deviation is only more than a tenth of the separation, and a tenth of the
          // room is used. Precision 1e-6 and separation 1.1e-5 give a gap of 1e-6.
          gap = (separation - precision) * 0.1;
        }
      }
      if (retry) {
        retried = true;
        mark.RollBack();
        newCurve = MX_ENTITY_null;
        // The old tags must be forgotten before the refit, since the reversed copy was made after
        // the mark and the rollback takes it away.
        targets.Reset(MX_ENTITY_null);
        const double saved = tolerance;
        // The two conditions above keep the gap at 1e-7 or more, so SetTolerance takes it as given
        // and does not fall back to the options.
        SetTolerance(gap);
        FitBCurve(nullptr, true);
        targets.Reset(newCurve);
        MX_CURVE_t refit = targets.For(sense);
        if (refit != MX_ENTITY_null &&
            ReplaceEdgeCurveAndRepair(fin, refit, precision, false, false, !hasOneFin)) {
          targets.Attached(sense);
          // The gap is at most half the room, so the final precision stays below the vertex
          // separation: 1e-6 plus 1e-6 against 3e-6 in the first case.
          ToMXApi::Edge::SetPrecision(edge, gap + precision, false);
        } else {
          retryFailed = true;
        }
        tolerance = saved;
      }
    }
    // After a failed retry the fin has been rolled back, so it stays listed and its edge is not
    // reported as changed. A refitted curve that nobody took is deleted below.
    if (!(retried && retryFailed)) {
      done.push_back(fin);
      changedEdges.push_back(edge);
    }
  }
  Remove(fins, done);

  targets.DeleteUnattachedReversed();
  if (!HasUsers() || (convert && hasDiscontinuities)) {
    if (newCurve != MX_ENTITY_null && !targets.ForwardAttached()) {
      ToMXApi::Common::DeleteEntity(newCurve);
    }
    newCurve = MX_ENTITY_null;
    newCurveOwned = true;
  } else {
    // Once a user holds the forward curve the record must give up ownership, or its destructor
    // would delete geometry that is in use.
    newCurveOwned = !targets.ForwardAttached();
  }
  return result;
}

// Cuts the curve range at each discontinuity, makes a curve for each part and offers the whole set
// to each user. The parameters must be ascending: range 0 to 10 with 3 and 7 gives 0 to 3, 3 to 7
// and 7 to 10.
int CurvePrepCurve::SplitAtDiscontinuities() {
  std::vector<MX_INTERVAL_t> intervals;
  MX_INTERVAL_t current{curveRange.low, curveRange.high};
  for (const double p : discontinuityParams) {
    intervals.push_back({current.low, p});
    current = {p, curveRange.high};
  }
  intervals.push_back(current);
  if (intervals.size() < 2) return 0;

  int result = 0;
  std::vector<int> pieces;
  for (MX_INTERVAL_t part : intervals) {
    MX_CURVE_t piece = MX_ENTITY_null;
    if (curveClass == MX_CLASS_spcurve) {
      bool isPeriodic = false;
      if (part.low - part.high <= 1e-8 &&
          ToMXApi::Curve::IsPeriodic(curve, isPeriodic) == MX_ERROR_none && isPeriodic &&
          (curveRange.low - part.low > 1e-8 || part.high - curveRange.high > 1e-8)) {
        // A part of a periodic curve that reaches outside the curve's own range is replaced by
        // that whole range, the same rule as in PeriodicInterval.
        part = curveRange;
      }
      result = MakeSPCurveOverInterval(curve, part, piece);
    } else {
      const MX_BCURVE_create_fitted_o_t options{.o_t_version = 2,
                                                .source = MX_FIT_source_curve,
                                                .curve = curve,
                                                .interval = part,
                                                .tolerance = 1e-6,
                                                .angular_tolerance = 1e-8,
                                                .allow_rational = MX_LOGICAL_false};
      MX_FIT_r_t fit{};
      result = MX_BCURVE_create_fitted(&options, &piece, &fit);
      if (result != MX_ERROR_none) piece = MX_ENTITY_null;
      if (piece != MX_ENTITY_null && representationConstraints != nullptr) {
        const MX_GEOM_t constrained = ApplyRepresentationConstraints(constraints, piece);
        if (constrained != piece) {
          ToMXApi::Common::DeleteEntity(piece);
          piece = constrained;
        }
      }
    }
    // A piece that could not be made is still stored, as null, so the list keeps one entry per
    // interval in curve order.
    pieces.push_back(piece);
  }

  int most = 0;
  // The replace call returns how many pieces the user took. Zero means it was left alone and stays
  // listed.
  auto finish = [&](std::vector<int>& users, auto replace) {
    std::vector<int> done;
    for (const int user : users) {
      const int used = replace(user);
      most = std::max(most, used);
      if (used > 0) done.push_back(user);
    }
    Remove(users, done);
  };
  finish(edges, [&](int edge) { return ReplaceEdgeCurveByPieces(edge, pieces, 1e-8); });
  finish(nominalEdges, [&](int edge) {
    double precision = 0.0;
    ToMXApi::Edge::AskPrecision(edge, precision);
    return ImprintPointsOnEdges(edge, pieces, precision);
  });
  const double finTolerance = ensureContinuity != nullptr ? ensureContinuity->tolerance : 0.0;
  finish(fins, [&](int fin) { return ReplaceFinCurveByPieces(fin, pieces, finTolerance); });
  // Leftovers are looked for only when no user took as many pieces as there are. Each piece is
  // then deleted only if the kernel reports no users for it.
  if (most < static_cast<int>(pieces.size())) {
    for (const int piece : pieces) {
      int users = 0;
      if (piece != MX_ENTITY_null && ToMXApi::Curve::CountUsers(piece, users) == MX_ERROR_none &&
          users == 0) {
        ToMXApi::Common::DeleteEntity(piece);
      }
    }
  }
  return result;
}

// Gives each user its own trimmed curve, for users whose interval avoids the discontinuities. It
// returns 0 on each path; success shows in the lists and in changedEdges.
int CurvePrepCurve::AttachSubCurves() {
  if (!hasDiscontinuities) return 0;
  // On a periodic curve the edge must pass the two-vertex test as well; a failed query counts as
  // not passing.
  auto splittable = [&](MX_EDGE_t edge) {
    bool twoVertices = false;
    return !periodic ||
           (ToMXApi::Edge::IsFinsType3650(edge, twoVertices) == MX_ERROR_none && twoVertices);
  };
  // Puts the sub-curve, or its reversed copy, on a user; true when that worked.
  auto attach = [&](bool sense, auto replace) {
    MX_CURVE_t reversed = MX_ENTITY_null;
    MX_CURVE_t target = subCurve;
    if (!sense) {
      ToMXApi::Curve::MakeReversed(subCurve, reversed);
      target = reversed;
    }
    if (target != MX_ENTITY_null && replace(target)) {
      // The user took the reversed copy, so the forward sub-curve is left over. On failure both
      // are deleted, which means callers must not use subCurve again and clear it after each user.
      if (!sense) ToMXApi::Common::DeleteEntity(subCurve);
      return true;
    }
    if (reversed != MX_ENTITY_null) ToMXApi::Common::DeleteEntity(reversed);
    ToMXApi::Common::DeleteEntity(subCurve);
    return false;
  };

  std::vector<int> done;
  for (const int edge : edges) {
    MX_CURVE_t own = MX_ENTITY_null;
    MX_LOGICAL_t sense = MX_LOGICAL_true;
    if (ToMXApi::Edge::AskOrientedCurveRaw(edge, own, sense) != MX_ERROR_none) continue;
    // MakeSubCurve trims whatever curve the member holds, so it has to be set to this user's own
    // curve first.
    curve = own;
    MX_INTERVAL_t range{};
    if (!splittable(edge) || ToMXApi::Edge::FindInterval(edge, range) != MX_ERROR_none) continue;
    MakeSubCurve(&range);
    // No sub-curve means that the user spans the whole curve, touches a discontinuity or could not
    // be trimmed. It stays listed.
    if (subCurve == MX_ENTITY_null) continue;
    if (attach(sense == MX_LOGICAL_true, [&](MX_CURVE_t target) {
          return ReplaceEdgeCurve(edge, target, tolerance,
                                  {.deleteOld = true, .smoothFinCurves = continuityWanted});
        })) {
      done.push_back(edge);
    }
    subCurve = MX_ENTITY_null;
  }
  Remove(edges, done);
  changedEdges.insert(changedEdges.end(), done.begin(), done.end());

  done.clear();
  for (const int edge : nominalEdges) {
    MX_CURVE_t nominal = MX_ENTITY_null;
    bool sense = true;
    double precision = 0.0;
    MX_INTERVAL_t range{};
    if (ToMXApi::Edge::AskCurveNominalOrCurve(edge, nominal, sense) != MX_ERROR_none) continue;
    curve = nominal;
    if (!splittable(edge) || ToMXApi::Edge::FindInterval(edge, range) != MX_ERROR_none ||
        ToMXApi::Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
      continue;
    }
    MakeSubCurve(&range);
    if (subCurve == MX_ENTITY_null) continue;
    if (attach(sense, [&](MX_CURVE_t target) {
          return ReplaceEdgeNominalCurve(edge, target, std::max(precision, tolerance), false);
        })) {
      changedEdges.push_back(edge);
      // Before 33.0.8 a nominal edge that was changed stays in nominalEdges as well, so it still
      // counts as a user afterwards.
      if (IsVersionAtLeast(version, Release(33, 0, 8))) done.push_back(edge);
    }
    subCurve = MX_ENTITY_null;
  }
  Remove(nominalEdges, done);

  done.clear();
  for (const int fin : fins) {
    MX_EDGE_t edge = MX_ENTITY_null;
    MX_CURVE_t own = MX_ENTITY_null;
    bool sense = true;
    MX_INTERVAL_t range{};
    double precision = 0.0;
    bool hasOneFin = false;
    if (ToMXApi::Fin::AskEdge(fin, edge) != MX_ERROR_none || !splittable(edge) ||
        ToMXApi::Fin::AskOrientedCurve(fin, own, sense) != MX_ERROR_none ||
        ToMXApi::Fin::FindInterval(fin, range) != MX_ERROR_none) {
      continue;
    }
    curve = own;
    MakeSubCurve(&range);
    if (subCurve == MX_ENTITY_null) continue;
    ToMXApi::Edge::AskPrecision(edge, precision);
    ToMXApi::Edge::IsType3701(edge, hasOneFin);
    if (attach(sense, [&](MX_CURVE_t target) {
          return ReplaceEdgeCurveAndRepair(fin, target, std::max(precision, tolerance), false,
                                           false, !hasOneFin);
        })) {
      changedEdges.push_back(edge);
      done.push_back(fin);
    }
    subCurve = MX_ENTITY_null;
  }
  Remove(fins, done);
  subCurve = MX_ENTITY_null;
  return 0;
}

}  // namespace mendrix
