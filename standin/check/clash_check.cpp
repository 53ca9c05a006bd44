// Two faces against each other. Where they meet, either the boundary of one meets the other, which
// is searched for in full, or they meet in their insides only, which is searched for from samples.
#include <set>

#include "check/stages.h"
#include "geometry/intersect/curve_surface.h"
#include "geometry/intersect/surface_surface.h"
#include "geometry/pieces.h"
#include "topology/measure/face_intersection.h"

namespace standin {
namespace {

// How far a contact may be from either face, its own error included.
constexpr double kContactReach = 2 * kLengthResolution;
// Shapes that are tangent where they join stay within a gap g of each other for about
// sqrt(2 r g). The radius r of their difference is taken to be at most this many face sizes.
constexpr double kFlattestWedge = 50;
constexpr std::size_t kFreeFormSeeds = 4;

bool IsEdgeOf(Edge edge, Tag face) {
  return std::ranges::any_of(edge.Data().fins, [&](Tag fin) { return Fin(fin).Face() == face; });
}

// The edges and vertices that two faces share.
class Joint {
 public:
  Joint(const TrimmedSurface& first, const TrimmedSurface& second) : faces_{&first, &second} {
    const bool firstIsSimpler = first.Fins().size() <= second.Fins().size();
    const TrimmedSurface& simpler = firstIsSimpler ? first : second;
    const Face other((firstIsSimpler ? second : first).FaceTag());
    const auto addIfShared = [&](const Corner& corner) {
      if (std::ranges::count(Vertex(corner.vertex).Faces(), other) > 0) corners_.push_back(corner);
    };
    for (const Path* fin : simpler.Fins()) {
      if (IsEdgeOf(Edge(fin->edge), other)) edges_.push_back(fin);
      if (fin->start) addIfShared(*fin->start);
    }
    for (const Corner& corner : simpler.IsolatedVertices()) addIfShared(corner);
    size_ = std::min(first.Bounds().Diagonal(), second.Bounds().Diagonal());
  }

  // Whether the precision of a shared edge or vertex holds the position.
  bool Covers(Vec3 position) const {
    return AnyPart(
        position, [&](Vec3 nearest, double reach) { return Distance(nearest, position) <= reach; });
  }

  // Whether it is covered, or the faces have not yet parted on the short way from the joint to it.
  bool Explains(Vec3 contact) const {
    return Covers(contact) || AnyPart(contact, [&](Vec3 nearest, double reach) {
             if (Distance(nearest, contact) > WedgeLength(reach)) return false;
             const Vec3 between = Lerp(nearest, contact, 0.5);
             return faces_[0]->Nearest(between).distance <= reach &&
                    faces_[1]->Nearest(between).distance <= reach;
           });
  }

  double WedgeLength(double gap) const { return std::sqrt(2 * kFlattestWedge * size_ * gap); }

  // Whether the precision of one shared vertex holds all of the box, so that it holds every
  // contact there could be.
  bool CoversAll(const Box& box) const {
    return std::ranges::any_of(corners_, [&](const Corner& corner) {
      double farthest = 0;
      for (int index = 0; index < 8; ++index) {
        farthest = std::max(farthest, Distance(box.Corner(index), corner.position));
      }
      return farthest <= corner.precision + kContactReach;
    });
  }

 private:
  // Whether test(nearest point, reach) holds for some shared vertex or edge.
  template <class Test>
  bool AnyPart(Vec3 position, Test test) const {
    const auto testCorner = [&](const Corner& corner) {
      return test(corner.position, corner.precision + kContactReach);
    };
    // A fin's curve may lie at one side of its edge's tube.
    const auto testEdge = [&](const Path* fin) {
      return test(ClosestPoint(*fin->curve, position, fin->interval).point,
                  2 * fin->precision + kContactReach);
    };
    return std::ranges::any_of(corners_, testCorner) || std::ranges::any_of(edges_, testEdge);
  }

  const TrimmedSurface* faces_[2];
  std::vector<const Path*> edges_;
  std::vector<Corner> corners_;
  double size_ = 0;
};

// The part of the fin, from its first piece in the box to its last.
Interval StretchNear(const Path& fin, const Box& box) {
  Interval stretch;
  const CurvePieces cut = CutIntoPieces(*fin.curve, fin.interval);
  for (const CurvePiece& piece : cut.pieces) {
    if (piece.box.Overlaps(box)) stretch.Add(piece.interval);
  }
  return stretch;
}

class ClashSearch {
 public:
  ClashSearch(const TrimmedSurface& first, const TrimmedSurface& second)
      : first_(first),
        second_(second),
        room_(Common(first.Bounds().Grown(kContactReach), second.Bounds().Grown(kContactReach))),
        joint_(first, second) {}

  Faults Run() {
    if (room_.IsEmpty() || joint_.CoversAll(room_)) return {};
    SearchBoundary(first_, second_);
    SearchBoundary(second_, first_);
    if (!clash_) SearchInsides();
    if (!clash_) return std::move(laminarContacts_);
    return {{MX_FAULT_faces_clash,
             first_.FaceTag(),
             second_.FaceTag(),
             {clash_->x, clash_->y, clash_->z}}};
  }

