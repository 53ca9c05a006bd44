/*
 * Tightens tolerant edges by extending the surfaces beside them and having the kernel replace the
 * faces' surfaces at a smaller tolerance. The edges are scanned for fins, a parameter box is grown
 * for each surface that is to be extended, and copies extended to those boxes are put on the
 * faces. Polylines sampled before the replacement are compared with the edges after it, and edges
 * that moved are left out of a second try. Precisions are reset at the end, and the behaviour
 * number switches single steps on or off.
 */
#include "core/healutil/tightening/tolerant_edge_tightening.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>

#include <vormel/errors.h>
#include <vormel/surface.h>

#include "api/scoped_mark.h"
#include "api/version.h"
#include "core/healutil/precision/edge_precision_lowering.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/healutil/tightening/edge_deletion.h"
#include "core/util/polyline/polyline.h"
#include "kernel/common/entity.h"
#include "kernel/edge/deletion.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/queries.h"
#include "kernel/face/replace_drivers.h"
#include "kernel/fin/parameters.h"
#include "kernel/fin/topology.h"
#include "kernel/geom/copy.h"
#include "kernel/geom/ownership.h"
#include "kernel/scoped_geom.h"
#include "kernel/surf/boxes.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/discontinuities.h"
#include "kernel/surf/edits.h"
#include "kernel/surf/evaluation.h"
#include "kernel/surf/parameterisation.h"
#include "kernel/values/thresholds.h"
#include "kernel/vertex/edges.h"
#include "kernel/vertex/precision.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

bool OptimisesEachListedEdge(int behaviour) {
  return !IsVersionAtLeast(behaviour, Release(27, 1, 0));
}
bool ResetsRoundTheVertices(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(29, 0, 0));
}
bool KeepsGoingAfterAFailedReplacement(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(30, 0, 0));
}
bool SpotsElementarySurfaces(int behaviour) {
  return IsVersionAtLeast(behaviour, Release(37, 1, 8));
}
bool DropsDeadEdges(int behaviour) { return IsVersionAtLeast(behaviour, Release(38, 1, 1)); }

constexpr double kMarginFactor = 1.05;
constexpr double kExtensionAllowance = 0.01;  // of the range, beyond what the box needs
constexpr double kSampleShare = 0.33;         // of the precision, as the chordal tolerance
constexpr int kSampleLimit = 200;
constexpr double kReplaceShare = 0.7;  // of the largest precision, as the tolerance
constexpr double kLeastReplaceTolerance = 1e-7;
constexpr double kResetGapLimit = 5e-7;
// Length that an edge that is gone may have had, in precisions, and still count as not moved.
constexpr double kVanishingLength = 40;
// Lengths of old and new samples further apart than this ratio mean the edge moved.
constexpr double kLengthRatio = 0.5714;

// Before 30.0 the limit is 0, the same value as the default argument of SampleEdgeChordal.
int SampleLimit(int behaviour) {
  return KeepsGoingAfterAFailedReplacement(behaviour) ? kSampleLimit : 0;
}

// One fin of a tolerant edge, with the edge's precision and the surface and sense of the face it
// bounds.
struct FinRecord {
  MX_FIN_t fin = 0;
  double precision = 0.0;
  MX_FACE_t face = 0;
  MX_SURF_t surf = 0;
  bool sense = true;
};

// Holds the state of one run. The steps depend on their order: the records feed the boxes, the
// boxes the extended copies, and these the replacement. The list of edges is the caller's own, so
// edges erased from it stay erased after the call.
class NarrowTopologyTightening {
 public:
  NarrowTopologyTightening(std::vector<int>& edges, int behaviour)
      : edges_(edges), behaviour_(behaviour) {}

  bool Run() {
    ScanEdges();
    if (ok_) GrowBoxes();
    // The mark is made only if the scan and the boxes succeeded. Edges deleted during the scan lie
    // before it, so a roll back does not bring them back.
    ScopedMark outer(ok_);
    if (!outer.Exists()) ok_ = false;
    if (ok_) {
      ExtendSurfaces();
      Replace();
    }
    // A replacement that failed can still lead here: from 30.0 Replace leaves ok_ set in that
    // case.
    if (ok_) ResetPrecisions();
    if (!ok_) outer.RollBack();
    return ok_;
  }

