#include <set>

#include <vormel/errors.h>

#include "core/bodyheal/sewing/heal_and_sew.h"
#include "kernel/body/equivalence.h"

namespace mendrix {
namespace {

// Two bodies match when the faces of each lie on those of the other; a body never matches itself.
class BodyMatcher final : public ToMXApi::Topol::Matcher {
 public:
  explicit BodyMatcher(double tolerance) : tolerance_(tolerance) {}

  bool Match(MX_TOPOL_t first, MX_TOPOL_t second) override {
    if (first == second) return false;
    bool coincident = false;
    return ToMXApi::Body::FacesCoincidentWithin(second, first, tolerance_, coincident) ==
               MX_ERROR_none &&
           coincident;
  }

 private:
  double tolerance_;
};

}  // namespace

bool VHL_BodyHealAndSew::SeparateDuplicateBodies(std::vector<int>& bodies, double tolerance,
                                                 std::vector<int>& duplicates) const {
  BodyMatcher matcher(tolerance);
  std::vector<int> singles;
  std::vector<std::vector<int>> groups;
  if (ToMXApi::Body::GroupEquivalent(bodies, matcher, singles, groups) != MX_ERROR_none) {
    return false;
  }
  // The first of each group stays to be sewn.
  std::set<int> setAside;
  for (const std::vector<int>& group : groups) {
    for (std::size_t member = 1; member < group.size(); ++member) {
      setAside.insert(group[member]);
      duplicates.push_back(group[member]);
    }
  }
  std::erase_if(bodies, [&](int body) { return setAside.contains(body); });
  return true;
}

}  // namespace mendrix
