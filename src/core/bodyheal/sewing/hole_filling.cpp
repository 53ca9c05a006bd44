#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include <vormel/curve.h>
#include <vormel/errors.h>
#include <vormel/filling.h>

#include "api/error_record.h"
#include "api/kernel_option_defaults.h"
#include "api/recovery.h"
#include "api/scoped_mark.h"
#include "api/trace.h"
#include "api/version.h"
#include "core/bodyheal/sewing/heal_and_sew.h"
#include "core/fit/principal_frame.h"
#include "core/healutil/queries/point_queries.h"
#include "core/healutil/regions/region_graph.h"
#include "core/healutil/sampling/edge_sampling.h"
#include "core/kw/edge_chord.h"
#include "core/util/boxtree/box_tree.h"
#include "core/util/topology/entity_queries.h"
#include "core/util/vector/angles.h"
#include "kernel/body/checks.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"
#include "kernel/common/points.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/deviation.h"
#include "kernel/edge/faces.h"
#include "kernel/edge/interval.h"
#include "kernel/edge/vertices.h"
#include "kernel/face/deletion.h"
#include "kernel/face/topology.h"
#include "kernel/geom/range.h"
#include "kernel/kernel_array.h"
#include "kernel/kernel_result.h"
#include "kernel/scoped_geom.h"
#include "kernel/topol/boxes.h"
#include "kernel/values/box.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Behaviours in which a fill that makes faulty or clashing faces is undone and the hole left open.
bool UndoesBadFills(int version) {
  return version != kCurrentBehaviour && IsVersionAtLeast(version, Release(36, 0, 6)) &&
         !IsVersionAtLeast(version, Release(37, 1, 1));
}
// From this release a fill that reports anything but success ends the call.
bool RefusesAnyReportedFill(int version) { return IsVersionAtLeast(version, Release(37, 1, 1)); }
// From this release a hole that is not planar is filled free-form.
bool ChoosesPatchByShape(int version) { return IsVersionAtLeast(version, Release(38, 0, 5)); }

// A hole whose filling the kernel refused after making faces that are faulty or clash.
constexpr int kHoleRolledBack = 5131;
// The code by which the call ends when the kernel's fill of a hole is not to be trusted.
constexpr int kFillRefused = 9998;

// Holes larger than this share of the body are openings, not holes.
constexpr double kLargestHoleRatio = 0.5;
// Samples along each edge of a hole when judging whether it is planar.
constexpr int kPlanarSamples = 40;

MX_BODY_fill_hole_o_t FillOptions(MX_FILL_PATCH_t patch) {
  MX_BODY_fill_hole_o_t options = MX_BODY_fill_hole_o_defaults;
  options.source = MX_FILL_SOURCE_patch;
  options.sheet = MX_ENTITY_null;
  options.clash_test = MX_CHECK_face_pairs_on;
  options.attach = MX_LOGICAL_true;
  options.patch = patch;
  options.continuity = MX_CONTINUITY_g1;
  options.behaviour = MX_FILL_BEHAVE_current;
  KernelOptionDefaults::FillFillHoleOptions(options);
  return options;
}

bool IsBadFill(MX_FILL_t status) {
  return status == MX_FILL_faulty_faces || status == MX_FILL_clashing_faces;
}

// The union of the boxes of the topologies that have one; false when none has.
bool UnionBox(std::span<const int> topols, MX_BOX_t& box) {
  bool found = false;
  for (const MX_TOPOL_t topol : topols) {
    MX_BOX_t own{};
    if (ToMXApi::Topol::FindBox(topol, own) != MX_ERROR_none) continue;
    if (found) {
      UniteBoxes(box, own);
    } else {
      box = own;
    }
    found = true;
  }
  return found;
}

// The diagonal of the loop's box over that of the body's; 1 for a body of no size.
double HoleRatio(MX_BODY_t body, const std::vector<int>& edges) {
  MX_BOX_t loopBox{}, bodyBox{};
  const bool hasLoopBox = UnionBox(edges, loopBox);
  const MX_TOPOL_t bodies[] = {body};
  const double bodyDiagonal = UnionBox(bodies, bodyBox) ? SegmentLength(bodyBox) : 0.0;
  if (bodyDiagonal < 1e-8) return 1.0;
  return (hasLoopBox ? SegmentLength(loopBox) : 0.0) / bodyDiagonal;
}

// Deletes the one face of a loop's only edge when that face has no other edge; false when the loop
// is no such stray face.
bool DeleteStrayOneEdgeFace(const std::vector<int>& edges) {
  if (edges.size() != 1) return false;
  std::vector<int> faces;
  if (ToMXApi::Edge::AskFacesVector(edges[0], faces) != MX_ERROR_none || faces.size() != 1) {
    return false;
  }
  std::vector<int> faceEdges;
  if (ToMXApi::Face::AskEdgesVector(faces[0], faceEdges) != MX_ERROR_none ||
      faceEdges.size() != 1) {
    return false;
  }
  ToMXApi::Face::DeleteFromSheetBody(faces[0], false);
  return true;
}

