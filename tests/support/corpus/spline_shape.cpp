#include "support/corpus/spline_shape.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <vector>

#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRep_Builder.hxx>
#include <BRep_Tool.hxx>
#include <BSplCLib.hxx>
#include <Geom2dAPI_Interpolate.hxx>
#include <Geom2dAPI_PointsToBSpline.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <GeomAPI_ProjectPointOnCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Curve.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_Surface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <Standard_Failure.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColStd_HArray1OfBoolean.hxx>
#include <TColStd_HArray1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array1OfVec2d.hxx>
#include <TColgp_HArray1OfPnt2d.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>

namespace support {
namespace {

// Each piece of a curve between its breaks is fitted to the feet of at least this many even steps,
// and at most that many.
constexpr int kFewestSteps = 32, kMostSteps = 512;
// Through the feet, as where no fit keeps close enough, at most this many.
constexpr int kMostPointsThrough = 2048;
// The crossings of the surface's knot lines are looked for between this many samples.
constexpr int kCrossingSamples = 400;
constexpr int kMostFootSteps = 30;
// Tangents that part by more than this angle make a crease; the kernel sees one from 1e-8.
constexpr double kLeastCrease = 1e-9;
// A curve of an edge on a face runs past its spline's range where it leaves it by more than this
// part of the range, at one of this many samples.
constexpr double kPastTheSeam = 1e-9;
constexpr int kRangeSamples = 64;

// A line of full multiplicity of a spline surface's knots, along which its parameters may change
// speed or its normals turn.
struct KnotLine {
  bool inU = true;
  double value = 0;
};

// Where the curve on the face must turn with its surface, or the edge's curve itself has a knot
// of full multiplicity.
struct Break {
  double t = 0;
  std::optional<KnotLine> line;
};

template <class Spline>
Handle(Spline) Basis(const Handle(Geom_Curve) & curve) {
  Handle(Geom_Curve) basis = curve;
  if (const auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(basis)) {
    basis = trimmed->BasisCurve();
  }
  return Handle(Spline)::DownCast(basis);
}

Handle(Geom_BSplineSurface) SplineOf(const Handle(Geom_Surface) & surface) {
  Handle(Geom_Surface) basis = surface;
  if (const auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(basis)) {
    basis = trimmed->BasisSurface();
  }
  return Handle(Geom_BSplineSurface)::DownCast(basis);
}

// The knot spans from which a value is taken: those on the side `side` (-1 below, 1 above) of a
// knot that it lies on. None outside the knots.
template <class Locate>
std::optional<std::pair<int, int>> Spans(double value, int side, int count, Locate locate) {
  int low = 0, high = 0;
  locate(value, low, high);
  if (low < 1 || high > count) return std::nullopt;
  if (low == high) {
    // At the first or last knot only one span lies beside it.
    low = (side < 0 && low > 1) || low == count ? low - 1 : low;
    high = low + 1;
  }
  return std::pair{low, high};
}

class CurveOnFace {
 public:
  CurveOnFace(const TopoDS_Edge& edge, const TopoDS_Face& face)
      : surface_(BRep_Tool::Surface(face)), spline_(SplineOf(surface_)) {
    curve_ = BRep_Tool::Curve(edge, first_, last_);
    double low = 0, high = 0;
    guide_ = BRep_Tool::CurveOnSurface(edge, face, low, high);
  }

