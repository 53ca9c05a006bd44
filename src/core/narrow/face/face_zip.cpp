// How the face manager joins one pair of facing edges of a region: it loosens their precisions,
// pulls the vertices at both ends of the pair together and zips them, or, where the pair is so
// short that its end clusters overlap, merges its vertices instead. Free faceted edges of a region
// that is not a strip of its face are knitted.
#include <algorithm>
#include <optional>

#include "api/version.h"
#include "core/fit/curve_deviation.h"
#include "core/healutil/merging/short_edge_collapse.h"
#include "core/healutil/precision/curve_ends_at_vertex.h"
#include "core/healutil/queries/entity_liveness.h"
#include "core/healutil/queries/point_set.h"
#include "core/narrow/face/face_narrow_feature_manager.h"
#include "core/narrow/removal/facing_edge_join.h"
#include "core/util/geometry/spheres.h"
#include "kernel/edge/category.h"
#include "kernel/edge/fins.h"
#include "kernel/edge/knit.h"
#include "kernel/edge/merge_vertices.h"
#include "kernel/edge/precision.h"
#include "kernel/edge/type.h"
#include "kernel/edge/vertices.h"
#include "kernel/edge/zip.h"
#include "kernel/face/edits.h"
#include "kernel/fin/geometry.h"
#include "kernel/values/vector.h"
#include "kernel/vertex/position.h"

