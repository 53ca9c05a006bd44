// The surface simplifier on one face: which parameter boxes to sample, and in which order to search
// them.

#include <cmath>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/simplify/surf_simplifier.h"
#include "core/util/topology/periodic_box.h"
#include "kernel/face/queries.h"
#include "kernel/surf/classes.h"
#include "kernel/surf/faces.h"
#include "kernel/throwing/geometry.h"
#include "kernel/throwing/measures.h"
#include "kernel/values/thresholds.h"

namespace mendrix {
namespace {

using Relation = IntervalRelation;
using Kind = ParamInterval::Kind;

constexpr double kUnionSlack = 0.02;
constexpr double kUnionWidening = 0.05;
constexpr double kRangeShare = 0.01;

bool CountsFacesOnSurf(int version) { return IsVersionAtLeast(version, Release(16, 1, 0)); }
bool FallsBackToSurfBox(int version) { return IsVersionAtLeast(version, Release(26, 0, 0)); }
bool ComparesPeriodically(int version) { return IsVersionAtLeast(version, Release(32, 0, 0)); }

// One relation for both directions: where one is the same, the other decides.
Relation Combine(Relation u, Relation v) {
  if (u == Relation::kSame) return v;
  if (v == Relation::kSame) return u;
  return u == v ? u : Relation::kOther;
}

Relation Compare(const PeriodicUVBox& first, const PeriodicUVBox& second, double tolerance) {
  return Combine(CompareIntervals(first.u, second.u, tolerance),
                 CompareIntervals(first.v, second.v, tolerance));
}

PeriodicUVBox Plain(const MX_UVBOX_t& box) {
  return {{box.umin, box.umax, Kind::kUnknown}, {box.vmin, box.vmax, Kind::kUnknown}};
}

bool IsInsideOrSame(Relation relation) {
  return relation == Relation::kSecondInside || relation == Relation::kSame;
}

// Whether the faces' union box lies well inside the surface's range, so that a fit on it may serve
// all of them.
bool UnionFitsInside(const PeriodicUVBox& surfRange, const MX_UVBOX_t& unionBox) {
  const double du = unionBox.umax - unionBox.umin;
  const double dv = unionBox.vmax - unionBox.vmin;
  const PeriodicUVBox plain = Plain(unionBox);
  if (!IsInsideOrSame(CompareIntervals(surfRange.u, plain.u, kUnionSlack * du)) ||
      !IsInsideOrSame(CompareIntervals(surfRange.v, plain.v, kUnionSlack * dv))) {
    return false;
  }
  const ParamInterval wideU{unionBox.umin - kUnionWidening * du,
                            unionBox.umax + kUnionWidening * du, Kind::kUnknown};
  const ParamInterval wideV{unionBox.vmin - kUnionWidening * dv,
                            unionBox.vmax + kUnionWidening * dv, Kind::kUnknown};
  return CompareIntervals(surfRange.u, wideU, kLinearResolution) == Relation::kSecondInside ||
         CompareIntervals(surfRange.v, wideV, kLinearResolution) == Relation::kSecondInside;
}

// The boxes of one face, their sample records and what the search found.
struct FaceSearch {
  // The surface's box, the union box of the faces that count, and the face's own; false when the
  // kernel cannot say.
  bool GatherBoxes(MX_FACE_t face, const std::set<int>* filter) {
    const int version = simplifier.version;
    if (!MXCall::SurfAskUVBox(surf, surfBox)) return false;
    if (!CountsFacesOnSurf(version)) return MXCall::FaceFindUVBoxUnchecked(face, faceBox);
    if (ToMXApi::Surf::AskFacesUVBox(surf, unionBox, faceCount, filter) != MX_ERROR_none) {
      if (!FallsBackToSurfBox(version)) return false;
      unionBox = faceBox = surfBox;
      faceCount = 1;
      return true;
    }
    if (faceCount == 1) {
      faceBox = unionBox;
      return true;
    }
    return MXCall::FaceFindUVBoxUnchecked(face, faceBox);
  }

  // Samples the box once, then searches it.
  bool Try(const MX_UVBOX_t& box, SurfSampleSet& samples, SurfSearchMode mode, bool fitsAll) {
    if (!SampleSurfGridForSimplify(simplifier, surf, box, samples) ||
        !simplifier.SimplifySurf(samples, mode, result, sense)) {
      return false;
    }
    fitsAllFaces = fitsAll;
    return true;
  }

