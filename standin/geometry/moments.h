// The integrals of 1, of the position and of its products over some subject, at unit density.
#pragma once

#include "geometry/vector.h"

namespace standin {

// Positions are taken from `origin`. An origin near the subject keeps small things far out
// accurate.
struct Moments {
  Vec3 origin;
  double amount = 0;
  Vec3 first;
  Vec3 second[3] = {};

  void Add(Vec3 position, double weight);
  // Nothing has been added, or all that was added has cancelled out.
  bool IsEmpty() const;
  // The origin if there is no amount.
  Vec3 Centre() const;
  // A row of the inertia tensor about the centre.
  Vec3 InertiaRow(int row) const;
};

}  // namespace standin
