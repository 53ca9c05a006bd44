// Which faces the face manager examines for narrow regions: cheap distance tests first, then a
// box fitted to the sampled boundary, which also tells whole sliver faces, small faces and faces
// that are narrow without being slender.
#include <algorithm>
#include <cmath>

#include "api/version.h"
#include "core/healutil/loops/loop_sampling.h"
#include "core/healutil/queries/edge_geometry.h"
#include "core/healutil/queries/edge_points.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/polyline_length.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/util/geometry/lines_and_planes.h"
#include "kernel/body/topology.h"
#include "kernel/face/topology.h"
#include "kernel/topol/boxes.h"
#include "kernel/topol/range.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Absolute slack for the distance tests: a value that exceeds its limit by less than this still
// counts as within it, so rounding does not turn away a face that sits exactly on the limit.
constexpr double kWithin = 1e-8;
constexpr double kRatioWithin = 1e-11;
constexpr double kBoxShare = 0.5;     // of the tolerance: a half extent against a full one
constexpr double kThinFactor = 1.1;   // median extent of a thin box, in tolerances
constexpr double kSmallFactor = 2.2;  // largest extent of a small box, in tolerances
constexpr double kInnerReach = 0.6;   // of the tolerance: how far inside a narrow face reaches
constexpr double kSmallReach = 1.2;   // the same for a small face
constexpr double kThinHalf = 0.5;     // of the tolerance: a part this thin is not tested
constexpr double kFineStep = 0.03;    // of the tolerance, for fine boundary samples
constexpr double kCoarseStep = 0.15;
constexpr double kFineDiagonal = 0.01;  // of the face's box diagonal
constexpr double kCoarseDiagonal = 0.05;
constexpr double kSmallestStep = 5e-8;
constexpr double kLargestStep = 0.0005;
constexpr int kLoopSampleBudget = 500;
constexpr int kPolylinePoints = 3;
constexpr double kOnPlane = 1e-8;
constexpr double kFarMatch = 1e6;        // squared: closing cut points farther apart stay open
constexpr double kShortClosing = 1e-16;  // squared: a shorter closing chord is left out
constexpr int kMinimumPoints = 3;

bool MeasuresByBoxes(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool FitsBothChordEnds(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }
bool TrimsLoopSamples(int version) { return IsVersionAtLeast(version, Release(27, 1, 0)); }

// Both helpers rely on the fitted box holding its half extents in descending order: index 0 is the
// largest and index 1 the median. They return halves, so limits given as full extents must be
// halved before comparing.
double MedianHalf(const VHL_NonAlignedBox& box) { return box.halfExtents[1]; }
double LargestHalf(const VHL_NonAlignedBox& box) { return box.halfExtents[0]; }

// Whether the point of the face nearest `point` lies inside it, farther than `reach` from its
// edges. A failed or boundary nearest point is not inside.
bool ReachesInside(MX_FACE_t face, const std::vector<int>& edges, const MX_VECTOR_t& point,
                   double reach) {
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::RangeVector(face, point, nearest) != MX_ERROR_none ||
      nearest.end.sub_entity != MX_ENTITY_null) {
    return false;
  }
  double distance = 0.0;
  // The search stops at `reach`, so a status other than none is read as no edge lying that near,
  // and the point counts as inside.
  return ToMXApi::Topol::RangeArrayVectorWithin(edges, nearest.end.position, distance, reach) !=
             MX_ERROR_none ||
         distance - reach >= kWithin;
}

// Gives -1, 0 or 1. Points within 1e-8 of the plane count as on it, which keeps a chord that
// merely touches the plane from being cut into a tiny piece. `normal` must have unit length for
// that band to be a distance.
int SideOfPlane(const MX_VECTOR_t& point, const MX_VECTOR_t& origin, const MX_VECTOR_t& normal) {
  const double signed_ = Dot(point - origin, normal);
  if (std::abs(signed_) < kOnPlane) return 0;
  return signed_ < 0.0 ? -1 : 1;
}