 private:
  // Erases what is gone or deleted here; records the fins of the tolerant edges.
  void ScanEdges() {
    // The index stays put after an erasure, because the next edge has moved into its place.
    for (std::size_t i = 0; i < edges_.size();) {
      if (LeavesTheList(edges_[i])) {
        edges_.erase(edges_.begin() + static_cast<std::ptrdiff_t>(i));
        continue;
      }
      RecordFins(edges_[i]);
      ++i;
    }
  }

  // Not a plain test: a laminar edge is deleted from the model here, and true means that it is
  // gone.
  bool LeavesTheList(MX_EDGE_t edge) const {
    if (!Common::EntityExists(edge) && DropsDeadEdges(behaviour_)) return true;
    if (!KeepsGoingAfterAFailedReplacement(behaviour_)) return false;
    bool laminar = false;
    if (Edge::IsLaminar(edge, laminar) != MX_ERROR_none || !laminar) return false;
    // The guarded deletion comes first; the Euler deletion is a fallback that exists only from
    // 38.1.1.
    if (Edge::DeleteGuarded(edge, /*underMark=*/true) == MX_ERROR_none) return true;
    return DropsDeadEdges(behaviour_) && DeleteEdge(edge);
  }

  void RecordFins(MX_EDGE_t edge) {
    double precision = 0.0;
    std::vector<int> fins;
    if (Edge::AskPrecision(edge, precision) != MX_ERROR_none) {
      ok_ = false;
      return;
    }
    // Edges at the exact precision have nothing to tighten; they stay in the list but give no
    // records.
    if (precision <= kExactPrecision) return;
    if (Edge::AskFinsVector(edge, fins) != MX_ERROR_none) {
      ok_ = false;
      return;
    }
    // An edge with fewer than two fins does not lie between faces and is passed over without a
    // failure.
    if (fins.size() < 2) return;
    bool analytic = true;
    for (const MX_FIN_t fin : fins) {
      if (!ok_) return;
      FinRecord record{.fin = fin, .precision = precision};
      if (Fin::AskFace(fin, record.face) != MX_ERROR_none ||
          Face::AskOrientedSurf(record.face, record.surf, record.sense) != MX_ERROR_none ||
          record.surf == 0) {
        ok_ = false;
        return;
      }
      bool elementary = false;
      // Before 37.1.8 no surface is marked elementary, so each recorded surface gets a box and
      // analyticEdges_ stays empty.
      if (SpotsElementarySurfaces(behaviour_) &&
          Surf::IsElementary(record.surf, elementary) == MX_ERROR_none && elementary) {
        elementary_.insert(record.surf);
      } else {
        analytic = false;
      }
      records_.push_back(record);
    }
    // Reached with analytic still true only if all the fins lie on elementary surfaces; one other
    // surface is enough to clear it.
    if (analytic) analyticEdges_.push_back(edge);
  }

  void GrowBoxes() {
    for (const FinRecord& record : records_) {
      // Elementary surfaces are neither extended nor replaced, so they need no box.
      if (elementary_.contains(record.surf)) continue;
      // Fins on the same surface share one box. The first starts from the surface's own box and
      // each later one widens what is there.
      auto found = boxes_.find(record.surf);
      MX_UVBOX_t box{};
      if (found != boxes_.end()) {
        box = found->second;
      } else if (Surf::AskUVBox(record.surf, box) != MX_ERROR_none) {
        ok_ = false;
        return;
      }
      if (!GrowSurfUVBoxByFin(record.fin, record.surf, record.precision, box)) {
        ok_ = false;
        return;
      }
      boxes_[record.surf] = box;
    }
  }

