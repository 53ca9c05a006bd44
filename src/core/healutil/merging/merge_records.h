// What an edge merge reports: its result codes, the lists in which it records the edges and faces
// that it makes and removes, and the track records made from them.
#pragma once

#include <vector>

#include <vormel/types.h>

#include "api/track_record.h"

namespace mendrix {

// The results of an edge merge and of its steps; they are the library's own, not the kernel's.
namespace MergeCode {
inline constexpr int kMerged = 0;
inline constexpr int kNotWithinTolerance = 1;  // or no overlap could be established
inline constexpr int kNothingShared = 2;       // no vertex and no face, or a needed face or loop
inline constexpr int kNoCurve = 3;
inline constexpr int kUnsuitableFaceCounts = 4;
inline constexpr int kTooMuchShared = 5;  // vertices or loops that the step cannot handle
inline constexpr int kFaultsLeft = 6;     // the edge repair left faults after the merge
inline constexpr int kSameEdge = 7;
inline constexpr int kNotAnEntity = 8;
inline constexpr int kMixedFinsTypes = 9;
inline constexpr int kOverlapNeedsTrim = 10;
inline constexpr int kLaminarShareFace = 11;
inline constexpr int kNotOneFinAtVertex = 12;
inline constexpr int kFailed = 999;  // a kernel edit, an edge repair or a face check
}  // namespace MergeCode

// What the running merge has changed. New entities each appear once, with their original at the
// same position.
struct MergeChangeLists {
  std::vector<int> newEdges;
  std::vector<int> newEdgeOriginals;
  std::vector<int> deletedEdges;
  std::vector<int> newFaces;
  std::vector<int> newFaceOriginals;
  std::vector<int> deletedFaces;
};

// Points the thread's recording at lists of its own while it lives, and back at the enclosing
// merge's (or at none) when it ends, also when an exception passes. So a merge nested in another
// never writes into the outer one's lists.
class ScopedMergeChangeLists {
 public:
  ScopedMergeChangeLists();
  ScopedMergeChangeLists(const ScopedMergeChangeLists&) = delete;
  ScopedMergeChangeLists& operator=(const ScopedMergeChangeLists&) = delete;
  ~ScopedMergeChangeLists();

  const MergeChangeLists& Lists() const { return lists_; }

 private:
  MergeChangeLists lists_;
  MergeChangeLists* saved_;
};

// The lists of the merge running on this thread, or null outside a merge. The recording functions
// do nothing outside a merge.
MergeChangeLists* CurrentMergeChangeLists();

void RecordNewEdge(MX_EDGE_t edge, MX_EDGE_t original);
void RecordNewFace(MX_FACE_t face, MX_FACE_t original);
// An edge that the merge itself made stays among the deleted, but leaves the new edges.
void RecordDeletedEdge(MX_EDGE_t edge);
// A face that the merge itself made only leaves the new faces.
void RecordDeletedFace(MX_FACE_t face);

// Erases the first occurrence and returns its position; -1 when there is none.
int EraseFromList(int tag, std::vector<int>& list);
int IndexInList(int tag, const std::vector<int>& list);
// Keeps the first occurrence of each tag, in order.
void UniqueInOrder(std::vector<int>& list);

// Appends the deleted edges, the new edges, the deleted faces and the new faces of the current
// lists, in that order, as track records.
void AppendMergeTrackRecords(std::vector<TrackRecord>& trackList);

}  // namespace mendrix