struct CutPoint {
  MX_VECTOR_t position{};
  bool isEnd = false;  // a chord of the half ends there; else one starts there
  // True while the cut still waits for a partner; CloseHalf clears it once the cut is paired or
  // given up.
  bool marked = true;
};

void AddClosing(std::vector<Chord>& half, const CutPoint& a, const CutPoint& b) {
  // The closing chord runs from where one chord ends to where another starts, so the half keeps
  // the walking direction of its loop.
  const Chord chord = a.isEnd ? Chord{a.position, b.position} : Chord{b.position, a.position};
  if (DistanceSquared(chord.start, chord.end) >= kShortClosing) half.push_back(chord);
}

// Joins the open ends that a cut left in one half. Two cuts are joined directly, whatever their
// distance; more are paired greedily, an end only with a start. `cuts` is taken by value because
// it is reordered and marked here.
void CloseHalf(std::vector<Chord>& half, std::vector<CutPoint> cuts, const MX_VECTOR_t& centre) {
  if (cuts.size() == 2) {
    if (cuts[0].isEnd != cuts[1].isEnd) AddClosing(half, cuts[0], cuts[1]);
    return;
  }
  if (cuts.size() < 2) return;
  // Working outward from the centre pairs neighbours first. With cuts on one line at 1 (end), 2
  // (start), -3 (start) and 4 (end), the cut at 1 takes 2 (squared distance 1) over -3 (16), which
  // leaves -3 and 4 for each other. Stable sorting keeps equal distances in chord order.
  std::stable_sort(cuts.begin(), cuts.end(), [&centre](const CutPoint& a, const CutPoint& b) {
    return DistanceSquared(a.position, centre) < DistanceSquared(b.position, centre);
  });
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (!cuts[i].marked) continue;
    std::size_t match = cuts.size();
    double best = kFarMatch;
    for (std::size_t j = i + 1; j < cuts.size(); ++j) {
      if (!cuts[j].marked || cuts[j].isEnd == cuts[i].isEnd) continue;
      const double squared = DistanceSquared(cuts[i].position, cuts[j].position);
      if (squared < best) {
        best = squared;
        match = j;
      }
    }
    cuts[i].marked = false;
    // With no partner left the cut is dropped and the half stays open at that place.
    if (match == cuts.size()) continue;
    cuts[match].marked = false;
    AddClosing(half, cuts[i], cuts[match]);
  }
}

}  // namespace

bool FaceNarrowFeatureManager::Detect() {
  // The member itself is changed, because MeasureFaces reads it later: short narrow faces are
  // collected only together with slivers.
  collectShortNarrowFaces = collectShortNarrowFaces && findSlivers;
  if (!findSlivers && !findSpikes && !findSmallFaces) return false;
  std::vector<int> examined = faces;
  if (examined.empty() && ToMXApi::Body::AskFacesVector(body, examined) != MX_ERROR_none) {
    return false;
  }
  std::vector<int> candidates;
  if (!MeasureFaces(examined, tolerance, candidates)) return false;
  return RecordSeeds(candidates);
}

