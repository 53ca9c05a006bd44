// The first pass: which candidate faces are blends, the chains they form, the faces under them,
// and the collections of faces that the later passes work on. Nothing in the model changes.

#include <algorithm>
#include <array>

#include <vormel/errors.h>

#include "api/version.h"
#include "core/optimise/optimise_context.h"
#include "core/optimise/topol_optimise.h"
#include "kernel/common/derived_geom.h"
#include "kernel/face/blends.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/surf/classes.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

bool From(int version, int release) { return IsVersionAtLeast(version, release); }

// What the release decides of the blend grouping.
struct GroupingRules {
  double chainEdgeTolerance;
  MX_BLEND_SURFS_t surfs;
  double fraction;  // of the loose tolerance below which two identifications are made
  // When true, a work face neighbours a blend by lying under one; when false, by sharing an edge
  // with one.
  bool neighboursLieUnder;
};

// Before 16.0 the edge tolerance is doubled, so 1e-5 becomes 2e-5, and neighbours are found by
// shared edges instead of under-faces.
GroupingRules RulesFor(int version, double edgeTolerance) {
  const bool from15 = From(version, Release(15, 0, 0));
  if (From(version, Release(16, 0, 0))) return {edgeTolerance, MX_BLEND_SURFS_any, 0.9, true};
  return {2 * edgeTolerance, MX_BLEND_SURFS_ordinary, from15 ? 0.9 : 1.0, false};
}

// The loosest tolerance at which blends are identified.
constexpr double kLooseTolerance = 1e-4;
// The loose tolerance is ten times the fit tolerance but at most 1e-4: 1e-6 gives 1e-5, while 5e-5
// is held to 1e-4.
constexpr double kLooseFactor = 10.0;
constexpr double kToleranceMatch = 1e-8;

// From 35.0.5 identified blends are chained in blend mode 1 too.
bool ChainsIdentifiedBlends(int version) { return From(version, Release(35, 0, 5)); }
// From 33.1 the blends of the older path count as blend faces.
bool KeepsLegacyBlends(int version) { return From(version, Release(33, 1, 0)); }
// From 37.0 a one-face chain must be plausible against its neighbours.
bool TestsNeighbourCurvature(int version) { return From(version, Release(37, 0, 0)); }
// From 33.1 a blend on a mesh can be verified.
bool VerifiesMeshBlends(int version) { return From(version, Release(33, 1, 0)); }

// Hands the kernel's code back to the caller. Whatever it is, radii and kinds are brought to the
// length of chains, since callers index the three lists together.
int IdentifyChains(const std::vector<int>& faces, double tolerance, MX_BLEND_SURFS_t surfs,
                   BlendChainList& list) {
  list = {};
  std::vector<MX_BLEND_CONVEXITY_t> kinds;
  const int code = Face::IdentifyBlendsChains(faces, MX_BLEND_REQUEST_chains_within, tolerance,
                                              list.chains, &list.radii, &kinds, surfs);
  list.kinds.assign(kinds.begin(), kinds.end());
  list.radii.resize(list.chains.size(), 0.0);
  list.kinds.resize(list.chains.size(), MX_BLEND_CONVEXITY_unset);
  return code;
}

}  // namespace

// Stores a copy, so later changes to the caller's chain do not reach the context.
bool OptimiseContext::AddBlendChain(const BlendChain& chain) {
  blendChains.push_back(chain);
  return true;
}

