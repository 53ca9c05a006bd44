// The search for the small faces of a body or of a list of faces, and their removal.
#pragma once

#include <map>
#include <vector>

#include <vormel/types.h>

namespace mendrix {

class SmallFaceFinder {
 public:
  // The body is that of the first face (0 when there is none).
  SmallFaceFinder(const std::vector<int>& faceList, double faceSize, int behaviourVersion);
  // All faces of the body; none when they cannot be asked.
  SmallFaceFinder(MX_BODY_t inputBody, double faceSize, int behaviourVersion);

  // The small faces in the finder's face order, each with the value that IsSmallFace gives it,
  // marked small on their tiny-feature attributes; `positions`, if given, takes a face's position
  // in the finder's list to its position among the small faces. The code of the last kernel query.
  int Identify(std::vector<int>& found, std::vector<double>& values,
               std::map<int, int>* positions = nullptr);
  // One bit per face, set when it is gone. Returns 0.
  // First the sliver faces among them and the groups of them that fit in a small sphere, then
  // each, the smallest first; from release 16.1 a face that is gone already counts as removed.
  int RemoveFaces(const std::vector<int>& found, const std::vector<double>& values,
                  std::vector<bool>& removed, bool healWound);

  // The positions of the values in ascending order.
  static std::vector<int> OrderBySize(const std::vector<double>& values);

  MX_BODY_t body = MX_ENTITY_null;
  std::vector<int> faces;
  double areaLimit = 0.0;  // of the sphere of radius `size`
  double size = 0.0;
  int version = 0;
};

}  // namespace mendrix
