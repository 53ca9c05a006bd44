// Attributes: the application's values on entities, and the definitions that give their form.
#pragma once

#include <vormel/types.h>

MX_BEGIN_DECLS

// How an attribute follows its owner. Every class is copied to the products of a split, inherited
// by a replacing entity and deleted with its owner.
typedef int MX_ATTRIB_class_t;
enum {
  MX_ATTRIB_class_single = 5801,     // one per owner; the survivor of a merge keeps its own
  MX_ATTRIB_class_multiple = 5806,   // several per owner; the survivor of a merge gathers all
  MX_ATTRIB_class_positional = 5807  // the same, for values that describe places on the owner
};

// A field holds any number of values, and none until it is written.
typedef int MX_FIELD_t;
enum {
  MX_FIELD_ints = 5901,
  MX_FIELD_doubles = 5902,
  MX_FIELD_string = 5903,
  MX_FIELD_vectors = 5904,
  MX_FIELD_positions = 5905,   // read and written as vectors
  MX_FIELD_directions = 5906,  // read and written as vectors
  MX_FIELD_axes = 5907,
  MX_FIELD_tags = 5908,  // read and written as ints
  MX_FIELD_pointers = 5909,
  MX_FIELD_ustring = 5910
};

// A character of a 16-bit string.
typedef unsigned short MX_UCHAR_t;

typedef struct MX_ATTDEF_sf_t {
  const char* name;
  MX_ATTRIB_class_t attrib_class;
  int n_owner_classes;
  const MX_CLASS_t* owner_classes;  // superclasses are allowed
  int n_fields;
  const MX_FIELD_t* field_types;
} MX_ATTDEF_sf_t;

// The same with named fields.
typedef struct MX_ATTDEF_sf_2_t {
  const char* name;
  MX_ATTRIB_class_t attrib_class;
  int n_owner_classes;
  const MX_CLASS_t* owner_classes;
  int n_fields;
  const MX_FIELD_t* field_types;
  MX_LOGICAL_t has_wide_names;     // which of the two lists below is read
  const char* const* field_names;  // null for no names
  const MX_UCHAR_t* const* wide_field_names;
} MX_ATTDEF_sf_2_t;

// A definition lasts as long as the session. A name that is taken is refused.
MX_ERROR_t MX_ATTDEF_create(const MX_ATTDEF_sf_t* form, MX_ATTDEF_t* attdef);
MX_ERROR_t MX_ATTDEF_create_2(const MX_ATTDEF_sf_2_t* form, MX_ATTDEF_t* attdef);

// The null tag, and no error, for an unknown name.
MX_ERROR_t MX_ATTDEF_find(const char* name, MX_ATTDEF_t* attdef);

// The name and the two arrays are kernel memory.
MX_ERROR_t MX_ATTDEF_ask(MX_ATTDEF_t attdef, MX_ATTDEF_sf_t* form);

// The application's own handling of an event that befalls an attribute's owner.
typedef void (*MX_ATTDEF_callback_t)(MX_ATTRIB_t attrib, MX_ENTITY_t owner, MX_ENTITY_t other);

typedef struct MX_ATTDEF_callbacks_t {
  MX_ATTDEF_callback_t on_split, on_merge, on_delete, on_copy;
} MX_ATTDEF_callbacks_t;

// Which of the callbacks are switched on.
typedef struct MX_ATTDEF_callback_flags_t {
  MX_LOGICAL_t on_split, on_merge, on_delete, on_copy;
} MX_ATTDEF_callback_flags_t;

MX_ERROR_t MX_ATTDEF_ask_callbacks(MX_ATTDEF_t attdef, MX_ATTDEF_callbacks_t* callbacks);
MX_ERROR_t MX_ATTDEF_ask_callback_flags(MX_ATTDEF_t attdef, MX_ATTDEF_callback_flags_t* flags);

// MX_ERROR_wrong_class for an owner that the definition does not allow, and
// MX_ERROR_attrib_not_allowed for a second attribute of the single class.
MX_ERROR_t MX_ATTRIB_create_empty(MX_ENTITY_t owner, MX_ATTDEF_t attdef, MX_ATTRIB_t* attrib);

MX_ERROR_t MX_ATTRIB_ask_attdef(MX_ATTRIB_t attrib, MX_ATTDEF_t* attdef);
MX_ERROR_t MX_ATTRIB_ask_owner(MX_ATTRIB_t attrib, MX_ENTITY_t* owner);

// The values of a field, which is numbered from 0 and must be of the function's type.
MX_ERROR_t MX_ATTRIB_ask_ints(MX_ATTRIB_t attrib, int field, int* n_values, int** values);
MX_ERROR_t MX_ATTRIB_ask_doubles(MX_ATTRIB_t attrib, int field, int* n_values, double** values);
MX_ERROR_t MX_ATTRIB_ask_vectors(MX_ATTRIB_t attrib, int field, int* n_values,
                                 MX_VECTOR_t** values);
MX_ERROR_t MX_ATTRIB_ask_axes(MX_ATTRIB_t attrib, int field, int* n_values, MX_AXIS_t** values);
MX_ERROR_t MX_ATTRIB_ask_pointers(MX_ATTRIB_t attrib, int field, int* n_values,
                                  MX_POINTER_t** values);

