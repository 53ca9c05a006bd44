/*
 * Groups topologies that match each other and uses this to tell whether two bodies coincide face
 * for face. GroupEquivalent lets RelateOverlappingPairs drive a grouper with the caller's matcher;
 * FacesCoincidentWithin supplies FaceMatcher for that, after comparing counts to rule out unlike
 * bodies early.
 */
#include "kernel/body/equivalence.h"

#include <array>
#include <set>

#include <vormel/body.h>

#include "api/version.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/face/coincidence.h"
#include "kernel/topol/equivalence_grouper.h"

namespace mendrix::ToMXApi::Body {
namespace {

// Matches coincident faces of different bodies.
class FaceMatcher : public Topol::Matcher {
 public:
  explicit FaceMatcher(double tolerance) : tolerance_(tolerance) {}

  bool Match(MX_TOPOL_t first, MX_TOPOL_t second) override {
    bool coincident = false;
    // The list holds the faces of both bodies, so a match within one body must not count: it would
    // hide that neither face has a partner in the other. A failed comparison is taken as no match.
    return Face::IsCoincidentWithin(second, first, tolerance_, /*differentBodies=*/true,
                                    coincident) == MX_ERROR_none &&
           coincident;
  }

 private:
  double tolerance_;
};

// Both codes are tested because two failed queries could leave both counts at 0 and look equal.
template <class Query>
bool HaveAsMany(Query query, MX_BODY_t first, MX_BODY_t second) {
  int firstCount = 0;
  int secondCount = 0;
  return AskCount(query, first, firstCount) == MX_ERROR_none &&
         AskCount(query, second, secondCount) == MX_ERROR_none && firstCount == secondCount;
}

}  // namespace

int GroupEquivalent(const std::vector<int>& topols, Topol::Matcher& matcher,
                    std::vector<int>& singles, std::vector<std::vector<int>>& groups) {
  groups.clear();
  // The set drops repeated tags, so a topology listed twice is not paired with itself.
  const std::set<int> distinct(topols.begin(), topols.end());
  Topol::EquivalenceGrouper grouper(BehaviourInEffect(), distinct, matcher);
  // On failure groups is empty, but singles still holds what the caller put in.
  if (const int code = Topol::RelateOverlappingPairs(distinct, grouper)) return code;
  groups = grouper.Groups();
  singles = grouper.Singles();
  return MX_ERROR_none;
}

int FacesCoincidentWithin(MX_BODY_t first, MX_BODY_t second, double tolerance, bool& coincident) {
  coincident = false;
  std::vector<int> faces;
  if (!HaveAsMany(MX_BODY_ask_regions, first, second) ||
      !HaveAsMany(MX_BODY_ask_loops, first, second) ||
      !HaveAsMany(MX_BODY_ask_faces, first, second) ||
      CollectOfAll(MX_BODY_ask_faces, std::array{first, second}, faces) != MX_ERROR_none ||
      faces.empty()) {
    return MX_ERROR_none;
  }
  // The face counts are equal here, so two faces mean one from each body, and a direct comparison
  // replaces the grouping.
  if (faces.size() == 2)
    return Face::IsCoincidentWithin(faces[0], faces[1], tolerance, /*differentBodies=*/true,
                                    coincident);

  FaceMatcher matcher(tolerance);
  std::vector<int> unmatched;
  std::vector<std::vector<int>> groups;
  // The code has to be tested too, as unmatched is also empty when the grouping fails.
  coincident =
      GroupEquivalent(faces, matcher, unmatched, groups) == MX_ERROR_none && unmatched.empty();
  return MX_ERROR_none;
}

}  // namespace mendrix::ToMXApi::Body
