/*
 * Keeps a chain of blend faces together with the faces they lie over, and sorts the chain's outer
 * edges by whether they border such a face. FindUnderFaces fills the maps of under faces and then
 * classifies the edges; the curvature check, the lookups and the splitting all read what it left,
 * so it has to run before them. Splitting a face off moves its entries to the new chain and
 * classifies the edges of both again, since the boundary of each has changed.
 */
#include "core/optimise/blends/blend_chain.h"

#include <algorithm>
#include <array>
#include <cmath>

#include <vormel/errors.h>

#include "core/fit/sampling/curve_points.h"
#include "kernel/common/analytic_values.h"
#include "kernel/common/entity.h"
#include "kernel/curve/queries.h"
#include "kernel/edge/fins.h"
#include "kernel/face/blends.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/fin/geometry.h"
#include "kernel/fin/topology.h"
#include "kernel/surf/closest_point.h"
#include "kernel/surf/evaluation.h"
#include "kernel/values/vector.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Two tolerances closer than this are the same.
constexpr double kToleranceMatch = 1e-8;

// The plausibility test of a one-face chain: the share of the blend's curvature that a neighbour
// must reach, the radius factor above which a cylinder or torus cannot reach it, and how the edge
// is sampled.
constexpr double kCurvatureShare = 0.95;
constexpr double kCoarserRadiusFactor = 1.1;
constexpr int kCurvatureSteps = 50;
constexpr int kMostSamples = 30;

}  // namespace

BlendChain::BlendChain(int behaviourVersion) : version(behaviourVersion) {}

BlendChain::BlendChain(std::vector<int> chainFaces, double chainRadius, int chainKind,
                       double fitTolerance, int behaviourVersion)
    : radius(chainRadius),
      tolerance(fitTolerance),
      kind(chainKind),
      faces(std::move(chainFaces)),
      version(behaviourVersion) {}

// Assigning a new object drops everything else the chain held, such as its under faces, edge lists
// and edge tolerance; only the version is carried over.
void BlendChain::Reset(const std::vector<int>& chainFaces, double chainRadius, int chainKind,
                       double fitTolerance) {
  *this = BlendChain(chainFaces, chainRadius, chainKind, fitTolerance, version);
}

bool BlendChain::SetEdgeTolerance(double e) {
  // The edge tolerance may not fall below the chain's own, apart from rounding. For a chain at
  // 0.01, a value of 0.005 is refused and the old one kept, while 0.01 and 0.02 are accepted.
  if (tolerance - e >= kToleranceMatch) return false;
  edgeTolerance = e;
  return true;
}

// A `tol` of zero stands for the chain's own tolerance. The fallback is tried only for a face
// where the first query fails, and not at all if it is zero or equal to `tol`. One face with an
// answer is enough for success.
bool BlendChain::FindUnderFaces(double tol, double fallbackTol) {
  if (std::abs(tol) < kToleranceMatch) tol = tolerance;
  const bool useFallback =
      std::abs(fallbackTol) >= kToleranceMatch && std::abs(tol - fallbackTol) >= kToleranceMatch;
  underFaceGroups.clear();
  underFaces.clear();
  bool found = false;
  for (const int face : faces) {
    std::vector<std::vector<int>> groups;
    bool asked = Face::FindBlendUnders(face, tol, groups) == MX_ERROR_none;
    if (!asked && useFallback)
      asked = Face::FindBlendUnders(face, fallbackTol, groups) == MX_ERROR_none;
    if (!asked) continue;
    std::set<int>& under = underFaces[face];
    for (const std::vector<int>& group : groups) under.insert(group.begin(), group.end());
    underFaceGroups[face] = std::move(groups);
    found = true;
  }
  // The classification stands first in the condition so that the edge lists are rebuilt even when
  // no under face was found.
  return ClassifyBoundaryEdges() && found;
}

// An edge used by two chain faces lies inside the chain and is left out. One used once is on the
// boundary: a support edge if a face under the chain has it too, else an end edge.
bool BlendChain::ClassifyBoundaryEdges() {
  supportEdges.clear();
  endEdges.clear();
  const std::set<int> chainFaces(faces.begin(), faces.end());
  std::map<int, int> uses;
  std::set<int> underEdges;
  for (const int face : faces) {
    std::set<int>& under = underFaces[face];
    std::vector<int> edges;
    if (Face::AskEdgesVector(face, edges) != MX_ERROR_none) continue;
    for (const int edge : edges) ++uses[edge];
    // An under face that belongs to the chain itself is left out, or all its own boundary edges,
    // ends included, would pass as support edges.
    for (const int u : under)
      if (!chainFaces.contains(u)) Face::AskEdgesSet(u, underEdges, Existing::kKeep);
  }
  for (const auto& [edge, count] : uses) {
    if (count != 1) continue;
    (underEdges.contains(edge) ? supportEdges : endEdges).push_back(edge);
  }
  return true;
}

namespace {

// Whether the neighbour's surface is too flat to matter, whatever it does along the edge.
bool CannotCurveAsMuch(MX_SURF_t surf, double radius) {
  MX_CLASS_t surfClass = MX_CLASS_none;
  if (Common::AskEntityClass(surf, surfClass) != MX_ERROR_none) return false;
  MX_VECTOR_t location{};
  MX_VECTOR_t axis{};
  switch (surfClass) {
    case MX_CLASS_plane: return true;
    // Curvature is one over the radius, so beyond 1.1 times the blend radius it is below 0.91 of
    // the blend's, short of the 0.95 asked for.
    case MX_CLASS_cyl: {
      double r = 0.0;
      return Common::AskCylValues(surf, location, axis, r) == MX_ERROR_none &&
             r > kCoarserRadiusFactor * radius;
    }
    // The difference is the radius of the inner circle of the torus. With major 10, minor 4 and a
    // blend radius of 5, 6 exceeds 5.5 and the torus is ruled out.
    case MX_CLASS_torus: {
      double major = 0.0;
      double minor = 0.0;
      return Common::AskTorusValues(surf, location, axis, major, minor) == MX_ERROR_none &&
             major - minor > kCoarserRadiusFactor * radius;
    }
    default: return false;
  }
}

}  // namespace

