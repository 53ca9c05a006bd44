// Any topology or geometry as a set of points: the faces, paths and lone points that it is made of.
#pragma once

#include <span>
#include <variant>

#include "topology/domain/trimmed_surface.h"

namespace standin {

using Element = std::variant<Corner, Path, TrimmedSurfacePtr>;

Box BoundsOf(const Element& element);
Foot NearestOn(const Element& element, Vec3 position);

// A value. A body, region or shell is its faces, wire edges and acorns, not its material. A face
// without a surface is its edges, and whatever has no geometry at all is left out.
class Figure {
 public:
  Figure() = default;
  explicit Figure(Tag entity) { Add(entity); }
  explicit Figure(std::span<const Tag> entities);

  // `limits` cut down a curve.
  void Add(Tag entity, std::optional<Interval> limits = std::nullopt);
  // Lets go of the elements, and keeps the room.
  void Clear();

  const std::vector<Element>& Elements() const { return elements_; }
  // The entity, of those given, that an element comes from.
  Tag OwnerOf(int element) const { return owners_[element]; }
  // Its items are indices into Elements().
  const BoxTree& Tree() const;

  struct Hit {
    Foot foot;
    int element = -1;  // -1 if the figure is empty
  };
  Hit Nearest(Vec3 position) const;

  // The vertices, and points along each path and spread over each face.
  std::vector<Vec3> SamplePoints() const;

 private:
  void AddTopology(Tag topol);
  void AddShell(Shell shell);

  std::vector<Element> elements_;
  std::vector<Tag> owners_;
  mutable std::optional<BoxTree> tree_;
};

}  // namespace standin