  void ExtendSurfaces() {
    for (const auto& [surf, box] : boxes_) {
      bool smooth = true;
      // If the kernel cannot tell, the surface is extended as a smooth one.
      if (Surf::IsSmooth(surf, smooth) != MX_ERROR_none) smooth = true;
      MX_SURF_t extended = 0;
      // No entry is made when the copy failed or when none was needed; ListReplacements then falls
      // back on the surface itself.
      if (MakeExtendedSurfCopy(surf, smooth, box, extended) && extended != 0)
        extended_[surf] = extended;
    }
  }

  struct Replacement {
    std::vector<int> faces, surfs;
    std::vector<bool> senses;
    double maxPrecision = 0.0;
  };

  Replacement ListReplacements() const {
    Replacement lists;
    std::set<int> seen;
    for (const FinRecord& record : records_) {
      // A face may have several recorded fins but must be listed once. The surface is tested
      // first, so faces on elementary surfaces never enter the set.
      if (elementary_.contains(record.surf) || !seen.insert(record.face).second) continue;
      const auto extended = extended_.find(record.surf);
      lists.faces.push_back(record.face);
      lists.surfs.push_back(extended != extended_.end() ? extended->second : record.surf);
      lists.senses.push_back(record.sense);
      lists.maxPrecision = std::max(lists.maxPrecision, record.precision);
    }
    return lists;
  }

  bool TryReplacement(const Replacement& lists, ScopedMark& mark) {
    // A largest precision of 1e-5 gives 7e-6. Below about 1.4e-7 the floor of 1e-7 takes over.
    const double tolerance = std::max(kReplaceShare * lists.maxPrecision, kLeastReplaceTolerance);
    const bool acceptFaulty = DropsDeadEdges(behaviour_);
    if (Face::ReplaceSurfsRecursive(lists.faces, lists.surfs, lists.senses, tolerance, &edges_,
                                    acceptFaulty) != MX_ERROR_none)
      return false;
    std::vector<int> moved;
    // The kernel's success alone is not enough: an edge may have been recomputed somewhere else,
    // which only the samples taken beforehand can show.
    FindEdgesMovedFromSamples(edges_, polylines_, deviations_, lists.maxPrecision, moved,
                              behaviour_);
    if (moved.empty()) return true;
    // The second try must start from the model as it was before the first one, and it leaves the
    // moved edges out of its list. Its result is not compared with the samples again.
    if (!mark.RollBack()) return false;
    std::vector<int> steady = edges_;
    for (const MX_EDGE_t edge : moved)
      if (const auto at = std::ranges::find(steady, edge); at != steady.end()) steady.erase(at);
    return Face::ReplaceSurfsRecursive(lists.faces, lists.surfs, lists.senses, tolerance, &steady,
                                       acceptFaulty) == MX_ERROR_none;
  }

  void Replace() {
    const Replacement lists = ListReplacements();
    // Nothing to replace is a success, as when all the recorded surfaces are elementary; the
    // precisions are still reset.
    if (lists.faces.empty()) return;
    // Has to happen before the replacement, since these polylines are the only record of where the
    // edges ran.
    bool replaced =
        SampleEdgePolylines(edges_, lists.maxPrecision, polylines_, deviations_, behaviour_);
    // Lies inside the mark made by Run, so that a failed replacement can be undone alone.
    ScopedMark mark(replaced);
    replaced = replaced && mark.Exists() && TryReplacement(lists, mark);
    if (!replaced && KeepsGoingAfterAFailedReplacement(behaviour_)) {
      mark.RollBack();
      // The copies were made before the inner mark, so rolling back to it leaves them in the model
      // with no face using them.
      for (const auto& [surf, copy] : extended_) Geom::DeleteSingle(copy);
    }
    // Before 30.0 a failed replacement fails the whole run, and Run then rolls back to its own
    // mark.
    if (!replaced && !KeepsGoingAfterAFailedReplacement(behaviour_)) ok_ = false;
  }

