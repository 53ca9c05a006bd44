// The part of a surface's parameter plane that a face covers.
#pragma once

#include <functional>
#include <optional>

#include "topology/domain/outline.h"

namespace standin {

// A value: it never looks at the model again. Every query answers for a faulty face too.
//
// The outlines lie in the periods that make the face one piece, with its box starting in the
// surface's range. Where they alone do not bound it, closures do: straight lines along the poles
// that the face covers, or round the whole of a surface that it covers but for holes. Loops that
// wind round both directions of a torus at once are not understood. A face on a mesh is the whole
// mesh, and its outlines have no traces.
class FaceDomain {
 public:
  // The shape must have a surface. The outlines of the loops that are as they were in an earlier
  // domain of the same face on the same surface are taken from it, not traced again. An earlier
  // domain that goes once this one is made hands over what it worked out along them.
  explicit FaceDomain(FaceShape shape, const FaceDomain* earlier = nullptr,
                      bool earlierGoes = false);

  const FaceShape& Shape() const { return shape_; }
  const Chart& SurfaceChart() const { return *chart_; }
  // One for each loop of the shape, in its order.
  const std::vector<Outline>& Outlines() const { return outlines_; }
  const std::vector<UvLink>& Closures() const { return closures_; }

  // Whether the loops leave the face running out to a side of the surface that is no pole.
  bool IsOpenEnded() const { return isOpenEnded_; }
  // Whether the face closes on itself in that direction.
  bool Wraps(ParamDir dir) const;
  // The poles that lie in the face, and not on its fins.
  const std::vector<const Pole*>& CoveredPoles() const { return coveredPoles_; }

  // The face's unit normal.
  Vec3 Normal(Uv uv) const { return shape_.sense ? chart_->Normal(uv) : -chart_->Normal(uv); }

  // Both are one period wide where the face wraps. The loose box costs nothing.
  const UvBox& LooseUvBox() const { return looseBox_; }
  const UvBox& TightUvBox() const;
  bool FillsUvBox() const;

  // How often the boundary goes round a point, which may be of any period: 1 in a sound face and 0
  // outside it. A point on the boundary may count either way.
  int WindingAt(Uv uv) const;
  // An odd winding, so that a reversed loop still parts inside from outside.
  bool Contains(Uv uv) const { return WindingAt(uv) % 2 != 0; }

  // The stretches in the face, ascending, of the line on which parameter `fixed` has the value.
  std::vector<Interval> SpansAt(ParamDir fixed, double value) const;
  // A point well inside; none if the face has no area.
  std::optional<Uv> InteriorPoint() const;
  // Points spread over the inside, about `perSide` each way, on slivers too.
  std::vector<Uv> InteriorSamples(int perSide) const;

  // Gives the nodes of a rule for integrating over the domain by du dv. Weights may be negative and
  // nodes outside the face; the weights add up to the signed area, which is positive if the loops
  // run the right way. A rough rule has two nodes each way in place of six, and serves where
  // only signs count.
  void ForEachQuadratureNode(const std::function<void(Uv uv, double weight)>& visit,
                             bool rough = false) const;

 private:
  void ChooseDirections();
  void PlaceIslands();
  void PlaceBand();
  void CloseBand();
  void CoverWholeSurface();
  void AddClosure(double level, int turns);
  UvBox BoxFrom(UvBox (Outline::*boxOf)() const) const;
  int WindingInPlane(Uv uv) const;
  // Calls visit(index) for each outline whose box may hold `value` along `along_`, and perhaps
  // for others; for all of them where that is as quick.
  template <class Visit>
  void ForEachOutlineAcross(double value, Visit&& visit) const;
  // 1 if an outline that runs towards higher `along_` has the face at higher levels, else -1.
  int Handedness() const { return (along_ == ParamDir::kU) == shape_.sense ? 1 : -1; }

  FaceShape shape_;
  std::shared_ptr<const Chart> chart_;
  // As traced, before they were placed in their periods; one for each loop.
  std::vector<std::shared_ptr<const Outline>> traced_;
  std::vector<Outline> outlines_;
  std::vector<UvLink> closures_;
  std::vector<const Pole*> coveredPoles_;
  ParamDir along_ = ParamDir::kU;  // the direction in which outlines wind and closures run
  ParamDir across_ = ParamDir::kV;
  bool isBand_ = false;
  bool coversWhole_ = false;
  bool isOpenEnded_ = false;
  std::vector<UvBox> outlineBoxes_;
  // The outlines by where their boxes lie along `along_`, on a face of many holes: a ray of a
  // winding meets only a few of them. Made on first use.
  mutable std::optional<Stretches> outlinesAlong_;
  UvBox reach_;  // holds every outline and closure
  UvBox looseBox_;
  mutable std::optional<UvBox> tightBox_;
};

}  // namespace standin