// Runs the tests from cheap to costly and goes on to the next face as soon as no wanted kind is
// still possible. Faces either become `candidates` or are recorded whole in the member lists.
// False means that the edges of some face could not be listed; `candidates` may then be partly
// filled.
bool FaceNarrowFeatureManager::MeasureFaces(const std::vector<int>& faceList, double faceTolerance,
                                            std::vector<int>& candidates) {
  candidates.clear();
  if (!MeasuresByBoxes(version)) {
    for (const int face : faceList) {
      bool narrow = false;
      // When spikes are sought each face is taken without measuring; otherwise a face whose test
      // fails is left out.
      if (findSpikes || (IsNarrowFaceLegacy(face, faceTolerance, narrow) && narrow)) {
        candidates.push_back(face);
      }
    }
    return true;
  }
  const bool wholeSlivers = wholeFaceMode && findSlivers;
  const bool smallOnly = findSmallFaces && !findSlivers;
  // Spike search makes each face a candidate anyway, and here no list is wanted that needs the
  // measurements, so they are skipped.
  if (findSpikes && !findSmallFaces && !wholeSlivers && !collectShortNarrowFaces) {
    candidates = faceList;
    return true;
  }
  // Limits on half extents. For a tolerance of 0.001 they are 0.00055 for the median one and
  // 0.0011 for the largest one.
  const double thinHalf = kThinFactor * faceTolerance * kBoxShare;
  const double smallHalf = kSmallFactor * faceTolerance * kBoxShare;
  for (const int face : faceList) {
    bool sliverCandidate = true, smallCandidate = true;
    bool recorded = false;
    // Reads the flags as they stand when called, so it must run after the last test that applies,
    // and before each `continue`. A face already recorded as a whole is not listed a second time.
    const auto decide = [&]() {
      if (!recorded && (findSpikes || (findSlivers && sliverCandidate))) {
        candidates.push_back(face);
      }
    };
    const auto stillWanted = [&]() {
      return (findSmallFaces && smallCandidate) || (findSlivers && sliverCandidate);
    };
    if (!IsEntity(face)) {
      sliverCandidate = false;
      decide();
      continue;
    }
    std::vector<int> edgeList;
    if (ToMXApi::Face::AskEdgesVector(face, edgeList) != MX_ERROR_none) return false;
    bool withinOnce = true, withinTwice = true;
    // If the midpoint cannot be evaluated both flags stay true, and the later tests decide.
    if (LongestEdgeMidpointTest(edgeList, faceTolerance, withinOnce, withinTwice)) {
      sliverCandidate = withinOnce;
      smallCandidate = withinTwice;
    }
    if (!stillWanted()) {
      decide();
      continue;
    }

    // The box of the vertices: a face wide in two directions is narrow only if no point inside
    // it lies far from its edges.
    std::vector<int> vertices;
    // This step can only rule a face out. Missing vertices, too few positions or a failed fit
    // leave the flags alone.
    if (ToMXApi::Face::AskVerticesVector(face, vertices) == MX_ERROR_none) {
      std::vector<MX_VECTOR_t> positions;
      for (const int vertex : vertices) {
        MX_VECTOR_t position{};
        if (ToMXApi::Vertex::AskPosition(vertex, position) == MX_ERROR_none) {
          positions.push_back(position);
        }
      }
      VHL_NonAlignedBox box;
      MX_RANGE_record_t nearest{};
      if (static_cast<int>(positions.size()) >= kMinimumPoints && box.Fit(positions) &&
          MedianHalf(box) >= thinHalf && LargestHalf(box) >= smallHalf &&
          ToMXApi::Topol::RangeVector(face, box.centre, nearest) == MX_ERROR_none &&
          nearest.end.sub_entity == MX_ENTITY_null) {
        double distance = 0.0;
        // The bound is 1.2 tolerances, the same as the reach for small faces, so one search serves
        // both limits. With a tolerance of 0.001, a distance of 0.0009 rules out a sliver (limit
        // 0.0006) but not a small face (limit 0.0012).
        if (ToMXApi::Topol::RangeArrayVectorWithin(edgeList, nearest.end.position, distance,
                                                   2 * kInnerReach * faceTolerance) !=
            MX_ERROR_none) {
          sliverCandidate = smallCandidate = false;
        } else {
          sliverCandidate = sliverCandidate && distance - kInnerReach * faceTolerance < kWithin;
          smallCandidate = smallCandidate && distance - kSmallReach * faceTolerance < kWithin;
        }
      }
    }
    if (!stillWanted()) {
      decide();
      continue;
    }

    std::vector<Chord> chords;
    std::vector<MX_VECTOR_t> points;
    VHL_NonAlignedBox box;
    if (!SampleFaceBoundary(face, faceTolerance, wholeFaceMode || findSmallFaces, chords, points) ||
        static_cast<int>(points.size()) < kMinimumPoints || !FitChordBox(chords, box)) {
      // A face that cannot be sampled or boxed keeps its flags, so a possible sliver stays a
      // candidate rather than being lost.
      decide();
      continue;
    }

    bool subdivide = true;
    if (((sliverCandidate && MedianHalf(box) < thinHalf) ||
         (smallCandidate && LargestHalf(box) < smallHalf)) &&
        (collectShortNarrowFaces || wholeSlivers || findSmallFaces)) {
      const double width = 2 * MedianHalf(box);
      const double length = 2 * LargestHalf(box);
      double radius = 0.0;
      // The radius is that of the sphere about the box centre that holds the sampled points.
      for (const MX_VECTOR_t& point : points)
        radius = std::max(radius, Distance(point, box.centre));
      const bool thin = sliverCandidate && width - faceTolerance < kWithin;
      // `this->width` is the member, a limit on width over length; the local `width` hides it. A
      // width of 0.0008 over a length of 0.02 gives 0.04, so the face is a sliver if the member is
      // at least 0.04. The lower bound on the length avoids dividing by zero.
      const bool sliver = thin && width / std::max(length, kWithin) - this->width < kRatioWithin;
      const bool small = smallCandidate && radius - faceTolerance < kWithin;
      bool appendedSmall = false;
      // The order matters: a face both small and thin goes to the small radii and not to the short
      // narrow measures. Only the first two branches set `recorded`; faces in the others can still
      // become candidates.
      if (wholeSlivers && sliver) {
        sliverFaces.emplace_back(face, width);
        recorded = true;
      } else if (smallOnly && small) {
        smallFaces.emplace_back(face, radius);
        recorded = appendedSmall = true;
      } else if (small && (findSmallFaces || collectShortNarrowFaces)) {
        smallFaceRadii[face] = radius;
      } else if (sliver) {
        // A slender face whose whole-face entry is not asked for gets its regions.
      } else if (thin && collectShortNarrowFaces) {
        shortNarrowFaceMeasures[face] = {width, radius};
      }
      // A box already within the tolerance needs no search for a wide part, and neither does a
      // face just recorded as small.
      subdivide = !thin && !appendedSmall;
    }

    // A part of the boundary's box that holds a point far inside the face makes it wide.
    if (subdivide && sliverCandidate && findSlivers && !findSpikes) {
      const double reach = kInnerReach * faceTolerance;
      const auto wide = [&](const VHL_NonAlignedBox& part) {
        return ReachesInside(face, edgeList, part.centre, reach);
      };
      const auto thinPart = [&](const VHL_NonAlignedBox& part) {
        return MedianHalf(part) < kThinHalf * faceTolerance;
      };
      // Tries the centre of the box, then of its halves, then of its quarters, up to seven points.
      // The centre of a bent face's box may lie off the face, where the nearest point falls on the
      // boundary and proves nothing; smaller parts follow the shape better. Thin parts are neither
      // tested nor split, and a failed split counts as not wide.
      const auto testHalves = [&]() {
        if (wide(box)) return true;
        VHL_NonAlignedBox halfA, halfB;
        std::vector<Chord> chordsA, chordsB;
        if (!SplitChordPolygon(chords, box, faceTolerance, halfA, halfB, &chordsA, &chordsB)) {
          return false;
        }
        const bool thinA = thinPart(halfA), thinB = thinPart(halfB);
        if ((!thinA && wide(halfA)) || (!thinB && wide(halfB))) return true;
        for (const auto& [half, halfChords, isThin] :
             {std::tuple{&halfA, &chordsA, thinA}, std::tuple{&halfB, &chordsB, thinB}}) {
          if (isThin) continue;
          VHL_NonAlignedBox quarterA, quarterB;
          if (!SplitChordPolygon(*halfChords, *half, faceTolerance, quarterA, quarterB)) continue;
          if ((!thinPart(quarterA) && wide(quarterA)) || (!thinPart(quarterB) && wide(quarterB))) {
            return true;
          }
        }
        return false;
      };
      if (testHalves()) sliverCandidate = false;
    }
    decide();
  }
  return true;
}

