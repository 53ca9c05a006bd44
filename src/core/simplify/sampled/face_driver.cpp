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

// The boxes of one face and their sample records.
struct FaceBoxes {
  const VHL_SurfSimplifier& simplifier;
  MX_SURF_t surf;
  MX_UVBOX_t surfBox{}, unionBox{}, faceBox{};
  SurfSampleSet surfSamples, unionSamples, faceSamples;

  // Samples the box once, then searches it.
  bool Try(const MX_UVBOX_t& box, SurfSampleSet& samples, SurfSearchMode mode, MX_SURF_t& result,
           bool& sense) {
    return SampleSurfGridForSimplify(simplifier, surf, box, samples) &&
           simplifier.SimplifySurf(samples, mode, result, sense);
  }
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
  FaceBoxes boxes{*this, faceSurf};
  if (!MXCall::SurfAskUVBox(faceSurf, boxes.surfBox)) return false;
  int faceCount = 0;
  bool faceBoxKnown = false;
  if (CountsFacesOnSurf(version)) {
    if (ToMXApi::Surf::AskFacesUVBox(faceSurf, boxes.unionBox, faceCount, filter) !=
        MX_ERROR_none) {
      if (!FallsBackToSurfBox(version)) return false;
      boxes.unionBox = boxes.faceBox = boxes.surfBox;
      faceCount = 1;
      faceBoxKnown = true;
    } else if (faceCount == 1) {
      boxes.faceBox = boxes.unionBox;
      faceBoxKnown = true;
    }
  }
  if (!faceBoxKnown && !MXCall::FaceFindUVBoxUnchecked(face, boxes.faceBox)) return false;

  PeriodicUVBox surfRange = Plain(boxes.surfBox);
  PeriodicUVBox faceRange = Plain(boxes.faceBox);
  if (ComparesPeriodically(version)) {
    surfRange = SurfUVBoxWithPeriodicity(faceSurf);
    faceRange = FaceUVBoxPeriodic(face);
  }
  const Relation relation = Compare(surfRange, faceRange, kLinearResolution);

  bool faceBoxAllowed = true;
  bool unionBoxAllowed = false;
  if (faceCount > 1) {
    faceBoxAllowed = !keepShared;
    unionBoxAllowed = relation == Relation::kSecondInside && CountsFacesOnSurf(version) &&
                      UnionFitsInside(surfRange, boxes.unionBox);
  }
  if (!allowSwept && !allowAnalytic) return false;
  const SurfSearchMode general = allowSwept && allowAnalytic ? SurfSearchMode::kAnyCandidate
                                 : allowSwept                ? SurfSearchMode::kSweptOrSpunOnly
                                                             : SurfSearchMode::kAnalyticOnly;
  bool sense = true;
  bool found = false;
  if (relation == Relation::kSame) {
    found = fitsAllFaces = boxes.Try(boxes.surfBox, boxes.surfSamples, general, surf, sense);
  } else if (relation == Relation::kSecondInside) {
    struct Stage {
      const MX_UVBOX_t& box;
      SurfSampleSet& samples;
      bool allowed;
      bool fitsAll;
    };
    const Stage stages[] = {{boxes.surfBox, boxes.surfSamples, true, true},
                            {boxes.unionBox, boxes.unionSamples, unionBoxAllowed, true},
                            {boxes.faceBox, boxes.faceSamples, faceBoxAllowed, false}};
    const SurfSearchMode first =
        allowAnalytic ? SurfSearchMode::kAnalyticOnly : SurfSearchMode::kSweptOrSpunOnly;
    for (const Stage& stage : stages) {
      if (found) break;
      if (stage.allowed && boxes.Try(stage.box, stage.samples, first, surf, sense)) {
        found = true;
        fitsAllFaces = stage.fitsAll;
      }
    }
    // Then swept and spun forms on the records already sampled.
    for (const Stage& stage : stages) {
      if (found || !allowSwept || !allowAnalytic) break;
      if (stage.allowed &&
          SimplifySurf(stage.samples, SurfSearchMode::kSweptOrSpunOnly, surf, sense)) {
        found = true;
        fitsAllFaces = stage.fitsAll;
      }
    }
  } else {
    const double diagonal =
        std::hypot(surfRange.u.high - surfRange.u.low, surfRange.v.high - surfRange.v.low);
    if (Compare(surfRange, faceRange, kRangeShare * diagonal) == Relation::kFirstInside) {
      if (faceBoxAllowed) found = boxes.Try(boxes.faceBox, boxes.faceSamples, general, surf, sense);
    } else {
      found = boxes.Try(boxes.surfBox, boxes.surfSamples, general, surf, sense);
      fitsAllFaces = found && CountsFacesOnSurf(version);
    }
  }
  sameSense = orientation == sense;
  if (!found) surf = MX_ENTITY_null;
  return found && surf != MX_ENTITY_null;
}

}  // namespace mendrix
