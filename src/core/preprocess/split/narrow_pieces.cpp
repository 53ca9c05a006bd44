/*
 * Predicts which pieces of a cut periodic face would come out narrow on the surface, and treats
 * such pieces once they exist. Before a cut, CountNarrowPieces has NarrowPieceBoxes divide the
 * face's parameter box through SplitIntervals and judges the suspect boxes by their size in
 * tolerances. After a cut, FixNarrowPieces measures the real faces the same way and either removes
 * a sliver through RemoveSliverPiece or changes its edge precisions. The sizes are estimates,
 * parameter width times derivative scale.
 */
#include <cmath>
#include <optional>
#include <set>
#include <vector>

#include <vormel/errors.h>
#include <vormel/precision.h>

#include "api/scoped_mark.h"
#include "core/healutil/precision/face_edge_precisions.h"
#include "core/healutil/precision/vertex_tolerance.h"
#include "core/kw/face.h"
#include "core/preprocess/split/periodic_face_splitter.h"
#include "core/smallent/slivers/sliver_face_record.h"
#include "core/util/params/periodic.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/face_lists.h"
#include "kernel/face/measures.h"
#include "kernel/surf/evaluation.h"

namespace mendrix {

namespace {

// Tolerances of smaller magnitude count as zero and end the work early, before anything is divided
// by them.
constexpr double kLeastTolerance = 1e-8;
// A derivative scale below this means the piece touches a point to which a side collapses.
constexpr double kDegenerateScale = 1e-8;
// A piece longer than this many tolerances both ways is not narrow.
constexpr double kWideExtent = 100.0;

// The extents of a box measured on the surface in tolerances, by the smallest and the largest
// derivative scale.
struct Extents {
  // The a values use the smallest scale and the b values the largest, so a large a shows a piece
  // to be wide and a small b shows it to be thin.
  double au, bu, av, bv;
  bool degenerate;
};

// With du = 0.5, a u scale from 2 to 4 and a tolerance of 0.01, au is 100 and bu is 200.
Extents MeasureExtents(const MX_UVBOX_t& box, const MX_INTERVAL_t& uScale,
                       const MX_INTERVAL_t& vScale, double tolerance) {
  const double du = box.umax - box.umin;
  const double dv = box.vmax - box.vmin;
  return {du * uScale.low / tolerance, du * uScale.high / tolerance, dv * vScale.low / tolerance,
          dv * vScale.high / tolerance,
          uScale.low < kDegenerateScale || vScale.low < kDegenerateScale};
}

}  // namespace

// Yields one to three adjoining intervals. On a surface range of 0 to 4, a face from 3 to 6.5 cut
// at seam and half gives 3 to 4, 4 to 6 and 6 to 6.5; one from 1 to 4.5 gives 1 to 2, 2 to 4 and 4
// to 4.5.
bool PeriodicFaceSplitter::SplitIntervals(MX_INTERVAL_t faceRange, MX_INTERVAL_t surfRange,
                                          bool seam, bool half, int& count,
                                          std::array<MX_INTERVAL_t, 3>& intervals) {
  const double s0 = surfRange.low, s1 = surfRange.high;
  const double period = s1 - s0;
  const double mid = (s0 + s1) / 2;
  double f0 = faceRange.low, f1 = faceRange.high;
  if (!seam && !half) {
    count = 1;
    intervals[0] = {f0, f1};
    return true;
  }
  // The cases below expect f0 inside the surface's own period, while f1 may run past s1.
  WrapPeriodicParamWithShift(s0, s1, f0, f1);
  const bool full = std::fabs((f1 - f0) - period) < 1e-11;
  if (seam && half) {
    if (full) {
      count = 2;
      intervals[0] = {s0, mid};
      intervals[1] = {mid, s1};
    } else {
      const double a = f0 > mid ? s1 : mid;
      const double b = f0 > mid ? mid + period : s1;
      count = 3;
      intervals[0] = {f0, a};
      intervals[1] = {a, b};
      intervals[2] = {b, f1};
    }
  } else if (seam) {
    if (full) {
      count = 1;
      intervals[0] = {s0, s1};
    } else {
      count = 2;
      intervals[0] = {f0, s1};
      intervals[1] = {s1, f1};
    }
  } else {
    // The half line recurs one period later, so a face that starts beyond it is cut at the next
    // one: 3 to 6.5 on a range of 0 to 4 is cut at 6.
    const double a = f0 > mid ? mid + period : mid;
    count = 2;
    intervals[0] = {f0, a};
    intervals[1] = {a, f1};
  }
  return true;
}

// A first, coarse selection: a box is kept when its interval in at least one cut direction is
// narrow by the smallest scale of the whole face. With three u intervals, one of them narrow, and
// two wide v intervals, two boxes come back. False means that the scale query failed.
bool PeriodicFaceSplitter::NarrowPieceBoxes(MX_SURF_t surf, const MX_UVBOX_t& faceBox,
                                            const MX_UVBOX_t& surfBox, SeamCuts u, SeamCuts v,
                                            double splitTolerance, int& count,
                                            std::array<MX_UVBOX_t, 9>& boxes) {
  count = 0;
  std::array<MX_INTERVAL_t, 3> uIntervals{}, vIntervals{};
  int nu = 0, nv = 0;
  SplitIntervals({faceBox.umin, faceBox.umax}, {surfBox.umin, surfBox.umax}, u.seam, u.half, nu,
                 uIntervals);
  SplitIntervals({faceBox.vmin, faceBox.vmax}, {surfBox.vmin, surfBox.vmax}, v.seam, v.half, nv,
                 vIntervals);
  if (nu < 2 && nv < 2) return true;
  MX_INTERVAL_t uScale{}, vScale{};
  if (ToMXApi::Surf::AskDerivativeScales(surf, faceBox, uScale, vScale) != MX_ERROR_none) {
    return false;
  }
  std::array<bool, 3> uNarrow{}, vNarrow{};
  bool anyNarrow = false;
  if (std::fabs(splitTolerance) >= kLeastTolerance) {
    // A direction left in one interval is not flagged, since the cut makes it no narrower.
    for (int i = 0; nu >= 2 && i < nu; ++i) {
      uNarrow[i] =
          !((uIntervals[i].high - uIntervals[i].low) * uScale.low / splitTolerance > kWideExtent);
      anyNarrow = anyNarrow || uNarrow[i];
    }
    for (int j = 0; nv >= 2 && j < nv; ++j) {
      vNarrow[j] =
          !((vIntervals[j].high - vIntervals[j].low) * vScale.low / splitTolerance > kWideExtent);
      anyNarrow = anyNarrow || vNarrow[j];
    }
  }
  if (!anyNarrow) return true;
  for (int i = 0; i < nu; ++i) {
    for (int j = 0; j < nv; ++j) {
      if (uNarrow[i] || vNarrow[j]) {
        boxes[count++] = {uIntervals[i].low, vIntervals[j].low, uIntervals[i].high,
                          vIntervals[j].high};
      }
    }
  }
  return true;
}

bool PeriodicFaceSplitter::CountNarrowPieces(MX_FACE_t target, MX_SURF_t surf,
                                             const MX_UVBOX_t& faceBox, const MX_UVBOX_t& surfBox,
                                             SeamCuts u, SeamCuts v, double splitTolerance,
                                             int& count) {
  count = 0;
  if (!(u.seam || u.half || v.seam || v.half) || std::fabs(splitTolerance) < kLeastTolerance) {
    return true;
  }
  std::array<MX_UVBOX_t, 9> boxes{};
  int boxCount = 0;
  if (!NarrowPieceBoxes(surf, faceBox, surfBox, u, v, splitTolerance, boxCount, boxes)) {
    return false;
  }
  bool precisionsSet = false;
  for (int i = 0; i < boxCount; ++i) {
    MX_INTERVAL_t uScale{}, vScale{};
    // Asked again for this box alone, because the selection used the scales of the whole face box.
    if (ToMXApi::Surf::AskDerivativeScales(surf, boxes[i], uScale, vScale) != MX_ERROR_none) {
      return false;
    }
    const Extents e = MeasureExtents(boxes[i], uScale, vScale, splitTolerance);
    if (e.degenerate) {
      ++count;
    } else if (e.au > kWideExtent && e.av > kWideExtent) {
      continue;
    } else if (e.bu >= 0.9 && e.bv >= 0.9) {
      ++count;
    } else if (!precisionsSet) {
      // Thinner than the tolerance even by the largest scale: let the edges cover it now.
      precisionsSet = true;
      // Tried once per call; a failure counts the piece as narrow, and later pieces this thin are
      // not counted.
      if (!SetFaceEdgePrecisions(target, splitTolerance, true, true)) ++count;
    }
  }
  return true;
}

void PeriodicFaceSplitter::FixNarrowPieces(const std::vector<int>& faces, MX_SURF_t surf,
                                           double splitTolerance) {
  if (std::fabs(splitTolerance) < kLeastTolerance) return;
  // At most half the tolerance: 1e-5 gives 5e-8, and 6e-8 gives about 3e-8.
  const double small = splitTolerance < 1e-7 ? 0.4999 * splitTolerance : 5e-8;
  std::optional<std::set<int>> edgeMap;
  bool mapFailed = false;
  auto setPrecisions = [&](MX_FACE_t piece, bool withMap) {
    const std::set<int>* only = nullptr;
    if (withMap) {
      // The edges of all pieces are gathered on first need and reused; after a failed query the
      // precisions are set without them.
      if (!edgeMap && !mapFailed) {
        std::set<int> edges;
        if (ToMXApi::Face::AskEdgesOfFacesSet(faces, edges) == MX_ERROR_none) {
          edgeMap = std::move(edges);
        } else {
          mapFailed = true;
        }
      }
      if (edgeMap) only = &*edgeMap;
    }
    SetFaceEdgePrecisions(piece, small, true, true, only);
  };
  const double sliverWidth = 1.2 * splitTolerance;

  for (const int piece : faces) {
    MX_UVBOX_t box{};
    MX_INTERVAL_t uScale{}, vScale{};
    if (ToMXApi::Face::FindUVBox(piece, box) != MX_ERROR_none ||
        ToMXApi::Surf::AskDerivativeScales(surf, box, uScale, vScale) != MX_ERROR_none) {
      continue;
    }
    const Extents e = MeasureExtents(box, uScale, vScale, splitTolerance);
    KW_Face kwFace(piece);
    if (e.degenerate) {
      // The width measured on the face decides here, not the extents. With a tolerance of 0.01, a
      // piece that is no sliver at 0.025 is left alone and one that passes at 0.012 is removed if
      // possible; any other gets new precisions, with the edge set from a width of 0.02 upward.
      double width = 0.0;
      if (!kwFace.IsSliverMeasured(2.5 * splitTolerance, width)) continue;
      double unused = 0.0;
      if (kwFace.IsSliverMeasured(sliverWidth, unused)) {
        bool removed = false;
        RemoveSliverPiece(piece, sliverWidth, removed);
        if (!removed) setPrecisions(piece, false);
      } else {
        setPrecisions(piece, !(2 * splitTolerance > width));
      }
    } else if (e.au > kWideExtent && e.av > kWideExtent) {
      continue;
    } else if (e.au < 0.9 || e.av < 0.9) {
      double unused = 0.0;
      bool removed = false;
      if (kwFace.IsSliverMeasured(sliverWidth, unused))
        RemoveSliverPiece(piece, sliverWidth, removed);
      if (!removed) setPrecisions(piece, false);
    } else {
      setPrecisions(piece, !(e.bu < 2.1 || e.bv < 2.1));
    }
  }
}

// The outcome is in `removed`; the return value is always true. If the removal or the treatment of
// an edge fails, everything is rolled back, and FixNarrowPieces falls back to setting precisions
// on the piece.
bool PeriodicFaceSplitter::RemoveSliverPiece(MX_FACE_t piece, double width, bool& removed) {
  removed = false;
  SliverFaceRecord record(piece, width, version, true, false, true);
  ScopedMark mark;
  std::vector<int> edges;
  bool ok = record.Remove(edges) == 0;
  for (std::size_t i = 0; ok && i < edges.size(); ++i) {
    // For a width of 0.012 the edge is first given 0.0144; the optimisation must then report done,
    // or the removal is given up.
    ToMXApi::Edge::SetPrecision(edges[i], 1.2 * width);
    MX_EDGE_optimise_o_t options = MX_EDGE_optimise_o_defaults;
    options.max_precision = 0.0;
    options.limit = MX_EDGE_LIMIT_own;
    options.behaviour = MX_EDGE_OPTIMISE_BEHAVE_as_27_0;
    MX_EDGE_OPTIMISE_t outcome = MX_EDGE_OPTIMISE_not_done;
    double achievable = 0.0;
    ok = MX_EDGE_optimise(edges[i], &options, &outcome, &achievable) == MX_ERROR_none &&
         outcome == MX_EDGE_OPTIMISE_done;
  }
  if (ok) {
    std::set<int> vertices;
    ToMXApi::Edge::AskVerticesOfEdgesSet(edges, vertices);
    for (const int vertex : vertices) RepairEdgeTolerance(vertex, 2 * width, false, true, false);
  }
  if (!ok) mark.RollBack();
  mark.Release();
  removed = ok;
  return true;
}

}  // namespace mendrix