// Returns true if no neighbour curves as much as the blend itself. Chains of several faces pass
// untested, and an edge whose geometry cannot be asked does not count against the chain.
bool BlendChain::CheckNeighbourCurvature() {
  if (faces.size() != 1) return true;
  const int face = faces.front();
  const bool convex = kind == MX_BLEND_CONVEXITY_convex;
  const double threshold = (convex ? 1.0 : -1.0) * kCurvatureShare / radius;
  int curvingEdges = 0;
  for (const int edge : supportEdges) {
    MX_FIN_t fin = MX_ENTITY_null;
    MX_SURF_t surf = MX_ENTITY_null;
    bool orientation = true;
    if (Edge::AskFinNotOnFace(edge, face, fin) != MX_ERROR_none ||
        Fin::AskOrientedSurf(fin, surf, orientation) != MX_ERROR_none)
      continue;
    if (CannotCurveAsMuch(surf, radius)) continue;
    MX_CURVE_t curve = MX_ENTITY_null;
    MX_INTERVAL_t interval{};
    bool sense = true;
    if (Fin::AskOrientedGeometry(fin, curve, interval, sense) != MX_ERROR_none ||
        curve == MX_ENTITY_null)
      continue;
    std::vector<MX_VECTOR_t> points;
    std::vector<double> params;
    if (!SampleCurveEvenly(curve, interval, kCurvatureSteps, points, nullptr, nullptr, &params))
      continue;
    int counted = 0;
    for (std::size_t i = 0; i < points.size() && i < params.size(); ++i) {
      MX_UV_t uv{};
      MX_VECTOR_t tangent{};
      std::array<double, 2> k{};
      std::array<MX_VECTOR_t, 2> d{};
      MX_VECTOR_t normal{};
      if (Surf::RangeParam(surf, points[i], uv) != MX_ERROR_none ||
          Curve::EvalTangent(curve, params[i], tangent) != MX_ERROR_none ||
          Surf::EvalCurvature(surf, uv, &k, &d, &normal) != MX_ERROR_none)
        continue;
      // Euler's formula gives the curvature across the edge from the two principal ones. With k =
      // {0.5, 0}, a direction along d[0] yields 0.5 and one at 45 degrees 0.25. A reversed surface
      // flips the sign.
      const MX_VECTOR_t across = Cross(tangent, normal);
      const double kappa = (Dot(across, d[0]) * Dot(across, d[0]) * k[0] +
                            Dot(across, d[1]) * Dot(across, d[1]) * k[1]) *
                           (orientation ? 1.0 : -1.0);
      // One comparison serves both signs. For radius 2 the threshold is 0.475 if convex, where 0.5
      // counts, and -0.475 if not, where -0.5 counts because it is not above it.
      if ((kappa > threshold) == convex) ++counted;
    }
    if (counted > kMostSamples) ++curvingEdges;
  }
  return curvingEdges == 0;
}

// Only the faces found here are sorted; whatever `over` already held stays in front of them.
bool BlendChain::FacesOver(int face, std::vector<int>& over) const {
  std::vector<int> found;
  for (const int chainFace : faces) {
    const auto entry = underFaces.find(chainFace);
    if (entry != underFaces.end() && entry->second.contains(face)) found.push_back(chainFace);
  }
  std::ranges::sort(found);
  over.insert(over.end(), found.begin(), found.end());
  return true;
}

bool BlendChain::CollectUnderFaces(std::set<int>& under) {
  under.clear();
  for (const int face : faces) {
    const std::set<int>& entry = underFaces[face];
    under.insert(entry.begin(), entry.end());
  }
  return true;
}

// Refused unless at least two faces are there, one of them `face`, so neither chain ends up empty.
bool BlendChain::SplitOffFace(int face, BlendChain& split) {
  if (faces.size() < 2 || std::ranges::find(faces, face) == faces.end()) return false;
  // Has to come before Reset, which carries over the version that `split` holds at that moment.
  split.version = version;
  split.Reset({face}, radius, kind, tolerance);
  split.avoidFaceFace = avoidFaceFace;
  if (split.tolerance - edgeTolerance < kToleranceMatch) split.edgeTolerance = edgeTolerance;
  std::erase(faces, face);
  if (const auto flag = faceFlags.find(face); flag != faceFlags.end()) {
    split.faceFlags.insert(*flag);
    faceFlags.erase(flag);
  }
  if (const auto entry = underFaces.find(face); entry != underFaces.end()) {
    split.underFaces.insert(*entry);
    underFaces.erase(entry);
  }
  if (const auto groups = underFaceGroups.find(face); groups != underFaceGroups.end()) {
    split.underFaceGroups.insert(*groups);
    underFaceGroups.erase(groups);
  }
  // An edge between the two parts was used twice and is now used once in each, so it joins both
  // boundaries. The results are stored first so that a failure of one does not skip the other.
  const bool mine = ClassifyBoundaryEdges();
  const bool theirs = split.ClassifyBoundaryEdges();
  return mine && theirs;
}

}  // namespace mendrix
