// Deleting faces.
#pragma once

#include <vector>

#include <vormel/types.h>

namespace mendrix::ToMXApi::Face {

// Leaves the wound unhealed; 73 when the body falls apart.
int DeleteAll(const std::vector<int>& faces);
int DeleteFromGenBody(const std::vector<int>& faces);
// An empty list is no error.
int DeleteFromSheet(const std::vector<int>& faces);

struct DeleteFlags {
  bool allowDisconnected = true;  // pieces that fall apart stay in the one body
  bool lastFaceToo = false;       // a body's only face goes once the body has been made general
};
// Deletes the face from its sheet; 73 when several bodies result.
int DeleteFromBody(MX_FACE_t face, DeleteFlags flags);

}  // namespace mendrix::ToMXApi::Face
