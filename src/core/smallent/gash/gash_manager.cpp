// The gash manager: its seeds are the body's loops of laminar edges, and it keeps a region only
// where two faces meet across a narrow, slender opening.
#include "core/smallent/gash/gash_manager.h"

#include <algorithm>
#include <set>

#include "api/version.h"
#include "kernel/body/laminar_edges.h"
#include "kernel/body/topology.h"
#include "kernel/body/type.h"

namespace mendrix {
namespace {

// Slack on the aspect bound, so that rounding does not drop a region that sits exactly on it: with
// a bound of 0.25 an aspect of 0.250000005 still passes, and 0.25000002 does not.
constexpr double kAspectMargin = 1e-8;
constexpr int kLeastGashFaces = 2;

// From this release a sheet that the closing of gashes has split into several regions becomes a
// solid.
bool RetypesSplitSheets(int version) { return IsVersionAtLeast(version, Release(38, 0, 4)); }

}  // namespace

// The two bounds are neighbouring doubles, so a swapped call still compiles: the width bound goes
// first and the aspect bound second in every constructor that takes both.
GashManager::GashManager(const std::vector<int>& inputFaces, double widthBound, double aspectBound,
                         int behaviourVersion)
    : NarrowFeatureManager(inputFaces, widthBound, aspectBound, behaviourVersion) {}

GashManager::GashManager(MX_BODY_t inputBody, int seedCount, const MX_EDGE_t* seedEdges,
                         double widthBound, double aspectBound, int behaviourVersion)
    : NarrowFeatureManager(inputBody, seedCount, seedEdges, widthBound, aspectBound,
                           behaviourVersion) {}

GashManager::GashManager(MX_BODY_t inputBody, double widthBound, double aspectBound,
                         int behaviourVersion)
    : NarrowFeatureManager(inputBody, widthBound, aspectBound, behaviourVersion) {}

GashManager::GashManager(double widthBound, const std::vector<NarrowRegion>& givenRegions,
                         int behaviourVersion)
    : NarrowFeatureManager(widthBound, givenRegions, behaviourVersion) {}

// Searches the given faces if there are any, otherwise the whole body. Seeds are all or nothing:
// one loop that cannot be ordered empties the list again. A search that finds no loop succeeds
// with no seeds.
bool GashManager::Detect() {
  seeds.clear();
  std::vector<std::vector<int>> loops;
  int code = MX_ERROR_none;
  if (!faces.empty()) {
    if (body == MX_ENTITY_null) return false;
    code = ToMXApi::Body::FindLaminarEdgesOfFaces(faces, loops);
  } else {
    code = ToMXApi::Body::FindLaminarEdges(body, loops);
  }
  if (code != MX_ERROR_none) return false;
  seeds.clear();
  for (const std::vector<int>& loop : loops) {
    std::vector<int> ordered;
    if (!OrderLaminarLoop(loop, ordered)) {
      seeds.clear();
      return false;
    }
    seeds.push_back(std::move(ordered));
  }
  return true;
}

bool GashManager::BuildRegionsForSeed(NarrowRegion& region, int) {
  if (!edges.empty() &&
      std::ranges::none_of(edges, [&region](int edge) { return region.RefersTo(edge); })) {
    return false;
  }
  // A set, so a face that borders several of the region's edges counts once.
  std::set<int> regionFaces;
  region.GetFacesOfEdges(regionFaces);
  if (regionFaces.size() < kLeastGashFaces) return false;
  const double aspect = region.AspectRatio(*this);
  // A negative aspect is refused outright, since it would pass the upper bound. The member `width`
  // holds the aspect bound here, not a length.
  return aspect >= 0.0 && aspect - width < kAspectMargin;
}

// Fills in a body only when none is set, as can happen when the regions were handed in ready made.
// Failing to find one is not an error here, and FinishRemoval then does nothing.
bool GashManager::PrepareRemoval(int regionCount) {
  if (body == MX_ENTITY_null && regionCount > 0 && !regions.empty()) {
    MX_BODY_t found = MX_ENTITY_null;
    if (regions.front().AskBody(found)) body = found;
  }
  return true;
}

// Only a sheet whose region count is other than 1 is retyped. A query that fails leaves the body
// as it is, and the result is true either way.
bool GashManager::FinishRemoval() {
  if (!RetypesSplitSheets(version) || body == MX_ENTITY_null) return true;
  int count = 0;
  MX_BODY_type_t type{};
  if (ToMXApi::Body::CountRegions(body, count) == MX_ERROR_none && count != 1 &&
      ToMXApi::Body::AskType(body, type) == MX_ERROR_none && type == MX_BODY_type_sheet) {
    ToMXApi::Body::SetType(body, MX_BODY_type_solid, true);
  }
  return true;
}

}  // namespace mendrix