  void ResetPrecisions() {
    // These edges lie outside the surface replacement, so their precision is reset directly.
    for (const MX_EDGE_t edge : analyticEdges_) Edge::ResetPrecisionGuarded(edge, true);
    std::set<int> vertices;
    // A failed query may leave a partial set, which is dropped; the loops over vertices then do
    // nothing.
    if (Edge::AskVerticesOfEdgesSet(edges_, vertices) != MX_ERROR_none) vertices.clear();
    if (ResetsRoundTheVertices(behaviour_)) {
      std::set<int> around;
      // From 29.0 the reset covers each edge that meets a vertex of the list, including edges that
      // were not listed.
      if (Vertex::AskEdgesOfVerticesSetFrom(vertices, around) == MX_ERROR_none)
        for (const MX_EDGE_t edge : around) ResetEdgePrecision(edge, behaviour_, kResetGapLimit);
    } else {
      for (const MX_EDGE_t edge : edges_) {
        // Up to 27.1 the kernel optimises each listed edge; from there until 29.0 the listed edges
        // are reset with the gap limit.
        if (OptimisesEachListedEdge(behaviour_)) {
          Edge::OptimisePrecision(edge);
        } else {
          ResetEdgePrecision(edge, behaviour_, kResetGapLimit);
        }
      }
    }
    // Vertices come last, after the edges that meet there have their new precisions.
    for (const MX_VERTEX_t vertex : vertices) Vertex::OptimiseAndSetPrecision(vertex);
  }

  std::vector<int>& edges_;
  int behaviour_;
  bool ok_ = true;
  std::vector<FinRecord> records_;
  std::set<int> elementary_;
  std::map<int, MX_UVBOX_t> boxes_;    // by surface
  std::map<int, MX_SURF_t> extended_;  // by surface
  std::vector<int> analyticEdges_;     // lying only between elementary surfaces
  EdgePolylines polylines_;
  ChordDeviations deviations_;
};

// The deviation of the samples at a point: its chord's, or the mean of the two chords at it.
double PointDeviation(const std::vector<double>& deviations, std::size_t index) {
  // There is one deviation per chord and so one fewer than points. For chords {1, 3} the three
  // points get 1, 2 and 3.
  if (deviations.empty()) return 0.0;
  if (index == 0) return deviations.front();
  if (index >= deviations.size()) return deviations.back();
  return (deviations[index - 1] + deviations[index]) / 2;
}

// At a polyline parameter: a point's deviation there, or that of the chord it falls in.
double DeviationAt(const std::vector<double>& deviations, double param) {
  const double whole = std::floor(param);
  // Clamped before the cast, because converting a negative double to an unsigned type is
  // undefined. For chords {1, 3}, parameter 1.5 falls in the second chord and gives 3, while 1.0
  // is a point and gives 2.
  const std::size_t index = static_cast<std::size_t>(std::max(whole, 0.0));
  if (param - whole < kParamResolution) return PointDeviation(deviations, index);
  return deviations.empty() ? 0.0 : deviations[std::min(index, deviations.size() - 1)];
}

// Whether some point of `tested` lies off `reference` by more than the samples' deviations and
// twice the precision allow.
bool DepartsFrom(const std::vector<MX_VECTOR_t>& tested,
                 const std::vector<double>& testedDeviations,
                 const std::vector<MX_VECTOR_t>& reference,
                 const std::vector<double>& referenceDeviations, double precision) {
  for (std::size_t j = 0; j < tested.size(); ++j) {
    double t = 0.0;
    const double d = PointPolylineDistance(tested[j], reference, &t);
    const double referenceDeviation = DeviationAt(referenceDeviations, t);
    // With precision 1e-5, a distance of 2.5e-5 leaves 5e-6 after the allowance, which deviations
    // of 3e-6 on each side cover.
    if (d - 2 * precision <= PointDeviation(testedDeviations, j) + referenceDeviation) continue;
    const double last = static_cast<double>(reference.size()) - 1;
    // The nearest place is inside the reference, so the point really lies off to the side and not
    // beyond an end.
    if (std::abs(t) > kParamResolution && std::abs(t - last) > kParamResolution) return true;
    // Beyond an end of the reference: measure its end against the tested polyline instead.
    MX_VECTOR_t end{};
    if (!PointAtParamOnPolyline(reference, t, end)) return true;
    double back = 0.0;
    const double d2 = PointPolylineDistance(end, tested, &back);
    // A polyline that only overruns the reference passes, because the reference's end still lies
    // on it. How much the length may change is left to the ratio test in
    // FindEdgesMovedFromSamples.
    if (d2 - 2 * precision > referenceDeviation + DeviationAt(testedDeviations, back)) return true;
  }
  return false;
}

}  // namespace

