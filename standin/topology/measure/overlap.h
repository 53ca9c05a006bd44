// Whether faces coincide, and how bodies and other topology clash.
#pragma once

#include "topology/handles.h"

namespace standin {

struct FaceCoincidence {
  bool coincide = false;
  bool sameSense = false;
  Vec3 strayPoint;  // if they do not: a point of one face that is too far from the other
};

// Whether each face lies within the tolerance of the other, judged at sample points.
FaceCoincidence CompareFaces(Face first, Face second, double tolerance);

enum class Clash {
  kNone,
  kFirstInside,
  kSecondInside,
  kFirstTouchesInside,
  kSecondTouchesInside,
  kAbutting,
  kOverlapping,
  kMeeting  // they meet, but neither has an inside
};

// Only a closed body has an inside. Pairs that meet are told apart by sample points.
Clash ClassifyClash(Tag first, Tag second);

}  // namespace standin
