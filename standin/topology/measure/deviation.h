// The gap between two paths where they run side by side.
#pragma once

#include "topology/domain/path.h"

namespace standin {

// A point of each path, one the foot of the other.
struct Gap {
  double firstParam = 0, secondParam = 0;
  Vec3 first, second;

  double Width() const { return Distance(first, second); }
};

struct SideBySide {
  Interval firstParams, secondParams;
  std::vector<Gap> gaps;  // ascending on the first path, with both ends and the widest

  const Gap& Widest() const;
};

// The stretches, ascending on the first path and at most two, that begin and end beside an end of
// either path and in which each point is nearest to the inside of the other path.
std::vector<SideBySide> FindSideBySide(const Path& first, const Path& second);

// `count` gaps evenly spread over a stretch, from end to end; for one, the widest.
std::vector<Gap> SpreadGaps(const Path& first, const Path& second, const SideBySide& stretch,
                            int count);

}  // namespace standin
