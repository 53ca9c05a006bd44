/*
 * Breaks topology and geometry down into corners, paths and trimmed surfaces, and answers
 * questions about bounds, nearest points and samples on that flat list. Add appends elements and
 * records the entity they came from, with AddTopology descending until it reaches something that
 * has geometry. The box tree is built on demand from the elements, and its items are their
 * indices, so whatever changes the list must also reset the tree.
 */
#include "topology/measure/figure.h"

#include "geometry/extent.h"
#include "geometry/sampling.h"
#include "model/geom.h"
#include "topology/domain/shapes.h"

namespace standin {
namespace {

// Needs at least two stations. Rounding up gives eight steps or more along the whole path: three
// stations make 2 spans of 4 steps, and four make 3 spans of 3, which is 9.
void AddPathSamples(const Path& path, std::vector<Vec3>& points) {
  constexpr int kFewestSteps = 8;
  const std::vector<double> stations = path.Stations();
  const int steps = static_cast<int>(stations.size()) - 1;
  for (const double t : Subdivided(stations, (kFewestSteps + steps - 1) / steps)) {
    points.push_back(path.curve->Point(t));
  }
}

}  // namespace

Box BoundsOf(const Element& element) {
  if (const auto* corner = std::get_if<Corner>(&element)) return Box::Around(corner->position);
  if (const auto* path = std::get_if<Path>(&element)) return TightBox(*path->curve, path->interval);
  return std::get<TrimmedSurfacePtr>(element)->Bounds();
}

Foot NearestOn(const Element& element, Vec3 position) {
  if (const auto* corner = std::get_if<Corner>(&element)) {
    return {Distance(corner->position, position), corner->position, corner->vertex};
  }
  if (const auto* path = std::get_if<Path>(&element)) return NearestOnPath(*path, position);
  return std::get<TrimmedSurfacePtr>(element)->Nearest(position);
}

Figure::Figure(std::span<const Tag> entities) {
  for (const Tag entity : entities) Add(entity);
}

void Figure::Add(Tag entity, std::optional<Interval> limits) {
  if (Is(entity, MX_CLASS_point)) {
    elements_.push_back(Corner{.position = PositionOf(entity)});
  } else if (Is(entity, MX_CLASS_curve)) {
    const CurvePtr& curve = CurveOf(entity);
    elements_.push_back(Path{.curve = curve, .interval = limits.value_or(curve->Range())});
  } else if (Is(entity, MX_CLASS_surf)) {
    elements_.push_back(std::make_shared<TrimmedSurface>(FaceShape{.surface = SurfaceOf(entity)}));
  } else {
    AddTopology(entity);
  }
  // Gives this entity to just the elements added above, however many there are. If two were there
  // and a face without a surface adds four edges, elements 2 to 5 get the face's tag; if nothing
  // was added, nothing changes.
  owners_.resize(elements_.size(), entity);
  tree_.reset();
}

void Figure::Clear() {
  elements_.clear();
  owners_.clear();
  tree_.reset();
}

void Figure::AddTopology(Tag topol) {
  const auto addIfAny = [&](auto element) {
    if (element) elements_.push_back(std::move(*element));
  };
  switch (ClassOf(topol)) {
    case MX_CLASS_vertex: return addIfAny(CornerOf(Vertex(topol)));
    case MX_CLASS_edge: return addIfAny(FindPath(Edge(topol)));
    case MX_CLASS_fin: return addIfAny(FindPath(Fin(topol)));
    case MX_CLASS_loop:
      if (Loop(topol).IsIsolated()) AddTopology(Loop(topol).IsolatedVertex());
      for (const Fin fin : Loop(topol).Fins()) AddTopology(fin);
      return;
    case MX_CLASS_face:
      // Without a surface the face falls back on its loops, and so on the paths of its fins.
      if (TrimmedSurfacePtr trimmed = FindTrimmedSurface(Face(topol))) {
        elements_.push_back(std::move(trimmed));
        return;
      }
      for (const Loop loop : Face(topol).Loops()) AddTopology(loop);
      return;
    case MX_CLASS_shell: return AddShell(Shell(topol));
    case MX_CLASS_region:
      for (const Shell shell : Region(topol).Shells()) AddShell(shell);
      return;
    default: {
      const Body body(topol);
      for (const Face face : body.Faces()) AddTopology(face);
      // Edges and vertices of faces come with the faces, so just those that belong to no face are
      // added here.
      for (const Edge edge : body.Edges()) {
        if (edge.IsWire()) AddTopology(edge);
      }
      for (const Vertex vertex : body.Vertices()) {
        if (vertex.IsAcorn()) AddTopology(vertex);
      }
    }
  }
}

void Figure::AddShell(Shell shell) {
  for (const FaceSide& side : shell.Sides()) {
    // A face with both sides in this shell is listed twice. Its front is taken, and its back only
    // if the front belongs to another shell, so the face is added once.
    if (side.front || side.face.FrontShell() != shell) AddTopology(side.face);
  }
  for (const Edge edge : shell.WireEdges()) AddTopology(edge);
  for (const Vertex vertex : shell.Acorns()) AddTopology(vertex);
}

// Builds the tree on the first call after a change, though the method is const. One box per
// element, in order, keeps the tree's items equal to the element indices.
const BoxTree& Figure::Tree() const {
  if (tree_) return *tree_;
  std::vector<Box> boxes;
  for (const Element& element : elements_) boxes.push_back(BoundsOf(element));
  return tree_.emplace(boxes);
}

// Among equally near elements the one with the lowest index wins, whatever order the tree visits
// them in. If element 5 is met first at distance 2, the returned bound lies just above 2, so
// element 3 at the same distance is still visited and replaces it.
Figure::Hit Figure::Nearest(Vec3 position) const {
  if (elements_.size() == 1) return {NearestOn(elements_[0], position), 0};
  Hit best;
  Tree().SearchNearest(position, kInfinity, [&](int element) {
    const Foot foot = NearestOn(elements_[element], position);
    if (foot.distance < best.foot.distance ||
        (foot.distance == best.foot.distance && element < best.element)) {
      best = {foot, element};
    }
    return std::nextafter(foot.distance, kInfinity);  // lets the first of equals win
  });
  return best;
}

std::vector<Vec3> Figure::SamplePoints() const {
  std::vector<Vec3> points;
  for (const Element& element : elements_) {
    if (const auto* corner = std::get_if<Corner>(&element)) {
      points.push_back(corner->position);
    } else if (const auto* path = std::get_if<Path>(&element)) {
      AddPathSamples(*path, points);
    } else {
      const TrimmedSurface& face = *std::get<TrimmedSurfacePtr>(element);
      for (const Path* fin : face.Fins()) AddPathSamples(*fin, points);
      for (const Pole* pole : face.Domain().CoveredPoles()) points.push_back(pole->position);
      for (const SurfacePoint& sample : face.InteriorSamples()) points.push_back(sample.point);
    }
  }
  // Paths and surfaces without bounds can yield points at infinity, which would spoil any distance
  // measured from them.
  std::erase_if(points, [](Vec3 point) { return !IsFinite(point); });
  return points;
}

}  // namespace standin
