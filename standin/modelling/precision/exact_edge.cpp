#include <algorithm>

#include "check/checker.h"
#include "geometry/analytic_curves.h"
#include "geometry/closest_point.h"
#include "geometry/coincidence.h"
#include "geometry/intersect/surface_surface.h"
#include "modelling/precision/edge_precision.h"
#include "modelling/precision/vertex_precision.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/attach.h"

namespace standin {
namespace {

constexpr int kGapSteps = 32;
// A fin's curve ripples, so it needs room for the peaks that sampling misses.
constexpr double kAllowedRipple = 0.85 * kLengthResolution;

// Each once.
std::vector<SurfacePtr> SurfacesOf(Edge edge) {
  std::vector<SurfacePtr> surfaces;
  for (Face face : edge.Faces()) {
    const SurfacePtr surface = face.Surface();
    if (surface && std::ranges::count(surfaces, surface) == 0) surfaces.push_back(surface);
  }
  return surfaces;
}

bool LiesOn(const CurveUse& use, std::span<const SurfacePtr> surfaces,
            double allowed = kLengthResolution) {
  return use && std::ranges::all_of(surfaces, [&](const SurfacePtr& surface) {
           return GreatestDistance(*use.curve, use.interval, *surface) <= allowed;
         });
}

// Turned round if it starts at the edge's end.
CurveUse RunningWith(Edge edge, const CurveUse& use) {
  if (!use || edge.IsClosed()) return use;
  const std::optional<Vec3> start = edge.Start().FindPosition(), end = edge.End().FindPosition();
  return use.ReversedUnless(!start || !end || Dot(use.End() - use.Start(), *end - *start) >= 0);
}

// All that is known of an edge without curves.
CurveUse Chord(Edge edge) {
  if (edge.IsClosed()) return {};
  const std::optional<Vec3> start = edge.Start().FindPosition(), end = edge.End().FindPosition();
  if (!start || !end || Distance(*start, *end) <= kLengthResolution) return {};
  return {0, LineThrough(*start, *end), {0, Distance(*start, *end)}};
}

// The result has no tag yet.
CurveUse Intersect(Edge edge, const CurveUse& guide, std::span<const SurfacePtr> surfaces,
                   double reach) {
  const auto corner = [&](Vertex vertex) -> std::optional<Vec3> {
    if (!vertex || !vertex.FindPosition()) return std::nullopt;
    return CornerOfFaces(vertex, std::max(reach, vertex.Precision()));
  };
  const BranchEnds ends{corner(edge.VertexAt(!guide.sense)), corner(edge.VertexAt(guide.sense))};
  const auto branch = IntersectAlong(surfaces[0], surfaces[1], *guide.curve, guide.interval, ends);
  if (!branch) return {};
  const CurveUse use{0, branch->curve, branch->interval, guide.sense};
  return LiesOn(use, surfaces) ? use : CurveUse{};
}

// A curve on all the edge's faces: one that it has, if `mayReuse`, or else their intersection.
CurveUse FindExactCurve(Edge edge, bool mayReuse, double reach) {
  const std::vector<SurfacePtr> surfaces = SurfacesOf(edge);
  const CurveUse nominal = RunningWith(edge, edge.NominalCurve());
  const CurveUse present = RunningWith(edge, edge.Geometry());
  if (mayReuse && LiesOn(nominal, surfaces)) return nominal;
  if (mayReuse && edge.OwnCurve() && LiesOn(present, surfaces)) return present;
  const CurveUse guide = present ? present : nominal ? nominal : Chord(edge);
  if (guide && surfaces.size() > 1) {
    if (const CurveUse use = Intersect(edge, guide, surfaces, reach)) return use;
  }
  return mayReuse && LiesOn(guide, surfaces, kAllowedRipple) ? guide : CurveUse{};
}

bool IsWithinReach(Edge edge, const CurveUse& use, double reach) {
  const CurveUse guide = edge.Geometry();
  if (!guide || guide.curve == use.curve) return true;
  // The ends may differ by what the vertices hold.
  const CurveUse middle{0, use.curve, {use.interval.At(0.1), use.interval.At(0.9)}, true};
  for (int i = 0; i <= kGapSteps; ++i) {
    const Vec3 point = middle.PointAt(static_cast<double>(i) / kGapSteps);
    if (!(ClosestPoint(*guide.curve, point, guide.interval).distance <= reach)) return false;
  }
  return true;
}

void MakeExact(Edge edge, const CurveUse& use) {
  if (use.tag == 0) {
    SetCurve(edge, use.curve, use.sense, use.interval);
  } else if (use.tag != edge.OwnCurve().tag || use.sense != edge.OwnCurve().sense) {
    SetCurve(edge, use.tag, use.sense, use.interval);
  }
  DetachNominalCurve(edge, Leftover::kDelete);
  for (Fin fin : edge.Fins()) Detach(fin, Leftover::kDelete);
  StorePrecision(edge, kExactPrecision);
}

bool VerticesHold(Edge edge, const CurveUse& use) {
  return std::ranges::all_of(edge.Vertices(), [&](Vertex vertex) {
    return ClosestPoint(*use.curve, vertex.Position()).distance <=
           std::max(vertex.Precision(), kLengthResolution);
  });
}

// A vertex that is wrong goes to the corner of its faces if it then needs less.
void MendVertex(Vertex vertex, double tolerance) {
  double needed = NeededPrecision(vertex, vertex.Position());
  if (needed <= vertex.Precision()) return;
  if (const std::optional<Vec3> corner = CornerOfFaces(vertex, tolerance)) {
    if (const double there = NeededPrecision(vertex, *corner); there < needed) {
      SetPosition(vertex, *corner);
      needed = there;
    }
  }
  if (needed <= vertex.Precision()) return;
  Require(needed <= PrecisionFor(2 * tolerance), MX_ERROR_bad_tolerance, vertex);
  StorePrecision(vertex, needed);
  Require(SwallowedEdges(vertex).empty(), MX_ERROR_tolerance_too_large, vertex);
}

bool FindsFinCurvesApart(Edge edge) {
  const Faults faults = CheckEdge(edge, {.geometry = MX_CHECK_geometry_off,
                                         .continuity = false,
                                         .faceFit = false,
                                         .boundary = false,
                                         .loops = false,
                                         .meshes = false});
  return std::ranges::any_of(faults, [](const MX_FAULT_record_t& fault) {
    return fault.token == MX_FAULT_fin_curves_apart;
  });
}

// New fin curves from the edge's shape, and no more precision than they need.
void RebuildTolerant(Edge edge, double tolerance) {
  const CurveUse shape = edge.Geometry() ? edge.Geometry() : edge.NominalCurve();
  Require(static_cast<bool>(shape), MX_ERROR_no_solution, edge);
  // A fin of a face without its surface would be left with no curve at all.
  for (Face face : edge.Faces())
    Require(face.Surface() != nullptr, MX_ERROR_missing_geometry, face);
  for (Fin fin : edge.Fins()) {
    Detach(fin, Leftover::kDelete);
    ProjectOntoFin(fin, shape, FitToleranceFor(tolerance));
    Require(IsWithinReach(edge, fin.OwnCurve(), 2 * tolerance), MX_ERROR_bad_tolerance, edge);
  }
  Detach(edge, Leftover::kDelete);
  const double precision = std::min(tolerance, PrecisionFor(WidestGap(edge)));
  Require(precision >= kLeastTolerantPrecision && HoldsCurves(edge, precision),
          MX_ERROR_bad_tolerance, edge);
  StorePrecision(edge, precision);
  // The gap measured above is a fit's: curves that part by the whole tube's width, where the
  // tolerance caps the precision, may stray past it where the edge check measures them.
  Require(!FindsFinCurvesApart(edge), MX_ERROR_bad_tolerance, edge);
}

}  // namespace

MX_RESET_t ResetPrecision(Edge edge, MX_RESET_METHOD_t method) {
  if (!edge.IsTolerant()) return MX_RESET_not_done;
  // The guide is a fin's curve, which may lie at the far side of the tube.
  const double reach = 2 * edge.Precision();
  const CurveUse use = FindExactCurve(edge, method == MX_RESET_METHOD_nominal_first, reach);
  if (!use) return MX_RESET_no_exact_curve;
  if (!IsWithinReach(edge, use, reach) || !VerticesHold(edge, use)) return MX_RESET_not_done;
  MakeExact(edge, use);
  return MX_RESET_done;
}

void RepairEdge(Edge edge, double tolerance) {
  const CurveUse use = FindExactCurve(edge, true, tolerance);
  if (use && IsWithinReach(edge, use, std::max(tolerance, kLengthResolution))) {
    MakeExact(edge, use);
  } else {
    RebuildTolerant(edge, tolerance);
  }
  for (Vertex vertex : edge.Vertices()) MendVertex(vertex, tolerance);
}

}  // namespace standin
