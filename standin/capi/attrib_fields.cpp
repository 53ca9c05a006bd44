// Reading and writing the fields of attributes.
#include <algorithm>
#include <cstring>

#include <vormel/attrib.h>

#include "capi/call.h"
#include "capi/text.h"
#include "model/attributes.h"

using namespace standin;

namespace {

// The field type whose functions serve this one.
MX_FIELD_t AccessTypeOf(MX_FIELD_t type) {
  // Positions and directions are reached through the vector functions and tags through the int
  // functions. The result is compared with the type an entry function asks for, so
  // MX_ATTRIB_ask_ints also reads a tags field.
  if (type == MX_FIELD_positions || type == MX_FIELD_directions) return MX_FIELD_vectors;
  return type == MX_FIELD_tags ? MX_FIELD_ints : type;
}

// An attribute holds no field types or names of its own. They are found through its definition,
// which takes two reads.
const AttdefRecord& DefinitionOf(Tag attrib) {
  return Read<AttdefRecord>(Read<AttribRecord>(attrib).definition);
}

// The index of a field that is given by number or by name, if it is of that type.
int FieldIndex(Tag attrib, int field, MX_FIELD_t type) {
  const std::vector<MX_FIELD_t>& types = DefinitionOf(attrib).fieldTypes;
  // The range tests come first because types[field] must not be evaluated for a number outside the
  // list. A wrong number and a wrong type give the same error. With types ints, positions, field 1
  // passes as vectors and fails as doubles.
  Require(field >= 0 && field < std::ssize(types) && AccessTypeOf(types[field]) == type,
          MX_ERROR_bad_argument, attrib);
  return field;
}

// Turns a name into its position and lets the overload above check the type. If a name occurs
// twice the first one wins. A definition that was created without field names fails here for every
// name.
int FieldIndex(Tag attrib, const char* field, MX_FIELD_t type) {
  const std::vector<std::string>& names = DefinitionOf(attrib).fieldNames;
  const auto found = std::find(names.begin(), names.end(), InText(field));
  Require(found != names.end(), MX_ERROR_bad_argument, attrib);
  return FieldIndex(attrib, static_cast<int>(found - names.begin()), type);
}

// Field is an int or a C string, and its type selects the FieldIndex overload. The result is a
// view of the stored bytes, not a copy, so callers must finish with it before they leave Call.
template <class Field>
std::span<const std::byte> BytesOf(Tag attrib, Field field, MX_FIELD_t type) {
  const FieldValues& values = Read<AttribRecord>(attrib).fields[FieldIndex(attrib, field, type)];
  // A field that was never set has no storage and reads as empty rather than as an error.
  return values ? *values : std::span<const std::byte>();
}

// The count of a string is not wanted: it is stored and handed out with its terminator.
template <class T, class Field>
MX_ERROR_t AskValues(const char* function, Tag attrib, Field field, MX_FIELD_t type, int* count,
                     T** values) {
  // For strings the values pointer is required and count is not touched. For other types it is the
  // other way round: count is required, and a null values pointer asks for the count alone.
  return Call(function, [&] {
    const std::span<const std::byte> bytes = BytesOf(attrib, field, type);
    if (type == MX_FIELD_string || type == MX_FIELD_ustring) {
      Out(values);
    } else {
      // Storage is in bytes, so the count is derived from the element size: 24 bytes of doubles
      // are 3 values. A field that was never set gives 0.
      Out(count) = static_cast<int>(bytes.size() / sizeof(T));
    }
    // The caller gets its own copy, made as raw bytes and then viewed as the element type.
    if (values) *values = reinterpret_cast<T*>(KernelCopy<std::byte>(bytes));
  });
}

// The counterpart of AskValues: takes the values as plain bytes and replaces the whole content of
// the field. There is no way to change a single element.
template <class T, class Field>
MX_ERROR_t SetValues(const char* function, Tag attrib, Field field, MX_FIELD_t type, int count,
                     const T* values) {
  return Call(function, [&] {
    const std::span<const std::byte> bytes = std::as_bytes(InArray(count, values));
    // A new vector is made for each call instead of overwriting the old one. Whoever still shares
    // the old bytes, such as a Candidate waiting for its callback, keeps seeing the old values.
    SetField(attrib, FieldIndex(attrib, field, type),
             std::make_shared<std::vector<std::byte>>(bytes.begin(), bytes.end()));
  });
}

// Counts characters, not bytes, and includes the terminator: "abc" gives 4 and an empty string
// gives 1. SetValues scales the count by the character size.
template <class Character>
int LengthWithTerminator(const Character* string) {
  // Null gives 0, which keeps it apart from an empty string, whose terminator is still stored.
  if (!string) return 0;
  int length = 0;
  while (string[length]) ++length;
  return length + 1;
}

}  // namespace

