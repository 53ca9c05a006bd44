#include "mesh/faceter.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>

#include "mesh/triangulation.h"

namespace standin {
namespace {

using Node = Triangulation::Node;
using GridSide = Triangulation::Side;

// A fixed side of the triangulation, where it follows the boundary. The boundary's own point
// halfway along, moved into the window, is worked out only if a region's vote asks for it: along a
// trace it is the trace's point at `param`, and along a link `middle`.
struct Chord {
  Tag edge;  // 0 along a link
  const Trace* trace;
  double param;
  Uv shift;   // into the window
  Uv middle;  // along a link, moved into the window
};

constexpr std::int64_t kCells = Triangulation::kCells;
constexpr std::size_t kMostPoints = 1'000'000;
constexpr int kMostBisections = 16;
constexpr double kProbes[] = {0.5, 0.23, 0.77};
// How far beside the boundary a region is probed, as a share of the window.
constexpr double kProbeOffset = 1e-6;
// The sides of the lattice, as a share of the width limit: a little short of it, so that rounding
// to the grid leaves none to bisect.
constexpr double kLatticeShare = 1 - 1e-3;
// Bounds the rounding of a vote's sums of lengths, as a share of their whole: a million terms
// round by less than half of it.
constexpr double kVoteRounding = 1e-9;
// Bounds the rounding by which a component of a vector along a unit one exceeds its length.
constexpr double kHeightRounding = 1e-9;
// A row of equilateral triangles is this share of their side high.
const double kRowHeight = std::sqrt(3.0) / 2;

// To the bit, so that a point worked out for one is the other's too.
bool IsSame(Uv a, Uv b) { return std::memcmp(&a, &b, sizeof(Uv)) == 0; }
bool IsSameParam(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }
bool IsSame(const FacetPoint& a, const FacetPoint& b) {
  return std::memcmp(&a.position, &b.position, sizeof(Vec3)) == 0 && IsSame(a.uv, b.uv) &&
         a.edge == b.edge && a.vertex == b.vertex && a.onSeam == b.onSeam;
}

// Values at parameters lately worked out: the pieces of a bisection share their ends with it, and
// often its middle. Only the latest few are looked through, more than a bisection's depth gives
// at once.
template <class Value>
class Recent {
 public:
  template <class Make>
  Value Get(double t, const Make& make) {
    constexpr std::ptrdiff_t kLatest = 16;
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(0, std::ssize(entries_) - kLatest);
    for (auto known = entries_.begin() + first; known != entries_.end(); ++known) {
      if (IsSameParam(known->first, t)) return known->second;
    }
    return entries_.emplace_back(t, make(t)).second;
  }

  // Keeps the room.
  void Clear() { entries_.clear(); }

