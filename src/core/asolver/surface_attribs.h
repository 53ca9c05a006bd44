// The plan that topology optimisation's passes build before any face changes: on a face, the
// surface it is to take (VHL_ASOLVER_FACE_SIMP_SURF_ATTRIB); on a surface, how many faces have it
// recorded (VHL_ASOLVER_SURF_OWNERS_ATTRIB), so that one no face wants can go.
#pragma once

#include <vormel/types.h>

namespace mendrix {

// How a face's working surface came about, which decides what later groupings may change.
enum WorkingSurfOrigin : int {
  kWorkingSurfSolved = 0,      // a solve or the merge of coincident surfaces
  kWorkingSurfSimplified = 1,  // the weighted solve, and the other simplifying steps
  kWorkingSurfOwn = 2          // the face's own surface: it has no record
};

// A view of a face's record; it owns nothing and writes through at once.
class FaceSimpSurfAttrib {
 public:
  explicit FaceSimpSurfAttrib(MX_FACE_t face);

  // Rewrites the face's one record, or adds one. False when it cannot.
  bool Set(MX_SURF_t surface, bool sense, int origin);
  // False, with surface 0 and sense true, when the first record does not hold three values.
  bool Ask(MX_SURF_t& surface, bool& sense, int* origin = nullptr) const;
  void DeleteAttribs();

 private:
  MX_FACE_t face_;
  MX_ATTDEF_t attdef_ = MX_ENTITY_null;
};

// A view of a surface's owner count. The group fields stay 0: no pass writes groups.
class SurfGroupAttrib {
 public:
  // The only kind in use: the owner count.
  static constexpr int kOwnersKind = 1;

  SurfGroupAttrib(MX_SURF_t surface, int kind);

  // Both write the new count to `count` and give the kernel's code. A surface without exactly one
  // owners attribute is given a new one when owners are added; a release then changes nothing.
  int AddOwners(int& count, int n);
  int ReleaseOwners(int& count, int n);
  int DeleteAttribs();

 private:
  MX_SURF_t surface_;
  MX_ATTDEF_t groupAttdef_ = MX_ENTITY_null;
  MX_ATTRIB_t groupAttrib_ = MX_ENTITY_null;
  MX_ATTDEF_t ownersAttdef_ = MX_ENTITY_null;
  MX_ATTRIB_t ownersAttrib_ = MX_ENTITY_null;
};

// Counting the faces that have a surface recorded. count is the new count; false on a kernel
// failure, with count 0. A count never falls below 0, and releasing a surface without a count
// succeeds with 0.
bool AddSurfOwners(int& count, MX_SURF_t surface, int n);
bool ReleaseSurfOwners(int& count, MX_SURF_t surface, int n);

// The surface the face stands for: its record's, else its own with origin kWorkingSurfOwn. False,
// with surface 0 and sense true, when neither can be asked. `found` tells whether a record gave it.
bool AskFaceWorkingSurf(MX_FACE_t face, MX_SURF_t& surface, bool& sense, bool& found,
                        int* origin = nullptr);
bool AskFaceWorkingSurfNoFlag(MX_FACE_t face, MX_SURF_t& surface, bool& sense,
                              int* origin = nullptr);

}  // namespace mendrix