// Measures from the middle of the longest edge to the nearest other edge. On a 10 by 1.5 rectangle
// with tolerance 1 the distance is 1.5: not within once, but within twice. With fewer than two
// edges there is nothing to measure against and both flags stay true. False only when the midpoint
// cannot be evaluated.
bool FaceNarrowFeatureManager::LongestEdgeMidpointTest(const std::vector<int>& edgeList,
                                                       double edgeTolerance, bool& withinTolerance,
                                                       bool& withinTwiceTolerance) {
  withinTolerance = withinTwiceTolerance = true;
  if (edgeList.size() < 2) return true;
  std::size_t longest = 0;
  double longestLength = -1.0;
  for (std::size_t k = 0; k < edgeList.size(); ++k) {
    double edgeLength = 0.0;
    // The distance between the end vertices serves as the length; where it is not available a
    // three-point polyline stands in, and failing that zero.
    if (EdgeEndVertexDistance(edgeList[k], edgeLength) != 0 &&
        !EdgePolylineLength(edgeList[k], edgeLength, kPolylinePoints)) {
      edgeLength = 0.0;
    }
    if (edgeLength > longestLength) {
      longestLength = edgeLength;
      longest = k;
    }
  }
  MX_VECTOR_t middle{};
  if (!EvalEdgeAtFraction(edgeList[longest], 0.5, middle)) return false;
  std::vector<int> others = edgeList;
  others.erase(others.begin() + static_cast<std::ptrdiff_t>(longest));
  double distance = 0.0;
  if (ToMXApi::Topol::RangeArrayVectorWithin(others, middle, distance, 2 * edgeTolerance) !=
      MX_ERROR_none) {
    withinTolerance = withinTwiceTolerance = false;
    return true;
  }
  withinTolerance = distance - edgeTolerance < kWithin;
  withinTwiceTolerance = distance - 2 * edgeTolerance < kWithin;
  return true;
}

