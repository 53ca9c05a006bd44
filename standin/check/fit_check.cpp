// Whether vertices, curves and surfaces lie together as closely as their precisions promise.
#include <array>
#include <bit>
#include <cstdint>
#include <span>

#include "check/stages.h"
#include "geometry/derived_curves.h"
#include "geometry/recent_answers.h"
#include "geometry/sampling.h"
#include "geometry/scalar_search.h"
#include "topology/distinct.h"
#include "topology/domain/shapes.h"

namespace standin {
namespace {

constexpr int kFewestSteps = 8;
constexpr int kFewestStepsPerStation = 3;
// A peak among the samples is climbed if it has this share of the allowed gap.
constexpr double kSuspectShare = 0.4;
constexpr double kPeakResolution = 1e-2;
// A gap under this share of the allowed one leaves room for a search to miss its nearest point by
// a little and still find it under the suspect share.
constexpr double kAlongsideShare = 0.75 * kSuspectShare;
constexpr int kStepsAlongside = 2;
// Normals round a pole that differ by more than this angle make it a singular point.
constexpr double kSmoothPoleAngle = 1e-2;

// Where the gap along a path is sampled.
std::vector<double> SampleParams(const Path& path) {
  const std::vector<double> stations = path.Stations();
  const int spans = static_cast<int>(stations.size()) - 1;
  return Subdivided(stations, std::max(kFewestStepsPerStation, kFewestSteps / spans));
}

// The point of the path at which gapAt(point) is greatest, if it is more than allowed there. The
// gap is sampled at `params`.
template <class GapAt>
std::optional<Vec3> FindExcessiveGap(const Path& path, const std::vector<double>& params,
                                     double allowed, GapAt gapAt) {
  const ScalarFunction closeness = [&](double t) { return -gapAt(path.curve->Point(t)); };
  std::vector<double> values;
  for (const double t : params) values.push_back(closeness(t));

  Minimum worst;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const std::size_t before = i > 0 ? i - 1 : i;
    const std::size_t after = std::min(i + 1, params.size() - 1);
    Minimum here{params[i], values[i]};
    const bool isPeak = values[i] <= values[before] && values[i] <= values[after];
    if (isPeak && -here.value > kSuspectShare * allowed && -worst.value <= allowed) {
      const Minimum peak = FindMinimum(closeness, {params[before], params[after]}, kPeakResolution);
      if (peak.value < here.value) here = peak;
    }
    if (here.value < worst.value) worst = here;
  }
  return -worst.value > allowed ? std::optional(path.curve->Point(worst.at)) : std::nullopt;
}

template <class GapAt>
std::optional<Vec3> FindExcessiveGap(const Path& path, double allowed, GapAt gapAt) {
  return FindExcessiveGap(path, SampleParams(path), allowed, gapAt);
}

// Whether at each sample the other curve has a point within `near`, found from the point at the
// same share of its interval by a few steps along its tangent. The nearest point is nearer still.
bool RunsAlongside(const Path& path, const std::vector<double>& params, const CurveUse& other,
                   double near, const VertexCover& start, const VertexCover& end) {
  const double length = path.interval.Length();
  if (!(length > 0)) return false;
  const auto isNear = [&](double t) {
    const Vec3 point = path.curve->Point(t);
    if (start.Covers(point) || end.Covers(point)) return true;
    double s = other.interval.At((t - path.interval.low) / length);
    for (int step = 0; step < kStepsAlongside; ++step) {
      const CurveJet jet = other.curve->Eval(s, 1);
      if (Distance(point, jet.point) <= near) return true;
      const double speed = SquaredLength(jet.d1);
      if (!(speed > 0)) return false;
      s = other.interval.Clamp(s + Dot(point - jet.point, jet.d1) / speed);
    }
    return false;
  };
  // Every fourth sample first: curves that part do so over several samples.
  constexpr std::size_t kStride = 4;
  for (std::size_t first = 0; first < kStride; ++first) {
    for (std::size_t i = first; i < params.size(); i += kStride) {
      if (!isNear(params[i])) return false;
    }
  }
  return true;
}

// Inside the edge's vertices its curves may part as they like. Where the other curve runs well
// within the suspect share of the allowed gap at every sample, as it mostly does, the search below
// would find each sample's gap under that share, climb no peak and find no stray: it is not made.
std::optional<Vec3> FindStray(Fin fin, const CurveUse& other, double allowed) {
  const Edge edge = fin.Edge();
  const Path path = PathOf(fin);
  const VertexCover start(edge.Start()), end(edge.End());
  const std::vector<double> params = SampleParams(path);
  if (RunsAlongside(path, params, other, kAlongsideShare * allowed, start, end)) {
    return std::nullopt;
  }
  double hint = other.interval.Middle();
  return FindExcessiveGap(path, params, allowed, [&](Vec3 point) {
    if (start.Covers(point) || end.Covers(point)) return 0.0;
    CurvePoint foot = ClosestPointFrom(*other.curve, point, hint, other.interval);
    if (foot.distance > kSuspectShare * allowed) {
      foot = ClosestPoint(*other.curve, point, other.interval);
    }
    hint = foot.t;
    return foot.distance;
  });
}

bool RunsBackwards(const CurveUse& use, Edge edge) {
  if (edge.IsClosed()) return false;
  const Vec3 start = edge.Start().Position(), end = edge.End().Position();
  return Distance(use.Start(), start) + Distance(use.End(), end) >
         Distance(use.Start(), end) + Distance(use.End(), start) + kLengthResolution;
}

// The uses run the way the edge does.
void CheckEnds(Edge edge, std::span<const CurveUse> uses, MX_FAULT_t token, FaultList& faults) {
  for (Vertex vertex : edge.Vertices()) {
    const auto misses = [&](const CurveUse& use) {
      return (vertex == edge.Start() && !Covers(vertex, use.Start())) ||
             (vertex == edge.End() && !Covers(vertex, use.End()));
    };
    if (std::ranges::any_of(uses, misses)) faults.Add(token, edge, vertex, vertex.Position());
  }
}

bool CanBeRing(const CurveUse& use, Edge edge) {
  const bool mustBePeriodic = !edge.IsTolerant() && use.curve->Kind() != CurveKind::kPolyline;
  if (mustBePeriodic && !use.curve->Param().periodic) return false;
  return Distance(use.Start(), use.End()) <= AllowedGap(edge.Precision());
}

void CheckVerticesApart(Edge edge, FaultList& faults) {
  if (edge.IsClosed()) return;
  const Vertex start = edge.Start(), end = edge.End();
  const double reach = start.Precision() + end.Precision();
  if (Distance(start.Position(), end.Position()) > reach) return;
  faults.Add(MX_FAULT_vertices_touch, edge, 0,
             Lerp(start.Position(), end.Position(), start.Precision() / reach));
}

// The precision is the radius of a tube that holds all the fin curves.
void CheckFinCurvesTogether(Edge edge, FaultList& faults) {
  for (Fin fin : edge.Fins()) {
    const Fin next = fin.NextOfEdge();
    if (next == fin) return;
    if (const auto stray = FindStray(fin, next.OwnCurve(), 2 * edge.Precision())) {
      return faults.Add(MX_FAULT_fin_curves_apart, edge, 0, *stray);
    }
  }
}

void CheckNominalCurve(Edge edge, FaultList& faults) {
  const CurveUse nominal = edge.NominalCurve();
  if (!nominal) return;
  if (edge.ContradictsNominalCurve()) return faults.Add(MX_FAULT_nominal_reversed, edge);
  const int before = faults.Count();
  CheckEnds(edge, {&nominal, 1},
            edge.IsClosed() ? MX_FAULT_nominal_not_closed : MX_FAULT_vertex_off_nominal, faults);
  if (faults.Count() > before) return;
  for (Fin fin : edge.Fins()) {
    if (const auto stray = FindStray(fin, nominal, AllowedGap(edge.Precision()))) {
      return faults.Add(MX_FAULT_nominal_strays, edge, 0, *stray);
    }
  }
}

// The gap allowed at a point of a fin: what the fin's precision allows, and inside the sphere of a
// vertex at the fin's end what the vertex's allows where that is more, since there the vertex
// stands for the edge.
class AllowedGapAlong {
 public:
  explicit AllowedGapAlong(const Path& fin) : own_(AllowedGap(fin.precision)) {
    for (const std::optional<Corner>& corner : {fin.start, fin.end}) {
      if (corner && AllowedGap(corner->precision) > own_) corners_[count_++] = *corner;
    }
  }

