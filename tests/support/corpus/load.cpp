// Fills the kernel's body tables from an Open CASCADE solid.
#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <BRepAdaptor_Curve.hxx>
#include <BRepAdaptor_Surface.hxx>
#include <BRepGProp.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <GProp_GProps.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_Curve.hxx>
#include <Geom_Surface.hxx>
#include <Standard_Failure.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopTools_IndexedMapOfShape.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Vertex.hxx>

#include <vormel/curve.h>
#include <vormel/entity.h>
#include <vormel/range.h>
#include <vormel/surface.h>

#include "support/body_tables.h"
#include "support/corpus/convert_geometry.h"
#include "support/corpus/face_loops.h"
#include "support/corpus/solids.h"

namespace support {
namespace {

// In metres, the largest gap that still counts as none.
constexpr double kExact = 5e-9;
// The smallest tolerance that is given to a vertex or edge that needs one at all.
constexpr double kLeastTolerance = 2e-8;
// Gaps are sampled, and their peaks lie between the samples.
constexpr double kGapMargin = 1.25;
// With six steps to a span, 3 spans give 18 and are raised to 32, 10 give 60, and 200 give 1200
// and are cut to 600.
constexpr int kFewestSteps = 32, kMostSteps = 600, kStepsPerSpan = 6;

double Distance(MX_VECTOR_t a, MX_VECTOR_t b) {
  return std::hypot(a.x - b.x, a.y - b.y, a.z - b.z);
}

MX_VECTOR_t PointOf(MX_CURVE_t curve, double t) {
  MX_VECTOR_t point;
  Succeed(MX_CURVE_eval(curve, t, 0, &point), "evaluating a curve");
  return point;
}

// Gives one point more than there are steps, as both ends are included.
std::vector<MX_VECTOR_t> PointsAlong(MX_CURVE_t curve, MX_INTERVAL_t interval, int steps) {
  std::vector<MX_VECTOR_t> points;
  for (int i = 0; i <= steps; ++i) {
    points.push_back(PointOf(curve, std::lerp(interval.low, interval.high, 1.0 * i / steps)));
  }
  return points;
}

// Each point is measured to the nearest place on the geometry, and the largest of these distances
// is returned. That is one-sided: parts of the geometry far from all the points go unnoticed.
// There must be at least one point.
double GreatestDistance(const std::vector<MX_VECTOR_t>& points, MX_GEOM_t geom) {
  const MX_GEOM_range_vector_many_o_t options{.o_t_version = 1};
  std::vector<MX_RANGE_result_t> results(points.size());
  std::vector<MX_RANGE_record_t> records(points.size());
  Succeed(MX_GEOM_range_vector_many(geom, static_cast<int>(points.size()), points.data(), &options,
                                    results.data(), records.data()),
          "measuring a gap");
  return std::ranges::max(records, {}, &MX_RANGE_record_t::distance).distance;
}

int StepsFor(const TopoDS_Edge& edge) {
  // The curve adaptor cannot be set up for an edge without any geometry.
  if (!BRep_Tool::IsGeometric(edge)) return kFewestSteps;
  const int spans = BRepAdaptor_Curve(edge).NbIntervals(GeomAbs_CN);
  return std::clamp(kStepsPerSpan * spans, kFewestSteps, kMostSteps);
}

// The volume is signed, and negative for a shell whose faces point inwards.
double VolumeOf(const TopoDS_Shape& shell) {
  GProp_GProps properties;
  BRepGProp::VolumeProperties(shell, properties);
  return properties.Mass();
}

// Fills the tables in its constructor, and Build only hands them to the kernel. Rows are numbered
// in the order in which faces first reach their edges and vertices. Curves wait until all faces
// are in, since whether an edge is exact depends on every face that uses it.
class Loader {
 public:
  explicit Loader(const TopoDS_Shape& solid) {
    // Has to be filled before any face is added, because IsSeam looks edges up in it.
    TopExp::MapShapesAndUniqueAncestors(solid, TopAbs_EDGE, TopAbs_FACE, facesOfEdge_);
    AddShells(solid);
    for (int edge = 0; edge < edges_.Extent(); ++edge) AddEdgeGeometry(edge);
    // Comes last, when every gap has been covered. A gap of 4e-9 becomes 0, one of 1e-8 is raised
    // to 2e-8, and one of 3e-7 stays.
    for (MX_STANDIN_vertex_t& vertex : tables_.vertices) {
      vertex.precision =
          vertex.precision > kExact ? std::max(vertex.precision, kLeastTolerance) : 0;
    }
  }

