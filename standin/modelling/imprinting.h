// Cutting faces along curves. The new edges are exact; a vertex grows to cover any gap at their
// ends.
#pragma once

#include <span>

#include "topology/distinct.h"
#include "topology/handles.h"

namespace standin {

// The stretches of a curve on the face's surface that lie in the face or on its boundary, each from
// one meeting with the boundary to the next. Ends within `reach` of the boundary are on it.
std::vector<Interval> StretchesOnFace(Face face, const Curve& curve, Interval interval,
                                      double reach = kLengthResolution);

// Imprints any number of curves on one face and on the pieces that it falls into.
class Imprinter {
 public:
  explicit Imprinter(Face face, double reach = kLengthResolution);

  // Refuses a curve that leaves the surface within the face.
  void Imprint(const CurvePtr& curve, Interval interval);
  // The curve's projection along the normals, good to the reach.
  void ImprintProjection(const CurvePtr& curve, Interval interval);
  void ImprintParamLine(ParamDir fixed, double value);
  // Continues each loose end of what has been imprinted, straight in the parameters, to an edge.
  void CompleteLooseEnds();
  // The vertex at a position, new if need be; null if the position is off the face.
  Vertex ImprintPoint(Vec3 position);

  // The edges along the curves, those that were there already included.
  const std::vector<Edge>& Edges() const { return edges_.Items(); }
  // The given face comes first.
  const std::vector<Face>& Pieces() const { return pieces_; }
  std::span<const Face> NewFaces() const { return std::span(pieces_).subspan(1); }

 private:
  void ImprintStretch(Face face, const CurveUse& stretch);
  void ContinueFrom(Vertex tip, Edge spur);
  Vertex VertexAt(Face face, Vec3 position) const;

  double reach_;
  std::vector<Face> pieces_;
  Distinct<Edge> edges_;
};

}  // namespace standin
