// Relations between pairs of topologies, and the walk that offers them the pairs worth testing.
#pragma once

#include <set>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Topol {

class Relation {
 public:
  static constexpr int kGoOn = 0;
  static constexpr int kStop = 1;

  virtual ~Relation() = default;
  // Takes note of a pair and says whether the walk is to go on.
  virtual int Relate(MX_TOPOL_t /*first*/, MX_TOPOL_t /*second*/) { return kStop; }
};

// Decides whether two topologies are the same for some purpose.
class Matcher {
 public:
  virtual ~Matcher() = default;
  virtual bool Match(MX_TOPOL_t /*first*/, MX_TOPOL_t /*second*/) { return false; }
};

// Offers each pair whose boxes, grown by 1e-8, overlap exactly once, the later tag first. Returns
// 0.
int RelateOverlappingPairs(const std::set<int>& topols, Relation& relation);

}  // namespace mendrix::ToMXApi::Topol
