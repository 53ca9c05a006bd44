/*
 * Splits a face by its loops in three moves that must keep their order: further outer loops,
 * further bands of winding loops, then holes. The first two note in faceOf_ which face holds a
 * loop and list finished faces in faces_.created, and the last reads these to place the holes. The
 * behaviour release decides how loops are nested and how a hole finds its face. A failure ends the
 * run and leaves the earlier moves in the model. The heap sort at the end serves the older way of
 * placing holes.
 */
#include "core/healutil/loops/loop_regrouping.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include <vormel/errors.h>
#include <vormel/face_geometry.h>

#include "api/version.h"
#include "core/healutil/loops/face_split_at_vertices.h"
#include "core/healutil/loops/loop_nesting.h"
#include "kernel/face/change.h"
#include "kernel/face/edits.h"
#include "kernel/face/measures.h"
#include "kernel/face/queries.h"
#include "kernel/face/topology.h"
#include "kernel/loop/edits.h"
#include "kernel/loop/topology.h"

namespace mendrix {
namespace {

using namespace ToMXApi;

// Below this release the nesting comes from the loop types and has no owners. Holes follow owners
// only from the later release 33.1.0, so the owner lookup runs on a nesting made in parameter
// space; keep the two limits in that order.
bool NestsInParamSpace(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 0, 4)); }
bool MovesHolesToOwners(int behaviour) { return IsVersionAtLeast(behaviour, Release(33, 1, 0)); }

class LoopRegrouper {
 public:
  LoopRegrouper(MX_FACE_t face, int behaviour, RegroupedFaces& faces)
      : face_(face), behaviour_(behaviour), faces_(faces) {}

  bool Run() {
    const bool nested = NestsInParamSpace(behaviour_)
                            ? NestLoopsInParamSpace(face_, behaviour_, nesting_)
                            : ClassifyFaceLoopsByType(face_, nesting_);
    // Read before any loop moves, because GiveLoopsAFace may have to attach this surface and
    // orientation to a new face.
    if (Face::AskOrientedSurf(face_, surf_, orientation_) != MX_ERROR_none || !nested) return false;
    if (!MoveOuterLoops() || !MoveBands()) return false;
    const bool moved = MoveHoles();
    if (moved && MovesHolesToOwners(behaviour_)) CollectMismatchedFaces();
    return moved;
  }

 private:
  // A new face on the surface that holds the given loops.
  bool GiveLoopsAFace(std::initializer_list<MX_LOOP_t> loops, MX_FACE_t& newFace) {
    // The new face is born with a ring loop that serves as a placeholder. The wanted loops come in
    // first and the ring then leaves for the old face, where it is deleted, so that the new face
    // is not left without a loop in between. A zero loop, MoveBands' missing partner, is skipped.
    MX_LOOP_t ring = 0;
    if (Face::EulerMakeRingFace(face_, newFace) != MX_ERROR_none ||
        Face::AskOnlyLoop(newFace, ring) != MX_ERROR_none)
      return false;
    for (const MX_LOOP_t loop : loops)
      if (loop != 0 && Loop::EulerTransfer(loop, newFace) != MX_ERROR_none) return false;
    if (Loop::EulerTransfer(ring, face_) != MX_ERROR_none ||
        Loop::DeleteRingLoop(ring) != MX_ERROR_none)
      return false;
    MX_SURF_t surf = 0;
    if (Face::AskSurf(newFace, surf) != MX_ERROR_none) return false;
    if (surf == 0 && Face::AttachSurfs(newFace, surf_, orientation_) != MX_ERROR_none) return false;
    faces_.created.push_back(newFace);
    return true;
  }

  // Outer loops {11, 12, 13} leave 11 in the old face and give 12 and 13 faces. A lone outer loop
  // is not recorded, so the lookup for its holes finds no holder and they stay.
  bool MoveOuterLoops() {
    if (nesting_.outer.size() < 2) return true;
    faceOf_[nesting_.outer.front()] = face_;
    for (std::size_t i = 1; i < nesting_.outer.size(); ++i) {
      MX_FACE_t newFace = 0;
      if (!GiveLoopsAFace({nesting_.outer[i]}, newFace)) return false;
      faceOf_[nesting_.outer[i]] = newFace;
    }
    return true;
  }

  bool MoveBands() {
    const std::vector<int>& winding = nesting_.winding;
    if (winding.size() < 2) return true;
    std::size_t first = 0;
    // Without an outer loop the old face keeps the first band: of {21, 22, 23, 24} only 23 and 24
    // move. With one, both bands move. The first loop of a pair is the key in faceOf_, as in the
    // owners.
    if (nesting_.outer.empty()) {
      faceOf_[winding.front()] = face_;
      first = 2;
    }
    for (std::size_t p = first; p < winding.size(); p += 2) {
      MX_FACE_t newFace = 0;
      const MX_LOOP_t partner = p + 1 < winding.size() ? winding[p + 1] : 0;
      if (!GiveLoopsAFace({winding[p], partner}, newFace)) return false;
      faceOf_[winding[p]] = newFace;
    }
    return true;
  }

  bool MoveHoles() {
    if (nesting_.inner.empty() || faces_.created.empty()) return true;
    return MovesHolesToOwners(behaviour_) ? MoveHolesToOwners() : MoveHolesByContainment();
  }

  bool MoveHolesToOwners() {
    for (const MX_LOOP_t hole : nesting_.inner) {
      const auto owner = nesting_.owners.find(hole);
      // No owner, or an owner without a recorded face, is no error: the hole stays in the old
      // face.
      if (owner == nesting_.owners.end()) continue;
      const auto holder = faceOf_.find(owner->second);
      if (holder == faceOf_.end() || holder->second == face_) continue;
      if (Loop::EulerTransfer(hole, holder->second) != MX_ERROR_none) return false;
    }
    return true;
  }