bool FaceNarrowFeatureManager::IsNarrowFaceLegacy(MX_FACE_t face, double faceTolerance,
                                                  bool& narrow) {
  narrow = false;
  MX_BOX_t box{};
  MX_VECTOR_t closest{};
  double toFace = 0.0;
  std::vector<int> edgeList;
  MX_RANGE_record_t nearest{};
  if (ToMXApi::Topol::FindBox(face, box) != MX_ERROR_none ||
      ToMXApi::Topol::RangeVectorRecord(face, BoxCentre(box), closest, toFace) != MX_ERROR_none ||
      ToMXApi::Face::AskEdgesVector(face, edgeList) != MX_ERROR_none ||
      ToMXApi::Topol::RangeArrayVector(edgeList, closest, nearest) != MX_ERROR_none) {
    return false;
  }
  // Here the point tested is the one on the face nearest the centre of its axis-aligned box.
  narrow = nearest.distance - kInnerReach * faceTolerance < kWithin;
  return true;
}

bool FaceNarrowFeatureManager::SampleFaceBoundary(MX_FACE_t face, double faceTolerance, bool fine,
                                                  std::vector<Chord>& chords,
                                                  std::vector<MX_VECTOR_t>& points) {
  chords.clear();
  points.clear();
  double step =
      std::clamp(faceTolerance * (fine ? kFineStep : kCoarseStep), kSmallestStep, kLargestStep);
  MX_BOX_t box{};
  if (ToMXApi::Topol::FindBox(face, box) == MX_ERROR_none) {
    // Applied after the clamp, so on large faces the step may pass kLargestStep: a diagonal of 0.2
    // gives a fine step of 0.002, not 0.0005. This keeps the number of samples down.
    step = std::max(step, SegmentLength(box) * (fine ? kFineDiagonal : kCoarseDiagonal));
  }
  std::vector<int> loops;
  if (ToMXApi::Face::AskLoopsVector(face, loops) != MX_ERROR_none) return false;
  const LoopSampling how{.trimAtVertices = TrimsLoopSamples(version), .budget = kLoopSampleBudget};
  std::vector<MX_VECTOR_t> loopPoints;
  for (const int loop : loops) {
    if (!SampleLoopPoints(loop, step, loopPoints, version, how) || loopPoints.empty()) {
      return false;
    }
    const std::size_t n = loopPoints.size();
    for (std::size_t k = 0; k + 1 < n; ++k) chords.push_back({loopPoints[k], loopPoints[k + 1]});
    // Closes the loop, so n points give n chords. SplitChordPolygon needs closed loops for its
    // ends and starts to pair up.
    chords.push_back({loopPoints[n - 1], loopPoints[0]});
    points.insert(points.end(), loopPoints.begin(), loopPoints.end());
  }
  return true;
}

