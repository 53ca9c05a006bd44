/*
 * Reads and writes small-feature findings as attributes on edges, faces and vertices, under three
 * definitions that a handle's constructor looks up by name or creates. Writers go through
 * AttribToWrite, which yields the owner's one attribute or makes an empty one, and then set whole
 * fields. Readers start from AskAttribs and check that an attribute is there before they ask for a
 * field. A handle caches tags but no values, so two handles on one entity see each other's
 * changes.
 */
#include "core/healutil/tiny_feature_attrib.h"

#include <algorithm>
#include <array>
#include <span>

#include <vormel/attrib.h>

#include "api/trace.h"
#include "kernel/codes.h"
#include "kernel/collect.h"
#include "kernel/common/attributes.h"
#include "kernel/common/entity.h"
#include "kernel/kernel_array.h"

namespace mendrix {

// A handle keeps a reference to its definition, and the span points into a separate field table,
// so both must outlive every handle; the constants below do.
struct TinyFeatureAttrib::Definition {
  const char* name;
  MX_CLASS_t ownerClass;
  std::span<const MX_FIELD_t> fields;
  // Before this release the definition was created without looking for one made meanwhile.
  bool findsBeforeCreating;
};

namespace {

using ToMXApi::Common::AskEntityAttribs;

// The values of an int field.
int AskInts(MX_ATTRIB_t attrib, int field, std::vector<int>& values,
            Existing existing = Existing::kClear) {
  // Binds the field number, leaving the owner, count and array arguments that Collect works with.
  const auto query = [field](MX_ATTRIB_t owner, int* count, int** array) {
    return MX_ATTRIB_ask_ints(owner, field, count, array);
  };
  return Collect(query, attrib, values, existing);
}

constexpr const char* kSeveralAttribsWritten = "Unexpected attributes\n";
constexpr const char* kSeveralAttribsRead = "Unexpected attribs\n";

// Written into the kKind field and compared on reading, so changing a number makes faces already
// marked unrecognisable.
constexpr int kSmallFaceKind = 100, kSliverFaceKind = 101;
constexpr int kFlagSet = 1;
// Stored in place of a length that is not known.
constexpr double kNoLength = -1.0;
// Reported, not written: a caller that ignores the result code sees a very long edge rather than a
// tiny one.
constexpr double kLengthNotStored = 1e6;

// The position in a table is the field number, so the entries must stay in step with the constants
// of the classes: the one double, at index 8, is kLength.
constexpr std::array<MX_FIELD_t, 10> kEdgeFields{
    MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints,    MX_FIELD_ints,
    MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_doubles, MX_FIELD_ints};
// Index 5 is kKind here, although the base class uses the same number for the membership list of
// edges and vertices. The double at index 6 is kValue.
constexpr std::array<MX_FIELD_t, 7> kFaceFields{MX_FIELD_ints,   MX_FIELD_ints, MX_FIELD_ints,
                                                MX_FIELD_ints,   MX_FIELD_ints, MX_FIELD_ints,
                                                MX_FIELD_doubles};
constexpr std::array<MX_FIELD_t, 6> kVertexFields{MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints,
                                                  MX_FIELD_ints, MX_FIELD_ints, MX_FIELD_ints};

const TinyFeatureAttrib::Definition kEdgeDefinition{"TINY_FEATURE_EDGE_ATTRIB_DEF", MX_CLASS_edge,
                                                    kEdgeFields, true};
const TinyFeatureAttrib::Definition kFaceDefinition{"TINY_FEATURE_FACE_ATTRIB_DEF", MX_CLASS_face,
                                                    kFaceFields, false};
const TinyFeatureAttrib::Definition kVertexDefinition{"TINY_FEATURE_VERTEX_ATTRIB_DEF",
                                                      MX_CLASS_vertex, kVertexFields, true};

int CreateDefinition(const TinyFeatureAttrib::Definition& definition, MX_ATTDEF_t& attdef) {
  const MX_ATTDEF_sf_t form{.name = definition.name,
                            .attrib_class = MX_ATTRIB_class_single,
                            .n_owner_classes = 1,
                            .owner_classes = &definition.ownerClass,
                            .n_fields = static_cast<int>(definition.fields.size()),
                            .field_types = definition.fields.data()};
  // The face definition has the flag off, so it takes the plain creation below whatever the
  // release check says.
  if (definition.findsBeforeCreating && ToMXApi::Common::FindsDefinitionsMadeMeanwhile())
    return ToMXApi::Common::FindOrCreateAttdef(form, attdef);
  return MX_ATTDEF_create(&form, &attdef);
}

}  // namespace

// Looks for the definition by name first, so that handles made later share the one that an earlier
// handle created.
TinyFeatureAttrib::TinyFeatureAttrib(MX_ENTITY_t owner, const Definition& definition)
    : definition_(definition), owner_(owner) {
  // A lookup can succeed and still find nothing, so the tag is tested as well as the code.
  if (ToMXApi::Common::FindAttdefNamed(definition.name, attdef_) == MX_ERROR_none &&
      attdef_ != MX_ENTITY_null)
    return;
  attdef_ = MX_ENTITY_null;
  CreateDefinition(definition_, attdef_);
}

int TinyFeatureAttrib::CreateAttdef() { return CreateDefinition(definition_, attdef_); }

// Clearing first matters because callers judge by the size of the list, and nothing from an
// earlier use may count.
int TinyFeatureAttrib::AskAttribs(std::vector<MX_ATTRIB_t>& attribs) const {
  attribs.clear();
  return AskEntityAttribs(owner_, attdef_, attribs);
}

int TinyFeatureAttrib::DeleteAttribs() {
  std::vector<MX_ATTRIB_t> attribs;
  const int code = AskAttribs(attribs);
  if (code != MX_ERROR_none || attribs.empty()) return code;
  return ToMXApi::Common::DeleteEntities(attribs);
}

// On success `made` tells the caller whether the fields are still empty. It is set even when
// creation fails, so it means something only after a true result.
bool TinyFeatureAttrib::AttribToWrite(MX_ATTRIB_t& attrib, bool& made, int& code) {
  attrib = MX_ENTITY_null;
  made = false;
  std::vector<MX_ATTRIB_t> attribs;
  code = AskAttribs(attribs);
  if (attribs.size() > 1) {
    DebugTrace(kSeveralAttribsWritten);
    return false;
  }
  if (!attribs.empty()) {
    attrib = attribs[0];
    return true;
  }
  code = MX_ATTRIB_create_empty(owner_, attdef_, &attrib);
  made = true;
  return code == MX_ERROR_none;
}

// Treats the field as an ordered set by reading it, appending and writing the whole list back.
// With 7 and 9 stored, adding 9 writes nothing, while adding 4 stores 7, 9, 4.
int TinyFeatureAttrib::AddIntToField(int field, int value) {
  MX_ATTRIB_t attrib = MX_ENTITY_null;
  bool made = false;
  if (int code = MX_ERROR_none; !AttribToWrite(attrib, made, code)) return code;
  // A new attribute has no earlier values to keep, so the read is skipped.
  if (made) return ToMXApi::Common::SetAttribInts(attrib, field, {&value, 1});
  std::vector<int> values;
  if (const int read = AskInts(attrib, field, values)) return read;
  if (std::ranges::find(values, value) != values.end()) return MX_ERROR_none;
  values.push_back(value);
  return ToMXApi::Common::SetAttribInts(attrib, field, values);
}

// The caller's list is not cleared, so results from several owners can be gathered in one list,
// duplicates included.
int TinyFeatureAttrib::AskIntField(int field, std::vector<int>& values) const {
  std::vector<MX_ATTRIB_t> attribs;
  const int code = AskAttribs(attribs);
  if (attribs.empty()) return code;
  if (attribs.size() > 1) {
    DebugTrace(kSeveralAttribsRead);
    return kTinyFeatureNotFound;
  }
  return AskInts(attribs[0], field, values, Existing::kKeep);
}

// The two writes are separate and the first is not taken back: if the second fails, the integer
// stands without its double. Other fields of an existing attribute, such as the cluster links, are
// left as they are.
int TinyFeatureAttrib::SetSingleValues(OneInt integer, const OneDouble* real) {
  MX_ATTRIB_t attrib = MX_ENTITY_null;
  bool made = false;
  if (int code = MX_ERROR_none; !AttribToWrite(attrib, made, code)) return code;
  const int set = ToMXApi::Common::SetAttribInts(attrib, integer.field, {&integer.value, 1});
  if (set != MX_ERROR_none || real == nullptr) return set;
  return MX_ATTRIB_set_doubles(attrib, real->field, 1, &real->value);
}

// An empty field is not an error: the code is then 0 with `found` false. `value` is left alone
// unless something was found, so a default set by the caller survives.
int TinyFeatureAttrib::AskFirstInt(MX_ATTRIB_t attrib, int field, bool& found, int& value) const {
  std::vector<int> held;
  const int code = AskInts(attrib, field, held);
  found = code == MX_ERROR_none && !held.empty();
  if (found) value = held[0];
  return code;
}

int TinyFeatureAttrib::AskFirstDouble(MX_ATTRIB_t attrib, int field, bool& found,
                                      double& value) const {
  KernelArray<double> held;
  const int code = MX_ATTRIB_ask_doubles(attrib, field, held.CountOut(), held.DataOut());
  found = code == MX_ERROR_none && !held.empty();
  if (found) value = held[0];
  return code;
}

int TinyFeatureAttrib::SetClusterisedFlag() {
  const int code = SetSingleValues({kClusterised, kFlagSet});
  if (code != MX_ERROR_none) DebugTrace("Error in SetClusterisedFlag,may cause serious damage\n");
  return code;
}

// An owner without the attribute, an empty field and a failed read all give false; the code
// separates the failure from the others.
int TinyFeatureAttrib::IsClusterised(bool& clusterised) const {
  std::vector<int> flag;
  const int code = AskIntField(kClusterised, flag);
  clusterised = !flag.empty() && flag.front() == kFlagSet;
  return code;
}

TinyFeatureEdgeAttrib::TinyFeatureEdgeAttrib(MX_EDGE_t edge)
    : TinyFeatureAttrib(edge, kEdgeDefinition) {}

// AskIntField appends, so a list that arrives with entries makes `found` true even for an edge
// without the attribute. Pass an empty list to learn about this edge alone.
int TinyFeatureEdgeAttrib::AskSliverFaces(bool& found, std::vector<int>& faces) const {
  const int code = AskIntField(kMembership, faces);
  found = !faces.empty();
  return code;
}

int TinyFeatureEdgeAttrib::AskSmallFaces(bool& found, std::vector<int>& faces) const {
  const int code = AskIntField(kSmallFaces, faces);
  found = !faces.empty();
  return code;
}

int TinyFeatureEdgeAttrib::SetLength(double length) {
  const OneDouble stored{kLength, length};
  return SetSingleValues({kSmallEdgeFlag, kFlagSet}, &stored);
}

int TinyFeatureEdgeAttrib::AskTinyFeatureLength(double& length) const {
  length = kLengthNotStored;
  std::vector<MX_ATTRIB_t> attribs;
  AskAttribs(attribs);
  if (attribs.size() != 1) {
    if (!attribs.empty()) DebugTrace(kSeveralAttribsRead);
    return kTinyFeatureNotFound;
  }
  bool found = false;
  double stored = length;
  AskFirstDouble(attribs[0], kLength, found, stored);
  if (!found) return kTinyFeatureNotFound;
  length = stored;
  return stored == kNoLength ? kTinyFeatureNotFound : MX_ERROR_none;
}

// Unlike AskTinyFeatureLength, this goes by the flag, and an edge without the attribute is simply
// not small, with the query's own code.
int TinyFeatureEdgeAttrib::AskTinyFeatureEdgeData(bool& isSmall, double& length) const {
  isSmall = false;
  length = 0.0;
  std::vector<MX_ATTRIB_t> attribs;
  int code = AskAttribs(attribs);
  if (attribs.empty()) return code;
  if (attribs.size() > 1) {
    DebugTrace(kSeveralAttribsRead);
    return kTinyFeatureNotFound;
  }
  bool found = false;
  int flag = 0;
  code = AskFirstInt(attribs[0], kSmallEdgeFlag, found, flag);
  // An edge may carry the attribute just for its links or face lists, so having one does not make
  // it small.
  if (!found || flag != kFlagSet) return code;
  isSmall = true;
  code = AskFirstDouble(attribs[0], kLength, found, length);
  // The edge still counts as small here, with the length left at 0.0.
  if (!found) DebugTrace("Error - Length attrib not found on small edge\n");
  return code;
}

TinyFeatureFaceAttrib::TinyFeatureFaceAttrib(MX_FACE_t face)
    : TinyFeatureAttrib(face, kFaceDefinition) {}

// Uses the same two fields as SetSmallFace, which is why a face has one kind at a time and a new
// value replaces that of the other kind.
int TinyFeatureFaceAttrib::SetSliver(double value) {
  const OneDouble measured{kValue, value};
  return SetSingleValues({kKind, kSliverFaceKind}, &measured);
}

int TinyFeatureFaceAttrib::SetSmallFace(double value) {
  const OneDouble measured{kValue, value};
  return SetSingleValues({kKind, kSmallFaceKind}, &measured);
}

// For a face stored as a sliver with 0.3, asking for a sliver gives true and 0.3, and asking for a
// small face gives false and 0.0, since the value is not read for another kind.
int TinyFeatureFaceAttrib::AskKind(int kind, bool& isKind, double& value) const {
  isKind = false;
  value = 0.0;
  std::vector<MX_ATTRIB_t> attribs;
  int code = AskAttribs(attribs);
  if (attribs.empty()) return code;
  bool found = false;
  int stored = 0;
  code = AskFirstInt(attribs[0], kKind, found, stored);
  isKind = found && stored == kind;
  if (!isKind) return code;
  return AskFirstDouble(attribs[0], kValue, found, value);
}

int TinyFeatureFaceAttrib::AskSliver(bool& isSliver, double& value) const {
  return AskKind(kSliverFaceKind, isSliver, value);
}

int TinyFeatureFaceAttrib::AskSmallFace(bool& isSmall, double& value) const {
  return AskKind(kSmallFaceKind, isSmall, value);
}

TinyFeatureVertexAttrib::TinyFeatureVertexAttrib(MX_VERTEX_t vertex)
    : TinyFeatureAttrib(vertex, kVertexDefinition) {}

}  // namespace mendrix