  MX_BODY_t Build() const {
    const auto count = [](const auto& rows) { return static_cast<int>(rows.size()); };
    const MX_BODY_type_t type = tables_.faces.empty() ? MX_BODY_type_empty : MX_BODY_type_solid;
    // Only points into the loader's vectors, so it is good for this one call.
    const MX_STANDIN_tables_t tables{type,
                                     count(tables_.vertices),
                                     tables_.vertices.data(),
                                     count(tables_.edges),
                                     tables_.edges.data(),
                                     count(tables_.fins),
                                     tables_.fins.data(),
                                     count(tables_.loops),
                                     tables_.loops.data(),
                                     count(tables_.faces),
                                     tables_.faces.data(),
                                     count(tables_.shells),
                                     tables_.shells.data()};
    MX_BODY_t body = 0;
    Succeed(MX_STANDIN_build_body(&tables, &body), "building the body");
    return body;
  }

 private:
  struct FinSource {
    // Index into tables_.fins.
    int row = 0;
    TopoDS_Edge edge;  // oriented
    TopoDS_Face face;
    ConvertedSurface surface;
  };

  // A shell that faces inwards is a cavity of the largest.
  void AddShells(const TopoDS_Shape& solid) {
    std::vector<std::pair<double, TopoDS_Shape>> shells;
    for (TopExp_Explorer shell(solid, TopAbs_SHELL); shell.More(); shell.Next()) {
      shells.emplace_back(0, shell.Current());
    }
    // A single shell cannot be a cavity, so the costly volume is left out.
    for (auto& [volume, shell] : shells) volume = shells.size() > 1 ? VolumeOf(shell) : 0;
    // Puts the largest shell first, whatever its sign, so that it gets row 0.
    std::ranges::stable_sort(shells, std::greater{},
                             [](const auto& shell) { return std::abs(shell.first); });
    for (const auto& [volume, shell] : shells) {
      // Compares signs with the largest shell. Volumes of 1000 and -8 have a negative product, so
      // the second belongs to row 0; so do -1000 and 8. The largest times itself is never
      // negative, so it has no parent.
      const int row = tables_.AddShell(volume * shells[0].first < 0 ? 0 : MX_STANDIN_no_index);
      for (TopExp_Explorer face(shell, TopAbs_FACE); face.More(); face.Next()) {
        AddFace(TopoDS::Face(face.Current()), row);
      }
    }
  }

  void AddFace(const TopoDS_Face& face, int shell) {
    MX_UVBOX_t used;
    BRepTools::UVBounds(face, used.umin, used.umax, used.vmin, used.vmax);
    const ConvertedSurface surface = ConvertSurface(*BRep_Tool::Surface(face), used);
    // A reversed face and a map that turns over each flip the normal. With neither or both, the
    // face agrees with its surface; with just one it does not.
    const bool sense = (face.Orientation() == TopAbs_REVERSED) == surface.map.TurnsOver();
    const int row = tables_.AddFace(surface.surface, sense, shell);

    const FaceLoops found =
        FindFaceLoops(face, [&](const TopoDS_Edge& edge) { return IsSeam(edge, face, surface); });
    for (const std::vector<TopoDS_Edge>& loop : found.loops) {
      std::vector<BodyTables::Use> uses;
      for (const TopoDS_Edge& edge : loop) {
        uses.push_back({EdgeRow(edge), edge.Orientation() == TopAbs_FORWARD});
        // The row that the fin will get once AddLoop appends the uses in order. With 10 fins in
        // the table, the second use gets 10 + 2 - 1 = 11.
        const int finRow = static_cast<int>(tables_.fins.size() + uses.size()) - 1;
        finsOfEdge_[uses.back().edge].push_back({finRow, edge, face, surface});
      }
      tables_.AddLoop(row, uses);
    }
    // A sphere gets no loops for its poles.
    if (BRepAdaptor_Surface(face).GetType() == GeomAbs_Sphere) return;
    for (const TopoDS_Vertex& pole : found.poles) {
      const int vertex = VertexRow(pole);
      // A pole, such as the apex of a cone, becomes a loop of a vertex alone.
      tables_.loops.push_back({.face = row, .vertex = vertex});
      Cover(vertex, kGapMargin * GreatestDistance({positions_[vertex]}, surface.surface));
    }
  }

