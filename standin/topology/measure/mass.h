// Lengths, areas and volumes with their moments, at unit density.
#pragma once

#include "topology/domain/path.h"
#include "topology/handles.h"

namespace standin {

// Integrals of 1, of the position and of its products, with positions taken from `origin`. An
// origin near the subject keeps small things far out accurate.
struct Moments {
  Vec3 origin;
  double amount = 0;
  Vec3 first;
  Vec3 second[3] = {};

  void Add(Vec3 position, double weight);
  // The origin if there is no amount.
  Vec3 Centre() const;
  // A row of the inertia tensor about the centre.
  Vec3 InertiaRow(int row) const;
};

void AddLength(const Path& path, Moments& moments);

// Negative if the face's loops run the wrong way. A face without a surface counts as flat.
void AddArea(Face face, Moments& moments);

// The cone from the origin to the face, which adds to the space behind the face if `sign` is 1.
void AddVolume(Face face, double sign, Moments& moments);

double AreaOf(Face face);

// The lengths of all the face's fins.
double PerimeterOf(Face face);

}  // namespace standin
