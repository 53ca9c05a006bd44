// Behaviour versions, and the gates by which code chooses between the variants of releases.
//
//   bool CapsFaultList() { return BehaviourAtLeast(Release(30, 1, 4)); }
#pragma once

namespace mendrix {

// The number of a release: Release(33, 1, 4) is 330104.
constexpr int Release(int majorRevision, int minorRevision, int build) {
  return (majorRevision * 100 + minorRevision) * 100 + build;
}

// Stands for the newest behaviour, whichever release that is.
inline constexpr int kCurrentBehaviour = 0;
inline constexpr int kLibraryRelease = Release(38, 1, 1);

constexpr bool IsVersionAtLeast(int version, int threshold) {
  return version >= threshold || version == kCurrentBehaviour;
}

// Whether `candidate` has a later major or minor revision than `release`; builds do not count.
constexpr bool IsLaterRelease(int release, int candidate) {
  return candidate / 100 > release / 100;
}

// The release that the exported call running on this thread behaves as. A request for the current
// behaviour gives kLibraryRelease. It is kCurrentBehaviour only before the call has applied its
// options, and where no operation runs, as on the fitting threads.
int BehaviourInEffect();

// The kernel release that goes with BehaviourInEffect().
int KernelBehaviourInEffect();

inline bool BehaviourAtLeast(int release) { return IsVersionAtLeast(BehaviourInEffect(), release); }

// As BehaviourAtLeast, but false where no operation runs: for the gates whose later variant only a
// running operation may choose.
inline bool OperationBehaviourAtLeast(int release) { return BehaviourInEffect() >= release; }

// A version that is known to be well-formed: kCurrentBehaviour, or a release from 1.0.0
// to 99.99.99.
class BehaviourVersion {
 public:
  // Both refuse a malformed version, answering false and keeping the old value.
  constexpr bool Set(int version) {
    const bool isRelease = version >= Release(1, 0, 0) && version <= Release(99, 99, 99);
    if (!isRelease && version != kCurrentBehaviour) return false;
    version_ = version;
    return true;
  }
  constexpr bool SetFromRelease(int majorRevision, int minorRevision, int build) {
    const auto fitsTwoDigits = [](int number) { return number >= 0 && number <= 99; };
    return majorRevision != 0 && fitsTwoDigits(majorRevision) && fitsTwoDigits(minorRevision) &&
           fitsTwoDigits(build) && Set(Release(majorRevision, minorRevision, build));
  }

  constexpr int Get() const { return version_; }

 private:
  int version_ = kCurrentBehaviour;
};

}  // namespace mendrix
