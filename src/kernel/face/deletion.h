// Deleting faces. MX_ERROR_body_fell_apart comes with the deletion already done.
#pragma once

#include <set>
#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// The neighbours grow or shrink to close the wound.
int DeleteFaces(const std::vector<int>& faces);
int DeleteOne2(MX_FACE_t face);
// With either flag a failure is rolled back; `track` records the faces made and deleted.
int DeleteFacesTracked(const std::set<int>& faces, bool rollBack, bool track);

// These two leave the wound open. Only the first lets the body fall apart, and says so.
int DeleteAll(const std::vector<int>& faces);
int Delete(MX_FACE_t face);

int DeleteFromGenBody(const std::vector<int>& faces);
// An empty list is no error.
int DeleteFromSheet(const std::vector<int>& faces);
int DeleteFromSheetBody(MX_FACE_t face, bool allowDisconnected);

struct DeleteFlags {
  bool allowDisconnected = true;  // pieces that fall apart stay in the one body
  bool lastFaceToo = false;       // a body's only face goes once the body has been made general
};
int DeleteFromBody(MX_FACE_t face, DeleteFlags flags);

}  // namespace mendrix::ToMXApi::Face
