// Smoothness and parameterisation of the geometry that edges and faces use.
#include "check/stages.h"
#include "geometry/continuity.h"

namespace standin {
namespace {

// A crease this share of a face's parameter range from its side counts as on the side.
constexpr double kSideShare = 1e-7;
// Neighbouring knot spans whose speeds differ by more than this factor are badly parameterised.
constexpr double kWorstSpeedRatio = 1e4;

// A missing curve has no crease, and a polyline is exempt whatever its corners. A break in tangent
// direction counts only outside the reach of both end vertices. An edge without vertices has
// nothing to cover a crease, so each one counts.
bool HasCrease(const CurveUse& use, Edge edge) {
  if (!use || use.curve->Kind() == CurveKind::kPolyline) return false;
  return std::ranges::any_of(
      FindDiscontinuities(*use.curve, use.interval, Continuity::kG1), [&](double t) {
        const Vec3 position = use.curve->Point(t);
        return !Covers(edge.Start(), position) && !Covers(edge.End(), position);
      });
}

// An open curve passes. A closed one must be both periodic and smooth where its ends meet, so a
// smooth join on a curve not marked periodic is still bad.
bool HasBadClosure(const CurveUse& use) {
  if (!use || use.curve->Kind() != CurveKind::kBCurve) return false;
  const ParamRange& param = use.curve->Param();
  return param.IsClosed() &&
         !(param.periodic && IsContinuousAt(*use.curve, param.range.low, Continuity::kG1));
}

// The face's parameter box, without the rim that its precision leaves in doubt.
UvBox InnerBox(const TrimmedSurface& face) {
  const UvBox search = face.SearchBox();
  UvBox box = face.Domain().TightUvBox();
  const SurfaceJet jet = face.Base().Eval(search.Middle(), 1);
  for (const ParamDir dir : kParamDirs) {
    // The tight box is used only if its middle lies in the search box. Otherwise their overlap
    // could be empty or a sliver, so the search box stands in.
    box[dir] =
        search[dir].Contains(box[dir].Middle()) ? Common(box[dir], search[dir]) : search[dir];
    // Dividing by the surface's speed turns a gap in space into a parameter distance: a gap of
    // 1e-5 at speed 10 gives a rim of 1e-6.
    const double rim = AllowedGap(face.Precision()) / Length(jet.Derivative(dir));
    box[dir] = box[dir].Grown(-std::max(rim, kSideShare * box[dir].Length()));
  }
  return box;
}

bool HasCrease(const TrimmedSurface& face) {
  const auto isCreasedIn = [&](const UvBox& box) {
    return !box.IsEmpty() && std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
      return !FindDiscontinuities(face.Base(), dir, box, Continuity::kG1).empty();
    });
  };
  // The inner box lies within the search box, so a search box without creases settles the matter
  // and spares the evaluation in InnerBox. A box shrunk to nothing counts as uncreased.
  return isCreasedIn(face.SearchBox()) && isCreasedIn(InnerBox(face));  // the cheap box first
}

// The seam is tested along its whole length, so a face that stays away from it is reported too.
bool HasBadClosure(const Surface& surface) {
  return std::ranges::any_of(kParamDirs, [&](ParamDir dir) {
    const ParamRange& param = surface.Param(dir);
    return param.IsClosed() &&
           !(param.periodic && IsContinuousAt(surface, dir, param.range.low,
                                              surface.Param(Other(dir)).range, Continuity::kG1));
  });
}

// Looks along the middle of the face.
void CheckParameterisation(const TrimmedSurface& face, ParamDir dir, FaultList& faults) {
  const Surface& surface = face.Base();
  const UvBox box = face.SearchBox();
  const double level = box[Other(dir)].Middle();
  const std::vector<double> breaks = surface.Breaks(dir, box[dir]);
  const auto speedBefore = [&](std::size_t index) {
    const double middle = 0.5 * (breaks[index - 1] + breaks[index]);
    return Length(surface.Eval(UvAlong(dir, middle, level), 1).Derivative(dir));
  };
  // Two neighbouring spans need three breaks, hence the start at 2. Speeds of 1 and 20000 are
  // reported, 1 and 5000 are not.
  for (std::size_t i = 2; i < breaks.size(); ++i) {
    const Interval speeds = Interval::Between(speedBefore(i - 1), speedBefore(i));
    if (!(speeds.high > kWorstSpeedRatio * speeds.low)) continue;
    // The point holds parameters here, not a position: both ends of the pair of spans, then the
    // level in the other direction.
    faults.Add(
        dir == ParamDir::kU ? MX_FAULT_bad_u_parameterisation : MX_FAULT_bad_v_parameterisation,
        face.FaceTag(), 0, {breaks[i - 2], breaks[i], level});
    return;
  }
}

}  // namespace

void CheckContinuity(Edge edge, FaultList& faults) {
  // The tests may read only what EdgeMakeup records, or kept findings would outlive a change to
  // their input.
  KeepFindings(KeptFindingsOf(edge, EdgeTest::kContinuity), faults, [&](FaultList& found) {
    const CurveUse own = edge.OwnCurve();
    if (HasCrease(own, edge)) found.Add(MX_FAULT_not_g1, edge);
    if (HasBadClosure(own)) found.Add(MX_FAULT_bad_closure, edge);
    for (Fin fin : edge.Fins()) {
      const CurveUse use = fin.OwnCurve();
      if (HasCrease(use, edge)) found.Add(MX_FAULT_not_g1, fin, use.tag);
    }
  });
}

void CheckContinuity(const TrimmedSurface& face, FaultList& faults) {
  const Surface& surface = face.Base();
  if (surface.IsAnalytic() || surface.Kind() == SurfaceKind::kMesh) return;
  KeepFindings(face.Findings(FaceTest::kContinuity), faults, [&](FaultList& found) {
    if (HasCrease(face)) found.Add(MX_FAULT_not_g1, face.FaceTag());
    // This leaves only the lambda, so a crease already found is kept.
    if (surface.Kind() != SurfaceKind::kBSurface) return;
    if (HasBadClosure(surface)) found.Add(MX_FAULT_bad_closure, face.FaceTag());
    for (const ParamDir dir : kParamDirs) CheckParameterisation(face, dir, found);
  });
}

}  // namespace standin