// Refuses an index beyond the field's values.
MX_ERROR_t MX_ATTRIB_ask_nth_int(MX_ATTRIB_t attrib, int field, int index, int* value);

// A terminated string in kernel memory; null for a field that has not been written.
MX_ERROR_t MX_ATTRIB_ask_string(MX_ATTRIB_t attrib, int field, char** string);
MX_ERROR_t MX_ATTRIB_ask_ustring(MX_ATTRIB_t attrib, int field, MX_UCHAR_t** string);

// Replace the values of a field. A null string empties it.
MX_ERROR_t MX_ATTRIB_set_ints(MX_ATTRIB_t attrib, int field, int n_values, const int* values);
MX_ERROR_t MX_ATTRIB_set_doubles(MX_ATTRIB_t attrib, int field, int n_values, const double* values);
MX_ERROR_t MX_ATTRIB_set_vectors(MX_ATTRIB_t attrib, int field, int n_values,
                                 const MX_VECTOR_t* values);
MX_ERROR_t MX_ATTRIB_set_axes(MX_ATTRIB_t attrib, int field, int n_values, const MX_AXIS_t* values);
MX_ERROR_t MX_ATTRIB_set_pointers(MX_ATTRIB_t attrib, int field, int n_values,
                                  const MX_POINTER_t* values);
MX_ERROR_t MX_ATTRIB_set_string(MX_ATTRIB_t attrib, int field, const char* string);
MX_ERROR_t MX_ATTRIB_set_ustring(MX_ATTRIB_t attrib, int field, const MX_UCHAR_t* string);

// The same by the name of the field.
MX_ERROR_t MX_ATTRIB_ask_named_ints(MX_ATTRIB_t attrib, const char* field, int* n_values,
                                    int** values);
MX_ERROR_t MX_ATTRIB_ask_named_doubles(MX_ATTRIB_t attrib, const char* field, int* n_values,
                                       double** values);
MX_ERROR_t MX_ATTRIB_ask_named_vectors(MX_ATTRIB_t attrib, const char* field, int* n_values,
                                       MX_VECTOR_t** values);
MX_ERROR_t MX_ATTRIB_set_named_ints(MX_ATTRIB_t attrib, const char* field, int n_values,
                                    const int* values);
MX_ERROR_t MX_ATTRIB_set_named_doubles(MX_ATTRIB_t attrib, const char* field, int n_values,
                                       const double* values);
MX_ERROR_t MX_ATTRIB_set_named_vectors(MX_ATTRIB_t attrib, const char* field, int n_values,
                                       const MX_VECTOR_t* values);

// The entity's attributes of the definition, or all of them for the null tag, oldest first.
MX_ERROR_t MX_ENTITY_ask_attribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef, int* n_attribs,
                                 MX_ATTRIB_t** attribs);

// Deletes the entity's attributes of the definition, if it has any. The count may be null.
MX_ERROR_t MX_ENTITY_delete_attribs(MX_ENTITY_t entity, MX_ATTDEF_t attdef, int* n_deleted);

// The attributes of the definition on the part, its topology, its geometry and its groups.
MX_ERROR_t MX_PART_ask_all_attribs(MX_PART_t part, MX_ATTDEF_t attdef, int* n_attribs,
                                   MX_ATTRIB_t** attribs);

typedef struct MX_PART_delete_attribs_o_t {
  int o_t_version;
  MX_CLASS_t owner_class;
} MX_PART_delete_attribs_o_t;

// Deletes the attributes of the definitions throughout the part. The count may be null.
MX_ERROR_t MX_PART_delete_attribs(MX_PART_t part, int n_attdefs, const MX_ATTDEF_t* attdefs,
                                  const MX_PART_delete_attribs_o_t* options, int* n_deleted);

// Says whether to choose an attribute, from its definition's name and its first field of ints.
typedef MX_LOGICAL_t (*MX_ATTRIB_choose_f_t)(const char* attdef_name, int n_ints, const int* ints,
                                             MX_POINTER_t context);

typedef struct MX_PART_ask_attribs_cb_o_t {
  int o_t_version;
  MX_ATTDEF_t attdef;  // the null tag for all definitions
  MX_LOGICAL_t want_attribs;
  MX_LOGICAL_t want_owners;
} MX_PART_ask_attribs_cb_o_t;

// The attributes in the part that the callback chooses, and the owner of each.
MX_ERROR_t MX_PART_ask_attribs_cb(MX_PART_t part, MX_ATTRIB_choose_f_t choose, MX_POINTER_t context,
                                  const MX_PART_ask_attribs_cb_o_t* options, int* n_attribs,
                                  MX_ATTRIB_t** attribs, MX_ENTITY_t** owners);

// The entities of one class in the topology, itself included, that have (or that lack) an
// attribute of the definition.
MX_ERROR_t MX_TOPOL_ask_entities_by_attdef(MX_TOPOL_t topol, MX_ATTDEF_t attdef,
                                           MX_LOGICAL_t have_attrib, MX_CLASS_t entity_class,
                                           int* n_entities, MX_ENTITY_t** entities);

MX_END_DECLS
