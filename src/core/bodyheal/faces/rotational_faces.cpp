// A face whose loops no longer lie on its cone or spun surface: the rotational surfaces of it and
// of its neighbours adjusted, or the face moved onto a simpler surface spun from its profile.

#include <limits>

#include "api/track_record.h"
#include "api/version.h"
#include "core/bodyheal/faces/face_fault_remover.h"
#include "core/healutil/replacement/checked_replacement.h"
#include "core/healutil/replacement/unchecked_replacement.h"
#include "kernel/common/derived_geom.h"
#include "kernel/face/neighbours.h"
#include "kernel/face/queries.h"
#include "kernel/face/surf_candidates.h"
#include "kernel/geom/ownership.h"

namespace mendrix {

namespace {

// Nothing measured yet: larger than any deviation that counts.
constexpr double kUnmeasured = 1000.0;
// The face's own spun surface is measured against this tolerance, and a candidate must come
// within a tenth of the deviation found.
constexpr double kOwnSurfTolerance = 1000.0;
constexpr double kCandidateLimitDivisor = 10.0;
constexpr MX_CLASS_t kUnknownSurfClass = 500;

bool IsLegacyLoft(int version) {
  return version != kCurrentBehaviour && version <= Release(26, 0, 0);
}
bool TriesSpunProfile(int version) { return IsVersionAtLeast(version, Release(37, 1, 0)); }
bool MeasuresSpunCandidates(int version) { return IsVersionAtLeast(version, Release(37, 1, 1)); }

// Faces of the chain around a face whose cone or spun surface can be adjusted.
class ReversedConeSelector : public ToMXApi::Face::Predicate {
 public:
  ReversedConeSelector(RemoveFaceErrors* remover, double tolerance, bool legacy, int version)
      : remover_(remover), tolerance_(tolerance), legacy_(legacy), version_(version) {}

  bool operator()(MX_FACE_t face) override {
    return ToMXApi::Face::CanReplaceRotationalSurf(face, tolerance_, legacy_, version_);
  }

 private:
  [[maybe_unused]] RemoveFaceErrors* remover_;
  double tolerance_;
  bool legacy_;
  int version_;
};

}  // namespace

bool RemoveFaceErrors::RebuildRotationalFace(int face) {
  const double tolerance = RepairTolerance();
  const bool loftMode = IsLegacyLoft(version_);
  if (ToMXApi::Face::CanReplaceRotationalSurf(face, tolerance, loftMode, version_) &&
      RemoveConesSpunsNotOnEdgesOfFacesErrs(face)) {
    return true;
  }
  if (!TriesSpunProfile(version_)) return false;
  MX_SURF_t surf = MX_ENTITY_null;
  MX_CLASS_t surfClass = kUnknownSurfClass;
  if (ToMXApi::Face::AskSurfAndClass(face, surf, surfClass) != MX_ERROR_none ||
      surfClass != MX_CLASS_spun) {
    return false;
  }
  std::vector<MX_SURF_t> candidates;
  ToMXApi::Common::SpinOtherProfilePieces(surf, candidates);
  if (candidates.empty()) return false;

  const MX_FACE_t faces[] = {face};
  const auto attach = [&faces](MX_SURF_t candidate) {
    const MX_SURF_t surfs[] = {candidate};
    return ReplaceFaceSurfs(faces, surfs, {}, false) == MX_ERROR_none;
  };
  std::vector<MX_SURF_t> remaining;
  MX_SURF_t used = MX_ENTITY_null;
  for (const MX_SURF_t candidate : candidates) {
    if (used == MX_ENTITY_null) {
      bool within = false;
      double deviation = kUnmeasured;
      if (ToMXApi::Face::SurfDeviationFromBoundary(face, candidate, tolerance, within, deviation) ==
              MX_ERROR_none &&
          within && attach(candidate)) {
        used = candidate;
        continue;
      }
    }
    remaining.push_back(candidate);
  }
  if (used == MX_ENTITY_null && MeasuresSpunCandidates(version_)) {
    bool within = false;
    double own = -1.0;
    if (ToMXApi::Face::SurfDeviationFromBoundary(face, surf, kOwnSurfTolerance, within, own) ==
            MX_ERROR_none &&
        own < kOwnSurfTolerance) {
      const double limit = own / kCandidateLimitDivisor;
      if (limit > tolerance) {
        MX_SURF_t best = MX_ENTITY_null;
        double bestDeviation = std::numeric_limits<double>::max();
        for (const MX_SURF_t candidate : remaining) {
          bool fits = false;
          double deviation = kUnmeasured;
          if (ToMXApi::Face::SurfDeviationFromBoundary(face, candidate, limit, fits, deviation) ==
                  MX_ERROR_none &&
              fits && deviation < bestDeviation) {
            best = candidate;
            bestDeviation = deviation;
          }
        }
        if (best != MX_ENTITY_null && bestDeviation > tolerance && bestDeviation < limit &&
            attach(best)) {
          used = best;
          std::erase(remaining, best);
        }
      }
    }
  }
  if (used != MX_ENTITY_null && GetCurrentTrackList().Mode() == TrackMode::kReportRecords) {
    GetCurrentTrackList().Append(
        TrackRecord(face, MX_CLASS_face, TrackType::kGeometryReplaced, face));
  }
  for (const MX_SURF_t candidate : remaining) ToMXApi::Geom::DeleteIfUnused(candidate);
  return used != MX_ENTITY_null;
}

bool RemoveFaceErrors::RemoveConesSpunsNotOnEdgesOfFacesErrs(int face) {
  const double tolerance = RepairTolerance();
  const bool legacy = IsLegacyLoft(version_);
  ReversedConeSelector selector(this, tolerance, legacy, version_);
  std::set<int> chain;
  ToMXApi::Face::AskVertexConnectedFacesIf(face, chain, selector);
  std::vector<int> faces;
  std::vector<int> surfs;
  std::vector<bool> senses;
  for (const MX_FACE_t member : chain) {
    MX_SURF_t oriented = MX_ENTITY_null;
    bool sense = true;
    if (ToMXApi::Face::AskOrientedSurf(member, oriented, sense) != MX_ERROR_none) continue;
    const MX_SURF_t adjusted =
        ToMXApi::Face::ReplaceRotationalSurf(member, tolerance, legacy, version_);
    if (adjusted == MX_ENTITY_null) continue;
    faces.push_back(member);
    surfs.push_back(adjusted);
    senses.push_back(sense);
  }
  if (faces.empty()) return false;
  const FaceSurfReplacement how{.noGroups = true};
  bool done = FaceVertexPrecisionCheck(faces, surfs, tolerance, senses, how);
  if (!done && faces.size() == 1) {
    senses[0] = !senses[0];
    done = FaceVertexPrecisionCheck(faces, surfs, tolerance, senses, how);
  }
  if (!done) {
    for (const MX_SURF_t adjusted : surfs) ToMXApi::Geom::DeleteIfUnused(adjusted);
  }
  return done;
}

}  // namespace mendrix