  // Whether the conversion's curve on the face turns in space where its tangents part: at a knot of
  // full multiplicity, or where it crosses a knot line of the surface.
  bool IsCreased() const {
    if (curve_.IsNull() || guide_.IsNull() || spline_.IsNull() || !(first_ < last_)) return false;
    std::vector<double> places;
    Handle(Geom2d_Curve) basis = guide_;
    if (const auto trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(basis)) {
      basis = trimmed->BasisCurve();
    }
    if (const auto spline = Handle(Geom2d_BSplineCurve)::DownCast(basis)) {
      for (int i = 2; i < spline->NbKnots(); ++i) {
        if (spline->Multiplicity(i) >= spline->Degree()) places.push_back(spline->Knot(i));
      }
    }
    for (const Break& crossing : Breaks()) {
      if (crossing.line) places.push_back(crossing.t);
    }
    const double step = 1e-10 * (last_ - first_);
    const auto tangent = [&](double t) {
      gp_Pnt2d uv;
      gp_Vec2d along;
      guide_->D1(t, uv, along);
      gp_Pnt point;
      gp_Vec du, dv;
      surface_->D1(uv.X(), uv.Y(), point, du, dv);
      return along.X() * du + along.Y() * dv;
    };
    return std::ranges::any_of(places, [&](double t) {
      if (t - step <= first_ || t + step >= last_) return false;
      const gp_Vec below = tangent(t - step), above = tangent(t + step);
      return below.Magnitude() > 0 && above.Magnitude() > 0 && below.Angle(above) > kLeastCrease;
    });
  }

  // None where the edge has no curve in space, or the conversion gave the face no curve of it, or
  // no curve is found that keeps close enough to the edge.
  Handle(Geom2d_BSplineCurve) Smooth(double tolerance) const {
    if (curve_.IsNull() || guide_.IsNull() || spline_.IsNull() || !(first_ < last_)) return {};
    const std::vector<Break> breaks = Breaks();
    std::vector<Handle(Geom2d_BSplineCurve)> parts;
    int degree = 0;
    for (std::size_t piece = 0; piece + 1 < breaks.size(); ++piece) {
      parts.push_back(Piece(breaks[piece], breaks[piece + 1], tolerance));
      if (parts.back().IsNull()) return {};
      degree = std::max(degree, parts.back()->Degree());
    }
    // Clamped at both ends, each joined where the one before it ends.
    std::vector<gp_Pnt2d> poles;
    std::vector<double> knots;
    std::vector<int> multiplicities;
    for (const Handle(Geom2d_BSplineCurve) & part : parts) {
      part->IncreaseDegree(degree);
      for (int i = poles.empty() ? 1 : 2; i <= part->NbPoles(); ++i) poles.push_back(part->Pole(i));
      for (int i = 1; i <= part->NbKnots(); ++i) {
        if (i == 1 && !knots.empty()) {
          multiplicities.back() = degree;
          continue;
        }
        knots.push_back(part->Knot(i));
        multiplicities.push_back(part->Multiplicity(i));
      }
    }
    TColgp_Array1OfPnt2d poleArray(1, static_cast<int>(poles.size()));
    for (std::size_t i = 0; i < poles.size(); ++i) poleArray(static_cast<int>(i) + 1) = poles[i];
    TColStd_Array1OfReal knotArray(1, static_cast<int>(knots.size()));
    TColStd_Array1OfInteger multiplicityArray(1, static_cast<int>(knots.size()));
    for (std::size_t i = 0; i < knots.size(); ++i) {
      knotArray(static_cast<int>(i) + 1) = knots[i];
      multiplicityArray(static_cast<int>(i) + 1) = multiplicities[i];
    }
    return new Geom2d_BSplineCurve(poleArray, knotArray, multiplicityArray, degree);
  }

 private:
  // Whether the piece keeps midway between its `steps` fitted points within half the edge's
  // tolerance, or within it and about as close as the conversion's curve, measured at the same
  // places.
  bool KeepsToTheEdge(const Geom2d_BSplineCurve& piece, const Break& from, const Break& to,
                      int steps, double tolerance) const {
    double gap = 0, conversionGap = 0;
    for (int k = 0; k < steps; ++k) {
      const double t = std::lerp(from.t, to.t, (k + 0.5) / steps);
      const gp_Pnt point = curve_->Value(t);
      const gp_Pnt2d uv = piece.Value(t), guide = guide_->Value(t);
      gap = std::max(gap, surface_->Value(uv.X(), uv.Y()).Distance(point));
      conversionGap =
          std::max(conversionGap, surface_->Value(guide.X(), guide.Y()).Distance(point));
    }
    return gap <= 0.5 * tolerance || (gap <= tolerance && gap <= 1.01 * conversionGap);
  }

