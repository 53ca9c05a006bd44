// The faults of the faces that a change of some edges can reach, before and after the change.
#pragma once

#include <set>
#include <vector>

namespace mendrix {

// The faces of the edges and those at their vertices, which a change of the edges, or of the
// vertices grown or moved for it, reaches, and how many faults they have as the model stands: of
// every kind, or with `contactsOnly` only the places where a boundary touches itself.
class FaultsRound {
 public:
  FaultsRound(const std::vector<int>& edges, bool contactsOnly);

  // Whether the faces could be asked and counted.
  bool Measured() const { return before_ >= 0; }
  // Whether those of the faces that still exist now have more faults than they had, or can no
  // longer be counted. False where they were not measured.
  bool Gained() const;

 private:
  std::set<int> faces_;
  bool contactsOnly_ = false;
  int before_ = -1;
};

}  // namespace mendrix
