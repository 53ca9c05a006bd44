// A body's regions, shells and orientation. Nothing here makes a mark: after a failure the steps
// already taken stand.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {
class TrackRecord;
}  // namespace mendrix

namespace mendrix::ToMXApi::Body {

// Moves `other` into the body's first region; MX_ERROR_unsuitable_entity when there is none.
int CombineRegions(MX_BODY_t body, MX_BODY_t other);

int ReverseOrientation(MX_BODY_t body);

struct RegionFixes {
  bool reverseIfInsideOut = false;
  bool deleteBareFaces = false;  // those without a surface
};
// Makes every region void, as in a sheet, and applies the fixes asked for.
int FixRegionOrientation(MX_BODY_t body, RegionFixes fixes);
int FixRegionOrientationOfAll(const std::vector<int>& bodies, RegionFixes fixes);

// Makes the regions void and solid in turn, from the outside inwards, and the body manifold.
// `changed` is false only for a body with fewer than two regions.
int FixRegionSolidVoid(MX_BODY_t body, bool& changed, bool reverseIfInsideOut);

// Rebuilds shells and regions; MX_ERROR_unsuitable_entity when the kernel cannot. Replaces
// `records`.
int RepairShells(MX_BODY_t body, std::vector<TrackRecord>* records = nullptr);

// Whether two regions meet across more than one pair of shells; also true when a query fails. The
// result is the flag, as 1 or 0.
int HasMultiplyJoinedRegions(MX_BODY_t body, bool& multiplyJoined);
// One body per disconnected piece; 103 for a body with multiply joined regions.
int Disjoin(MX_BODY_t body, std::vector<int>& bodies);

int FirstRegionHasSeveralShells(MX_BODY_t body, bool& several);

}  // namespace mendrix::ToMXApi::Body