  // An edge between the two ends of a direction that the kernel too finds closed.
  bool IsSeam(const TopoDS_Edge& edge, const TopoDS_Face& face,
              const ConvertedSurface& surface) const {
    // An edge shared with another face has to stay, even if this face uses it twice.
    if (!BRep_Tool::IsClosed(edge, face) || facesOfEdge_.FindFromKey(edge).Extent() > 1)
      return false;
    // The edge and its reverse pick the two different curves that a seam has on its face.
    const auto middleOf = [&](const TopoDS_Shape& use) {
      double first = 0, last = 0;
      const Handle(Geom2d_Curve) curve =
          BRep_Tool::CurveOnSurface(TopoDS::Edge(use), face, first, last);
      const gp_Pnt2d middle = curve->Value(0.5 * (first + last));
      return surface.map(middle.X(), middle.Y());
    };
    const MX_UV_t one = middleOf(edge);
    const MX_UV_t other = middleOf(edge.Reversed());
    MX_PARAM_RANGE_t params[2];
    Succeed(MX_SURF_ask_params(surface.surface, params), "asking for a surface's ranges");
    // The two uses must lie more than half the range apart. With an angle from 0 to 2 pi, middles
    // at 0 and 2 pi are a seam, but two at the same angle are not, and the edge is kept.
    const auto spans = [](const MX_PARAM_RANGE_t& param, double distance) {
      return param.low_bound == MX_BOUND_joined &&
             std::abs(distance) > 0.5 * (param.range.high - param.range.low);
    };
    return spans(params[0], one.u - other.u) || spans(params[1], one.v - other.v);
  }

  int VertexRow(const TopoDS_Vertex& vertex) {
    // Add gives the index of a known vertex or a new one at the end, whatever the orientation. A
    // row equal to the number of positions is therefore new.
    const int row = vertices_.Add(vertex) - 1;
    if (row == std::ssize(positions_)) {
      positions_.push_back(InMetres(BRep_Tool::Pnt(vertex)));
      tables_.AddVertex(positions_.back());
    }
    return row;
  }

  int EdgeRow(const TopoDS_Edge& edge) {
    // Stored forward, so that the first use found does not decide the edge's direction. Its ends
    // below are also taken in the edge's own direction.
    const int row = edges_.Add(edge.Oriented(TopAbs_FORWARD)) - 1;
    if (row == std::ssize(finsOfEdge_)) {
      // Grows in step with the edge table, so that one row serves both.
      finsOfEdge_.emplace_back();
      const int start = VertexRow(TopExp::FirstVertex(edge));
      const int end = VertexRow(TopExp::LastVertex(edge));
      tables_.edges.push_back({.start = start, .end = end});
    }
    return row;
  }

  // Precision only grows here, so the calls may come in any order.
  void Cover(int vertex, double gap) {
    tables_.vertices[vertex].precision = std::max(tables_.vertices[vertex].precision, gap);
  }

  void CoverEnds(const MX_STANDIN_edge_t& edge, const ConvertedCurve& along, double extra) {
    for (const auto& [vertex, t] :
         {std::pair{edge.start, along.interval.low}, std::pair{edge.end, along.interval.high}}) {
      // The extra is how far the curve itself strays from the faces, so that the vertex reaches
      // those too.
      const double gap = Distance(positions_[vertex], PointOf(along.curve, t)) + extra;
      Cover(vertex, gap > kExact ? kGapMargin * gap : 0);
    }
  }

