/*
 * Finds laminar edges that lie beside each other over their whole length, and cuts edges where
 * only a part has a partner. In both searches a tree of grown boxes proposes borders by index, and
 * tests on the curves and vertices then decide. Finding seams changes no topology and ranks its
 * results, while splitting edits the edges themselves. Borders keep the shape they were collected
 * with, so they have to be collected again after a split.
 */
#include "modelling/sewing/matching.h"

#include <tuple>

#include "geometry/box_tree.h"
#include "geometry/closest_point.h"
#include "geometry/extent.h"
#include "modelling/sewing/seam_geometry.h"
#include "topology/domain/trimmed_surface.h"
#include "topology/imprint_point.h"

namespace standin {
namespace {

// This is shared out among the spans of a curve, with at least three steps for each: one span gets
// 8 steps, but four spans get 3 each, not 2.
constexpr int kMatchingSteps = 8;

// Faces that leave an edge in directions with a greater cosine than this are folded together.
constexpr double kFoldedCosine = 0.999;

// Borders whose tangents have a smaller cosine than this cross or abut.
constexpr double kAlongsideCosine = 0.95;

// The larger precision counts, not the sum: with a tolerance of 0.01 and precisions of 0.002 and
// 0.005 the reach is 0.015.
double ReachOf(Edge first, Edge second, double tolerance) {
  return tolerance + std::max(first.Precision(), second.Precision());
}

// Box i belongs to border i, which the callers rely on when the tree hands them an index. Each
// border must have a shape.
std::vector<Box> BoxesOf(std::span<const Border> borders, double tolerance) {
  std::vector<Box> boxes;
  for (const auto& [edge, shape] : borders) {
    boxes.push_back(TightBox(*shape.curve, shape.interval).Grown(tolerance + edge.Precision()));
  }
  return boxes;
}

bool EndsMeet(const Seam& seam, double tolerance) {
  const Edge kept = seam.kept.edge, absorbed = seam.absorbed.edge;
  if (kept.IsRing() != absorbed.IsRing() || kept.IsClosed() != absorbed.IsClosed()) return false;
  // Rings have no vertices to compare.
  if (kept.IsRing()) return true;
  const auto meetAt = [&](bool atEnd, bool sameDirection) {
    // For opposite directions the kept start (false) is compared with the absorbed end, as false
    // == false gives true.
    const Vertex one = kept.VertexAt(atEnd), other = absorbed.VertexAt(atEnd == sameDirection);
    return Distance(one.Position(), other.Position()) <=
           tolerance + one.Precision() + other.Precision();
  };
  return meetAt(false, seam.sameDirection) && meetAt(true, seam.sameDirection);
}

// The direction in which the face leaves the border near a position; zero without a surface.
Vec3 IntoFace(const Border& border, Vec3 position) {
  const Fin fin = border.OnlyFin();
  const SurfacePtr surface = fin.Face().Surface();
  if (!surface) return {};
  const CurvePoint foot = ClosestPoint(*border.shape.curve, position, border.shape.interval);
  const Vec3 normal = fin.Face().Normal(ClosestPoint(*surface, foot.point).uv);
  // The normal crossed with the direction of the fin points to the side of the border on which the
  // face lies, so the curve is first turned to run as the fin does.
  return Cross(normal, border.shape.ReversedUnless(fin.IsPositive()).Tangent(foot.t));
}

// One possible seam with what is needed to rank it against others that claim the same edges.
struct Candidate {
  Seam seam;
  bool isDoubtful = false;  // it folds two faces together, or closes one face on itself
  double gap = 0;
};

// Tests two borders from cheap to costly: ends, then the middle, then the whole gap. The direction
// comes from the curves only after that, so the ends are tested once more for that direction
// alone.
std::optional<Candidate> Match(const Border& first, const Border& second, double tolerance) {
  if (!EndsMeet({first, second, true}, tolerance) && !EndsMeet({first, second, false}, tolerance)) {
    return std::nullopt;
  }
  double reach = ReachOf(first.edge, second.edge, tolerance);
  const Vec3 middle = first.shape.PointAt(0.5);
  const CurvePoint beside = ClosestPoint(*second.shape.curve, middle, second.shape.interval);
  // Written as a negation so that a distance that is not a number is refused as well.
  if (!(beside.distance <= reach)) return std::nullopt;
  // Either may overshoot the other by as much as its vertices allow.
  for (Edge edge : {first.edge, second.edge}) {
    for (Vertex vertex : edge.Vertices()) reach = std::max(reach, tolerance + vertex.Precision());
  }
  const double gap = GapBetween(first.shape, second.shape, reach, kMatchingSteps);
  if (!std::isfinite(gap)) return std::nullopt;
  const Seam seam{first, second, RunAlike(first.shape, second.shape)};
  if (!EndsMeet(seam, tolerance)) return std::nullopt;

  const Face face = first.OnlyFin().Face(), otherFace = second.OnlyFin().Face();
  const Vec3 inwards = IntoFace(first, middle);
  if (face == otherFace) {
    // If the other border lies on the inward side, the face itself fills the gap and joining would
    // crush it. A sheet rolled up until its sides meet has the gap outside the face, and passes as
    // doubtful.
    const bool isAcrossSliver = Dot(beside.point - middle, inwards) > kExactPrecision;
    return isAcrossSliver ? std::nullopt : std::optional(Candidate{seam, true, gap});
  }
  // Faces that continue each other leave the border in opposite directions, with a product near
  // -1; near 1 they lie on the same side. If they also overlie they are duplicates and get no
  // seam. A face without a surface gives zero, which never counts as a fold.
  const bool folds = Dot(inwards, IntoFace(second, middle)) > kFoldedCosine;
  if (folds && Overlie(face, otherFace, reach)) return std::nullopt;
  return Candidate{seam, folds, gap};
}

// Whether the branch, at its given end, lies on the trunk and runs along it.
bool EndsAlongside(const Border& branch, bool atEnd, const Border& trunk, double tolerance) {
  const Vertex vertex = branch.edge.VertexAt(atEnd);
  // A branch that already ends at a vertex of the trunk needs no split there.
  if (vertex == trunk.edge.Start() || vertex == trunk.edge.End()) return false;
  const CurvePoint foot = ClosestPoint(*trunk.shape.curve, vertex.Position(), trunk.shape.interval);
  if (!(foot.distance <= tolerance + vertex.Precision() + trunk.edge.Precision())) return false;
  const Vec3 tangent =
      branch.shape.Tangent(atEnd ? branch.shape.EndParam() : branch.shape.StartParam());
  // The absolute value lets the branch run either way along the trunk.
  if (std::abs(Dot(tangent, trunk.shape.Tangent(foot.t))) < kAlongsideCosine) return false;

  // The common stretch ends with the branch or with the trunk; its middle must be common too.
  const double reach = ReachOf(branch.edge, trunk.edge, tolerance);
  Interval common = branch.shape.interval;
  // Tells whether the vertex is at the low parameter. For the start of a branch whose curve runs
  // forwards it is, so the low end stays and the high end moves to the cut.
  const bool fromLow = atEnd != branch.shape.sense;
  for (Vertex end : trunk.edge.Vertices()) {
    const CurvePoint cut = ClosestPoint(*branch.shape.curve, end.Position(), common);
    // A trunk end right beside the vertex would shrink the common stretch to nothing, so it is
    // passed over.
    const bool isFurtherOn = Distance(cut.point, vertex.Position()) > reach;
    if (isFurtherOn && cut.distance <= reach + end.Precision()) {
      (fromLow ? common.high : common.low) = cut.t;
    }
  }
  const Vec3 middle = branch.shape.curve->Point(common.Middle());
  return ClosestPoint(*trunk.shape.curve, middle, trunk.shape.interval).distance <= reach;
}

// Splits the one of an edge's pieces that is nearest to the vertex, unless it ends there already.
void SplitPiecesAt(std::vector<Edge>& pieces, Vertex junction, double tolerance, bool& hasSplit) {
  Edge nearest;
  CurvePoint foot;
  for (Edge piece : pieces) {
    const CurveUse shape = piece.Geometry();
    const CurvePoint candidate = ClosestPoint(*shape.curve, junction.Position(), shape.interval);
    // Earlier junctions may have cut the edge already, so the nearest of its pieces is sought
    // afresh for each one.
    if (candidate.distance < foot.distance) std::tie(nearest, foot) = std::pair(piece, candidate);
  }
  for (Vertex end : nearest.Vertices()) {
    const double reach = tolerance + end.Precision() + junction.Precision();
    // Several branches may end at one place; after the first has split the trunk, the others find
    // an end there and stop.
    if (Distance(end.Position(), junction.Position()) <= reach) return;
  }
  hasSplit |= Try([&] {
    if (const Edge added = SplitNear(nearest, foot.point).edge) pieces.push_back(added);
  });
}

}  // namespace

std::vector<Border> BordersOf(std::span<const Body> bodies) {
  std::vector<Border> borders;
  for (Body body : bodies) {
    for (Edge edge : body.Edges()) {
      // A ring passes, as it has no vertices that could lack a point.
      if (!edge.IsLaminar() || !std::ranges::all_of(edge.Vertices(), &Vertex::PointTag)) continue;
      if (const Border border = Border::Of(edge); border.shape) borders.push_back(border);
    }
  }
  return borders;
}

std::vector<Seam> FindSeams(std::span<const Border> borders, double tolerance) {
  const BoxTree tree(BoxesOf(borders, tolerance));
  std::vector<Candidate> candidates;
  for (int index = 0; index < std::ssize(borders); ++index) {
    tree.ForEachOverlap(
        Box::Around(borders[index].shape.PointAt(0.5), borders[index].edge.Precision()),
        [&](int other) {
          // Each pair is tried once, from the border with the lower index, whose middle is the one
          // looked up.
          if (other <= index) return;
          if (auto candidate = Match(borders[index], borders[other], tolerance)) {
            candidates.push_back(std::move(*candidate));
          }
        });
  }
  // Gaps count in units of the resolution, so that noise does not choose between duplicates.
  std::ranges::sort(candidates, {}, [](const Candidate& candidate) {
    // Doubtful pairs come after all others, however small their gap. Gaps of 2.1 and 2.4 units
    // both round to 2, and the tags then settle the order.
    return std::tuple(candidate.isDoubtful, std::round(candidate.gap / kLengthResolution),
                      Tag{candidate.seam.kept.edge}, Tag{candidate.seam.absorbed.edge});
  });
  std::vector<Seam> seams;
  for (Candidate& candidate : candidates) seams.push_back(std::move(candidate.seam));
  return seams;
}

bool SplitAtJunctions(std::span<const Border> borders, double tolerance) {
  const BoxTree tree(BoxesOf(borders, tolerance));
  // All junctions are gathered before the first split, because the tree and the borders describe
  // the edges as they were.
  std::vector<std::vector<Vertex>> junctions(borders.size());
  for (const Border& branch : borders) {
    if (branch.edge.IsRing()) continue;
    for (const bool atEnd : {false, true}) {
      const Vertex vertex = branch.edge.VertexAt(atEnd);
      tree.ForEachOverlap(Box::Around(vertex.Position(), vertex.Precision()), [&](int index) {
        const Border& trunk = borders[index];
        // Borders of the same face are not split against each other.
        if (trunk.OnlyFin().Face() == branch.OnlyFin().Face()) return;
        if (EndsAlongside(branch, atEnd, trunk, tolerance)) junctions[index].push_back(vertex);
      });
    }
  }
  bool hasSplit = false;
  for (std::size_t index = 0; index < borders.size(); ++index) {
    std::vector<Edge> pieces = {borders[index].edge};
    for (Vertex junction : junctions[index]) SplitPiecesAt(pieces, junction, tolerance, hasSplit);
  }
  return hasSplit;
}

bool Overlie(Face first, Face second, double tolerance) {
  const TrimmedSurfacePtr one = FindTrimmedSurface(first), other = FindTrimmedSurface(second);
  const auto liesOn = [&](const TrimmedSurface& from, const TrimmedSurface& to) {
    const std::optional<Uv> inside = from.Domain().InteriorPoint();
    return inside && to.Nearest(from.Base().Point(*inside)).distance <= tolerance;
  };
  // Both ways are needed: a small face in the corner of a large one has its interior point on the
  // large face, but not the reverse. A face without a trimmed surface or an interior point
  // overlies nothing.
  return one && other && liesOn(*one, *other) && liesOn(*other, *one);
}

}  // namespace standin