 private:
  void SearchBoundary(const TrimmedSurface& owner, const TrimmedSurface& other) {
    std::vector<int> near;
    owner.FinTree().ForEachOverlap(room_, [&](int index) { near.push_back(index); });
    std::ranges::sort(near);
    for (const int index : near) {
      const Path& fin = *owner.Fins()[index];
      if (!clash_ && !IsEdgeOf(Edge(fin.edge), other.FaceTag())) SearchFin(fin, other);
    }
  }

  void SearchFin(const Path& fin, const TrimmedSurface& other) {
    const Interval stretch = StretchNear(fin, room_);
    if (!(stretch.Length() > 0)) return;
    const Curve& curve = *fin.curve;
    for (const SurfaceMeeting& meeting : IntersectCurveWithSurface(curve, stretch, other.Base())) {
      if (meeting.kind == MeetingKind::kOverlap) {
        for (const Interval part : ClipToFace(curve, meeting.zone, other)) {
          if (!IsPartOfJoint(curve, part)) Note(curve.Point(part.Middle()));
        }
      } else if (room_.Contains(meeting.point) && !joint_.Covers(meeting.point) &&
                 other.Locate(meeting.uv) && !joint_.Explains(meeting.point)) {
        Note(meeting.point);
      }
    }
  }

  // A long stretch beside the joint is a fold, not a tangency.
  bool IsPartOfJoint(const Curve& curve, Interval part) const {
    const Vec3 middle = curve.Point(part.Middle());
    const bool isLong = Distance(curve.Point(part.low), middle) > joint_.WedgeLength(kContactReach);
    return isLong ? joint_.Covers(middle) : joint_.Explains(middle);
  }

  void SearchInsides() {
    const SurfacePtr surfaces[] = {first_.Domain().Shape().surface,
                                   second_.Domain().Shape().surface};
    for (const Vec3 seed : Seeds()) {
      const std::optional<Vec3> point = CommonPoint(surfaces, seed);
      if (!point || !room_.Contains(*point) || joint_.Covers(*point)) continue;
      if (first_.Locate(*point) == first_.FaceTag() &&
          second_.Locate(*point) == second_.FaceTag() && !joint_.Explains(*point)) {
        clash_ = point;
        return;
      }
    }
  }

  // Points of the smaller face; where each search is dear, those nearest to the other's surface.
  std::vector<Vec3> Seeds() const {
    const bool firstIsSmaller = first_.Bounds().Diagonal() <= second_.Bounds().Diagonal();
    const TrimmedSurface& smaller = firstIsSmaller ? first_ : second_;
    const Surface& other = (firstIsSmaller ? second_ : first_).Base();
    std::vector<Vec3> seeds;
    for (const SurfacePoint& sample : smaller.InteriorSamples()) seeds.push_back(sample.point);
    if (other.IsAnalytic() && smaller.Base().IsAnalytic()) return seeds;

    std::vector<std::pair<double, Vec3>> ranked;
    for (const Vec3 seed : seeds) ranked.emplace_back(ClosestPoint(other, seed).distance, seed);
    std::ranges::stable_sort(ranked, {}, [](const auto& entry) { return entry.first; });
    seeds.resize(std::min(seeds.size(), kFreeFormSeeds));
    for (std::size_t i = 0; i < seeds.size(); ++i) seeds[i] = ranked[i].second;
    return seeds;
  }

  // A laminar edge of the face that holds the position, or null.
  static Edge LaminarEdgeAt(const TrimmedSurface& face, Vec3 position) {
    Edge found;
    face.FinTree().ForEachOverlap(Box::Around(position, face.Precision() + kContactReach),
                                  [&](int index) {
                                    const Path& fin = *face.Fins()[index];
                                    const Edge edge(fin.edge);
                                    if (!edge.IsLaminar() || (found && found < edge)) return;
                                    if (LocateOnPath(fin, position, kContactReach)) found = edge;
                                  });
    return found;
  }

  void Note(Vec3 contact) {
    if (clash_) return;
    const Edge firstEdge = LaminarEdgeAt(first_, contact);
    const Edge secondEdge = LaminarEdgeAt(second_, contact);
    if (!firstEdge || !secondEdge) {
      clash_ = contact;
    } else if (touchingEdges_.emplace(firstEdge, secondEdge).second) {
      laminarContacts_.push_back(
          {MX_FAULT_laminar_edges_touch, firstEdge, secondEdge, {contact.x, contact.y, contact.z}});
    }
  }

  const TrimmedSurface& first_;
  const TrimmedSurface& second_;
  Box room_;  // holds every contact
  Joint joint_;
  std::optional<Vec3> clash_;
  Faults laminarContacts_;
  std::set<std::pair<Tag, Tag>> touchingEdges_;
};

}  // namespace

Faults FindClashes(const TrimmedSurface& first, const TrimmedSurface& second) {
  return ClashSearch(first, second).Run();
}

}  // namespace standin