  // The edge's parameter at the k-th of `steps` even steps from one break to the next.
  static double StepAt(const Break& from, const Break& to, int k, int steps) {
    return std::lerp(from.t, to.t, 1.0 * k / steps);
  }

  // The foot there, kept on the knot line that a break at either end lies on.
  std::optional<gp_Pnt2d> FootAtStep(const Break& from, const Break& to, int k, int steps) const {
    const std::optional<KnotLine>& end = k == 0 ? from.line : to.line;
    const KnotLine* line = (k == 0 || k == steps) && end ? &*end : nullptr;
    return FootAt(StepAt(from, to, k, steps), line);
  }

  // Where no fit keeps close enough, a cubic with two continuous derivatives through the feet,
  // which takes more points for the same closeness.
  Handle(Geom2d_BSplineCurve)
      PieceThrough(const Break& from, const Break& to, double tolerance) const {
    for (int steps = kFewestSteps; steps <= kMostPointsThrough; steps *= 2) {
      const Handle(TColStd_HArray1OfReal) params = new TColStd_HArray1OfReal(1, steps + 1);
      const Handle(TColgp_HArray1OfPnt2d) feet = new TColgp_HArray1OfPnt2d(1, steps + 1);
      for (int k = 0; k <= steps; ++k) {
        const double t = StepAt(from, to, k, steps);
        const std::optional<gp_Pnt2d> foot = FootAtStep(from, to, k, steps);
        if (!foot) return {};
        params->SetValue(k + 1, t);
        feet->SetValue(k + 1, *foot);
      }
      const auto start =
          from.t > first_ ? TangentAt(from.t, feet->Value(1), feet->Value(2), 1) : std::nullopt;
      const auto end = to.t < last_
                           ? TangentAt(to.t, feet->Value(steps + 1), feet->Value(steps), -1)
                           : std::nullopt;
      if ((from.t > first_ && !start) || (to.t < last_ && !end)) return {};
      TColgp_Array1OfVec2d tangents(1, steps + 1);
      const Handle(TColStd_HArray1OfBoolean) given =
          new TColStd_HArray1OfBoolean(1, steps + 1, false);
      tangents.Init(gp_Vec2d());
      if (start) tangents(1) = *start, given->SetValue(1, true);
      if (end) tangents(steps + 1) = *end, given->SetValue(steps + 1, true);
      Geom2dAPI_Interpolate interpolation(feet, params, false, 1e-15);
      if (start || end) interpolation.Load(tangents, given, false);
      interpolation.Perform();
      if (!interpolation.IsDone()) return {};
      const Handle(Geom2d_BSplineCurve) piece = interpolation.Curve();
      if (KeepsToTheEdge(*piece, from, to, steps, tolerance)) return piece;
    }
    return {};
  }

