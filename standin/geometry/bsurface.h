// B-spline surfaces, held exactly as given, even when corrupt.
#pragma once

#include "geometry/bcurve.h"
#include "geometry/surface.h"

namespace standin {

class BSurface;
using BSurfacePtr = std::shared_ptr<const BSurface>;

struct BSurfaceForm {
  struct Direction {
    SplineBasis basis;
    bool periodic = false;  // claims of the maker, which may be untrue
    bool closed = false;
  };

  Direction u, v;
  bool rational = false;
  // Vertex (i, j), i along u, starts at (i * v count + j) * Dimension(). Rational vertices are
  // weighted, and the weight follows.
  std::vector<double> vertices;

  const Direction& operator[](ParamDir dir) const { return dir == ParamDir::kU ? u : v; }
  Direction& operator[](ParamDir dir) { return dir == ParamDir::kU ? u : v; }
  int Dimension() const { return rational ? 4 : 3; }
  const double* At(int i, int j) const {
    return vertices.data() + (std::size_t{1} * i * v.basis.Count() + j) * Dimension();
  }
  double Weight(int i, int j) const { return rational ? At(i, j)[3] : 1; }
  // The position, without its weight.
  Vec3 Vertex(int i, int j) const;
  void SetVertex(int i, int j, Vec3 position);

  // The surface as a spline in one parameter, whose coefficients are whole rows of vertices. With
  // With(), this applies all of spline_algebra.h to surfaces.
  Spline Along(ParamDir dir) const;
  BSurfaceForm With(ParamDir dir, Spline rows) const;
  // With u and v exchanged, which turns the normal round.
  BSurfaceForm Transposed() const;
};

class BSurface final : public Surface {
 public:
  static constexpr SurfaceKind kKind = SurfaceKind::kBSurface;
  // The counts of the form must agree and its ranges must not be empty.
  explicit BSurface(BSurfaceForm form);

  std::vector<double> Breaks(ParamDir dir, Interval interval) const override;
  CurvePtr IsoCurve(ParamDir fixed, double value) const override;
  // As IsoCurve, but also on a collapsed side.
  BCurvePtr IsoBCurve(ParamDir fixed, double value) const;
  SurfacePtr Transformed(const Transform& transform) const override;

  const BSurfaceForm form;

 private:
  SurfaceJet Evaluate(Uv uv, int order, Sides sides) const override;

  // The basis functions at the last parameter of each direction. Filled under the session lock, as
  // are the other caches.
  mutable LastBasisValues lastU_, lastV_;
};

BSurfacePtr MakeBSurface(BSurfaceForm form);

// The form, flagged closed in exactly the directions in which its sides meet, and periodic in no
// other.
BSurfaceForm WithTrueClosure(BSurfaceForm form);

// The part over `box`, with the same parameters; see Segment of a Spline.
BSurfacePtr Segment(const BSurface& surface, const UvBox& box);

}  // namespace standin