bool RemoveNarrowFeatureTopology(std::vector<int>& edges, int behaviour) {
  return NarrowTopologyTightening(edges, behaviour).Run();
}

bool GrowSurfUVBoxByFin(MX_FIN_t fin, MX_SURF_t surf, double precision, MX_UVBOX_t& box) {
  MX_UVBOX_t finBox{};
  MX_INTERVAL_t uScale{}, vScale{};
  bool uPeriodic = false, vPeriodic = false;
  std::array<bool, 2> uCollapsed{}, vCollapsed{};
  if (Fin::FindUVBoxGuarded(fin, finBox) != MX_ERROR_none ||
      Surf::AskDerivativeScales(surf, finBox, uScale, vScale) != MX_ERROR_none ||
      Surf::AskParams(surf, uPeriodic, vPeriodic, uCollapsed, vCollapsed) != MX_ERROR_none)
    return false;
  // Turns a length into a parameter step by the smallest derivative, which gives the widest
  // margin: precision 1e-5 and scale 2 give 5.25e-6. The lower bound keeps a vanishing derivative
  // from dividing by zero.
  const double du = kMarginFactor * precision / std::max(uScale.low, kParamResolution);
  const double dv = kMarginFactor * precision / std::max(vScale.low, kParamResolution);
  if (!uPeriodic) {
    // The box only grows, so the caller must pass in a valid one. A collapsed side is left alone,
    // since the surface shrinks to a point there.
    if (!uCollapsed[0]) box.umin = std::min(box.umin, finBox.umin - du);
    if (!uCollapsed[1]) box.umax = std::max(box.umax, finBox.umax + du);
  }
  // The u sides are already done at this point; a periodic direction has no ends to move.
  if (vPeriodic) return true;
  if (!vCollapsed[0]) box.vmin = std::min(box.vmin, finBox.vmin - dv);
  if (!vCollapsed[1]) box.vmax = std::max(box.vmax, finBox.vmax + dv);
  return true;
}

bool MakeExtendedSurfCopy(MX_SURF_t surf, bool smooth, const MX_UVBOX_t& box, MX_SURF_t& extended) {
  extended = 0;
  bool uPeriodic = false, vPeriodic = false;
  std::array<bool, 2> uCollapsed{}, vCollapsed{};
  MX_UVBOX_t range{};
  // The range is where the surface ends now; the box is where it has to reach.
  if (Surf::AskParams(surf, uPeriodic, vPeriodic, uCollapsed, vCollapsed, &range) != MX_ERROR_none)
    return false;
  // How far each side must go out, as a share of the range.
  const auto share = [](bool collapsed, double beyond, double span) {
    // For a range from 0 to 10 and a box up to 10.5 the share is 0.05 + 0.01 = 0.06. A side that
    // already reaches far enough gets 0, without the allowance.
    return !collapsed && beyond > kParamResolution ? beyond / span + kExtensionAllowance : 0.0;
  };
  // In the order that Surf::Extend takes them: low u, high u, low v, high v.
  std::array<double, 4> fractions{};
  if (!uPeriodic) {
    const double span = range.umax - range.umin;
    fractions[0] = share(uCollapsed[0], range.umin - box.umin, span);
    fractions[1] = share(uCollapsed[1], box.umax - range.umax, span);
  }
  if (!vPeriodic) {
    const double span = range.vmax - range.vmin;
    fractions[2] = share(vCollapsed[0], range.vmin - box.vmin, span);
    fractions[3] = share(vCollapsed[1], box.vmax - range.vmax, span);
  }
  // The surface already covers the box. The result is true with extended still 0, which callers
  // must tell apart from a copy.
  if (std::ranges::all_of(fractions, [](double f) { return std::abs(f) < kParamResolution; }))
    return true;
  ScopedSingleGeomTag copy;
  // A partial extension is accepted too, so the copy may end short of the box.
  MX_SURF_EXTENDED_t status = MX_SURF_EXTENDED_not_yet;
  if (Geom::CopyInPartition(surf, copy.Out()) != MX_ERROR_none ||
      Surf::Extend(copy.Get(), smooth ? MX_EXTENSION_SHAPE_smooth : MX_EXTENSION_SHAPE_linear,
                   fractions[0], fractions[1], fractions[2], fractions[3],
                   status) != MX_ERROR_none ||
      (status != MX_SURF_EXTENDED_fully && status != MX_SURF_EXTENDED_partly))
    return false;
  // From here the caller owns the copy; on the failing paths above it stays with the scoped tag.
  extended = copy.Release();
  return true;
}