  // A spline with two continuous derivatives fitted to the feet of the edge's points between two
  // breaks, at the edge's parameters, with the tangents at inner breaks from inside the piece:
  // fitted to more points until it keeps midway between them within half the edge's tolerance, or
  // within it and about as close as the conversion's curve.
  Handle(Geom2d_BSplineCurve) Piece(const Break& from, const Break& to, double tolerance) const {
    for (int steps = kFewestSteps; steps <= kMostSteps; steps *= 2) {
      TColStd_Array1OfReal params(1, steps + 1);
      TColgp_Array1OfPnt2d feet(1, steps + 1);
      double speed = 0;
      for (int k = 0; k <= steps; ++k) {
        const double t = StepAt(from, to, k, steps);
        const std::optional<gp_Pnt2d> foot = FootAtStep(from, to, k, steps);
        if (!foot) return {};
        params(k + 1) = t;
        feet(k + 1) = *foot;
        gp_Pnt point;
        gp_Vec du, dv;
        surface_->D1(foot->X(), foot->Y(), point, du, dv);
        speed = std::max({speed, du.Magnitude(), dv.Magnitude()});
      }
      if (!(speed > 0)) return {};
      Geom2dAPI_PointsToBSpline fit(feet, params, 3, 8, GeomAbs_C2, 0.2 * tolerance / speed);
      if (!fit.IsDone()) return {};
      const Handle(Geom2d_BSplineCurve) piece = fit.Curve();
      // The fit runs over [0, 1]; it is given the edge's parameter back.
      TColStd_Array1OfReal knots(1, piece->NbKnots());
      piece->Knots(knots);
      BSplCLib::Reparametrize(from.t, to.t, knots);
      piece->SetKnots(knots);
      // At a break inside the edge the tangent is set from the edge's, on the side of the piece,
      // so that the pieces meet smoothly in space; the edge's own ends are at its vertices.
      const int degree = piece->Degree(), last = piece->NbPoles(), lastKnot = piece->NbKnots();
      if (piece->IsRational() || last < 4) return {};
      if (from.t > first_) {
        const auto start = TangentAt(from.t, feet(1), feet(2), 1);
        if (!start) return {};
        const double span = piece->Knot(2) - piece->Knot(1);
        piece->SetPole(2, piece->Pole(1).Translated(span / degree * *start));
      }
      if (to.t < last_) {
        const auto end = TangentAt(to.t, feet(steps + 1), feet(steps), -1);
        if (!end) return {};
        const double span = piece->Knot(lastKnot) - piece->Knot(lastKnot - 1);
        piece->SetPole(last - 1, piece->Pole(last).Translated(-span / degree * *end));
      }
      if (KeepsToTheEdge(*piece, from, to, steps, tolerance)) return piece;
    }
    return PieceThrough(from, to, tolerance);
  }

  std::vector<KnotLine> KnotLines() const {
    std::vector<KnotLine> lines;
    for (int i = 2; i < spline_->NbUKnots(); ++i) {
      if (spline_->UMultiplicity(i) >= spline_->UDegree())
        lines.push_back({true, spline_->UKnot(i)});
    }
    for (int i = 2; i < spline_->NbVKnots(); ++i) {
      if (spline_->VMultiplicity(i) >= spline_->VDegree()) {
        lines.push_back({false, spline_->VKnot(i)});
      }
    }
    return lines;
  }

  // The ends, the knots of full multiplicity of the edge's curve, and the crossings of the
  // surface's knot lines, in order.
  std::vector<Break> Breaks() const {
    std::vector<Break> breaks{{first_}};
    if (const auto spline = Basis<Geom_BSplineCurve>(curve_)) {
      for (int i = 2; i < spline->NbKnots(); ++i) {
        const double t = spline->Knot(i);
        if (spline->Multiplicity(i) >= spline->Degree() && t > first_ && t < last_) {
          breaks.push_back({t});
        }
      }
    }
    for (const KnotLine& line : KnotLines()) {
      const auto offLine = [&](double t) {
        const gp_Pnt2d uv = guide_->Value(t);
        return (line.inU ? uv.X() : uv.Y()) - line.value;
      };
      for (int k = 1; k <= kCrossingSamples; ++k) {
        double before = std::lerp(first_, last_, (k - 1.0) / kCrossingSamples);
        double after = std::lerp(first_, last_, 1.0 * k / kCrossingSamples);
        if ((offLine(before) < 0) == (offLine(after) < 0)) continue;
        for (int halving = 0; halving < 60; ++halving) {
          const double middle = std::midpoint(before, after);
          ((offLine(middle) < 0) == (offLine(before) < 0) ? before : after) = middle;
        }
        breaks.push_back({std::midpoint(before, after), line});
      }
    }
    breaks.push_back({last_});
    std::ranges::sort(breaks, {}, &Break::t);
    // Breaks that nearly coincide would leave steps too short to write.
    const double least = 1e-6 * (last_ - first_);
    std::vector<Break> kept{breaks.front()};
    for (std::size_t k = 1; k + 1 < breaks.size(); ++k) {
      if (breaks[k].t - kept.back().t > least && last_ - breaks[k].t > least) {
        kept.push_back(breaks[k]);
      }
    }
    kept.push_back(breaks.back());
    return kept;
  }