// There are three ways through once blends are not ignored: kIdentify before 35.0.5 tests faces
// one by one, a fit tolerance well below 1e-4 merges a loose and a tight identification, and
// otherwise one identification is made. On kFailed the face outputs are all empty.
PassResult VHL_TopolOptimise::GroupFacesAndBlends(
    const std::vector<int>& candidateFaces, OptimiseContext& context, std::vector<int>& workFaces,
    std::set<int>& blendKeepFaces, std::set<int>& blendFaces, std::set<int>& blendNeighbourFaces) {
  const int v = version_;
  const GroupingRules rules = RulesFor(v, edgeTolerance_);
  context.blendChains.clear();
  context.watchedEdges.clear();
  workFaces.clear();
  blendKeepFaces.clear();
  blendFaces.clear();
  blendNeighbourFaces.clear();
  context.avoidFaceFace = avoidFaFa_;
  context.tolerance = surfaceFitTolerance_;
  context.edgeTolerance = rules.chainEdgeTolerance;
  if (blendMode_ == BlendMode::kIgnore) {
    workFaces = candidateFaces;
    return PassResult::kDone;
  }

  std::map<int, std::set<int>> verifiedBlends;
  std::set<int> blendEdges;
  std::set<int> underFaceUnion;
  const auto takeChainFaces = [&](BlendChain& chain) {
    // Each chain face counts as a blend, verified or not; verification only decides whether its
    // under-faces may be kept as well.
    for (const int face : chain.faces) {
      blendFaces.insert(face);
      const std::set<int>& under = chain.underFaces[face];
      bool verified = false;
      if (VerifyBlendFace(face, under, verified) && verified) verifiedBlends[face] = under;
      if (rules.neighboursLieUnder)
        underFaceUnion.insert(under.begin(), under.end());
      else
        Face::AskEdgesSet(face, blendEdges, Existing::kKeep);
    }
  };
  // Called after all chains are taken, because the faces of a chain that was turned down must end
  // up here too.
  const auto remainingWorkFaces = [&] {
    for (const int face : candidateFaces)
      if (!blendFaces.contains(face)) workFaces.push_back(face);
  };

  if (blendMode_ == BlendMode::kIdentify && !ChainsIdentifiedBlends(v)) {
    std::set<int> blends;
    if (Face::IdentifyBlendsSet(candidateFaces, MX_BLEND_REQUEST_which, surfaceFitTolerance_,
                                blends, rules.surfs) != MX_ERROR_none)
      return PassResult::kFailed;
    for (const int face : candidateFaces) {
      if (!blends.contains(face)) {
        workFaces.push_back(face);
        continue;
      }
      std::set<int> under;
      // A face that the kernel calls a blend, but whose under-faces cannot be found or verified,
      // goes neither to workFaces nor to blendFaces.
      if (Face::FindBlendUndersSet(face, surfaceFitTolerance_, under) != MX_ERROR_none) continue;
      bool verified = false;
      if (!VerifyBlendFace(face, under, verified) || !verified) continue;
      verifiedBlends[face] = under;
      // In older releases blendFaces stays empty on this path, so the function returns below with
      // no kept and no neighbour faces.
      if (KeepsLegacyBlends(v)) {
        blendFaces.insert(face);
        underFaceUnion.insert(under.begin(), under.end());
      }
    }
  } else if (rules.fraction * kLooseTolerance - surfaceFitTolerance_ > kToleranceMatch) {
    // With a fraction of 0.9 this path is taken below a fit tolerance of about 9e-5: 2e-5
    // identifies at 1e-4 and again at 2e-5, while 9.5e-5 identifies once.
    const double loose = std::min(kLooseTolerance, kLooseFactor * surfaceFitTolerance_);
    BlendChainList looseChains;
    BlendChainList tightChains;
    if (IdentifyChains(candidateFaces, loose, rules.surfs, looseChains) != MX_ERROR_none ||
        IdentifyChains(candidateFaces, surfaceFitTolerance_, rules.surfs, tightChains) !=
            MX_ERROR_none)
      return PassResult::kFailed;
    BlendChainList merged;
    bool mergedOk = false;
    if (From(v, Release(15, 1, 0)))
      mergedOk = MergeBlendChains(v, tightChains, looseChains, merged);
    else if (From(v, Release(15, 0, 0)))
      mergedOk = MergeBlendChainsV2(v, tightChains, looseChains, merged, loose);
    else
      mergedOk = MergeBlendChainsV1(tightChains, looseChains, merged);
    if (!mergedOk) return PassResult::kFailed;
    const double fallback = From(v, Release(15, 0, 0)) ? surfaceFitTolerance_ : 0.0;
    for (std::size_t i = 0; i < merged.chains.size(); ++i) {
      // The chain carries the fit tolerance even where its faces were found at the loose one; the
      // loose value is used to look for the faces under it.
      BlendChain chain(merged.chains[i], merged.radii[i], merged.kinds[i], surfaceFitTolerance_, v);
      chain.SetEdgeTolerance(rules.chainEdgeTolerance);
      chain.FindUnderFaces(loose, fallback);
      chain.avoidFaceFace = avoidFaFa_;
      // Tested before the chain's faces are taken, so a chain that fails is left out whole and its
      // faces return to the work faces.
      if (TestsNeighbourCurvature(v) && !chain.CheckNeighbourCurvature()) continue;
      takeChainFaces(chain);
      if (blendMode_ == BlendMode::kMerge) context.AddBlendChain(chain);
    }
    remainingWorkFaces();
  } else {
    BlendChainList chains;
    if (IdentifyChains(candidateFaces, surfaceFitTolerance_, rules.surfs, chains) != MX_ERROR_none)
      return PassResult::kFailed;
    for (std::size_t i = 0; i < chains.chains.size(); ++i) {
      BlendChain chain(chains.chains[i], chains.radii[i], chains.kinds[i], surfaceFitTolerance_, v);
      chain.SetEdgeTolerance(rules.chainEdgeTolerance);
      chain.avoidFaceFace = avoidFaFa_;
      chain.FindUnderFaces(surfaceFitTolerance_, 0.0);
      if (blendMode_ == BlendMode::kMerge) context.AddBlendChain(chain);
      takeChainFaces(chain);
    }
    remainingWorkFaces();
  }

  if (blendFaces.empty()) return PassResult::kDone;
  blendKeepFaces = blendFaces;
  for (const int face : workFaces) {
    if (rules.neighboursLieUnder) {
      if (underFaceUnion.contains(face)) blendNeighbourFaces.insert(face);
      continue;
    }
    std::vector<int> edges;
    // A face whose edges cannot be asked is left out of the neighbours but stays a work face.
    if (Face::AskEdgesVector(face, edges) != MX_ERROR_none) continue;
    if (std::ranges::any_of(edges, [&](int edge) { return blendEdges.contains(edge); }))
      blendNeighbourFaces.insert(face);
  }
  // An under-face is added only if it is also a neighbouring work face: for a verified blend over
  // 3 and 5, where 5 is no candidate, 3 alone is added.
  for (const auto& [blend, under] : verifiedBlends)
    for (const int u : under)
      if (blendNeighbourFaces.contains(u)) blendKeepFaces.insert(u);
  return PassResult::kDone;
}