  // For a face inside the surface's range: analytic candidates on the surface's box, the union box
  // and the face's box, and then swept or spun ones on the records already sampled.
  bool SearchInside() {
    struct Stage {
      const MX_UVBOX_t& box;
      SurfSampleSet& samples;
      bool allowed;
      bool fitsAll;
    };
    const Stage stages[] = {{surfBox, surfSamples, true, true},
                            {unionBox, unionSamples, unionBoxAllowed, true},
                            {faceBox, faceSamples, faceBoxAllowed, false}};
    const bool both = simplifier.allowSwept && simplifier.allowAnalytic;
    const SurfSearchMode first =
        simplifier.allowAnalytic ? SurfSearchMode::kAnalyticOnly : SurfSearchMode::kSweptOrSpunOnly;
    for (const Stage& stage : stages) {
      if (stage.allowed && Try(stage.box, stage.samples, first, stage.fitsAll)) return true;
    }
    for (const Stage& stage : stages) {
      if (both && stage.allowed &&
          simplifier.SimplifySurf(stage.samples, SurfSearchMode::kSweptOrSpunOnly, result, sense)) {
        fitsAllFaces = stage.fitsAll;
        return true;
      }
    }
    return false;
  }

  const VHL_SurfSimplifier& simplifier;
  MX_SURF_t surf;
  MX_UVBOX_t surfBox{}, unionBox{}, faceBox{};
  int faceCount = 0;
  bool faceBoxAllowed = true;
  bool unionBoxAllowed = false;
  SurfSampleSet surfSamples, unionSamples, faceSamples;
  MX_SURF_t result = MX_ENTITY_null;
  bool sense = true;
  bool fitsAllFaces = false;
};

}  // namespace

bool VHL_SurfSimplifier::SimplifyFace(MX_FACE_t face, bool keepShared, const std::set<int>* filter,
                                      MX_SURF_t& surf, bool& sameSense, bool& fitsAllFaces) const {
  surf = MX_ENTITY_null;
  fitsAllFaces = false;
  MX_SURF_t faceSurf = MX_ENTITY_null;
  bool orientation = true;
  bool elementary = false;
  if (ToMXApi::Face::AskOrientedSurfBool(face, faceSurf, orientation) != MX_ERROR_none ||
      ToMXApi::Surf::IsElementary(faceSurf, elementary) != MX_ERROR_none || elementary) {
    return false;
  }
  FaceSearch search{*this, faceSurf};
  if (!search.GatherBoxes(face, filter)) return false;

  PeriodicUVBox surfRange = Plain(search.surfBox);
  PeriodicUVBox faceRange = Plain(search.faceBox);
  if (ComparesPeriodically(version)) {
    surfRange = SurfUVBoxWithPeriodicity(faceSurf);
    faceRange = FaceUVBoxPeriodic(face);
  }
  const Relation relation = Compare(surfRange, faceRange, kLinearResolution);
  if (search.faceCount > 1) {
    search.faceBoxAllowed = !keepShared;
    search.unionBoxAllowed = relation == Relation::kSecondInside && CountsFacesOnSurf(version) &&
                             UnionFitsInside(surfRange, search.unionBox);
  }
  if (!allowSwept && !allowAnalytic) return false;
  const SurfSearchMode general = allowSwept && allowAnalytic ? SurfSearchMode::kAnyCandidate
                                 : allowSwept                ? SurfSearchMode::kSweptOrSpunOnly
                                                             : SurfSearchMode::kAnalyticOnly;
  bool found = false;
  if (relation == Relation::kSame) {
    found = search.Try(search.surfBox, search.surfSamples, general, true);
  } else if (relation == Relation::kSecondInside) {
    found = search.SearchInside();
  } else {
    // Where the surface's range lies inside the face's, only the face's own box is worth trying.
    const double diagonal =
        std::hypot(surfRange.u.high - surfRange.u.low, surfRange.v.high - surfRange.v.low);
    if (Compare(surfRange, faceRange, kRangeShare * diagonal) == Relation::kFirstInside) {
      found =
          search.faceBoxAllowed && search.Try(search.faceBox, search.faceSamples, general, false);
    } else {
      found = search.Try(search.surfBox, search.surfSamples, general, CountsFacesOnSurf(version));
    }
  }
  sameSense = orientation == search.sense;
  surf = found ? search.result : MX_ENTITY_null;
  fitsAllFaces = found && search.fitsAllFaces;
  return surf != MX_ENTITY_null;
}

}  // namespace mendrix
