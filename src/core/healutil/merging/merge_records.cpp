/*
 * Collects the edges and faces that a merge makes and deletes, and turns them into track records
 * at the end. The recording functions write to the lists of the innermost ScopedMergeChangeLists
 * on the current thread and do nothing when there is none. An entity that is deleted after being
 * made is dropped from the new ones, so AppendMergeTrackRecords reports no split into something
 * that is gone.
 */
#include "core/healutil/merging/merge_records.h"

#include <algorithm>
#include <unordered_set>

namespace mendrix {
namespace {

thread_local MergeChangeLists* currentLists = nullptr;

// The two lists run in parallel: originals[i] is what made[i] came from. Recording a tag again
// keeps its first original.
void RecordNew(int tag, int original, std::vector<int>& made, std::vector<int>& originals) {
  if (IndexInList(tag, made) >= 0) return;
  made.push_back(tag);
  originals.push_back(original);
}

// Removes a made entity together with its original; false when it was not made here.
bool ForgetNew(int tag, std::vector<int>& made, std::vector<int>& originals) {
  const int index = EraseFromList(tag, made);
  if (index < 0) return false;
  originals.erase(originals.begin() + index);
  return true;
}

}  // namespace

// The previous pointer is saved before it is replaced, so scopes can nest and must end in reverse
// order. The lists of an inner scope are not passed on to the outer one.
ScopedMergeChangeLists::ScopedMergeChangeLists() : saved_(currentLists) { currentLists = &lists_; }
ScopedMergeChangeLists::~ScopedMergeChangeLists() { currentLists = saved_; }

MergeChangeLists* CurrentMergeChangeLists() { return currentLists; }

void RecordNewEdge(MX_EDGE_t edge, MX_EDGE_t original) {
  if (currentLists)
    RecordNew(edge, original, currentLists->newEdges, currentLists->newEdgeOriginals);
}

void RecordNewFace(MX_FACE_t face, MX_FACE_t original) {
  if (currentLists)
    RecordNew(face, original, currentLists->newFaces, currentLists->newFaceOriginals);
}

void RecordDeletedEdge(MX_EDGE_t edge) {
  if (!currentLists) return;
  if (IndexInList(edge, currentLists->deletedEdges) < 0) currentLists->deletedEdges.push_back(edge);
  ForgetNew(edge, currentLists->newEdges, currentLists->newEdgeOriginals);
}

void RecordDeletedFace(MX_FACE_t face) {
  if (!currentLists) return;
  // A face made and deleted within the same scope leaves no record: 12 split from 7 and then
  // deleted vanishes from both lists. A deleted edge, in contrast, is listed even if it was made
  // here.
  if (ForgetNew(face, currentLists->newFaces, currentLists->newFaceOriginals)) return;
  if (IndexInList(face, currentLists->deletedFaces) < 0) currentLists->deletedFaces.push_back(face);
}

// Returns the index that the tag had, which ForgetNew needs to erase the matching original; -1
// means that the list is unchanged.
int EraseFromList(int tag, std::vector<int>& list) {
  const int index = IndexInList(tag, list);
  if (index >= 0) list.erase(list.begin() + index);
  return index;
}

int IndexInList(int tag, const std::vector<int>& list) {
  const auto found = std::ranges::find(list, tag);
  return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

void UniqueInOrder(std::vector<int>& list) {
  std::unordered_set<int> seen;
  // Keeps the first of equal tags: 4, 7, 4, 2, 7 becomes 4, 7, 2.
  std::erase_if(list, [&seen](int tag) { return !seen.insert(tag).second; });
}

void AppendMergeTrackRecords(std::vector<TrackRecord>& trackList) {
  if (!currentLists) return;
  const MergeChangeLists& lists = *currentLists;
  // The lists are read but not cleared, so a second call in the same scope would append the same
  // records again.
  for (const MX_EDGE_t edge : lists.deletedEdges)
    trackList.push_back(TrackRecord::Deletion({edge}, MX_CLASS_edge));
  for (std::size_t i = 0; i < lists.newEdges.size(); ++i)
    trackList.emplace_back(lists.newEdgeOriginals[i], MX_CLASS_edge, TrackType::kSplit,
                           lists.newEdges[i]);
  for (const MX_FACE_t face : lists.deletedFaces)
    trackList.push_back(TrackRecord::Deletion({face}, MX_CLASS_face));
  for (std::size_t i = 0; i < lists.newFaces.size(); ++i)
    trackList.emplace_back(lists.newFaceOriginals[i], MX_CLASS_face, TrackType::kSplit,
                           lists.newFaces[i]);
}

}  // namespace mendrix
