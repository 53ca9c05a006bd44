/*
 * Flood fill over face adjacency that keeps its pending faces on an explicit stack.
 */
#include "core/healutil/regions/connected_faces.h"

#include "kernel/codes.h"
#include "kernel/face/neighbours.h"

namespace mendrix {

bool CollectConnectedFacesInSet(MX_FACE_t face, const std::set<int>& allowed,
                                std::set<int>& visited, std::vector<int>& faces) {
  std::vector<int> stack;
  if (ToMXApi::Face::AskAdjacentFacesVector(face, stack) != MX_ERROR_none) return false;
  while (!stack.empty()) {
    const MX_FACE_t next = stack.back();
    stack.pop_back();
    // A face can be stacked several times before it is first popped, and the failed insert drops
    // the repeats. Testing `allowed` first keeps outside faces out of `visited`.
    if (!allowed.contains(next) || !visited.insert(next).second) continue;
    faces.push_back(next);
    std::vector<int> adjacent;
    if (ToMXApi::Face::AskAdjacentFacesVector(next, adjacent) != MX_ERROR_none) return false;
    stack.insert(stack.end(), adjacent.begin(), adjacent.end());
  }
  return true;
}

}  // namespace mendrix