// The typed functions from here on differ only in the element type and the field type they pass
// on. A new one must pair these correctly, because the stored bytes are reinterpreted as the
// element type without a further check.
MX_ERROR_t MX_ATTRIB_ask_ints(MX_ATTRIB_t attrib, int field, int* n_values, int** values) {
  return AskValues(__func__, attrib, field, MX_FIELD_ints, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_ints(MX_ATTRIB_t attrib, int field, int n_values, const int* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_ints, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_doubles(MX_ATTRIB_t attrib, int field, int* n_values, double** values) {
  return AskValues(__func__, attrib, field, MX_FIELD_doubles, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_doubles(MX_ATTRIB_t attrib, int field, int n_values,
                                 const double* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_doubles, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_vectors(MX_ATTRIB_t attrib, int field, int* n_values,
                                 MX_VECTOR_t** values) {
  // The same call also serves fields of positions and directions, through AccessTypeOf.
  return AskValues(__func__, attrib, field, MX_FIELD_vectors, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_vectors(MX_ATTRIB_t attrib, int field, int n_values,
                                 const MX_VECTOR_t* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_vectors, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_axes(MX_ATTRIB_t attrib, int field, int* n_values, MX_AXIS_t** values) {
  return AskValues(__func__, attrib, field, MX_FIELD_axes, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_axes(MX_ATTRIB_t attrib, int field, int n_values,
                              const MX_AXIS_t* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_axes, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_pointers(MX_ATTRIB_t attrib, int field, int* n_values,
                                  MX_POINTER_t** values) {
  return AskValues(__func__, attrib, field, MX_FIELD_pointers, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_pointers(MX_ATTRIB_t attrib, int field, int n_values,
                                  const MX_POINTER_t* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_pointers, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_named_ints(MX_ATTRIB_t attrib, const char* field, int* n_values,
                                    int** values) {
  // Passing a C string instead of a number is all that selects the lookup by name; the rest is the
  // path of the numbered function.
  return AskValues(__func__, attrib, field, MX_FIELD_ints, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_named_ints(MX_ATTRIB_t attrib, const char* field, int n_values,
                                    const int* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_ints, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_named_doubles(MX_ATTRIB_t attrib, const char* field, int* n_values,
                                       double** values) {
  return AskValues(__func__, attrib, field, MX_FIELD_doubles, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_named_doubles(MX_ATTRIB_t attrib, const char* field, int n_values,
                                       const double* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_doubles, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_named_vectors(MX_ATTRIB_t attrib, const char* field, int* n_values,
                                       MX_VECTOR_t** values) {
  return AskValues(__func__, attrib, field, MX_FIELD_vectors, n_values, values);
}

MX_ERROR_t MX_ATTRIB_set_named_vectors(MX_ATTRIB_t attrib, const char* field, int n_values,
                                       const MX_VECTOR_t* values) {
  return SetValues(__func__, attrib, field, MX_FIELD_vectors, n_values, values);
}

MX_ERROR_t MX_ATTRIB_ask_string(MX_ATTRIB_t attrib, int field, char** string) {
  // The null count is allowed because AskValues does not use it for the string types.
  return AskValues(__func__, attrib, field, MX_FIELD_string, nullptr, string);
}

MX_ERROR_t MX_ATTRIB_set_string(MX_ATTRIB_t attrib, int field, const char* string) {
  // The length is worked out while the arguments are evaluated, so the string is read before Call
  // begins.
  return SetValues(__func__, attrib, field, MX_FIELD_string, LengthWithTerminator(string), string);
}

MX_ERROR_t MX_ATTRIB_ask_ustring(MX_ATTRIB_t attrib, int field, MX_UCHAR_t** string) {
  return AskValues(__func__, attrib, field, MX_FIELD_ustring, nullptr, string);
}

MX_ERROR_t MX_ATTRIB_set_ustring(MX_ATTRIB_t attrib, int field, const MX_UCHAR_t* string) {
  // Uses the same counting template as the char version, so the terminator is one whole
  // MX_UCHAR_t.
  return SetValues(__func__, attrib, field, MX_FIELD_ustring, LengthWithTerminator(string), string);
}

// Gives a single value straight from storage, without handing out an array that the caller would
// have to free.
MX_ERROR_t MX_ATTRIB_ask_nth_int(MX_ATTRIB_t attrib, int field, int index, int* value) {
  return Call(__func__, [&] {
    const std::span<const std::byte> bytes = BytesOf(attrib, field, MX_FIELD_ints);
    // The sign is tested first, because a negative index would turn into a huge unsigned number in
    // the multiplication. With three four-byte ints, index 2 gives 8 < 12 and passes, while index
    // 3 gives 12 and is refused. A field that was never set refuses any index.
    Require(index >= 0 && index * sizeof(int) < bytes.size(), MX_ERROR_bad_argument, attrib);
    // The storage is an array of bytes, so the int is copied out of it instead of being read
    // through a cast pointer.
    std::memcpy(&Out(value), &bytes[index * sizeof(int)], sizeof(int));
  });
}
