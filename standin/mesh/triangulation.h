// A constrained Delaunay triangulation of a rectangle. Its points lie on a fine grid, so that it is
// exactly known on which side of a line each is.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "mesh/mesh.h"
#include "mesh/side_table.h"

namespace standin {

class Triangulation {
 public:
  static constexpr std::int64_t kCells = 1 << 24;  // each way
  using Node = std::array<std::int64_t, 2>;
  using Side = std::pair<int, int>;  // from one point to another

  // A cell is `aspect` times as high as it is wide. The first four points are the corners.
  explicit Triangulation(double aspect);

  // Makes room for about this many points.
  void Reserve(std::size_t points);

  const std::vector<Node>& Nodes() const { return nodes_; }
  std::optional<int> Find(Node node) const;
  // The corner of the triangle on the left of the side, if there is one.
  std::optional<int> Apex(Side side) const;
  bool HasSide(Side side) const { return Apex(side) || Apex({side.second, side.first}); }
  bool IsFixed(Side side) const { return fixed_.Contains(std::minmax(side.first, side.second)); }
  std::vector<Triangle> Triangles() const;
  // The sets of triangles that fixed sides part from one another.
  std::vector<std::vector<Triangle>> Regions() const;
  // Twice the signed area, in cells.
  std::int64_t Turn(int a, int b, int c) const;

  // Adds a point of the rectangle, unless it is there, and gives its number. The points join the
  // triangulation together at Settle, which comes before Fix.
  int Insert(Node node);
  void Settle();
  // Adds a point of the triangulation, after the sides are fixed, unless it lies on a fixed side;
  // the walk to the triangle that holds it starts at `near` if it is given and still there, else at
  // the latest triangle.
  void InsertInside(Node node, const Triangle* near);
  // Joins two points by a side that stays, unless it would cross another such.
  void Fix(Side side);
  void Remove(const Triangle& triangle);
  // The sides from the point to its neighbours, found by turning round it from a side to one of
  // `near`; none if it has no side to either. They replace what `spokes` held.
  void SpokesOf(int point, std::array<int, 2> near, std::vector<Side>& spokes) const;
  // Adds the middle of a side that is not fixed, if there is room for it.
  bool Bisect(Side side);
  // From now on, until it is given null, each side made between two points that had none goes onto
  // `sides`: for a caller that looks again only at what has changed.
  void FollowNewSides(std::vector<Side>* sides) { newSides_ = sides; }

 private:
  int AddNode(Node node);
  // Takes back the node added last, which no triangle has.
  void DropLastNode();
  void Join(int point);
  void Add(const Triangle& triangle);
  // Notes sides made where there were none, for FollowNewSides.
  void Made(std::initializer_list<Side> sides);
  Triangle Holder(int point, Side start) const;
  void Split(Side side, int point);
  // The same, given the apexes on the left of the side and of its opposite, or SideTable::kAbsent.
  void SplitBetween(Side side, int point, int left, int right);
  void Flip(Side side);
  void FlipBetween(Side side, int left, int right);
  bool CanFlip(Side side) const;
  bool IsInCircle(const Triangle& triangle, int point) const;
  bool Cross(Side one, Side other) const;
  // Flips the sides that are not locally Delaunay, starting from those given, until none is left.
  void Relax(std::initializer_list<Side> sides);
  void Relax();
  // The nodes in their order, for the search along a fixed side.
  const std::vector<std::pair<Node, int>>& Sorted() const;

  double aspect_;
  std::vector<Node> nodes_;
  SideTable numbers_;                                 // by the node's cells, each way
  mutable std::vector<std::pair<Node, int>> sorted_;  // made again when nodes have come or gone
  mutable bool isSorted_ = true;
  std::vector<Side> relaxing_;  // kept for its room
  SideTable apexes_;
  SideTable fixed_;             // each from its lower point
  Side latest_{0, 1};           // a side of the triangle added last, where a walk starts
  std::vector<int> unsettled_;  // points inserted and not yet joined
  std::vector<Side>* newSides_ = nullptr;
};

}  // namespace standin
