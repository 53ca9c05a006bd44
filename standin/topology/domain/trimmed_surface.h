// A face in space: its surface, cut down to its domain.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <vormel/faults.h>

#include "geometry/box_tree.h"
#include "geometry/intersect/curve_curve.h"
#include "geometry/moments.h"
#include "geometry/pieces.h"
#include "topology/domain/face_domain.h"
#include "topology/handles.h"

namespace standin {

// The point of some topology that is nearest to something else.
struct Foot {
  double distance = kInfinity;
  Vec3 point;
  Tag holder = 0;  // the least of vertex, edge and face that holds the point
  double t = 0;    // on a path
  Uv uv;           // on a face
};

Foot NearestOnPath(const Path& path, Vec3 position);

// The vertex or the edge that holds the position within its precision, or within `reach`; else 0.
Tag LocateOnPath(const Path& path, Vec3 position, double reach = kLengthResolution);

// What a face adds to the volume of a closed set of faces.
struct Flux {
  Vec3 origin;
  Vec3 vectorArea;    // the integral of the normal
  double moment = 0;  // the integral of the height over `origin` along the normal

  // The signed volume of the cone from `apex` to the face.
  double VolumeFrom(Vec3 apex) const { return (moment + Dot(origin - apex, vectorArea)) / 3; }
};

// What a check found in a trimmed surface, kept with it, as far as the check's limit let it go.
struct KeptFindings {
  std::vector<MX_FAULT_record_t> faults;
  bool complete = false;  // the check stopped short of its limit
};

// The tests of a face whose findings are a value of its trimmed surface alone.
enum class FaceTest { kContinuity, kFit, kBoundary, kCorners, kLoops };
inline constexpr std::size_t kFaceTests = 5;

// A value, like its domain. What is dear is worked out on first use.
class TrimmedSurface {
 public:
  // What an earlier value of the same face worked out is used again where it still holds. The
  // domain is made on first use, from that of the last earlier value that made one: most values
  // between edits are only asked about their boundary. An earlier value that is held nowhere else
  // then hands over what it worked out rather than share a copy.
  explicit TrimmedSurface(FaceShape shape, std::shared_ptr<const TrimmedSurface> earlier = nullptr);
  TrimmedSurface(const TrimmedSurface&) = delete;  // it points into itself

  const FaceShape& Shape() const { return shape_; }
  const FaceDomain& Domain() const;
  const Surface& Base() const { return *shape_.surface; }
  Tag FaceTag() const { return shape_.face; }
  // Those of all loops.
  const std::vector<const Path*>& Fins() const { return fins_; }
  const std::vector<Corner>& IsolatedVertices() const { return isolatedVertices_; }

  // Limits for searches on the surface that hold the whole face.
  UvBox SearchBox() const;
  // Holds the face; tight on planes, cylinders and cones. It is not grown by precisions.
  const Box& Bounds() const;
  // Its items are indices into Fins().
  const BoxTree& FinTree() const;
  // Whether a search for near pairs keeps two fins, by their paths, the first of the lesser index.
  using FinPairTest = std::function<bool(const Path&, const Path&)>;
  // The pairs of fins, by their indices in Fins(), the first the lesser, in ascending order, whose
  // boxes in FinTree() come within the length resolution of each other, without those that `keep`
  // leaves out. It is kept, so every call must pass the same test.
  const std::vector<std::pair<int, int>>& NearFinPairs(const FinPairTest& keep) const;
  // The pieces of the curve of Fins()[index], over the fin's interval.
  const CurvePieces& FinPieces(int index) const;
  // Where the curves of two fins meet, by their indices in Fins(), the first the lesser, without
  // those that `passOver` leaves out (see IntersectCurves). It is kept, so every call must pass the
  // same test of the two fins' paths.
  const std::vector<CurveMeeting>& FinMeetings(int first, int second,
                                               const ZoneTest& passOver) const;
  // The largest precision of its edges and vertices.
  double Precision() const { return precision_; }
  // Whether every linear function has its extremes on the boundary or at an apex.
  bool IsRuled() const;
  // Points spread over the inside.
  const std::vector<SurfacePoint>& InteriorSamples() const;
  // The rough flux comes from a rule with fewer nodes; it serves where only signs and rough sizes
  // count.
  const Flux& VolumeFlux(bool rough = false) const;
  // Negative if the loops run the wrong way.
  double Area() const { return AreaMoments().amount; }
  // Those of the area, about the surface's point at the middle of SearchBox().
  const Moments& AreaMoments() const;
  // The lengths of all the fins.
  double Perimeter() const;