bool SampleEdgePolylines(const std::vector<int>& edges, double precision, EdgePolylines& polylines,
                         ChordDeviations& deviations, int behaviour) {
  polylines.clear();
  deviations.clear();
  bool all = true;
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_VECTOR_t> points;
    std::vector<double> chords;
    if (!SampleEdgeChordal(edge, kSampleShare * precision, points, &chords, false, ClipEnds::kNone,
                           SampleLimit(behaviour))) {
      // A failed edge leaves no gap in the lists, so later polylines no longer share the index of
      // their edge. The lists may be paired with the edges only when the result is true, and
      // Replace goes on only then.
      all = false;
      continue;
    }
    polylines.push_back(std::move(points));
    deviations.push_back(std::move(chords));
  }
  return all;
}

bool FindEdgesMovedFromSamples(const std::vector<int>& edges, const EdgePolylines& polylines,
                               const ChordDeviations& deviations, double precision,
                               std::vector<int>& moved, int behaviour) {
  moved.clear();
  const auto markMoved = [&](MX_EDGE_t edge) {
    // An edge listed twice is reported once.
    if (std::ranges::find(moved, edge) == moved.end()) moved.push_back(edge);
  };
  // Pairs by index, so the edges must be in the order in which they were sampled.
  for (std::size_t i = 0; i < edges.size() && i < polylines.size(); ++i) {
    const MX_EDGE_t edge = edges[i];
    const std::vector<MX_VECTOR_t>& before = polylines[i];
    const std::vector<double>& beforeChords = deviations[i];
    const double oldLength = PolylineLength(before);
    if (!Common::EntityExists(edge)) {
      // An edge may vanish if it was short: for precision 1e-5, up to about 4e-4 long.
      if (oldLength - kVanishingLength * precision > kLinearResolution) markMoved(edge);
      continue;
    }
    std::vector<MX_VECTOR_t> after;
    std::vector<double> afterChords;
    // The same tolerance and limit as for the earlier samples, so that the two polylines are
    // comparable. An edge that can no longer be sampled counts as moved.
    if (!SampleEdgeChordal(edge, kSampleShare * precision, after, &afterChords, false,
                           ClipEnds::kNone, SampleLimit(behaviour))) {
      markMoved(edge);
      continue;
    }
    const double newLength = PolylineLength(after);
    // The zero test comes first and so keeps the ratio's divisor above zero. Lengths 10 and 5 give
    // 0.5 and mean moved; 10 and 6 give 0.6 and go on to the distance tests. These run both ways,
    // since a detour in one polyline may show only when its own points are tested.
    if (std::abs(newLength) < kLinearResolution ||
        std::min(oldLength, newLength) / std::max(oldLength, newLength) <= kLengthRatio ||
        DepartsFrom(after, afterChords, before, beforeChords, precision) ||
        DepartsFrom(before, beforeChords, after, afterChords, precision))
      markMoved(edge);
  }
  // The findings are in `moved`; a failed sampling is reported there and not by the result.
  return true;
}

}  // namespace mendrix
