// Splitting a face that holds the loops of several faces.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix {

struct RegroupedFaces {
  std::vector<int> created;  // in the order they were made
  // Faces all of whose loops the kernel types for the opposite role: holes that bound the face
  // from outside, or outer loops that lie inside it.
  std::vector<int> mismatched;
};

// Keeps one outer region in the face and gives every further outer loop, and every further band
// of two winding loops, a face of its own on the same surface, with the holes that lie in it.
// Makes no mark: after a false result the face may be partly regrouped.
bool RegroupLoopsIntoFaces(MX_FACE_t face, int behaviour, RegroupedFaces& faces);

// A heap sort of the keys that moves the companion alike; equal keys end in the order that the
// heap gives them. False when the lengths differ.
bool SortIntsWithCompanion(std::vector<int>& keys, std::vector<int>& companion, bool ascending);

}  // namespace mendrix