  // The foot on the surface of the edge's point at t, found from the conversion's curve; on the
  // knot line if one is given.
  std::optional<gp_Pnt2d> FootAt(double t, const KnotLine* line) const {
    const gp_Pnt point = curve_->Value(t);
    gp_Pnt2d uv = guide_->Value(t);
    if (line) (line->inU ? uv.SetX(line->value) : uv.SetY(line->value));
    for (int step = 0; step < kMostFootSteps; ++step) {
      gp_Pnt at;
      gp_Vec du, dv;
      surface_->D1(uv.X(), uv.Y(), at, du, dv);
      const gp_Vec off(point, at);
      double moveU = 0, moveV = 0;
      if (line) {
        const gp_Vec& along = line->inU ? dv : du;
        const double move = -off.Dot(along) / along.SquareMagnitude();
        (line->inU ? moveV : moveU) = move;
      } else {
        const double a = du.Dot(du), b = du.Dot(dv), c = dv.Dot(dv);
        const double determinant = a * c - b * b;
        if (!(determinant > 1e-24 * a * c)) break;  // at a pole, where the conversion's foot stays
        moveU = -(c * off.Dot(du) - b * off.Dot(dv)) / determinant;
        moveV = -(a * off.Dot(dv) - b * off.Dot(du)) / determinant;
      }
      uv.SetCoord(uv.X() + moveU, uv.Y() + moveV);
      if (std::abs(moveU) + std::abs(moveV) <= 1e-15 * (1 + std::abs(uv.X()) + std::abs(uv.Y()))) {
        break;
      }
    }
    if (!std::isfinite(uv.X()) || !std::isfinite(uv.Y())) return std::nullopt;
    return uv;
  }

  // The rate of the foot along the surface at which it keeps to the edge's curve at t, with the
  // derivatives of both taken on the side of t towards `towards`: `side` is 1 if that lies at
  // greater t.
  std::optional<gp_Vec2d> TangentAt(double t, gp_Pnt2d foot, gp_Pnt2d towards, int side) const {
    gp_Pnt point;
    gp_Vec along;
    const auto spline = Basis<Geom_BSplineCurve>(curve_);
    const auto curveSpans =
        spline.IsNull() ? std::nullopt
                        : Spans(t, side, spline->NbKnots(), [&](double value, int& low, int& high) {
                            spline->LocateU(value, 0, low, high, false);
                          });
    if (curveSpans) {
      spline->LocalD1(t, curveSpans->first, curveSpans->second, point, along);
    } else {
      curve_->D1(t, point, along);
    }
    const int uSide = towards.X() < foot.X() ? -1 : 1, vSide = towards.Y() < foot.Y() ? -1 : 1;
    const auto uSpans = Spans(
        foot.X(), uSide, spline_->NbUKnots(),
        [&](double value, int& low, int& high) { spline_->LocateU(value, 0, low, high, false); });
    const auto vSpans = Spans(
        foot.Y(), vSide, spline_->NbVKnots(),
        [&](double value, int& low, int& high) { spline_->LocateV(value, 0, low, high, false); });
    gp_Pnt at;
    gp_Vec du, dv;
    if (uSpans && vSpans) {
      spline_->LocalD1(foot.X(), foot.Y(), uSpans->first, uSpans->second, vSpans->first,
                       vSpans->second, at, du, dv);
    } else {
      surface_->D1(foot.X(), foot.Y(), at, du, dv);
    }
    const double a = du.Dot(du), b = du.Dot(dv), c = dv.Dot(dv);
    const double determinant = a * c - b * b;
    if (!(determinant > 1e-24 * a * c)) return std::nullopt;
    return gp_Vec2d((c * along.Dot(du) - b * along.Dot(dv)) / determinant,
                    (a * along.Dot(dv) - b * along.Dot(du)) / determinant);
  }