namespace mendrix {
namespace {

// Joins two facing edges that already share a vertex. ZipRegion first sends free faceted pairs to
// the knit, then checks the vertices, settles on a working gap and builds a sphere round the
// vertices at each end. Overlapping spheres mean the pair is collapsed by merging vertices;
// otherwise the vertices are drawn together, the precision of the first edge is raised and the
// pair is zipped. The order matters, since the spheres and the raised precision both depend on the
// final gap.
constexpr double kSmallestGap = 2e-8;
constexpr double kTinyPrecision = 1e-8;
constexpr double kEarlyShare = 0.01;  // of the gap
constexpr double kEarlyPrecision = 1e-7;
constexpr double kEarlyRetry = 5e-8;
// The measured distance gets five percent on top, so the gap used is a little larger than the
// curves need.
constexpr double kFinGapFactor = 1.05;
constexpr double kFinApartFactor = 10.0;
constexpr int kFinSamples = 2;
constexpr double kWithin = 1e-8;
constexpr double kCollapseReach = 20.0;  // in tolerances
// Shares of the way from the edge's own precision to the gap, tried from the largest down.
constexpr double kPrecisionSteps[] = {1.0, 0.8, 0.6, 0.4};

bool KnitsFacetedPairs(int version) { return IsVersionAtLeast(version, Release(33, 0, 0)); }
bool RaisesTinyGaps(int version) { return IsVersionAtLeast(version, Release(37, 1, 0)); }
bool MeasuresFinCurves(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool RefusesFarFinCurves(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool ZipsRingPairs(int version) { return IsVersionAtLeast(version, Release(30, 0, 0)); }
bool LimitsCollapseReach(int version) { return IsVersionAtLeast(version, Release(31, 0, 4)); }
bool UnslitsClosedPairs(int version) { return IsVersionAtLeast(version, Release(30, 1, 4)); }
bool RetriesSecondPrecision(int version) { return IsVersionAtLeast(version, Release(38, 1, 1)); }

bool IsFaceted(GeomCategory category) {
  return category == GeomCategory::kMesh || category == GeomCategory::kMixed;
}

// Below the smallest precision, the pair's own edge is given a small one; false when neither
// setting is taken.
bool EarlyPrecisionFix(MX_EDGE_t edge, double precision, double value) {
  // An edge at or above kTinyPrecision needs no early setting and counts as fixed. ZipRegion uses
  // the answer later, when the precision cannot be raised.
  if (precision >= kTinyPrecision) return true;
  return ToMXApi::Edge::SetPrecision(edge, value) == MX_ERROR_none ||
         ToMXApi::Edge::SetPrecision(edge, kEarlyRetry) == MX_ERROR_none;
}

// The four settings from the gap towards `from`; true at the first that is taken.
bool RaisePrecision(MX_EDGE_t edge, double from, double gap) {
  // From 0.01 towards a gap of 0.05, the tries are 0.05, 0.042, 0.034 and 0.026. A smaller value
  // may be accepted where the full gap is refused.
  for (const double share : kPrecisionSteps) {
    if (ToMXApi::Edge::SetPrecision(edge, from + share * (gap - from)) == MX_ERROR_none) {
      return true;
    }
  }
  return false;
}

using Cluster = CurveEndSphere;

std::optional<Cluster> ClusterAt(std::initializer_list<MX_VERTEX_t> vertices, double gap) {
  return CurveEndSphereAt(vertices, gap);
}

// The smaller of the largest distances of each fin curve from the other; nullopt when the fins
// or their curves cannot be had.
std::optional<double> FinCurveGap(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t face) {
  MX_FIN_t finA = MX_ENTITY_null, finB = MX_ENTITY_null;
  MX_CURVE_t curveA = MX_ENTITY_null, curveB = MX_ENTITY_null;
  MX_INTERVAL_t intervalA{}, intervalB{};
  // One failed query or missing curve gives no measurement, and ZipRegion then goes on with the
  // gap it was given.
  if (ToMXApi::Edge::AskFinOnFaceRaw(a, face, finA) != MX_ERROR_none ||
      ToMXApi::Edge::AskFinOnFaceRaw(b, face, finB) != MX_ERROR_none ||
      ToMXApi::Fin::AskCurve(finA, curveA) != MX_ERROR_none ||
      ToMXApi::Fin::AskCurve(finB, curveB) != MX_ERROR_none || curveA == MX_ENTITY_null ||
      curveB == MX_ENTITY_null || ToMXApi::Fin::FindInterval(finA, intervalA) != MX_ERROR_none ||
      ToMXApi::Fin::FindInterval(finB, intervalB) != MX_ERROR_none) {
    return std::nullopt;
  }
  // Each direction measures one curve against the other. Where one curve runs on past its partner,
  // that direction comes out large, and taking the smaller keeps the overrun from counting as gap.
  return std::min(MaxDeviationFromGeom(curveA, intervalA, curveB, kFinSamples, true, 0),
                  MaxDeviationFromGeom(curveB, intervalB, curveA, kFinSamples, true, 0));
}

}  // namespace

// False means the pair was not joined. The edges may still have been altered by then, because
// precisions and vertices are changed before the final zip.
bool FaceNarrowFeatureManager::ZipRegion(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t face,
                                         FaceNarrowness state, double gap) {
  bool freeA = false, freeB = false;
  // Knitting needs at least one faceted edge, both edges free and a region that is not a strip of
  // its face. If any of these fails, the pair goes on to the zip.
  if (KnitsFacetedPairs(version) &&
      (IsFaceted(ToMXApi::Edge::CategoriseGeom(a)) ||
       IsFaceted(ToMXApi::Edge::CategoriseGeom(b))) &&
      ToMXApi::Edge::IsType3701(a, freeA) == MX_ERROR_none && freeA &&
      ToMXApi::Edge::IsType3701(b, freeB) == MX_ERROR_none && freeB &&
      state == FaceNarrowness::kNotNarrow) {
    return KnitRegionEdges(a, b, face, state, gap);
  }
  if (gap < kSmallestGap && RaisesTinyGaps(version)) gap = kSmallestGap;

  double precisionA = 0.0, precisionB = 0.0;
  ToMXApi::Edge::VertexPair va{}, vb{};
  // Everything the rest relies on is asked before the model is changed. An edge without a first
  // vertex is refused here, so the vertex comparisons below work on real vertices.
  if (ToMXApi::Edge::IsType3701(a, freeA) != MX_ERROR_none ||
      ToMXApi::Edge::IsType3701(b, freeB) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(a, precisionA) != MX_ERROR_none ||
      ToMXApi::Edge::AskPrecision(b, precisionB) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(a, va) != MX_ERROR_none ||
      ToMXApi::Edge::AskVertices(b, vb) != MX_ERROR_none || va[0] == MX_ENTITY_null ||
      vb[0] == MX_ENTITY_null) {
    return false;
  }
  const auto onB = [&vb](MX_VERTEX_t v) { return v == vb[0] || v == vb[1]; };
  // The zip starts from a common vertex, so a pair without one is refused.
  if (!onB(va[0]) && !onB(va[1])) return false;
  const bool ringA = va[0] == va[1], ringB = vb[0] == vb[1];
  // A closed edge can pair only with another closed edge, and that only from its release on.
  if (ringA != ringB || (ringA && !ZipsRingPairs(version))) return false;

  // One percent of the gap, at least 1e-7 but never above the gap: 1e-3 gives 1e-5, 1e-6 gives
  // 1e-7, and 5e-8 stays 5e-8.
  const double early = std::min(gap, std::max(kEarlyShare * gap, kEarlyPrecision));
  const bool fixedA = EarlyPrecisionFix(a, precisionA, early);
  const bool fixedB = EarlyPrecisionFix(b, precisionB, early);

  // On a face, the distance between the fin curves replaces the caller's gap. Two free edges keep
  // the given one.
  if (face != MX_ENTITY_null && !(freeA && freeB) && MeasuresFinCurves(version)) {
    if (const std::optional<double> apart = FinCurveGap(a, b, face)) {
      // With precisions of 0.001 each and a gap of 0.01 the sum is 0.012. Curves 0.004 apart give
      // a gap of 0.0042, curves 0.1 apart are capped at 0.012, and anything beyond 0.12 is refused
      // from its release on.
      const double sum = precisionA + gap + precisionB;
      if (*apart > kFinApartFactor * sum && RefusesFarFinCurves(version)) return false;
      gap = std::min(kFinGapFactor * *apart, sum);
      // The measurement may have brought the gap below the smallest one again, so the floor is
      // applied a second time.
      if (gap < kSmallestGap && RaisesTinyGaps(version)) gap = kSmallestGap;
    }
  }
  const auto zip = [&]() {
    return ToMXApi::Edge::Zip(a, b, version, face, state, false) == MX_ERROR_none;
  };
  // Under the older rules, a first edge whose precision already covers the gap is zipped as it
  // stands, with its vertices left alone.
  if (!MeasuresFinCurves(version) && gap <= precisionA) return zip();

  const MX_VERTEX_t shared = onB(va[0]) ? va[0] : va[1];
  // For a ring, all three names mean the same vertex. For a pair that meets at both ends, otherA
  // and otherB are equal, which the steps below test for.
  const MX_VERTEX_t otherA = ringA ? shared : (shared == va[0] ? va[1] : va[0]);
  const MX_VERTEX_t otherB = vb[0] != shared ? vb[0] : vb[1];

  const std::optional<Cluster> sharedCluster = ClusterAt({shared}, gap);
  std::optional<Cluster> otherCluster;
  // A ring has no second end, so its cluster stays empty and the collapse below cannot apply to
  // it.
  if (!ringA) {
    otherCluster = otherA == otherB ? ClusterAt({otherA}, gap) : ClusterAt({otherA, otherB}, gap);
  }
  // The spheres overlap or touch: centres 0.03 apart with radii of 0.02 each give -0.01. The pair
  // is then too short for its ends to be treated separately.
  if (sharedCluster && otherCluster &&
      Distance(sharedCluster->centre, otherCluster->centre) -
              (sharedCluster->radius + otherCluster->radius) <
          kWithin) {
    MX_VECTOR_t centre{};
    double reach = 0.0;
    EnclosingSphereOfTwo(sharedCluster->centre, sharedCluster->radius, otherCluster->centre,
                         otherCluster->radius, centre, reach);
    // The largest vertex precision is added to the allowed reach. A vertex whose precision cannot
    // be read adds nothing.
    double largest = 0.0;
    for (const MX_VERTEX_t vertex : {shared, otherA, otherB}) {
      double precision = 0.0;
      if (ToMXApi::Vertex::AskPrecision(vertex, precision) == MX_ERROR_none) {
        largest = std::max(largest, precision);
      }
    }
    // With a tolerance of 0.01 and a largest precision of 0.002, a sphere of radius above 0.202 is
    // refused, which keeps a collapse from pulling in distant geometry.
    if (reach > kCollapseReach * tolerance + largest && LimitsCollapseReach(version)) return false;
    const ToMXApi::Edge::MergeSettings merge{.fixPrecisions = true};
    // Edges that meet at both ends enclose a slit. It is removed from the face first, and then one
    // edge is left whose vertices need merging.
    if (otherA == otherB && UnslitsClosedPairs(version)) {
      if (ToMXApi::Face::EulerUnslit(face, a) != MX_ERROR_none) return false;
      ToMXApi::Edge::MergeVertices(a, otherA, merge);
    } else {
      ToMXApi::Edge::MergeVertices(a, otherA, merge);
      ToMXApi::Edge::MergeVertices(b, otherB, merge);
    }
    // Where neither merge took, nothing was collapsed.
    return !(IsEntity(a) && IsEntity(b));
  }

  // The vertices are moved before the zip so that each end of the pair meets in one place. A
  // cluster that could not be built is skipped and its vertices stay where they are.
  if (sharedCluster)
    MergeEdgeVertices(shared, sharedCluster->centre, sharedCluster->radius, version);
  if (otherCluster) {
    // Both far vertices get the same centre and radius, which is what brings them together.
    MergeEdgeVertices(otherA, otherCluster->centre, otherCluster->radius, version);
    if (otherB != otherA) {
      MergeEdgeVertices(otherB, otherCluster->centre, otherCluster->radius, version);
    }
  }
  // Where the first edge accepts neither a raised nor an early precision, the zip is tried at once
  // with the edge as it is, and its result decides.
  if (!RaisePrecision(a, precisionA, gap) && !fixedA) return zip();
  // The second edge is raised only if its early setting was refused. The result is not checked,
  // because the zip gives the final answer.
  if (!fixedB && RetriesSecondPrecision(version)) RaisePrecision(b, precisionA, gap);
  return zip();
}

// Being virtual, this lets a derived manager put in its own knit while ZipRegion keeps the choice
// of when to use it.
bool FaceNarrowFeatureManager::KnitRegionEdges(MX_EDGE_t a, MX_EDGE_t b, MX_FACE_t, FaceNarrowness,
                                               double gap) {
  return KnitFreeEdgePair(a, b, gap);
}

}  // namespace mendrix
