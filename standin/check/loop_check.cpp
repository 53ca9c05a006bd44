// Whether a face's loops make sense: at each vertex, and as a whole.
#include <map>

#include "check/stages.h"
#include "geometry/scalar_search.h"

namespace standin {
namespace {

// Edges are put in order at this share of the way to the middle of the shortest, where tangent ones
// have parted, and at this many times the vertex's precision if there is room.
constexpr double kOrderingShare = 0.02;
constexpr double kOrderingPrecisions = 4;
constexpr double kSameAngle = 1e-9;
// How far beside a fin the face is looked for: less than any face is wide, and then more than a
// spline ripples between the samples of its trace.
constexpr double kProbeOffsets[] = {0.2 * kLengthResolution, 20 * kLengthResolution};
constexpr int kProbedFins = 4;

// One pass of the boundary through a vertex. The face lies anticlockwise from the leaving fin.
struct Pass {
  const Path* arriving;
  const Path* leaving;
};

// An end of an edge, seen from its vertex.
struct Ray {
  EdgeEnd end;
  double angle = 0;
};

double OrderingRadius(const std::vector<Pass>& passes, const Corner& corner) {
  double room = kInfinity;
  for (const Pass& pass : passes) {
    for (const Path* fin : {pass.arriving, pass.leaving}) {
      room = std::min(room, Distance(fin->PointAt(0.5), corner.position));
    }
  }
  return std::min(room, std::max(kOrderingShare * room, kOrderingPrecisions * corner.precision));
}

bool CornersOverlap(const std::vector<Pass>& passes, const TrimmedSurface& face) {
  const Path& anyFin = *passes.front().leaving;
  const Corner& corner = *anyFin.start;
  const Frame frame =
      Frame::About(corner.position, face.Domain().Normal(face.UvOnFin(anyFin, anyFin.ParamAt(0))));
  const double radius = OrderingRadius(passes, corner);
  const auto rayOf = [&](const Path& fin, bool arrives) {
    const double fraction =
        FindRoot([&](double at) { return Distance(fin.PointAt(at), corner.position) - radius; },
                 arrives ? Interval{0.5, 1} : Interval{0, 0.5});
    const Vec3 local = frame.ToLocal(fin.PointAt(fraction));
    return Ray{{Edge(fin.edge), arrives == Fin(fin.fin).IsPositive()},
               std::atan2(local.y, local.x)};
  };
  std::vector<Ray> rays;
  for (const Pass& pass : passes) {
    rays.insert(rays.end(), {rayOf(*pass.leaving, false), rayOf(*pass.arriving, true)});
  }

  for (std::size_t i = 0; i < rays.size(); i += 2) {
    const Ray &from = rays[i], &to = rays[i + 1];
    const auto turnTo = [&](const Ray& ray) {
      return std::fmod(ray.angle - from.angle + kTwoPi, kTwoPi);
    };
    const double opening = from.end == to.end ? kTwoPi : turnTo(to);
    const auto isInside = [&](const Ray& ray) {
      return ray.end != from.end && ray.end != to.end && turnTo(ray) > kSameAngle &&
             turnTo(ray) < opening - kSameAngle;
    };
    if (std::ranges::any_of(rays, isInside)) return true;
  }
  return false;
}

// A surface has no one normal to order edges about at an apex.
bool IsOnPole(const Corner& corner, const Chart& chart) {
  return std::ranges::any_of(chart.Poles(), [&](const Pole& pole) {
    return Distance(pole.position, corner.position) <= AllowedGap(corner.precision);
  });
}

bool HasFaceOnItsLeft(const Trace& trace, const FaceDomain& domain) {
  constexpr double kUnremarkableFraction = 0.4637;
  const Path& fin = trace.Source();
  const double t = trace.Params().At(kUnremarkableFraction);
  const Uv uv = trace.UvAt(t);
  const Vec3 left = Cross(domain.Normal(uv), fin.Tangent(t));
  const Uv step = ParamStepFor(domain.SurfaceChart().Eval(uv, 1), left);
  return std::ranges::any_of(
      kProbeOffsets, [&](double offset) { return domain.WindingAt(uv + offset * step) == 1; });
}

// One good fin is enough: a loop that is right only in part crosses something, which is a fault of
// its own.
bool BordersFace(const Outline& outline, const LoopShape& loop, const FaceDomain& domain) {
  if (outline.Kind() == LoopKind::kFaulty) return false;
  if (outline.Kind() == LoopKind::kVertex) {
    return IsOnPole(*loop.isolatedVertex, domain.SurfaceChart()) ||
           domain.WindingAt(outline.SampleBox().Middle()) == 1;
  }
  const std::vector<Trace>& traces = outline.Traces();
  const std::size_t stride = std::max<std::size_t>(1, traces.size() / kProbedFins);
  for (std::size_t i = 0; i < traces.size(); i += stride) {
    if (HasFaceOnItsLeft(traces[i], domain)) return true;
  }
  return false;
}

// One outer loop, or a band, or a cap, or a closed surface; each with any holes.
bool HasOnePiece(const FaceDomain& domain) {
  const auto outers = std::ranges::count(domain.Outlines(), LoopKind::kOuter, &Outline::Kind);
  const auto windings = std::ranges::count(domain.Outlines(), LoopKind::kWinding, &Outline::Kind);
  const bool loopsSuffice = domain.Closures().empty();
  if (outers > 0) return outers == 1 && windings == 0 && loopsSuffice;
  return windings < 2 || (windings == 2 && loopsSuffice);
}

bool BoundsOneRegion(const FaceDomain& domain) {
  if (domain.IsOpenEnded() || !HasOnePiece(domain)) return false;
  for (std::size_t i = 0; i < domain.Outlines().size(); ++i) {
    if (!BordersFace(domain.Outlines()[i], domain.Shape().loops[i], domain)) return false;
  }
  return true;
}

}  // namespace

void CheckCorners(const TrimmedSurface& face, FaultList& faults) {
  if (face.Domain().SurfaceChart().IsMesh()) return;
  KeepFindings(face.Findings(FaceTest::kCorners), faults, [&](FaultList& found) {
    std::map<Tag, std::vector<Pass>> passesAt;
    for (const LoopShape& loop : face.Domain().Shape().loops) {
      for (std::size_t i = 0; i < loop.fins.size(); ++i) {
        const Path& leaving = loop.fins[(i + 1) % loop.fins.size()];
        if (leaving.start) passesAt[leaving.start->vertex].push_back({&loop.fins[i], &leaving});
      }
    }
    for (const auto& [vertex, passes] : passesAt) {
      const Corner& corner = *passes.front().leaving->start;
      if (passes.size() < 2 || IsOnPole(corner, face.Domain().SurfaceChart())) continue;
      if (CornersOverlap(passes, face)) {
        found.Add(MX_FAULT_edge_order_at_vertex, face.FaceTag(), vertex, corner.position);
      }
    }
  });
}

// The answer is kept with the face's value as the one fault that it stands for.
bool HasConsistentLoops(const TrimmedSurface& face) {
  if (face.Domain().SurfaceChart().IsMesh()) return true;
  FaultList faults(1);
  KeepFindings(face.Findings(FaceTest::kLoops), faults, [&](FaultList& found) {
    if (!BoundsOneRegion(face.Domain())) found.Add(MX_FAULT_inconsistent_loops, face.FaceTag());
  });
  return faults.Count() == 0;
}

}  // namespace standin