  Handle(Geom_Surface) surface_;
  Handle(Geom_BSplineSurface) spline_;
  Handle(Geom_Curve) curve_;
  Handle(Geom2d_Curve) guide_;
  double first_ = 0, last_ = 0;
};

// The conversion gives some edges a range, and a curve on one of their faces, that stop short of
// the vertex at which their new curve ends, by more than the vertex's tolerance, though the edge's
// curves before it met the vertex there. The range is put back to where the new curve meets the
// vertex, and a curve on a face that does not reach it is written anew.
void ReachVertices(const TopoDS_Edge& edge, const TopTools_ListOfShape& faces,
                   const BRep_Builder& builder) {
  double first = 0, last = 0;
  const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, first, last);
  if (curve.IsNull() || BRep_Tool::Degenerated(edge)) return;
  TopoDS_Vertex start, end;
  TopExp::Vertices(TopoDS::Edge(edge.Oriented(TopAbs_FORWARD)), start, end);
  if (start.IsNull() || end.IsNull()) return;
  const auto meets = [](const TopoDS_Vertex& vertex, const gp_Pnt& point) {
    return point.Distance(BRep_Tool::Pnt(vertex)) <= BRep_Tool::Tolerance(vertex);
  };
  // The foot of the vertex on the curve nearest the end at t, if the end misses the vertex.
  const auto reach = [&](const TopoDS_Vertex& vertex, double t) {
    if (meets(vertex, curve->Value(t))) return t;
    const GeomAPI_ProjectPointOnCurve feet(BRep_Tool::Pnt(vertex), curve, curve->FirstParameter(),
                                           curve->LastParameter());
    double nearest = t;
    for (int i = 1; i <= feet.NbPoints(); ++i) {
      if (feet.Distance(i) <= BRep_Tool::Tolerance(vertex) &&
          (nearest == t || std::abs(feet.Parameter(i) - t) < std::abs(nearest - t))) {
        nearest = feet.Parameter(i);
      }
    }
    return nearest;
  };
  const double from = reach(start, first), to = reach(end, last);
  if ((from == first && to == last) || !(from < to)) return;
  std::vector<TopoDS_Face> shortFaces;
  for (const TopoDS_Shape& shape : faces) {
    const TopoDS_Face& face = TopoDS::Face(shape);
    if (BRep_Tool::IsClosed(edge, face)) return;  // a seam's two curves are left as they are
    double low = 0, high = 0;
    const Handle(Geom2d_Curve) onFace = BRep_Tool::CurveOnSurface(edge, face, low, high);
    if (onFace.IsNull()) return;
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    const auto meetsAt = [&](const TopoDS_Vertex& vertex, double t) {
      const gp_Pnt2d uv = onFace->Value(t);
      return meets(vertex, surface->Value(uv.X(), uv.Y()));
    };
    if (onFace->FirstParameter() > from || onFace->LastParameter() < to || !meetsAt(start, from) ||
        !meetsAt(end, to)) {
      shortFaces.push_back(face);
    }
  }
  builder.Range(edge, from, to);
  std::vector<Handle(Geom2d_Curve)> written;
  for (const TopoDS_Face& face : shortFaces) {
    written.push_back(CurveOnFace(edge, face).Smooth(BRep_Tool::Tolerance(edge)));
    if (written.back().IsNull()) return builder.Range(edge, first, last);
  }
  for (std::size_t i = 0; i < shortFaces.size(); ++i) {
    builder.UpdateEdge(edge, written[i], shortFaces[i], BRep_Tool::Tolerance(edge));
  }
}

// The conversion makes a periodic surface a spline of one period, closed but no longer periodic,
// and keeps the curves of edges on the face that ran past its seam, which then run off the spline:
// such a spline is made periodic again.
void KeepRunningPastTheSeam(const TopoDS_Face& face) {
  const Handle(Geom_BSplineSurface) spline = SplineOf(BRep_Tool::Surface(face));
  if (spline.IsNull()) return;
  double uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
  spline->Bounds(uLow, uHigh, vLow, vHigh);
  const double uMargin = kPastTheSeam * (uHigh - uLow), vMargin = kPastTheSeam * (vHigh - vLow);
  bool pastU = false, pastV = false;
  for (TopExp_Explorer edge(face, TopAbs_EDGE); edge.More(); edge.Next()) {
    double low = 0, high = 0;
    const Handle(Geom2d_Curve) onFace =
        BRep_Tool::CurveOnSurface(TopoDS::Edge(edge.Current()), face, low, high);
    if (onFace.IsNull()) continue;
    for (int k = 0; k <= kRangeSamples; ++k) {
      const gp_Pnt2d uv = onFace->Value(std::lerp(low, high, 1.0 * k / kRangeSamples));
      pastU = pastU || uv.X() < uLow - uMargin || uv.X() > uHigh + uMargin;
      pastV = pastV || uv.Y() < vLow - vMargin || uv.Y() > vHigh + vMargin;
    }
  }
  if (pastU && !spline->IsUPeriodic() && spline->IsUClosed()) spline->SetUPeriodic();
  if (pastV && !spline->IsVPeriodic() && spline->IsVClosed()) spline->SetVPeriodic();
}

}  // namespace