bool FaceNarrowFeatureManager::FitChordBox(const std::vector<Chord>& chords,
                                           VHL_NonAlignedBox& box) {
  box.Reset();
  if (chords.empty()) return false;
  std::vector<MX_VECTOR_t> points;
  // In a half left open the last chord's end is no other chord's start, so taking starts alone
  // would miss that point.
  if (FitsBothChordEnds(version)) {
    for (const Chord& chord : chords) {
      points.push_back(chord.start);
      points.push_back(chord.end);
    }
    return box.FitWithOption(points, false);
  }
  for (const Chord& chord : chords) points.push_back(chord.start);
  return box.Fit(points);
}

// Cuts the polygon by the plane through the box centre across its longest axis; A is the negative
// side. False when no longest axis is found or either half has no box.
bool FaceNarrowFeatureManager::SplitChordPolygon(const std::vector<Chord>& chords,
                                                 const VHL_NonAlignedBox& box,
                                                 double splitTolerance, VHL_NonAlignedBox& boxA,
                                                 VHL_NonAlignedBox& boxB,
                                                 std::vector<Chord>* chordsA,
                                                 std::vector<Chord>* chordsB) {
  unsigned axis = 0;
  if (!box.LongestAxis(splitTolerance, axis)) return false;
  const MX_VECTOR_t normal = UnitVector(box.axes[axis] * box.halfExtents[axis]);
  std::vector<Chord> localA, localB;
  // The caller's vectors are used only when both are given; with one alone, neither is filled.
  std::vector<Chord>& halfA = chordsA && chordsB ? *chordsA : localA;
  std::vector<Chord>& halfB = chordsA && chordsB ? *chordsB : localB;
  halfA.clear();
  halfB.clear();
  std::vector<CutPoint> cutsA, cutsB;
  const auto halfOf = [&](int side) -> std::vector<Chord>& { return side < 0 ? halfA : halfB; };
  const auto cutsOf = [&](int side) -> std::vector<CutPoint>& { return side < 0 ? cutsA : cutsB; };
  for (const Chord& chord : chords) {
    const int sp = SideOfPlane(chord.start, box.centre, normal);
    const int sq = SideOfPlane(chord.end, box.centre, normal);
    if (sp == sq) {
      // A chord lying in the plane belongs to neither half; the closing chords take its place.
      if (sp != 0) halfOf(sp).push_back(chord);
    } else if (sp == 0) {
      // A chord that starts on the plane goes whole to the side it enters, and its start is noted
      // as a cut still to be closed.
      halfOf(sq).push_back(chord);
      cutsOf(sq).push_back({.position = chord.start, .isEnd = false});
    } else if (sq == 0) {
      halfOf(sp).push_back(chord);
      cutsOf(sp).push_back({.position = chord.end, .isEnd = true});
    } else {
      MX_VECTOR_t cut{};
      bool parallel = false;
      if (!LinePlaneIntersection(chord.start, UnitVector(chord.end - chord.start), box.centre,
                                 normal, cut, parallel) ||
          parallel) {
        continue;
      }
      // A chord from -3 to 5 along the normal is cut at 0: A gets the piece from -3 to 0, which
      // ends at the cut, and B the piece from 0 to 5, which starts there.
      halfOf(sp).push_back({chord.start, cut});
      halfOf(sq).push_back({cut, chord.end});
      cutsOf(sp).push_back({.position = cut, .isEnd = true});
      cutsOf(sq).push_back({.position = cut, .isEnd = false});
    }
  }
  // Closing must come before fitting: where only chord starts are fitted, a cut that ends a chord
  // enters the box only as the start of its closing chord.
  CloseHalf(halfA, cutsA, box.centre);
  CloseHalf(halfB, cutsB, box.centre);
  return FitChordBox(halfA, boxA) && FitChordBox(halfB, boxB);
}

}  // namespace mendrix