  void AddEdgeGeometry(int row) {
    const TopoDS_Edge& source = TopoDS::Edge(edges_(row + 1));
    const int steps = StepsFor(source);
    double first = 0, last = 0;
    const Handle(Geom_Curve) curve = BRep_Tool::Curve(source, first, last);
    // Without a curve in space, the edge is described by its curves on the faces.
    if (curve.IsNull()) return MakeTolerant(row, steps);

    const ConvertedCurve converted = ConvertCurve(*curve, first, last);
    const std::vector<MX_VECTOR_t> points = PointsAlong(converted.curve, converted.interval, steps);
    double miss = 0;
    for (const FinSource& fin : finsOfEdge_[row]) {
      miss = std::max(miss, GreatestDistance(points, fin.surface.surface));
    }
    // Beyond kExact a single curve cannot stand for the edge on all its faces. It is deleted
    // first, as nothing else would refer to it.
    if (miss > kExact || UsesOneFaceTwice(row)) {
      Succeed(MX_ENTITY_delete(1, &converted.curve), "deleting a curve");
      return MakeTolerant(row, steps);
    }
    tables_.edges[row].curve = converted.curve;
    tables_.edges[row].interval = converted.interval;
    CoverEnds(tables_.edges[row], converted, miss);
  }

  // Only fin curves tell the two sides of a surface apart that nearly closes at the edge.
  bool UsesOneFaceTwice(int row) const {
    const std::vector<FinSource>& fins = finsOfEdge_[row];
    return fins.size() == 2 && fins[0].face.IsSame(fins[1].face);
  }

  void MakeTolerant(int row, int steps) {
    MX_STANDIN_edge_t& edge = tables_.edges[row];
    std::vector<ConvertedCurve> curves;
    for (const FinSource& source : finsOfEdge_[row]) {
      double first = 0, last = 0;
      // The oriented edge matters for a seam that was kept: each of its uses has to get its own
      // curve.
      const Handle(Geom2d_Curve) curve =
          BRep_Tool::CurveOnSurface(source.edge, source.face, first, last);
      if (curve.IsNull()) throw std::runtime_error("an edge has no curve on its face");
      const ConvertedCurve& added =
          curves.emplace_back(ConvertUvCurve(*curve, first, last, source.surface));
      MX_STANDIN_fin_t& fin = tables_.fins[source.row];
      fin.curve = added.curve;
      fin.interval = added.interval;
      // The curve runs with the edge, so it is against the fin wherever the fin is.
      fin.reversed = !fin.positive;
      // No extra is needed, as this curve lies on its surface by construction.
      CoverEnds(edge, added, 0);
    }
    // Each curve is measured against each other one, both ways round, as one direction alone can
    // miss a gap. With a single fin the gap stays 0.
    double gap = 0;
    for (const ConvertedCurve& from : curves) {
      const std::vector<MX_VECTOR_t> points = PointsAlong(from.curve, from.interval, 2 * steps);
      for (const ConvertedCurve& to : curves) {
        if (&to != &from) gap = std::max(gap, GreatestDistance(points, to.curve));
      }
    }
    // A gap of 1e-6 gives 1.25e-6, while one of 1e-9 is raised to 2e-8.
    edge.precision = std::max(kGapMargin * gap, kLeastTolerance);
    // The vertices must be at least as tolerant as the edge that ends in them.
    Cover(edge.start, edge.precision);
    Cover(edge.end, edge.precision);
  }

  BodyTables tables_;
  TopTools_IndexedDataMapOfShapeListOfShape facesOfEdge_;
  TopTools_IndexedMapOfShape vertices_, edges_;  // an index is one more than its row
  // In metres, by vertex row.
  std::vector<MX_VECTOR_t> positions_;
  // By edge row: the uses in all faces, from which the curves are made later.
  std::vector<std::vector<FinSource>> finsOfEdge_;
};

}  // namespace

MX_BODY_t Load(const CorpusSolid& solid) {
  try {
    return Loader(*solid.shape).Build();
  } catch (const Standard_Failure& failure) {
    // Turned into the type that Succeed throws, so that callers have one kind of failure to catch.
    throw std::runtime_error(std::string("Open CASCADE: ") + failure.GetMessageString());
  }
}

}  // namespace support