TopoDS_Shape AsSplines(const TopoDS_Shape& shape) {
  const TopoDS_Shape converted = BRepBuilderAPI_NurbsConvert(shape).Shape();
  const BRep_Builder builder;
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge;
  TopExp::MapShapesAndUniqueAncestors(converted, TopAbs_EDGE, TopAbs_FACE, facesOfEdge);
  for (int i = 1; i <= facesOfEdge.Extent(); ++i) {
    try {
      ReachVertices(TopoDS::Edge(facesOfEdge.FindKey(i)), facesOfEdge(i), builder);
    } catch (const Standard_Failure&) {
      // the conversion's range stays
    }
  }
  for (TopExp_Explorer face(converted, TopAbs_FACE); face.More(); face.Next()) {
    try {
      KeepRunningPastTheSeam(TopoDS::Face(face.Current()));
    } catch (const Standard_Failure&) {
      // the conversion's spline stays
    }
  }
  for (TopExp_Explorer face(converted, TopAbs_FACE); face.More(); face.Next()) {
    const TopoDS_Face& onFace = TopoDS::Face(face.Current());
    for (TopExp_Explorer edge(onFace, TopAbs_EDGE); edge.More(); edge.Next()) {
      const TopoDS_Edge& curve = TopoDS::Edge(edge.Current());
      // A seam keeps the two curves that the conversion gave it, one on each side.
      if (BRep_Tool::Degenerated(curve) || BRep_Tool::IsClosed(curve, onFace)) continue;
      // The others keep the conversion's curves, which lie closest to the edges.
      const CurveOnFace written(curve, onFace);
      if (!written.IsCreased()) continue;
      double low = 0, high = 0;
      const Handle(Geom2d_Curve) old = BRep_Tool::CurveOnSurface(curve, onFace, low, high);
      if (old.IsNull()) continue;
      const double tolerance = BRep_Tool::Tolerance(curve);
      Handle(Geom2d_Curve) smooth;
      try {
        smooth = written.Smooth(tolerance);
      } catch (const Standard_Failure&) {
        continue;  // the conversion's curve stays
      }
      if (smooth.IsNull()) continue;
      builder.UpdateEdge(curve, smooth, onFace, tolerance);
    }
  }
  return converted;
}

}  // namespace support