  // The parameters lie in the face's box.
  Foot Nearest(Vec3 position) const;
  // The nearest point of the boundary, if one is nearer than `reach`.
  Foot NearestOnBoundary(Vec3 position, double reach = kInfinity) const;

  // As LocateOnPath, for the whole boundary.
  Tag LocateOnBoundary(Vec3 position, double reach = kLengthResolution) const;
  // The vertex, edge or face that holds a point of the surface; else 0.
  Tag Locate(Uv uv) const;
  // The same for any position; the face holds only those within `reach` of its surface.
  Tag Locate(Vec3 position, double reach = kLengthResolution) const;

  // The surface parameters at `t` on the path of one of the face's fins.
  Uv UvOnFin(const Path& fin, double t) const;
  // The traces of a fin, in its direction.
  std::span<const Trace* const> TracesOf(Tag fin) const;

  // What the test found, once it has been made: a face is checked again and again between edits,
  // and each edit changes only a few of its faces.
  std::optional<KeptFindings>& Findings(FaceTest test) const {
    return findings_[static_cast<std::size_t>(test)];
  }

 private:
  Foot FootInFace(const SurfacePoint& point) const;
  // As NearestOnBoundary(), but for the parameters of a point on a fin, which are left to the
  // caller: `onFin` is then the fin, else null.
  Foot NearestOnBoundaryInSpace(Vec3 position, double reach, const Path*& onFin) const;
  const Box& FinBox(int index) const;
  void TakeFinValues(const TrimmedSurface& earlier);
  void TakeNearFinPairs(const std::vector<std::pair<int, int>>& earlierPairs,
                        const std::vector<int>& now);
  void TakeFaceValues(const TrimmedSurface& earlier);

  FaceShape shape_;
  mutable std::optional<FaceDomain> domain_;
  // The earlier value whose domain this one's is made from, until it is made.
  mutable std::shared_ptr<const TrimmedSurface> domainSource_;
  std::vector<const Path*> fins_;
  mutable std::vector<const Trace*> tracesByFin_;
  std::vector<Corner> isolatedVertices_;
  double precision_ = kExactPrecision;
  mutable std::optional<Box> bounds_;
  mutable std::vector<std::optional<Box>> finBoxes_;  // by index in fins_, once known
  mutable std::optional<BoxTree> finTree_;
  mutable std::optional<std::vector<std::pair<int, int>>> nearFinPairs_;
  // What an earlier value found of the near pairs, where the edit changed few fins and turned no
  // pair round: those of fins that the edit left as they were, and the fins that it changed,
  // ascending.
  struct NearFinPairsTaken {
    std::vector<std::pair<int, int>> unchanged;
    std::vector<int> changed;
  };
  mutable std::optional<NearFinPairsTaken> nearFinPairsTaken_;
  mutable std::vector<std::optional<CurvePieces>> finPieces_;
  mutable std::map<std::pair<int, int>, std::vector<CurveMeeting>> finMeetings_;
  mutable std::optional<std::vector<SurfacePoint>> interiorSamples_;
  mutable std::optional<Flux> flux_;
  mutable std::optional<Flux> roughFlux_;
  mutable std::optional<Moments> areaMoments_;
  mutable std::optional<double> perimeter_;
  mutable std::array<std::optional<KeptFindings>, kFaceTests> findings_;
};

using TrimmedSurfacePtr = std::shared_ptr<const TrimmedSurface>;

// The face as it is now; null if it has no surface. The last answer for each face is kept with all
// that it was made from, and is given again only while all that is unchanged. Comparing takes time
// in proportion to the fins, so hold on to the answer in a loop.
TrimmedSurfacePtr FindTrimmedSurface(Face face);

// The same, but refuses a face without a surface.
TrimmedSurfacePtr TrimmedSurfaceOf(Face face);

}  // namespace standin