// Two edges that lie closer than the tolerance bound no hole; nor do two that cannot be measured.
bool IsClosePair(const std::vector<int>& edges, double tolerance) {
  if (edges.size() != 2) return false;
  double distance = 0.0;
  return ToMXApi::Edge::FindEdgeDeviation(edges[0], edges[1], distance, false, tolerance) !=
             MX_ERROR_none ||
         distance < tolerance;
}

// The points of an edge for the chords of the slit test: the kernel's faceting of it, else ten
// points on the segment between its ends.
std::vector<MX_VECTOR_t> ChordPoints(MX_EDGE_t edge, MX_CURVE_t curve, double width) {
  ToMXApi::Edge::VertexPair vertices{};
  ToMXApi::Edge::AskVertices(edge, vertices);
  MX_INTERVAL_t curveInterval{};
  ToMXApi::Curve::AskInterval(curve, curveInterval);
  MX_VECTOR_t start{}, end{};
  double length = 0.0;
  if (vertices[0] == MX_ENTITY_null || vertices[0] == vertices[1]) {
    ToMXApi::Curve::Eval(curve, curveInterval.low, start);
    ToMXApi::Curve::Eval(curve, curveInterval.high, end);
    ToMXApi::Curve::FindLength(curve, curveInterval, length);
  } else {
    ToMXApi::Vertex::AskPosition(vertices[0], start);
    ToMXApi::Vertex::AskPosition(vertices[1], end);
    length = Distance(start, end);
  }
  MX_INTERVAL_t interval{};
  if (ToMXApi::Edge::FindInterval(edge, interval) != MX_ERROR_none ||
      interval.high - interval.low <= 1e-8) {
    interval = curveInterval;
  }
  length = std::max(length, 4e-8);
  KernelArray<MX_VECTOR_t> faceted;
  KernelArray<double> unwanted;
  if (MX_CURVE_output_vectors(curve, interval, MX_LOGICAL_false, width / 2, 0.2, length / 3,
                              faceted.CountOut(), faceted.DataOut(),
                              unwanted.DataOut()) == MX_ERROR_none) {
    return {faceted.begin(), faceted.end()};
  }
  std::vector<MX_VECTOR_t> points;
  for (int step = 0; step < 10; ++step) points.push_back(start + (end - start) * (step / 9.0));
  return points;
}

// The distance from a kernel point at `position` to the chord's line; false when it cannot be had.
bool IsWithin(const ScopedEntity& point, const EdgeChord& chord, double width) {
  double distance = 0.0;
  return chord.curve &&
         ToMXApi::Geom::RangeDistance(point.Get(), chord.curve.Get(), distance) == MX_ERROR_none &&
         distance < width;
}

}  // namespace

void VHL_BodyHealAndSew::FillHoles() {
  const int version = behaviourVersion_;
  for (MX_BODY_t& body : resultBodies_) {
    int faults = 0;
    MX_BODY_type_t type = MX_BODY_type_unspecified;
    int faces = 0;
    if (ToMXApi::Body::CountFaultsByVersion2(body, faults) != MX_ERROR_none || faults > 0 ||
        ToMXApi::Body::AskType(body, type) != MX_ERROR_none || type != MX_BODY_type_sheet ||
        (ToMXApi::Body::CountFaces(body, faces) == MX_ERROR_none && faces == 1)) {
      continue;
    }
    std::vector<std::vector<int>> loops;
    ToMXApi::Body::FindLaminarEdges(body, loops);
    for (const std::vector<int>& edges : loops) {
      if (DeleteStrayOneEdgeFace(edges) || IsClosePair(edges, tolerance_)) continue;
      if (const double ratio = HoleRatio(body, edges); ratio > kLargestHoleRatio) {
        DebugTrace("Ratio is %f ", ratio);
        continue;
      }
      if (IsSliverEdgeLoop(edges, std::max(10 * tolerance_, 1e-4))) {
        DebugTrace("the laminar edge list is sliver ");
        continue;
      }
      const MX_FILL_PATCH_t patch = ChoosesPatchByShape(version) && !IsPlanarHole(edges)
                                        ? MX_FILL_PATCH_free_form
                                        : MX_FILL_PATCH_simple;
      const MX_BODY_fill_hole_o_t options = FillOptions(patch);
      DebugTrace("Trying to fill a hole for body %d, containing %d edges\n", body,
                 static_cast<int>(edges.size()));
      ScopedMark mark;
      ScopedTracking tracking;
      MX_FILL_t status = MX_FILL_ok;
      KernelArray<MX_FACE_t> made;
      const auto fill = [&] {
        return MX_BODY_fill_hole(body, static_cast<int>(edges.size()), edges.data(), tolerance_,
                                 &options, &tracking, &status, made.CountOut(), made.DataOut());
      };
      if (UndoesBadFills(version)) {
        int code = fill();
        if (code == MX_ERROR_none && IsBadFill(status)) code = kHoleRolledBack;
        if (code != MX_ERROR_none) mark.RollBack();
        continue;
      }
      int code = MX_ERROR_none;
      if (!RunUnderRecoveryPoint([&] { code = fill(); })) {
        code = GetThreadErrorCode();
        mark.RollBack();
        continue;
      }
      if (IsBadFill(status) || (RefusesAnyReportedFill(version) && status != MX_FILL_ok)) {
        throw CKWSeriousErrorException(kFillRefused);
      }
      TakeThreadErrorRecord();
    }
    std::vector<int> laminar;
    if (ToMXApi::Body::AskLaminarEdges(body, laminar) == MX_ERROR_none && laminar.empty()) {
      MakeSheetRegionsSolid(body);
    }
  }
}