 private:
  std::vector<std::pair<double, Value>> entries_;
};

// Twice the signed area of the triangle, in cells.
std::int64_t Turn(Node a, Node b, Node c) {
  return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

// Whether the chord from `from`, the path at 0, to `to`, at 1, stays near the path. An arc leaves
// it by length * angle / 8.
template <class Path>
bool Follows(const Path& path, Vec3 from, Vec3 to, double tolerance, double angle) {
  const double allowed = std::min(tolerance, Distance(from, to) * angle / 8);
  return std::ranges::none_of(kProbes, [&](double fraction) {
    return DistanceToSegment(path(fraction), from, to) > std::max(allowed, kLengthResolution);
  });
}

// About as many points as the limits give the face: the lattice's over its area, and the chords'
// along its boundary. It is known from the face's own measures before any point is made, so that
// a face that would take more points than the faceter takes is refused at once, however long its
// boundary. A measure that cannot be had counts for nothing.
double ExpectedPoints(const TrimmedSurface& face, const FacetLimits& limits) {
  double points = 0;
  if (std::isfinite(limits.width)) {
    const double side = kLatticeShare * limits.width;
    points += std::abs(face.Area()) / (kRowHeight * side * side);
  }
  if (const double chord = std::min(limits.width, limits.chordLength); std::isfinite(chord)) {
    points += face.Perimeter() / chord;
  }
  return points;
}

// How many columns and rows of equilateral triangles a lattice over the window takes.
struct LatticeSize {
  double columns;
  double rows;
};

LatticeSize LatticeOf(Uv window, double width) {
  const double side = kLatticeShare * width;
  return {std::ceil(window.u / side), std::ceil(window.v / (kRowHeight * side))};
}

// Whether a face whose triangles cover that share of the window gets no lattice at that width, and
// is not refused for the lattice's size either.
bool TakesNoLattice(double share, LatticeSize lattice) {
  return share * lattice.columns * lattice.rows < kMostPoints &&
         (lattice.columns < 2 || lattice.rows < 2);
}

// Appends the upper end of each piece.
template <class SpanTest>
void BisectUntil(const SpanTest& isFine, Interval span, int depth, std::vector<double>& params) {
  if (depth == 0 || isFine(span)) return params.push_back(span.high);
  BisectUntil(isFine, {span.low, span.Middle()}, depth - 1, params);
  BisectUntil(isFine, {span.Middle(), span.high}, depth - 1, params);
}

// Ascending parameters, with both ends, that cut a stretch of a curve into chords, and beside each
// the curve's point there where the cut worked it out. The bracket, if given, notes how the
// lengths of the chords compared with the lesser of the width and the chord length where that
// decided: a chord that strays from the curve is cut at any width.
void CutIntoChords(const Curve& curve, Interval interval, const FacetLimits& limits,
                   std::vector<double>& params, std::vector<std::optional<Vec3>>& points,
                   WidthBracket* bracket = nullptr) {
  Recent<Vec3> recent;
  const auto pointAt = [&](double t) { return curve.Point(t); };
  params.assign(1, interval.low);
  points.assign(1, std::nullopt);
  // A stretch found fine ends at the parameter that comes next.
  const auto isFine = [&](Interval span) {
    // Only the ends and the middle come again, as ends of the pieces.
    const auto path = [&](double fraction) {
      const double t = span.At(fraction);
      return fraction == 0 || fraction == 0.5 || fraction == 1 ? recent.Get(t, pointAt)
                                                               : pointAt(t);
    };
    const Vec3 from = path(0), to = path(1);
    const double length = Distance(from, to);
    const bool isShort = length <= std::min(limits.width, limits.chordLength);
    const bool fine =
        isShort && Follows(path, from, to, std::min(limits.curveTolerance, limits.surfaceTolerance),
                           limits.angle);
    if (bracket && fine) bracket->Within(length);
    if (bracket && !isShort) bracket->Beyond(length);
    if (fine) {
      points.resize(params.size() + 1);
      points.back() = to;
    }
    return fine;
  };
  const std::vector<double> corners = curve.Kind() == CurveKind::kPolyline
                                          ? curve.Breaks(interval)
                                          : std::vector{interval.low, interval.high};
  for (double corner : corners) {
    if (corner > params.back())
      BisectUntil(isFine, {params.back(), corner}, kMostBisections, params);
  }
  points.resize(params.size());
}

Faceting FacetsOfMesh(const Mesh& mesh, const TrimmedSurface& face) {
  Faceting result{{}, mesh.facets, std::vector<Tag>(mesh.FinCount())};
  for (Vec3 position : mesh.positions) {
    result.points.push_back({position, *mesh.ClosestByFormula(position)});
  }
  if (!face.Domain().Shape().sense) {
    for (Triangle& facet : result.facets) std::swap(facet[1], facet[2]);
  }
  const Mesh turned(mesh.positions, result.facets);
  for (int fin = 0; fin < turned.FinCount(); ++fin) {
    if (turned.Adjacent(fin) != Mesh::kNoFin) continue;
    FacetPoint& head = result.points[turned.Head(fin)];
    const Vec3 middle = Lerp(mesh.positions[turned.Tail(fin)], head.position, 0.5);
    if (const Tag holder = face.NearestOnBoundary(middle).holder; Is(holder, MX_CLASS_edge)) {
      head.edge = result.finEdges[fin] = holder;
    }
    if (const Tag at = face.LocateOnBoundary(head.position); Is(at, MX_CLASS_vertex))
      head.vertex = at;
  }
  return result;
}

// Triangulates a window of the parameter plane that holds the face once, keeps what lies inside
// the boundary, and bisects sides until all are within the limits.
class Faceter {
 public:
  // Room is made for about `points` points at once.
  Faceter(const FaceDomain& domain, const FacetLimits& limits, double points)
      : domain_(domain),
        chart_(domain.SurfaceChart()),
        limits_(limits),
        window_(WindowOf(domain)),
        size_(SizeOfWindow()),
        grid_(Aspect()) {
    // Beyond this the table grows a few times more, which costs little beside the points.
    constexpr double kMostRoom = 1 << 16;
    const auto room = static_cast<std::size_t>(points > 0 ? std::min(points, kMostRoom) : 0);
    grid_.Reserve(room);
    judged_.Reserve(3 * room);
  }

  Faceting Run() {
    for (const Outline& outline : domain_.Outlines()) {
      for (const Trace& trace : outline.Traces()) AddTrace(trace);
      for (const UvLink& link : outline.Links()) links_.push_back(link);
    }
    for (const UvLink& link : links_) AddLink(link);
    grid_.Settle();
    // In the order of their points, whatever the order they came in.
    std::vector<GridSide> sides;
    sides.reserve(chords_.size());
    for (const auto& [side, chord] : chords_) sides.push_back(side);
    std::ranges::sort(sides);
    for (const GridSide& side : sides) grid_.Fix(side);
    for (const std::vector<Triangle>& region : grid_.Regions()) {
      if (IsInside(region)) continue;
      for (const Triangle& triangle : region) grid_.Remove(triangle);
    }
    AddLattice();
    grid_.FollowNewSides(&newSides_);
    for (bool first = true; Refine(first); first = false) continue;
    grid_.FollowNewSides(nullptr);
    return Collect();
  }

  // What the faceting that Run() made needs of the width to be made again alike, if it took no
  // lattice at a finite width.
  const FacetingMemo::Reach* ReachOf() const { return takesNoLattice_ ? &reach_ : nullptr; }

 private:
  // A face that closes on itself is cut open where a loop starts, which spares that loop a point.
  static UvBox WindowOf(const FaceDomain& domain) {
    UvBox window = domain.TightUvBox();
    for (const Outline& outline : domain.Outlines()) {
      for (ParamDir dir : kParamDirs) {
        if (!domain.Wraps(dir) || outline.Turns(dir) == 0) continue;
        window[dir] = window[dir].Shifted(outline.Traces().front().Start()[dir] - window[dir].low);
      }
    }
    return window;
  }

  double Aspect() const { return std::isnormal(size_.v / size_.u) ? size_.v / size_.u : 1; }

  // The window's length each way, as the surface measures it.
  Uv SizeOfWindow() const {
    Uv size;
    for (double u : kProbes) {
      for (double v : kProbes) {
        const SurfaceJet jet = chart_.Eval(window_.At(u, v), 1);
        size += {Length(jet.du) * window_.u.Length(), Length(jet.dv) * window_.v.Length()};
      }
    }
    return 1.0 / std::size(kProbes) / std::size(kProbes) * size;
  }

  // Rows of equilateral triangles as wide as the limit allows, so that a face gets about as many
  // points as its area over the width squared, as a kernel's faceter gives it: bisection alone
  // leaves sides between half the limit and the limit, and three times the points. Only points
  // well inside the face's triangles are added; bisection then follows the surface and meets the
  // limit where the surface stretches. A lattice of more points than the faceter takes is refused
  // before any is made.
  void AddLattice() {
    if (!std::isfinite(limits_.width)) return;
    const LatticeSize lattice = LatticeOf(size_, limits_.width);
    const double columns = lattice.columns, rows = lattice.rows;
    const std::vector<Triangle> kept = grid_.Triangles();
    double share = 0;  // of the window
    for (const auto& [a, b, c] : kept) share += 0.5 * grid_.Turn(a, b, c) / kCells / kCells;
    Require(share * columns * rows < kMostPoints, MX_ERROR_faceting_failed);
    if (columns < 2 || rows < 2) {
      takesNoLattice_ = true;
      reach_.window = size_;
      reach_.share = share;
      return;
    }
    const auto cellOf = [](double fraction) { return std::llround(kCells * fraction); };
    for (const Triangle& triangle : kept) {
      // The walk to a point starts from the one before it, or from the triangle for its first.
      bool first = true;
      const std::array<Node, 3> corners{grid_.Nodes()[triangle[0]], grid_.Nodes()[triangle[1]],
                                        grid_.Nodes()[triangle[2]]};
      const auto [low, high] = std::minmax({corners[0][1], corners[1][1], corners[2][1]});
      const auto firstRow = static_cast<std::int64_t>(std::ceil(rows * low / kCells - 0.5));
      for (std::int64_t row = std::max<std::int64_t>(firstRow, 0); row < rows; ++row) {
        const double y = (row + 0.5) / rows;
        const std::int64_t cellY = cellOf(y);
        if (cellY > high) break;
        // Where the row crosses the triangle's sides.
        double left = kInfinity, right = -kInfinity;
        for (int k = 0; k < 3; ++k) {
          const Node& from = corners[k];
          const Node& to = corners[(k + 1) % 3];
          if (from[1] == to[1] || std::min(from[1], to[1]) > cellY ||
              std::max(from[1], to[1]) < cellY)
            continue;
          const double x =
              from[0] + 1.0 * (cellY - from[1]) * (to[0] - from[0]) / (to[1] - from[1]);
          left = std::min(left, x);
          right = std::max(right, x);
        }
        if (left > right) continue;
        // Off the middle of a column, where the sides between boundary points often run.
        const double shift = row % 2 == 0 ? 0.25 : 0.75;
        const auto firstColumn =
            std::max<std::int64_t>(0, static_cast<std::int64_t>(columns * left / kCells - shift));
        for (std::int64_t column = firstColumn; column < columns; ++column) {
          const Node node{cellOf((column + shift) / columns), cellY};
          if (node[0] > right + 1) break;
          // A point on a side between two triangles is the first's.
          const bool inside = std::ranges::all_of(std::array{0, 1, 2}, [&](int k) {
            const std::int64_t turn = Turn(corners[k], corners[(k + 1) % 3], node);
            return turn > 0 || (turn == 0 && triangle[k] < triangle[(k + 1) % 3]);
          });
          // A chord may stray outside the face where its boundary curves inwards.
          if (!inside || !HasOnFace(node)) continue;
          grid_.InsertInside(node, first ? &triangle : nullptr);
          first = false;
        }
      }
    }
  }

  Uv UvOf(int point) const {
    const auto [column, row] = grid_.Nodes()[point];
    return window_.At(1.0 * column / kCells, 1.0 * row / kCells);
  }

  FacetPoint PointOf(int point) const {
    if (IsBoundaryPoint(point)) return *boundaryPoints_[point];
    return {.position = PositionOf(point),
            .uv = UvOf(point),
            .onSeam = AcrossSeam(grid_.Nodes()[point], 0) || AcrossSeam(grid_.Nodes()[point], 1)};
  }

  std::optional<Node> AcrossSeam(Node node, int axis) const {
    if (node[axis] % kCells != 0 || !domain_.Wraps(kParamDirs[axis])) return std::nullopt;
    node[axis] = kCells - node[axis];
    return node;
  }

  Node NodeAt(Uv uv) const {
    const auto cell = [&](ParamDir dir) -> std::int64_t {
      return std::llround(kCells * std::clamp(window_[dir].FractionOf(uv[dir]), 0.0, 1.0));
    };
    return {cell(ParamDir::kU), cell(ParamDir::kV)};
  }

  // The fins that meet at a vertex need not end at quite the same parameters. Ends a few cells
  // apart would leave a gap that the chords on either side may cross, which no fixed side can
  // close; they become one point.
  Node NodeOfVertex(Tag vertex, Node node) {
    constexpr std::int64_t kReach = kCells >> 12;
    const auto [first, last] = vertexNodes_.equal_range(vertex);
    for (auto known = first; known != last; ++known) {
      const Node& other = known->second;
      if (std::abs(other[0] - node[0]) <= kReach && std::abs(other[1] - node[1]) <= kReach)
        return other;
    }
    vertexNodes_.emplace(vertex, node);
    return node;
  }

  // Adding a point again changes nothing, and the chords along a trace share their ends: the point
  // added last is often the next.
  int AddPoint(const FacetPoint& point, Uv shift) {
    if (latest_ && IsSame(latest_->point, point) && IsSame(latest_->shift, shift))
      return latest_->number;
    Require(IsFinite(point.uv) && IsFinite(point.position), MX_ERROR_faceting_failed);
    const Node node = point.vertex ? NodeOfVertex(point.vertex, NodeAt(point.uv + shift))
                                   : NodeAt(point.uv + shift);
    for (int axis : {0, 1}) {
      if (const auto twin = AcrossSeam(node, axis)) AddBoundaryPoint(grid_.Insert(*twin), point);
    }
    const int number = grid_.Insert(node);
    AddBoundaryPoint(number, point);
    latest_ = {point, shift, number};
    return number;
  }

  bool IsBoundaryPoint(int number) const {
    return number < std::ssize(boundaryPoints_) && boundaryPoints_[number];
  }

  // The first point that a node is given stays.
  void AddBoundaryPoint(int number, const FacetPoint& point) {
    if (number >= std::ssize(boundaryPoints_)) boundaryPoints_.resize(number + 1);
    if (!boundaryPoints_[number]) boundaryPoints_[number] = point;
  }

  // Cuts the chord where it crosses a seam, and moves the pieces into the window. The cut lies on
  // the trace, between the parameters of the ends, and else on the surface.
  void AddChord(const FacetPoint& from, const FacetPoint& to, Tag edge,
                const Trace* trace = nullptr, Interval params = {}) {
    Uv shift;
    for (ParamDir dir : kParamDirs) {
      if (!domain_.Wraps(dir)) continue;
      const double start = window_[dir].FractionOf(from.uv[dir]);
      const double end = window_[dir].FractionOf(to.uv[dir]);
      const double seam = std::floor(std::min(start, end) + 1.0 / kCells) + 1;
      if (seam < std::max(start, end) - 1.0 / kCells) {
        const double share = (seam - start) / (end - start);
        FacetPoint cut{{}, Lerp(from.uv, to.uv, share), edge};
        Interval before, after;
        if (trace) {
          const double t = SeamParam(*trace, dir, seam, params, start < end);
          cut = {trace->Source().curve->Point(t), trace->UvAt(t), edge};
          before = {params.low, t};
          after = {t, params.high};
        }
        cut.uv[dir] = window_[dir].At(seam);
        if (!trace) cut.position = chart_.Point(cut.uv);
        AddChord(from, cut, edge, trace, before);
        return AddChord(cut, to, edge, trace, after);
      }
      shift[dir] = (1 - seam) * window_[dir].Length();
    }
    const int first = AddPoint(from, shift), second = AddPoint(to, shift);
    const GridSide side = std::minmax(first, second);
    if (chordNumbers_.Contains(side)) return;
    chordNumbers_.Set(side, static_cast<int>(chords_.size()));
    chords_.emplace_back(side, Chord{.edge = edge,
                                     .trace = trace,
                                     .param = trace ? params.Middle() : 0,
                                     .shift = shift,
                                     .middle = trace ? Uv{} : Lerp(from.uv, to.uv, 0.5) + shift});
  }

  Uv MiddleOf(const Chord& chord) const {
    return chord.trace ? chord.trace->UvAt(chord.param) + chord.shift : chord.middle;
  }

  // Where the trace reaches the seam at `seam` windows, found by halving the parameters.
  double SeamParam(const Trace& trace, ParamDir dir, double seam, Interval params,
                   bool rising) const {
    constexpr int kHalvings = 60;
    for (int i = 0; i < kHalvings; ++i) {
      const double middle = params.Middle();
      // Halving no further, it would stay there.
      if (middle == params.low || middle == params.high) return middle;
      const bool beyond = (window_[dir].FractionOf(trace.UvAt(middle)[dir]) > seam) == rising;
      (beyond ? params.high : params.low) = middle;
    }
    return params.Middle();
  }

  // A link along a pole lies on the side of the window, which may be cut freely.
  void AddLink(const UvLink& link) {
    const Node from = NodeAt(link.from), to = NodeAt(link.to);
    for (int axis : {0, 1}) {
      if (from[axis] == to[axis] && from[axis] % kCells == 0) return;
    }
    AddChord({chart_.Point(link.from), link.from}, {chart_.Point(link.to), link.to}, 0);
  }

  void AddTrace(const Trace& trace) {
    constexpr int kExtraBisections = 4;
    const Path& path = trace.Source();
    surfacePoints_.Clear();
    const auto surfacePointAt = [&](double t) {
      return surfacePoints_.Get(t, [&](double) {
        const Uv uv = trace.UvAt(t);
        return std::pair{uv, chart_.Point(uv)};
      });
    };
    // A chord in space need not be one in the parameter plane.
    const auto isStraightInUv = [&](Interval span) {
      const auto [from, start] = surfacePointAt(span.low);
      const auto [to, end] = surfacePointAt(span.high);
      return DistanceToSegment(chart_.Point(Lerp(from, to, 0.5)), start, end) <=
             Distance(start, end) / 4 + kLengthResolution;
    };
    CutIntoChords(*path.curve, trace.Params(), limits_, cut_.params, cut_.points, &reach_.chords);
    const std::vector<double>& chords = cut_.params;
    std::vector<double> params{chords.front()};
    // Each chord ends the pieces that it is bisected into.
    onCurve_.assign(1, cut_.points.front());
    for (std::size_t i = 1; i < chords.size(); ++i) {
      BisectUntil(isStraightInUv, {chords[i - 1], chords[i]}, kExtraBisections, params);
      onCurve_.resize(params.size());
      onCurve_.back() = cut_.points[i];
    }
    const auto pointAt = [&](std::size_t i) {
      const double t = params[i];
      const auto corner = t == path.ParamAt(0)   ? path.start
                          : t == path.ParamAt(1) ? path.end
                                                 : std::nullopt;
      const Vec3 position = corner        ? corner->position
                            : onCurve_[i] ? *onCurve_[i]
                                          : path.curve->Point(t);
      return FacetPoint{position, trace.UvAt(t), path.edge, corner ? corner->vertex : 0};
    };
    FacetPoint from = pointAt(0);
    for (std::size_t i = 1; i < params.size(); ++i) {
      const FacetPoint to = pointAt(i);
      AddChord(from, to, path.edge, &trace, {params[i - 1], params[i]});
      from = to;
    }
  }

  // By the side of the boundary that its chords put it on. Beside the boundary's own point halfway
  // along each chord that parts it from another region, on the region's side, a probe asks the
  // domain and has a say by the chord's length. A point of the region would be no guide where a
  // chord strays from the boundary by more than the region is wide: a thin band between two coarse
  // arcs holds none, and the sliver between a chord and a side of the window that the boundary
  // bulges towards holds many. A region that no chord bounds goes by its area. The probes are asked
  // longest first, and only until those left could no longer turn the vote, with room for the
  // rounding of the sums: the vote then goes as the whole sum goes, in any order. Where all are
  // asked, the sum is taken in the order of the region's sides.
  bool IsInside(const std::vector<Triangle>& region) const {
    probes_.clear();
    double unasked = 0;  // the say of the probes not yet asked
    for (const Triangle& triangle : region) {
      for (int k = 0; k < 3; ++k) {
        const GridSide side{triangle[k], triangle[(k + 1) % 3]};
        const Chord* chord = ChordOn(side);
        if (!chord || !grid_.IsFixed(side)) continue;
        const Node from = grid_.Nodes()[side.first], to = grid_.Nodes()[side.second];
        // Towards the triangle, which lies on the left of its sides.
        const Uv left{-1.0 * (to[1] - from[1]) / kCells, 1.0 * (to[0] - from[0]) / kCells};
        const double length = Length(left);
        const Uv step = kProbeOffset / length * left;
        probes_.push_back(
            {chord, Uv{step.u * window_.u.Length(), step.v * window_.v.Length()}, length});
        unasked += length;
      }
    }
    const double all = unasked;
    const double rounding = kVoteRounding * all;
    order_.resize(probes_.size());
    std::iota(order_.begin(), order_.end(), 0);
    std::ranges::sort(order_, [&](int one, int other) {
      const double first = probes_[one].length, second = probes_[other].length;
      return first > second || (first == second && one < other);
    });
    double vote = 0;
    for (const int index : order_) {
      if (std::abs(vote) > unasked + rounding) return vote > 0;
      Probe& probe = probes_[index];
      probe.isInside = domain_.Contains(MiddleOf(*probe.chord) + probe.offset);
      vote += probe.isInside ? probe.length : -probe.length;
      unasked -= probe.length;
    }
    vote = 0;
    unasked = all;
    for (const Probe& probe : probes_) {
      if (std::abs(vote) > unasked + rounding) break;
      vote += probe.isInside ? probe.length : -probe.length;
      unasked -= probe.length;
    }
    return vote != 0 ? vote > 0 : IsInsideByArea(region);
  }

  // By a vote of its area. Slivers of a few cells, which the grid itself makes, have no say.
  bool IsInsideByArea(const std::vector<Triangle>& region) const {
    double vote = 0;
    for (const auto& [a, b, c] : region) {
      const auto area = grid_.Turn(a, b, c);
      const Node start = grid_.Nodes()[a];
      std::int64_t reach = 0;
      for (Node end : {grid_.Nodes()[b], grid_.Nodes()[c]}) {
        reach += std::abs(end[0] - start[0]) + std::abs(end[1] - start[1]);
      }
      if (area <= 2 * reach) continue;
      vote += domain_.Contains(1.0 / 3 * (UvOf(a) + UvOf(b) + UvOf(c))) ? area : -area;
    }
    return vote > 0;
  }

  // A side reaches a pole straight, whichever of the pole's points it ends on.
  Uv SeenFrom(Uv start, Uv end) const {
    for (const Pole& pole : chart_.Poles()) {
      if (std::abs(end[pole.fixed] - pole.value) > window_[pole.fixed].Length() / kCells) continue;
      end[Other(pole.fixed)] = start[Other(pole.fixed)];
    }
    return end;
  }

  // Gives the side's length in space.
  bool IsFine(GridSide side, double& length) const {
    const Uv first = UvOf(side.first);
    const Uv from = SeenFrom(UvOf(side.second), first);
    const Uv to = SeenFrom(from, UvOf(side.second));
    const auto path = [&](double fraction) { return chart_.Point(Lerp(from, to, fraction)); };
    const Vec3 start = from == first ? PositionOf(side.first) : path(0);
    // The far end is the node's own point unless a pole moved it or the step there rounds.
    const Uv last = Lerp(from, to, 1);
    const Vec3 end = IsSame(last, UvOf(side.second)) ? PositionOf(side.second) : chart_.Point(last);
    length = Distance(start, end);
    if (length > limits_.width) return false;
    // Only height counts: a bend within the surface is the parameters' and not the shape's.
    const double allowed =
        std::max(std::min(limits_.surfaceTolerance, length * limits_.angle / 8), kLengthResolution);
    return std::ranges::none_of(kProbes, [&](double fraction) {
      const Vec3 point = path(fraction);
      const Vec3 offset = point - Lerp(start, end, ClosestFractionOnSegment(point, start, end));
      const double away = Length(offset);
      if (away > length / 2 + kLengthResolution) return true;
      // The height is at most the whole offset, so the normal is needed only for a longer one.
      if (away * (1 + kHeightRounding) <= allowed) return false;
      return std::abs(Dot(offset, chart_.Normal(Lerp(from, to, fraction)))) > allowed;
    });
  }

  // The surface's point at a node of the grid, worked out once: a node is an end of many sides.
  Vec3 PositionOf(int node) const {
    if (node >= std::ssize(positions_)) positions_.resize(grid_.Nodes().size());
    std::optional<Vec3>& position = positions_[node];
    if (!position) position = chart_.Point(UvOf(node));
    return *position;
  }

  // A side beside the boundary may run between a chord and the curve that the chord cuts short,
  // where a point would lie off the face; such a side stays whole.
  bool HasMiddleOnFace(GridSide side) const {
    const Node from = grid_.Nodes()[side.first], to = grid_.Nodes()[side.second];
    return HasOnFace({(from[0] + to[0]) / 2, (from[1] + to[1]) / 2});
  }

  // The chord that runs along the side either way, if there is one. Both ends of a chord are
  // boundary points, which most sides are not.
  const Chord* ChordOn(GridSide side) const {
    if (!IsBoundaryPoint(side.first) || !IsBoundaryPoint(side.second)) return nullptr;
    const int number = chordNumbers_.Find(std::minmax(side.first, side.second));
    return number == SideTable::kAbsent ? nullptr : &chords_[number].second;
  }

  bool HasOnFace(Node node) const {
    return domain_.Contains(window_.At(1.0 * node[0] / kCells, 1.0 * node[1] / kCells));
  }

  // One pass over the sides; whether it added a point. The sides that a bisection makes are judged
  // in the same pass, so that a run of bisections along a row takes one pass and not one each.
  // Both sides of a seam are cut alike. A side is judged once, so a pass after the first has only
  // the sides that the pass before made and left to judge; it takes them in the order of a pass
  // over all triangles, and does not start without them.
  bool Refine(bool first) {
    const std::size_t before = grid_.Nodes().size();
    // In the order they come, first in first out.
    open_.clear();
    if (first) {
      for (const Triangle& triangle : grid_.Triangles()) OpenSidesOf(triangle);
    } else {
      OpenNewSides();
      if (open_.empty()) return false;
    }
    newSides_.clear();
    const auto bisect = [&](GridSide side) {
      if (!grid_.Bisect(side)) return false;
      Require(grid_.Nodes().size() < kMostPoints, MX_ERROR_faceting_failed);
      const int point = static_cast<int>(grid_.Nodes().size()) - 1;
      grid_.SpokesOf(point, {side.first, side.second}, spokes_);
      open_.insert(open_.end(), spokes_.begin(), spokes_.end());
      return true;
    };
    for (std::size_t next = 0; next < open_.size(); ++next) {
      const GridSide side = std::minmax(open_[next].first, open_[next].second);
      if (judged_.Contains(side) || !grid_.HasSide(side) || grid_.IsFixed(side)) continue;
      judged_.Set(side, 1);
      // A side that strays from the surface is bisected at any width, and one that cannot be
      // bisected stays as it is.
      double length = 0;
      if (IsFine(side, length)) {
        reach_.sides.Within(length);
        continue;
      }
      if (!HasMiddleOnFace(side) || !bisect(side)) continue;
      if (length > limits_.width) reach_.sides.Beyond(length);
      for (int axis : {0, 1}) {
        const auto from = AcrossSeam(grid_.Nodes()[side.first], axis);
        const auto to = AcrossSeam(grid_.Nodes()[side.second], axis);
        if (!from || !to || (*from)[axis] != (*to)[axis]) continue;
        const auto first = grid_.Find(*from), second = grid_.Find(*to);
        if (first && second) bisect({*first, *second});
      }
    }
    return grid_.Nodes().size() > before;
  }

  void OpenSidesOf(const Triangle& triangle) {
    const auto [a, b, c] = triangle;
    open_.insert(open_.end(), {{a, b}, {b, c}, {c, a}});
  }

  // The triangles on either side of each new side still to judge, turned to start from their least
  // point and sorted, as the triangulation lists them.
  void OpenNewSides() {
    reopened_.clear();
    for (const GridSide& made : newSides_) {
      const GridSide side = std::minmax(made.first, made.second);
      if (judged_.Contains(side) || grid_.IsFixed(side)) continue;
      for (const GridSide& way : {side, GridSide{side.second, side.first}}) {
        const std::optional<int> apex = grid_.Apex(way);
        if (!apex) continue;
        Triangle triangle{way.first, way.second, *apex};
        std::ranges::rotate(triangle, std::ranges::min_element(triangle));
        reopened_.push_back(triangle);
      }
    }
    std::ranges::sort(reopened_);
    const auto [last, end] = std::ranges::unique(reopened_);
    reopened_.erase(last, end);
    for (const Triangle& triangle : reopened_) OpenSidesOf(triangle);
  }

  // Points that meet at a seam or pole become one, and the facets between them go.
  Faceting Collect() const {
    std::vector<FacetPoint> points;
    std::vector<Vec3> positions;
    points.reserve(grid_.Nodes().size());
    positions.reserve(grid_.Nodes().size());
    for (int point = 0; point < std::ssize(grid_.Nodes()); ++point) {
      positions.push_back(points.emplace_back(PointOf(point)).position);
    }
    const std::vector<int> place = Representatives(positions, kLengthResolution);
    for (int point = 0; point < std::ssize(boundaryPoints_); ++point) {
      const std::optional<FacetPoint>& onBoundary = boundaryPoints_[point];
      if (onBoundary && onBoundary->Holder() && !points[place[point]].vertex)
        points[place[point]] = *onBoundary;
    }
    Faceting result;
    constexpr int kUnnumbered = -1;
    std::vector<int> numbers(points.size(), kUnnumbered);
    const std::vector<Triangle> triangles = grid_.Triangles();
    result.facets.reserve(triangles.size());
    result.finEdges.reserve(3 * triangles.size());
    for (Triangle triangle : triangles) {
      if (IsCollapsed({place[triangle[0]], place[triangle[1]], place[triangle[2]]})) continue;
      if (!domain_.Shape().sense) std::swap(triangle[1], triangle[2]);
      Triangle& facet = result.facets.emplace_back();
      for (int k = 0; k < 3; ++k) {
        int& number = numbers[place[triangle[k]]];
        if (number == kUnnumbered) {
          number = static_cast<int>(result.points.size());
          result.points.push_back(points[place[triangle[k]]]);
        }
        facet[k] = number;
        const Chord* chord = ChordOn({triangle[(k + 2) % 3], triangle[k]});
        result.finEdges.push_back(chord ? chord->edge : 0);
      }
    }
    return result;
  }

  const FaceDomain& domain_;
  const Chart& chart_;
  FacetLimits limits_;
  UvBox window_;
  Uv size_;  // of the window
  Triangulation grid_;
  std::vector<UvLink> links_;  // added last, so that the fins' own points prevail
  // A trace's chords with the points of its curve that cutting it found, and those points by the
  // place of their parameters among the chords' pieces; kept for the room.
  struct {
    std::vector<double> params;
    std::vector<std::optional<Vec3>> points;
  } cut_;
  std::vector<std::optional<Vec3>> onCurve_;
  std::vector<std::optional<FacetPoint>> boundaryPoints_;  // by node
  std::vector<std::pair<GridSide, Chord>> chords_;         // each side from its lower point
  SideTable chordNumbers_;                                 // of the sides, in chords_
  SideTable judged_;
  std::multimap<Tag, Node> vertexNodes_;
  struct Added {
    FacetPoint point;
    Uv shift;
    int number;
  };
  std::optional<Added> latest_;          // the point that AddPoint added last
  std::vector<GridSide> open_, spokes_;  // sides to judge, and those of a new point; for the room
  std::vector<GridSide> newSides_;       // of the triangles added since a pass began
  std::vector<Triangle> reopened_;       // for the room
  Recent<std::pair<Uv, Vec3>> surfacePoints_;  // the feet of a trace's points, and their points
  // Beside the chords of a region, as offsets from their middles, with their say; kept for the
  // room.
  struct Probe {
    const Chord* chord;
    Uv offset;
    double length;
    bool isInside = false;  // once asked
  };
  mutable std::vector<Probe> probes_;
  mutable std::vector<int> order_;  // of the probes, longest first; for the room
  mutable std::vector<std::optional<Vec3>> positions_;  // by node, once asked for
  FacetingMemo::Reach reach_;  // how the comparisons with the width went, where they decided
  bool takesNoLattice_ = false;
};

// The points that the limits are expected to give the face, which it refuses if they are too many
// or the face has no bounds; none for a face without area.
std::optional<double> PointsToFacet(const TrimmedSurface& face, const FacetLimits& limits) {
  const UvBox& box = face.Domain().TightUvBox();
  if (!(box.u.Length() > 0 && box.v.Length() > 0)) return std::nullopt;
  Require(
      !face.Domain().IsOpenEnded() || (face.Base().U().IsBounded() && face.Base().V().IsBounded()),
      MX_ERROR_faceting_failed, face.FaceTag());
  const double points = ExpectedPoints(face, limits);
  Require(!(points >= kMostPoints), MX_ERROR_faceting_failed, face.FaceTag());
  return points;
}

// Beside the width, the limits are the same to the bit.
bool HaveSameLimitsButWidth(const FacetLimits& a, const FacetLimits& b) {
  return IsSameParam(a.chordLength, b.chordLength) &&
         IsSameParam(a.curveTolerance, b.curveTolerance) &&
         IsSameParam(a.surfaceTolerance, b.surfaceTolerance) && IsSameParam(a.angle, b.angle);
}

}  // namespace

std::vector<double> ChordParams(const Curve& curve, Interval interval, const FacetLimits& limits) {
  std::vector<double> params;
  std::vector<std::optional<Vec3>> points;
  CutIntoChords(curve, interval, limits, params, points);
  return params;
}

Faceting FacetFace(const TrimmedSurface& face, const FacetLimits& limits) {
  if (const auto* mesh = face.Base().As<Mesh>()) return FacetsOfMesh(*mesh, face);
  const std::optional<double> points = PointsToFacet(face, limits);
  if (!points) return {};
  return Faceter(face.Domain(), limits, *points).Run();
}

const Faceting& FacetingMemo::Facet(const TrimmedSurfacePtr& face, const FacetLimits& limits) {
  if (face->Base().As<Mesh>() || !std::isfinite(limits.width))
    return unkept_ = FacetFace(*face, limits);
  const std::optional<double> points = PointsToFacet(*face, limits);
  if (!points) return unkept_ = {};
  for (const Entry& entry : entries_) {
    const Reach& reach = entry.reach;
    if (entry.face.lock() == face && HaveSameLimitsButWidth(entry.limits, limits) &&
        reach.chords.Holds(std::min(limits.width, limits.chordLength)) &&
        reach.sides.Holds(limits.width) &&
        TakesNoLattice(reach.share, LatticeOf(reach.window, limits.width))) {
      ++reused_;
      return entry.faceting;
    }
  }
  Faceter faceter(face->Domain(), limits, *points);
  Faceting made = faceter.Run();
  const Reach* reach = faceter.ReachOf();
  if (!reach || made.points.size() > kMostKeptPoints) return unkept_ = std::move(made);
  Entry& entry = entries_[next_];
  next_ = (next_ + 1) % kEntries;
  entry = {face, limits, *reach, std::move(made)};
  return entry.faceting;
}

}  // namespace standin
