// The body check beside Open CASCADE's analyzer and its self-intersection test, which serve only as
// a measure. The check without face pairs is held against the analyzer, and the faults that face
// pairs add against the self-intersection test. Where only one side finds faults, each of them is a
// disagreement, and it is explained only if the solid is on the list below and the evidence that
// the list names, measured afresh, still bears it out.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numeric>
#include <sstream>

#include <BOPAlgo_CheckResult.hxx>
#include <BRepAlgoAPI_Check.hxx>
#include <BRepCheck.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepCheck_ListOfStatus.hxx>
#include <BRepCheck_Result.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom2d_TrimmedCurve.hxx>
#include <Geom_BSplineCurve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_RectangularTrimmedSurface.hxx>
#include <Geom_TrimmedCurve.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shape.hxx>
#include <TopoDS_Vertex.hxx>
#include <gp_Pnt.hxx>

#include <vormel/entity.h>
#include <vormel/faults.h>

#include "corpus/command.h"
#include "support/checks.h"
#include "support/corpus/solids.h"
#include "support/measures.h"
#include "support/queries.h"
#include "support/space.h"

namespace corpus {
namespace {

constexpr double kMetresPerFileUnit = 1e-3;
constexpr double kResolution = 1e-8;
// The precision of an exact edge.
constexpr double kExact = 5e-9;
// The least angle between two tangent planes that the check counts as a crease.
constexpr double kLeastCrease = 1e-8;

using Faults = std::vector<MX_FAULT_record_t>;

// A fault that one side finds in a solid in which the other finds none.
struct Disagreement {
  std::string finder;      // "the check", "the analyzer" or "the self-intersection test"
  std::string fault;       // the token or status, with its entities and detail
  TopoDS_Shape peerShape;  // the peer's faulty shapes, if it is the finder
  TopoDS_Shape otherPeerShape;
  MX_FAULT_record_t record{};  // the check's fault, if it is the finder
};

// What is measured of a disagreement: a text that anyone can measure again, and whether it bears
// out the explanation.
struct Evidence {
  std::string text;
  bool holds = false;
};

struct Solid {
  const support::CorpusSolid& file;
  MX_BODY_t body;
  double scale = 1;  // the run's
};

using Measure = Evidence (*)(const Solid&, const Disagreement&);

// At every scale, or only at the scales from `least` to `most`.
struct KnownDisagreement {
  std::string_view solid;
  std::string_view finder;
  std::string_view why;
  Measure measure;
  double least = 0;
  double most = std::numeric_limits<double>::infinity();
};

std::string Printed(const char* format, auto... values) {
  char text[256];
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

std::string InMetres(gp_Pnt point) {
  return Printed("(%.6g, %.6g, %.6g)", point.X() * kMetresPerFileUnit,
                 point.Y() * kMetresPerFileUnit, point.Z() * kMetresPerFileUnit);
}

MX_VECTOR_t AsVector(gp_Pnt point) {
  return {point.X() * kMetresPerFileUnit, point.Y() * kMetresPerFileUnit,
          point.Z() * kMetresPerFileUnit};
}

std::string Described(const TopoDS_Shape& shape) {
  switch (shape.ShapeType()) {
    case TopAbs_VERTEX: {
      const TopoDS_Vertex& vertex = TopoDS::Vertex(shape);
      return "vertex at " + InMetres(BRep_Tool::Pnt(vertex)) +
             Printed(" of tolerance %.3g", BRep_Tool::Tolerance(vertex) * kMetresPerFileUnit);
    }
    case TopAbs_EDGE: {
      GProp_GProps props;
      BRepGProp::LinearProperties(shape, props);
      return Printed("edge of length %.3g and tolerance %.3g", props.Mass() * kMetresPerFileUnit,
                     BRep_Tool::Tolerance(TopoDS::Edge(shape)) * kMetresPerFileUnit);
    }
    case TopAbs_FACE: {
      GProp_GProps props;
      BRepGProp::SurfaceProperties(shape, props);
      return Printed("face of area %.3g", props.Mass() * kMetresPerFileUnit * kMetresPerFileUnit);
    }
    default: return "shape of type " + std::to_string(shape.ShapeType());
  }
}

std::string StatusName(BRepCheck_Status status) {
  std::ostringstream name;
  BRepCheck::Print(status, name);
  std::string text = name.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::vector<Disagreement> AnalyzerFaults(const TopoDS_Shape& solid) {
  const BRepCheck_Analyzer analyzer(solid);
  std::vector<Disagreement> faults;
  if (analyzer.IsValid()) return faults;
  for (const TopAbs_ShapeEnum type :
       {TopAbs_VERTEX, TopAbs_EDGE, TopAbs_WIRE, TopAbs_FACE, TopAbs_SHELL, TopAbs_SOLID}) {
    TopTools_IndexedMapOfShape shapes;
    TopExp::MapShapes(solid, type, shapes);
    for (int i = 1; i <= shapes.Extent(); ++i) {
      const Handle(BRepCheck_Result)& result = analyzer.Result(shapes(i));
      if (result.IsNull()) continue;
      BRepCheck_ListOfStatus statuses = result->Status();
      for (result->InitContextIterator(); result->MoreShapeInContext();
           result->NextShapeInContext()) {
        for (const BRepCheck_Status status : result->StatusOnShape()) statuses.Append(status);
      }
      for (const BRepCheck_Status status : statuses) {
        if (status == BRepCheck_NoError) continue;
        faults.push_back({.finder = "the analyzer",
                          .fault = StatusName(status) + " of a " + Described(shapes(i)),
                          .peerShape = shapes(i)});
      }
    }
  }
  return faults;
}

std::string CheckStatusName(BOPAlgo_CheckStatus status) {
  switch (status) {
    case BOPAlgo_BadType: return "BadType";
    case BOPAlgo_SelfIntersect: return "SelfIntersect";
    case BOPAlgo_TooSmallEdge: return "TooSmallEdge";
    case BOPAlgo_NonRecoverableFace: return "NonRecoverableFace";
    case BOPAlgo_GeomAbs_C0: return "GeomAbs_C0";
    case BOPAlgo_InvalidCurveOnSurface: return "InvalidCurveOnSurface";
    default: return "status " + std::to_string(status);
  }
}

// Those that the analyzer has not found already.
std::vector<Disagreement> SelfIntersectionFaults(const TopoDS_Shape& solid) {
  BRepAlgoAPI_Check check(solid);
  std::vector<Disagreement> faults;
  for (const BOPAlgo_CheckResult& result : check.Result()) {
    if (result.GetCheckStatus() == BOPAlgo_NotValid) continue;
    Disagreement fault{.finder = "the self-intersection test",
                       .fault = CheckStatusName(result.GetCheckStatus())};
    std::vector<TopoDS_Shape> shapes;
    for (const TopoDS_Shape& shape : result.GetFaultyShapes1()) shapes.push_back(shape);
    for (const TopoDS_Shape& shape : result.GetFaultyShapes2()) shapes.push_back(shape);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
      fault.fault += (i == 0 ? " of a " : " and a ") + Described(shapes[i]);
    }
    if (!shapes.empty()) fault.peerShape = shapes.front();
    if (shapes.size() > 1) fault.otherPeerShape = shapes[1];
    faults.push_back(fault);
  }
  return faults;
}

std::vector<Disagreement> OwnFaults(const Faults& faults) {
  std::vector<Disagreement> found;
  for (const MX_FAULT_record_t& fault : faults) {
    found.push_back(
        {.finder = "the check",
         .fault = Printed("%d of %d and %d at (%.6g, %.6g, %.6g)", fault.token, fault.first,
                          fault.second, fault.point.x, fault.point.y, fault.point.z),
         .record = fault});
  }
  return found;
}

// Evidence -----------------------------------------------------------------------------------

Evidence HoldsNothing(const Solid& solid, const Disagreement&) {
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(*solid.file.shape, TopAbs_FACE, faces);
  const std::size_t loaded = support::Faces(solid.body).size();
  return {Printed("the solid has %d faces in the file and %zu loaded", faces.Extent(), loaded),
          faces.Extent() == 0 && loaded == 0};
}

// Two vertices, or the two ends of an edge, that the file's tolerances make one, but that lie
// farther apart than the loaded precisions cover.
Evidence VerticesApart(gp_Pnt a, gp_Pnt b, const Solid& solid) {
  const MX_VERTEX_t first = support::VertexAt(solid.body, AsVector(a));
  const MX_VERTEX_t second = support::VertexAt(solid.body, AsVector(b));
  const double apart = a.Distance(b) * kMetresPerFileUnit;
  const double covered = std::max(support::Precision(first), kResolution) +
                         std::max(support::Precision(second), kResolution);
  return {Printed("the vertices are %.3g apart, and their loaded precisions cover %.3g", apart,
                  covered),
          first != second && apart > covered};
}

Evidence VerticesApart(const Solid& solid, const Disagreement& disagreement) {
  if (disagreement.peerShape.IsNull() || disagreement.otherPeerShape.IsNull() ||
      disagreement.peerShape.ShapeType() != TopAbs_VERTEX ||
      disagreement.otherPeerShape.ShapeType() != TopAbs_VERTEX) {
    return {"not two vertices", false};
  }
  return VerticesApart(BRep_Tool::Pnt(TopoDS::Vertex(disagreement.peerShape)),
                       BRep_Tool::Pnt(TopoDS::Vertex(disagreement.otherPeerShape)), solid);
}

Evidence EdgeEndsApart(const Solid& solid, const Disagreement& disagreement) {
  if (disagreement.peerShape.IsNull() || disagreement.peerShape.ShapeType() != TopAbs_EDGE) {
    return {"not an edge", false};
  }
  TopoDS_Vertex start, end;
  TopExp::Vertices(TopoDS::Edge(disagreement.peerShape), start, end);
  return VerticesApart(BRep_Tool::Pnt(start), BRep_Tool::Pnt(end), solid);
}

// The peer that found the fault, on the solid as the file has it and on Open CASCADE's scaled copy,
// which is what it measures at another scale: a finding of the copy's alone comes with the scaling.
Evidence PassesUnscaled(const Solid& solid, const Disagreement& disagreement) {
  const auto passes = [&](const TopoDS_Shape& shape) {
    return disagreement.finder == "the analyzer" ? AnalyzerFaults(shape).empty()
                                                 : SelfIntersectionFaults(shape).empty();
  };
  const bool unscaled = passes(*solid.file.unscaled), scaled = passes(*solid.file.shape);
  return {
      Printed("as the file has it the solid %s %s, and scaled it %s", unscaled ? "passes" : "fails",
              disagreement.finder.c_str(), scaled ? "passes" : "fails"),
      unscaled && !scaled};
}

// The side of a face of the file nearest the check's degeneracy: one that the scaling makes longer
// than the resolution, and so no longer a pole, while it stays shorter than 1e-5 m, which the check
// takes for a degenerate side.
Evidence SideNoLongerAPole(const Solid& solid, const Disagreement& disagreement) {
  const MX_VECTOR_t at = disagreement.record.point;
  double nearest = std::numeric_limits<double>::infinity(), length = 0;
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(*solid.file.shape, TopAbs_FACE, faces);
  for (int f = 1; f <= faces.Extent(); ++f) {
    const TopoDS_Face& face = TopoDS::Face(faces(f));
    const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
    double uLow, uHigh, vLow, vHigh;
    BRepTools::UVBounds(face, uLow, uHigh, vLow, vHigh);
    for (const bool inU : {true, false}) {
      for (const double value : inU ? std::array{uLow, uHigh} : std::array{vLow, vHigh}) {
        const auto point = [&](double t) {
          return inU ? surface->Value(value, std::lerp(vLow, vHigh, t))
                     : surface->Value(std::lerp(uLow, uHigh, t), value);
        };
        double side = 0;
        for (int i = 1; i <= 32; ++i) side += point((i - 1) / 32.0).Distance(point(i / 32.0));
        const MX_VECTOR_t middle = AsVector(point(0.5));
        const double apart = support::space::Distance(middle, at);
        if (apart < nearest) nearest = apart, length = side * kMetresPerFileUnit;
      }
    }
  }
  const double full = length / solid.scale;
  return {
      Printed("the side of a face nearest it, %.3g from it, is %.3g long, and %.3g at full size",
              nearest, length, full),
      length > kResolution && length < 1e-5 && full <= kResolution};
}

// The check on the solid loaded as the file has it: a fault that it finds there but not in the
// scaled solid is one that the scaling takes below what the check can see.
Evidence FoundAtFullSize(const Solid& solid, const Disagreement&) {
  const support::CorpusSolid unscaled{solid.file.name, solid.file.unscaled};
  MX_BODY_t body = support::Load(unscaled);
  MX_BODY_check_o_t options = support::AllChecks();
  options.face_pairs = MX_CHECK_face_pairs_off;
  std::string tokens;
  for (const MX_FAULT_record_t& fault : support::Faults(body, options)) {
    tokens += " " + std::to_string(fault.token);
  }
  MX_ENTITY_delete(1, &body);
  return {"loaded as the file has it, the check finds" + (tokens.empty() ? " nothing" : tokens),
          !tokens.empty()};
}

// The vertices of the short edge at the check's fault, which the loaded precisions make touch: they
// lie nearer each other than their precisions reach. A fault that names no edge is taken at the
// shortest edge of the vertex nearest its position.
Evidence PrecisionsReachAcross(const Solid& solid, const Disagreement& disagreement) {
  const MX_FAULT_record_t& fault = disagreement.record;
  MX_EDGE_t edge = fault.token == MX_FAULT_vertices_touch ? fault.first : MX_ENTITY_null;
  if (edge == MX_ENTITY_null) {
    double shortest = std::numeric_limits<double>::infinity();
    for (const MX_EDGE_t next : support::Edges(support::VertexAt(solid.body, fault.point))) {
      if (const double length = support::LengthOf(next); length < shortest) {
        shortest = length;
        edge = next;
      }
    }
  }
  if (edge == MX_ENTITY_null) return {"no edge at the fault", false};
  const auto [start, end] = support::EndsOf(edge);
  const double apart = support::space::Distance(support::Position(start), support::Position(end));
  const double first = support::Precision(start), second = support::Precision(end);
  return {Printed("the vertices of the edge there are %.3g apart, and their precisions of %.3g and "
                  "%.3g reach %.3g",
                  apart, first, second, first + second),
          apart <= first + second};
}

// The nearest approach of two points of the face's surface, inside the face, whose parameters
// are farther apart than a tenth of the face's parameter box: a surface that crosses itself there
// comes within the resolution. It is found among samples and then by descent.
Evidence SurfaceKeepsApart(const Solid&, const Disagreement& disagreement) {
  if (disagreement.peerShape.IsNull() || disagreement.peerShape.ShapeType() != TopAbs_FACE) {
    return {"not a face", false};
  }
  const TopoDS_Face& face = TopoDS::Face(disagreement.peerShape);
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  double uLow, uHigh, vLow, vHigh;
  BRepTools::UVBounds(face, uLow, uHigh, vLow, vHigh);
  // All of a collapsed side is one point, so the search keeps a twentieth of the box away from it.
  const auto sideLength = [&](bool inU, double value) {
    double length = 0;
    gp_Pnt last = inU ? surface->Value(value, vLow) : surface->Value(uLow, value);
    for (int i = 1; i <= 32; ++i) {
      const gp_Pnt next = inU ? surface->Value(value, std::lerp(vLow, vHigh, i / 32.0))
                              : surface->Value(std::lerp(uLow, uHigh, i / 32.0), value);
      length += last.Distance(next);
      last = next;
    }
    return length * kMetresPerFileUnit;
  };
  std::string poles;
  const double uMargin = 0.05 * (uHigh - uLow), vMargin = 0.05 * (vHigh - vLow);
  if (sideLength(true, uLow) <= kResolution) uLow += uMargin, poles += " u low";
  if (sideLength(true, uHigh) <= kResolution) uHigh -= uMargin, poles += " u high";
  if (sideLength(false, vLow) <= kResolution) vLow += vMargin, poles += " v low";
  if (sideLength(false, vHigh) <= kResolution) vHigh -= vMargin, poles += " v high";
  constexpr int kSteps = 80;
  struct Sample {
    double u, v;
    gp_Pnt point;
  };
  std::vector<Sample> samples;
  for (int i = 0; i <= kSteps; ++i) {
    for (int j = 0; j <= kSteps; ++j) {
      const double u = std::lerp(uLow, uHigh, 1.0 * i / kSteps);
      const double v = std::lerp(vLow, vHigh, 1.0 * j / kSteps);
      const BRepClass_FaceClassifier inside(face, gp_Pnt2d(u, v), 1e-9);
      if (inside.State() != TopAbs_IN) continue;
      samples.push_back({u, v, surface->Value(u, v)});
    }
  }
  double nearest = std::numeric_limits<double>::infinity();
  std::array<double, 4> best{};
  const double uApart = 0.1 * (uHigh - uLow), vApart = 0.1 * (vHigh - vLow);
  for (std::size_t a = 0; a < samples.size(); ++a) {
    for (std::size_t b = a + 1; b < samples.size(); ++b) {
      if (std::abs(samples[a].u - samples[b].u) <= uApart &&
          std::abs(samples[a].v - samples[b].v) <= vApart) {
        continue;
      }
      const double distance = samples[a].point.Distance(samples[b].point);
      if (distance < nearest) {
        nearest = distance;
        best = {samples[a].u, samples[a].v, samples[b].u, samples[b].v};
      }
    }
  }
  if (samples.empty()) return {"no sample lies inside the face", false};
  // Then down the slope of the squared distance, with steps that halve when they do not help.
  const auto gap = [&](const std::array<double, 4>& at) {
    return surface->Value(at[0], at[1]).Distance(surface->Value(at[2], at[3]));
  };
  double step = 0.01 * std::max(uHigh - uLow, vHigh - vLow);
  for (int iteration = 0; iteration < 2000 && step > 1e-15; ++iteration) {
    gp_Pnt p, q;
    gp_Vec pu, pv, qu, qv;
    surface->D1(best[0], best[1], p, pu, pv);
    surface->D1(best[2], best[3], q, qu, qv);
    const gp_Vec d(q, p);
    const std::array<double, 4> slope{d.Dot(pu), d.Dot(pv), -d.Dot(qu), -d.Dot(qv)};
    const double length =
        std::hypot(std::hypot(slope[0], slope[1]), std::hypot(slope[2], slope[3]));
    if (length == 0) break;
    std::array<double, 4> next = best;
    for (int k = 0; k < 4; ++k) next[k] -= step * slope[k] / length;
    next[0] = std::clamp(next[0], uLow, uHigh);
    next[2] = std::clamp(next[2], uLow, uHigh);
    next[1] = std::clamp(next[1], vLow, vHigh);
    next[3] = std::clamp(next[3], vLow, vHigh);
    const bool keepsApart =
        std::abs(next[0] - next[2]) > uApart || std::abs(next[1] - next[3]) > vApart;
    if (keepsApart && gap(next) < gap(best)) {
      best = next;
      step *= 1.5;
    } else {
      step /= 2;
    }
  }
  const double closest = gap(best) * kMetresPerFileUnit;
  const gp_Pnt at = surface->Value(best[0], best[1]);
  return {Printed("two parts of its surface, at parameters (%.6g, %.6g) and (%.6g, %.6g), come "
                  "no nearer than %.3g, at %s, away from its collapsed sides:%s",
                  best[0], best[1], best[2], best[3], closest, InMetres(at).c_str(),
                  poles.empty() ? " none" : poles.c_str()),
          closest > kResolution};
}

// The greatest angle between the tangent planes on either side of a knot line of full
// multiplicity, inside the face.
double CreaseOf(const TopoDS_Face& face, gp_Pnt& at) {
  Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  if (const auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) {
    surface = trimmed->BasisSurface();
  }
  const auto spline = Handle(Geom_BSplineSurface)::DownCast(surface);
  if (spline.IsNull()) return 0;
  double uLow, uHigh, vLow, vHigh;
  BRepTools::UVBounds(face, uLow, uHigh, vLow, vHigh);
  double greatest = 0;
  const auto normal = [&](double u, double v) {
    gp_Pnt point;
    gp_Vec du, dv;
    spline->D1(u, v, point, du, dv);
    return du.Crossed(dv);
  };
  const auto across = [&](bool inU, double knot, double low, double high) {
    constexpr int kSamples = 40;
    const double step = 1e-9 * std::max(1.0, std::abs(knot));
    for (int i = 1; i < kSamples; ++i) {
      const double along = std::lerp(low, high, 1.0 * i / kSamples);
      const gp_Pnt2d uv = inU ? gp_Pnt2d(knot, along) : gp_Pnt2d(along, knot);
      if (BRepClass_FaceClassifier(face, uv, 1e-9).State() != TopAbs_IN) continue;
      const gp_Vec below = inU ? normal(knot - step, along) : normal(along, knot - step);
      const gp_Vec above = inU ? normal(knot + step, along) : normal(along, knot + step);
      if (below.Magnitude() == 0 || above.Magnitude() == 0) continue;
      const double angle = below.Angle(above);
      if (angle > greatest) {
        greatest = angle;
        at = spline->Value(uv.X(), uv.Y());
      }
    }
  };
  for (int i = 2; i < spline->NbUKnots(); ++i) {
    const double knot = spline->UKnot(i);
    if (spline->UMultiplicity(i) >= spline->UDegree() && knot > uLow && knot < uHigh) {
      across(true, knot, vLow, vHigh);
    }
  }
  for (int i = 2; i < spline->NbVKnots(); ++i) {
    const double knot = spline->VKnot(i);
    if (spline->VMultiplicity(i) >= spline->VDegree() && knot > vLow && knot < vHigh) {
      across(false, knot, uLow, uHigh);
    }
  }
  return greatest;
}

// A point well inside the face; none if no sample of its parameter box lies inside.
std::optional<gp_Pnt> PointInside(const TopoDS_Face& face) {
  double uLow, uHigh, vLow, vHigh;
  BRepTools::UVBounds(face, uLow, uHigh, vLow, vHigh);
  const Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  for (const double fraction : {0.5, 0.3, 0.7, 0.1, 0.9}) {
    for (const double other : {0.5, 0.3, 0.7, 0.1, 0.9}) {
      const gp_Pnt2d uv(std::lerp(uLow, uHigh, fraction), std::lerp(vLow, vHigh, other));
      if (BRepClass_FaceClassifier(face, uv, 1e-9).State() == TopAbs_IN) {
        return surface->Value(uv.X(), uv.Y());
      }
    }
  }
  return std::nullopt;
}

// The greatest angle between the tangents on either side of a knot of full multiplicity, inside
// the edge.
double CreaseOf(const TopoDS_Edge& edge, gp_Pnt& at) {
  double low = 0, high = 0;
  Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, low, high);
  if (const auto trimmed = Handle(Geom_TrimmedCurve)::DownCast(curve))
    curve = trimmed->BasisCurve();
  const auto spline = Handle(Geom_BSplineCurve)::DownCast(curve);
  if (spline.IsNull()) return 0;
  double greatest = 0;
  for (int i = 2; i < spline->NbKnots(); ++i) {
    const double knot = spline->Knot(i);
    if (spline->Multiplicity(i) < spline->Degree() || knot <= low || knot >= high) continue;
    const double step = 1e-9 * std::max(1.0, std::abs(knot));
    const gp_Vec below = spline->DN(knot - step, 1), above = spline->DN(knot + step, 1);
    if (below.Magnitude() == 0 || above.Magnitude() == 0) continue;
    if (below.Angle(above) > greatest) {
      greatest = below.Angle(above);
      at = spline->Value(knot);
    }
  }
  return greatest;
}

// The edge of the file at the faulty edge, measured by Open CASCADE's own evaluators.
Evidence EdgeCreasedInside(const Solid& solid, const Disagreement& disagreement) {
  TopTools_IndexedMapOfShape edges;
  TopExp::MapShapes(*solid.file.shape, TopAbs_EDGE, edges);
  for (int i = 1; i <= edges.Extent(); ++i) {
    const TopoDS_Edge& edge = TopoDS::Edge(edges(i));
    double low = 0, high = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(edge, low, high);
    if (curve.IsNull()) continue;
    const gp_Pnt middle = curve->Value(std::midpoint(low, high));
    if (support::EdgeAt(solid.body, AsVector(middle)) != disagreement.record.first) continue;
    gp_Pnt at;
    const double crease = CreaseOf(edge, at);
    return {Printed("its curve in the file turns by %.3g rad at a knot at %s", crease,
                    InMetres(at).c_str()),
            crease > kLeastCrease};
  }
  return {"the edge is not found in the file", false};
}

// The greatest angle between the tangents in space on either side of a place where the edge's
// curve on the face may turn: a knot of full multiplicity of the curve, or a crossing of a knot
// line of full multiplicity of the face's surface.
double CreaseOf(const TopoDS_Edge& edge, const TopoDS_Face& face, gp_Pnt& at) {
  double low = 0, high = 0;
  const Handle(Geom2d_Curve) onFace = BRep_Tool::CurveOnSurface(edge, face, low, high);
  if (onFace.IsNull()) return 0;
  Handle(Geom_Surface) surface = BRep_Tool::Surface(face);
  if (const auto trimmed = Handle(Geom_RectangularTrimmedSurface)::DownCast(surface)) {
    surface = trimmed->BasisSurface();
  }
  const auto tangent = [&](double t) {
    gp_Pnt2d uv;
    gp_Vec2d along;
    onFace->D1(t, uv, along);
    gp_Pnt point;
    gp_Vec du, dv;
    surface->D1(uv.X(), uv.Y(), point, du, dv);
    return along.X() * du + along.Y() * dv;
  };
  std::vector<double> places;
  Handle(Geom2d_Curve) basis = onFace;
  if (const auto trimmed = Handle(Geom2d_TrimmedCurve)::DownCast(basis)) {
    basis = trimmed->BasisCurve();
  }
  if (const auto spline = Handle(Geom2d_BSplineCurve)::DownCast(basis)) {
    for (int i = 2; i < spline->NbKnots(); ++i) {
      if (spline->Multiplicity(i) >= spline->Degree()) places.push_back(spline->Knot(i));
    }
  }
  if (const auto spline = Handle(Geom_BSplineSurface)::DownCast(surface)) {
    std::vector<std::pair<bool, double>> lines;
    for (int i = 2; i < spline->NbUKnots(); ++i) {
      if (spline->UMultiplicity(i) >= spline->UDegree()) lines.emplace_back(true, spline->UKnot(i));
    }
    for (int i = 2; i < spline->NbVKnots(); ++i) {
      if (spline->VMultiplicity(i) >= spline->VDegree())
        lines.emplace_back(false, spline->VKnot(i));
    }
    constexpr int kSteps = 400;
    for (const auto& [inU, line] : lines) {
      const auto offLine = [&](double t) {
        const gp_Pnt2d uv = onFace->Value(t);
        return (inU ? uv.X() : uv.Y()) - line;
      };
      for (int i = 1; i <= kSteps; ++i) {
        double before = std::lerp(low, high, (i - 1.0) / kSteps);
        double after = std::lerp(low, high, 1.0 * i / kSteps);
        if ((offLine(before) < 0) == (offLine(after) < 0)) continue;
        for (int halving = 0; halving < 60; ++halving) {
          const double middle = std::midpoint(before, after);
          ((offLine(middle) < 0) == (offLine(before) < 0) ? before : after) = middle;
        }
        places.push_back(std::midpoint(before, after));
      }
    }
  }
  double greatest = 0;
  for (const double t : places) {
    const double step = 1e-9 * std::max(1.0, std::abs(t));
    if (t - step <= low || t + step >= high) continue;
    const gp_Vec below = tangent(t - step), above = tangent(t + step);
    if (below.Magnitude() == 0 || above.Magnitude() == 0) continue;
    if (below.Angle(above) > greatest) {
      greatest = below.Angle(above);
      const gp_Pnt2d uv = onFace->Value(t);
      at = surface->Value(uv.X(), uv.Y());
    }
  }
  return greatest;
}

// The curve on its face in the file of the faulty fin's edge, measured by Open CASCADE's own
// evaluators. The kernel uses a fin's curve where the edge is tolerant, as it is where the edge's
// curve misses its faces by more than an exact edge may.
Evidence FinCreasedInside(const Solid& solid, const Disagreement& disagreement) {
  const MX_FIN_t fin = disagreement.record.first;
  const MX_EDGE_t edge = support::EdgeOf(fin);
  const MX_FACE_t face = support::FaceOf(fin);
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(*solid.file.shape, TopAbs_FACE, faces);
  for (int i = 1; i <= faces.Extent(); ++i) {
    const TopoDS_Face& fileFace = TopoDS::Face(faces(i));
    const std::optional<gp_Pnt> inside = PointInside(fileFace);
    if (!inside || support::FaceAt(solid.body, AsVector(*inside)) != face) continue;
    for (TopExp_Explorer next(fileFace, TopAbs_EDGE); next.More(); next.Next()) {
      const TopoDS_Edge& fileEdge = TopoDS::Edge(next.Current());
      double low = 0, high = 0;
      const Handle(Geom_Curve) curve = BRep_Tool::Curve(fileEdge, low, high);
      if (curve.IsNull() ||
          support::EdgeAt(solid.body, AsVector(curve->Value(std::midpoint(low, high)))) != edge) {
        continue;
      }
      gp_Pnt at;
      const double crease = CreaseOf(fileEdge, fileFace, at);
      return {Printed("its edge is tolerant, of precision %.3g, and the edge's curve on the face "
                      "in the file turns by %.3g rad at %s",
                      support::Precision(edge), crease, InMetres(at).c_str()),
              support::Precision(edge) > kExact && crease > kLeastCrease};
    }
  }
  return {"the fin's edge is not found on its face in the file", false};
}

// The face of the file at the faulty face, measured by Open CASCADE's own evaluators.
Evidence CreasedInside(const Solid& solid, const Disagreement& disagreement) {
  const support::Tags edges = support::Edges(solid.body);
  if (std::ranges::find(edges, disagreement.record.first) != edges.end()) {
    return EdgeCreasedInside(solid, disagreement);
  }
  const support::Tags fins = support::Fins(solid.body);
  if (std::ranges::find(fins, disagreement.record.first) != fins.end()) {
    return FinCreasedInside(solid, disagreement);
  }
  TopTools_IndexedMapOfShape faces;
  TopExp::MapShapes(*solid.file.shape, TopAbs_FACE, faces);
  for (int i = 1; i <= faces.Extent(); ++i) {
    const TopoDS_Face& face = TopoDS::Face(faces(i));
    const std::optional<gp_Pnt> inside = PointInside(face);
    if (!inside || support::FaceAt(solid.body, AsVector(*inside)) != disagreement.record.first) {
      continue;
    }
    gp_Pnt at;
    const double crease = CreaseOf(face, at);
    if (crease <= kLeastCrease) {
      return {"its surface in the file, of type " +
                  std::string(BRep_Tool::Surface(face)->DynamicType()->Name()) +
                  Printed(", turns by no more than %.3g rad across a knot line", crease),
              false};
    }
    return {Printed("its surface in the file turns by %.3g rad across a knot line at %s", crease,
                    InMetres(at).c_str()),
            true};
  }
  return {"the face is not found in the file", false};
}

// The disagreements that the models explain. Each names the evidence, measured afresh. An entry
// with scales holds only there: what the solid has at other sizes than its own, where the checks'
// tests in metres or Open CASCADE's scaled copy of it see something else.
const KnownDisagreement kKnown[] = {
    {"Axis_of_bearing/15", "the self-intersection test",
     "an empty solid, which the test takes for no valid argument", HoldsNothing},
    {"Bottom/1", "the self-intersection test",
     "a free-form face with a collapsed side, away from which its parts keep apart, which the "
     "test takes for one that crosses itself",
     SurfaceKeepsApart, 1},
    {"MODERN_Sink_1/1", "the self-intersection test",
     "vertices and short edges that the file's tolerances of up to 1.7e-4 make one, though "
     "their curves meet them far closer",
     nullptr},
    {"CrankArm/2", "the check",
     "B-surfaces and B-curves that are creased inside, which the analyzer does not test; from 100 "
     "times its size also the curves on their faces of edges whose curves miss the faces there by "
     "more than an exact edge may, and which are tolerant",
     CreasedInside},
    {"bottle/1", "the analyzer",
     "a cylindrical face that the analyzer finds unorientable only in the copy that Open "
     "CASCADE's transform makes of the solid at a thousandth, 100 or 1000 times its size",
     PassesUnscaled, 0, 0.001},
    {"bottle/1", "the analyzer",
     "a cylindrical face that the analyzer finds unorientable only in the copy that Open "
     "CASCADE's transform makes of the solid at a thousandth, 100 or 1000 times its size",
     PassesUnscaled, 100},
    {"Bottom/1", "the check",
     "from 100 times its size a collapsed side of a free-form face, a pole at full size, is longer "
     "than the resolution but shorter than the 1e-5 m below which the check takes a side that is "
     "no pole for a degeneracy",
     SideNoLongerAPole, 100},
    {"Top/1", "the analyzer",
     "a surface that crosses itself, which the check finds at full size; at a thousandth of it the "
     "two sheets come within 1e-7 m of one place, and the check, whose tests are in metres, takes "
     "them for one",
     FoundAtFullSize, 0, 0.001},
    {"Motor-c/3", "the self-intersection test",
     "a face that the test finds crossing itself only in the copy that Open CASCADE's transform "
     "makes of the solid at 100 or 1000 times its size; that copy brought back to full size passes "
     "it too",
     PassesUnscaled, 100},
    {"Pump_Nut/1", "the check",
     "at a thousandth of its size a short edge is shorter than its vertices' precisions reach, so "
     "that its vertices touch and its face's boundary crosses itself there; at full size it is a "
     "thousand times as long and the precisions, at least the resolution, reach no further",
     PrecisionsReachAcross, 0, 0.001},
};

Measure MeasureFor(const KnownDisagreement& known, const Disagreement& disagreement) {
  if (known.measure) return known.measure;
  // The one entry whose evidence depends on the kind of shape.
  if (!disagreement.peerShape.IsNull() && disagreement.peerShape.ShapeType() == TopAbs_EDGE) {
    return EdgeEndsApart;
  }
  return VerticesApart;
}

std::vector<Disagreement> Unmatched(std::vector<Disagreement> own, std::vector<Disagreement> peer) {
  if (own.empty() == peer.empty()) return {};
  return own.empty() ? peer : own;
}

int AgreeAll(Solids solids, const Settings& settings) {
  const auto atThisScale = [&](const KnownDisagreement& known) {
    return known.least <= settings.scale && settings.scale <= known.most;
  };
  MX_BODY_check_o_t full = support::AllChecks();
  full.detail = MX_CHECK_detail_fine;
  MX_BODY_check_o_t withoutPairs = full;
  withoutPairs.face_pairs = MX_CHECK_face_pairs_off;
  int total = 0, explained = 0;
  std::vector<std::string> unexplained;
  std::vector<std::string> disagreeing;
  std::printf("%-32s %5s %6s %6s %8s %9s\n", "solid", "faces", "check", "full", "analyzer",
              "self-int");
  for (const support::CorpusSolid& file : solids) {
    const std::optional<MX_BODY_t> body = TryLoad(file);
    if (!body) {
      unexplained.push_back(file.name);
      continue;
    }
    const Faults own = support::Faults(*body, withoutPairs);
    const Faults ownFull = support::Faults(*body, full);
    Faults pairFaults;
    for (const MX_FAULT_record_t& fault : ownFull) {
      const auto same = [&](const MX_FAULT_record_t& other) {
        return other.token == fault.token && other.first == fault.first &&
               other.second == fault.second;
      };
      if (std::ranges::none_of(own, same)) pairFaults.push_back(fault);
    }
    const std::vector<Disagreement> analyzer = AnalyzerFaults(*file.shape);
    const std::vector<Disagreement> selfIntersections = SelfIntersectionFaults(*file.shape);
    std::printf("%-32s %5zu %6zu %6zu %8zu %9zu\n", file.name.c_str(), support::Faces(*body).size(),
                own.size(), ownFull.size(), analyzer.size(), selfIntersections.size());

    std::vector<Disagreement> found = Unmatched(OwnFaults(own), analyzer);
    for (Disagreement& disagreement : Unmatched(OwnFaults(pairFaults), selfIntersections)) {
      found.push_back(std::move(disagreement));
    }
    if (!found.empty()) disagreeing.push_back(file.name);
    const Solid solid{file, *body, settings.scale};
    bool allExplained = true;
    for (const Disagreement& disagreement : found) {
      ++total;
      const auto known = std::ranges::find_if(kKnown, [&](const KnownDisagreement& entry) {
        return entry.solid == file.name && entry.finder == disagreement.finder &&
               atThisScale(entry);
      });
      std::printf("  only %s finds %s\n", disagreement.finder.c_str(), disagreement.fault.c_str());
      if (known == std::end(kKnown)) {
        allExplained = false;
        std::printf("    not explained\n");
        continue;
      }
      const Evidence evidence = MeasureFor(*known, disagreement)(solid, disagreement);
      std::printf("    %s: %s%s\n", std::string(known->why).c_str(), evidence.text.c_str(),
                  evidence.holds ? "" : " (which does not bear it out)");
      explained += evidence.holds;
      allExplained = allExplained && evidence.holds;
    }
    if (!allExplained) unexplained.push_back(file.name);
  }
  for (const KnownDisagreement& known : kKnown) {
    if (atThisScale(known) && std::ranges::find(disagreeing, known.solid) == disagreeing.end() &&
        std::ranges::any_of(solids, [&](const auto& file) { return file.name == known.solid; })) {
      std::printf("known disagreement that no longer occurs: %s\n",
                  std::string(known.solid).c_str());
    }
  }
  std::printf("disagreements explained: %d of %d\n", explained, total);
  return Verdict(solids, unexplained, {});
}

const Command kAgree("agree",
                     "sets the body check beside Open CASCADE's analyzer and self-intersection "
                     "test, and explains where they disagree",
                     AgreeAll);

}  // namespace
}  // namespace corpus
