#include "mesh/triangulation.h"

#include <algorithm>
#include <bit>
#include <deque>
#include <tuple>
#include <utility>

namespace standin {
namespace {

using GridSide = Triangulation::Side;

// A fixed sequence, the same on every platform.
constexpr std::uint64_t kShuffleSeed = 0x9e3779b97f4a7c15;
constexpr std::uint64_t kShuffleMultiplier = 6364136223846793005;
constexpr std::uint64_t kShuffleIncrement = 1442695040888963407;

GridSide Opposite(GridSide side) { return {side.second, side.first}; }

// The bits of a number of at most 32 bits, spread to the even places of 64.
std::uint64_t Spread(std::uint64_t bits) {
  bits &= 0xffffffffu;
  bits = (bits | bits << 16) & 0x0000ffff0000ffffu;
  bits = (bits | bits << 8) & 0x00ff00ff00ff00ffu;
  bits = (bits | bits << 4) & 0x0f0f0f0f0f0f0f0fu;
  bits = (bits | bits << 2) & 0x3333333333333333u;
  return (bits | bits << 1) & 0x5555555555555555u;
}

// The node's place along a curve that runs through the cells, quadrant by quadrant.
std::uint64_t Interleaved(const Triangulation::Node& node) {
  constexpr int kBits = std::bit_width(static_cast<std::uint64_t>(Triangulation::kCells));
  constexpr std::uint64_t kMask = (std::uint64_t{1} << kBits) - 1;
  return Spread(static_cast<std::uint64_t>(node[0]) & kMask) |
         Spread(static_cast<std::uint64_t>(node[1]) & kMask) << 1;
}

// A node's cells, each way, as a key of a side table.
SideTable::Side KeyOf(const Triangulation::Node& node) {
  return {static_cast<int>(node[0]), static_cast<int>(node[1])};
}

bool IsInRectangle(const Triangulation::Node& node) {
  return node[0] >= 0 && node[0] <= Triangulation::kCells && node[1] >= 0 &&
         node[1] <= Triangulation::kCells;
}

std::int64_t TurnOf(const Triangulation::Node& a, const Triangulation::Node& b,
                    const Triangulation::Node& c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

std::array<GridSide, 3> SidesOf(const Triangle& triangle) {
  const auto [a, b, c] = triangle;
  return {{{a, b}, {b, c}, {c, a}}};
}

}  // namespace

Triangulation::Triangulation(double aspect) : aspect_(aspect) {
  for (Node corner : {Node{0, 0}, Node{kCells, 0}, Node{kCells, kCells}, Node{0, kCells}}) {
    AddNode(corner);
  }
  Add({0, 1, 2});
  Add({0, 2, 3});
}

// A triangulation of n points has about 2n triangles, each with three sides.
void Triangulation::Reserve(std::size_t points) {
  nodes_.reserve(points);
  numbers_.Reserve(points);
  apexes_.Reserve(6 * points);
}

std::optional<int> Triangulation::Find(Node node) const {
  const int found = IsInRectangle(node) ? numbers_.Find(KeyOf(node)) : SideTable::kAbsent;
  return found == SideTable::kAbsent ? std::nullopt : std::optional(found);
}

std::optional<int> Triangulation::Apex(Side side) const {
  const int apex = apexes_.Find(side);
  return apex == SideTable::kAbsent ? std::nullopt : std::optional(apex);
}

// In the order of their points, whatever the table's order: filed by their first point, which is
// their least, and then sorted among the few that share it.
std::vector<Triangle> Triangulation::Triangles() const {
  std::vector<Triangle> found;
  found.reserve(apexes_.Size() / 3);
  std::vector<int> starts(nodes_.size() + 1);
  apexes_.ForEach([&](Side side, int apex) {
    if (side.first >= std::min(side.second, apex)) return;
    found.push_back({side.first, side.second, apex});
    ++starts[side.first + 1];
  });
  for (std::size_t point = 1; point < starts.size(); ++point) starts[point] += starts[point - 1];
  std::vector<Triangle> triangles(found.size());
  std::vector<int> ends(starts.begin(), starts.end() - 1);
  for (const Triangle& triangle : found) triangles[ends[triangle[0]]++] = triangle;
  // A point starts a few triangles, mostly one or two, and no two alike.
  for (std::size_t point = 0; point + 1 < starts.size(); ++point) {
    const auto first = triangles.begin() + starts[point],
               last = triangles.begin() + starts[point + 1];
    if (last - first == 2) {
      if (first[1] < first[0]) std::swap(first[0], first[1]);
    } else if (last - first > 2) {
      std::sort(first, last);
    }
  }
  return triangles;
}

std::vector<std::vector<Triangle>> Triangulation::Regions() const {
  std::vector<std::vector<Triangle>> regions;
  SideTable seen;
  seen.Reserve(apexes_.Size());
  std::vector<Side> open;  // kept for its room
  for (const Triangle& seed : Triangles()) {
    std::vector<Triangle> region;
    for (open.assign(1, {seed[0], seed[1]}); !open.empty();) {
      const Side entry = open.back();
      open.pop_back();
      const std::optional<int> apex = Apex(entry);
      if (!apex || seen.Contains(entry)) continue;
      region.push_back({entry.first, entry.second, *apex});
      for (Side side : SidesOf(region.back())) {
        seen.Set(side, 1);
        if (!IsFixed(side)) open.push_back(Opposite(side));
      }
    }
    if (!region.empty()) regions.push_back(std::move(region));
  }
  return regions;
}

std::int64_t Triangulation::Turn(int a, int b, int c) const {
  return TurnOf(nodes_[a], nodes_[b], nodes_[c]);
}

int Triangulation::AddNode(Node node) {
  nodes_.push_back(node);
  isSorted_ = false;
  const int point = static_cast<int>(nodes_.size()) - 1;
  numbers_.Set(KeyOf(node), point);
  return point;
}

void Triangulation::DropLastNode() {
  numbers_.Erase(KeyOf(nodes_.back()));
  nodes_.pop_back();
  isSorted_ = false;
}

const std::vector<std::pair<Triangulation::Node, int>>& Triangulation::Sorted() const {
  if (isSorted_) return sorted_;
  sorted_.clear();
  for (int point = 0; point < std::ssize(nodes_); ++point)
    sorted_.emplace_back(nodes_[point], point);
  std::ranges::sort(sorted_);
  isSorted_ = true;
  return sorted_;
}

void Triangulation::Add(const Triangle& triangle) {
  const auto [a, b, c] = triangle;
  apexes_.Set({a, b}, c);
  apexes_.Set({b, c}, a);
  apexes_.Set({c, a}, b);
  latest_ = {a, b};
}

void Triangulation::Made(std::initializer_list<Side> sides) {
  if (newSides_) newSides_->insert(newSides_->end(), sides);
}

void Triangulation::Remove(const Triangle& triangle) {
  for (Side side : SidesOf(triangle)) apexes_.Erase(side);
}

// Walks from the side `start`, never out of the triangulation where sides bound a hole in it.
// Should rounding ever lead the walk in a circle, or a hole stop it, it tries them all.
Triangle Triangulation::Holder(int point, Side start) const {
  const auto wayOut = [&](const Triangle& triangle) -> std::optional<Side> {
    std::optional<Side> out;
    for (Side side : SidesOf(triangle)) {
      if (Turn(side.first, side.second, point) >= 0) continue;
      out = Opposite(side);
      if (Apex(*out)) break;
    }
    return out;
  };
  Side entry = apexes_.Contains(start) ? start : latest_;
  for (std::size_t step = 0; step < apexes_.Size(); ++step) {
    const int apex = apexes_.Find(entry);
    if (apex == SideTable::kAbsent) break;
    const Triangle triangle{entry.first, entry.second, apex};
    const std::optional<Side> out = wayOut(triangle);
    if (!out) return triangle;
    entry = *out;
  }
  const std::vector<Triangle> all = Triangles();
  return *std::ranges::find_if_not(all, [&](const Triangle& t) {
    return std::ranges::any_of(SidesOf(t),
                               [&](Side side) { return Turn(side.first, side.second, point) < 0; });
  });
}

int Triangulation::Insert(Node node) {
  if (const std::optional<int> known = Find(node)) return *known;
  const int point = AddNode(node);
  unsettled_.push_back(point);
  return point;
}

// Points taken in turn along a line or an arc each change as many triangles as came before them;
// in random order a point changes a few, whatever the shape. The order is random by rounds, each
// twice as large as the one before and sorted along a curve through the cells, so that the walk
// from one point to the next stays short.
void Triangulation::Settle() {
  std::vector<int> order = std::exchange(unsettled_, {});
  std::uint64_t state = kShuffleSeed;
  for (std::size_t i = order.size(); i > 1; --i) {
    state = state * kShuffleMultiplier + kShuffleIncrement;
    std::swap(order[i - 1], order[(state >> 33) % i]);
  }
  // Each node has a place of its own, so that the order is the same however it is sorted.
  std::vector<std::pair<std::uint64_t, int>> placed;
  placed.reserve(order.size());
  for (const int point : order) placed.emplace_back(Interleaved(nodes_[point]), point);
  for (std::size_t end = placed.size(); end > 1; end /= 2) {
    std::sort(placed.begin() + static_cast<std::ptrdiff_t>(end / 2),
              placed.begin() + static_cast<std::ptrdiff_t>(end));
  }
  for (const auto& [place, point] : placed) Join(point);
}

void Triangulation::Join(int point) {
  const auto sides = SidesOf(Holder(point, latest_));
  for (Side side : sides) {
    if (Turn(side.first, side.second, point) != 0) continue;
    return Split(side, point);
  }
  for (Side side : sides) Add({side.first, side.second, point});
  Made({{sides[0].first, point}, {sides[1].first, point}, {sides[2].first, point}});
  Relax({sides[0], sides[1], sides[2]});
}

void Triangulation::InsertInside(Node node, const Triangle* near) {
  if (Find(node)) return;
  const int point = AddNode(node);
  const Triangle holder = Holder(point, near ? Side{(*near)[0], (*near)[1]} : latest_);
  const auto sides = SidesOf(holder);
  for (Side side : sides) {
    if (Turn(side.first, side.second, point) != 0) continue;
    if (!IsFixed(side)) return Split(side, point);
    return DropLastNode();
  }
  for (Side side : sides) Add({side.first, side.second, point});
  Made({{sides[0].first, point}, {sides[1].first, point}, {sides[2].first, point}});
  Relax({sides[0], sides[1], sides[2]});
}

void Triangulation::Split(Side side, int point) {
  SplitBetween(side, point, apexes_.Find(side), apexes_.Find(Opposite(side)));
}

// Splitting the triangle on one side leaves the apex of the other as it was.
void Triangulation::SplitBetween(Side side, int point, int left, int right) {
  relaxing_.clear();
  for (const auto& [from, to, apex] :
       {std::tuple{side.first, side.second, left}, std::tuple{side.second, side.first, right}}) {
    if (apex == SideTable::kAbsent) continue;
    Remove({from, to, apex});
    Add({from, point, apex});
    Add({point, to, apex});
    Made({{point, apex}});
    relaxing_.insert(relaxing_.end(), {{to, apex}, {apex, from}});
  }
  Made({{side.first, point}, {point, side.second}});
  Relax();
}

void Triangulation::SpokesOf(int point, std::array<int, 2> near, std::vector<Side>& spokes) const {
  constexpr int kMostSpokes = 64;
  spokes.clear();
  const auto start = std::ranges::find_if(near, [&](int other) {
    return Apex({point, other}) || Apex({other, point});
  });
  if (start == near.end()) return;
  spokes.push_back({point, *start});
  // Anticlockwise, and then clockwise where a hole or the rectangle's side stops the first turn.
  for (int other = *start; spokes.size() < kMostSpokes;) {
    const std::optional<int> next = Apex({point, other});
    if (!next || *next == *start) break;
    spokes.push_back({point, other = *next});
  }
  for (int other = *start; spokes.size() < kMostSpokes;) {
    const std::optional<int> next = Apex({other, point});
    if (!next || std::ranges::find(spokes, Side{point, *next}) != spokes.end()) break;
    spokes.push_back({point, other = *next});
  }
}

bool Triangulation::Bisect(Side side) {
  const Node from = nodes_[side.first], to = nodes_[side.second];
  const Node middle{(from[0] + to[0]) / 2, (from[1] + to[1]) / 2};
  const int left = apexes_.Find(side), right = apexes_.Find(Opposite(side));
  if ((left == SideTable::kAbsent && right == SideTable::kAbsent) || IsFixed(side) || Find(middle))
    return false;
  for (const auto& [a, b, apex] : {std::tuple{from, to, left}, std::tuple{to, from, right}}) {
    if (apex != SideTable::kAbsent &&
        (TurnOf(a, middle, nodes_[apex]) <= 0 || TurnOf(middle, b, nodes_[apex]) <= 0))
      return false;
  }
  SplitBetween(side, AddNode(middle), left, right);
  return true;
}

bool Triangulation::Cross(Side one, Side other) const {
  const auto parts = [&](Side line, Side ends) {
    const auto [least, most] = std::minmax(
        {Turn(line.first, line.second, ends.first), Turn(line.first, line.second, ends.second)});
    return least < 0 && most > 0;
  };
  return parts(one, other) && parts(other, one);
}

bool Triangulation::CanFlip(Side side) const {
  const std::optional<int> left = Apex(side), right = Apex(Opposite(side));
  return left && right && !IsFixed(side) && Cross(side, {*left, *right});
}

void Triangulation::Flip(Side side) { FlipBetween(side, *Apex(side), *Apex(Opposite(side))); }

void Triangulation::FlipBetween(Side side, int left, int right) {
  apexes_.Erase(side);
  apexes_.Erase(Opposite(side));
  Add({side.first, right, left});
  Add({side.second, left, right});
  Made({{left, right}});
}

// Only beyond all rounding, so that no flip is ever undone.
// The corners are taken from the point once, for the lifts and the turns alike.
bool Triangulation::IsInCircle(const Triangle& triangle, int point) const {
  constexpr double kRounding = 1e-12;
  const Node centre = nodes_[point];
  std::array<Node, 3> from;
  for (int k = 0; k < 3; ++k) {
    const Node corner = nodes_[triangle[k]];
    from[k] = {corner[0] - centre[0], corner[1] - centre[1]};
  }
  double sum = 0, size = 0;
  for (int k = 0; k < 3; ++k) {
    const double lift = Square(from[k][0]) + Square(aspect_ * from[k][1]);
    const Node& next = from[(k + 1) % 3];
    const Node& last = from[(k + 2) % 3];
    const double term = lift * (next[0] * last[1] - next[1] * last[0]);
    sum += term;
    size += std::abs(term);
  }
  return sum > kRounding * size;
}

void Triangulation::Relax(std::initializer_list<Side> sides) {
  relaxing_.assign(sides);
  Relax();
}

// As CanFlip, with each apex looked up once. Most sides are Delaunay already, so the circle is
// asked first.
void Triangulation::Relax() {
  while (!relaxing_.empty()) {
    const auto [a, b] = relaxing_.back();
    relaxing_.pop_back();
    const int left = apexes_.Find({a, b});
    if (left == SideTable::kAbsent) continue;
    const int right = apexes_.Find({b, a});
    if (right == SideTable::kAbsent || !IsInCircle({a, b, left}, right)) continue;
    if (IsFixed({a, b}) || !Cross({a, b}, {left, right})) continue;
    FlipBetween({a, b}, left, right);
    relaxing_.insert(relaxing_.end(), {{a, right}, {right, b}, {b, left}, {left, a}});
  }
}

void Triangulation::Fix(Side side) {
  const auto [from, to] = side;
  if (from == to) return;
  if (HasSide(side)) return void(fixed_.Set(std::minmax(from, to), 1));
  const auto [first, last] = std::minmax(nodes_[from], nodes_[to]);
  const std::vector<std::pair<Node, int>>& sorted = Sorted();
  const auto after = [](const Node& node, const std::pair<Node, int>& entry) {
    return node < entry.first;
  };
  for (auto between = std::upper_bound(sorted.begin(), sorted.end(), first, after);
       between->first < last; ++between) {
    if (Turn(from, to, between->second) != 0) continue;
    Fix({from, between->second});
    return Fix({between->second, to});
  }
  std::deque<Side> crossing;
  bool blocked = false;
  apexes_.ForEach([&](Side other, int) {
    if (other.first > other.second || !Cross(side, other)) return;
    blocked = blocked || IsFixed(other);
    crossing.push_back(other);
  });
  if (blocked) return;
  std::ranges::sort(crossing);
  std::vector<Side> made;
  for (; !crossing.empty(); crossing.pop_front()) {
    Side other = crossing.front();
    if (CanFlip(other)) Flip(std::exchange(other, {*Apex(other), *Apex(Opposite(other))}));
    Cross(side, other) ? crossing.push_back(other) : made.push_back(other);
  }
  fixed_.Set(std::minmax(from, to), 1);
  relaxing_.assign(made.begin(), made.end());
  Relax();
}

}  // namespace standin