  // Each hole goes to the new face that holds a point of it, the one holding fewest holes first.
  bool MoveHolesByContainment() {
    // The test points and the answers for every new face are gathered before the first hole moves,
    // so a transfer cannot change a later answer.
    std::vector<MX_VECTOR_t> points(nesting_.inner.size());
    for (std::size_t i = 0; i < nesting_.inner.size(); ++i)
      if (!LoopTestPoint(nesting_.inner[i], points[i])) return false;
    std::vector<int> counts, order;
    std::map<MX_FACE_t, std::vector<MX_LOOP_t>> holesIn;
    for (const MX_FACE_t newFace : faces_.created) {
      std::vector<int> holders;
      if (Face::ContainsVectorsVector(newFace, points, holders, /*assumeOnSurf=*/true) !=
          MX_ERROR_none)
        return false;
      std::vector<MX_LOOP_t>& holes = holesIn[newFace];
      for (std::size_t i = 0; i < holders.size() && i < nesting_.inner.size(); ++i)
        if (holders[i] == newFace) holes.push_back(nesting_.inner[i]);
      counts.push_back(static_cast<int>(holes.size()));
      order.push_back(newFace);
    }
    // The new faces have no holes yet, so one that surrounds another also contains the points of
    // the other's holes. With counts {3, 1} the second face goes first and takes its hole, and the
    // moved set then keeps the first from taking it too.
    if (!SortIntsWithCompanion(counts, order, /*ascending=*/true)) return false;
    std::set<MX_LOOP_t> moved;
    for (std::size_t i = 0; i < order.size(); ++i) {
      if (counts[i] == 0) continue;
      bool ok = true;
      for (const MX_LOOP_t hole : holesIn[order[i]]) {
        if (moved.contains(hole)) continue;
        if (Loop::EulerTransfer(hole, order[i]) != MX_ERROR_none) {
          ok = false;
        } else {
          moved.insert(hole);
        }
      }
      if (!ok) return false;
    }
    return true;
  }

  bool HasType(MX_LOOP_t loop, int wanted) const {
    int type = 0;
    return Loop::AskType(loop, type) == MX_ERROR_none && type == wanted;
  }

  // One loop outside the mismatched set keeps its face off the list. A face whose loops cannot be
  // queried is passed over without failing the regrouping.
  void CollectMismatchedFaces() {
    std::set<MX_LOOP_t> mismatched;
    for (const auto& [loop, holder] : faceOf_)
      if (HasType(loop, MX_LOOP_type_inner)) mismatched.insert(loop);
    for (const MX_LOOP_t loop : nesting_.inner)
      if (HasType(loop, MX_LOOP_type_outer)) mismatched.insert(loop);
    if (mismatched.empty()) return;
    std::vector<int> candidates = faces_.created;
    candidates.push_back(face_);
    for (const MX_FACE_t candidate : candidates) {
      std::vector<int> loops;
      if (Face::AskLoopsVector(candidate, loops) != MX_ERROR_none) continue;
      if (std::ranges::all_of(loops, [&](int loop) { return mismatched.contains(loop); }))
        faces_.mismatched.push_back(candidate);
    }
  }

  MX_FACE_t face_;
  int behaviour_;
  RegroupedFaces& faces_;
  LoopNesting nesting_;
  MX_SURF_t surf_ = 0;
  bool orientation_ = true;
  std::map<MX_LOOP_t, MX_FACE_t> faceOf_;
};

// For an ascending sort the largest key rises to the root, since the sort then swaps the root to
// the tail.
void SiftUp(std::vector<int>& keys, std::vector<int>& companion, std::size_t child,
            bool ascending) {
  while (child > 0) {
    const std::size_t parent = (child - 1) / 2;
    const bool rises = ascending ? keys[child] > keys[parent] : keys[child] < keys[parent];
    if (!rises) return;
    std::swap(keys[child], keys[parent]);
    std::swap(companion[child], companion[parent]);
    child = parent;
  }
}

// Here size counts just the live heap, so the sorted tail behind it stays untouched.
void SiftDown(std::vector<int>& keys, std::vector<int>& companion, std::size_t size,
              bool ascending) {
  const auto before = [&](std::size_t a, std::size_t b) {
    return ascending ? keys[a] > keys[b] : keys[a] < keys[b];
  };
  for (std::size_t parent = 0;;) {
    std::size_t best = 2 * parent + 1;
    if (best >= size) return;
    if (best + 1 < size && before(best + 1, best)) ++best;
    if (!before(best, parent)) return;
    std::swap(keys[best], keys[parent]);
    std::swap(companion[best], companion[parent]);
    parent = best;
  }
}

}  // namespace

bool RegroupLoopsIntoFaces(MX_FACE_t face, int behaviour, RegroupedFaces& faces) {
  faces = {};
  return LoopRegrouper(face, behaviour, faces).Run();
}

bool SortIntsWithCompanion(std::vector<int>& keys, std::vector<int>& companion, bool ascending) {
  if (keys.size() != companion.size()) return false;
  for (std::size_t i = 1; i < keys.size(); ++i) SiftUp(keys, companion, i, ascending);
  // Keys {3, 1, 2} with companion {7, 8, 9} already form a heap. The swaps give {2, 1, 3} with {9,
  // 8, 7}, then {1, 2, 3} with {8, 9, 7}.
  for (std::size_t size = keys.size(); size > 1; --size) {
    std::swap(keys[0], keys[size - 1]);
    std::swap(companion[0], companion[size - 1]);
    SiftDown(keys, companion, size - 1, ascending);
  }
  return true;
}

}  // namespace mendrix