// The result tells whether the queries worked, and verified whether the blend rests on the faces
// given, so callers need both.
bool VHL_TopolOptimise::VerifyBlendFace(MX_FACE_t face, const std::set<int>& underFaces,
                                        bool& verified) {
  verified = true;
  MX_SURF_t surf = MX_ENTITY_null;
  const bool asked = Face::AskSurf(face, surf) == MX_ERROR_none;
  bool isBlend = false;
  // When the class query fails or says no, the face goes on to the mesh test.
  if (asked && surf != MX_ENTITY_null && Surf::IsClass4007(surf, isBlend) == MX_ERROR_none &&
      isBlend) {
    // A pair is needed to compare with the two surfaces that AskBlendSf returns; any other number
    // counts as unverified, not as an error.
    if (underFaces.size() != 2) {
      verified = false;
      return true;
    }
    MX_SURF_t first = MX_ENTITY_null;
    MX_SURF_t second = MX_ENTITY_null;
    std::array<double, 2> offsets{};
    MX_SURF_t surfA = MX_ENTITY_null;
    MX_SURF_t surfB = MX_ENTITY_null;
    if (Common::AskBlendSf(surf, first, second, offsets) != MX_ERROR_none ||
        Face::AskSurf(*underFaces.begin(), surfA) != MX_ERROR_none ||
        Face::AskSurf(*underFaces.rbegin(), surfB) != MX_ERROR_none) {
      verified = false;
      return false;
    }
    // The set orders the under-faces by tag, not by side of the blend, so either pairing is
    // accepted.
    const bool supports =
        surfA != MX_ENTITY_null && surfB != MX_ENTITY_null &&
        ((surfA == first && surfB == second) || (surfA == second && surfB == first));
    if (!supports) verified = false;
    return true;
  }
  if (VerifyMeshBlendFace(face, underFaces, verified) && verified) return true;
  verified = false;
  return asked;
}

bool VHL_TopolOptimise::VerifyMeshBlendFace(MX_FACE_t face, const std::set<int>& underFaces,
                                            bool& verified) {
  verified = true;
  if (!VerifiesMeshBlends(version_)) {
    verified = false;
    return true;
  }
  bool isMesh = false;
  if (Face::HasSurfClass100001(face, isMesh) != MX_ERROR_none) {
    verified = false;
    return false;
  }
  if (!isMesh) {
    verified = false;
    return true;
  }
  bool lastAsked = true;
  for (const int under : underFaces) {
    std::set<int> resting;
    // Asked from the under-face's side: the blend must be among the faces found resting on each of
    // its under-faces, at the mesh tolerance rather than the fit tolerance.
    lastAsked = Face::IdentifyBlendsSet({under}, MX_BLEND_REQUEST_resting_on, meshFitTolerance_,
                                        resting, MX_BLEND_SURFS_ordinary) == MX_ERROR_none;
    // One miss settles it, as verified is not raised again; the result speaks for the last
    // under-face asked.
    if (!lastAsked || !resting.contains(face)) verified = false;
  }
  return lastAsked;
}

}  // namespace mendrix