bool VHL_BodyHealAndSew::IsSliverEdgeLoop(const std::vector<int>& edges, double width) const {
  if (edges.empty()) return true;
  MX_CURVE_t firstCurve = MX_ENTITY_null;
  if (!GetEdgeCurve(edges[0], firstCurve)) return true;
  // A first look: some other edge must pass near the middle of the first.
  {
    MX_INTERVAL_t interval{};
    std::array<MX_VECTOR_t, 2> values{};
    ToMXApi::Edge::FindInterval(edges[0], interval);
    ToMXApi::Curve::EvalWithDerivative(firstCurve, 0.5 * (interval.low + interval.high), values);
    ScopedEntity middle;
    ToMXApi::Common::CreatePoint(values[0], middle.Out());
    bool near = false;
    for (std::size_t index = 1; index < edges.size() && !near; ++index) {
      MX_CURVE_t curve = MX_ENTITY_null;
      double distance = 0.0;
      near = GetEdgeCurve(edges[index], curve) &&
             ToMXApi::Geom::RangeDistance(middle.Get(), curve, distance) == MX_ERROR_none &&
             distance < width;
    }
    if (!near) return false;
  }
  std::vector<EdgeChord> chords;
  for (const MX_EDGE_t edge : edges) {
    MX_CURVE_t curve = MX_ENTITY_null;
    GetEdgeCurve(edge, curve);
    const std::vector<MX_VECTOR_t> points = ChordPoints(edge, curve, width);
    for (std::size_t index = 1; index < points.size(); ++index) {
      chords.emplace_back(points[index - 1], points[index], edge);
    }
  }
  // The chords that have a line, in a tree of their boxes, so that each search looks only at those
  // near enough; the candidates are then tried in the order of the list.
  BoxTree tree(behaviourVersion_);
  for (std::size_t index = 0; index < chords.size(); ++index) {
    if (chords[index].curve) {
      MX_BOX_t box = BoxFromCorners(chords[index].start, chords[index].start);
      ExtendBoxByPoint(box, chords[index].end);
      tree.Insert(static_cast<int>(index), box);
    }
  }
  const int count = static_cast<int>(chords.size());
  std::optional<int> lastMatch;
  std::vector<int> candidates;
  for (int index = 0; index < count; ++index) {
    const EdgeChord& chord = chords[static_cast<std::size_t>(index)];
    if (!chord.curve) continue;
    ScopedEntity middle;
    ToMXApi::Common::CreatePoint(chord.midpoint, middle.Out());
    const auto matches = [&](int other) {
      const EdgeChord& candidate = chords[static_cast<std::size_t>(other)];
      return other != index && candidate.id != chord.id && IsWithin(middle, candidate, width);
    };
    std::optional<int> found;
    if (lastMatch) {
      for (const int step : {0, -1, 1}) {
        const int other = ((*lastMatch + step) % count + count) % count;
        if (matches(other)) {
          found = other;
          break;
        }
      }
    }
    if (!found) {
      tree.FindOverlapsOfBox(BoxFromCorners(chord.midpoint, chord.midpoint), candidates, width);
      std::ranges::sort(candidates);
      for (const int other : candidates) {
        if (matches(other)) {
          found = other;
          break;
        }
      }
    }
    if (!found) return false;
    lastMatch = found;
  }
  return true;
}

bool VHL_BodyHealAndSew::IsPlanarHole(const std::vector<int>& edges) const {
  std::vector<MX_VECTOR_t> points;
  std::vector<std::size_t> starts;
  for (const MX_EDGE_t edge : edges) {
    std::vector<MX_VECTOR_t> samples;
    if (!SampleEdgeCurve(edge, kPlanarSamples, samples)) return false;
    starts.push_back(points.size());
    points.insert(points.end(), samples.begin(), samples.end());
  }
  starts.push_back(points.size());
  MX_VECTOR_t centre{};
  std::array<MX_VECTOR_t, 3> axes{};
  std::array<double, 3> extents{};
  if (!PrincipalFrame(points, centre, axes, extents)) return false;
  if (!(extents[1] > 5 * extents[2])) return false;
  for (std::size_t index = 0; index < edges.size(); ++index) {
    MX_FACE_t face = MX_ENTITY_null;
    ToMXApi::Edge::AskOnlyFace(edges[index], face);
    for (std::size_t point = starts[index]; point < starts[index + 1]; ++point) {
      MX_VECTOR_t normal{};
      if (!FaceNormalNearPoint(face, points[point], normal)) return false;
      if (AngleBetweenStable(normal, axes[2]) > std::numbers::pi / 4) return false;
    }
  }
  return true;
}

}  // namespace mendrix
