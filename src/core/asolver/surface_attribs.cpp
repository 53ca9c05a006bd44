/*
 * Keeps the planned surface of a face, and the number of owners of a surface, as integer
 * attributes on the kernel entities themselves. The two attribute classes hold only tags, so
 * separate objects for the same entity see the same values. Their constructors look up the
 * attribute definition by name and create it when it is missing. AskFaceWorkingSurf reads a face's
 * record first and falls back on the face's own surface. Writing a record leaves the owner count
 * alone; that is changed through AddSurfOwners and ReleaseSurfOwners.
 */
#include "core/asolver/surface_attribs.h"

#include <algorithm>
#include <array>
#include <vector>

#include <vormel/attrib.h>
#include <vormel/errors.h>

#include "kernel/common/attributes.h"
#include "kernel/face/queries.h"
#include "kernel/kernel_array.h"

namespace mendrix {

using namespace ToMXApi;

namespace {

// Definitions are found again by these names, so changing one would cut the code off from
// attributes already attached under the old name.
constexpr const char* kFaceSurfAttdefName = "VHL_ASOLVER_FACE_SIMP_SURF_ATTRIB";
constexpr const char* kOwnersAttdefName = "VHL_ASOLVER_SURF_OWNERS_ATTRIB";
constexpr int kValueField = 0;
constexpr MX_FIELD_t kValueFieldType = MX_FIELD_ints;
constexpr MX_CLASS_t kFaceOwner = MX_CLASS_face, kSurfOwner = MX_CLASS_surf;
// Working surface, sense, origin.
constexpr int kFaceSurfValues = 3;

// Gives the existing definition of that name, else a new one for the given owner class, and a null
// tag when creation fails.
MX_ATTDEF_t FindOrMakeDefinition(const char* name, const MX_CLASS_t& ownerClass) {
  MX_ATTDEF_t attdef = MX_ENTITY_null;
  if (Common::FindAttdefNamed(name, attdef) == MX_ERROR_none && attdef != MX_ENTITY_null)
    return attdef;
  const MX_ATTDEF_sf_t form{.name = name,
                            .attrib_class = MX_ATTRIB_class_single,
                            .n_owner_classes = 1,
                            .owner_classes = &ownerClass,
                            .n_fields = 1,
                            .field_types = &kValueFieldType};
  // Cleared again so that whatever the lookup left behind cannot pass for a created definition.
  attdef = MX_ENTITY_null;
  if (Common::FindsDefinitionsMadeMeanwhile()) {
    Common::FindOrCreateAttdef(form, attdef);
  } else if (MX_ATTDEF_create(&form, &attdef) != MX_ERROR_none) {
    attdef = MX_ENTITY_null;
  }
  return attdef;
}

int AskValues(MX_ATTRIB_t attrib, KernelArray<int>& values) {
  return MX_ATTRIB_ask_ints(attrib, kValueField, values.CountOut(), values.DataOut());
}

}  // namespace

FaceSimpSurfAttrib::FaceSimpSurfAttrib(MX_FACE_t face)
    : face_(face), attdef_(FindOrMakeDefinition(kFaceSurfAttdefName, kFaceOwner)) {}

bool FaceSimpSurfAttrib::Set(MX_SURF_t surface, bool sense, int origin) {
  std::vector<MX_ATTRIB_t> attribs;
  Common::AskEntityAttribs(face_, attdef_, attribs);
  MX_ATTRIB_t attrib = MX_ENTITY_null;
  if (attribs.size() == 1) {
    attrib = attribs[0];
  } else if (MX_ATTRIB_create_empty(face_, attdef_, &attrib) != MX_ERROR_none) {
    return false;
  }
  // The surface tag is stored as a plain integer. Surface 57 with reversed sense from the weighted
  // solve becomes {57, 0, 1}.
  const std::array<int, kFaceSurfValues> values{surface, sense ? 1 : 0, origin};
  return Common::SetAttribInts(attrib, kValueField, values) == MX_ERROR_none;
}

// The surface and sense are reset first, so a failure leaves the defaults. The origin is written
// only on success, which AskFaceWorkingSurf relies on to keep the value it set beforehand.
bool FaceSimpSurfAttrib::Ask(MX_SURF_t& surface, bool& sense, int* origin) const {
  surface = MX_ENTITY_null;
  sense = true;
  std::vector<MX_ATTRIB_t> attribs;
  Common::AskEntityAttribs(face_, attdef_, attribs);
  if (attribs.empty()) return false;
  KernelArray<int> values;
  if (AskValues(attribs[0], values) != MX_ERROR_none || values.size() != kFaceSurfValues)
    return false;
  surface = values[0];
  sense = values[1] != 0;
  if (origin) *origin = values[2];
  return true;
}

void FaceSimpSurfAttrib::DeleteAttribs() { MX_ENTITY_delete_attribs(face_, attdef_, nullptr); }

// Any other kind leaves the owners definition null, so the owner methods have no definition to
// work with.
SurfGroupAttrib::SurfGroupAttrib(MX_SURF_t surface, int kind) : surface_(surface) {
  if (kind == kOwnersKind) ownersAttdef_ = FindOrMakeDefinition(kOwnersAttdefName, kSurfOwner);
}

// Reads the stored count, adds n and writes the sum back. A missing or unreadable value counts as
// 0, so adding 1 to a fresh surface and then 2 more gives 1 and then 3.
int SurfGroupAttrib::AddOwners(int& count, int n) {
  std::vector<MX_ATTRIB_t> attribs;
  const int asked = Common::AskEntityAttribs(surface_, ownersAttdef_, attribs);
  int current = 0;
  if (asked == MX_ERROR_none && attribs.size() == 1) {
    ownersAttrib_ = attribs[0];
    KernelArray<int> values;
    if (AskValues(ownersAttrib_, values) == MX_ERROR_none && !values.empty()) current = values[0];
  } else if (const int code = MX_ATTRIB_create_empty(surface_, ownersAttdef_, &ownersAttrib_)) {
    ownersAttrib_ = MX_ENTITY_null;
    return code;
  }
  count = current + n;
  return Common::SetAttribInts(ownersAttrib_, kValueField, {&count, 1});
}

int SurfGroupAttrib::ReleaseOwners(int& count, int n) {
  std::vector<MX_ATTRIB_t> attribs;
  const int asked = Common::AskEntityAttribs(surface_, ownersAttdef_, attribs);
  // A surface without exactly one attribute gives back the query's own code, which is success when
  // merely nothing was found. count is not written here, so the caller has to set it beforehand.
  if (asked != MX_ERROR_none || attribs.size() != 1) return asked;
  ownersAttrib_ = attribs[0];
  int current = 0;
  KernelArray<int> values;
  if (AskValues(ownersAttrib_, values) == MX_ERROR_none && !values.empty()) current = values[0];
  // Releasing 5 owners from a count of 2 stores 0. The attribute stays on the surface with that
  // value.
  count = std::max(current - n, 0);
  return Common::SetAttribInts(ownersAttrib_, kValueField, {&count, 1});
}

int SurfGroupAttrib::DeleteAttribs() {
  return MX_ENTITY_delete_attribs(surface_, ownersAttdef_, nullptr);
}

bool AddSurfOwners(int& count, MX_SURF_t surface, int n) {
  // Set here because AddOwners does not write the count when it cannot create the attribute.
  count = 0;
  return SurfGroupAttrib(surface, SurfGroupAttrib::kOwnersKind).AddOwners(count, n) ==
         MX_ERROR_none;
}

bool ReleaseSurfOwners(int& count, MX_SURF_t surface, int n) {
  count = 0;
  return SurfGroupAttrib(surface, SurfGroupAttrib::kOwnersKind).ReleaseOwners(count, n) ==
         MX_ERROR_none;
}

bool AskFaceWorkingSurf(MX_FACE_t face, MX_SURF_t& surface, bool& sense, bool& found, int* origin) {
  // Set before the record is asked, since a successful Ask overwrites it. If both queries fail,
  // the origin stays at kWorkingSurfSolved, so only the return value tells of the failure.
  if (origin) *origin = kWorkingSurfSolved;
  found = false;
  if (FaceSimpSurfAttrib(face).Ask(surface, sense, origin)) {
    found = true;
    return true;
  }
  if (Face::AskOrientedSurf(face, surface, sense) != MX_ERROR_none) {
    surface = MX_ENTITY_null;
    sense = true;
    return false;
  }
  if (origin) *origin = kWorkingSurfOwn;
  return true;
}

bool AskFaceWorkingSurfNoFlag(MX_FACE_t face, MX_SURF_t& surface, bool& sense, int* origin) {
  bool found = false;
  return AskFaceWorkingSurf(face, surface, sense, found, origin);
}

}  // namespace mendrix
