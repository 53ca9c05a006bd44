#include "support/corpus/spline_form.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

#include <vormel/attach.h>
#include <vormel/bform.h>
#include <vormel/containment.h>
#include <vormel/entity.h>
#include <vormel/memory.h>
#include <vormel/precision.h>
#include <vormel/standin.h>

#include "support/builders.h"
#include "support/checks.h"
#include "support/geometry.h"
#include "support/kernel_test.h"
#include "support/measures.h"
#include "support/queries.h"

namespace support {
namespace {

// Samples lie at both ends and between even steps, where a spline fitted at even steps strays
// most. The counts are prime, so that the steps fall between a fit's knots.
constexpr int kSurfaceSteps = 7;
constexpr int kCurveSteps = 17;
// Gaps are sampled at steps that shorten towards the ends, where a curve and a surface
// approximated apart stray from each other most: at even steps the widest gap of a long edge can
// lie between its last two samples.
constexpr int kGapSteps = 64;
// The least precision that the kernel gives an edge with fin curves, and the margin by which a
// translated edge's precision exceeds the gap sampled, which can miss the widest point.
constexpr double kLeastTolerantPrecision = 2e-8;
constexpr double kPrecisionMargin = 2;

std::vector<double> SampleFractions(int steps) {
  std::vector<double> fractions{0};
  for (int k = 0; k < steps; ++k) fractions.push_back((k + 0.5) / steps);
  fractions.push_back(1);
  return fractions;
}

std::vector<double> GapFractions() {
  std::vector<double> fractions;
  for (int k = 0; k <= kGapSteps; ++k) {
    fractions.push_back(0.5 - 0.5 * std::cos(std::numbers::pi * k / kGapSteps));
  }
  return fractions;
}

// A face that runs more than once round a periodic surface, as a thread does, has no spline of
// one sheet: a translator would have to split it.
bool WindsRound(MX_FACE_t face) {
  const MX_UVBOX_t box = UvBoxOf(face);
  const MX_UVBOX_t range = SurfBox(SurfOf(face));
  constexpr double kSlack = 1e-9;
  return box.umax - box.umin > range.umax - range.umin + kSlack ||
         box.vmax - box.vmin > range.vmax - range.vmin + kSlack;
}

bool IsAnalytic(MX_CLASS_t surfClass) {
  return surfClass == MX_CLASS_plane || surfClass == MX_CLASS_cyl || surfClass == MX_CLASS_cone ||
         surfClass == MX_CLASS_sphere || surfClass == MX_CLASS_torus;
}

std::vector<MX_VECTOR_t> SamplesAlong(MX_CURVE_t curve, MX_INTERVAL_t interval) {
  std::vector<MX_VECTOR_t> samples;
  for (const double t : SampleFractions(kCurveSteps)) {
    samples.push_back(CurvePoint(curve, interval.low + (interval.high - interval.low) * t));
  }
  return samples;
}

MX_INTERVAL_t IntervalOf(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_LOGICAL_t sense = true;
  EXPECT_OK(MX_EDGE_ask_geometry(edge, true, &curve, nullptr, nullptr, &interval, &sense));
  return interval;
}

// A tolerant edge's fin curves lie on the surfaces that its faces had. A translator writes them
// anew on the surfaces it approximated: here the first fin's curve becomes the edge's own, from
// which the edge's precision is set again.
void TakeFinCurve(MX_EDGE_t edge) {
  MX_CURVE_t curve = MX_ENTITY_null;
  MX_INTERVAL_t interval{};
  MX_LOGICAL_t sense = true;
  EXPECT_OK(MX_EDGE_ask_geometry(edge, true, &curve, nullptr, nullptr, &interval, &sense));
  MX_BCURVE_t spline = MX_ENTITY_null;
  MX_LOGICAL_t exact = false;
  if (curve == MX_ENTITY_null || MX_CURVE_make_bcurve(curve, interval, true, true, kApproximation,
                                                      &spline, &exact) != MX_ERROR_none) {
    return;
  }
  for (const MX_FIN_t fin : Fins(edge)) {
    MX_CURVE_t finCurve = CurveOf(fin);
    if (finCurve == MX_ENTITY_null) continue;
    EXPECT_OK(MX_TOPOL_detach_geom(fin));
    MX_ENTITY_delete(1, &finCurve);  // refused while another fin still uses it
  }
  MX_EDGE_attach_curves_2_o_t options{};
  options.have_senses = true;
  options.senses = &sense;
  EXPECT_OK(MX_EDGE_attach_curves_2(1, &edge, &spline, &options, nullptr));
}

// Gives an edge with a curve of its own, not a B-curve, a cubic B-curve of it, and returns the new
// curve's greatest distance from the old one.
double ApproximateCurve(MX_EDGE_t edge) {
  const MX_CURVE_t old = CurveOf(edge);
  if (old == MX_ENTITY_null) {
    TakeFinCurve(edge);
    return 0;
  }
  if (ClassOf(old) == MX_CLASS_bcurve) return 0;
  const std::vector<MX_VECTOR_t> before = SamplesAlong(old, IntervalOf(edge));
  if (!TryGiveSplineCurve(edge, SplineKind::kPolynomial)) return 0;
  return GreatestDistance(CurveOf(edge), before);
}

// The precision that covers a gap as sampled.
double Covering(double gap) { return std::max(kLeastTolerantPrecision, kPrecisionMargin * gap); }

// Makes the edge tolerant where it strays from its faces by more than its precision, as sampled,
// and returns whether it had to; an edge that was tolerant keeps at least its precision. A
// precision that does not cover the edge's fin curves is refused, and a larger one tried; where
// each is refused, as where the vertices would swallow a short edge, the edge stays as it is.
bool CoverEdgeGaps(MX_EDGE_t edge, bool wasTolerant) {
  double gap = 0;
  for (const double t : GapFractions()) {
    const MX_VECTOR_t position = PositionAlong(edge, t);
    for (const MX_FACE_t face : Faces(edge)) {
      gap = std::max(gap, DistanceTo(SurfOf(face), position));
    }
  }
  if (gap <= Precision(edge) && !wasTolerant) return false;
  const double least = std::max(Precision(edge), Covering(gap));
  for (double precision = least; precision <= least * 64; precision *= 4) {
    int count = 0;
    MX_EDGE_t* made = nullptr;
    const MX_ERROR_t code = MX_EDGE_set_precision(edge, precision, &count, &made);
    if (made != nullptr) MX_MEMORY_free(made);
    if (code == MX_ERROR_none) return true;
  }
  return false;  // the body check finds the gap
}

// Grows the vertex's precision where a face at it strays by more than that.
void CoverVertexGaps(MX_VERTEX_t vertex) {
  double gap = 0;
  for (const MX_FACE_t face : Faces(vertex)) {
    gap = std::max(gap, DistanceTo(SurfOf(face), Position(vertex)));
  }
  if (gap <= Precision(vertex)) return;
  EXPECT_OK(MX_VERTEX_set_precision(vertex, Covering(gap)));
}

}  // namespace

MX_BODY_check_o_t WithoutFacePairs() {
  MX_BODY_check_o_t options = AllChecks();
  options.face_pairs = MX_CHECK_face_pairs_off;
  return options;
}

std::vector<MX_VECTOR_t> SamplesOn(MX_FACE_t face) {
  const MX_SURF_t surface = SurfOf(face);
  const MX_UVBOX_t box = UvBoxOf(face);
  std::vector<MX_VECTOR_t> grid;
  for (const double s : SampleFractions(kSurfaceSteps)) {
    for (const double t : SampleFractions(kSurfaceSteps)) {
      grid.push_back(SurfPoint(
          surface, {box.umin + (box.umax - box.umin) * s, box.vmin + (box.vmax - box.vmin) * t}));
    }
  }
  const MX_FACE_contains_vectors_o_t options{.o_t_version = 2,
                                             .n_positions = static_cast<int>(grid.size()),
                                             .positions = grid.data(),
                                             .assume_on_surface = MX_LOGICAL_true};
  std::vector<MX_TOPOL_t> holders(grid.size());
  EXPECT_OK(MX_FACE_contains_vectors(face, &options, holders.data()));
  std::vector<MX_VECTOR_t> samples;
  for (std::size_t k = 0; k < grid.size(); ++k) {
    if (holders[k] != MX_ENTITY_null) samples.push_back(grid[k]);
  }
  return samples;
}

double GreatestDistance(MX_GEOM_t geometry, const std::vector<MX_VECTOR_t>& positions) {
  double greatest = 0;
  for (const MX_VECTOR_t& position : positions) {
    greatest = std::max(greatest, DistanceTo(geometry, position));
  }
  return greatest;
}

std::optional<double> ApproximateSurface(MX_FACE_t face, const std::vector<MX_VECTOR_t>& samples) {
  if (!TryGiveSplineSurface(face, SplineKind::kPolynomial)) return std::nullopt;
  return GreatestDistance(SurfOf(face), samples);
}

SplinedBody GiveAnalyticFacesSplines(MX_BODY_t body, SplineForm form) {
  SplinedBody splined;
  for (const MX_FACE_t face : Faces(body)) {
    const MX_CLASS_t surfClass = ClassOf(SurfOf(face));
    if (!IsAnalytic(surfClass)) continue;
    std::vector<MX_VECTOR_t> samples = SamplesOn(face);
    if (form == SplineForm::kExact) {
      if (!TryGiveSplineSurface(face)) continue;
    } else {
      if (WindsRound(face)) continue;
      const std::optional<double> deviation = ApproximateSurface(face, samples);
      if (!deviation) continue;
      splined.surfaceDeviation = std::max(splined.surfaceDeviation, *deviation);
    }
    splined.faces[face] = {surfClass, std::move(samples)};
  }
  if (form == SplineForm::kApproximated) {
    std::set<MX_EDGE_t> tolerant;
    for (const MX_EDGE_t edge : Edges(body)) {
      if (CurveOf(edge) == MX_ENTITY_null) tolerant.insert(edge);
      splined.curveDeviation = std::max(splined.curveDeviation, ApproximateCurve(edge));
    }
    for (const MX_EDGE_t edge : Edges(body)) {
      splined.tolerantEdges += CoverEdgeGaps(edge, tolerant.contains(edge));
    }
    for (const MX_VERTEX_t vertex : Vertices(body)) CoverVertexGaps(vertex);
  }
  return splined;
}

WithoutKernelSimplification::WithoutKernelSimplification() {
  MX_STANDIN_set_simplification(MX_LOGICAL_false);
}

WithoutKernelSimplification::~WithoutKernelSimplification() {
  MX_STANDIN_set_simplification(MX_LOGICAL_true);
}

}  // namespace support
