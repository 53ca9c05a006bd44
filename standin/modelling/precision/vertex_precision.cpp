#include "modelling/precision/vertex_precision.h"

#include <algorithm>

#include "geometry/closest_point.h"
#include "geometry/intersect/surface_surface.h"
#include "topology/attach.h"

namespace standin {
namespace {

constexpr double kGapMargin = 1.05;
// A vertex moves only for a sphere at most this share of the one that it needs where it is.
constexpr double kWorthwhileShare = 0.9;

std::vector<SurfacePtr> SurfacesAt(Vertex vertex) {
  const std::vector<Face> faces = vertex.Faces();
  std::vector<SurfacePtr> surfaces;
  surfaces.reserve(faces.size());
  for (Face face : faces) {
    if (SurfacePtr surface = face.Surface()) surfaces.push_back(std::move(surface));
  }
  return surfaces;
}

// What meets at a vertex, read from the model once for all the positions that it is weighed at: a
// fin's curve ends where it does, an edge's curves end wherever the vertex is nearest, and the
// edges' precisions are the least that it may have.
class Surroundings {
 public:
  // Also finds the curve ends about `position`, in the order of the edges and their curves.
  Surroundings(Vertex vertex, Vec3 position) {
    const std::vector<Tag>& edges = vertex.Data().edges;
    ends_.reserve(4 * edges.size());
    endsFound_.reserve(4 * edges.size());
    for (const Tag tag : edges) {
      const Edge edge(tag);
      for (const CurvePtr& curve : {edge.OwnCurveAlone(), edge.NominalCurveAlone()}) {
        if (curve) Add({curve, ClosestPoint(*curve, position).point});
      }
      for (const Tag finTag : edge.Data().fins) {
        const Fin fin(finTag);
        const CurveUse use = fin.OwnCurve();
        if (use && fin.Start() == vertex) Add({nullptr, use.Start()});
        if (use && fin.End() == vertex) Add({nullptr, use.End()});
      }
      least_ = std::max(least_, edge.Precision());
    }
    surfaces_ = SurfacesAt(vertex);
  }

  const std::vector<Vec3>& EndsFound() const { return endsFound_; }

  const std::vector<SurfacePtr>& Surfaces() const { return surfaces_; }

  // What the vertex needs wherever it is: the largest precision of its edges.
  double Least() const { return least_; }

  // The least precision about `position`; `ends` are the curve ends about it.
  double NeededAt(Vec3 position, const std::vector<Vec3>& ends) const {
    double gap = 0;
    for (const Vec3 end : ends) gap = std::max(gap, Distance(end, position));
    for (const SurfacePtr& surface : surfaces_) {
      gap = std::max(gap, ClosestPoint(*surface, position).distance);
    }
    return std::max(gap <= kLengthResolution ? kExactPrecision : PrecisionFor(gap), least_);
  }

  double NeededAt(Vec3 position) const { return NeededAt(position, EndsAbout(position)); }

 private:
  struct End {
    CurvePtr curve;  // null for a fixed end
    Vec3 point;      // the fixed end, or the one found first
  };

  void Add(End end) {
    ends_.push_back(end);
    endsFound_.push_back(end.point);
  }

  std::vector<Vec3> EndsAbout(Vec3 position) const {
    std::vector<Vec3> ends;
    ends.reserve(ends_.size());
    for (const End& end : ends_) {
      ends.push_back(end.curve ? ClosestPoint(*end.curve, position).point : end.point);
    }
    return ends;
  }

  std::vector<End> ends_;
  std::vector<Vec3> endsFound_;
  std::vector<SurfacePtr> surfaces_;
  double least_ = 0;
};

std::optional<Vec3> CornerOf(Vertex vertex, std::span<const SurfacePtr> surfaces, double reach) {
  if (surfaces.empty()) return std::nullopt;
  const std::optional<Vec3> corner = CommonPoint(surfaces, vertex.Position());
  return corner && Distance(*corner, vertex.Position()) <= reach ? corner : std::nullopt;
}

}  // namespace

double PrecisionFor(double gap) { return std::max(kGapMargin * gap, kLeastTolerantPrecision); }

std::vector<Edge> SwallowedEdges(Vertex vertex) {
  std::vector<Edge> edges = vertex.Edges();
  const std::optional<Vec3> here = vertex.FindPosition();
  if (!here) {
    edges.clear();
    return edges;
  }
  std::erase_if(edges, [&](Edge edge) {
    const Vertex other = edge.OtherVertex(vertex);
    if (other == vertex) return true;
    const std::optional<Vec3> there = other.FindPosition();
    return !there || Distance(*here, *there) > vertex.Precision() + other.Precision();
  });
  return edges;
}

void SetPrecision(Vertex vertex, double precision) {
  const bool grows = precision > vertex.Precision();
  StorePrecision(vertex, precision);
  Require(!grows || SwallowedEdges(vertex).empty(), MX_ERROR_bad_tolerance, vertex);
}

double NeededPrecision(Vertex vertex, Vec3 position) {
  const Surroundings surroundings(vertex, position);
  return surroundings.NeededAt(position, surroundings.EndsFound());
}

// A place is weighed only where it could win: no place needs less than the edges' precisions, and
// the measures have no side effects.
VertexPlacing BestPosition(Vertex vertex) {
  const Vec3 present = vertex.Position();
  const Surroundings surroundings(vertex, present);
  VertexPlacing best{present, surroundings.NeededAt(present, surroundings.EndsFound())};
  double toBeat = kWorthwhileShare * best.precision;
  const auto weigh = [&](Vec3 candidate) {
    if (!(surroundings.Least() < toBeat) || Distance(candidate, present) > vertex.Precision()) {
      return;
    }
    if (const double needed = surroundings.NeededAt(candidate); needed < toBeat) {
      best = {candidate, needed};
      toBeat = needed;
    }
  };

  if (surroundings.Least() < toBeat) {
    if (const auto corner = CornerOf(vertex, surroundings.Surfaces(), vertex.Precision())) {
      weigh(*corner);
    }
  }
  if (const std::vector<Vec3>& ends = surroundings.EndsFound(); !ends.empty()) {
    Vec3 sum;
    for (const Vec3 end : ends) sum += end;
    weigh(sum / static_cast<double>(ends.size()));
  }
  return best;
}

std::optional<Vec3> CornerOfFaces(Vertex vertex, double reach) {
  return CornerOf(vertex, SurfacesAt(vertex), reach);
}

}  // namespace standin