  double Own() const { return own_; }
  double At(Vec3 point) const {
    double allowed = own_;
    for (const Corner& corner : std::span(corners_).first(count_)) {
      const double reach = AllowedGap(corner.precision);
      if (Distance(corner.position, point) <= reach) allowed = std::max(allowed, reach);
    }
    return allowed;
  }
  // The words that tell one set of vertex spheres from another.
  std::array<std::uint64_t, 8> Words() const {
    std::array<std::uint64_t, 8> words{};
    for (std::size_t index = 0; index < count_; ++index) {
      const Corner& corner = corners_[index];
      for (std::size_t k = 0; const double value : {corner.position.x, corner.position.y,
                                                    corner.position.z, corner.precision}) {
        words[4 * index + k++] = std::bit_cast<std::uint64_t>(value);
      }
    }
    return words;
  }

 private:
  double own_;
  // Those whose spheres allow more than the fin's precision.
  std::array<Corner, 2> corners_{};
  std::size_t count_ = 0;
};

// The farthest point of a fin that is not on the face's surface, with the gap measured against
// what is allowed where it is. The search reads nothing but the values of the curve and the
// surface, which do not change, the stretch, the allowed gaps and where it starts on the surface.
// An edit of one fin has the face's fit checked again, and most of its fins are as they were, so
// each thread keeps its latest answers by the values' numbers and the bits of the rest.
std::optional<Vec3> FindPointOffSurface(const Path& fin, const TrimmedSurface& face) {
  if (const auto* spCurve = fin.curve->As<SpCurve>(); spCurve && Fin(fin.fin).Data().own.curve) {
    if (spCurve->surface.get() == &face.Base()) return std::nullopt;
    return fin.PointAt(0.5);
  }
  const Surface& surface = face.Base();
  const AllowedGapAlong along(fin);
  const double allowed = along.Own();
  const bool startsAnywhere = surface.IsAnalytic() || surface.Kind() == SurfaceKind::kMesh;
  const Uv start = startsAnywhere ? Uv{} : face.UvOnFin(fin, fin.interval.low);
  using Memo = RecentAnswers<Curve, std::optional<Vec3>, 14>;
  thread_local Memo memo;
  const auto word = [](double value) { return std::bit_cast<std::uint64_t>(value); };
  const auto corners = along.Words();
  const Memo::Key key{surface.Id(),
                      word(fin.interval.low),
                      word(fin.interval.high),
                      word(allowed),
                      word(start.u),
                      word(start.v),
                      corners[0],
                      corners[1],
                      corners[2],
                      corners[3],
                      corners[4],
                      corners[5],
                      corners[6],
                      corners[7]};
  // In shares of the fin's allowed gap, so that the search below compares each with that.
  const auto share = [&](double gap, double allowedHere) { return gap * allowed / allowedHere; };
  return memo.Find(*fin.curve, key, [&] {
    if (startsAnywhere) {
      return FindExcessiveGap(fin, allowed, [&](Vec3 point) {
        return share(ClosestPoint(surface, point).distance, along.At(point));
      });
    }
    Uv hint = start;
    return FindExcessiveGap(fin, allowed, [&](Vec3 point) {
      const double allowedHere = along.At(point);
      const SurfacePoint foot = face.Domain().SurfaceChart().FootNear(point, hint, allowedHere);
      hint = foot.uv;
      return share(foot.distance, allowedHere);
    });
  });
}

void CheckVerticesOnSurface(const TrimmedSurface& face, FaultList& faults) {
  Distinct<Tag> seen;
  const auto check = [&](const Corner& corner, Uv hint) {
    if (!seen.Add(corner.vertex)) return;
    const double allowed = AllowedGap(corner.precision);
    if (face.Domain().SurfaceChart().FootNear(corner.position, hint, allowed).distance > allowed) {
      faults.Add(MX_FAULT_vertex_off_face, face.FaceTag(), corner.vertex, corner.position);
    }
  };
  for (const Path* fin : face.Fins()) {
    if (fin->start) check(*fin->start, face.UvOnFin(*fin, fin->ParamAt(0)));
  }
  for (const Corner& corner : face.IsolatedVertices()) {
    check(corner, ClosestPoint(face.Base(), corner.position).uv);
  }
}

bool IsSingular(const Pole& pole, const Surface& surface) {
  const auto normalAt = [&](double fraction) {
    const double idle = surface.Param(Other(pole.fixed)).range.At(fraction);
    return surface.Normal(UvAlong(pole.fixed, pole.value, idle));
  };
  return AngleBetween(normalAt(0.1), normalAt(0.4)) > kSmoothPoleAngle ||
         AngleBetween(normalAt(0.1), normalAt(0.7)) > kSmoothPoleAngle;
}

void CheckSingularPoints(const TrimmedSurface& face, FaultList& faults) {
  const FaceDomain& domain = face.Domain();
  for (const Pole& pole : domain.SurfaceChart().Poles()) {
    if (!IsSingular(pole, face.Base())) continue;
    const Tag holder = face.LocateOnBoundary(pole.position);
    const bool isInFace = holder || std::ranges::count(domain.CoveredPoles(), &pole) > 0;
    if (isInFace && !Is(holder, MX_CLASS_vertex)) {
      faults.Add(MX_FAULT_missing_vertex, face.FaceTag(), 0, pole.position);
    }
  }
}

void CheckFitOfEdge(Edge edge, FaultList& faults) {
  std::vector<CurveUse> uses;
  if (const CurveUse own = edge.OwnCurve()) {
    const bool isReversed = RunsBackwards(own, edge);
    if (isReversed) faults.Add(MX_FAULT_curve_reversed, edge);
    uses.push_back(own.ReversedUnless(!isReversed));
  }
  for (Fin fin : edge.Fins()) {
    if (const CurveUse use = fin.OwnCurve()) uses.push_back(use.ReversedUnless(fin.IsPositive()));
  }

  const auto canBeRing = [&](const CurveUse& use) { return CanBeRing(use, edge); };
  if (edge.IsRing() && !std::ranges::all_of(uses, canBeRing)) {
    faults.Add(MX_FAULT_ring_on_open_curve, edge);
  }
  CheckEnds(edge, uses, MX_FAULT_vertex_off_curve, faults);
  CheckVerticesApart(edge, faults);
  if (!edge.IsTolerant()) return;
  CheckFinCurvesTogether(edge, faults);
  CheckNominalCurve(edge, faults);
}

}  // namespace

void CheckEdgeFit(Edge edge, FaultList& faults) {
  KeepFindings(KeptFindingsOf(edge, EdgeTest::kFit), faults,
               [&](FaultList& found) { CheckFitOfEdge(edge, found); });
}

// Like the boundary, kept with the face's value.
void CheckFaceFit(const TrimmedSurface& face, FaultList& faults) {
  KeepFindings(face.Findings(FaceTest::kFit), faults, [&](FaultList& found) {
    CheckVerticesOnSurface(face, found);
    Distinct<Tag> reported;
    for (const Path* fin : face.Fins()) {
      const std::optional<Vec3> stray = FindPointOffSurface(*fin, face);
      if (stray && reported.Add(fin->edge)) {
        found.Add(MX_FAULT_edge_off_face, face.FaceTag(), fin->edge, *stray);
      }
    }
    CheckSingularPoints(face, found);
  });
}

}  // namespace standin
