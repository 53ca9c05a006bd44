// Telling the faces that a ball of constant radius has swept while it rolled on two others.
#pragma once

#include <array>
#include <map>
#include <optional>

#include "topology/handles.h"

namespace standin {

struct Blend {
  Face face;
  double radius = 0;
  bool convex = true;                            // the ball lies behind the face
  std::array<std::vector<Face>, 2> unders = {};  // what it rolls on, side by side

  bool RestsOn(Face other) const;
};

// Judges each face once, so the model must not change while it lives.
class BlendFinder {
 public:
  // The ball may miss the blend and its supports by the tolerance, or by the face's precision.
  explicit BlendFinder(double tolerance) : tolerance_(tolerance) {}

  // Null if the face is no blend.
  const Blend* Find(Face face);

  // The blends on which the same ball rolls on, at either end.
  std::vector<Face> Continuations(const Blend& blend);

 private:
  double tolerance_;
  std::map<Tag, std::optional<Blend>> found_;
};

}  // namespace standin
